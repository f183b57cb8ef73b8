// The program itself, with a display: its run's statistics window takes the plan's figures, the
// cost shares and the ratios from the search's best solution.

#include "BatchCompany.h"
#include "TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using StatisticsProgramTest = BatchCompanyTest;

TEST_F(StatisticsProgramTest, AWindowedRunFillsTheSharesAndRatiosOfItsBestSolution)
{
    const std::string log = program.File("statistics.log");
    SetKey("Config.ini", "LOG", "Level", "2");
    SetKey("Config.ini", "LOG", "FicheroLog", log);
    std::string printed;
    ASSERT_EQ(RunProgram("QT_QPA_PLATFORM=offscreen", "/BATCH /ACME / / /G3 /Morning.opt", printed),
              0)
        << printed;
    const std::string written = trv::test::ReadFileBytes(log);
    EXPECT_THAT(written, ::testing::HasSubstr("Called by: CDlgStatistics::FillPerCentData"));
    EXPECT_THAT(written, ::testing::HasSubstr("Called by: CDlgStatistics::FillRatiosData"));
}

} // namespace
