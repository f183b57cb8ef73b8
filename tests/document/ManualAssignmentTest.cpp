// Assigning, unassigning and freezing orders, trips and whole schedules by hand, with and
// without a search.

#include "KLV/Translate.h"
#include "RunDocumentFixture.h"
#include "document/AssignmentSupport.h"
#include "model/Rejections.h"
#include "model/Trailer.h"
#include "optimiser/EngineStart.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Items = std::vector<unsigned short>;

// The recording document with the real engine update, each call still counted.
class AssignmentDocument : public RecordingRunDocument
{
  public:
    using RecordingRunDocument::RecordingRunDocument;
    // Both calls are qualified, so they bypass virtual dispatch; an unqualified call here would
    // recurse into this override. The call is recorded first and then carried out for real, so the
    // tests can count updates and also read their effect on the engine.
    void UpdateEngineData(bool recompute, int resource, int revalue) override
    {
        RecordingRunDocument::UpdateEngineData(recompute, resource, revalue);
        CTrevantorDoc::UpdateEngineData(recompute, resource, revalue);
    }
    // Engine updates since the last call.
    int Updates()
    {
        // Looks up the recorded call with the arguments 1, 0 and 1, so the tests measure updates
        // made with exactly these. The result is a difference: a total of 5 after 3 already
        // reported gives 2. Tests also call this without using the result, to drop the updates
        // their set-up caused.
        const int total = Count("UpdateEngineData(1,0,1)");
        const int since = total - m_counted;
        m_counted = total;
        return since;
    }

  private:
    // The total already handed out by Updates(); it starts at 0, so the first call returns
    // everything recorded since the document was opened.
    int m_counted = 0;
};

// What an assignment writes into an order.
struct TAssignmentState
{
    // 0 is unassigned, 1 assigned and 2 assigned as fixed; the cases with the fixed flag expect 2.
    int assigned = 0;
    int trip = -1;
    int subtrip = -1;
    std::string truck;
    std::string trailer;
    int changedByUser = 0;
    bool operator==(const TAssignmentState&) const = default;
};

// The state is built by position, so the list has to follow the field order of TAssignmentState.
// The two texts, like the integers, would swap without a compile error.
TAssignmentState StateOf(int order)
{
    const COrder& o = OrderAt(order);
    return {o.plan.assigned,        o.plan.assignedTrip,      o.plan.assignedSubtrip,
            o.Text(ASSIGNED_TRUCK), o.Text(ASSIGNED_TRAILER), o.plan.changedByUser};
}

// A snapshot by value, indexed by order number: before[4] is order 4 as it was then, whatever a
// command does to the order afterwards. Comparing two snapshots shows that no order changed in
// these fields.
std::vector<TAssignmentState> AllStates()
{
    std::vector<TAssignmentState> states;
    for (int order = 0; order < ModelContext().orders.GetSize(); ++order)
        states.push_back(StateOf(order));
    return states;
}

// How deeply the step lock is nested right now. The tests expect 1 while a chooser is open and 0
// once the command has returned; anything above 0 there means that a path left without releasing
// it.
int StepNesting()
{
    return trv::GetStepCriticalSection().GetSections();
}

// A test opens a plan, imposes a known sequence where it needs one, sets the fake selection and
// the chooser's answer, and then runs a command. It reads the outcome from the orders and, where
// items move, from gene 0.
class ManualAssignmentTest : public RunDocumentTest
{
  protected:
    // Eight orders and two pairs; `started` gives it an engine no worker runs.
    std::unique_ptr<AssignmentDocument> OpenPlan(bool started)
    {
        // The count of eight is also built into TwoBlocks() and into the loops over the orders in
        // the tests, so they have to change together.
        auto document = Open<AssignmentDocument>(8);
        ModelContext().planningDate = trv::OleDate(2025, 3, 12);
        // Gives each truck a code made from its pair's row, so pair 1 drives "P1". The tests
        // compare these codes with the truck text of the orders.
        for (CLorryDriver* pair : Resources().pairs)
            pair->GetTruck()->code = "P" + std::to_string(pair->row);
        if (started) {
            std::unique_ptr<CTrevantorEngine> engine = StartEngine(*document, 0, nullptr);
            // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
            // cannot be used in a function that returns the document.
            EXPECT_NE(engine, nullptr);
            // The document owns the engine from here on; code that needs it afterwards has to ask
            // for it through Engine().
            document->AttachEngine(std::move(engine));
        }
        return document;
    }

    // The sequence becomes gene 0 and the incumbent the commands read.
    static void Impose(CTrevantorDoc& document, const Items& items)
    {
        // Dereferenced without a check, so the plan has to come from OpenPlan(true).
        CTrevantorEngine& engine = *document.Engine();
        const CStepLock step("test");
        // A failed ASSERT leaves only this helper, not the calling test, which then continues with
        // whatever sequence the engine had before.
        ASSERT_TRUE(engine.ImponeGen(items.data(), static_cast<int>(items.size())));
        // Taken while the step lock is already held, and released before it at the end of the
        // scope. The incumbent is written under both locks, so keep this order.
        const std::lock_guard<std::recursive_mutex> readers(engine.GetReadersLock());
        engine.Incumbente("test", false, false)
            ->SetItems(items.data(), static_cast<int>(items.size()));
    }

    // Pair 0 takes orders 0 to 3, pair 1 orders 4 to 7; with `emptySecond` pair 1 takes none.
    Items TwoBlocks(bool emptySecond = false) const
    {
        // Pairs appear as separators holding their row number, each followed by its orders. The
        // default gives 0, orders 0 to 3, 1, orders 4 to 7; with `emptySecond` it gives 0, orders
        // 0 to 7, 1. Both have ten items.
        Items items{0};
        for (int order = 0; order < 8; ++order) {
            if (order == 4 && !emptySecond)
                items.push_back(1);
            // Orders enter the sequence as item numbers, not as their plain index; 0 and 1 are
            // already used here for the separators.
            items.push_back(plan.OrderItem(order));
        }
        // Pair 1 still needs its separator when it has no orders; it goes last, with nothing
        // behind it.
        if (emptySecond)
            items.push_back(1);
        return items;
    }

    static Items GeneZero(CTrevantorDoc& document)
    {
        // Copies the items out of the gene, so a result stays as it was when later commands
        // rearrange the population. It needs an engine with a current population.
        const TGen& gene = *document.Engine()->GetCurrentPopulation()->GetGen(0);
        return Items(gene.GetItems(), gene.GetItems() + gene.GetLength());
    }

    // The items right behind the separator of `row` in gene 0, as many as `count`.
    static Items BehindSeparator(CTrevantorDoc& document, int row, std::size_t count)
    {
        const Items gene = GeneZero(document);
        const auto at = std::find(gene.begin(), gene.end(), static_cast<unsigned short>(row));
        // Too few items, or no separator at all, gives an empty list, so the caller's comparison
        // fails instead of reading past the end. With ten items, the separator at index 5 and a
        // count of 3, 10 - 5 - 1 = 4 items remain, which is enough.
        if (at == gene.end() || static_cast<std::size_t>(gene.end() - at - 1) < count)
            return {};
        return Items(at + 1, at + 1 + static_cast<std::ptrdiff_t>(count));
    }

    Items ItemsOfOrders(const std::vector<int>& orders) const
    {
        // Keeps the order of the argument, so comparing the result with a part of a gene checks
        // the sequence and not just which orders are there.
        Items items;
        for (int order : orders)
            items.push_back(plan.OrderItem(order));
        return items;
    }

    // Orders 1, 2 and 3 form a relation group headed by order 1.
    static void MakeRelationGroup()
    {
        // The relation is stored on both sides: each member, the head included, points to order 1
        // and carries its position, and below the head lists its members. A set-up with only one
        // side would be an inconsistent group.
        for (int member : {1, 2, 3}) {
            OrderAt(member).plan.relatedOrderIndex = 1;
            OrderAt(member).plan.relationPosition = member;
        }
        // Emptied first so that the head lists each member once; the list includes the head
        // itself.
        OrderAt(1).relatedOrders.SetSize(0);
        for (unsigned member : {1u, 2u, 3u})
            OrderAt(1).relatedOrders.Add(member);
    }

    TAssignmentChoice ChoosePair(int row, int trip = 0, int subtrip = 0)
    {
        // Fills in only the target; the rejection reasons keep their default, and a test that
        // needs some sets them on the chooser's answer afterwards.
        TAssignmentChoice choice;
        choice.pair = row;
        choice.trip = trip;
        choice.subtrip = subtrip;
        return choice;
    }

    // References into the fixture's views, not copies: what a test sets here is what the
    // document's commands see. Assigning a new FakePlanSelection therefore resets the shared
    // object itself.
    FakePlanSelection& selection = views.selection;
    FakeAssignmentChooser& chooser = views.chooser;
};

} // namespace

// ---- Enabling -----------------------------------------------------------------------------------

TEST_F(ManualAssignmentTest, TheCommandsFollowTheSelectionAndWhatHappenedInReality)
{
    auto document = OpenPlan(true);
    // Three kinds of order for the cases below: order 1 is served, order 2 is assigned to pair 0
    // and order 3 stays free.
    OrderAt(1).plan.realTimeServed = 1;
    document->AssignOrderToResource(2, 0, "P0", "RP0", "", 1, 1, false);
    struct Case
    {
        const char* what;
        std::function<void()> select;
        std::vector<unsigned> enabled;
    };
    const std::vector<unsigned> commands{32813, 32814, 32989, 32990, 32991, 32996};
    const Case cases[] = {
        {"nothing", [&] {}, {32996}},
        {"a free order", [&] { selection.SelectOrder(3); }, {32813, 32996}},
        {"an assigned order", [&] { selection.SelectOrder(2); }, {32813, 32814, 32996}},
        {"a served order", [&] { selection.SelectOrder(1); }, {32996}},
        {"movable orders, one without driver",
         [&] {
             // Order 2 has a driver but order 3 has none, so the pair of them can be assigned
             // (32813) but not unassigned (32814).
             selection.SelectOrders({2, 3});
         },
         {32813, 32996}},
        {"orders one of them served",
         [&] {
             selection.SelectOrders({2, 3});
             // Neither order 2 nor 3 is served in the plan; the fake selection's flag alone
             // reports that the selection cannot be moved, and that is enough to disable both
             // order commands.
             selection.movable = false;
         },
         {32996}},
        {"a trip of a pair",
         [&] {
             // Without a selected order the order commands stay off, while the focused trip
             // enables the three commands 32989 to 32991.
             selection.SelectPair(1);
             selection.FocusTrip(1, 0, false);
         },
         {32989, 32990, 32991, 32996}},
        {"no plan shown",
         [&] {
             // The pair is selected as in the case before, but without the trip in focus; with no
             // plan shown even 32996, enabled in all the other cases, is off.
             selection.SelectPair(1);
             selection.showsData = false;
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from a default selection, otherwise a flag such as `movable` would
        // carry over from the case before.
        selection = FakePlanSelection();
        c.select();
        // Collected in the sequence of `commands`, so the expected lists have to be written in
        // that sequence too.
        std::vector<unsigned> enabled;
        for (unsigned command : commands)
            if (document->UpdateCommandUi(command).enabled)
                enabled.push_back(command);
        EXPECT_EQ(enabled, c.enabled);
    }
}

// ---- One trip's orders --------------------------------------------------------------------------

TEST_F(ManualAssignmentTest, ATripNumbersItsOrdersAsSubtripsAndMayKeepItsVehicles)
{
    auto document = OpenPlan(false);
    // The trip's rows carry pair 1's lorry although the trip is assigned to pair 0. That makes the
    // two outcomes distinguishable: "P0" when the target's truck is written, "P1" when the trip
    // keeps its vehicles.
    const CLorry* ownLorry = Resources().pairs[1]->lorry;
    // Order 2 has two stops, order 5 one, order 6 two: three sub-trips.
    COrdersTripInfo trip;
    // One row per stop, so an order with two stops appears twice in succession. Sub-trips are
    // counted per order, not per row: the five rows give orders 2, 5 and 6 the numbers 1, 2 and 3,
    // not 1, 3 and 4.
    for (int order : {2, 2, 5, 6, 6})
        trip.rows.push_back({order, ownLorry, kUnsetTime, kUnsetTime});
    struct Case
    {
        int tripNumber;
        bool fixed;
        bool keepVehicles;
        int expectedAssigned;
        std::vector<int> expectedSubtrips; // of orders 2, 5, 6
        std::string expectedTruck;
    };
    const Case cases[] = {
        {3, false, false, 1, {1, 2, 3}, "P0"},
        {3, true, true, 2, {1, 2, 3}, "P1"},
        // Without a trip number nothing counts: the orders are only prefixed on the vehicle.
        {0, false, false, 0, {0, 0, 0}, "P0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tripNumber);
        // Each case starts from unassigned orders, so a value left by the previous case cannot
        // satisfy a check.
        for (int order : {2, 5, 6})
            OrderAt(order).ClearAssignment();
        document->AssignTrip(0, "P0", "RP0", "", c.tripNumber, c.fixed, trip, c.keepVehicles);
        const int orders[] = {2, 5, 6};
        for (std::size_t k = 0; k < 3; ++k) {
            const TAssignmentState state = StateOf(orders[k]);
            EXPECT_EQ(state.assigned, c.expectedAssigned) << orders[k];
            EXPECT_EQ(state.trip, c.tripNumber) << orders[k];
            EXPECT_EQ(state.subtrip, c.expectedSubtrips[k]) << orders[k];
            EXPECT_EQ(state.truck, c.expectedTruck) << orders[k];
            EXPECT_EQ(state.changedByUser, 1) << orders[k];
        }
    }
}

// ---- The chooser, the checks and the locks
// -------------------------------------------------------

TEST_F(ManualAssignmentTest, CancellingTheChooserChangesNothingAndReleasesTimersAndLocks)
{
    auto document = OpenPlan(true);
    selection.SelectOrder(3);
    selection.SelectPair(0);
    // Written straight into the order, bypassing the commands. The chooser has to propose these
    // values again: trip 2, sub-trip 1, and fixed because the assigned state is 2.
    OrderAt(3).plan.assignedTrip = 2;
    OrderAt(3).plan.assignedSubtrip = 1;
    OrderAt(3).plan.assigned = 2;
    const std::vector<TAssignmentState> before = AllStates();
    // Discards the updates of the set-up, so the check after the command counts only its own.
    document->Updates();
    // Neither value can be -1 in a real reading, so the checks also fail if the chooser is not
    // shown at all.
    int nestingWhileShown = -1;
    int timersWhileShown = -1;
    // Runs while the chooser is open, the only moment at which the held step lock and the busy
    // timers can be seen; both are back at 0 when the command returns.
    chooser.onShow = [&](const TAssignmentRequest&) {
        nestingWhileShown = StepNesting();
        timersWhileShown = document->GetTimerBusyCount();
    };
    chooser.Cancel();
    ASSERT_TRUE(document->OnCmdMsg(32813));

    // Fatal, because front() on an empty list below would be undefined.
    ASSERT_EQ(chooser.requests.size(), 1u);
    const TAssignmentRequest& request = chooser.requests.front();
    EXPECT_EQ(request.kind, TAssignmentChoiceKind::order);
    EXPECT_EQ(request.orders, std::vector<int>{3});
    EXPECT_EQ(request.proposedPair, 0);
    EXPECT_EQ(request.proposedTrip, 2);
    EXPECT_EQ(request.proposedSubtrip, 1);
    EXPECT_TRUE(request.proposedFixed);
    EXPECT_EQ(nestingWhileShown, 1);
    EXPECT_EQ(timersWhileShown, 1);
    EXPECT_EQ(AllStates(), before);
    EXPECT_EQ(document->Updates(), 0);
    EXPECT_EQ(document->GetTimerBusyCount(), 0);
    EXPECT_EQ(StepNesting(), 0);
}

TEST_F(ManualAssignmentTest, RejectionsShowTheirTextAndOnlyTheForcibleOnesMayBeForced)
{
    auto document = OpenPlan(true);
    struct Case
    {
        std::uint32_t reasons;
        std::vector<trv::PromptAnswer> answers;
        std::vector<std::string> expectedKeys;
        bool expectedAssigned;
    };
    // One reason that cannot be forced decides for the whole set: REJECT_REQUIREMENTS alone leads
    // to a question, but together with REJECT_LORRY_NOT_LOCATED it leads to a plain refusal
    // without one.
    const Case cases[] = {
        {REJECT_ORDER_NOT_LOCATED, {}, {"RejectedTruck"}, false},
        {REJECT_LORRY_NOT_LOCATED | REJECT_REQUIREMENTS, {}, {"RejectedTruck"}, false},
        {REJECT_REQUIREMENTS, {trv::PromptAnswer::No}, {"ForceAssign"}, false},
        {REJECT_REQUIREMENTS, {trv::PromptAnswer::Yes}, {"ForceAssign"}, true},
        // Being another pair's already is no reason to ask.
        {REJECT_ASSIGNED_OTHER, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reasons);
        OrderAt(5).ClearAssignment();
        selection.SelectOrder(5);
        chooser.Choose(ChoosePair(1, 1, 1));
        // The reasons reach the command as part of the chooser's answer, so they are set on the
        // answer that has just been chosen.
        chooser.answer.rejectionReasons = c.reasons;
        // A new recorder for each case keeps its calls apart. It is not passed to the document;
        // being alive while the command runs is enough for it to receive the questions.
        trv::RecordingUserPrompt prompt;
        prompt.questionAnswers = c.answers;
        document->AssignOrderOrTrip(false);
        std::vector<std::string> keys;
        for (const auto& call : prompt.calls)
            keys.push_back(call.key);
        EXPECT_EQ(keys, c.expectedKeys);
        if (!c.expectedKeys.empty()) {
            // rfind with position 0 can match only at the start, so this tests that the message
            // begins with the translated prefix; the text behind it is left open.
            EXPECT_EQ(prompt.calls.front().text.rfind(Translate("RejectedTruck "), 0), 0u);
        }
        EXPECT_EQ(OrderAt(5).plan.assigned != 0, c.expectedAssigned);
        EXPECT_EQ(OrderAt(5).Text(ASSIGNED_TRUCK), c.expectedAssigned ? "P1" : "");
        EXPECT_EQ(StepNesting(), 0);
        EXPECT_EQ(document->GetTimerBusyCount(), 0);
    }
}

TEST_F(ManualAssignmentTest, ARelationGroupFollowsItsFirstMemberOnly)
{
    auto document = OpenPlan(true);
    MakeRelationGroup();
    const std::vector<TAssignmentState> before = AllStates();
    trv::RecordingUserPrompt prompt;
    // Order 2 is a member but not the head. The command refuses, names the head "O1" in its
    // message and leaves all the orders as they were.
    selection.SelectOrder(2);
    chooser.Choose(ChoosePair(1, 1, 1));
    document->AssignOrderOrTrip(false);
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "NotPossibleToAssignRelationedOrder");
    EXPECT_NE(prompt.calls[0].text.find("O1"), std::string::npos);
    EXPECT_EQ(AllStates(), before);

    // Selecting the head is the only difference: the chooser still holds the answer given above,
    // and now all three members go to pair 1 together.
    selection.SelectOrder(1);
    document->AssignOrderOrTrip(false);
    for (int member : {1, 2, 3}) {
        EXPECT_EQ(OrderAt(member).Text(ASSIGNED_TRUCK), "P1") << member;
        EXPECT_EQ(OrderAt(member).plan.assignedTrip, 1) << member;
        EXPECT_EQ(OrderAt(member).plan.changedByUser, 1) << member;
    }
    // Order 4 is outside the group and shows that the assignment stops at its members.
    EXPECT_EQ(StateOf(4), before[4]);
}

TEST_F(ManualAssignmentTest, UnassigningAGroupsHeadReleasesTheGroupBehindThePair)
{
    auto document = OpenPlan(true);
    Impose(*document, TwoBlocks());
    MakeRelationGroup();
    // The imposed sequence has orders 1 to 3 in pair 0's block, while the assignment puts them on
    // pair 1. Finding them behind pair 1's separator later therefore proves that the command moved
    // them there.
    for (int member : {1, 2, 3})
        document->AssignOrderToResource(member, 1, "P1", "RP1", "", 1, member, false);
    OrderAt(1).EditText(PREFIXED_RESOURCE) = "P1";
    selection.SelectOrder(1);
    selection.SelectPair(1);
    ASSERT_TRUE(document->OnCmdMsg(32814));
    for (int member : {1, 2, 3}) {
        EXPECT_EQ(OrderAt(member).plan.assigned, 0) << member;
        EXPECT_EQ(OrderAt(member).Text(ASSIGNED_TRUCK), "") << member;
    }
    EXPECT_EQ(OrderAt(1).Text(PREFIXED_RESOURCE), "");
    // The members stand directly behind the separator and in group order, so releasing them keeps
    // their sequence.
    EXPECT_EQ(BehindSeparator(*document, 1, 3), ItemsOfOrders({1, 2, 3}));
    EXPECT_EQ(StepNesting(), 0);
}

TEST_F(ManualAssignmentTest, WithoutEngineTheSelectedOrdersAreAssigned)
{
    auto document = OpenPlan(false);
    selection.SelectOrders({2, 6});
    // Pair 0 is selected but the chooser answers pair 1, and the answer wins: the orders end up on
    // "P1".
    selection.SelectPair(0);
    chooser.Choose(ChoosePair(1, 2, 1));
    document->AssignOrderOrTrip(false);
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].kind, TAssignmentChoiceKind::orders);
    for (int order : {2, 6}) {
        // The extra parentheses are needed because the preprocessor does not treat braces as
        // grouping and would split the macro's arguments at the commas. Both orders receive the
        // same trip 2 and sub-trip 1.
        EXPECT_EQ(StateOf(order), (TAssignmentState{1, 2, 1, "P1", "RP1", 1})) << order;
    }
    EXPECT_EQ(document->Engine(), nullptr);
    EXPECT_EQ(document->GetTimerBusyCount(), 0);
}

// ---- Whole pairs and the schedule ---------------------------------------------------------------

TEST_F(ManualAssignmentTest, AllTripsToAnotherPairExchangeTheTripsAndToItselfKeepThem)
{
    auto document = OpenPlan(true);
    Impose(*document, TwoBlocks());
    // Read before the first command, since assigning changes the plan that the expectations refer
    // to. The block ends the life of the incumbent view before the commands run.
    std::vector<COrdersTripInfo> trips[2];
    {
        const CIncumbentPlan incumbent(document->Engine(), "test");
        trips[0] = incumbent.TripsWithOrders(0);
        trips[1] = incumbent.TripsWithOrders(1);
    }
    // With empty lists the loops in `expectOn` would check nothing and pass.
    ASSERT_FALSE(trips[0].empty());
    ASSERT_FALSE(trips[1].empty());
    // Each pair's trips go to the other, numbered from 1 in trip order.
    auto expectOn = [&](const std::vector<COrdersTripInfo>& from, const std::string& truck,
                        int assigned) {
        for (std::size_t t = 0; t < from.size(); ++t)
            for (int order : assignment::OrdersOfTrip(from[t])) {
                EXPECT_EQ(OrderAt(order).Text(ASSIGNED_TRUCK), truck) << order;
                EXPECT_EQ(OrderAt(order).plan.assignedTrip, static_cast<int>(t) + 1) << order;
                EXPECT_EQ(OrderAt(order).plan.assigned, assigned) << order;
            }
    };
    // Only pair 0 is named as the source, yet pair 1's trips come back to it: the call exchanges
    // the two sets.
    EXPECT_EQ(document->AssignAllTrips(0, 1, false, 0), 0);
    expectOn(trips[0], "P1", 1);
    expectOn(trips[1], "P0", 1);

    // To itself, fixed: its own trips, "ASSIGNED" 2.
    for (int order = 0; order < 8; ++order)
        OrderAt(order).ClearAssignment();
    // A target of -1 keeps the trips on the pair itself. Pair 1 is not involved this time, so its
    // orders stay unassigned.
    EXPECT_EQ(document->AssignAllTrips(0, -1, true, 0), 0);
    expectOn(trips[0], "P0", 2);
    for (const COrdersTripInfo& trip : trips[1])
        for (int order : assignment::OrdersOfTrip(trip))
            EXPECT_EQ(OrderAt(order).plan.assigned, 0) << order;

    // A fictitious pair decodes the plan again first, once for a whole schedule.
    Resources().pairs[1]->fictitious = 1;
    // The last argument is the number of decodings so far and the result is the new number: 0
    // becomes 1, and 1 stays 1 because it is not repeated. The source pair decides: from pair 0 to
    // the fictitious pair 1 the result stays 0.
    EXPECT_EQ(document->AssignAllTrips(1, -1, false, 0), 1);
    EXPECT_EQ(document->AssignAllTrips(1, -1, false, 1), 1);
    EXPECT_EQ(document->AssignAllTrips(0, 1, false, 0), 0);
    EXPECT_EQ(StepNesting(), 0);
}

TEST_F(ManualAssignmentTest, PreassigningAndReleasingTouchOnlyTheSelectedPairsOrders)
{
    auto document = OpenPlan(true);
    Impose(*document, TwoBlocks());
    // Pair 0's orders as the next command reads them.
    auto ownOrders = [&] {
        // Read again before each command instead of once, because the previous command may have
        // changed the plan. The view ends when the lambda returns, before the next command starts.
        const CIncumbentPlan incumbent(document->Engine(), "test");
        return incumbent.PairOrders(0, -1, false);
    };
    auto isOwn = [](const std::vector<int>& own, int order) {
        return std::find(own.begin(), own.end(), order) != own.end();
    };
    auto prefix = [](const std::string& resource, int dayOffset) {
        // Gives all eight orders the same value, so an order the command should not touch can be
        // recognised by still having it.
        for (int order = 0; order < 8; ++order) {
            OrderAt(order).EditText(PREFIXED_RESOURCE) = resource;
            OrderAt(order).plan.prefixedDayOffset = dayOffset;
        }
    };
    selection.SelectPair(0);
    document->Updates();

    std::vector<int> own = ownOrders();
    ASSERT_FALSE(own.empty());
    // The pair must serve some but not all orders, otherwise one of the two sides of the check
    // below would remain untested.
    ASSERT_LT(own.size(), 8u);
    document->OnFixVehicleOrders();
    for (int order = 0; order < 8; ++order) {
        // Preassigning writes the truck but leaves the assigned state at 0.
        EXPECT_EQ(OrderAt(order).Text(ASSIGNED_TRUCK), isOwn(own, order) ? "P0" : "") << order;
        EXPECT_EQ(OrderAt(order).plan.assigned, 0) << order;
    }

    prefix("X", -1);
    own = ownOrders();
    ASSERT_FALSE(own.empty());
    document->OnLiberarPreasignado();
    for (int order = 0; order < 8; ++order)
        EXPECT_EQ(OrderAt(order).Text(PREFIXED_RESOURCE), isOwn(own, order) ? "" : "X") << order;

    prefix("", 2);
    own = ownOrders();
    ASSERT_FALSE(own.empty());
    document->OnLiberarDiaPreasignado();
    // -1 is the offset without a preassigned day; pair 0's orders go from 2 to -1 and the others
    // keep 2.
    for (int order = 0; order < 8; ++order)
        EXPECT_EQ(OrderAt(order).plan.prefixedDayOffset, isOwn(own, order) ? -1 : 2) << order;
    // One update for each of the three commands, however many orders each of them changed.
    EXPECT_EQ(document->Updates(), 3);

    // Without a selected pair: the lock and the engine update only.
    selection.SelectPair(-1);
    prefix("", 2);
    document->OnLiberarDiaPreasignado();
    EXPECT_EQ(document->Updates(), 1);
    for (int order = 0; order < 8; ++order)
        EXPECT_EQ(OrderAt(order).plan.prefixedDayOffset, 2) << order;
    EXPECT_EQ(StepNesting(), 0);
}

TEST_F(ManualAssignmentTest, FreezingAPairWithoutTripsOnlyFlagsItAndUnfreezingReleasesTrips)
{
    auto document = OpenPlan(true);
    Impose(*document, TwoBlocks(true));
    const std::vector<TAssignmentState> before = AllStates();
    document->Updates();
    selection.SelectPair(1);
    // The freeze and unfreeze commands exclude each other: the pair's flag enables one and
    // disables the other.
    EXPECT_TRUE(document->UpdateCommandUi(32993).enabled);
    EXPECT_FALSE(document->UpdateCommandUi(32994).enabled);
    ASSERT_TRUE(document->OnCmdMsg(32993));
    EXPECT_NE(Resources().pairs[1]->flags & PAIR_FROZEN, 0);
    // Pair 1 has a separator but no orders, so freezing it sets the flag and triggers one engine
    // update without writing into an order.
    EXPECT_EQ(AllStates(), before);
    EXPECT_EQ(document->Updates(), 1);
    EXPECT_FALSE(document->UpdateCommandUi(32993).enabled);
    ASSERT_TRUE(document->OnCmdMsg(32994));
    EXPECT_EQ(Resources().pairs[1]->flags & PAIR_FROZEN, 0);
    EXPECT_EQ(AllStates(), before);
    EXPECT_EQ(document->Updates(), 1);

    // Pair 0 serves every order: frozen, its trips are fixed; unfrozen, they go back to the
    // search right behind it.
    document->FreezeUnfreezeResource(true, 0);
    for (int order = 0; order < 8; ++order)
        EXPECT_EQ(OrderAt(order).Text(ASSIGNED_TRUCK), "P0") << order;
    // Fixed, they left the search: a decoding shows the frozen pair without trips, and its
    // orders are released in list order.
    const std::vector<int> released{0, 1, 2, 3, 4, 5, 6, 7};
    document->FreezeUnfreezeResource(false, 0);
    for (int order : released)
        EXPECT_EQ(OrderAt(order).plan.assigned, 0) << order;
    // The whole list of eight has to follow the separator in this sequence; an order left behind
    // or put in another place changes the comparison.
    EXPECT_EQ(BehindSeparator(*document, 0, released.size()), ItemsOfOrders(released));
    EXPECT_EQ(StepNesting(), 0);
}

TEST_F(ManualAssignmentTest, UnassigningTheScheduleAsksAndMayForgetTheRealLoads)
{
    auto document = OpenPlan(true);
    Impose(*document, TwoBlocks());
    document->AssignAllTrips(0, -1, false, 0);
    document->AssignAllTrips(1, -1, false, 0);
    // Gives the command a frozen pair as well: unassigning the schedule must also clear this flag,
    // which is checked below.
    Resources().pairs[1]->SetFrozen(true);
    const std::vector<TAssignmentState> assigned = AllStates();
    document->Updates();

    {
        // The block ends this recorder's life before the next one is created, so each counts only
        // its own questions. Answering No stops the command before it changes an order or updates
        // the engine.
        trv::RecordingUserPrompt prompt;
        prompt.questionAnswers = {trv::PromptAnswer::No};
        document->OnUnassignSchedule();
        ASSERT_EQ(prompt.calls.size(), 1u);
        EXPECT_EQ(prompt.calls[0].key, "AreYouSureDeassign");
        EXPECT_EQ(AllStates(), assigned);
        EXPECT_EQ(document->Updates(), 0);
    }
    // With a real load on pair 0's trailer the second question decides.
    CTrailer& trailer = *Resources().pairs[0]->GetTrailer();
    // The load is held in two places, the line in the tanks and the trailer's flag; the second Yes
    // has to clear both.
    trailer.tanks.AddRealLoadLine("A", 100.0f);
    trailer.realLoad = 1;
    {
        trv::RecordingUserPrompt prompt;
        prompt.questionAnswers = {trv::PromptAnswer::Yes, trv::PromptAnswer::Yes};
        document->OnUnassignSchedule();
        ASSERT_EQ(prompt.calls.size(), 2u);
        EXPECT_EQ(prompt.calls[1].key, "DeleteRealTimeInfo");
    }
    EXPECT_EQ(trailer.realLoad, 0);
    EXPECT_EQ(trailer.tanks.GetInitialLoadCount(), 0);
    EXPECT_EQ(Resources().pairs[1]->flags & PAIR_FROZEN, 0);
    for (int order = 0; order < 8; ++order)
        EXPECT_EQ(OrderAt(order).plan.assigned, 0) << order;
    // The refused attempt was already checked to add nothing, so this single update belongs to the
    // confirmed one.
    EXPECT_EQ(document->Updates(), 1);

    // Nothing real left: one question only.
    trv::RecordingUserPrompt prompt;
    prompt.questionAnswers = {trv::PromptAnswer::Yes};
    document->OnUnassignSchedule();
    EXPECT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(StepNesting(), 0);
}

TEST_F(ManualAssignmentTest, FirstTripsWithTheCloseFlagCloseEachFirstTripAtItsLastOrder)
{
    auto document = OpenPlan(true);
    Impose(*document, TwoBlocks());
    COrdersTripInfo first[2];
    {
        // The first trips are read beforehand, because the command changes the assignments and the
        // expectation needs the last order of each trip as it was.
        const CIncumbentPlan incumbent(document->Engine(), "test");
        ASSERT_TRUE(incumbent.TripInfo(0, 0, first[0]));
        ASSERT_TRUE(incumbent.TripInfo(1, 0, first[1]));
    }
    document->Updates();
    ASSERT_TRUE(document->OnCmdMsg(33337));
    for (int row : {0, 1}) {
        const std::vector<int> orders = assignment::OrdersOfTrip(first[row]);
        for (int order : orders) {
            EXPECT_EQ(OrderAt(order).plan.assignedTrip, 1) << order;
            // Exactly one order per trip carries the flag. For orders a, b and c, only c gets 1,
            // and a and b must have 0.
            EXPECT_EQ(OrderAt(order).plan.lastOrderOfTrip, order == orders.back() ? 1 : 0) << order;
        }
    }
    // Both pairs are handled in one command with a single engine update, not one per pair.
    EXPECT_EQ(document->Updates(), 1);
}

// ---- A running search ---------------------------------------------------------------------------

TEST_F(ManualAssignmentTest, EveryCommandLeavesTheStepLockFreeAndTheSearchRunning)
{
    // Opened directly and not through OpenPlan(): here OnPlay() has to bring up the engine
    // together with a worker thread, so the locks are really contended.
    auto document = Open<AssignmentDocument>(8);
    document->OnPlay();
    ASSERT_TRUE(document->HasOptimiserThread());
    ASSERT_FALSE(document->IsPaused());
    trv::RecordingUserPrompt prompt;
    // A pair, an order and a focused trip are all selected, so that the commands of each kind find
    // something to work on.
    selection.SelectPair(0);
    selection.SelectOrder(2);
    selection.FocusTrip(0, 0);
    chooser.Choose(ChoosePair(1, 1, 1));
    // The commands run in succession on the same document, so each begins with the plan the
    // previous one left. The trace names the command at which a lock or the search was lost.
    for (unsigned command : {32813u, 32814u, 32989u, 32990u, 32991u, 32992u, 32993u, 32994u, 33092u,
                             33104u, 33105u, 33106u, 33148u, 33337u}) {
        SCOPED_TRACE(command);
        // Refilled for each command, as a command may ask up to two questions and use up the
        // answers.
        prompt.questionAnswers = {trv::PromptAnswer::Yes, trv::PromptAnswer::Yes};
        EXPECT_TRUE(document->OnCmdMsg(command));
        EXPECT_EQ(StepNesting(), 0);
        EXPECT_FALSE(document->IsPaused());
        EXPECT_TRUE(document->HasOptimiserThread());
    }
    prompt.questionAnswers = {trv::PromptAnswer::Yes};
    document->OnAssignSchedule();
    prompt.questionAnswers = {trv::PromptAnswer::Yes, trv::PromptAnswer::Yes};
    document->OnUnassignSchedule();
    EXPECT_EQ(StepNesting(), 0);
    EXPECT_EQ(document->GetTimerBusyCount(), 0);
    // Ends the search while the document still exists; it is destroyed when the test returns.
    StopQuietly(*document);
}
