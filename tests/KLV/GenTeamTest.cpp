#include "KLV/GenTeam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Schedule = TThreadTeam::ESchedule;

// Which member ran each iteration, and how often each member started.
struct TRecord
{
    std::vector<std::atomic<int>> runs;
    std::vector<std::atomic<int>> member;
    std::vector<std::atomic<int>> starts;

    TRecord(std::int64_t count, int size)
        : runs(static_cast<std::size_t>(count)), member(static_cast<std::size_t>(count)),
          starts(static_cast<std::size_t>(size))
    {
    }
};

void Record(const TThreadTeam& team, Schedule schedule, TRecord& record)
{
    team.For(
        schedule, static_cast<std::int64_t>(record.runs.size()),
        [&](int thread) { ++record.starts[static_cast<std::size_t>(thread)]; },
        [&](std::int64_t i, int thread) {
            ++record.runs[static_cast<std::size_t>(i)];
            record.member[static_cast<std::size_t>(i)] = thread;
        });
}

} // namespace

TEST(GenTeamTest, EveryIterationRunsOnceAndStaticBlocksAreContiguous)
{
    for (const TThreadTeam::EJoin join : {TThreadTeam::EJoin::Every, TThreadTeam::EJoin::OnTime})
        for (const int size : {1, 2, 3, 8}) {
            TThreadTeam team(size);
            team.SetJoin(join);
            const bool onTime = join == TThreadTeam::EJoin::OnTime;
            for (const std::int64_t count : {0, 1, 7, 100}) {
                for (const Schedule schedule : {Schedule::Static, Schedule::Dynamic}) {
                    SCOPED_TRACE(testing::Message()
                                 << "size " << size << ", count " << count
                                 << (schedule == Schedule::Static ? ", static" : ", dynamic")
                                 << (onTime ? ", on time" : ""));
                    TRecord record(count, size);
                    Record(team, schedule, record);
                    // On time, a member that comes late takes no part; the caller always does.
                    for (int thread = 0; thread < size; ++thread) {
                        const int starts = record.starts[static_cast<std::size_t>(thread)];
                        EXPECT_TRUE(starts == 1 || (onTime && thread > 0 && starts == 0))
                            << "member " << thread << " started " << starts << " times";
                    }
                    // The first count % size blocks are one iteration longer; each block runs
                    // on one member, the t-th on member t unless members come on time.
                    const std::int64_t base = count / size;
                    const std::int64_t longer = count % size;
                    for (std::int64_t i = 0; i < count; ++i) {
                        EXPECT_EQ(record.runs[static_cast<std::size_t>(i)], 1) << "iteration " << i;
                        const int thread = record.member[static_cast<std::size_t>(i)];
                        ASSERT_LT(thread, size);
                        if (schedule != Schedule::Static)
                            continue;
                        const std::int64_t block = i < longer * (base + 1)
                                                       ? i / (base + 1)
                                                       : longer + (i - longer * (base + 1)) / base;
                        const std::int64_t first =
                            block * base + std::min<std::int64_t>(block, longer);
                        const int blockMember = record.member[static_cast<std::size_t>(first)];
                        EXPECT_EQ(thread, blockMember) << "iteration " << i;
                        if (!onTime)
                            EXPECT_EQ(block, thread) << "iteration " << i;
                    }
                }
            }
        }
}

TEST(GenTeamTest, ALoweredEndCutsADynamicLoopAndKeepsEveryIterationBeforeIt)
{
    constexpr std::int64_t kCount = 100000;
    constexpr std::int64_t kCut = 300;
    for (const int size : {1, 3, 8}) {
        SCOPED_TRACE(size);
        TThreadTeam team(size);
        std::vector<std::atomic<int>> runs(kCount);
        std::atomic<std::int64_t> end{kCount};
        team.For(
            Schedule::Dynamic, kCount, [](int) {},
            [&](std::int64_t i, int) {
                ++runs[static_cast<std::size_t>(i)];
                if (i == kCut)
                    end = kCut;
            },
            &end);
        std::int64_t past = 0;
        for (std::int64_t i = 0; i < kCount; ++i) {
            ASSERT_LE(runs[static_cast<std::size_t>(i)], 1) << i;
            if (i <= kCut)
                ASSERT_EQ(runs[static_cast<std::size_t>(i)], 1) << i;
            else
                past += runs[static_cast<std::size_t>(i)];
        }
        // Only iterations handed out before the cut ran past it.
        EXPECT_LT(past, kCount - kCut - 1);
    }
}

TEST(GenTeamTest, LoopsOnTimeAndLoopsOfEveryMemberFollowEachOther)
{
    // Many short loops, the two ways in turn from one team: a helper that came late to one loop
    // answers a later one once, whichever way that one waits.
    TThreadTeam team(4);
    int wrong = 0;
    for (int loop = 0; loop < 2000; ++loop) {
        team.SetJoin(loop % 3 == 0 ? TThreadTeam::EJoin::Every : TThreadTeam::EJoin::OnTime);
        TRecord record(loop % 7, 4);
        Record(team, loop % 2 == 0 ? Schedule::Static : Schedule::Dynamic, record);
        for (const std::atomic<int>& runs : record.runs)
            wrong += runs != 1;
        for (const std::atomic<int>& starts : record.starts)
            wrong += starts > 1;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(GenTeamTest, TeamsOfOtherSizesAndOtherCallingThreadsShareNothing)
{
    // Two callers, each alternating team sizes, run at the same time.
    auto caller = [](int rounds, std::atomic<int>& wrong) {
        for (int round = 0; round < rounds; ++round) {
            const int size = 2 + round % 5;
            TRecord record(37, size);
            Record(TThreadTeam(size), Schedule::Dynamic, record);
            for (const std::atomic<int>& runs : record.runs)
                wrong += runs != 1;
        }
    };
    std::atomic<int> wrong{0};
    std::thread other(caller, 200, std::ref(wrong));
    caller(200, wrong);
    other.join();
    EXPECT_EQ(wrong, 0);
}

TEST(GenTeamTest, ALoopInsideAMemberRunsOnThatMemberAlone)
{
    const TThreadTeam team(4);
    std::atomic<int> innerOnOtherMembers{0};
    std::atomic<int> innerRuns{0};
    team.For(
        Schedule::Static, 4, [](int) {},
        [&](std::int64_t, int) {
            const std::thread::id outer = std::this_thread::get_id();
            team.For(
                Schedule::Dynamic, 10, [](int) {},
                [&](std::int64_t, int thread) {
                    innerOnOtherMembers += thread != 0 || std::this_thread::get_id() != outer;
                    ++innerRuns;
                });
        });
    EXPECT_EQ(innerRuns, 40);
    EXPECT_EQ(innerOnOtherMembers, 0);
}

TEST(GenTeamTest, ASlowMemberLeavesTheLastIterationsToFasterOnes)
{
    // Member 1's first iteration lasts until member 0 has run every other one, so member 1 takes
    // no other. Iterations handed out ahead (a static share) would leave member 0 short: the
    // wait gives up after 10 s and the counts show it.
    const TThreadTeam team(2);
    constexpr std::int64_t kCount = 40;
    TRecord record(kCount, 2);
    std::atomic<bool> slowStarted{false};
    std::atomic<int> fastDone{0};
    team.For(
        Schedule::Dynamic, kCount, [](int) {},
        [&](std::int64_t i, int thread) {
            if (thread == 1) {
                slowStarted = true;
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (fastDone < kCount - 1 && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
            } else {
                while (!slowStarted)
                    std::this_thread::yield();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                ++fastDone;
            }
            ++record.runs[static_cast<std::size_t>(i)];
            record.member[static_cast<std::size_t>(i)] = thread;
        });
    int onSlow = 0;
    for (std::int64_t i = 0; i < kCount; ++i) {
        EXPECT_EQ(record.runs[static_cast<std::size_t>(i)], 1) << "iteration " << i;
        onSlow += record.member[static_cast<std::size_t>(i)] == 1;
    }
    EXPECT_EQ(onSlow, 1);
}

TEST(GenTeamTest, AForkedChildOfAThreadWhoseTeamRanExitsCleanly)
{
    const TThreadTeam team(4);
    TRecord record(64, 4);
    Record(team, Schedule::Dynamic, record);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        std::exit(3); // runs this thread's thread_local destructors: the team's pool among them
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    pid_t waited = 0;
    while ((waited = ::waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (waited == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the child did not exit";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST(GenTeamTest, AHelperHeldInLoopsOnTimeStaysOutButAnswersALoopOfEveryMemberAtOnce)
{
    // The helper sleeps in each loop on time (held off its processor, as the caller sees it),
    // so it stays out longer after each: 8 ms after the first, 256 ms after the sixth. The
    // caller's iteration waits for the helper to take the other one.
    using Clock = std::chrono::steady_clock;
    TThreadTeam team(2);
    team.SetJoin(TThreadTeam::EJoin::OnTime);
    int helperLoops = 0;
    for (int loop = 0; loop < 6; ++loop) {
        std::atomic<bool> helperIn{false};
        team.For(
            Schedule::Dynamic, 2, [](int) {},
            [&](std::int64_t, int thread) {
                if (thread == 1) {
                    helperIn = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    return;
                }
                const auto giveUp = Clock::now() + std::chrono::seconds(2);
                while (!helperIn && Clock::now() < giveUp)
                    std::this_thread::yield();
            });
        helperLoops += helperIn;
    }
    ASSERT_EQ(helperLoops, 6);
    // A loop of every member waits for the helper: it comes at once, not after its stay.
    team.SetJoin(TThreadTeam::EJoin::Every);
    TRecord record(2, 2);
    const auto start = Clock::now();
    Record(team, Schedule::Static, record);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(128));
    EXPECT_EQ(record.member[1], 1);
}

TEST(GenTeamTest, HelpersAsleepBetweenLoopsAnswerEveryLoop)
{
    // The caller works alone between loops for longer than the helpers wait awake, so each loop
    // must wake them; a wake-up lost leaves a loop of every member waiting for ever.
    TThreadTeam team(4);
    int wrong = 0;
    for (int loop = 0; loop < 40; ++loop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        team.SetJoin(loop % 2 == 0 ? TThreadTeam::EJoin::Every : TThreadTeam::EJoin::OnTime);
        TRecord record(8, 4);
        Record(team, Schedule::Static, record);
        for (const std::atomic<int>& runs : record.runs)
            wrong += runs != 1;
        // Each static block of a loop of every member is its own member's.
        for (int thread = 0; loop % 2 == 0 && thread < 4; ++thread)
            wrong += record.member[static_cast<std::size_t>(2 * thread)] != thread;
    }
    EXPECT_EQ(wrong, 0);
}
