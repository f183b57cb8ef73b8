#pragma once

// What the queue tests share: a program folder whose trace log is on, the main thread's pump,
// and the test programs: the client in a second process and our listener process.

#include "KLV/Trace.h"
#include "QueuePeer.h"
#include "TempFolder.h"
#include "platform/Dispatcher.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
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

    // Runs the main thread's posted calls until `done` holds; false after a minute without (a
    // sanitized process may take many seconds to start on a loaded machine).
    static bool PumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            trv::GetDispatcher().Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // The client program sending `requests` to `server`, in a second process; its printed
    // answers come with the future. It waits a minute for the first answer and `waitMilliseconds`
    // for each next one.
    static std::future<std::string> StartClient(const std::string& server, const std::string& reply,
                                                int waitMilliseconds, int expected,
                                                const std::vector<std::string>& requests)
    {
        std::vector<std::string> arguments{
            TRV_QUEUE_CLIENT,        server, reply, "60000", std::to_string(waitMilliseconds),
            std::to_string(expected)};
        arguments.insert(arguments.end(), requests.begin(), requests.end());
        return std::async(std::launch::async, [arguments] {
            std::string printed;
            trv::CaptureProcessOutput(arguments, printed);
            return printed;
        });
    }

    ProgramFolder program{"trv_queue"};
};

} // namespace trv::test
