#include "optimiser/WorkingTables.h"

#include "KLV/Utils.h"
#include "OptimiserFixture.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/PlanState.h"
#include "optimiser/TrevantorEngine.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace {
void AddLine(COrder& order, float quantity, float volume, float surface,
             std::vector<float> quantitiesPerDay = {})
{
    auto line = std::make_unique<COrderLine>();
    line->quantity = quantity;
    line->volume = volume;
    line->surface = surface;
    line->productIndex = order.lines.GetSize() + 4;
    for (const float value : quantitiesPerDay)
        line->quantitiesPerDay.Add(value);
    order.lines.Add(line.release());
}

// Members of the relation group headed by head.
void Relate(std::initializer_list<int> members, int head)
{
    for (const int member : members)
        ModelContext().orders[member]->plan.relatedOrderIndex = head;
}
} // namespace

// Records run up to the highest head; the list names each head once; without any group there
// is neither a record nor a listed head.
TEST(WorkingTablesTest, RelationGroupsGiveRecordsUpToTheHighestHead)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> memberHeads;
        std::size_t records;
        std::vector<int> listed;
    };
    const Case cases[] = {
        {"no group", {}, 0, {}},
        {"one group", {{2, 2}, {5, 2}}, 3, {2}},
        {"two groups", {{0, 4}, {4, 4}, {6, 1}, {1, 1}}, 5, {4, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptimiserFixture fixture;
        fixture.BuildRandom(8, 1);
        for (const auto& [member, head] : c.memberHeads)
            Relate({member}, head);
        InicializaRelacionadosEnElGen();
        COrdersData tables;
        tables.Rebuild();
        EXPECT_EQ(tables.relationGroups.size(), c.records);
        const CSmartNoRepeatIntArray& list = OptimiserPlanState().relationGroupList;
        EXPECT_EQ(std::vector<int>(list.begin(), list.end()), c.listed);
        EXPECT_EQ(tables.relatedOrdersHandled.size(), 8u);
    }
}

TEST(WorkingTablesTest, AddRelationGroupListsAHeadOnce)
{
    COptimiserFixture fixture;
    fixture.BuildRandom(6, 1);
    Relate({0, 3}, 3);
    AddRelationGroup(0);
    AddRelationGroup(3);
    AddRelationGroup(1); // no group
    AddRelationGroup(99);
    const CSmartNoRepeatIntArray& list = OptimiserPlanState().relationGroupList;
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), std::vector<int>{3});
}

// One amount per order without partition copies, two more per copy with them; an order without
// lines has zero totals.
TEST(WorkingTablesTest, AmountsCoverEveryOrderSlot)
{
    COptimiserFixture fixture;
    fixture.BuildRandom(4, 1);
    COrders& orders = ModelContext().orders;
    AddLine(*orders[1], 10, 2, 1);
    AddLine(*orders[1], 5, 3, 0.5f);
    COrdersData tables;
    tables.Build();
    ASSERT_EQ(tables.quantities.size(), 4u);
    EXPECT_EQ(tables.quantities[0], COrderQuantity{});
    EXPECT_FLOAT_EQ(tables.quantities[1].quantity, 15);
    EXPECT_FLOAT_EQ(tables.quantities[1].volume, 5);
    EXPECT_FLOAT_EQ(tables.quantities[1].surface, 1.5f);
    EXPECT_TRUE(tables.quantities[1].lineQuantities.empty());

    UserParameters().Particiones = 1;
    std::vector<const COrder*> list(orders.begin(), orders.end());
    ModelContext().partitionCopies.Build(list);
    ASSERT_EQ(ModelContext().partitionCopies.GetPartitionCount(), 4);
    tables.Build();
    ASSERT_EQ(tables.quantities.size(), 12u);
    EXPECT_EQ(tables.quantities[11], COrderQuantity{}) << "partition slots start empty";
}

// Workspaces built from the same orders read one table of amounts as their own. A workspace that
// takes an order's changed amounts gets its own copy: no other workspace sees them, while a
// workspace built after the change reads them.
TEST(WorkingTablesTest, WorkspacesShareAmountsUntilOneTakesAChange)
{
    COptimiserFixture fixture;
    fixture.BuildRandom(3, 1);
    COrder& order = *ModelContext().orders[1];
    AddLine(order, 10, 2, 1);
    TEstructurasOptimizacionTrevantor first;
    TEstructurasOptimizacionTrevantor second;
    const COrderQuantities& firstAmounts = first.ordersData.quantities;
    const COrderQuantities& secondAmounts = second.ordersData.quantities;
    EXPECT_TRUE(firstAmounts.SharesStorageWith(secondAmounts));
    second.RefreshOrderQuantities(order);
    EXPECT_TRUE(firstAmounts.SharesStorageWith(secondAmounts)) << "unchanged amounts";

    order.lines[0]->quantity = 4;
    second.RefreshOrderQuantities(order);
    EXPECT_FLOAT_EQ(secondAmounts[1].quantity, 4);
    EXPECT_FLOAT_EQ(firstAmounts[1].quantity, 10);
    TEstructurasOptimizacionTrevantor third;
    EXPECT_FLOAT_EQ(third.ordersData.quantities[1].quantity, 4);
    EXPECT_FLOAT_EQ(firstAmounts[1].quantity, 10);

    // A copy of a workspace's own table is shared again: a write into either stays there.
    COrdersData copied = second.ordersData;
    order.lines[0]->quantity = 6;
    second.RefreshOrderQuantities(order);
    EXPECT_FLOAT_EQ(secondAmounts[1].quantity, 6);
    EXPECT_FLOAT_EQ(copied.quantities[1].quantity, 4);
}

// With every line planned on its own, a line counts its value for the day: the nearest non-zero
// day at or before it, else the first non-zero day after day 0, else its own value when it
// has no per-day values.
TEST(WorkingTablesTest, LinesPlannedSeparatelyTakeTheirDayValue)
{
    struct Case
    {
        const char* name;
        std::vector<float> perDay;
        int day;
        float expected;
    };
    const Case cases[] = {
        {"the day itself", {1, 2, 3}, 2, 3}, {"an earlier day", {1, 2, 0}, 2, 2},
        {"beyond the list", {1, 2}, 5, 2},   {"a later day", {0, 0, 7}, 0, 7},
        {"all zero", {0, 0}, 1, 0},          {"no per-day values", {}, 3, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptimiserFixture fixture;
        fixture.BuildRandom(1, 1);
        UserParameters().CustomerInOrderLines = 1;
        COrder& order = *ModelContext().orders[0];
        AddLine(order, 9, 1, 0, c.perDay);
        AddLine(order, 4, 2, 0);
        COrderQuantity amount;
        amount.Fill(order, c.day);
        EXPECT_EQ(amount.lineQuantities, (std::vector<float>{c.expected, 4}));
        EXPECT_EQ(amount.lineProducts, (std::vector<int32_t>{4, 5}));
        EXPECT_FLOAT_EQ(amount.quantity, c.expected + 4);
        EXPECT_FLOAT_EQ(amount.volume, 3);
    }
}

// A record's slots follow the relation rule: five-minute slots (more for a group of an
// indivisible order) and, for the rules 2 to 5, one unset minute per slot; otherwise a slot
// per planning day. The engine's build reads the parameters; an evaluation's reset reads the
// rules it is given, whatever the parameters say by then.
TEST(WorkingTablesTest, ResetSizesTheSlotsByTheRelationRule)
{
    struct Case
    {
        const char* name;
        int rule;
        int schedulingTime;
        bool indivisible;
        int slots;
        std::size_t minutes;
    };
    const Case cases[] = {
        {"rule off: one per day", 0, 0, false, 5, 0},
        {"rule 1: slots only", 1, 0, false, 864, 0},
        {"rule 3: slots and minutes", 3, 0, false, 864, 864},
        {"rule 5, indivisible order", 5, 0, true, 5 * 288, 5 * 288},
        {"rule 6: slots only", 6, 0, false, 864, 0},
        {"scheduling by time 1", 3, 1, false, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptimiserFixture fixture;
        fixture.BuildRandom(4, 1);
        UserParameters().AvailableDays = 5;
        UserParameters().RelacionadosNoCoincidentesEnCliente = c.rule;
        UserParameters().SchedulingTime = c.schedulingTime;
        Relate({0, 1}, 1);
        if (c.indivisible)
            ModelContext().orders[1]->plan.indivisibleGroupingIndex = 1;
        auto expectSized = [&c](const COrdersData& tables) {
            ASSERT_EQ(tables.relationGroups.size(), 2u);
            const COrderData& record = tables.relationGroups[1];
            EXPECT_EQ(record.slots.GetColumns(), c.slots);
            EXPECT_EQ(record.slots.GetRows(), 1);
            ASSERT_EQ(record.list.size(), c.minutes);
            if (c.minutes > 0) {
                EXPECT_EQ(record.list.front(), kUnsetTime);
            }
        };
        COrdersData built;
        built.Rebuild();
        expectSized(built);

        TDecodeRules rules;
        rules.relatedOrdersRule = c.rule;
        rules.multiDay = c.schedulingTime == 1;
        rules.availableDays = 5;
        UserParameters().AvailableDays = 1;
        UserParameters().RelacionadosNoCoincidentesEnCliente = c.rule == 0 ? 3 : 0;
        UserParameters().SchedulingTime = 1 - c.schedulingTime;
        COrdersData reset;
        reset.Build();
        reset.Reset(rules);
        expectSized(reset);
    }
}

// A reset starts every record over, counts the members bound to one trip that must be served,
// and unsets the minutes of the partitioned orders.
TEST(WorkingTablesTest, ResetStartsRecordsOverAndCountsObligedMembers)
{
    COptimiserFixture fixture;
    fixture.BuildRandom(6, 1);
    COrders& orders = ModelContext().orders;
    Relate({0, 1, 2, 3}, 0);
    orders[0]->plan.sameVehicleType = 3;
    orders[1]->plan.sameVehicleType = 5;
    orders[2]->plan.sameVehicleType = 5;
    orders[2]->plan.mayStayUnserved = 1;
    orders[3]->plan.sameVehicleType = 1;
    orders[4]->plan.partitionCodeIndex = 2;
    COrdersData tables;
    tables.Rebuild();
    ASSERT_EQ(tables.relationGroups.size(), 1u);
    COrderData& record = tables.relationGroups[0];
    EXPECT_EQ(record.stillToServe, 2);
    ASSERT_EQ(tables.recordedMinutes.size(), 3u);

    record.referenceMinute = 400;
    record.trip = 2;
    record.servedCount = 3;
    record.slots.SetBit(7, 0);
    tables.relatedOrdersHandled[3] = 1;
    tables.recordedMinutes[2] = 55;
    tables.Reset(PlanningProblem().rules);
    EXPECT_EQ(record.referenceMinute, -1);
    EXPECT_EQ(record.trip, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(record.servedCount, 0);
    EXPECT_EQ(record.slots.GetBit(7, 0), 0);
    EXPECT_EQ(tables.relatedOrdersHandled[3], 0);
    EXPECT_EQ(tables.recordedMinutes, std::vector<int32_t>(3, kUnsetTime));
}

// The restore copies only the listed groups' records, and creates them in a workspace whose
// tables were cleared without a rebuild instead of writing past its end.
TEST(WorkingTablesTest, RestoreCopiesTheListedRecords)
{
    COptimiserFixture fixture;
    fixture.BuildRandom(6, 1);
    Relate({1, 2}, 1);
    Relate({3, 4}, 3);
    COptimiserPlanState& plan = OptimiserPlanState();
    plan.ordersData.Rebuild();
    plan.ordersData.relationGroups[1].referenceMinute = 100;
    plan.ordersData.relationGroups[3].referenceMinute = 300;
    plan.ordersData.relatedOrdersHandled[2] = 1;
    AddRelationGroup(3);

    COrdersData tables;
    tables.Rebuild();
    tables.RestoreFromGlobal();
    EXPECT_EQ(tables.relationGroups[1].referenceMinute, -1) << "not listed";
    EXPECT_EQ(tables.relationGroups[3].referenceMinute, 300);
    EXPECT_EQ(tables.relatedOrdersHandled[2], 1);

    COrdersData cleared;
    cleared.Clear();
    cleared.Reset(PlanningProblem().rules);
    cleared.RestoreFromGlobal();
    ASSERT_EQ(cleared.relationGroups.size(), 4u);
    EXPECT_EQ(cleared.relationGroups[3].referenceMinute, 300);

    tables.relationGroups[1].trip = 6;
    tables.SaveToGlobal();
    EXPECT_EQ(plan.ordersData.relationGroups[1].trip, 6) << "the save copies every record";
}

TEST(WorkingTablesTest, IndivisibleTablesAreSizedByTheHighestGroup)
{
    COptimiserFixture fixture;
    fixture.BuildRandom(5, 1);
    ModelContext().orders[1]->plan.indivisibleGroupingIndex = 3;
    ModelContext().orders[2]->plan.indivisibleGroupingIndex = 1;
    COrdersIndexIndivisible index;
    index.Build();
    EXPECT_EQ(index.numbers, std::vector<int32_t>(4, 0));

    COrdersIndivisibleData data;
    data.Build();
    ASSERT_EQ(data.groups.size(), 3u);
    EXPECT_EQ(data.groups[0].members.size(), 5u);
    data.groups[2].latestEnd = 90;
    data.groups[2].counter = 4;
    data.Reset();
    EXPECT_EQ(data.groups[2].latestEnd, kUnsetTime);
    EXPECT_EQ(data.groups[2].counter, 0);
}

// After the orders change, the engine's rebuild sizes the program-wide tables to them, lists
// the new relation group, and leaves every workspace of the search ready to evaluate them.
TEST(WorkingTablesTest, EngineRebuildFollowsChangedOrders)
{
    COptimiserFixture fixture;
    fixture.BuildRandom(12, 4);
    const int itemCount = fixture.PairCount() + 12;
    CTrevantorEngine engine(2);
    InitialiseEngine(engine, itemCount);

    fixture.AddOrder(10, 10, 0);
    Relate({2, 5, 12}, 2);
    engine.RebuildWorkingTables();

    const COptimiserPlanState& plan = OptimiserPlanState();
    EXPECT_EQ(plan.ordersData.quantities.size(), 13u);
    EXPECT_EQ(plan.ordersData.relationGroups.size(), 3u);
    EXPECT_EQ(plan.ordersData.relationGroups[2].stillToServe, 0);
    EXPECT_EQ(std::vector<int>(plan.relationGroupList.begin(), plan.relationGroupList.end()),
              std::vector<int>{2});
    for (int thread = 0; thread < engine.GetThreadCount(); ++thread) {
        auto& workspace =
            static_cast<TEstructurasOptimizacionTrevantor&>(*engine.GetThreadWorkspace(thread));
        workspace.LoadPlanState(1);
        EXPECT_EQ(workspace.ordersData.relationGroups.size(), 3u);
        EXPECT_EQ(workspace.ordersData.relatedOrdersHandled.size(), 13u);
    }
    auto& first = static_cast<CTrevantorGen&>(*engine.GetFirstGene());
    EXPECT_EQ(first.Workspace().ordersData.relatedOrdersHandled.size(), 13u);
    EXPECT_LT(first.Evaluate(1), TGen::kNotEvaluated);
}
