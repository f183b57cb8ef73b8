// The planner's side of the machine's queues: the server queue it creates and the answers it
// sends to its clients' queues.

#include "services/MSMQApiWrapper.h"

#include "QueueTestSupport.h"

#include <gtest/gtest.h>

#include <mqueue.h>
#include <string>
#include <sys/stat.h>

namespace {

using trv::test::OwnQueueName;
using trv::test::ScopedQueue;

class MSMQApiWrapperTest : public trv::test::TracedQueueTest
{
};

TEST_F(MSMQApiWrapperTest, CreatesTheServerQueueOnceForThisUserAlone)
{
    const std::string name = OwnQueueName("server");
    // A POSIX queue outlives the process that made it. One left by an earlier run would make the
    // first creation below return 1 instead of 0.
    mq_unlink(name.c_str());
    // Adopt takes on the name without creating the queue, since creating it is the wrapper's part
    // here.
    const ScopedQueue removed(name, ScopedQueue::Adopt{});
    const CMSMQApiWrapper wrapper(name);
    // A umask that would take the owner's own writing away changes nothing.
    const mode_t previous = ::umask(0277);
    EXPECT_EQ(wrapper.CreateServerQueue(), 0);
    ::umask(previous);
    EXPECT_EQ(wrapper.CreateServerQueue(), 1);

    const mqd_t queue = mq_open(name.c_str(), O_RDONLY);
    ASSERT_NE(queue, static_cast<mqd_t>(-1));
    struct stat status = {};
    // On Linux a queue descriptor is a file descriptor, so fstat can give the mode and the owner.
    ASSERT_EQ(fstat(queue, &status), 0);
    mq_attr attributes{};
    ASSERT_EQ(mq_getattr(queue, &attributes), 0);
    mq_close(queue);
    // Under the umask 0277 a plain creation with mode 0600 would end up as 0400, so the mode has
    // to be set independently of the umask.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(status.st_uid, ::geteuid());
    EXPECT_EQ(attributes.mq_maxmsg, CMSMQApiWrapper::kMaxMessages);
    EXPECT_EQ(attributes.mq_msgsize, CMSMQApiWrapper::kMaxMessageBytes);

    // A queue name is one slash followed by a name without further slashes; each of these breaks
    // that.
    for (const char* bad : {"", "/", "TrevantorServer", "/a/b"})
        EXPECT_EQ(CMSMQApiWrapper(bad).CreateServerQueue(), -1) << bad;
    EXPECT_EQ(CMSMQApiWrapper().ServerQueue(), "/TrevantorServer");
}

TEST_F(MSMQApiWrapperTest, SendsWithoutWaitingOrRefusesWithATrace)
{
    const ScopedQueue open(OwnQueueName("open"));
    // Room for a single message, which the next line uses up, so another send finds the queue
    // full.
    const ScopedQueue full(OwnQueueName("full"), 1, 64);
    ASSERT_TRUE(full.Send("waiting"));
    // Messages may have 4 bytes here, too few for the 6 of "answer".
    const ScopedQueue small(OwnQueueName("small"), 1, 4);
    struct Case
    {
        std::string destination;
        int result;
        const char* traced;
    };
    const Case cases[] = {
        {open.Name(), 0, nullptr},
        {OwnQueueName("nobody"), -1, "No such file"},
        {full.Name(), -1, "la cola está llena"},
        {small.Name(), -1, "la respuesta no cabe"},
        {"REPLY", -1, "no es un nombre de cola"},
        {"/a/b", -1, "no es un nombre de cola"},
    };
    CMSMQApiWrapper wrapper(OwnQueueName("server"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        EXPECT_EQ(wrapper.SendQueueMessage(c.destination, "label", "answer"), c.result);
        if (c.traced != nullptr) {
            EXPECT_NE(TraceText().find("cola " + c.destination + ": " + c.traced),
                      std::string::npos)
                << TraceText();
        }
    }
    // The accepted answer is in its queue, and the refused one left the full queue with its first
    // message alone.
    EXPECT_EQ(trv::test::WaitingMessages(open.Name()), 1);
    EXPECT_EQ(trv::test::WaitingMessages(full.Name()), 1);
}

} // namespace
