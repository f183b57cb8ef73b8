// Commands pressed remotely: posted from any thread, run on the main thread in posting order
// inside the step lock, their records freed whatever became of them.

#include "document/ExternalCommands.h"

#include "PlanRulesFixture.h"
#include "platform/Dispatcher.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// The document records, at each engine update, how many records wait and how deep the step
// lock is held.
class ExternalCommandsDocument : public PlanRulesDocument
{
  public:
    using PlanRulesDocument::PlanRulesDocument;
    // Both readings come before the base call, so they show the state in which a command reaches
    // the engine, with its own record still counted.
    void UpdateEngineData(bool recompute, int resource, int revalue) override
    {
        pendingAtUpdate.push_back(PendingExternalCommandCount());
        sectionsAtUpdate.push_back(trv::GetStepCriticalSection().GetSections());
        PlanRulesDocument::UpdateEngineData(recompute, resource, revalue);
    }

    std::vector<int> pendingAtUpdate;
    std::vector<int> sectionsAtUpdate;
};

// The document as the open plan, its posted calls on the headless dispatcher the test pumps.
class OpenPlanHost
{
  public:
    // InstallDispatcher returns the dispatcher it replaces, which is kept so that the destructor
    // can put it back. Only a pointer to the document is stored, so the document must outlive the
    // host; the tests declare it first for that reason.
    explicit OpenPlanHost(CTrevantorDoc& document) : m_queued(trv::InstallDispatcher(nullptr))
    {
        g_pDoc.store(&document);
    }
    ~OpenPlanHost()
    {
        // Calls still queued run here, while g_pDoc and the headless dispatcher are in place.
        // Clearing the pointer first would run them without an open plan, and restoring the
        // dispatcher first would pump the wrong queue.
        trv::GetDispatcher().Pump();
        g_pDoc.store(nullptr);
        trv::InstallDispatcher(m_queued);
    }
    // A copy would clear g_pDoc and restore the dispatcher a second time.
    OpenPlanHost(const OpenPlanHost&) = delete;
    OpenPlanHost& operator=(const OpenPlanHost&) = delete;

  private:
    trv::Dispatcher* m_queued;
};

// One flag per order in plan order, so that two calls can be compared before and after a command.
std::vector<int> DeactivatedFlags()
{
    std::vector<int> flags;
    for (const COrder* order : ModelContext().orders)
        flags.push_back(order->plan.deactivated);
    return flags;
}

using ExternalCommandsTest = PlanRulesTest;

TEST_F(ExternalCommandsTest, CommandsRunInPostingOrderInsideTheStepLockEachFreedAfterItsOwn)
{
    auto document = OpenStartedPlan<ExternalCommandsDocument>(&ruleViews, 8, true, {});
    OpenPlanHost host(*document);
    EXPECT_EQ(PostExternalCommand(32805, 2, 0), 1);
    EXPECT_EQ(PostExternalCommand(32804, 2, 0), 1);
    EXPECT_EQ(PendingExternalCommandCount(), 2);
    // Posting only queues the command; the order stays as it was until the dispatcher is pumped.
    EXPECT_EQ(OrderAt(2).plan.changedByUser, 0);

    EXPECT_EQ(trv::GetDispatcher().Pump(), 2);
    // Deactivated, then activated again: the other order would leave it deactivated.
    EXPECT_EQ(OrderAt(2).plan.deactivated, 0);
    EXPECT_EQ(OrderAt(2).plan.changedByUser, 1);
    // One update per command. The first sees both records, the second only its own, so a record is
    // freed after its command has run and not together with the others at the end.
    EXPECT_EQ(document->pendingAtUpdate, (std::vector<int>{2, 1}));
    for (int sections : document->sectionsAtUpdate)
        EXPECT_GE(sections, 1);
    EXPECT_EQ(PendingExternalCommandCount(), 0);
    // The lock and the busy count must both be back at zero, or later steps and timer work would
    // find the document still occupied.
    EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 0);
    EXPECT_EQ(document->GetTimerBusyCount(), 0);
}

TEST_F(ExternalCommandsTest, UnknownIdsAndValuesOutsideThePlanChangeNothingAndAreFreed)
{
    auto document = OpenStartedPlan<ExternalCommandsDocument>(&ruleViews, 8, true, {});
    OpenPlanHost host(*document);
    const int orders = ModelContext().orders.GetSize();
    const int pairs = Resources().pairs.GetSize();
    struct Case
    {
        unsigned id;
        int value1;
        int value2;
    };
    // The counts orders and pairs are one past the last valid index. 32813 is tried with each of
    // its two values out of range in turn, and 33221 goes one further, to pairs + 1. Id 1 stands
    // for an unknown command.
    const Case cases[] = {
        {1, 0, 0},          {33222, 3, 0},         {32805, orders, 0}, {32805, -1, 0},
        {32813, 0, pairs},  {32813, orders, 0},    {32802, pairs, 0},  {32991, 0, -2},
        {32991, pairs, -1}, {33221, pairs + 1, 0},
    };
    // Taken before the loop, so the comparison after it covers the effect of the whole list of
    // commands.
    const std::vector<int> flags = DeactivatedFlags();
    const std::vector<unsigned short> sequence = IncumbentItems(*document);
    for (const Case& command : cases) {
        SCOPED_TRACE(std::to_string(command.id) + " " + std::to_string(command.value1) + " " +
                     std::to_string(command.value2));
        PostExternalCommand(command.id, command.value1, command.value2);
        // A record is queued even for an unknown id or a bad value: the refusal happens when the
        // command runs, not when it is posted.
        EXPECT_EQ(PendingExternalCommandCount(), 1);
        EXPECT_EQ(trv::GetDispatcher().Pump(), 1);
        EXPECT_EQ(PendingExternalCommandCount(), 0);
    }
    EXPECT_TRUE(document->updates.empty());
    EXPECT_EQ(DeactivatedFlags(), flags);
    EXPECT_EQ(IncumbentItems(*document), sequence);
    EXPECT_NE(document->Engine(), nullptr);
}

TEST_F(ExternalCommandsTest, AnOrderGivenToALorryWithoutTruckTakesAnEmptyTruckCode)
{
    auto document = OpenStartedPlan<ExternalCommandsDocument>(&ruleViews, 8, true, {});
    OpenPlanHost host(*document);
    CLorryDriver& pair = *Resources().pairs[1];
    // Read before the truck is removed, so the expected trailer comes from the untouched pair.
    const std::string trailer = pair.GetTrailerCode();
    pair.lorry->truck = nullptr;

    // The first value is the order and the second the pair row: order 0 goes to pair 1.
    PostExternalCommand(32813, 0, 1);
    trv::GetDispatcher().Pump();
    const COrder& order = OrderAt(0);
    EXPECT_EQ(order.Text(ASSIGNED_TRUCK), "");
    EXPECT_EQ(order.Text(ASSIGNED_TRAILER), trailer);
    EXPECT_EQ(order.plan.assignedPairRow, 1);
    // Stops the test here when no update came, since back() on an empty vector is undefined.
    ASSERT_FALSE(document->updates.empty());
    EXPECT_EQ(document->updates.back(), 1);
}

TEST_F(ExternalCommandsTest, StopDuringARunAsksNothingAndPlayPausesIt)
{
    auto document = Open();
    OpenPlanHost host(*document);
    document->OnPlay();
    ASSERT_TRUE(document->HasOptimiserThread());
    // Checked before the stop and again after it, so that the silence is seen to last for the
    // command alone.
    ASSERT_TRUE(document->AsksUser());

    // With a run in progress, this command pauses it instead of starting another.
    PostExternalCommand(32781, 0, 0);
    trv::GetDispatcher().Pump();
    EXPECT_TRUE(document->IsPaused());

    // Created just before the stop, so its list holds only what the stop asks.
    trv::RecordingUserPrompt prompt;
    PostExternalCommand(33090, 0, 0);
    trv::GetDispatcher().Pump();
    EXPECT_EQ(document->Engine(), nullptr);
    EXPECT_FALSE(document->HasOptimiserThread());
    EXPECT_TRUE(prompt.calls.empty());
    EXPECT_TRUE(document->AsksUser());
    EXPECT_EQ(PendingExternalCommandCount(), 0);
}

// Four service threads post while the main thread runs what has arrived: every command runs
// once and every record is freed.
TEST_F(ExternalCommandsTest, CommandsPostedFromFourThreadsAreAllRun)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 10;
    // The plan gets 4 * 10 = 40 orders, one for each command.
    auto document =
        OpenStartedPlan<ExternalCommandsDocument>(&ruleViews, kThreads * kPerThread, false, {});
    OpenPlanHost host(*document);
    std::atomic<int> posting{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &posting] {
            // Thread t takes orders t * 10 to t * 10 + 9, for example 20 to 29 for thread 2, so no
            // two commands touch the same order and each flag must end at 1.
            for (int k = 0; k < kPerThread; ++k)
                PostExternalCommand(32805, t * kPerThread + k, 0);
            // Counted down only after the thread's last post, so zero means that nothing more will
            // arrive.
            --posting;
        });
    int ran = 0;
    // The posting count is read first: once it is zero, the pending count can only fall, and zero
    // there ends the loop with no command left behind.
    while (posting.load() > 0 || PendingExternalCommandCount() > 0)
        ran += trv::GetDispatcher().Pump();
    for (std::thread& thread : threads)
        thread.join();
    // A call still queued would be counted here and push the total above 40.
    ran += trv::GetDispatcher().Pump();

    EXPECT_EQ(ran, kThreads * kPerThread);
    EXPECT_EQ(DeactivatedFlags(), std::vector<int>(kThreads * kPerThread, 1));
    EXPECT_EQ(document->updates.size(), static_cast<std::size_t>(kThreads * kPerThread));
    EXPECT_EQ(PendingExternalCommandCount(), 0);
}

} // namespace
