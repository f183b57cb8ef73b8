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

// A listener process of ours, ended with the object whatever the test's way out.
class ListenerProcess
{
  public:
    ListenerProcess(const std::string& queue, const std::string& marker)
    {
        std::vector<std::string> arguments{TRV_QUEUE_LISTENER, queue};
        if (!marker.empty())
            arguments.push_back(marker);
        m_id = trv::SpawnProcess(arguments, {});
    }
    ~ListenerProcess()
    {
        if (m_id <= 0)
            return;
        trv::TerminateProcess(m_id);
        trv::WaitForProcess(m_id, 10000);
    }
    ListenerProcess(const ListenerProcess&) = delete;
    ListenerProcess& operator=(const ListenerProcess&) = delete;

    int Id() const { return m_id; }
    // Killed at once, as a crash would end it; its exit code.
    int Kill()
    {
        ::kill(m_id, SIGKILL);
        int exitCode = -1;
        trv::WaitForProcess(m_id, 10000, &exitCode);
        m_id = -1;
        return exitCode;
    }

  private:
    int m_id = -1;
};

class QueueKillTest : public trv::test::TracedQueueTest
{
  protected:
    ScopedQueue server{OwnQueueName("server"), ScopedQueue::Adopt{}};
};

TEST_F(QueueKillTest, WaitingRequestsOutliveAListenerKilledWhileItHoldsOne)
{
    mq_unlink(server.Name().c_str());
    ASSERT_EQ(CMSMQApiWrapper(server.Name()).CreateServerQueue(), 0);
    auto client = StartClient(server.Name(), OwnQueueName("client"), 5000, 3,
                              {"first\t0\t0\t666", "second\t0\t0\t666", "third\t0\t0\t666"});
    ASSERT_TRUE(PumpUntil([&] { return WaitingMessages(server.Name()) == 3; }));

    const std::string marker = program.File("holding");
    {
        ListenerProcess holding(server.Name(), marker);
        ASSERT_GT(holding.Id(), 0);
        ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(marker); }));
        EXPECT_EQ(WaitingMessages(server.Name()), 2);
        EXPECT_EQ(holding.Kill(), 128 + SIGKILL);
    }
    EXPECT_EQ(WaitingMessages(server.Name()), 2);

    const ListenerProcess next(server.Name(), "");
    ASSERT_GT(next.Id(), 0);
    EXPECT_EQ(client.get(), "answered\tsecond\nanswered\tthird\ntimeout\n");
    EXPECT_EQ(WaitingMessages(server.Name()), 0);
}

} // namespace
