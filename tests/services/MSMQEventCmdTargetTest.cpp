// The listener: requests from a second process reach the main thread one at a time and in
// order, bad input is traced and dropped, and stopping never waits for the main thread.

#include "services/MSMQEventCmdTarget.h"

#include "QueueTestSupport.h"
#include "platform/Text.h"
#include "services/MSMQApiWrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using trv::test::AnswerText;
using trv::test::OwnQueueName;
using trv::test::ReplyAddress;
using trv::test::ScopedQueue;
using trv::test::WaitingMessages;

// Takes the next message of `queue` within 10 s; empty when none came.
std::optional<std::string> TakeMessage(const std::string& name)
{
    const mqd_t queue = mq_open(name.c_str(), O_RDONLY);
    if (queue == static_cast<mqd_t>(-1))
        return std::nullopt;
    mq_attr attributes{};
    mq_getattr(queue, &attributes);
    // mq_timedreceive fails when the buffer is smaller than the queue's message size, even for a
    // short message, so the size is taken from the queue.
    std::string buffer(static_cast<std::size_t>(attributes.mq_msgsize), '\0');
    timespec deadline{};
    // The deadline is an absolute time on the realtime clock, not a duration, so the 10 s are
    // added to the present time.
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 10;
    const ssize_t size = mq_timedreceive(queue, buffer.data(), buffer.size(), nullptr, &deadline);
    mq_close(queue);
    if (size < 0)
        return std::nullopt;
    // The buffer has the size of the largest message, so it is cut to the bytes that arrived.
    return buffer.substr(0, static_cast<std::size_t>(size));
}

// Joins a server queue, a reply queue and a listener whose handler is Receive. The handler runs
// when a test pumps the main thread, so the vectors it fills are read and cleared without a lock.
class MSMQEventCmdTargetTest : public trv::test::TracedQueueTest
{
  protected:
    // The stand-in handler: records each request with the messages still waiting behind it,
    // checks it runs on the main thread, and answers it.
    void Receive(const std::string& request)
    {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        received.push_back(request);
        // The request in hand has already left the queue, so this counts those behind it.
        waitingBehind.push_back(WaitingMessages(server.Name()));
        sendResults.push_back(
            transport.SendQueueMessage(ReplyAddress(request), "", AnswerText(request)));
    }

    const std::thread::id mainThread = std::this_thread::get_id();
    ScopedQueue server{OwnQueueName("server"), CMSMQApiWrapper::kMaxMessages,
                       CMSMQApiWrapper::kMaxMessageBytes};
    ScopedQueue reply{OwnQueueName("reply")};
    // Takes its name from server, which therefore has to be declared before it.
    CMSMQApiWrapper transport{server.Name()};
    std::vector<std::string> received;
    std::vector<long> waitingBehind;
    std::vector<int> sendResults;
    // Declared last and so destroyed first: the handler uses the members above, which must outlive
    // the listener.
    CMSMQEventCmdTarget listener{[this](const std::string& request) { Receive(request); }};
};

TEST_F(MSMQEventCmdTargetTest, TenRequestsOfAnotherProcessAreAnsweredInArrivalOrder)
{
    std::vector<std::string> requests;
    std::string expected;
    for (int index = 0; index < 10; ++index) {
        // The request starts with its own name here; the client puts its reply queue in front, as
        // the check on received[3] shows.
        requests.push_back("r" + std::to_string(index) + "\t0\t0\t666");
        expected += "answered\tr" + std::to_string(index) + "\n";
    }
    const std::string clientReply = OwnQueueName("client");
    auto client = StartClient(server.Name(), clientReply, 60000, 10, requests);
    // All ten wait before anyone listens: each is then taken only after the one before it was
    // handled on the main thread.
    ASSERT_TRUE(PumpUntil([&] { return WaitingMessages(server.Name()) == 10; }));
    ASSERT_TRUE(listener.StartListening(server.Name()));
    // The client runs in another process and waits for its answers, so the main thread has to keep
    // pumping until it has finished.
    ASSERT_TRUE(PumpUntil(
        [&] { return client.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(client.get(), expected + "extra\n");
    // The first request is handled with 9 still in the queue, the next with 8. A listener that
    // read ahead would make these numbers fall faster.
    EXPECT_EQ(waitingBehind, (std::vector<long>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    ASSERT_EQ(received.size(), 10u);
    // Besides the order, this shows that the body reaches the handler whole, tabs included.
    EXPECT_EQ(received[3], clientReply + "\tr3\t0\t0\t666");
}

TEST_F(MSMQEventCmdTargetTest, BadInputIsTracedAndTheNextRequestStillAnswered)
{
    const ScopedQueue full(OwnQueueName("full"), 1, 64);
    ASSERT_TRUE(full.Send("waiting"));
    // The answer "answered\tc" has 10 bytes and the queue takes 8, so the request is received but
    // its answer cannot be sent.
    const ScopedQueue small(OwnQueueName("small"), 1, 8);
    const std::string missing = OwnQueueName("nobody");
    // Long bodies whose answer stays short: the text is in their third field.
    const std::string head = reply.Name() + "\tlong\t";
    // Exactly 4,095 characters, the longest body accepted; the row that adds one more is dropped.
    const std::string wide = head + std::string(4095 - head.size(), 'x');
    // The limit counts characters and not bytes. The head is plain ASCII and each added letter is
    // one character in two bytes, so a limit on bytes would refuse this body.
    std::string twoByte = head;
    while (trv::Length(twoByte) < CMSMQEventCmdTarget::kMaxBodyCharacters)
        twoByte += "\xC3\xB1"; // 4,095 characters in over 8,000 bytes

    struct Case
    {
        const char* what;
        std::string body;
        std::optional<std::string> received; // what the handler gets; none when dropped
        int sent;                            // the handler's answer
        std::string traced;
    };
    // Bad reply addresses still reach the handler and fail when the answer is sent, while bodies
    // that are too long never reach it. The Windows-1252 byte F1 arrives as the UTF-8 pair C3 B1.
    // In the last row the explicit length 5 keeps the NUL and what follows in the message, and the
    // handler gets the part before it.
    const Case cases[] = {
        {"missing reply queue", missing + "\ta\t0\t0\t666", missing + "\ta\t0\t0\t666", -1,
         "cola " + missing + ": No such file"},
        {"full reply queue", full.Name() + "\tb", full.Name() + "\tb", -1, "la cola está llena"},
        {"reply queue too small", small.Name() + "\tc", small.Name() + "\tc", -1, "no cabe"},
        {"reply address without /", "REPLY\td\t0\t0\t666", "REPLY\td\t0\t0\t666", -1,
         "cola REPLY: no es un nombre de cola"},
        {"5,000 characters", head + std::string(5000 - head.size(), 'y'), std::nullopt, 0,
         "descartado: más de 4095 caracteres"},
        {"4,096 characters", wide + "z", std::nullopt, 0, "descartado"},
        {"4,095 characters", wide, wide, 0, ""},
        {"4,095 two-byte characters", twoByte, twoByte, 0, ""},
        {"Windows-1252",
         reply.Name() + "\tPe\xF1"
                        "a\t0",
         reply.Name() + "\tPe\xC3\xB1"
                        "a\t0",
         0, ""},
        {"ends at a NUL", reply.Name() + std::string("\te\0\tf", 5), reply.Name() + "\te", 0, ""},
    };
    // One listener serves all rows, so each row also shows that the one before it did no lasting
    // harm.
    ASSERT_TRUE(listener.StartListening(server.Name()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        received.clear();
        sendResults.clear();
        ASSERT_TRUE(server.Send(c.body));
        // A good request follows each case as a marker. Requests are handled in order, so once it
        // has arrived the case before it was either handled or dropped, and a drop needs no
        // waiting time to be proved.
        ASSERT_TRUE(server.Send(reply.Name() + "\tnext"));
        ASSERT_TRUE(PumpUntil(
            [&] { return !received.empty() && received.back() == reply.Name() + "\tnext"; }));
        std::vector<std::string> expected;
        std::vector<int> results;
        // A dropped body leaves no trace in received or sendResults, so the marker is then the
        // sole entry in both.
        if (c.received) {
            expected.push_back(*c.received);
            results.push_back(c.sent);
        }
        expected.push_back(reply.Name() + "\tnext");
        results.push_back(0);
        EXPECT_EQ(received, expected);
        EXPECT_EQ(sendResults, results);
        // An answer lies in the reply queue only where sending worked. It has to be taken out
        // before the marker's answer, which would otherwise be read in its place.
        if (c.received && c.sent == 0) {
            EXPECT_EQ(TakeMessage(reply.Name()), AnswerText(*c.received));
        }
        EXPECT_EQ(TakeMessage(reply.Name()), "answered\tnext");
        if (!c.traced.empty()) {
            EXPECT_NE(TraceText().find(c.traced), std::string::npos) << TraceText();
        }
    }
}

TEST_F(MSMQEventCmdTargetTest, StoppingLetsTheQueueGoAndAbandonsAWaitingRequest)
{
    for (const bool requestWaiting : {false, true}) {
        SCOPED_TRACE(requestWaiting ? "a request waits for the main thread" : "idle");
        ASSERT_TRUE(listener.StartListening(server.Name()));
        if (requestWaiting) {
            ASSERT_TRUE(server.Send(reply.Name() + "\twaits"));
            // Taken, and left waiting: nobody pumps the main thread's calls.
            while (WaitingMessages(server.Name()) != 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // This runs on the main thread, the very one the waiting request needs. If stopping waited
        // for that request to be handled, neither would ever finish.
        listener.StopListening();
        EXPECT_FALSE(listener.IsListening());
        // Runs whatever is still queued for the main thread, to show that an abandoned request is
        // not delivered late.
        trv::GetDispatcher().Pump();
        EXPECT_TRUE(received.empty());
        // Nobody reads the queue any more, and it is free for the next listener.
        ASSERT_TRUE(server.Send(reply.Name() + "\tafter"));
        EXPECT_EQ(WaitingMessages(server.Name()), 1);
        // Takes the message sent after the stop, so the second round starts with an empty queue.
        // It is destroyed at the end of the round, before the first listener starts again.
        CMSMQEventCmdTarget next([](const std::string&) {});
        EXPECT_TRUE(next.StartListening(server.Name()));
        ASSERT_TRUE(PumpUntil([&] { return WaitingMessages(server.Name()) == 0; }));
    }
    EXPECT_NE(TraceText().find("Mensaje 7025 abandonado sin respuesta"), std::string::npos);
    // Neither round sent an answer, not even for the request that had been taken from the queue.
    EXPECT_EQ(WaitingMessages(reply.Name()), 0);
}

TEST_F(MSMQEventCmdTargetTest, ASecondListenerOfTheQueueDoesNotReadIt)
{
    ASSERT_TRUE(listener.StartListening(server.Name()));
    std::vector<std::string> taken;
    CMSMQEventCmdTarget second([&taken](const std::string& body) { taken.push_back(body); });
    EXPECT_FALSE(second.StartListening(server.Name()));
    // HeldElsewhere tells this refusal apart from others; for the listener that holds the queue it
    // stays false.
    EXPECT_TRUE(second.HeldElsewhere());
    EXPECT_FALSE(listener.HeldElsewhere());
    EXPECT_NE(TraceText().find("No se escucha la cola " + server.Name() +
                               ": ya la atiende otro planificador de este usuario"),
              std::string::npos);
    for (int index = 0; index < 3; ++index)
        ASSERT_TRUE(server.Send(reply.Name() + "\tr" + std::to_string(index)));
    // All three requests reach the first listener, so the refused one did not take a share of
    // them.
    ASSERT_TRUE(PumpUntil([&] { return received.size() == 3; }));
    EXPECT_TRUE(taken.empty());
}

TEST_F(MSMQEventCmdTargetTest, ListensOnlyToAnExistingQueueOfThisUserAlone)
{
    // Mode 0622 lets the group and others write to the queue, which is enough for the listener to
    // refuse it although this user owns it.
    const ScopedQueue shared(OwnQueueName("shared"), 1, 64, 0622);
    struct Case
    {
        std::string queue;
        bool listens;
    };
    const Case cases[] = {
        {OwnQueueName("nobody"), false},
        {shared.Name(), false},
        {server.Name(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue);
        // The same listener is used for all rows, so the last one also shows that two refusals do
        // not keep it from starting later.
        EXPECT_EQ(listener.StartListening(c.queue), c.listens);
        EXPECT_EQ(listener.IsListening(), c.listens);
    }
    EXPECT_NE(TraceText().find("No se escucha la cola " + shared.Name() +
                               ": no es privada de este usuario"),
              std::string::npos);
}

} // namespace
