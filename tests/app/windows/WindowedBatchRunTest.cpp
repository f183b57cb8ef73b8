// The program itself, with a display: a batch run's windows take part in it. Its main window's
// products list sees the orders import, and its statistics window takes the plan's figures, the
// cost shares and the ratios from the plan the document publishes.

#include "BatchCompany.h"
#include "TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using WindowedBatchRunTest = BatchCompanyTest;

TEST_F(WindowedBatchRunTest, TheImportAndTheBestSolutionReachTheRunsWindows)
{
    const std::string log = program.File("windowed.log");
    SetKey("Config.ini", "LOG", "Level", "2");
    SetKey("Config.ini", "LOG", "FicheroLog", log);
    std::string printed;
    ASSERT_EQ(RunProgram("QT_QPA_PLATFORM=offscreen", "/BATCH /ACME / / /G3 /Morning.opt", printed),
              0)
        << printed;
    const std::string written = trv::test::ReadFileBytes(log);
    EXPECT_THAT(written, ::testing::HasSubstr("CDlgProductsList::StoreStock"));
    // The statistics window shows the published plan: the search's best solution is read to
    // publish it, never by the window itself.
    EXPECT_THAT(written, ::testing::HasSubstr("Called by: CTrevantorDoc::PublishPlanSnapshot"));
    EXPECT_THAT(written, ::testing::Not(::testing::HasSubstr("Called by: CDlgStatistics")));
}

} // namespace
