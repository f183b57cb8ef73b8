// The web service from the start-up: "WebServices" of [Enviroment options] starts it, the exit
// stops it, and the program itself answers on the port it was given.

#include "BatchCompany.h"
#include "WebServicePeer.h"
#include "app/BatchHost.h"
#include "app/TrevantorApp.h"
#include "app/WebServices.h"
#include "services/WebServiceServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Checks that the web service follows its keys in Config.ini from start-up to exit. The in-process
// tests start the application through CBatchHost and CTrevantorApp, or use CWebServices and
// ReadWebServiceSettings directly. The last two run the whole program with RunProgram on a second
// thread and talk to it over loopback sockets. Keys must be written before the start-up reads
// them, and a program in another process needs a port number the test knows beforehand, which
// FreeLoopbackPort supplies.
constexpr const char* kEnvironmentSection = "Enviroment options";

// A loopback port nobody listens on now.
int FreeLoopbackPort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // The braces zero the structure, so bind is asked for port 0 and the system picks a free port;
    // getsockname then reads back which one it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

using WebServicesStartTest = BatchCompanyTest;

TEST_F(WebServicesStartTest, TheKeyStartsTheServiceAndTheExitStopsIt)
{
    struct Case
    {
        std::optional<std::string> value; // none: the key is missing
        bool starts;
    };
    // An empty value and a missing key are separate cases: "" is a present but empty string, while
    // {} leaves the optional without a value, and the loop then deletes the key.
    const Case cases[] = {{"Si", true}, {"yes", true}, {"NO", false}, {"", false}, {{}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or("missing"));
        if (c.value)
            SetKey("Config.ini", kEnvironmentSection, "WebServices", *c.value);
        else
            trv::DeleteProfileKey(kEnvironmentSection, "WebServices", program.File("Config.ini"));
        // Port 0 lets the system choose, so the five passes never compete for a fixed number; the
        // real port has to be asked of the service.
        SetKey("Config.ini", kEnvironmentSection, "WebServicesPort", "0");
        CTrevantorApp app;
        CBatchHost host(app);
        ASSERT_EQ(host.Start({"/BATCH", "/ACME", "/", "/", "/1"}), 0);
        ASSERT_EQ(app.WebServices() != nullptr, c.starts);
        // Kept in a local because ExitInstance makes WebServices() null, and the port is still
        // needed afterwards to see that nobody listens there.
        const int port = c.starts ? app.WebServices()->Port() : 0;
        if (c.starts) {
            EXPECT_TRUE(app.WebServices()->IsRunning());
            EXPECT_TRUE(trv::test::AnswersCheckAliveWhileServing(port));
        }
        app.ExitInstance();
        EXPECT_EQ(app.WebServices(), nullptr);
        if (c.starts) {
            EXPECT_FALSE(trv::test::RawSoapClient(port).Connected());
        }
        Reset();
    }
}

TEST_F(WebServicesStartTest, LoopbackAndPort800UnlessTheConfigurationSaysOtherwise)
{
    const std::string configuration = program.File("Config.ini");
    WebServiceSettings settings = ReadWebServiceSettings(configuration);
    EXPECT_EQ(settings.address, "127.0.0.1");
    EXPECT_EQ(settings.port, 800);
    SetKey("Config.ini", kEnvironmentSection, "WebServicesAddress", "0.0.0.0");
    SetKey("Config.ini", kEnvironmentSection, "WebServicesPort", "8080");
    // The settings are a snapshot of the file at the time of the call, so the changed keys show
    // only after a second read.
    settings = ReadWebServiceSettings(configuration);
    EXPECT_EQ(settings.address, "0.0.0.0");
    EXPECT_EQ(settings.port, 8080);
}

TEST_F(WebServicesStartTest, ASecondProgramOnThePortGoesOnWithoutTheService)
{
    const int port = FreeLoopbackPort();
    SetKey("Config.ini", kEnvironmentSection, "WebServicesPort", std::to_string(port));
    // Declared before the application so that it is destroyed after it: the port stays taken for
    // the whole life of the second service.
    CWebServices first(program.File("Config.ini"));
    ASSERT_TRUE(first.Start());
    EXPECT_EQ(first.Port(), port);
    SetKey("Config.ini", kEnvironmentSection, "WebServices", "S");
    CTrevantorApp app;
    CBatchHost host(app);
    ASSERT_EQ(host.Start({"/BATCH", "/ACME", "/", "/", "/1"}), 0);
    // The key makes the service object exist even when it could not listen, so a non-null pointer
    // does not mean a running service; IsRunning tells the two apart.
    ASSERT_NE(app.WebServices(), nullptr);
    EXPECT_FALSE(app.WebServices()->IsRunning());
    EXPECT_NE(TraceText().find("No se puede escuchar en 127.0.0.1:" + std::to_string(port)),
              std::string::npos);
    EXPECT_NE(app.Document(), nullptr);
    // This answer comes from the first service, which the failed start of the second must leave
    // undisturbed.
    EXPECT_TRUE(trv::test::AnswersCheckAliveWhileServing(port));
    app.ExitInstance();
}

// The program itself, headless, answers the health check and serves its plan's tables while it
// plans, and ends cleanly.
TEST_F(WebServicesStartTest, TheProgramAnswersOnItsPortAndEndsCleanly)
{
    const int port = FreeLoopbackPort();
    SetKey("Config.ini", kEnvironmentSection, "WebServices", "Si");
    SetKey("Config.ini", kEnvironmentSection, "WebServicesPort", std::to_string(port));
    std::string printed;
    // The thread writes to printed, so this test may read it only once the run has finished.
    auto run = std::async(std::launch::async, [&] {
        return RunProgram("-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM",
                          "/BATCH /ACME / / /0.2 /Morning.opt", printed);
    });
    bool answered = false;
    // Each wait is both the pause between two tries and the check that the program still runs; if
    // it ends early the loop stops instead of polling for ever.
    while (!answered && run.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        answered = trv::test::AnswersCheckAlive(port);
    EXPECT_TRUE(answered);
    // The vehicles' table and trips lines come from the plan the running program published.
    auto asked = [port](const char* operation, const char* expected) {
        const std::string request =
            trv::test::SoapPost(trv::test::Envelope(std::string("<") + operation + "/>"));
        return trv::test::RawExchange(port, request).find(expected) != std::string::npos;
    };
    bool tableServed = false;
    bool linesServed = false;
    while (!(tableServed && linesServed) &&
           run.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        // Once an answer has held the expected text its flag stays set and that operation is not
        // asked again. Earlier tries may fail, since the service can answer before a plan is
        // published.
        tableServed = tableServed || asked("WSTrevantorGetScheduledTrucksTable", "ID");
        linesServed = linesServed || asked("WSTrevantorGetTripsLines", "Vehicle");
    }
    EXPECT_TRUE(tableServed);
    EXPECT_TRUE(linesServed);
    EXPECT_EQ(run.get(), 0) << printed;
    EXPECT_TRUE(ClosedCleanly());
    EXPECT_FALSE(trv::test::RawSoapClient(port).Connected());
}

// One client trickling a request a byte a second holds only its own worker: ten others are each
// answered meanwhile, and the slow one gets a fault at its request's deadline.
TEST_F(WebServicesStartTest, TheProgramAnswersOthersWhileOneClientTrickles)
{
    const int port = FreeLoopbackPort();
    SetKey("Config.ini", kEnvironmentSection, "WebServices", "Si");
    SetKey("Config.ini", kEnvironmentSection, "WebServicesPort", std::to_string(port));
    std::string printed;
    auto run = std::async(std::launch::async, [&] {
        return RunProgram("-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM",
                          "/BATCH /ACME / / /0.75 /Morning.opt", printed);
    });
    bool answered = false;
    while (!answered && run.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        answered = trv::test::AnswersCheckAlive(port);
    ASSERT_TRUE(answered) << printed;

    trv::test::RawSoapClient trickler(port);
    ASSERT_TRUE(trickler.Connected());
    std::string tricklerAnswer;
    // tricklerAnswer belongs to this thread until the join. Between here and the join use EXPECT,
    // not ASSERT: an early return would destroy a joinable thread and terminate the test binary.
    std::thread trickling([&] {
        const std::string request = trv::test::CheckAliveRequest();
        for (std::size_t at = 0; at < request.size() && tricklerAnswer.empty(); ++at) {
            if (!trickler.Send(request.substr(at, 1)))
                break;
            // The one-second read paces the sending and also notices an early answer. At a byte a
            // second only about ten bytes are out when the 10 s deadline comes, so the request is
            // still incomplete.
            tricklerAnswer = trickler.ReadUntilClosed(1);
        }
        tricklerAnswer += trickler.ReadUntilClosed(30);
    });
    std::vector<std::future<bool>> others;
    for (int client = 0; client < 10; ++client)
        others.push_back(
            std::async(std::launch::async, [port] { return trv::test::AnswersCheckAlive(port); }));
    // The futures are collected before the join, so a service held up by the slow client would
    // show as failed answers here.
    for (std::size_t client = 0; client < others.size(); ++client)
        EXPECT_TRUE(others[client].get()) << client;
    trickling.join();
    EXPECT_NE(tricklerAnswer.find("The request was not complete within 10 s"), std::string::npos)
        << tricklerAnswer;
    EXPECT_EQ(run.get(), 0) << printed;
}

} // namespace
