// A batch run from its command line to its exit code, in the test's process with timers moved by
// hand, and as the program itself with no display at all.

#include "app/BatchHost.h"

#include "BatchCompany.h"
#include "TestPaths.h"
#include "app/TrevantorApp.h"
#include "document/BatchRun.h"
#include "document/TimerService.h"
#include "platform/Dispatcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>

namespace {

class BatchHostTest : public BatchCompanyTest
{
  protected:
    // A host on timers the test moves.
    std::unique_ptr<CBatchHost> MakeHost()
    {
        auto manual = std::make_unique<CManualTimerService>();
        timers = manual.get();
        return std::make_unique<CBatchHost>(std::move(manual));
    }

    CManualTimerService* timers = nullptr;

    // The trace the program named in what it printed.
    static std::string PrintedTrace(const std::string& printed)
    {
        std::smatch traceLog;
        if (!std::regex_search(printed, traceLog, std::regex(R"(\nTrace log:\s+(/\S.*)\n)")))
            return std::string();
        return trv::test::ReadFileBytes(traceLog[1].str());
    }
};

TEST_F(BatchHostTest, RunsFromTheBatchTimerToTheCloseAndSavesUnderTheName)
{
    auto host = MakeHost();
    ASSERT_EQ(host->Start({"/BATCH", "/ACME", "/", "/", "/1", "/Plan+Morning.opt"}), 0);
    CTrevantorDoc& document = *host->Document();
    EXPECT_TRUE(document.BatchMode());
    EXPECT_TRUE(ModelContext().batchMode);
    EXPECT_EQ(timers->DueIn(kTimerBatchStart), 100); // the sample's "BATCH_TIMER"

    timers->Advance(100);
    EXPECT_EQ(document.PlanningDate().FormatDayFirst(), "01/03/2027"); // its "Batch.ini"
    EXPECT_EQ(ModelContext().planningPeriod, 3);
    EXPECT_GT(ModelContext().orders.GetSize(), 0);
    EXPECT_EQ(Resources().trucks.GetSize(), 3);
    EXPECT_NE(document.Engine(), nullptr);

    // The running time counts from the search's start: the engine's start took some of it.
    timers->Advance(1000);
    EXPECT_GT(timers->DueIn(115), 0);
    EXPECT_LE(timers->DueIn(115), 60000);
    const auto& phases = document.GetRunPhaseStarts();
    EXPECT_TRUE(std::is_sorted(phases.begin(), phases.end()));
    EXPECT_NE(phases[static_cast<std::size_t>(ERunPhase::ImportOrders)],
              std::chrono::steady_clock::time_point());
    timers->Advance(60000);
    ASSERT_TRUE(PumpUntil([&] { return host->IsClosed(); }));
    EXPECT_EQ(host->ExitCode(), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(program.Path() / "Plan Morning.opt"));
    EXPECT_TRUE(ClosedCleanly());
}

TEST_F(BatchHostTest, EndsCleanlyWithTheCodeOfWhatStoppedIt)
{
    struct Case
    {
        const char* name;
        // One key set in one file of the program folder.
        const char* file;
        const char* section;
        const char* key;
        const char* value;
        bool noOrders;
        int exitCode;
        const char* traced;
    };
    const Case cases[] = {
        {"invalid date", "ACME/Configuration/ACMEBatch.ini", "BATCH_DATA", "DATE", "31/02/2024",
         false, kBatchExitInvalidDate, "\"31/02/2024\""},
        {"no orders loaded", "Config.ini", "Configuration", "ExitBatchModeIfNoServices", "1", true,
         kBatchExitOk, "Salgo por no haber cargado ningún servicio"},
        {"no automatic load", "ACME/Configuration/ACMEParams.ini", "Parameters", "AutomaticLoad",
         "0", false, kBatchExitNothingToDo, "AutomaticLoad=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetKey(c.file, c.section, c.key, c.value);
        if (c.noOrders)
            program.Write("ACME/Orders.ord", "");
        {
            auto host = MakeHost();
            ASSERT_EQ(host->Start({"/BATCH", "/ACME", "/", "/", "/1"}), 0);
            timers->Advance(100);
            ASSERT_TRUE(PumpUntil([&] { return host->IsClosed(); }));
            EXPECT_EQ(host->ExitCode(), c.exitCode);
            EXPECT_EQ(ModelContext().orders.GetSize(), 0);
            EXPECT_THAT(TraceText(), ::testing::HasSubstr(c.traced));
            EXPECT_TRUE(ClosedCleanly());
        }
        // The next case starts from the sample company again.
        std::filesystem::remove_all(program.Path() / "ACME");
        std::filesystem::remove(trv::GetRegistryFilePath());
        std::filesystem::copy(Repository() / "samples" / "Program" / "Config.ini",
                              program.File("Config.ini"),
                              std::filesystem::copy_options::overwrite_existing);
        WriteCompany("ACME");
        Reset();
    }
}

// Without vehicles Play cannot start an engine; the running time still ends the program. With
// a save name the plan (its orders, no trips) is written; without one nothing is, and that is
// no success.
TEST_F(BatchHostTest, ARunThatCannotPlayStillEndsAtItsRunningTime)
{
    program.Write("ACME/Fleet.veh", "");
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "saved under a name" : "no save name");
        {
            auto host = MakeHost();
            std::vector<std::string> words{"/BATCH", "/ACME", "/", "/", "/0"};
            if (named)
                words.push_back("/Plan.opt");
            ASSERT_EQ(host->Start(words), 0);
            timers->Advance(100);
            EXPECT_EQ(host->Document()->Engine(), nullptr);
            timers->Advance(1000);
            ASSERT_TRUE(PumpUntil([&] { return host->IsClosed(); }));
            EXPECT_EQ(host->ExitCode(), named ? kBatchExitOk : kBatchExitPlanNotSaved);
            EXPECT_EQ(std::filesystem::exists(program.Path() / "Plan.opt"), named);
            EXPECT_TRUE(ClosedCleanly());
        }
        std::filesystem::remove(program.Path() / "Plan.opt");
        Reset();
    }
}

TEST_F(BatchHostTest, ARunningTimeThatIsNoneOfItsFormsIsRefused)
{
    for (const char* word : {"/G0", "/x", "/-1"}) {
        SCOPED_TRACE(word);
        {
            auto host = MakeHost();
            ASSERT_EQ(host->Start({"/BATCH", "/ACME", "/", "/", word, "/Plan.opt"}), 0);
            timers->Advance(100);
            ASSERT_TRUE(PumpUntil([&] { return host->IsClosed(); }));
            EXPECT_EQ(host->ExitCode(), kBatchExitInvalidRunningTime);
            EXPECT_EQ(ModelContext().orders.GetSize(), 0);
            EXPECT_THAT(TraceText(), ::testing::HasSubstr(std::string("no válido: \"") + word));
        }
        Reset();
    }
}

TEST_F(BatchHostTest, AnUnknownCompanyDoesNotStart)
{
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"/BATCH", "/NOBODY"}, std::vector<std::string>{"/BATCH"}}) {
        auto host = MakeHost();
        EXPECT_EQ(host->Start(words), kBatchExitUnknownCompany) << words.size();
        EXPECT_TRUE(host->IsClosed());
        EXPECT_EQ(host->Document(), nullptr);
        Reset();
    }
}

// Tests otherwise get an offscreen display: the program must need none at all. It prints what
// the plan achieved and where it was written.
TEST_F(BatchHostTest, TheProgramPlansWithoutAnyDisplay)
{
    std::string printed;
    EXPECT_EQ(RunProgram("-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM",
                         "/BATCH /ACME / / /G3 /Morning.opt", printed),
              0)
        << printed;
    EXPECT_TRUE(ClosedCleanly());
    const std::string plan = (program.Path() / "Morning.opt").lexically_normal().string();
    EXPECT_TRUE(std::filesystem::is_regular_file(plan));
    for (const char* label : {"Orders served:", "Orders not served:", "Trips:", "Vehicles used:",
                              "Total km:", "Working hours:", "Plan value:", "Total cost:",
                              "Late minutes:", "Search:", "Plan:", "Trace log:"})
        EXPECT_THAT("\n" + printed, ::testing::HasSubstr("\n" + std::string(label))) << printed;
    EXPECT_THAT(printed, ::testing::HasSubstr(", 3 generations\n"));
    EXPECT_THAT(printed, ::testing::HasSubstr(" " + plan + "\n"));
    // The sample asks for straight lines: said, and no failure.
    EXPECT_THAT(printed, ::testing::HasSubstr("\nDistances: straight lines (the planner asked"));
}

// The program's save at the run's end writes the stop points once (its results and its plan file
// read one plan), and after the run's end no refresh decodes the best plan again before the close.
TEST_F(BatchHostTest, TheProgramsSaveWritesTheStopPointsOnceAndRefreshesNothingAfter)
{
    std::string printed;
    ASSERT_EQ(RunProgram("-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM",
                         "/BATCH /ACME / / /G3 /Once.opt", printed),
              0)
        << printed;
    const std::string trace = PrintedTrace(printed);
    ASSERT_FALSE(trace.empty()) << printed;
    const auto count = [](const std::string& text, const std::string& line) {
        std::size_t found = 0;
        for (std::size_t at = text.find(line); at != std::string::npos;
             at = text.find(line, at + 1))
            ++found;
        return found;
    };
    EXPECT_EQ(count(trace, "STOP_POINTS_OUTPUT escrita:"), 1u) << trace;
    EXPECT_TRUE(
        std::filesystem::is_regular_file(program.Path() / "ACME" / "Outputs" / "StopPoints.txt"));
    const std::size_t runEnd = trace.find("Evento ID_RUNNING_TIME");
    ASSERT_NE(runEnd, std::string::npos) << trace;
    EXPECT_EQ(count(trace.substr(runEnd), "Called by: CTrevantorDoc::sacarNodosIncumbente"), 0u)
        << trace.substr(runEnd);
}

// Without road data the refreshes during a search (the first at the engine's start, then every 5 s)
// route no legs, and so never decode the best plan for them.
TEST_F(BatchHostTest, WithoutRoadDataTheRefreshesDecodeNoPlanForRoads)
{
    std::string printed;
    ASSERT_EQ(RunProgram("-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM",
                         "/BATCH /ACME / / /0.12 /Lines.opt", printed),
              0)
        << printed;
    const std::string trace = PrintedTrace(printed);
    ASSERT_FALSE(trace.empty()) << printed;
    const std::size_t runEnd = trace.find("Evento ID_RUNNING_TIME");
    ASSERT_NE(runEnd, std::string::npos) << trace;
    // The status timer ran during the search.
    EXPECT_NE(trace.substr(0, runEnd).find("Called by: CTrevantorDoc::CheckValue"),
              std::string::npos);
    EXPECT_EQ(trace.find("Called by: CTrevantorDoc::sacarNodosIncumbente"), std::string::npos);
}

// A reader that has gone (a closed pipe here, a closed mail or web connection elsewhere) fails
// the program's writes and ends nothing: the plan is made and the run ends with its own code.
TEST_F(BatchHostTest, AReaderThatHasGoneDoesNotEndTheProgram)
{
    const std::string command =
        "/bin/bash -c \"/usr/bin/timeout 300 /usr/bin/env -u DISPLAY -u WAYLAND_DISPLAY -u "
        "QT_QPA_PLATFORM '" +
        trv::test::ProgramDir() +
        "/trevantor' /BATCH /ACME / / /G3 /Morning.opt | "
        "/usr/bin/true; exit \\${PIPESTATUS[0]}\"";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(ClosedCleanly());
    EXPECT_TRUE(std::filesystem::is_regular_file(program.File("Morning.opt")));
}

// Planning parameters that cannot be read end the batch with the one code the README gives
// them, said on stderr.
TEST_F(BatchHostTest, UnreadableParametersEndTheProgramWithTheirOwnCode)
{
    std::filesystem::remove(program.File("TablaPen.txt"));
    std::string printed;
    EXPECT_EQ(RunProgram("-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM",
                         "/BATCH /ACME / / /G3 /Morning.opt", printed),
              kExitNoParameters)
        << printed;
    EXPECT_THAT(printed, ::testing::HasSubstr("the planning parameters cannot be read"));
    const std::string readme = trv::test::ReadFileBytes(Repository() / "README.md");
    EXPECT_THAT(readme, ::testing::HasSubstr("\n| " + std::to_string(kExitNoParameters) +
                                             " | the planning parameters cannot be read"));
}

} // namespace
