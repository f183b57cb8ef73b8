// The running program's statistics window: made when the search starts, shown and hidden by
// command 32785 through the document, filled at every refresh, and placed again from the
// "Pos.bin" written when the run stops.

#include "RunningFrameTest.h"
#include "app/MainFrm.h"
#include "reports/DlgStatistics.h"

#include <gtest/gtest.h>

#include <QtCharts/QLineSeries>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr unsigned kStatisticsCommand = 32785;

class StatisticsFrameTest : public RunningFrameTest
{
  protected:
    CDlgStatisticsWindow* Window() const
    {
        CStatisticsPage* page = frame->ToolWindows().StatisticsPage();
        return page != nullptr ? page->Window() : nullptr;
    }
};

std::vector<unsigned char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST_F(StatisticsFrameTest, TheCommandShowsAndHidesTheWindowTheRunMade)
{
    CDlgStatisticsWindow* window = Window();
    ASSERT_NE(window, nullptr) << "the run's start makes the window";
    EXPECT_EQ(window->GetTemplateId(), unsigned(CDlgStatistics::kCompleteTemplate));
    EXPECT_FALSE(window->isVisible());

    document->OnCmdMsg(kStatisticsCommand);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(document->UpdateCommandUi(kStatisticsCommand).checked);
    // Every refresh hands the window the run's costs: the chart has the first one.
    document->OnRefreshCustomize();
    ASSERT_NE(window->Chart(), nullptr);
    EXPECT_FALSE(window->Chart()->Points().empty());
    EXPECT_EQ(window->Chart()->Line()->count(), static_cast<int>(window->Chart()->Points().size()));

    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Window(), window) << "closing only hides it";
    document->OnCmdMsg(kStatisticsCommand);
    EXPECT_TRUE(window->isVisible());
    document->OnCmdMsg(kStatisticsCommand);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(document->UpdateCommandUi(kStatisticsCommand).checked);
}

TEST_F(StatisticsFrameTest, ThePlaceWrittenAtTheStopIsAppliedAtTheNextStart)
{
    document->OnCmdMsg(kStatisticsCommand);
    CDlgStatisticsWindow* window = Window();
    ASSERT_NE(window, nullptr);
    window->setGeometry(60, 80, 640, 500);
    const QRect placed = window->geometry();

    document->StopStop();
    EXPECT_FALSE(window->isVisible());
    const std::vector<unsigned char> file = FileBytes(folder.File("Pos.bin"));
    ASSERT_EQ(file.size(), 8 + CDlgStatisticsWindow::kStateBytes);
    EXPECT_EQ(std::vector<unsigned char>(file.begin(), file.begin() + 8),
              (std::vector<unsigned char>{'P', 'O', 'S', 0, 1, 0, 0, 0}));

    window->setGeometry(200, 220, 400, 300);
    document->OnPlay();
    ASSERT_NE(document->Engine(), nullptr);
    ASSERT_EQ(Window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->geometry(), placed);
    // 640 pixels end inside the graph: the ratio pane reads as collapsed.
    EXPECT_TRUE(window->IsGraphShown());
    EXPECT_FALSE(window->AreRatiosShown());
}
