// Changing a running plan: the engine update, the replay, drip feeding, one-order assignment and
// the driver choice.

#include "RunDocumentFixture.h"
#include "document/DlgElegirConductor.h"
#include "optimiser/EngineStart.h"
#include "optimiser/PlanningProblem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <thread>
#include <tuple>

namespace {

using Items = std::vector<unsigned short>;
// Tests read and fire the drip timer by this id, so it has to match the id the document arms in
// SetAllTimers.
constexpr unsigned kDripTimer = 543;

// The windows of the run tests with a products list and a driver choice that answer as told.
class RunningPlanViews : public RecordingRunViews, public CDlgElegirConductor
{
  public:
    // Recorded by name, so a test can compare the whole call list and notice a missing refill as
    // well as an extra call.
    void RefillProductsList() override { calls.push_back("RefillProductsList"); }
    // The views object is its own dialog: the caller gets a pointer to a fixture member, which
    // outlives the documents the tests hold as locals.
    CDlgElegirConductor* DriverChoiceDialog() override { return this; }
    // Records the question before answering, so a cancelled dialog counts too. `chosen` is filled
    // even when the answer is a cancel; the cancelled case of the driver test thereby shows that
    // the document drops the name.
    bool DoModal(int row, const std::string& proposal, std::string& chosen) override
    {
        dialogs.push_back({row, proposal});
        chosen = answer;
        return answerOk;
    }

    std::vector<std::pair<int, std::string>> dialogs;
    bool answerOk = true;
    std::string answer = "D9";
};

// The recording document with the real operations of a running plan.
class RunningPlanDocument : public RecordingRunDocument
{
  public:
    using RecordingRunDocument::RecordingRunDocument;
    // The qualified call runs the operation of CTrevantorDoc itself, past anything
    // RecordingRunDocument puts in its place; without the qualification the override would call
    // itself.
    void Goteo() override { CTrevantorDoc::Goteo(); }
    void UpdateEngineData(bool recompute, int resource, int revalue) override
    {
        CTrevantorDoc::UpdateEngineData(recompute, resource, revalue);
    }
};

// Takes a copy, so the sequence stays as it was after the readers lock is released or the engine
// changes the gene.
Items ItemsOf(const TGen& gene)
{
    return Items(gene.GetItems(), gene.GetItems() + gene.GetLength());
}

// Documents opened with OpenPlan report to `planViews`, not to the inherited `views`, which Open()
// uses; a test that checks calls has to read the matching one.
class RunningPlanTest : public RunDocumentTest
{
  protected:
    // A plan of `orders` orders with its document; `started` gives it an engine no worker runs,
    // as a run's start leaves it.
    std::unique_ptr<RunningPlanDocument> OpenPlan(int orders, bool started,
                                                  const std::vector<int>& offOrders = {})
    {
        // Rebuilds the shared `plan` with a constant seed, so two calls with the same arguments
        // start from the same orders. A document from an earlier call should be gone before the
        // next one.
        return OpenStartedPlan<RunningPlanDocument>(&planViews, orders, started, offOrders);
    }

    // Dereferences without a check: valid only while an engine is attached. Tests in which the run
    // may stop ask document.Engine() instead.
    static CTrevantorEngine& EngineOf(CTrevantorDoc& document) { return *document.Engine(); }
    // Looks the gene up at each call instead of keeping it, because running generations may change
    // which population is the current one.
    static TGen& GeneZero(CTrevantorDoc& document)
    {
        return *EngineOf(document).GetCurrentPopulation()->GetGen(0);
    }
    // Turns an order's index into its number in a gene. Items below the pair count are vehicles,
    // so order items start at the pair count.
    unsigned short Item(int order) const { return plan.OrderItem(order); }

    // The cheapest cost of `base` with `item` at any place, each place repaired and costed.
    static float BruteForceCheapest(CTrevantorDoc& document, const Items& base, unsigned short item)
    {
        // A gene of its own on the same engine: it is costed with the engine's present data while
        // the populations keep their genes.
        CTrevantorGen probe(&EngineOf(document), 0, nullptr);
        float cheapest = std::numeric_limits<float>::max();
        // The bound is inclusive, so the end of the sequence is tried too: a base of 3 items gives
        // the 4 places 0 to 3, and an empty base still gives one.
        for (std::size_t at = 0; at <= base.size(); ++at) {
            Items items = base;
            items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), item);
            probe.SetItems(items.data(), static_cast<int>(items.size()));
            // Repair comes before costing, because an insertion may leave a sequence that is not
            // valid, such as an order ahead of the first vehicle at place 0.
            probe.Repara();
            cheapest = std::min(cheapest, probe.EvaluateCost(1));
        }
        return cheapest;
    }

    // Works on its own copy, taken by value; an item that is not there leaves the sequence as it
    // was.
    static Items Without(Items items, unsigned short item)
    {
        items.erase(std::remove(items.begin(), items.end(), item), items.end());
        return items;
    }

    RunningPlanViews planViews;
};

// ---- Drip feeding -------------------------------------------------------------------------------

TEST_F(RunningPlanTest, DripFeedingWaitsMoreThan200GenerationsAndStopsWithTheLastOrder)
{
    // The settings of the fixture's constructor with OneByOne added, written before the document
    // is opened; the check of DripMode below confirms that they took effect.
    WriteConfig("[Algoritmo Genetico]\nPoblacion=12\nCalculosPorGeneracion=6\nPrioridad=0\n"
                "[Enviroment options]\nShow Rejected=NO\n[Parameters]\nOneByOne=Y\n");
    // Opened without an engine so that the pending orders are set before StartEngine builds the
    // first genes; those genes then lack order 3.
    auto document = OpenPlan(8, false);
    ASSERT_TRUE(document->DripMode());
    document->SetPendingOrders({3, 5});
    std::unique_ptr<CTrevantorEngine> started = StartEngine(*document, 0, nullptr);
    ASSERT_NE(started, nullptr);
    document->AttachEngine(std::move(started));
    CTrevantorEngine& engine = EngineOf(*document);
    ASSERT_FALSE(GeneZero(*document).Contiene(Item(3)));
    document->SetAllTimers();
    ASSERT_TRUE(timers->IsArmed(kDripTimer));

    // Generations run on the test's own thread, as no worker exists, and the timer fires exactly
    // once after them, so the number of generations at each feed is exact.
    auto feedAfter = [&](int generations) {
        for (int k = 0; k < generations; ++k)
            engine.Generacion();
        timers->FireNow(kDripTimer);
    };
    // The threshold is strict: the firing at 200 generations feeds nothing, and one more
    // generation, 201 in all, feeds order 3. The firing that came too early must not restart the
    // count.
    feedAfter(200);
    EXPECT_EQ(document->PendingElements(), (std::vector<int>{3, 5}));
    EXPECT_EQ(OrderAt(3).plan.deactivated, 1);
    EXPECT_FALSE(GeneZero(*document).Contiene(Item(3)));

    Items before;
    {
        // The incumbent is read under the readers lock and copied before the lock ends; the copy
        // is the sequence without order 3 that the brute force needs.
        const std::lock_guard<std::recursive_mutex> readers(engine.GetReadersLock());
        before = ItemsOf(*engine.Incumbente("test", false, false));
    }
    // Costed as the feed costs it: with the order active.
    OrderAt(3).plan.deactivated = 0;
    const float cheapest = BruteForceCheapest(*document, before, Item(3));
    feedAfter(1);
    // One feed takes one order, from the front of the list: {3, 5} becomes {5}.
    EXPECT_EQ(document->PendingElements(), (std::vector<int>{5}));
    // Both populations are checked, gene by gene, since a gene without the fed order in either of
    // them could bring back a plan that lacks it.
    for (TPoblacion* population : {engine.GetCurrentPopulation(), engine.GetNextPopulation()})
        for (int k = 0; k < population->GetSize(); ++k)
            EXPECT_TRUE(population->GetGen(k)->Contiene(Item(3))) << k;
    EXPECT_TRUE(engine.GetBestGene()->Contiene(Item(3)));
    {
        const std::lock_guard<std::recursive_mutex> readers(engine.GetReadersLock());
        EXPECT_TRUE(engine.Incumbente("test", false, false)->Contiene(Item(3)));
    }
    // Equal to the brute-force cost over every place, so the feed chose the cheapest place and not
    // just a valid one.
    EXPECT_FLOAT_EQ(GeneZero(*document).GetCoste(), cheapest);
    EXPECT_TRUE(timers->IsArmed(kDripTimer));

    // The next feed counts from this one.
    feedAfter(200);
    // The count restarts at the feed: generation 401 is only 200 after it and feeds nothing,
    // generation 402 feeds order 5.
    EXPECT_EQ(document->PendingElements(), (std::vector<int>{5}));
    EXPECT_EQ(OrderAt(5).plan.deactivated, 1);
    feedAfter(1);
    // This shows that the feed itself activates the order. Order 3 could not show it, because the
    // test had already cleared its flag for the costing.
    EXPECT_EQ(OrderAt(5).plan.deactivated, 0);
    EXPECT_TRUE(document->PendingElements().empty());
    EXPECT_TRUE(GeneZero(*document).Contiene(Item(5)));
    EXPECT_TRUE(GeneZero(*document).EsValido());
    EXPECT_FALSE(timers->IsArmed(kDripTimer));
    // Arming all timers again must leave this one off while no order waits; the new pending order
    // 6 then brings it back.
    document->SetAllTimers();
    EXPECT_FALSE(timers->IsArmed(kDripTimer));
    document->SetPendingOrders({6});
    document->SetAllTimers();
    EXPECT_TRUE(timers->IsArmed(kDripTimer));
}

// ---- Engine update ------------------------------------------------------------------------------

TEST_F(RunningPlanTest, AnUpdateWithoutEngineOrRecomputeRefillsMarksAndAsksARefresh)
{
    auto document = OpenPlan(8, false);
    // Flag and recorded calls are reset after opening, so what is checked below comes from the
    // update alone.
    document->SetModifiedFlag(false);
    planViews.calls.clear();
    document->UpdateEngineData(false, 0, 1);
    EXPECT_EQ(planViews.calls, (std::vector<std::string>{"RefillProductsList"}));
    EXPECT_TRUE(planViews.gridCalls.empty());
    EXPECT_TRUE(document->IsModified());
    EXPECT_TRUE(document->IsRefreshPending());
    EXPECT_EQ(timers->DueIn(134), 1);
}

// ---- Replay -------------------------------------------------------------------------------------

TEST_F(RunningPlanTest, AReplayReinsertsActiveOrdersAtTheirCheapestPlaces)
{
    // Order 4 is deactivated before the engine starts, so the first genes are built without it.
    auto document = OpenPlan(8, true, {4});
    ASSERT_FALSE(GeneZero(*document).Contiene(Item(4)));
    Items before;
    {
        CTrevantorEngine& engine = EngineOf(*document);
        const std::lock_guard<std::recursive_mutex> readers(engine.GetReadersLock());
        before = ItemsOf(*engine.Incumbente("test", false, false));
    }
    // Only the model changes here: the genes lack the order until the replay. The expected cost is
    // taken in between, with the order active as the replay will see it.
    OrderAt(4).plan.deactivated = 0;
    const float cheapest = BruteForceCheapest(*document, before, Item(4));

    // 1 means the replay went through; the failing replays further down return 0.
    EXPECT_EQ(document->RePlay(true, true), 1);
    TGen& gene = GeneZero(*document);
    EXPECT_TRUE(gene.Contiene(Item(4)));
    EXPECT_TRUE(gene.EsValido());
    EXPECT_FLOAT_EQ(gene.GetCoste(), cheapest);
    EXPECT_NE(std::find(planViews.calls.begin(), planViews.calls.end(), "EnableMainWindow"),
              planViews.calls.end());
}

TEST_F(RunningPlanTest, AnOrderAddedDuringTheRunIsReinsertedCheapestByTheReplay)
{
    auto document = OpenPlan(8, true);
    Items before;
    {
        CTrevantorEngine& engine = EngineOf(*document);
        const std::lock_guard<std::recursive_mutex> readers(engine.GetReadersLock());
        before = ItemsOf(*engine.Incumbente("test", false, false));
    }
    // A copy of the order in the middle of the sequence, at its place: the end of the sequence,
    // where the engine appends the new item, is not where it costs least.
    const int pairs = plan.PairCount();
    // Undoes the item numbering: with 3 pairs, item 5 would be order 2. A negative result means a
    // vehicle stands in the middle, and the check below ends the test.
    const int middle = before[before.size() / 2] - pairs;
    ASSERT_GE(middle, 0);
    COrders& orders = ModelContext().orders;
    COrder& added = *orders.AddOrder();
    added = OrderAt(middle);
    // The copy brought along the original's index, code and location, so these are set after it.
    // With 8 orders before, the new index is 8, which Item(8) relies on.
    added.plan.index = orders.GetSize() - 1;
    added.EditText(ORDER_CODE) = "NEW";
    added.customer.location.code = added.customer.location.city = "NEWC";
    // Drops the node copied from the original, so the new order does not pass for one already tied
    // to that node.
    added.customer.location.nodeIndex = -1;
    const unsigned short item = Item(8);
    // Puts the item into the genes before the replay, which therefore has to move an order already
    // present instead of adding a missing one.
    document->InsertSearchOrderItem();
    ASSERT_TRUE(GeneZero(*document).Contiene(item));

    EXPECT_EQ(document->RePlay(false, true), 1);
    const TGen& gene = GeneZero(*document);
    const Items after = ItemsOf(gene);
    // Exactly one: a replay that inserted the item without taking out the old one would leave two.
    EXPECT_EQ(std::count(after.begin(), after.end(), item), 1);
    EXPECT_TRUE(gene.EsValido());
    const float cheapest = BruteForceCheapest(*document, before, item);
    EXPECT_FLOAT_EQ(gene.GetCoste(), cheapest);
    Items appended = before;
    appended.push_back(item);
    CTrevantorGen probe(&EngineOf(*document), 0, nullptr);
    probe.SetItems(appended.data(), static_cast<int>(appended.size()));
    probe.Repara();
    EXPECT_GT(probe.EvaluateCost(1), cheapest) << "the appended place must not be the cheapest";
}

TEST_F(RunningPlanTest, AReplayWithEveryOrderOnAFixedTripReinsertsNothing)
{
    auto document = OpenPlan(8, true);
    COrders& orders = ModelContext().orders;
    for (int order = 0; order < orders.GetSize(); ++order) {
        // Deals the orders out in turn: with 3 pairs, orders 0, 3 and 6 go to pair 0. The model is
        // written directly, so the engine learns of it only through the replay.
        const CLorryDriver& pair = *Resources().pairs[order % plan.PairCount()];
        orders.AssignOrderToResource(order, pair.row, pair.GetTruck()->code,
                                     pair.GetTrailer()->code, "", 1, 1 + order, true, "");
    }
    EXPECT_EQ(document->RePlay(false, true), 1);
    // The engine followed the rebuilt data: its genes hold the vehicles alone.
    const int pairs = plan.PairCount();
    const TGen& gene = GeneZero(*document);
    EXPECT_TRUE(gene.EsValido());
    // Vehicle items are the numbers below the pair count, so an order left in the gene would show
    // as a number at or above it.
    for (int k = 0; k < gene.GetLength(); ++k)
        EXPECT_LT(gene.GetItems()[k], pairs) << k;
}

TEST_F(RunningPlanTest, AFailedReplayStopsTheRunOutsideTheStepLockAndKeepsTheChange)
{
    // This test needs a real worker, started by OnPlay, because the locks between worker and
    // replay are what it exercises.
    auto document = OpenPlan(8, false);
    document->SetAskUser(false);
    document->OnPlay();
    ASSERT_TRUE(document->HasOptimiserThread());
    ASSERT_FALSE(document->IsPaused());

    // A deadlock would hang the run: the watchdog ends the test instead.
    std::atomic<bool> finished{false};
    std::thread watchdog([&] {
        // 600 waits of 100 ms make the minute named in the message; `finished` is atomic because
        // the two threads share it.
        for (int k = 0; k < 600 && !finished; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!finished) {
            std::fputs("The failed replay did not end within a minute\n", stderr);
            // Leaves at once without destructors or joins, which could themselves wait on the
            // deadlocked thread.
            std::_Exit(1);
        }
    });

    // Names a truck for order 1 that the check objects to and has the windows refuse the warning,
    // so the next replay fails its data check.
    auto failTheDataCheck = [&] {
        OrderAt(1).EditText(ASSIGNED_TRUCK) = "NOBODY";
        // Active again: a check lists no order an earlier check deactivated.
        OrderAt(1).plan.deactivated = 0;
        planViews.warningsAccepted = false;
    };
    failTheDataCheck();
    EXPECT_EQ(document->RePlay(true, true), 0);
    // With no step lock held by the caller the stop is complete when RePlay returns, and nothing
    // is left deferred.
    EXPECT_EQ(document->Engine(), nullptr);
    EXPECT_FALSE(document->IsDeferredStopPending());
    EXPECT_EQ(OrderAt(1).Text(ASSIGNED_TRUCK), "NOBODY");

    // An import replays inside its own step lock: the stop waits for the lock's end.
    OrderAt(1).EditText(ASSIGNED_TRUCK).clear();
    planViews.warningsAccepted = true;
    document->OnPlay();
    ASSERT_NE(document->Engine(), nullptr);
    failTheDataCheck();
    {
        const CStepLock importing("Test::Import");
        EXPECT_EQ(document->RePlay(true, true), 0);
        EXPECT_TRUE(document->IsDeferredStopPending());
        // The engine must outlive the lock: the stop is only noted as pending while the caller is
        // still inside its step.
        EXPECT_NE(document->Engine(), nullptr);
    }
    // The deferred stop arrives through the dispatcher, so the test has to pump until the engine
    // is gone.
    EXPECT_TRUE(PumpUntil([&] { return document->Engine() == nullptr; }));
    EXPECT_FALSE(document->IsDeferredStopPending());
    EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 0);
    // Set before the join; otherwise the watchdog would count to its end and finish the process
    // with an error.
    finished = true;
    watchdog.join();
}

// ---- Assignment ---------------------------------------------------------------------------------

TEST_F(RunningPlanTest, AnAssignmentPutsTheOrderAtItsCheapestPlaceInTheBestGene)
{
    auto document = OpenPlan(8, true);
    const int row = 1;
    const std::string truck = Resources().pairs[row]->GetTruck()->code;
    // Only a truck is given and no fixed trip, so the order stays in the search and a place has to
    // be found for it.
    document->AssignOrderToResource(2, row, truck, "", "", 0, 0, false);
    EXPECT_EQ(OrderAt(2).Text(ASSIGNED_TRUCK), truck);
    EXPECT_FALSE(document->IsAssigning());

    // No other place of the order in the imposed gene is cheaper.
    TGen& gene = GeneZero(*document);
    ASSERT_TRUE(gene.Contiene(Item(2)));
    // Taking the order out and trying it everywhere includes the place it has now, so equal costs
    // mean that no other place is cheaper.
    const float cheapest = BruteForceCheapest(*document, Without(ItemsOf(gene), Item(2)), Item(2));
    EXPECT_FLOAT_EQ(gene.GetCoste(), cheapest);
}

// What an assignment leaves for the search and the windows: the best gene and its cost, every
// rejection cell, the orders' possible pairs and the assigned order's picture in the problem.
struct TAssignmentOutcome
{
    Items best;
    float cost = 0;
    // Filled order by order, then pair by pair: the cell of order i and pair row stands at i *
    // pairs + row. `rejected` runs the same way.
    std::vector<uint32_t> masks;
    std::vector<int> rejected;
    std::vector<int> possibleRows;
    std::vector<int> acceptingRows;
    std::tuple<int, int, int, bool> picture;

    // Compares every member exactly, the float cost included, so the two ways of updating must
    // reach the very same result, not a close one.
    bool operator==(const TAssignmentOutcome&) const = default;
};

// Reads the engine and also the shared model and problem, so it has to be called before another
// plan is opened over them.
TAssignmentOutcome OutcomeOf(CTrevantorDoc& document, int order)
{
    TAssignmentOutcome outcome;
    const TGen& best = *document.Engine()->GetCurrentPopulation()->GetGen(0);
    outcome.best = ItemsOf(best);
    outcome.cost = best.GetCoste();
    CRejections& rejections = ModelContext().rejectionModel;
    const COrders& orders = ModelContext().orders;
    for (int i = 0; i < orders.GetSize(); ++i) {
        for (int row = 0; row < Resources().pairs.GetSize(); ++row) {
            outcome.masks.push_back(rejections.GetRejectionMask(i, row, false, true));
            outcome.rejected.push_back(rejections.GetAllRejections().GetBit(i, row));
        }
        outcome.possibleRows.push_back(orders[i]->plan.possibleRow);
        outcome.acceptingRows.push_back(orders[i]->plan.acceptingRows);
    }
    const TProblemOrder& picture = PlanningProblem().Order(order);
    outcome.picture = {picture.assignedPairRow, picture.assignedTrip, picture.assigned,
                       picture.fixed};
    return outcome;
}

TEST_F(RunningPlanTest, AnAssignmentUpdatesItsOrderAloneAsTheWholeUpdateWould)
{
    constexpr int kOrder = 5;
    constexpr int kRow = 2;
    auto assign = [](CTrevantorDoc& document) {
        const std::string truck = Resources().pairs[kRow]->GetTruck()->code;
        document.AssignOrderToResource(kOrder, kRow, truck, "", "", 0, 0, false);
    };
    // The outcome to match: the whole engine update run on the written assignment first.
    auto document = OpenPlan(12, true);
    // Written straight to the model, past the document, so that the whole update runs on it first;
    // the assignment that follows repeats the same values and imposes the gene.
    ModelContext().orders.AssignOrderToResource(
        kOrder, kRow, Resources().pairs[kRow]->GetTruck()->code, "", "", 0, 0, false, "");
    document->UpdateEngineData(true, 0, 1);
    assign(*document);
    const TAssignmentOutcome whole = OutcomeOf(*document, kOrder);
    // Guards the comparison: the assignment has narrowed order 5 to row 2, so the two outcomes are
    // not equal merely because nothing happened.
    ASSERT_EQ(whole.possibleRows[kOrder], kRow);
    // Destroyed before the next OpenPlan; a plain assignment to `document` would keep the old one
    // alive while the plan is rebuilt beneath it.
    document.reset();

    document = OpenPlan(12, true);
    CTrevantorEngine& engine = EngineOf(*document);
    assign(*document);
    // The pending flag tells the two paths apart: the one-order update leaves the costing of the
    // genes for later, the whole update leaves nothing pending.
    ASSERT_TRUE(engine.RevaluePending()) << "the one-order update did not run";
    EXPECT_TRUE(OutcomeOf(*document, kOrder) == whole);

    // Every gene is costed on the new data before the next generation breeds from it.
    engine.SetGenerationLimit(engine.GetGenerationsRun() + 1);
    const std::atomic<int> running{1};
    engine.Ejecuta(running);
    EXPECT_FALSE(engine.RevaluePending());
    CTrevantorGen probe(&engine, 0, nullptr);
    TPoblacion& population = *engine.GetCurrentPopulation();
    for (int i = 0; i < population.GetSize(); ++i) {
        const TGen& gene = *population.GetGen(i);
        // Each gene is repaired and costed again from its items alone, so a cost kept from before
        // the assignment would differ.
        probe.SetItems(gene.GetItems(), gene.GetLength());
        probe.Repara();
        EXPECT_FLOAT_EQ(probe.EvaluateCost(1), gene.GetCoste()) << "gene " << i;
    }
}

TEST_F(RunningPlanTest, AnAssignmentThatReachesOtherOrdersRunsTheWholeUpdate)
{
    struct TCase
    {
        const char* name;
        std::function<void(COrder&)> make;
    };
    // Each case changes order 3 in one respect that ties it to other orders or to a trip; the
    // assignment itself stays the same.
    const TCase cases[] = {
        {"in a relation group", [](COrder& order) { order.plan.relatedOrderIndex = 0; }},
        {"on a fixed trip",
         [](COrder& order) {
             order.plan.assigned = 1;
             order.plan.assignedTrip = order.plan.assignedSubtrip = 1;
         }},
        {"loaded in real time", [](COrder& order) { order.plan.realTimeLoaded = 1; }},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh plan for each case, so the state set by one does not carry over to the next.
        auto document = OpenPlan(8, true);
        test.make(OrderAt(3));
        document->AssignOrderToResource(3, 1, Resources().pairs[1]->GetTruck()->code, "", "", 0, 0,
                                        false);
        EXPECT_FALSE(EngineOf(*document).RevaluePending());
    }
}

TEST_F(RunningPlanTest, AnUnlocatedOrderIsImposedWithoutASearch)
{
    auto document = OpenPlan(8, true);
    OrderAt(2).customer.location.reference = -1;
    // The genes as the assignment's own engine update leaves them, the order moved to the front.
    document->UpdateEngineData(true, 0, 1);
    Items expected = ItemsOf(GeneZero(*document));
    const auto found = std::find(expected.begin(), expected.end(), Item(2));
    // Moves the order to the front and shifts those before it by one: {0, 5, 1, 6} with 1 found
    // becomes {1, 0, 5, 6}. An order not in the gene leaves the sequence alone.
    if (found != expected.end())
        std::rotate(expected.begin(), found, found + 1);
    CTrevantorGen probe(&EngineOf(*document), 0, nullptr);
    probe.SetItems(expected.data(), static_cast<int>(expected.size()));
    probe.Repara();

    const std::string truck = Resources().pairs[0]->GetTruck()->code;
    document->AssignOrderToResource(2, 0, truck, "", "", 0, 0, false);
    EXPECT_EQ(OrderAt(2).Text(ASSIGNED_TRUCK), truck);
    // Compared with the repaired probe and not with `expected`, as the repair may move items after
    // the order was put in front.
    EXPECT_EQ(ItemsOf(GeneZero(*document)), ItemsOf(probe));
}

TEST_F(RunningPlanTest, WithATripOrWithoutEngineOnlyTheAssignmentIsWritten)
{
    auto document = OpenPlan(8, false);
    document->AssignOrderToResource(3, 1, "T1", "", "", 0, 0, false);
    EXPECT_EQ(OrderAt(3).Text(ASSIGNED_TRUCK), "T1");
    EXPECT_EQ(document->Engine(), nullptr);

    document.reset();
    document = OpenPlan(8, true);
    document->AssignOrderToResource(3, 1, "T1", "", "", 2, 1, true);
    EXPECT_EQ(OrderAt(3).Text(ASSIGNED_TRUCK), "T1");
    // The first number after the names ends up in `assigned`, so the trip was written and not only
    // the truck.
    EXPECT_EQ(OrderAt(3).plan.assigned, 2);
    // On its fixed trip the order leaves the search's genes to the engine update.
    EXPECT_FALSE(GeneZero(*document).Contiene(Item(3)));
    EXPECT_TRUE(GeneZero(*document).EsValido());
}

// ---- Driver choice ------------------------------------------------------------------------------

TEST_F(RunningPlanTest, TheDriverChoiceAsksOnlyForSweepersAndPairsWithoutDriver)
{
    struct TCase
    {
        const char* name;
        bool sweeper;
        bool withDriver;
        int order;
        bool reuse;
        bool returnOrder;
        bool ok;
        std::string driver;
        int dialogs;
    };
    // The expected driver is empty in three ways: no question needed, a cancelled dialog, and a
    // sweeper with a return order, where D9 is accepted in the dialog but not handed back as the
    // driver.
    const TCase cases[] = {
        {"plain vehicle with driver", false, true, 0, false, false, true, "", 0},
        {"reuse of the sweeper driver", true, true, 0, true, false, true, "ESC", 0},
        {"chosen for a sweeper", true, true, 0, false, false, true, "D9", 1},
        {"sweeper with a return order", true, true, 0, false, true, true, "", 1},
        {"no driver, cancelled", false, false, 0, false, false, false, "", 1},
        {"no order: reuse ignored", false, false, -1, true, false, true, "D9", 1},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        auto document = OpenPlan(4, false);
        // The pair is added for this case, with or without a driver, and its row is the one the
        // dialog must report.
        const int row = plan.AddPair(test.withDriver, true);
        Resources().pairs[row]->GetTrailer()->sweeper = test.sweeper ? 1 : 0;
        OrderAt(0).EditText(ASSIGNED_ESCOBADO) = "ESC";
        OrderAt(0).lines.header.hasReturnOrder = test.returnOrder ? 1 : 0;
        planViews.dialogs.clear();
        planViews.answerOk = test.ok;
        // A value no case expects, so a call that leaves the output untouched fails even where the
        // result should be empty.
        std::string driver = "stale";
        document->ChooseDriverForVehicle(row, driver, test.order, test.reuse);
        EXPECT_EQ(driver, test.driver);
        ASSERT_EQ(static_cast<int>(planViews.dialogs.size()), test.dialogs);
        if (test.dialogs == 1) {
            // The dialog proposes the order's sweeper driver, ESC; with order -1 there is none to
            // propose and the text is empty.
            EXPECT_EQ(planViews.dialogs[0],
                      std::make_pair(row, std::string(test.order >= 0 ? "ESC" : "")));
        }
    }
}

} // namespace
