#include "KLV/Translate.h"
#include "OptimiserFixture.h"
#include "optimiser/PlanState.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/TrevantorGen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
void Locate(TLocationData& place)
{
    place.coordinates.latitude = 40.0;
    place.coordinates.longitude = -3.0;
}

// Every truck and order placed on the map, so that assigned orders can be served.
void LocateAll()
{
    for (CTruck* truck : Resources().trucks) {
        Locate(truck->base);
        Locate(truck->endBase);
    }
    for (COrder* order : ModelContext().orders)
        order->customer.location.reference = 0;
}

void Assign(int order, int row, int trip, int subtrip)
{
    TOrderPlanFields& plan = ModelContext().orders[order]->plan;
    plan.assigned = 1;
    plan.assignedPairRow = row;
    plan.assignedTrip = trip;
    plan.assignedSubtrip = subtrip;
}

// Eight random orders (seed 5) on two pairs; orders 3 and 6 fixed on the second pair's first
// trip.
void FixTwoOrdersOnPairOne(COptimiserFixture& fixture)
{
    fixture.BuildRandom(8, 5);
    LocateAll();
    Assign(3, 1, 1, 1);
    Assign(6, 1, 1, 2);
}

int Subtrip(int order)
{
    return ModelContext().orders[order]->plan.assignedSubtrip;
}
} // namespace

// Places are renumbered 1, 2, 3 ... in their order within each pair's trip, and the orders are
// served on their pairs.
TEST(StartGeneTest, AssignedPlacesAreRenumberedPerTrip)
{
    COptimiserFixture fixture;
    fixture.BuildRandom(8, 2);
    LocateAll();
    Assign(1, 0, 2, 7);
    Assign(4, 0, 2, 3);
    Assign(6, 0, 2, 9);
    Assign(0, 0, 5, 4); // another trip of the same pair
    Assign(3, 1, 2, 8); // another pair
    CTrevantorGen gene;
    gene.CalculateAssigned();
    EXPECT_EQ(Subtrip(4), 1);
    EXPECT_EQ(Subtrip(1), 2);
    EXPECT_EQ(Subtrip(6), 3);
    EXPECT_EQ(Subtrip(0), 1);
    EXPECT_EQ(Subtrip(3), 1);
    EXPECT_EQ(gene.Workspace().Trips(0).loadState.numberOfCustomers, 4);
    EXPECT_EQ(gene.Workspace().Trips(1).loadState.numberOfCustomers, 1);
    EXPECT_TRUE(OptimiserPlanState().unplaceableOrders.empty());
}

// An order assigned to a pair without a driver is deactivated only when wrong assignments are to
// be; it is never served.
TEST(StartGeneTest, AnAssignmentToADriverlessPairDeactivatesOnlyWhenAsked)
{
    for (const int deactivate : {1, 0}) {
        SCOPED_TRACE(deactivate);
        COptimiserFixture fixture;
        fixture.AddPair();
        const int driverless = fixture.AddPair(false, true);
        fixture.AddOrder(10, 0, 0);
        fixture.AddOrder(20, 0, 0);
        fixture.Finish();
        LocateAll();
        UserParameters().DesactivarAsignacionesErroneas = deactivate;
        RebuildPlanningProblem();
        Assign(1, driverless, 1, 1);
        CTrevantorGen gene;
        gene.CalculateAssigned();
        const TOrderPlanFields& plan = ModelContext().orders[1]->plan;
        EXPECT_EQ(plan.deactivated, deactivate);
        EXPECT_EQ(plan.assignedSubtrip, 1);
        EXPECT_EQ(gene.Workspace().Trips(driverless).loadState.numberOfCustomers, 0);
    }
}

// Orders no pair can carry, and assigned orders whose customer is not on the map, cannot be
// placed; the deactivated ones are listed as such.
TEST(StartGeneTest, BaselineListsDeactivatedAndUnplaceableOrders)
{
    COptimiserFixture fixture;
    fixture.BuildRandom(6, 3);
    LocateAll();
    COrders& orders = ModelContext().orders;
    orders[1]->plan.possibleRow = -1;
    orders[2]->plan.deactivated = 1;
    orders[2]->plan.possibleRow = -1; // deactivated: not listed as unplaceable
    Assign(4, 0, 1, 1);
    orders[4]->customer.location.reference = -1;
    CTrevantorGen gene;
    gene.CalculateAssigned();
    const COptimiserPlanState& plan = OptimiserPlanState();
    EXPECT_EQ(plan.deactivatedOrders, std::vector<int>{2});
    EXPECT_EQ(plan.unplaceableOrders, (std::vector<int>{1, 4}));
}

// Two orders loaded in real time in one pool take the pool as their trip, consecutive places
// from the last one backwards, and leave the search; the vehicle keeps its real-time mark.
TEST(StartGeneTest, ARealTimePoolBecomesOneTripAndLeavesTheSearch)
{
    COptimiserFixture fixture;
    fixture.BuildRandom(12, 6);
    LocateAll();
    const int length = fixture.PairCount() + 12;
    CTrevantorEngine engine(2);
    InitialiseEngine(engine, length);
    for (const int order : {2, 5}) {
        TOrderPlanFields& plan = ModelContext().orders[order]->plan;
        plan.realTimeLoaded = 1;
        plan.realTimeLoadPool = 3;
        plan.assignedPairRow = plan.assignedDriverRow = 1;
        plan.assignedTrip = plan.assignedSubtrip = 0;
    }

    CTrevantorGen start(&engine, length, std::make_shared<TEstructurasOptimizacionTrevantor>());
    start.CalculateAssigned();
    const COrders& orders = ModelContext().orders;
    for (const int order : {2, 5}) {
        SCOPED_TRACE(order);
        EXPECT_EQ(orders[order]->plan.assignedTrip, 3);
        EXPECT_FALSE(engine.GetCurrentPopulation()->GetGen(0)->Contiene(fixture.OrderItem(order)));
    }
    EXPECT_EQ(Subtrip(5), 1);
    EXPECT_EQ(Subtrip(2), 2);
    EXPECT_EQ(orders[2]->plan.assigned, 2) << "the pool's last place carries the pool";
    EXPECT_EQ(orders[5]->plan.assigned, 1);
    EXPECT_EQ(start.Workspace().Trips(1).loadState.numberOfCustomers, 2);
    EXPECT_EQ(start.Workspace().realTimeMarks[1], 1);
    EXPECT_EQ(start.Workspace().realTimeMarks[0], 0);
}

// With store the baseline every evaluation starts from is the workspace's; the workspace can
// then be emptied.
TEST(StartGeneTest, StoringMakesTheWorkspaceTheBaseline)
{
    COptimiserFixture fixture;
    FixTwoOrdersOnPairOne(fixture);
    CTrevantorGen gene;
    TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
    gene.CalculateAssigned({.store = true});
    const COptimiserPlanState& plan = OptimiserPlanState();
    EXPECT_EQ(plan.costTotals, workspace.costTotals);
    EXPECT_EQ(plan.trucks, workspace.trucks);
    const CTruckTrips& stored = *PlanTripsCopy().GetPairPlan(1);
    EXPECT_EQ(stored.loadState.numberOfCustomers, 2);
    EXPECT_EQ(stored.loadState.currentTime, workspace.Trips(1).loadState.currentTime);

    gene.CalculateAssigned({.resetWorkspace = true});
    EXPECT_EQ(workspace.Trips(1).loadState.numberOfCustomers, 0);
}

// The baseline serves the pre-assigned orders from each vehicle's start: a workspace that has
// just decoded a whole gene gives the same fixed trips as a fresh one.
TEST(StartGeneTest, TheBaselineIgnoresWhatAnEarlierEvaluationLeft)
{
    COptimiserFixture fixture;
    fixture.BuildRandom(16, 7, 300.0);
    fixture.EnableDriverRules();
    LocateAll();
    Assign(3, 1, 1, 1);
    Assign(9, 1, 1, 2);
    CTrevantorGen fresh;
    fresh.CalculateAssigned();

    CTrevantorGen used;
    std::vector<unsigned short> items(static_cast<std::size_t>(fixture.PairCount() + 16));
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i] = static_cast<unsigned short>(i);
    used.SetItems(items.data(), static_cast<int>(items.size()));
    used.Evaluate(1);
    used.CalculateAssigned();
    const TVehicleLoadState& expected = fresh.Workspace().Trips(1).loadState;
    const TVehicleLoadState& state = used.Workspace().Trips(1).loadState;
    EXPECT_EQ(state.currentTime, expected.currentTime);
    EXPECT_EQ(state.totalKm, expected.totalKm);
    EXPECT_EQ(used.Workspace().costTotals, fresh.Workspace().costTotals);
}

// A detail evaluation, which the views, the info panel and the saves read, shows the fixed
// orders' stops where the planner put them, ahead of what the gene adds; the cost stays that of
// a cost-only evaluation.
TEST(StartGeneTest, ADetailEvaluationShowsTheFixedOrders)
{
    COptimiserFixture fixture;
    FixTwoOrdersOnPairOne(fixture);
    CTrevantorGen gene;
    gene.CalculateAssigned({.store = true, .resetWorkspace = true});
    std::vector<unsigned short> items(static_cast<std::size_t>(fixture.PairCount() + 8));
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i] = static_cast<unsigned short>(i);
    gene.SetItems(items.data(), static_cast<int>(items.size()));
    const float cost = gene.Evaluate(1);
    EXPECT_EQ(gene.Evaluate(0), cost);

    std::vector<int> served;
    const CTruckTrips& trips = gene.Workspace().Trips(1);
    for (int t = 0; t < trips.GetTripCount(); ++t)
        for (const CStopPoint& stop : trips.GetTrip(t)->stops)
            if (stop.type == STOP_DELIVERY)
                served.push_back(stop.order);
    ASSERT_GE(served.size(), 2u);
    EXPECT_EQ(served[0], 3);
    EXPECT_EQ(served[1], 6);
}

// A fixed order the rules would send to a new trip is kept in its planner's trip, the vehicle
// and its stop marked as badly assigned and the stop saying why; the planner's next trip is a
// trip of its own, also where the program type opens no trip for fixed orders.
TEST(StartGeneTest, AFixedOrderIsForcedIntoItsPlannersTrip)
{
    struct Case
    {
        const char* name;
        int loadingProblem;
        bool customerLimit; // else the driver's product limit refuses the second order
        bool rejected;      // the pair rejects the second order
    };
    const Case cases[] = {
        {"no loading problem", 0, false, false},
        {"loading at warehouses", 2, false, false},
        {"the check's own warning", 0, true, false},
        {"a pair that rejects the order", 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptimiserFixture fixture;
        const int row = fixture.AddPair();
        int orders[3];
        for (int i = 0; i < 3; ++i) {
            orders[i] = fixture.AddOrder(10.0 * (i + 1), 0, row);
            OrderAt(orders[i]).lines.InsertLine(std::make_unique<COrderLine>());
            // Loaded at the depot where the type loads at warehouses.
            OrderAt(orders[i]).wareHouse.Edit().location.nodeIndex = fixture.depot;
        }
        fixture.Finish();
        fixture.LocateAll();
        if (c.customerLimit)
            OrderAt(orders[0]).plan.maximumCustomers = 1;
        else
            Resources().pairs[row]->driver->maximumProducts = 1;
        CRejections& rejections = ModelContext().rejectionModel;
        if (c.rejected) {
            rejections.InitRejections(3, 1, 0, true, false, false);
            rejections.SetUserRejection(orders[1], row, true);
            rejections.SetRejections(false, -1, -1, false);
        }
        UserParameters().LoadingProblem = c.loadingProblem;
        RebuildPlanningProblem();
        Assign(orders[0], row, 1, 1);
        Assign(orders[1], row, 1, 2);
        Assign(orders[2], row, 2, 1);

        CTrevantorGen gene;
        gene.evaluationMode = 0;
        gene.CalculateAssigned();
        const CTruckTrips& trips = gene.Workspace().Trips(row);
        EXPECT_EQ(trips.loadState.numberOfCustomers, 3);
        EXPECT_EQ(trips.loadState.numberOfTrips, 2);
        const CStopPoint* forced = nullptr;
        for (int t = 0; t < trips.GetTripCount(); ++t)
            for (const CStopPoint& stop : trips.GetTrip(t)->stops)
                if (stop.order == orders[1] && IsOrderStopType(stop.type)) {
                    EXPECT_EQ(t, 0);
                    forced = &stop;
                }
        ASSERT_NE(forced, nullptr);
        EXPECT_NE(forced->validFlags & STOP_BAD_ASSIGNED, 0);
        const std::string reason =
            c.rejected ? TranslateFormat("ErrorAssignedWithRejection",
                                         rejections.GetRejectionTextOfPair(orders[1], row))
                       : Translate("BadAsignedGenericMsg");
        const std::string own = TranslateFormat("BadAssignedMsg", reason);
        if (c.customerLimit) {
            EXPECT_EQ(forced->messages.Read().find(own), std::string::npos);
            EXPECT_NE(forced->messages.Read().find(
                          TranslateFormat("WarningIncompatNumMaxClientes", 1, 2)),
                      std::string::npos);
        } else {
            EXPECT_EQ(forced->messages.Read(), own + "\r\n");
        }
    }
}
