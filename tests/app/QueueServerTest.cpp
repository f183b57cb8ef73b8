// The planner answers other programs through the machine's queue: the test client, a process of
// its own, puts its requests into the planner's queue and the program itself, started by the
// test, answers each in the client's queue, in order. The program answers on a queue of this
// test's own (TREVANTOR_QUEUE), so that runs beside it do not hold or take its requests.

#include "BatchCompany.h"
#include "platform/Dispatcher.h"
#include "platform/Process.h"
#include "services/MSMQApiWrapper.h"
#include "services/MSMQEventCmdTarget.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mqueue.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class QueueServerTest : public BatchCompanyTest
{
  protected:
    // The program's environment: a window off screen, answering on this test's queue.
    static std::string ProgramQueue()
    {
        return "QT_QPA_PLATFORM=offscreen TREVANTOR_QUEUE=" + ServerQueue();
    }
};

TEST_F(QueueServerTest, TheProgramAnswersAClientInOrderThroughItsQueue)
{
    SetKey("Config.ini", "LOG", "Level", "2");
    // The requests wait in the planner's queue until the program takes them.
    ASSERT_GE(CMSMQApiWrapper(ServerQueue()).CreateServerQueue(), 0);
    const std::vector<std::string> client{
        TRV_QUEUE_CLIENT,
        ServerQueue(),
        "/trv-" + std::to_string(::getpid()) + "-planner",
        "120000",
        "120000",
        "2",
        "anything\t0\t0\t666",
        "NOSUCH\t1\t0\t1\t1", // outputs asked for: no answer
        "NOSUCH\t1\t0\t1",
    };
    auto answers = std::async(std::launch::async, [&client] {
        std::string printed;
        trv::CaptureProcessOutput(client, printed);
        return printed;
    });

    std::string printed;
    EXPECT_EQ(RunProgram(ProgramQueue(), "/BATCH /ACME / / /G3 /Morning.opt", printed), 0)
        << printed;
    EXPECT_EQ(answers.get(), "0\tCONEXION CON TREVANTOR OK\n0\tPEDIDO DESCONOCIDO\nextra\n");
    const std::string trace = trv::test::ReadFileBytes(program.File("Traces/Trevantor.log"));
    EXPECT_THAT(trace,
                ::testing::ContainsRegex("Cola " + ServerQueue() + ": creada [01], escuchando 1"));
}

// The messages waiting in the queue `name`.
long WaitingRequests(const std::string& name)
{
    const mqd_t queue = mq_open(name.c_str(), O_RDONLY | O_NONBLOCK);
    mq_attr attributes{};
    mq_getattr(queue, &attributes);
    mq_close(queue);
    return attributes.mq_curmsgs;
}

TEST_F(QueueServerTest, ASecondPlannerOfTheUserLeavesTheQueueToTheFirst)
{
    SetKey("Config.ini", "LOG", "Level", "2");
    const std::string queue = ServerQueue();
    ASSERT_GE(CMSMQApiWrapper(queue).CreateServerQueue(), 0);
    // The first planner: it takes one request and waits for its main thread, this one, which
    // does not serve it while the program runs; the others wait in the queue.
    std::vector<std::string> firstTook;
    CMSMQEventCmdTarget first([&firstTook](const std::string& body) { firstTook.push_back(body); });
    ASSERT_TRUE(first.StartListening(queue));
    CMSMQApiWrapper sender(queue);
    for (const char* request : {"r1", "r2", "r3"})
        ASSERT_EQ(sender.SendQueueMessage(queue, "", request), 0);
    while (WaitingRequests(queue) != 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::string printed;
    EXPECT_EQ(RunProgram(ProgramQueue(), "/BATCH /ACME / / /G3 /Morning.opt", printed), 0)
        << printed;
    EXPECT_EQ(WaitingRequests(queue), 2);
    const std::string trace = trv::test::ReadFileBytes(program.File("Traces/Trevantor.log"));
    EXPECT_THAT(trace, ::testing::ContainsRegex("Cola " + queue + ": creada [01], escuchando 0"));
    EXPECT_THAT(trace, ::testing::HasSubstr("No se escucha la cola " + queue +
                                            ": ya la atiende otro planificador de este usuario"));
    // The first still answers them all.
    for (int pumps = 0; firstTook.size() < 3 && pumps < 10000; ++pumps) {
        trv::GetDispatcher().Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(firstTook, (std::vector<std::string>{"r1", "r2", "r3"}));
}

} // namespace
