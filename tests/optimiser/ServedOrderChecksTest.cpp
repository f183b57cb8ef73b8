#include "optimiser/ServedOrderChecks.h"

#include "KLV/Utils.h"
#include "OptimiserFixture.h"
#include "TestPaths.h"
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
        : trips(workspace.Trips(row)),
          scope{PlanningProblem(), workspace, trips, trip, day, row, true}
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
        RebuildPlanningProblem();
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

// In detail, the stop of the order whose service broke a rule names the rule: a broken relation
// on the stop itself, a planned trip, a warehouse minimum and what an admission check found
// (the day's order, products; an order forced into the trip) through the vehicle's pending
// warning.
TEST(ServedOrderChecksTest, TheOrdersStopNamesTheBrokenRule)
{
    constexpr int kReasonProducts = 6;
    constexpr int kReasonDayOrder = 7;
    struct Case
    {
        const char* name;
        int reason;
    };
    const Case cases[] = {{"nothing broken", 0},
                          {"another pair served the obligatory relation", kReasonRelation},
                          {"planned for another trip", kReasonPlannedTrip},
                          {"a line below the warehouse minimum", kReasonMinimumLoad},
                          {"behind the day's sequence group", kReasonDayOrder},
                          {"products that may not travel together", kReasonProducts}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptimiserFixture fixture;
        const int row = fixture.AddPair();
        const int other = fixture.AddPair();
        const int order = fixture.AddOrder(10, 0, row);
        const int member = fixture.AddOrder(20, 0, row);
        COrder& o = OrderAt(order);
        if (c.reason == kReasonRelation) {
            for (int index : {order, member}) {
                OrderAt(index).plan.relatedOrderIndex = order;
                OrderAt(index).plan.sameVehicleType = 1;
            }
            o.relatedOrders.Add(static_cast<unsigned>(member));
        }
        if (c.reason == kReasonPlannedTrip)
            o.plan.assignedTrip = 2;
        if (c.reason == kReasonMinimumLoad) {
            ModelContext().wareHouses.AddWareHouse()->minimumProductLoad = 500;
            o.plan.warehouseIndex = 0;
            auto line = std::make_unique<COrderLine>();
            line->volume = 499.5f;
            o.lines.InsertLine(std::move(line));
        }
        CModelContext& context = ModelContext();
        if (c.reason == kReasonDayOrder) {
            context.groupOrders.FindOrAdd("");
            context.groupOrders.FindOrAdd("G");
            o.plan.groupOrderIndex = 1;
            o.plan.predeterminedSequenceGroup = 3;
        }
        if (c.reason == kReasonProducts) {
            // Groups A and B may not travel together: the member's line of B is on board.
            for (const char* group : {"A", "B"}) {
                const int index = context.incompatibilityGroups.FindOrAdd(group);
                auto line = std::make_unique<COrderLine>();
                line->incompatibilityGroupIndex = index;
                OrderAt(index == 0 ? order : member).lines.InsertLine(std::move(line));
            }
            context.orders.productGroups = {"A", "B"};
            context.orders.groupMatrix.Create(2, 2);
            context.orders.groupMatrix.SetBit(0, 1);
            context.orders.groupMatrix.SetBit(1, 0);
        }
        fixture.Finish();
        UserParameters().LoadingProblem = c.reason == kReasonMinimumLoad ? 3 : 0;
        RebuildPlanningProblem();
        CTrevantorGen gene;
        gene.evaluationMode = 0;
        TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
        workspace.ordersData.Rebuild();
        workspace.productGroupColumns = ProductGroupColumns();
        if (COrderData* group = RelationGroupOf(workspace, o))
            group->pair = Resources().pairs[other];
        CTruckTrips& trips = workspace.Trips(row);
        gene.Day(trips).tripsOpened = 1;
        if (c.reason == kReasonMinimumLoad)
            trips.loadState.onBoardLines.AddLine(o.lines[0], 499.5f);
        CTrip& trip = trips.AddTrip();
        for (const int type : {STOP_DEPOT, STOP_LOAD, STOP_DELIVERY})
            trip.AddStop().type = type;
        // What an admission check found stays pending until the order's stop is recorded (an
        // order forced into the trip is served although the check refused it).
        TTripAdmission& admission = AdmissionOf(workspace, trips);
        admission.Reset(0, static_cast<std::size_t>(context.groupOrders.GetSize()));
        TCheckScope scope{PlanningProblem(), workspace, trips, admission,
                          gene.Day(trips),   row,       true};
        if (c.reason == kReasonDayOrder) {
            admission.sequenceValues[1] = 5;
            EXPECT_TRUE(CheckOrdenDia(scope, nullptr, o));
        }
        if (c.reason == kReasonProducts) {
            trips.loadState.onBoardLines.AddLine(OrderAt(member).lines[0], 1);
            EXPECT_TRUE(CheckProductos(scope, o));
        }
        RecordAdmission(scope, o, ETripOpened::Yes);
        EXPECT_EQ(trip.stops.back().reason, c.reason);
        // The warehouse minimum flags the trip's load stop; the others the order's own.
        const CStopPoint& flagged = trip.stops[c.reason == kReasonMinimumLoad ? 1 : 2];
        EXPECT_EQ(flagged.validFlags != 0, c.reason != 0);
        EXPECT_EQ(AdmissionOf(workspace, trips).pending.reason, 0) << "moved onto the stop";
    }
}

// A service that breaks its obligatory relation keeps none of the closeness it earned: the
// second member, served by another pair right after an order at its own place. Cost-only: a
// detail evaluation first repairs the gene, which joins the members.
TEST(ServedOrderChecksTest, ABrokenRelationTakesBackItsCloseness)
{
    for (const bool related : {false, true}) {
        SCOPED_TRACE(related ? "related" : "unrelated");
        COptimiserFixture fixture;
        const int first = fixture.AddPair();
        const int second = fixture.AddPair();
        const int a = fixture.AddOrder(10, 0, first);
        const int neighbour = fixture.AddOrder(20, 0, second);
        const int b = fixture.AddOrder(20, 0, second);
        OrderAt(b).customer.location.nodeIndex = OrderAt(neighbour).customer.location.nodeIndex;
        if (related) {
            for (int order : {a, b}) {
                OrderAt(order).plan.relatedOrderIndex = a;
                OrderAt(order).plan.sameVehicleType = 1;
            }
            OrderAt(a).relatedOrders.Add(static_cast<unsigned>(b));
        }
        fixture.Finish();
        CTrevantorGen gene;
        const unsigned short items[] = {static_cast<unsigned short>(first), fixture.OrderItem(a),
                                        static_cast<unsigned short>(second),
                                        fixture.OrderItem(neighbour), fixture.OrderItem(b)};
        gene.SetItems(items, 5);
        gene.Evaluate(1);
        const TCostTotals& totals = gene.Workspace().costTotals;
        EXPECT_FLOAT_EQ(totals.Float(COST_BROKEN_RULES), related ? 1.0f : 0.0f);
        EXPECT_EQ(totals.Int(COST_SAME_NODE), related ? 0 : 1);
        EXPECT_EQ(totals.Int(COST_SAME_LOCATION), related ? 0 : 1);
    }
}

// The texts these rules leave on the stops are in both languages.
TEST(ServedOrderChecksTest, TextsAreInBothLanguages)
{
    for (const char* file : {"English/Trevantor.eng", "Español/Trevantor.esp"}) {
        SCOPED_TRACE(file);
        const std::string path = trv::test::ProgramDir() + "/Languages/" + file;
        for (const char* key :
             {"RotoLazoRelacion", "Nobody", "IncompatAssignedBadOrder", "MinimumLoadIncompatible",
              "Obligado", "Preferente", "ObligadoMismoViaje", "PreferenteMismoViaje",
              "ObligadoMismoViajeYConsecutivo", "PreferenteMismoViajeYConsecutivo",
              "MoreThanOneVehicleSameLocation", "BadAssignedMsg", "BadAsignedGenericMsg",
              "ErrorAssignedWithRejection"}) {
            SCOPED_TRACE(key);
            EXPECT_FALSE(trv::GetProfileString("Strings", key, "", path).empty());
        }
    }
}

namespace {
// Two orders of one relation group, a at node 10 km out and b at 20 km, for a vehicle of the
// pair at row.
struct TRelatedPair
{
    explicit TRelatedPair(int type)
    {
        row = fixture.AddPair();
        a = fixture.AddOrder(10, 0, row);
        b = fixture.AddOrder(20, 0, row);
        for (int order : {a, b}) {
            OrderAt(order).plan.relatedOrderIndex = a;
            OrderAt(order).plan.sameVehicleType = type;
        }
        OrderAt(a).relatedOrders.Add(static_cast<unsigned>(b));
    }
    // After the parameters are set: the workspace's tables follow them.
    COrderData& Group(CTrevantorGen& gene)
    {
        gene.Workspace().ordersData.Rebuild();
        gene.Workspace().costTotals.Clear();
        return gene.Workspace().ordersData.relationGroups[static_cast<std::size_t>(a)];
    }
    COptimiserFixture fixture;
    int row = -1;
    int a = -1;
    int b = -1;
};
} // namespace

// Obligatory relations hold an order until the group's minute or, by days, give it the days
// from the group's first; other relations by days start at the group's first free day.
TEST(ServedOrderChecksTest, RelationTimingByTheGroupsMinuteOrDay)
{
    struct Case
    {
        const char* name;
        int type;
        int schedulingTime;
        int32_t reference; // the group's minute or day; -1 unset
        int32_t clock;
        int32_t movedTo;
        int32_t firstDay; // UnsetDay none
        int32_t lastDay;
    };
    const Case cases[] = {
        {"held until the group's minute", 1, 0, 600, 500, 600, UnsetDay, UnsetDay},
        {"already past it", 3, 0, 600, 700, 700, UnsetDay, UnsetDay},
        {"group not served yet", 5, 0, -1, 500, 500, UnsetDay, UnsetDay},
        {"by days, from the group's day", 1, 1, 2, 500, 500, 3, 5},
        {"by days, the first free day", 2, 1, 0, 1500, 1500, 3, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRelatedPair pair(c.type);
        OrderAt(pair.b).plan.minimumDaysBetweenRelated = 1;
        OrderAt(pair.b).plan.maximumDaysBetweenRelated = 3;
        pair.fixture.Finish();
        UserParameters().SchedulingTime = c.schedulingTime;
        UserParameters().AvailableDays = 7;
        RebuildPlanningProblem();
        CTrevantorGen gene;
        COrderData& group = pair.Group(gene);
        group.referenceMinute = c.reference;
        if (c.schedulingTime == 1) {
            group.slots.SetBit(1, 0); // days 1 and 2 are blocked
            group.slots.SetBit(2, 0);
        }
        TVehicleBench vehicle(gene.Workspace(), pair.row);
        int32_t clock = c.clock;
        TRelationDays days{};
        RelationGroupTiming(vehicle.scope, OrderAt(pair.b), clock, days);
        EXPECT_EQ(clock, c.movedTo);
        EXPECT_EQ(days.first, c.firstDay);
        EXPECT_EQ(days.last, c.lastDay);
        EXPECT_FLOAT_EQ(gene.Workspace().costTotals.Float(COST_BROKEN_RULES), 0);
    }
}

// A preferred relation whose five-minute slot another member took: which orders the rule lets
// on at all, and which count the taken slot, unless the order is for the customer the vehicle
// visited last.
TEST(ServedOrderChecksTest, RelationTimingOfATakenSlot)
{
    struct Case
    {
        int rule;
        int kind;
        bool lastCustomer;
        float broken;
    };
    const Case cases[] = {
        {1, ORDER_DELIVERY, false, 0},   {2, ORDER_DELIVERY, false, 0},
        {2, ORDER_COLLECTION, false, 0}, {3, ORDER_COLLECTION, false, 1},
        {3, ORDER_DELIVERY, false, 0},   {3, ORDER_COLLECTION, true, 0},
        {4, ORDER_DELIVERY, false, 1},   {4, ORDER_COLLECTION, false, 0},
        {5, ORDER_DELIVERY, false, 1},   {5, ORDER_COLLECTION, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rule " << c.rule << ", kind " << c.kind
                                        << (c.lastCustomer ? ", last customer" : ""));
        TRelatedPair pair(2);
        OrderAt(pair.b).plan.kind = c.kind;
        pair.fixture.Finish();
        UserParameters().RelacionadosNoCoincidentesEnCliente = c.rule;
        RebuildPlanningProblem();
        CTrevantorGen gene;
        COrderData& group = pair.Group(gene);
        const int32_t clock = 600;
        group.slots.SetBit((clock + 1440) / 5, 0);
        TVehicleBench vehicle(gene.Workspace(), pair.row);
        if (c.lastCustomer)
            vehicle.day.lastServed = PlanningProblem().Order(pair.b).place;
        CTrip& trip = vehicle.trips.AddTrip();
        trip.AddStop();
        int32_t moved = clock;
        TRelationDays days{};
        RelationGroupTiming(vehicle.scope, OrderAt(pair.b), moved, days);
        EXPECT_EQ(moved, clock); // every order goes on at its own time
        EXPECT_FLOAT_EQ(gene.Workspace().costTotals.Float(COST_BROKEN_RULES), c.broken);
        EXPECT_EQ(vehicle.trip.vehicleState, c.broken > 0 ? 14 : 0);
        EXPECT_EQ(trip.stops[0].messages.empty(), c.broken == 0);
    }
}

// A member of an indivisible group meets the minute its group recorded: earlier it waits for
// it, later it is charged the minutes it comes late.
TEST(ServedOrderChecksTest, RelationTimingOfAnIndivisibleMember)
{
    struct Case
    {
        int32_t clock;
        int32_t movedTo;
        int lateMinutes;
    };
    const Case cases[] = {{500, 600, 0}, {640, 640, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        TRelatedPair pair(2);
        OrderAt(pair.b).plan.indivisibleGroupingIndex = 1;
        pair.fixture.Finish();
        UserParameters().RelacionadosNoCoincidentesEnCliente = 2;
        UserParameters().AvailableDays = 2;
        RebuildPlanningProblem();
        TPenaltyRow lateness; // a minute late costs 1
        lateness.period = 60;
        lateness.rates.fill(1.0f);
        UserParameters().PenaltyTable.rows.assign(1, lateness);
        RebuildPlanningProblem();
        CTrevantorGen gene;
        TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
        workspace.indexIndivisible.Build();
        workspace.indivisibleData.Build();
        COrderData& group = pair.Group(gene);
        workspace.indexIndivisible.numbers[1] = 1;
        group.slots.SetBit(0, 0);
        group.list.assign(static_cast<std::size_t>(group.slots.GetColumns()), kUnsetTime);
        group.list[0] = 600;
        TVehicleBench vehicle(workspace, pair.row);
        vehicle.day.mayDelayDeparture = 1;
        int32_t clock = c.clock;
        TRelationDays days{};
        RelationGroupTiming(vehicle.scope, OrderAt(pair.b), clock, days);
        EXPECT_EQ(clock, c.movedTo);
        EXPECT_EQ(vehicle.day.lateMinutes, c.lateMinutes);
        EXPECT_EQ(workspace.costTotals.Int(COST_GROUP_LATE_MINUTES), c.lateMinutes);
        EXPECT_FLOAT_EQ(workspace.costTotals.Float(COST_LATENESS_PENALTY),
                        static_cast<float>(c.lateMinutes));
        EXPECT_EQ(vehicle.day.mayDelayDeparture, c.lateMinutes > 0 ? 0 : 1);
    }
}

// Asking the relation timing changes nothing, however often it is asked; recording what was
// asked then does what the timing always did, once: a taken slot, a member late for its
// indivisible group, and one whose group number is only made when recorded.
TEST(ServedOrderChecksTest, AskingTheRelationTimingRecordsNothing)
{
    struct Case
    {
        const char* name;
        int kind;
        int indivisible; // b's indivisible index; 0 none
        bool numbered;   // b's group number exists (else it comes with the trip's delivery)
        int32_t clock;
        int32_t movedTo;
        float broken;
        int lateMinutes;
    };
    const Case cases[] = {
        {"a taken slot", ORDER_DELIVERY, 0, false, 600, 600, 1, 0},
        {"late for the group's minute", ORDER_DELIVERY, 1, true, 640, 640, 0, 40},
        {"early, the number made when recorded", ORDER_DELIVERY, 2, false, 500, 600, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRelatedPair pair(2);
        OrderAt(pair.b).plan.kind = c.kind;
        OrderAt(pair.b).plan.indivisibleGroupingIndex = c.indivisible;
        OrderAt(pair.a).plan.indivisibleGroupingIndex = c.numbered ? 0 : 1;
        pair.fixture.Finish();
        UserParameters().RelacionadosNoCoincidentesEnCliente = 5;
        UserParameters().AvailableDays = 2;
        RebuildPlanningProblem();
        TPenaltyRow lateness;
        lateness.period = 60;
        lateness.rates.fill(1.0f);
        UserParameters().PenaltyTable.rows.assign(1, lateness);
        RebuildPlanningProblem();
        CTrevantorGen gene;
        TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
        workspace.indexIndivisible.Build();
        workspace.indivisibleData.Build();
        COrderData& group = pair.Group(gene);
        group.list.assign(static_cast<std::size_t>(group.slots.GetColumns()), kUnsetTime);
        if (c.indivisible == 0) {
            group.slots.SetBit((c.clock + 1440) / 5, 0);
        } else {
            group.list[0] = 600;
            if (c.numbered) {
                workspace.indexIndivisible.numbers[1] = 1;
                group.slots.SetBit(0, 0);
            }
        }
        TVehicleBench vehicle(workspace, pair.row);
        if (!c.numbered) {
            vehicle.trip.lastDelivery = pair.a;
            vehicle.trip.orders.push_back(pair.a);
        }
        vehicle.trips.AddTrip().AddStop();

        const TCostTotals totals = workspace.costTotals;
        const std::vector<int32_t> numbers = workspace.indexIndivisible.numbers;
        const CBoolTable slots = group.slots;
        TRelationTiming asked;
        for (int k = 0; k < 2; ++k)
            asked = RelationTimingAt(vehicle.scope, OrderAt(pair.b), c.clock);
        EXPECT_TRUE(workspace.costTotals == totals);
        EXPECT_EQ(workspace.indexIndivisible.numbers, numbers);
        EXPECT_EQ(group.slots.GetBit(0, 0), slots.GetBit(0, 0));
        EXPECT_EQ(vehicle.trip.indivisibleNumber, 0);
        EXPECT_EQ(vehicle.day.lateMinutes, 0);
        EXPECT_EQ(vehicle.trip.vehicleState, 0);
        EXPECT_EQ(asked.clock, c.movedTo);
        EXPECT_EQ(asked.lateMinutes, c.lateMinutes);

        int32_t clock = c.clock;
        TRelationDays days{};
        RelationGroupTiming(vehicle.scope, OrderAt(pair.b), clock, days);
        EXPECT_EQ(clock, c.movedTo);
        EXPECT_FLOAT_EQ(workspace.costTotals.Float(COST_BROKEN_RULES), c.broken);
        EXPECT_EQ(vehicle.day.lateMinutes, c.lateMinutes);
        EXPECT_EQ(workspace.costTotals.Int(COST_GROUP_LATE_MINUTES), c.lateMinutes);
        if (c.indivisible > 0) {
            EXPECT_EQ(workspace.indexIndivisible.numbers[static_cast<std::size_t>(c.indivisible)],
                      1);
        }
    }
}

// A wait at the warehouse of a collection (rules 2, 3, 5) or a delivery (4, 5) makes the
// orders the vehicle served block their groups' slots again at their minutes moved by the wait,
// as their service did: only where the service's own rule blocks too.
TEST(ServedOrderChecksTest, AWaitAtTheWarehouseBlocksTheServedOrdersSlotsAgain)
{
    struct Case
    {
        int rule;
        int waitingKind; // of the order at the warehouse; the served order is a delivery
        bool samePiece;  // "MismoPedidoMismaHora"
        bool blocked;
    };
    const Case cases[] = {
        {5, ORDER_COLLECTION, false, true},  {5, ORDER_DELIVERY, false, true},
        {3, ORDER_COLLECTION, false, true},  {3, ORDER_DELIVERY, false, false},
        {4, ORDER_COLLECTION, false, false}, {2, ORDER_COLLECTION, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rule " << c.rule << ", kind " << c.waitingKind);
        TRelatedPair pair(2);
        OrderAt(pair.b).plan.minimumDaysBetweenRelated = 10; // two slots either side
        OrderAt(pair.b).plan.partitionCodeIndex = 0;
        OrderAt(pair.a).plan.kind = c.waitingKind;
        pair.fixture.Finish();
        UserParameters().RelacionadosNoCoincidentesEnCliente = c.rule;
        UserParameters().MismoPedidoMismaHora = c.samePiece ? 1 : 0;
        RebuildPlanningProblem();
        CTrevantorGen gene;
        COrderData& group = pair.Group(gene);
        std::vector<int32_t>& recorded = gene.Workspace().ordersData.recordedMinutes;
        recorded.assign(1, kUnsetTime);
        TVehicleBench vehicle(gene.Workspace(), pair.row);
        vehicle.trip.served.Edit() = {{pair.b}, {600}};
        BlockServedRelationsAfterWait(vehicle.scope, OrderAt(pair.a), 60);
        const int slot = (660 + 1440) / 5;
        EXPECT_EQ(group.slots.GetBit(slot, 0) != 0, c.blocked);
        EXPECT_EQ(group.slots.GetBit((600 + 1440) / 5, 0), 0);
        EXPECT_EQ(recorded[0], c.samePiece ? 660 : kUnsetTime);
    }
}

// A later departure for a wait at a collection's customer (rule 5) moves the minutes of the
// orders served since that departure; other rules keep them.
TEST(ServedOrderChecksTest, ALaterDepartureMovesTheServedMinutes)
{
    struct Case
    {
        int rule;
        std::vector<int32_t> expect;
    };
    for (const Case& c : {Case{5, {500, 730}}, Case{1, {500, 700}}}) {
        SCOPED_TRACE(c.rule);
        TRelatedPair pair(2);
        OrderAt(pair.b).plan.kind = ORDER_COLLECTION;
        pair.fixture.Finish();
        UserParameters().RelacionadosNoCoincidentesEnCliente = c.rule;
        RebuildPlanningProblem();
        CTrevantorGen gene;
        TVehicleBench vehicle(gene.Workspace(), pair.row);
        vehicle.trip.served.Edit() = {{pair.a, pair.a}, {500, 700}};
        DelayServedMinutes(vehicle.scope, OrderAt(pair.b), 600, 30);
        EXPECT_EQ(vehicle.trip.served.Read().minutes, c.expect);
    }
}

// The number of an order's indivisible group: none for the first member a trip meets (whose
// window closes on the trip's), the trip's own, or a new one joining the trip's last order of
// the family when that order belongs to another group.
TEST(ServedOrderChecksTest, IndivisibleGroupNumbers)
{
    struct Case
    {
        const char* name;
        int referenceIndex; // the indivisible index of the trip's last delivery; -1 no delivery
        int32_t tripNumber;
        int32_t number;
    };
    const Case cases[] = {
        {"first member of the trip", -1, 0, 0},
        {"after a member of its own group", 1, 0, 0},
        {"the trip's number", -1, 2, 2},
        {"after another group's member", 2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptimiserFixture fixture;
        const int row = fixture.AddPair();
        const int onBoard = fixture.AddOrder(10, 0, row);
        const int order = fixture.AddOrder(20, 0, row);
        OrderAt(onBoard).plan.indivisibleGroupingIndex =
            c.referenceIndex > 0 ? c.referenceIndex : 0;
        OrderAt(order).plan.indivisibleGroupingIndex = 1;
        fixture.Finish();
        CTrevantorGen gene;
        TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
        workspace.indexIndivisible.Build();
        workspace.indivisibleData.Build();
        workspace.costTotals.Clear();
        TVehicleBench vehicle(workspace, row);
        vehicle.trip.deliveryEarliest = 480;
        vehicle.trip.deliveryLatest = 900;
        vehicle.trip.indivisibleNumber = c.tripNumber;
        if (c.referenceIndex >= 0) {
            vehicle.trip.lastDelivery = onBoard;
            vehicle.trip.orders.push_back(onBoard);
        }
        EXPECT_EQ(IndivisibleGroupNumber(vehicle.scope, OrderAt(order)), c.number);
        const std::vector<int32_t>& numbers = workspace.indexIndivisible.numbers;
        EXPECT_EQ(numbers[1], c.number);
        if (c.number == 0) {
            const COrderIndivisibleData& own = workspace.indivisibleData.groups[0];
            EXPECT_EQ(own.earliestStart, 480);
            EXPECT_EQ(own.latestStart, 900);
        } else {
            EXPECT_EQ(vehicle.trip.indivisibleNumber, c.number);
        }
        if (c.referenceIndex == 2) {
            EXPECT_EQ(numbers[2], 1); // the order on board joins the new number
            EXPECT_EQ(workspace.costTotals.Int(COST_INDIVISIBLE_COUNTER), 1);
        }
    }
}

// Relations that want their members one after the other: right after a member nothing breaks
// and the preferred kind earns the group's size; after another order the obligatory kind
// breaks.
TEST(ServedOrderChecksTest, ConsecutiveRelations)
{
    struct Case
    {
        int type;
        bool between; // another order is served between the two members
        float broken;
        float bonus;
    };
    const Case cases[] = {{5, false, 0, 0}, {5, true, 1, 0}, {6, false, 0, 2}, {6, true, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.between ? ", apart" : ""));
        TRelatedPair pair(c.type);
        const int other = pair.fixture.AddOrder(15, 0, pair.row);
        pair.fixture.Finish();
        CTrevantorGen gene;
        pair.Group(gene);
        TVehicleBench vehicle(gene.Workspace(), pair.row);
        vehicle.day.tripsOpened = 1;
        std::vector<int> served{pair.a, pair.b};
        if (c.between)
            served.insert(served.begin() + 1, other);
        for (int order : served) {
            vehicle.trip.orders.push_back(order);
            RecordServedRelation(vehicle.scope, OrderAt(order));
        }
        EXPECT_FLOAT_EQ(gene.Workspace().costTotals.Float(COST_BROKEN_RULES), c.broken);
        EXPECT_FLOAT_EQ(gene.Workspace().costTotals.Float(COST_SAME_VEHICLE_PREMIUM), c.bonus);
    }
}

// A served member of a relation that is not obligatory blocks, for the others, the slots around
// its service (the minimum spread in minutes, five to a slot) under the rule values that ask it,
// or the days around it when planning by days.
TEST(ServedOrderChecksTest, ServedMembersBlockTheirSlots)
{
    struct Case
    {
        const char* name;
        int type;
        int rule;
        int kind;
        int schedulingTime;
        std::vector<int> blocked;
    };
    // Served at 600: slot (600 + 1440) / 5 = 408; on day 3 (clock 4920) by days.
    const Case cases[] = {
        {"every order", 2, 1, ORDER_DELIVERY, 0, {406, 407, 408, 409, 410}},
        {"deliveries only, a delivery", 4, 3, ORDER_DELIVERY, 0, {406, 407, 408, 409, 410}},
        {"deliveries only, a collection", 2, 3, ORDER_COLLECTION, 0, {}},
        {"collections only, a collection", 6, 4, ORDER_COLLECTION, 0, {406, 407, 408, 409, 410}},
        {"rule 2 blocks nothing", 2, 2, ORDER_DELIVERY, 0, {}},
        {"obligatory relation", 1, 1, ORDER_DELIVERY, 0, {}},
        {"by days", 2, 0, ORDER_DELIVERY, 1, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRelatedPair pair(c.type);
        OrderAt(pair.a).plan.kind = c.kind;
        OrderAt(pair.a).plan.minimumDaysBetweenRelated = c.schedulingTime == 1 ? 3 : 15;
        pair.fixture.Finish();
        UserParameters().RelacionadosNoCoincidentesEnCliente = c.rule;
        UserParameters().SchedulingTime = c.schedulingTime;
        UserParameters().AvailableDays = 7;
        RebuildPlanningProblem();
        CTrevantorGen gene;
        COrderData& group = pair.Group(gene);
        TVehicleBench vehicle(gene.Workspace(), pair.row);
        vehicle.trips.loadState.currentTime = c.schedulingTime == 1 ? 4920 : 600;
        RecordServedRelation(vehicle.scope, OrderAt(pair.a));
        std::vector<int> blocked;
        for (int at = 0; at < group.slots.GetColumns(); ++at)
            if (group.slots.GetBit(at, 0))
                blocked.push_back(at);
        EXPECT_EQ(blocked, c.blocked);
        if (!c.blocked.empty() && !group.list.empty()) {
            EXPECT_EQ(group.list[408], 600); // the minute the slot was taken at
        }
    }
}

// An order served through a distribution platform adds the platform's cost to the extra
// penalties; one without a platform, or not served, adds nothing.
TEST(ServedOrderChecksTest, DistributionPlatformCost)
{
    struct Case
    {
        int platform; // the order's distribution-platform warehouse; -1 none
        bool served;
        float extra;
    };
    const Case cases[] = {{0, true, 75}, {-1, true, 0}, {0, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.platform << " " << c.served);
        COptimiserFixture fixture;
        const int row = fixture.AddPair();
        const int order = fixture.AddOrder(10, 0, row);
        OrderAt(order).plan.platformWarehouseIndex = c.platform;
        OrderAt(order).plan.distributionPlatformCost = 75;
        fixture.Finish();
        CTrevantorGen gene;
        gene.Workspace().costTotals.Clear();
        TVehicleBench vehicle(gene.Workspace(), row);
        ScoreServiceNeighbours(vehicle.scope, OrderAt(order), c.served, 0);
        EXPECT_FLOAT_EQ(gene.Workspace().costTotals.Float(COST_EXTRA_PENALTIES), c.extra);
    }
}
