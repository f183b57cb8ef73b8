// The statistics window filled by the document at each refresh of a small run: every figure when
// the plan changed, only the run's times, rate, chart and title when it did not.

#include "QtTestApplication.h"
#include "RunDocumentFixture.h"
#include "controls/ColorProgressBar.h"
#include "controls/GeneralListCtrl.h"
#include "reports/DlgStatistics.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>

#include <map>
#include <string>

namespace {

// The window needs widgets; the document's fixture makes a core application otherwise.
class StatisticsFiguresApplication : public ::testing::Environment
{
  public:
    void SetUp() override { trv::test::EnsureApplication(); }
};
const auto* const kStatisticsFiguresApplication =
    ::testing::AddGlobalTestEnvironment(new StatisticsFiguresApplication);

// The run's windows with the real statistics page in place of the recording one.
class StatisticsPageViews : public RecordingRunViews
{
  public:
    CDlgStatistics* StatisticsDialog() override { return &page; }
    CStatisticsPage page;
};

// Every figure control the document's refresh may write, by id.
constexpr int kRunControls[] = {1073, 1074, 1081};
constexpr int kPlanControls[] = {1071, 1072, 1193, 1229, 1293, 1191, 1288, 1197, 1201, 1199,
                                 1292, 1291, 1192, 1294, 1196, 1075, 1286, 1227, 1290, 1211,
                                 1195, 1204, 1198, 1200, 1205, 1202, 1206, 1207, 1212, 1803,
                                 1686, 1687, 1289, 1567, 1568, 1731, 1867, 1063, 1064, 1591};

class StatisticsFiguresWindowTest : public RunDocumentTest
{
  protected:
    void SetUp() override { trv::ResetDictionary(); }
    void TearDown() override { trv::ResetDictionary(); }

    CDlgStatisticsWindow& Window() { return *pageViews.page.Window(); }

    void SetEveryFigure(const std::string& text)
    {
        for (int id : kRunControls)
            qobject_cast<QLabel*>(Window().GetDlgItem(id))->setText(QString::fromStdString(text));
        for (int id : kPlanControls)
            qobject_cast<QLabel*>(Window().GetDlgItem(id))->setText(QString::fromStdString(text));
        for (int id : CDlgStatisticsWindow::kBarIds)
            Bar(id).SetFraction(0.5f);
        Window().ShowRatios({{"kept", "row"}});
        Window().setWindowTitle("kept");
    }
    CColorProgressBar& Bar(int id)
    {
        return *dynamic_cast<CColorProgressBar*>(Window().GetDlgItem(id));
    }
    CGeneralListCtrl& Ratios()
    {
        return *dynamic_cast<CGeneralListCtrl*>(
            Window().GetDlgItem(CDlgStatisticsWindow::kRatioListId));
    }

    StatisticsPageViews pageViews;
};

} // namespace

TEST_F(StatisticsFiguresWindowTest, ARefreshWritesEveryFigureOnlyWhenThePlanChanged)
{
    plan.BuildRandom(8, 5);
    plan.PlaceOnMap();
    UserParameters().EuclideanInEffect = 1;
    auto document = std::make_unique<RecordingRunDocument>(&pageViews);
    document->SetClock([this] { return now; });
    document->SetTimerService(std::make_unique<CManualTimerService>());
    document->SetLoadedSequence(StoredSequence());
    document->OnPlay();
    ASSERT_NE(document->Engine(), nullptr);
    ASSERT_NE(pageViews.page.Window(), nullptr) << "the run's start makes the window";
    // The run's start loads the profile: its ratio lines come after.
    UserParameters().Ratios.Add("COSTE_VS_DISTANCIA");
    UserParameters().Ratios.Add("COSTE_VS_DISTANCIA=2");
    ModelContext().planningDate = trv::OleDate(2024, 3, 5);
    pageViews.page.SetClock([] { return std::int64_t{1000}; });

    SetEveryFigure("stale");
    document->ForceRefresh();
    document->OnRefreshCustomize();
    for (int id : kPlanControls)
        EXPECT_NE(Window().ControlText(id), "stale") << id;
    EXPECT_EQ(Window().ControlText(1591), "TotalCost");
    EXPECT_NE(Window().ControlText(1567).find(" Of "), std::string::npos);
    EXPECT_NE(Window().ControlText(1193), "--") << "the run's plan costs something";
    EXPECT_EQ(Window().ControlText(1867), "") << "one-day planning";
    float shares = 0;
    for (int id : CDlgStatisticsWindow::kBarIds)
        shares += Bar(id).GetFraction();
    EXPECT_GT(shares, 0.0f);
    EXPECT_NE(shares, 0.5f * CDlgStatisticsWindow::kBarIds.size());
    ASSERT_EQ(Ratios().GetItemCount(), 2);
    EXPECT_EQ(Ratios().GetItemText(0, 0), "COSTE_VS_DISTANCIA");
    EXPECT_NE(Ratios().GetItemText(0, 1), "--");
    EXPECT_EQ(Ratios().GetItemText(1, 1), "--");
    EXPECT_EQ(Window().windowTitle().toStdString(), "Statistics: 05/03/2024");
    ASSERT_FALSE(document->IsRefreshPending()) << "the views took the plan";

    SetEveryFigure("stale");
    document->OnRefreshCustomize();
    for (int id : kRunControls)
        EXPECT_NE(Window().ControlText(id), "stale") << id;
    EXPECT_EQ(Window().ControlText(1073).size(), 8u) << Window().ControlText(1073);
    for (int id : kPlanControls)
        EXPECT_EQ(Window().ControlText(id), "stale") << id;
    for (int id : CDlgStatisticsWindow::kBarIds)
        EXPECT_EQ(Bar(id).GetFraction(), 0.5f) << id;
    ASSERT_EQ(Ratios().GetItemCount(), 1);
    EXPECT_EQ(Ratios().GetItemText(0, 0), "kept");
    EXPECT_EQ(Window().windowTitle().toStdString(), "Statistics: 05/03/2024");
    EXPECT_FALSE(Window().Chart()->Points().empty());
    StopQuietly(*document);
}

TEST_F(StatisticsFiguresWindowTest, WithoutAnEngineTheBarsEmptyAndTheRatiosStay)
{
    pageViews.page.Create(CDlgStatistics::kCompleteTemplate);
    SetEveryFigure("stale");
    pageViews.page.FillPerCentData();
    pageViews.page.FillRatiosData();
    for (int id : CDlgStatisticsWindow::kBarIds)
        EXPECT_EQ(Bar(id).GetFraction(), 0.0f) << id;
    ASSERT_EQ(Ratios().GetItemCount(), 1);
    EXPECT_EQ(Ratios().GetItemText(0, 1), "row");
}

TEST_F(StatisticsFiguresWindowTest, AFigureWiderThanItsCellShrinksInsteadOfLosingDigits)
{
    pageViews.page.Create(CDlgStatistics::kCompleteTemplate);
    TStatisticsFigureTexts figures;
    figures.texts = {{1286, "123456.78 (98765.43)"}, {1193, "1.00"}};
    Window().ShowFigures(figures);
    for (int id : {1286, 1193}) {
        const auto* label = qobject_cast<QLabel*>(Window().GetDlgItem(id));
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width())
            << id;
    }
    const auto* small = qobject_cast<QLabel*>(Window().GetDlgItem(1193));
    EXPECT_EQ(small->font().pointSizeF(), Window().font().pointSizeF()) << "a figure that fits";
}
