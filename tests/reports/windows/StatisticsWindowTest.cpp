// The statistics window through its widgets: the panes the buttons collapse and expand, closing,
// the reduced template, the placement record and the value chart.

#include "DocumentProcess.h"
#include "WidgetTest.h"
#include "controls/WindowUtils.h"
#include "params/Parameters.h"
#include "reports/DlgStatistics.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

class StatisticsWindowTest : public trv::test::WidgetTest
{
  protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        SetTexts({{"Hide", "Ocultar"}, {"Ratios", "Ratios"}, {"Graphics", "Graficos"}});
    }

    CDlgStatisticsWindow& Open(int templateId, bool withRatios)
    {
        if (withRatios)
            UserParameters().Ratios.Add("COSTE_VS_DISTANCIA");
        page.Create(templateId);
        return *page.Window();
    }

    static QRect Rect(const CDlgStatisticsWindow& window, int id)
    {
        return window.GetDlgItem(id)->geometry();
    }
    static int Right(const QRect& rect) { return rect.x() + rect.width(); }
    static std::string Text(const CDlgStatisticsWindow& window, int id)
    {
        return qobject_cast<QAbstractButton*>(window.GetDlgItem(id))->text().toStdString();
    }
    static void Click(CDlgStatisticsWindow& window, int id)
    {
        qobject_cast<QAbstractButton*>(window.GetDlgItem(id))->click();
    }

    CleanProgram clean;
    CStatisticsPage page;
};

constexpr int kGraphics = CDlgStatisticsWindow::kGraphicsButtonId;
constexpr int kRatios = CDlgStatisticsWindow::kRatiosButtonId;
constexpr int kList = CDlgStatisticsWindow::kRatioListId;
constexpr int kGraph = CDlgStatisticsWindow::kGraphId;

std::vector<unsigned char> PlacementRecord(int visible, int left, int top, int right, int bottom)
{
    const std::int32_t words[12] = {visible, 44, 0, 1, 0, 0, 0, 0, left, top, right, bottom};
    std::vector<unsigned char> bytes(48);
    for (int i = 0; i < 12; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[static_cast<std::size_t>(i * 4 + b)] =
                static_cast<unsigned char>(static_cast<std::uint32_t>(words[i]) >> (8 * b));
    return bytes;
}

} // namespace

TEST_F(StatisticsWindowTest, WithoutRatiosTheWindowOpensWithoutTheRightPane)
{
    CDlgStatisticsWindow& window = Open(CDlgStatistics::kCompleteTemplate, false);
    QDialog designed;
    ASSERT_TRUE(BuildDialogForm(CDlgStatistics::kCompleteTemplate, designed));
    const int cut = Right(Rect(window, kList)) - Right(Rect(window, kRatios));
    EXPECT_EQ(window.width(), designed.width() - cut);
    EXPECT_FALSE(window.GetDlgItem(kRatios)->isVisibleTo(&window));
    EXPECT_FALSE(window.AreRatiosAvailable());
    EXPECT_FALSE(window.AreRatiosShown());
    EXPECT_TRUE(window.IsGraphShown());
    EXPECT_EQ(Text(window, kGraphics), "<<Ocultar");
    EXPECT_FALSE(window.isVisible()) << "made hidden; the document shows it";
}

TEST_F(StatisticsWindowTest, TheRatiosButtonNarrowsAndWidensByTheListsEdge)
{
    CDlgStatisticsWindow& window = Open(CDlgStatistics::kCompleteTemplate, true);
    const int full = window.width();
    EXPECT_GT(full, Right(Rect(window, kList)));
    EXPECT_TRUE(window.IsGraphShown());
    EXPECT_TRUE(window.AreRatiosShown());
    EXPECT_EQ(Text(window, kGraphics), "<<Ocultar");
    EXPECT_EQ(Text(window, kRatios), "<<Ocultar");

    const int cut = Right(Rect(window, kList)) - Right(Rect(window, kRatios));
    Click(window, kRatios);
    EXPECT_EQ(window.width(), full - cut);
    EXPECT_FALSE(window.AreRatiosShown());
    EXPECT_EQ(Text(window, kRatios), "Ratios>>");
    Click(window, kRatios);
    EXPECT_EQ(window.width(), full);
    EXPECT_TRUE(window.AreRatiosShown());
    EXPECT_EQ(Text(window, kRatios), "<<Ocultar");
}

TEST_F(StatisticsWindowTest, TheGraphicsButtonCollapsesBothPanesAndWidensToTheGraphOnly)
{
    CDlgStatisticsWindow& window = Open(CDlgStatistics::kCompleteTemplate, true);
    const int full = window.width();
    const int buttonRight = Right(Rect(window, kGraphics));
    Click(window, kGraphics);
    EXPECT_EQ(window.width(), full - (Right(Rect(window, kList)) - buttonRight));
    EXPECT_LE(window.width(), Rect(window, kGraph).x());
    EXPECT_FALSE(window.IsGraphShown());
    EXPECT_FALSE(window.AreRatiosShown());
    EXPECT_EQ(Text(window, kGraphics), "Graficos >>");
    EXPECT_EQ(Text(window, kRatios), "Ratios >>");

    const int collapsed = window.width();
    Click(window, kGraphics);
    EXPECT_EQ(window.width(), collapsed + Right(Rect(window, kGraph)) - buttonRight);
    EXPECT_LT(window.width(), Rect(window, kList).x());
    EXPECT_TRUE(window.IsGraphShown());
    EXPECT_FALSE(window.AreRatiosShown());
    EXPECT_EQ(Text(window, kGraphics), "<< Ocultar");

    // The geometry step reads the same panes back from the width.
    window.UpdatePaneButtons();
    EXPECT_TRUE(window.IsGraphShown());
    EXPECT_FALSE(window.AreRatiosShown());
    EXPECT_EQ(Text(window, kRatios), "Ratios>>");
}

TEST_F(StatisticsWindowTest, ClosingOnlyHidesTheWindow)
{
    for (int templateId : {CDlgStatistics::kCompleteTemplate, CDlgStatistics::kShortTemplate}) {
        CStatisticsPage own;
        own.Create(templateId);
        CDlgStatisticsWindow& window = *own.Window();
        window.show();
        ASSERT_TRUE(window.isVisible());
        if (templateId == CDlgStatistics::kShortTemplate)
            Click(window, CDlgStatisticsWindow::kCloseId);
        else
            window.close();
        EXPECT_FALSE(window.isVisible()) << templateId;
        EXPECT_EQ(own.Window(), &window);
        window.show();
        EXPECT_TRUE(window.isVisible()) << templateId;
    }
}

TEST_F(StatisticsWindowTest, TheReducedTemplateHoldsTheProcessBlockAndClose)
{
    CDlgStatisticsWindow& window = Open(CDlgStatistics::kShortTemplate, true);
    for (int id : {2178, 1071, 1072, 1073, 1074, 1075, 1081, CDlgStatisticsWindow::kCloseId})
        EXPECT_NE(window.GetDlgItem(id), nullptr) << id;
    for (int id : {kGraph, kList, kGraphics, kRatios, 1193, 1677, 1606})
        EXPECT_EQ(window.GetDlgItem(id), nullptr) << id;
    EXPECT_EQ(window.Chart(), nullptr);
    const std::vector<float> costs = {5, 4, 3};
    TStatisticsFill fill;
    fill.incumbentCosts = &costs;
    page.FillStatistics(fill);
    page.ResetLayout();
    EXPECT_FALSE(window.IsGraphShown());
}

TEST_F(StatisticsWindowTest, TheCompleteTemplateBindsItsControls)
{
    CDlgStatisticsWindow& window = Open(CDlgStatistics::kCompleteTemplate, true);
    for (int id : CDlgStatisticsWindow::kBarIds)
        EXPECT_NE(window.GetDlgItem(id), nullptr) << id;
    for (int id : {1211, 1918, 1627, 1605, 1288, 1201, 1208, 1674})
        EXPECT_FALSE(window.GetDlgItem(id)->isVisibleTo(&window)) << id;
    for (int id : {1193, 1229, 1677, 1686, 1687, 1867, 1731, 1606, 1607})
        EXPECT_TRUE(window.GetDlgItem(id)->isVisibleTo(&window)) << id;
    EXPECT_FALSE(window.GetDlgItem(1208)->isEnabled());
}

TEST_F(StatisticsWindowTest, ThePlacementRecordIsWrittenAndReadBack)
{
    CDlgStatisticsWindow& window = Open(CDlgStatistics::kCompleteTemplate, true);
    window.show();
    window.move(40, 60);
    window.resize(700, 600);
    const std::vector<unsigned char> state = page.SaveState();
    ASSERT_EQ(state.size(), CDlgStatisticsWindow::kStateBytes);
    EXPECT_EQ(state[0], 1);
    const QRect client = window.geometry();
    EXPECT_EQ(state, PlacementRecord(1, client.x(), client.y(), client.x() + client.width(),
                                     client.y() + client.height()));

    CStatisticsPage other;
    other.Create(CDlgStatistics::kCompleteTemplate);
    ASSERT_TRUE(other.LoadState(state));
    EXPECT_TRUE(other.Window()->isVisible());
    EXPECT_EQ(other.Window()->geometry(), client);
    EXPECT_EQ(other.SaveState(), state);
    // 700 pixels end inside the ratio list: the panes follow the width.
    EXPECT_TRUE(other.Window()->IsGraphShown());
    EXPECT_TRUE(other.Window()->AreRatiosShown());
}

TEST_F(StatisticsWindowTest, ARecordThatIsNotAppliedLeavesThePlacement)
{
    struct RecordCase
    {
        const char* name;
        std::vector<unsigned char> record;
        bool loads;
        bool visible;
    };
    std::vector<unsigned char> longer = PlacementRecord(1, 10, 10, 500, 400);
    longer.push_back(0);
    const std::vector<RecordCase> cases = {
        {"visible 0", PlacementRecord(0, 10, 10, 500, 400), true, false},
        {"empty rectangle", PlacementRecord(1, 10, 10, 10, 400), true, true},
        {"inverted rectangle", PlacementRecord(1, 500, 400, 10, 10), true, true},
        {"extreme rectangle", PlacementRecord(1, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN), true,
         true},
        {"too short", std::vector<unsigned char>(47, 1), false, true},
        {"too long", longer, false, true},
    };
    for (const RecordCase& test : cases) {
        CStatisticsPage own;
        own.Create(CDlgStatistics::kCompleteTemplate);
        CDlgStatisticsWindow& window = *own.Window();
        window.show();
        window.move(30, 40);
        const QRect before = window.geometry();
        EXPECT_EQ(own.LoadState(test.record), test.loads) << test.name;
        EXPECT_EQ(window.geometry(), before) << test.name;
        EXPECT_EQ(window.isVisible(), test.visible) << test.name;
    }
}

TEST_F(StatisticsWindowTest, TheChartPlotsTheCurvesEntriesInItsOwnCopy)
{
    SetTexts({{"TimeAxis", "Tiempo"}, {"Value", "Valor"}});
    CDlgStatisticsWindow& window = Open(CDlgStatistics::kCompleteTemplate, true);
    CIncumbentChart* chart = window.Chart();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->TimeAxis()->titleText().toStdString(), "Tiempo");
    EXPECT_EQ(chart->ValueAxis()->titleText().toStdString(), "Valor");
    EXPECT_EQ(chart->Line()->pen().color(), QColor(210, 121, 0));
    EXPECT_EQ(chart->chart()->backgroundBrush().color(), QColor(255, 247, 221));

    auto costs = std::make_unique<std::vector<float>>();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    *costs = {900, 800, nan, 800, 650, std::numeric_limits<float>::infinity(), 600, 590};
    TStatisticsFill fill;
    fill.incumbentCosts = costs.get();
    page.FillStatistics(fill);

    CIncumbentDraw draw;
    const std::vector<TCurvePoint> expected =
        CIncumbentDraw::ColumnPeaks(draw.BuildCurve(*costs, chart->width(), chart->height()));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(chart->Points(), expected);
    const QList<QPointF> line = chart->Line()->points();
    ASSERT_EQ(line.size(), static_cast<qsizetype>(expected.size()));
    for (qsizetype i = 0; i < line.size(); ++i) {
        const std::size_t entry = expected[static_cast<std::size_t>(i)].entry;
        EXPECT_EQ(line[i], QPointF(double(entry), (*costs)[entry]));
        EXPECT_TRUE(std::isfinite(line[i].y()));
    }
    // The newest value scales the axis but has no point; the axis reaches both ends.
    EXPECT_LE(chart->ValueAxis()->min(), 590);
    EXPECT_GE(chart->ValueAxis()->max(), 900);

    // The document's vector may go: the chart keeps what it drew.
    costs.reset();
    chart->repaint();
    EXPECT_EQ(chart->Line()->points(), line);
    EXPECT_EQ(chart->ValueAxis()->labelFormat(), "%.0f");

    // A run whose value moves by less than a unit still reads on the axis.
    const std::vector<float> small = {1.5f, 1.25f, 1.2f};
    fill.incumbentCosts = &small;
    page.FillStatistics(fill);
    EXPECT_EQ(chart->ValueAxis()->labelFormat(), "%.2f");
    EXPECT_LE(chart->ValueAxis()->min(), small[2]);
    EXPECT_GE(chart->ValueAxis()->max(), small[0]);
}
