// The queue belongs to the machine, not to the planner: requests sent while nobody listens, or
// still waiting when the listening process is killed, are answered by the next one. The request
// the killed process held is lost, and the client's own time-out ends its wait for it.

#include "QueueTestSupport.h"
#include "services/MSMQApiWrapper.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace {

using trv::test::OwnQueueName;
using trv::test::ScopedQueue;
using trv::test::WaitingMessages;

class QueueKillTest : public trv::test::TracedQueueTest
{
  protected:
    int StartListener(const std::string& marker = "")
    {
        std::vector<std::string> arguments{TRV_QUEUE_LISTENER, server.Name()};
        if (!marker.empty())
            arguments.push_back(marker);
        return trv::SpawnProcess(arguments, {});
    }

    ScopedQueue server{OwnQueueName("server"), ScopedQueue::Adopt{}};
};

TEST_F(QueueKillTest, WaitingRequestsOutliveAListenerKilledWhileItHoldsOne)
{
    mq_unlink(server.Name().c_str());
    ASSERT_EQ(CMSMQApiWrapper(server.Name()).CreateServerQueue(), 0);
    auto client = StartClient(server.Name(), OwnQueueName("client"), 10000, 3,
                              {"first\t0\t0\t666", "second\t0\t0\t666", "third\t0\t0\t666"});
    ASSERT_TRUE(PumpUntil([&] { return WaitingMessages(server.Name()) == 3; }));

    const std::string marker = program.File("holding");
    const int holding = StartListener(marker);
    ASSERT_GT(holding, 0);
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(marker); }));
    EXPECT_EQ(WaitingMessages(server.Name()), 2);
    ::kill(holding, SIGKILL);
    int exitCode = 0;
    ASSERT_TRUE(trv::WaitForProcess(holding, 10000, &exitCode));
    EXPECT_EQ(exitCode, 128 + SIGKILL);
    EXPECT_EQ(WaitingMessages(server.Name()), 2);

    const int next = StartListener();
    ASSERT_GT(next, 0);
    EXPECT_EQ(client.get(), "answered\tsecond\nanswered\tthird\ntimeout\n");
    trv::TerminateProcess(next);
    trv::WaitForProcess(next, 10000);
    EXPECT_EQ(WaitingMessages(server.Name()), 0);
}

} // namespace
