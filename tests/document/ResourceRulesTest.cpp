// What the optimiser may do with pairs and orders: activation of pairs, the second
// optimisation, the orders' lists, the starting day, freeing fixed times and the respect rules.

#include "PlanRulesFixture.h"
#include "document/IncumbentTrips.h"
#include "model/TruckTrips.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// The orders the incumbent gives each pair.
std::vector<std::vector<int>> OrdersByPair(CTrevantorDoc& document)
{
    CTrevantorEngine& engine = *document.Engine();
    // The trips are reached through pointers, so the lock stays held until the order numbers are
    // copied into the result. The caller then works on plain vectors and needs no lock.
    const std::lock_guard<std::recursive_mutex> readers(engine.GetReadersLock());
    const TGen& incumbent = DecodedIncumbent(engine, "test");
    std::vector<std::vector<int>> orders;
    for (int row = 0; row < Resources().pairs.GetSize(); ++row) {
        // A pair without trips gets an empty list instead of being skipped. This keeps the index
        // in the result equal to the pair's row, which the tests use to select pairs.
        const CTruckTrips* trips = PairTripsOf(incumbent, row);
        orders.push_back(trips ? PairOrders(*trips) : std::vector<int>{});
    }
    return orders;
}

// The first pair the incumbent gives orders to, and one it gives none; -1 when there is none.
std::pair<int, int> BusyAndIdlePairs(const std::vector<std::vector<int>>& orders)
{
    // The checks for a negative value keep the first match of each kind. For the lists {}, {4, 2},
    // {} the result is busy 1 and idle 0; row 2 no longer replaces the idle one.
    int busy = -1;
    int idle = -1;
    for (int row = 0; row < static_cast<int>(orders.size()); ++row) {
        if (busy < 0 && !orders[static_cast<std::size_t>(row)].empty())
            busy = row;
        if (idle < 0 && orders[static_cast<std::size_t>(row)].empty())
            idle = row;
    }
    return {busy, idle};
}

TEST_F(PlanRulesTest, APairLeavesThePlanAndComesBack)
{
    auto document = OpenPlan(12);
    CLorryDriver& pair = *Resources().pairs[1];
    // Sent before the test selects a pair: the command has to leave pair 1 active and ask for no
    // engine update.
    document->OnCmdMsg(32803);
    EXPECT_EQ(pair.flags & PAIR_DEACTIVATED, 0);
    EXPECT_TRUE(document->updates.empty());

    Selection().SelectPair(1);
    // The two commands exclude each other. An active pair offers 32803, which takes it out, and a
    // deactivated one offers 32802, which brings it back.
    EXPECT_FALSE(document->UpdateCommandUi(32802).enabled);
    EXPECT_TRUE(document->UpdateCommandUi(32803).enabled);
    document->OnCmdMsg(32803);
    // The flag bit and the separate field state the same thing and have to change together, in
    // both directions.
    EXPECT_EQ(pair.flags & PAIR_DEACTIVATED, PAIR_DEACTIVATED);
    EXPECT_EQ(pair.deactivated, 1);
    EXPECT_TRUE(document->UpdateCommandUi(32802).enabled);
    document->OnCmdMsg(32802);
    EXPECT_EQ(pair.flags & PAIR_DEACTIVATED, 0);
    EXPECT_EQ(pair.deactivated, 0);
    // One update for leaving and one for coming back; the command sent without a selection added
    // none.
    EXPECT_EQ(document->updates, (std::vector<int>{1, 1}));
}

TEST_F(PlanRulesTest, ASecondOptimisationKeepsTheOrdersOfFictitiousPairs)
{
    auto document = OpenPlan(12);
    const std::vector<std::vector<int>> before = OrdersByPair(*document);
    const auto [busy, idle] = BusyAndIdlePairs(before);
    ASSERT_GE(busy, 0);
    // Marked after the incumbent was read, so the lists in before still describe the plan the
    // optimisation starts from.
    Resources().pairs[busy]->fictitious = 1;

    trv::RecordingUserPrompt prompt;
    // Answering no has to leave both the parameter and the engine as they were; the same command
    // is then repeated with yes.
    prompt.questionAnswers = {trv::PromptAnswer::No};
    document->OnCmdMsg(33142);
    EXPECT_EQ(UserParameters().SegundaOptimizacion, 0);
    EXPECT_TRUE(document->updates.empty());

    prompt.questionAnswers = {trv::PromptAnswer::Yes};
    document->OnCmdMsg(33142);
    EXPECT_EQ(UserParameters().SegundaOptimizacion, 1);
    EXPECT_EQ(document->updates, std::vector<int>{1});
    // The orders of the fictitious pair stay active and unmarked, while those of the other pairs
    // are set aside as a user change. With busy at 0, an order in before[0] must read 0 and one in
    // before[1] must read 1. Orders on no trip are not looked at.
    for (int row = 0; row < static_cast<int>(before.size()); ++row)
        for (int order : before[static_cast<std::size_t>(row)]) {
            EXPECT_EQ(OrderAt(order).plan.deactivated, row == busy ? 0 : 1) << order;
            EXPECT_EQ(OrderAt(order).plan.changedByUser, row == busy ? 0 : 1) << order;
        }
}

TEST_F(PlanRulesTest, TheStartingDayCountsWholeDaysAfterThePlanningDate)
{
    auto document = OpenPlan(8);
    // The command is offered while SchedulingTime is 1; the same query is repeated below with 0
    // and must be refused.
    UserParameters().SchedulingTime = 1;
    EXPECT_TRUE(document->UpdateCommandUi(33088).enabled);
    Selection().SelectPair(1);
    const trv::OleDate planning = ModelContext().planningDate;
    struct TCase
    {
        const char* name;
        trv::OleDate date;
        int day;
    };
    // Dates count in days, so 0.4 / 86400.0 is 0.4 seconds. The last case is about 2.9999954 days
    // after the planning date: plain truncation would give 2, but 3 is expected. Two days before
    // gives 0, not -2.
    const TCase cases[] = {
        {"the planning date", planning, 0},
        {"before it", planning - 2.0, 0},
        {"three days later", planning + 3.0, 3},
        {"half a second short of three days", planning + (3.0 - 0.4 / 86400.0), 3},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        trv::RecordingUserPrompt prompt;
        // No case expects -7, so a command that wrote nothing would fail even where the expected
        // day is 0.
        Resources().pairs[1]->StartingDay = -7;
        ruleViews.dateDialog.date = test.date;
        document->OnCmdMsg(33088);
        EXPECT_EQ(Resources().pairs[1]->StartingDay, test.day);
        // The document keeps the chosen date itself, with its fraction or its early day, even
        // where the pair's day is held at 0.
        EXPECT_EQ(document->GetResourceStartingDate(), test.date);
        // A day before the planning day is told, and still taken.
        const bool told = test.date < planning;
        // The size is asserted, not just expected, because the first call is read next.
        ASSERT_EQ(prompt.calls.size(), told ? 1u : 0u);
        if (told) {
            EXPECT_EQ(prompt.calls[0].key, "StartingDateMustBeGreaterThanSchedulingDate");
        }
    }
    EXPECT_FALSE(document->IsAssigning());

    // While a refresh or an import holds the guard the command does nothing: run from inside
    // its own date choice, the inner one shows no dialog.
    struct TNestingDialog : RecordingDateDialog
    {
        CTrevantorDoc* document = nullptr;
        bool DoModal(EMode mode, const std::string& caption, TChoice& choice) override
        {
            // The inner command is issued before the base dialog answers, while the outer command
            // is still waiting for its choice.
            if (shown == 0)
                document->OnSetResourceStartingDay();
            return RecordingDateDialog::DoModal(mode, caption, choice);
        }
    };
    TNestingDialog nesting;
    nesting.date = planning + 1.0;
    struct TViews : PlanRulesViews
    {
        CDlgSetDate* dialog = nullptr;
        CDlgSetDate* SetDateDialog() override { return dialog; }
    };
    UserParameters().SchedulingTime = 0;
    EXPECT_FALSE(document->UpdateCommandUi(33088).enabled);
    // The pairs stay in Resources() after this document has gone; the second document works on
    // them, as the check of pair 0 shows.
    document.reset();
    TViews nestingViews;
    nestingViews.dialog = &nesting;
    nestingViews.selection.SelectPair(0);
    PlanRulesDocument second(&nestingViews);
    nesting.document = &second;
    // Called directly, not as a command: with SchedulingTime at 0 the entry is disabled, yet the
    // handler still applies the date. One day after planning gives starting day 1.
    second.OnSetResourceStartingDay();
    EXPECT_EQ(nesting.shown, 1);
    EXPECT_EQ(Resources().pairs[0]->StartingDay, 1);
}

TEST_F(PlanRulesTest, FreeingFixedTimesUnsetsThePairsOrdersOnly)
{
    // Order 0 is on no trip.
    auto document = OpenPlan(12, true, {0});
    const std::vector<std::vector<int>> byPair = OrdersByPair(*document);
    const auto [busy, idle] = BusyAndIdlePairs(byPair);
    ASSERT_GE(busy, 0);
    const int ownOrder = byPair[static_cast<std::size_t>(busy)].front();
    const int otherOrder = 0;
    // Both orders get the same fixed windows, so any difference afterwards comes from the command
    // and not from the setup.
    for (int order : {ownOrder, otherOrder}) {
        OrderAt(order).plan.assignedLoadingWindow = CTimeWindow(600, 660);
        OrderAt(order).customer.assignedWindow = CTimeWindow(700, 720);
    }
    Selection().SelectPair(busy);
    // 33134 frees the orders on the selected pair's trips, both the loading window and the
    // customer's window.
    document->OnCmdMsg(33134);
    EXPECT_TRUE(OrderAt(ownOrder).plan.assignedLoadingWindow.IsUnset());
    EXPECT_TRUE(OrderAt(ownOrder).customer.assignedWindow.IsUnset());
    EXPECT_EQ(OrderAt(otherOrder).plan.assignedLoadingWindow, CTimeWindow(600, 660));
    EXPECT_EQ(OrderAt(otherOrder).customer.assignedWindow, CTimeWindow(700, 720));
    EXPECT_EQ(document->updates, std::vector<int>{1});

    // A pair without trips changes nothing and still updates the engine.
    if (idle >= 0) {
        document->updates.clear();
        Selection().SelectPair(idle);
        document->OnCmdMsg(33134);
        EXPECT_EQ(OrderAt(otherOrder).customer.assignedWindow, CTimeWindow(700, 720));
        EXPECT_EQ(document->updates, std::vector<int>{1});
    }

    // The window was unset above and has to be fixed again, or 33136 would have nothing to show.
    OrderAt(ownOrder).customer.assignedWindow = CTimeWindow(700, 720);
    document->updates.clear();
    document->OnCmdMsg(33136);
    EXPECT_TRUE(OrderAt(ownOrder).customer.assignedWindow.IsUnset());
    EXPECT_EQ(OrderAt(otherOrder).customer.assignedWindow, CTimeWindow(700, 720));
    // 33136 goes over all pairs whichever is selected and updates once per pair and once more at
    // the end: 3 pairs give 4 updates. Order 0 keeps its window, as no pair carries it.
    EXPECT_EQ(document->updates.size(), byPair.size() + 1);
}

TEST_F(PlanRulesTest, RespectRulesToggleAndTwiceRestore)
{
    auto document = OpenPlan(8);
    EXPECT_TRUE(document->UpdateCommandUi(33099).checked);
    document->OnCmdMsg(33099);
    EXPECT_EQ(UserParameters().RespectPreFixedResource, 0);
    EXPECT_FALSE(document->UpdateCommandUi(33099).checked);
    document->OnCmdMsg(33099);
    EXPECT_EQ(UserParameters().RespectPreFixedResource, 1);
    // Switching the rule off and on again are two changes of the parameter, and both reach the
    // engine.
    EXPECT_EQ(document->updates, (std::vector<int>{1, 1}));

    document->OnCmdMsg(33100);
    EXPECT_EQ(UserParameters().RespectPreFixedServiceDate, 0);
    EXPECT_FALSE(document->UpdateCommandUi(33100).checked);
    document->OnCmdMsg(33100);
    EXPECT_EQ(UserParameters().RespectPreFixedServiceDate, 1);
}

TEST_F(PlanRulesTest, EachListCommandEmptiesItsOwnListOfTheSelectedOrder)
{
    auto document = OpenPlan(8);
    struct TCase
    {
        unsigned id;
        PermissionList list;
    };
    const TCase cases[] = {
        {33064, PERMISSION_ALLOWED_DRIVERS},
        {33066, PERMISSION_NON_ALLOWED_DRIVERS},
        {33069, PERMISSION_ALLOWED_RESOURCES},
        {33068, PERMISSION_NON_ALLOWED_RESOURCES},
    };
    Selection().SelectOrder(3);
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.id);
        for (CSmartStringArray& list : OrderAt(3).permissionLists) {
            // Emptied first, because the lists that the previous case left alone still hold their
            // entry and would grow to two.
            list.SetSize(0);
            list.Add("X1");
        }
        EXPECT_TRUE(document->UpdateCommandUi(test.id).enabled);
        document->updates.clear();
        document->OnCmdMsg(test.id);
        // The enumerators serve as indexes into permissionLists. With one entry in each list, a
        // command that emptied the wrong one shows up twice: its own still has 1 and the other has
        // 0.
        for (int list = 0; list < kPermissionItems; ++list)
            EXPECT_EQ(OrderAt(3).permissionLists[list].GetSize(), list == test.list ? 0 : 1);
        EXPECT_EQ(document->updates, std::vector<int>{1});
        EXPECT_FALSE(document->UpdateCommandUi(test.id).enabled);
    }
}

TEST_F(PlanRulesTest, AssignAndCloseRunsTheAssignmentWithClosedTrips)
{
    auto document = OpenPlan(8, false);
    EXPECT_FALSE(document->UpdateCommandUi(33047).enabled);
    std::vector<std::pair<unsigned, bool>> ran;
    // Recorders replace the two assignments, so nothing is assigned here. They note the closing
    // mark at the moment of the call, since it is gone again once the command returns.
    for (unsigned id : {32991u, 32995u})
        document->SetCommandHandler(
            id,
            {[&](unsigned command) { ran.emplace_back(command, document->IsClosingTrips()); }, {}});
    // As enabled as the assignments they run (the schedule's needs an engine).
    EXPECT_EQ(document->UpdateCommandUi(33047).enabled, document->UpdateCommandUi(32995).enabled);
    EXPECT_EQ(document->UpdateCommandUi(33046).enabled, document->UpdateCommandUi(32991).enabled);
    document->OnCmdMsg(33047);
    document->OnCmdMsg(33046);
    // 33047 leads to 32995 and 33046 to 32991, both with the closing mark set.
    EXPECT_EQ(ran, (std::vector<std::pair<unsigned, bool>>{{32995, true}, {32991, true}}));
    EXPECT_FALSE(document->IsClosingTrips());

    document->OnCmdMsg(32876);
    document->OnCmdMsg(32962);
    document->OnCmdMsg(32934);
    EXPECT_EQ(ruleViews.options,
              (std::vector<TOptionsDialog>{TOptionsDialog::orders, TOptionsDialog::resources,
                                           TOptionsDialog::trucks}));
}

} // namespace
