#include "optimiser/PlanState.h"

#include "OptimiserFixture.h"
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
        if (c.related)
            first.relatedOrders.Add(1);
        if (c.indivisible)
            first.plan.indivisibleGroupingIndex = 2;
        CTrevantorGen gene;
        TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
        // A piece left by an earlier evaluation.
        workspace.splitPieces.Add(new COrder);

        // The baseline holds state in every table, whatever the problem.
        COptimiserPlanState& plan = OptimiserPlanState();
        plan.relationGroups.assign(1, TPlanStateEntry{});
        plan.relationGroups[0].referenceMinute = 300;
        plan.relatedOrdersHandled.assign(static_cast<std::size_t>(orderCount), 1);
        plan.indivisibleIndex.assign(static_cast<std::size_t>(orderCount), 2);
        plan.indivisibleGroups.assign(2, COrderIndivisibleData{});
        plan.indivisibleGroups[1].earliestStart = 100;
        plan.drivers.ResetPlanningData(Resources().drivers.GetSize());
        plan.drivers.value = 7;
        if (c.pieces) {
            plan.splitPieces.Add(new COrder);
            plan.splitPieces[0]->plan.priority = 4;
        }

        workspace.LoadPlanState(1);
        ASSERT_EQ(workspace.relationGroups.size(), c.related ? 1u : 0u);
        EXPECT_EQ(workspace.relatedOrdersHandled[1], c.related ? 1 : 0);
        if (c.related) {
            EXPECT_EQ(workspace.relationGroups[0].referenceMinute, 300);
        }
        ASSERT_EQ(workspace.indivisibleGroups.size(), c.indivisible ? 2u : 0u);
        EXPECT_EQ(workspace.indivisibleIndex[1], c.indivisible ? 2 : 0);
        if (c.indivisible) {
            EXPECT_EQ(workspace.indivisibleGroups[1].earliestStart, 100);
        }
        ASSERT_EQ(workspace.GetCount(), c.pieces ? 1 : 0);
        if (c.pieces) {
            EXPECT_EQ(workspace.Get(0)->plan.priority, 4);
            EXPECT_NE(workspace.Get(0), plan.splitPieces[0]) << "a piece is copied, not shared";
        }
        EXPECT_EQ(workspace.drivers.value, 7);
    }
}

// Storing makes the baseline's records the workspace's, creating those the baseline lacks;
// a record the workspace no longer has goes back to its start values.
TEST(PlanStateTest, StoringCreatesMissingBaselineRecords)
{
    COptimiserFixture fixture;
    fixture.BuildRandom(8, 3);
    ModelContext().orders[0]->relatedOrders.Add(1);
    ModelContext().orders[2]->relatedOrders.Add(3);
    CTrevantorGen gene;
    TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
    ASSERT_EQ(workspace.relationGroups.size(), 2u);
    workspace.relationGroups[1].trip = 3;
    workspace.relationGroups[1].list = {5, 6};
    COptimiserPlanState& plan = OptimiserPlanState();
    plan.relationGroups.assign(3, TPlanStateEntry{});
    plan.relationGroups[2].memberCount = 9;

    workspace.StorePlanState();
    ASSERT_EQ(plan.relationGroups.size(), 3u);
    EXPECT_EQ(plan.relationGroups[1].trip, 3);
    EXPECT_EQ(plan.relationGroups[1].list, (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(plan.relationGroups[2], TPlanStateEntry{});

    plan.relationGroups.clear();
    workspace.StorePlanState();
    EXPECT_EQ(plan.relationGroups.size(), 2u);
    EXPECT_EQ(plan.relationGroups[0].trip, std::numeric_limits<int32_t>::max());
}
