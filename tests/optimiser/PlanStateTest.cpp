#include "optimiser/PlanState.h"

#include "OptimiserFixture.h"
#include "model/Trailer.h"
#include "optimiser/TankLoading.h"
#include "optimiser/TrevantorGen.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

// A workspace loads the baseline's group tables only when the problem has such groups, and
// never keeps a piece an earlier evaluation made.
TEST(PlanStateTest, LoadingCopiesGroupTablesOnlyWhenTheProblemHasGroups)
{
    struct Case
    {
        const char* name;
        bool related;
        bool indivisible;
        bool pieces;
    };
    const Case cases[] = {
        {"no groups", false, false, false},         {"relation groups", true, false, false},
        {"indivisible groups", false, true, false}, {"split pieces", false, false, true},
        {"everything", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptimiserFixture fixture;
        fixture.BuildRandom(8, 3);
        const int orderCount = ModelContext().orders.GetSize();
        COrder& first = *ModelContext().orders[0];
        if (c.related) {
            first.plan.relatedOrderIndex = 0;
            ModelContext().orders[1]->plan.relatedOrderIndex = 0;
            first.relatedOrders.Add(1);
        }
        InicializaRelacionadosEnElGen();
        if (c.indivisible)
            first.plan.indivisibleGroupingIndex = 2;
        CTrevantorGen gene;
        TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
        // A piece left by an earlier evaluation.
        workspace.splitPieces.Add(new COrder);

        // The baseline holds state in every table, whatever the problem.
        COptimiserPlanState& plan = OptimiserPlanState();
        plan.ordersData.relationGroups.assign(1, TPlanStateEntry{});
        plan.ordersData.relationGroups[0].referenceMinute = 300;
        plan.ordersData.relatedOrdersHandled.assign(static_cast<std::size_t>(orderCount), 1);
        plan.indexIndivisible.numbers.assign(3, 2);
        plan.indivisibleData.groups.assign(2, COrderIndivisibleData{});
        plan.indivisibleData.groups[1].earliestStart = 100;
        plan.drivers.ResetPlanningData(Resources().drivers.GetSize());
        plan.drivers.value = 7;
        if (c.pieces) {
            plan.splitPieces.Add(new COrder);
            plan.splitPieces[0]->plan.priority = 4;
        }

        workspace.LoadPlanState(1);
        const COrdersData& orders = workspace.ordersData;
        ASSERT_EQ(orders.relationGroups.size(), c.related ? 1u : 0u);
        EXPECT_EQ(orders.relatedOrdersHandled[1], c.related ? 1 : 0);
        if (c.related) {
            EXPECT_EQ(orders.relationGroups[0].referenceMinute, 300);
        }
        ASSERT_EQ(workspace.indivisibleData.groups.size(), c.indivisible ? 2u : 0u);
        ASSERT_EQ(workspace.indexIndivisible.numbers.size(), c.indivisible ? 3u : 1u);
        EXPECT_EQ(workspace.indexIndivisible.numbers[0], c.indivisible ? 2 : 0);
        if (c.indivisible) {
            EXPECT_EQ(workspace.indivisibleData.groups[1].earliestStart, 100);
        }
        ASSERT_EQ(workspace.GetCount(), c.pieces ? 1 : 0);
        if (c.pieces) {
            EXPECT_EQ(workspace.Get(0)->plan.priority, 4);
            EXPECT_NE(workspace.Get(0), plan.splitPieces[0]) << "a piece is copied, not shared";
        }
        EXPECT_EQ(workspace.drivers.value, 7);
    }
}

// Each vehicle starts from the baseline's load state: its lists as the baseline holds them,
// those an earlier evaluation filled and the baseline has empty emptied again.
TEST(PlanStateTest, LoadingTakesEveryVehicleListFromTheBaseline)
{
    COptimiserFixture fixture;
    fixture.BuildRandom(8, 3);
    CTrevantorGen gene;
    TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
    TVehicleLoadState& baseline = PlanTripsCopy().GetPairPlan(0)->loadState;
    baseline.intValues = {3, 4};
    baseline.driverCounters = {6};
    baseline.onBoardLines.volumes.Add(2);
    baseline.currentTime = 500;
    TVehicleLoadState& state = workspace.Trips(0).loadState;
    state.intValues = {9};
    state.fareCounters = {5};
    state.perDayList = {1};
    state.orderGroupCounters = {1, 2, 3, 4, 5};
    state.unsignedValues = {8};
    state.customerFlags = {1, 1};
    state.secondOnBoardLines.Edit().volumes.Add(7);

    workspace.LoadPlanState(1);
    EXPECT_EQ(state.currentTime, 500);
    EXPECT_EQ(state.intValues, baseline.intValues);
    EXPECT_EQ(state.driverCounters, baseline.driverCounters);
    EXPECT_EQ(state.fareCounters, baseline.fareCounters);
    EXPECT_EQ(state.perDayList, baseline.perDayList);
    EXPECT_EQ(state.orderGroupCounters, baseline.orderGroupCounters);
    EXPECT_TRUE(state.unsignedValues.empty());
    EXPECT_TRUE(state.customerFlags.empty());
    EXPECT_EQ(state.onBoardLines.volumes.GetSize(), 1);
    EXPECT_EQ(state.secondOnBoardLines.Read().volumes.GetSize(), 0);
}

// A cost-only load keeps each trailer's starting hose groups, the first time, once they are
// saved, and after a copied decoding brings a trailer state's own.
TEST(PlanStateTest, LoadingKeepsTheTrailersStartingHoseGroups)
{
    COptimiserFixture fixture;
    fixture.BuildRandom(8, 3);
    CTrailer& trailer = *Resources().trailers[0];
    trailer.hoseCount = 2;
    trailer.lowerDeckLength = 10; // a platform's state is copied with the decoding
    const std::vector<int> started = {-1, -1};
    CTrevantorGen gene;
    CTrevantorGen source;
    TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
    const CTrailerGen& state = *workspace.trailerGens[0];
    ASSERT_EQ(state.unloadedGroups.hoseGroups, started);

    workspace.LoadPlanState(1);
    EXPECT_EQ(state.unloadedGroups.hoseGroups, started) << "the first load";
    workspace.LoadPlanState(1);
    EXPECT_EQ(state.unloadedGroups.hoseGroups, started) << "a load with the groups saved";

    ASSERT_TRUE(workspace.CopyDecodingState(source.Workspace()));
    ASSERT_EQ(state.unloadedGroups.hoseGroups, started) << "the source's groups";
    workspace.LoadPlanState(1);
    EXPECT_EQ(state.unloadedGroups.hoseGroups, started) << "the load after a copy";
}

// A decoding that reads the drivers' records (days off, the sweepers' crews) or keeps them for
// the views (detail) starts from the baseline's, not from an earlier evaluation's.
TEST(PlanStateTest, DriverRecordsComeFromTheBaselineWhereTheDecodingReadsThem)
{
    struct Case
    {
        const char* name;
        int dayOff;
        int sweepers;
        int mode;
    };
    const Case cases[] = {{"days off", 1, 0, 1}, {"sweepers", 0, 1, 1}, {"detail", 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptimiserFixture fixture;
        fixture.BuildRandom(8, 3);
        UserParameters().DayOff = c.dayOff;
        UserParameters().HayEscobas = c.sweepers;
        RebuildPlanningProblem();
        CTrevantorGen gene;
        TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
        CDriversData& baseline = OptimiserPlanState().drivers;
        baseline.ResetPlanningData(Resources().drivers.GetSize());
        baseline[0]->value = 5;
        workspace.drivers[0]->value = 9;

        workspace.LoadPlanState(c.mode);
        EXPECT_EQ(workspace.drivers[0]->value, 5);
    }
}

// Storing makes the baseline's records the workspace's, creating those the baseline lacks;
// a record the workspace no longer has goes back to its start values.
TEST(PlanStateTest, StoringCreatesMissingBaselineRecords)
{
    COptimiserFixture fixture;
    fixture.BuildRandom(8, 3);
    COrders& orders = ModelContext().orders;
    for (const auto& [member, head] : {std::pair{0, 0}, {1, 0}, {2, 1}, {3, 1}})
        orders[member]->plan.relatedOrderIndex = head;
    CTrevantorGen gene;
    TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
    std::vector<COrderData>& groups = workspace.ordersData.relationGroups;
    ASSERT_EQ(groups.size(), 2u);
    groups[1].trip = 3;
    groups[1].list = {5, 6};
    std::vector<TPlanStateEntry>& baseline = OptimiserPlanState().ordersData.relationGroups;
    baseline.assign(3, TPlanStateEntry{});
    baseline[2].memberCount = 9;

    workspace.StorePlanState();
    ASSERT_EQ(baseline.size(), 3u);
    EXPECT_EQ(baseline[1].trip, 3);
    EXPECT_EQ(baseline[1].list, (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(baseline[2], TPlanStateEntry{});

    baseline.clear();
    workspace.StorePlanState();
    EXPECT_EQ(baseline.size(), 2u);
    EXPECT_EQ(baseline[0].trip, std::numeric_limits<int32_t>::max());
}
