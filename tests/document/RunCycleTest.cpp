#include "RunDocumentFixture.h"
#include "platform/Dispatcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

namespace {

std::ptrdiff_t ProcessThreads()
{
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                         std::filesystem::directory_iterator());
}

} // namespace

// Play, pause, resume and stop, again and again, on the headless dispatcher the test pumps: no
// worker, engine or thread is left behind, and no call of a worker is lost.
TEST_F(RunDocumentTest, TwoHundredCyclesOfPlayPauseResumeAndStopLeaveNoThread)
{
    auto document = Open();
    document->SetAskUser(false);
    trv::Dispatcher* queued = trv::InstallDispatcher(nullptr);
    std::ptrdiff_t threadsAfterFirst = 0;
    for (int cycle = 0; cycle < 200; ++cycle) {
        SCOPED_TRACE(cycle);
        document->OnPlay();
        ASSERT_TRUE(document->HasOptimiserThread());
        document->OnPlay();
        ASSERT_TRUE(document->IsPaused());
        document->OnPlay();
        ASSERT_FALSE(document->IsPaused());
        document->StopStop();
        ASSERT_FALSE(document->HasOptimiserThread());
        ASSERT_EQ(document->Engine(), nullptr);
        // Every cycle's two posted commands run: started, then ended.
        const int before = static_cast<int>(views.calls.size());
        EXPECT_GE(trv::GetDispatcher().Pump(), 2);
        EXPECT_GT(static_cast<int>(views.calls.size()), before);
        if (cycle == 0)
            threadsAfterFirst = ProcessThreads();
    }
    // A thread still ending when the first cycle was counted may be gone by now; none may
    // have been added.
    EXPECT_LE(ProcessThreads(), threadsAfterFirst);
    trv::InstallDispatcher(queued);
}

// A second plan of the same data opened in the same process, and a second play of the same
// document after its stop, whatever the first left behind, build the same first gene: same
// seed, same plan.
TEST_F(RunDocumentTest, ASecondPlanOfTheSameDataBuildsTheSameFirstGene)
{
    trv::Dispatcher* queued = trv::InstallDispatcher(nullptr);
    std::vector<std::vector<unsigned short>> firsts;
    std::vector<float> costs;
    for (int run = 0; run < 2; ++run) {
        auto document = Open();
        document->SetAskUser(false);
        for (int play = 0; play < 2; ++play) {
            SCOPED_TRACE(testing::Message() << "document " << run << " play " << play);
            document->OnPlay();
            CTrevantorEngine* engine = document->Engine();
            ASSERT_NE(engine, nullptr);
            const TGen& first = *engine->GetFirstGene();
            firsts.emplace_back(first.GetItems(), first.GetItems() + first.GetLength());
            costs.push_back(first.GetCoste());
            document->StopStop();
            trv::GetDispatcher().Pump();
        }
        document.reset();
    }
    for (std::size_t k = 1; k < firsts.size(); ++k) {
        EXPECT_EQ(firsts[0], firsts[k]) << k;
        EXPECT_EQ(costs[0], costs[k]) << k;
    }
    trv::InstallDispatcher(queued);
}
