#pragma once

// What the queue tests share: a program folder whose trace log is on, the main thread's pump.

#include "KLV/Trace.h"
#include "QueuePeer.h"
#include "TempFolder.h"
#include "platform/Dispatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace trv::test {

class TracedQueueTest : public ::testing::Test
{
  protected:
    TracedQueueTest()
    {
        program.Write("Config.ini", "[LOG]\nLevel=3\n");
        trv::ResetTrace();
    }
    ~TracedQueueTest() override { trv::ResetTrace(); }

    static std::string TraceText()
    {
        trv::FlushTrace();
        return ReadFileBytes(trv::GetTraceLogPath());
    }

    // Runs the main thread's posted calls until `done` holds; false after 10 s without.
    static bool PumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            trv::GetDispatcher().Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    ProgramFolder program{"trv_queue"};
};

} // namespace trv::test
