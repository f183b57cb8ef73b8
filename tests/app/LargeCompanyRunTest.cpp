// A company of a thousand orders planned by the program itself for a running time: the run ends
// with a plan within a second of it, counted from the search's start (the engine's start
// included), as the program reports. And a batch run on a terminal says which step runs.

#include "BatchCompany.h"
#include "ScaledCompany.h"
#include "app/BatchProgress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>

namespace {

using ::testing::HasSubstr;

class LargeCompanyRunTest : public BatchCompanyTest
{
  protected:
    static constexpr const char* kNoDisplay = "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";

    // The seconds the program printed for its search ("Search: 30.1 s, ..."); -1 when none.
    static double SearchSeconds(const std::string& printed)
    {
        std::smatch match;
        if (!std::regex_search(printed, match, std::regex(R"(\nSearch:\s+([0-9.]+) s,)")))
            return -1;
        return std::stod(match[1].str());
    }
};

TEST_F(LargeCompanyRunTest, AThousandOrdersEndWithinASecondOfTheirRunningTime)
{
    const trv::test::ScaledCompanySize size = trv::test::WriteScaledCompany(
        Repository() / "samples" / "Demo", program.Path() / "Demo", 1000);
    ASSERT_EQ(size.orders, 1000);
    SetKey("Config.ini", "Enviroment options", "NumProcs", "4");
    std::string printed;
    ASSERT_EQ(RunProgram(kNoDisplay, "/BATCH /Distribuciones+Meseta / / /0.5 /Large.opt", printed),
              0)
        << printed;
    EXPECT_TRUE(std::filesystem::is_regular_file(program.Path() / "Large.opt"));
    EXPECT_THAT("\n" + printed, HasSubstr("\nOrders served:      1000 of 1000\n"));
    const double seconds = SearchSeconds(printed);
    EXPECT_GE(seconds, 30.0) << printed;
    // A start slower than the running time (a sanitized build on a busy machine) keeps the
    // promise's other half: the run says so and its plan is the first plan.
    if (printed.find("longer than the running time") != std::string::npos) {
        EXPECT_THAT(printed, HasSubstr(" s, 0 generations\n"));
        return;
    }
    EXPECT_LE(seconds, 31.0) << printed;
}

// A running time shorter than the start: the run says so and ends with its first plan within a
// second of the running time, saved like any other.
TEST_F(LargeCompanyRunTest, AStartLongerThanTheRunningTimeEndsWithTheFirstPlan)
{
    std::string printed;
    ASSERT_EQ(RunProgram(kNoDisplay, "/BATCH /ACME / / /0.001 /Short.opt", printed), 0) << printed;
    EXPECT_TRUE(std::filesystem::is_regular_file(program.Path() / "Short.opt"));
    EXPECT_THAT(printed, HasSubstr("longer than the running time: the plan is the first plan\n"));
    EXPECT_THAT(printed, HasSubstr(" s, 0 generations\n"));
    const double seconds = SearchSeconds(printed);
    EXPECT_GE(seconds, 0.0) << printed;
    EXPECT_LE(seconds, 0.06 + 1.0) << printed;
}

// A first plan cut at its own time limit ("CheapestTime") is no start past the running time: the
// run says how many orders it left untried and searches on from it, its plan saved as any other.
TEST_F(LargeCompanyRunTest, AFirstPlanCutAtItsTimeLimitIsSaidAndSearchedOn)
{
    SetKey("ACME/Configuration/Params-Corvane.ini", "Parameters", "CheapestTime", "0");
    std::string printed;
    ASSERT_EQ(RunProgram(kNoDisplay, "/BATCH /ACME / / /0.05 /Cut.opt", printed), 0) << printed;
    EXPECT_TRUE(std::filesystem::is_regular_file(program.Path() / "Cut.opt"));
    const std::regex said(R"(\nFirst plan: +cut at its time limit \(0 s\), )"
                          R"([1-9][0-9]* of [1-9][0-9]* orders put on the vehicles untried\n)");
    EXPECT_TRUE(std::regex_search(printed, said)) << printed;
    EXPECT_TRUE(
        std::regex_search(printed, std::regex(R"(\nSearch: .*, [1-9][0-9]* generations\n)")))
        << printed;
    EXPECT_THAT(printed, ::testing::Not(HasSubstr("longer than the running time")));
}

// On a terminal (made by `script`) the batch program writes its steps on stderr; into a file
// or a pipe it writes none.
TEST_F(LargeCompanyRunTest, OnATerminalTheBatchSaysWhichStepRuns)
{
    const std::string output = program.File("terminal.txt");
    const std::string command = "/usr/bin/timeout 300 /usr/bin/script -qec \"/usr/bin/env " +
                                std::string(kNoDisplay) + " '" + trv::test::ProgramDir() +
                                "/trevantor' /BATCH /ACME / / /0.05 /Steps.opt\" /dev/null > '" +
                                output + "' 2>&1";
    const int status = std::system(command.c_str());
    std::string printed = trv::test::ReadFileBytes(output);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
    EXPECT_THAT(printed, HasSubstr("\rSearching (3 s)")) << printed;

    ASSERT_EQ(RunProgram(kNoDisplay, "/BATCH /ACME / / /0.05 /Quiet.opt", printed), 0) << printed;
    EXPECT_THAT(printed, ::testing::Not(HasSubstr("Searching")));
}

// The line a second: the step, how far it got when it counts, and for how long.
TEST(BatchProgressTest, TheLineSaysTheStepHowFarAndHowLong)
{
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    {
        CBatchProgress progress(sink);
        const auto now = CBatchProgress::TClock::now();
        EXPECT_EQ(progress.Line(now), "");
        progress.SetCaption("Making the first plan");
        progress.SetPosition(120, 5000);
        const auto later = CBatchProgress::TClock::now() + std::chrono::seconds(14);
        EXPECT_EQ(progress.Line(later), "Making the first plan: 120 of 5000 (14 s)");
        progress.SetCaption("Searching (30 s)");
        const auto then = CBatchProgress::TClock::now() + std::chrono::seconds(3);
        EXPECT_EQ(progress.Line(then), "Searching (30 s) (3 s)");
    }
    std::fclose(sink);
}

} // namespace
