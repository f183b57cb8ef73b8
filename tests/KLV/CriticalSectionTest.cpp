/*
 * Checks the step critical section that lets an editing thread wait for the optimiser's generation
 * step. A fake engine supplies a real lock and two observable stop flags, and TraceCapture
 * collects the messages. The tests cover nesting, unmatched calls, waiting on another thread, the
 * program-wide section and engine, and release during an exception. Tests that register an engine
 * must clear it again, because that pointer is shared by the whole program and the engine is a
 * local object.
 */
#include "KLV/CriticalSection.h"

#include "TraceCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Stands in for the optimiser's engine: a recursive step lock and two population stop flags.
class FakeEngine : public IStepLockEngine
{
  public:
    void EnterGenerationStep() override { stepLock.lock(); }
    void LeaveGenerationStep() override { stepLock.unlock(); }
    void SetPopulationStopFlags(int value) override
    {
        currentStop.store(value);
        nextStop.store(value);
    }
    bool EntraPausa() override { return false; }
    void SalePausa(bool) override {}

    // Recursive, so a thread that already holds the lock can take it again in a nested entry.
    std::recursive_mutex stepLock;
    // Atomic because one thread sets the flags while another polls them.
    std::atomic<int> currentStop{0};
    std::atomic<int> nextStop{0};
};

TEST(CriticalSectionTest, NestedEntriesCountAndTrace)
{
    TraceCapture trace(2);
    FakeEngine engine;
    TCriticalSection section;
    std::vector<int> counts{section.GetSections()};
    section.EnterStepFunc(&engine, "A::Outer");
    counts.push_back(section.GetSections());
    section.EnterStepFunc(&engine, "A::Inner");
    counts.push_back(section.GetSections());
    EXPECT_EQ(section.LeaveStepFunc("A::Inner"), 0);
    counts.push_back(section.GetSections());
    section.LeaveStepFunc("A::Outer");
    counts.push_back(section.GetSections());
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 2, 1, 0}));

    // The lock is free again: another thread can take it at once.
    std::thread other([&] {
        // Tried from a second thread on purpose: on the owning thread a recursive mutex would let
        // try_lock succeed even if an entry were still held.
        EXPECT_TRUE(engine.stepLock.try_lock());
        engine.stepLock.unlock();
    });
    other.join();

    EXPECT_EQ(trace.Messages(),
              (std::vector<std::string>{
                  "A::Outer=>Antes del EnterCriticalSection tengo 0 sections",
                  "A::Outer=>Tenia 0 sections y despues del ENTER tengo 1 sections",
                  "A::Inner=>Antes del EnterCriticalSection tengo 1 sections",
                  "A::Inner=>Tenia 1 sections y despues del ENTER tengo 2 sections",
                  "A::Inner=>Antes del LeaveCriticalSection tengo 2 sections",
                  "A::Inner=>Tenia 2 sections y despues del LEAVE tengo 1 sections",
                  "A::Outer=>Antes del LeaveCriticalSection tengo 1 sections",
                  "A::Outer=>Tenia 1 sections y despues del LEAVE tengo 0 sections",
              }));
}

TEST(CriticalSectionTest, NoEngineAndUnbalancedLeavesDoNothing)
{
    TraceCapture trace(3);
    FakeEngine engine;
    TCriticalSection section;
    section.EnterStepFunc(nullptr, "A::NoEngine");
    EXPECT_EQ(section.LeaveStepFunc("A::Unbalanced"), 0);
    EXPECT_EQ(section.GetSections(), 0);

    // A thread that holds no entry cannot release the holder's lock.
    section.EnterStepFunc(&engine, "A::Holder");
    // The leave comes from a thread that never entered, while the main thread still holds its
    // entry; the count must stay at 1.
    std::thread other([&] { section.LeaveStepFunc("B::NotHolder"); });
    other.join();
    EXPECT_EQ(section.GetSections(), 1);
    section.LeaveStepFunc("A::Holder");
    EXPECT_EQ(section.GetSections(), 0);

    const std::vector<std::string> messages = trace.Messages();
    // Only the holder's own calls leave a trace: two messages for its enter and two for its leave.
    // The entry without an engine, the unbalanced leave and the other thread's leave add none.
    ASSERT_EQ(messages.size(), 4u);
    for (const std::string& message : messages)
        EXPECT_EQ(message.rfind("A::Holder=>", 0), 0u) << message;
}

TEST(CriticalSectionTest, WaitingRaisesTheStopFlagsUntilTheLockIsHeld)
{
    TraceCapture trace(2);
    FakeEngine engine;
    TCriticalSection section;
    engine.stepLock.lock(); // the optimiser's worker runs a generation step

    std::atomic<bool> entered{false};
    // Starts at -1, so a value that was never stored cannot pass for the expected 0.
    std::atomic<int> flagsSeenInside{-1};
    std::thread editor([&] {
        section.EnterStepFunc(&engine, "CDlg::OnEdit");
        entered = true;
        // A sum of 0 means that both flags were already lowered when EnterStepFunc returned, not
        // later at the leave.
        flagsSeenInside = engine.currentStop + engine.nextStop;
        section.LeaveStepFunc("CDlg::OnEdit");
    });

    // The deadline turns flags that are never raised into failed checks below instead of an
    // endless loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((engine.currentStop == 0 || engine.nextStop == 0) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(engine.currentStop, 1);
    EXPECT_EQ(engine.nextStop, 1);
    // The editor cannot have entered yet, because this thread still holds the step lock.
    EXPECT_FALSE(entered);

    engine.stepLock.unlock(); // the step sees the flags and ends
    editor.join();
    EXPECT_TRUE(entered);
    EXPECT_EQ(flagsSeenInside, 0);
    EXPECT_EQ(engine.currentStop, 0);
    EXPECT_EQ(engine.nextStop, 0);
    EXPECT_EQ(section.GetSections(), 0);
}

TEST(CriticalSectionTest, ProgramWideSectionAndEngine)
{
    TraceCapture trace(1);
    FakeEngine engine;
    EXPECT_EQ(trv::GetCurrentStepEngine(), nullptr);
    trv::SetCurrentStepEngine(&engine);
    trv::GetStepCriticalSection().EnterStepFunc(trv::GetCurrentStepEngine(), "A::Global");
    EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 1);
    trv::GetStepCriticalSection().LeaveStepFunc("A::Global");
    // Cleared before the local engine is destroyed, so the shared pointer does not outlive it; the
    // check for null at the start of this test also relies on other tests doing the same.
    trv::SetCurrentStepEngine(nullptr);
    EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 0);
}

TEST(CriticalSectionTest, StepLockLeftByAnExceptionLeavesNoSection)
{
    TraceCapture trace(1);
    FakeEngine engine;
    // The CStepLock objects below are given only a name, so the engine has to be registered before
    // they are built.
    trv::SetCurrentStepEngine(&engine);
    int sectionsInside = -1;
    try {
        const CStepLock outer("A::Outer");
        const CStepLock inner("A::Inner");
        sectionsInside = trv::GetStepCriticalSection().GetSections();
        // Unwinding destroys inner and then outer before the handler runs, so both entries must be
        // gone by the checks after the try block.
        throw std::runtime_error("the change failed");
    } catch (const std::runtime_error&) {
    }
    trv::SetCurrentStepEngine(nullptr);
    // Shows that both locks really were entered; without it, a count of 0 afterwards would prove
    // nothing.
    EXPECT_EQ(sectionsInside, 2);
    EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 0);
    // The generation lock went with the entries: the worker can take it again.
    std::thread worker([&] {
        EXPECT_TRUE(engine.stepLock.try_lock());
        engine.stepLock.unlock();
    });
    worker.join();
}

} // namespace
