#include "optimiser/ServedOrderChecks.h"

#include "OptimiserFixture.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/WorkingTables.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
// A vehicle of a gene's workspace with a trip record of its own, in detail mode.
struct TVehicleBench
{
    TVehicleBench(TEstructurasOptimizacionTrevantor& workspace, int row)
        : trips(workspace.Trips(row)), scope{workspace, trips, trip, day, row, true}
    {
        trip.Reset(0, 0);
    }
    CTruckTrips& trips;
    TTripAdmission trip;
    TVehicleDay day;
    TCheckScope scope;
};
} // namespace

// Two orders of one relation group served one after the other: by the same pair or by two, in
// the same trip or in two.
TEST(ServedOrderChecksTest, RelationsBetweenOrders)
{
    struct Case
    {
        const char* name;
        int type;
        bool samePair;
        bool sameTrip;
        float broken;
        float bonus;
    };
    const Case cases[] = {
        {"obligatory, same pair", 1, true, true, 0, 0},
        {"obligatory, two pairs", 1, false, true, 1, 0},
        {"preferred, same pair", 2, true, true, 0, 1},
        {"preferred, two pairs", 2, false, true, 0, 0},
        {"same trip obliged, other trip", 3, true, false, 1, 0},
        {"same trip obliged, same trip", 3, true, true, 0, 0},
        {"same trip preferred, same trip", 4, true, true, 0, 1},
        {"same trip preferred, other trip", 4, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptimiserFixture fixture;
        const int first = fixture.AddPair();
        const int second = fixture.AddPair();
        const int a = fixture.AddOrder(10, 0, first);
        const int b = fixture.AddOrder(20, 0, first);
        for (int order : {a, b}) {
            OrderAt(order).plan.relatedOrderIndex = a;
            OrderAt(order).plan.sameVehicleType = c.type;
        }
        OrderAt(a).relatedOrders.Add(static_cast<unsigned>(b));
        fixture.Finish();
        CTrevantorGen gene;
        TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
        workspace.ordersData.Rebuild();
        workspace.costTotals.Clear();

        TVehicleBench one(workspace, first);
        one.day.tripsOpened = 1;
        RecordServedRelation(one.scope, OrderAt(a));
        TVehicleBench two(workspace, c.samePair ? first : second);
        two.day.tripsOpened = c.sameTrip ? 1 : 2;
        RecordServedRelation(two.scope, OrderAt(b));
        EXPECT_FLOAT_EQ(workspace.costTotals.Float(COST_BROKEN_RULES), c.broken);
        EXPECT_FLOAT_EQ(workspace.costTotals.Float(COST_SAME_VEHICLE_PREMIUM), c.bonus);
    }
}

// An order planned for a trip of its vehicle counts when another trip serves it; trips beyond
// 99 are no plan of the planner's.
TEST(ServedOrderChecksTest, OrdersServedOutsideTheirPlannedTrip)
{
    struct Case
    {
        int planned;
        int subtrip;
        int served; // the vehicle's trip
        float broken;
    };
    const Case cases[] = {{2, 0, 1, 1}, {2, 0, 2, 0}, {100, 0, 1, 0}, {2, 3, 1, 0}, {-1, 0, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.planned << "/" << c.subtrip << " in " << c.served);
        COptimiserFixture fixture;
        const int row = fixture.AddPair();
        const int order = fixture.AddOrder(10, 0, row);
        OrderAt(order).plan.assignedTrip = c.planned;
        OrderAt(order).plan.assignedSubtrip = c.subtrip;
        fixture.Finish();
        CTrevantorGen gene;
        gene.Workspace().costTotals.Clear();
        TVehicleBench vehicle(gene.Workspace(), row);
        vehicle.day.tripsOpened = c.served;
        ScoreServiceNeighbours(vehicle.scope, OrderAt(order), true, 0);
        EXPECT_FLOAT_EQ(gene.Workspace().costTotals.Float(COST_BROKEN_RULES), c.broken);
        EXPECT_EQ(vehicle.trip.pending.reason, c.broken > 0 ? kReasonPlannedTrip : 0);
    }
}

// With a minimum product load of 500 at the trip's warehouse, a line of 499.5 counts and one of
// 500 does not; only with one warehouse per trip.
TEST(ServedOrderChecksTest, LinesBelowTheWarehouseMinimum)
{
    struct Case
    {
        int loadingProblem;
        float volume;
        float broken;
    };
    const Case cases[] = {{3, 499.5f, 1}, {3, 500.0f, 0}, {2, 499.5f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.loadingProblem << " " << c.volume);
        COptimiserFixture fixture;
        const int row = fixture.AddPair();
        const int order = fixture.AddOrder(10, 0, row);
        CWareHouse* warehouse = ModelContext().wareHouses.AddWareHouse();
        warehouse->minimumProductLoad = 500;
        auto line = std::make_unique<COrderLine>();
        line->volume = c.volume;
        OrderAt(order).lines.InsertLine(std::move(line));
        fixture.Finish();
        UserParameters().LoadingProblem = c.loadingProblem;
        CTrevantorGen gene;
        gene.Workspace().costTotals.Clear();
        TVehicleBench vehicle(gene.Workspace(), row);
        vehicle.trips.loadState.onBoardLines.AddLine(OrderAt(order).lines[0], c.volume);
        CheckWarehouseMinimumLoad(vehicle.scope, 0);
        EXPECT_FLOAT_EQ(gene.Workspace().costTotals.Float(COST_BROKEN_RULES), c.broken);
    }
}

// An order that may stay unserved is past its range only when it arrives after its last day
// and after its place closed; without a last day it never is.
TEST(ServedOrderChecksTest, OrdersPastTheirDateRange)
{
    struct Case
    {
        const char* name;
        double toDayOffset; // days after the planning date; < 0 unset
        int clock;
        bool past;
    };
    // The place closes at 600 and the vehicle reaches it 10 minutes after the clock: at 3580
    // it arrives at 710 of the plan's day 3.
    const Case cases[] = {
        {"no last day", -1, 3580, false},
        {"after the last day and closed", 2, 3580, true},
        {"on the last day", 3, 3580, false},
        {"still open", 0, 500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptimiserFixture fixture;
        const int row = fixture.AddPair();
        const int order = fixture.AddOrder(10, 0, row);
        COrder& o = OrderAt(order);
        o.plan.mayStayUnserved = 1;
        o.customer.location.openingHours.InsertWindow(480, 600);
        fixture.Finish();
        ModelContext().planningDate = trv::OleDate(46000.0);
        o.plan.toDay = c.toDayOffset < 0 ? trv::OleDate() : trv::OleDate(46000.0 + c.toDayOffset);
        CTrevantorGen gene;
        TVehicleBench vehicle(gene.Workspace(), row);
        vehicle.trips.loadState.currentTime = c.clock;
        vehicle.trips.loadState.indexes[VEHICLE_NODE] = 0;
        EXPECT_EQ(OrderPastDateRange(vehicle.scope, o, o.customer.location), c.past);
    }
}

// The texts these rules leave on the stops are in both languages.
TEST(ServedOrderChecksTest, TextsAreInBothLanguages)
{
    for (const char* file : {"English/Trevantor.eng", "Español/Trevantor.esp"}) {
        SCOPED_TRACE(file);
        const std::string path = std::string(TRV_PROGRAM_DIR) + "/Languages/" + file;
        for (const char* key :
             {"RotoLazoRelacion", "Nobody", "IncompatAssignedBadOrder", "MinimumLoadIncompatible",
              "Obligado", "Preferente", "ObligadoMismoViaje", "PreferenteMismoViaje",
              "ObligadoMismoViajeYConsecutivo", "PreferenteMismoViajeYConsecutivo"}) {
            SCOPED_TRACE(key);
            EXPECT_FALSE(trv::GetProfileString("Strings", key, "", path).empty());
        }
    }
}
