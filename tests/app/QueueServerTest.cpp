// The planner answers other programs through the machine's queue: the test client, a process of
// its own, puts its requests into the planner's queue and the program itself, started by the
// test, answers each in the client's queue, in order.

#include "BatchCompany.h"
#include "platform/Process.h"
#include "services/MSMQApiWrapper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using QueueServerTest = BatchCompanyTest;

TEST_F(QueueServerTest, TheProgramAnswersAClientInOrderThroughItsQueue)
{
    SetKey("Config.ini", "LOG", "Level", "2");
    // The requests wait in the planner's queue until the program takes them.
    ASSERT_GE(CMSMQApiWrapper().CreateServerQueue(), 0);
    const std::vector<std::string> client{
        TRV_QUEUE_CLIENT,
        CMSMQApiWrapper::kServerQueueName,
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
    EXPECT_EQ(RunProgram("QT_QPA_PLATFORM=offscreen", "/BATCH /ACME / / /G3 /Morning.opt", printed),
              0)
        << printed;
    EXPECT_EQ(answers.get(), "0\tCONEXION CON TREVANTOR OK\n0\tPEDIDO DESCONOCIDO\nextra\n");
    const std::string trace = trv::test::ReadFileBytes(program.File("Traces/Trevantor.log"));
    EXPECT_THAT(trace,
                ::testing::ContainsRegex("Cola /TrevantorServer: creada [01], escuchando 1"));
}

} // namespace
