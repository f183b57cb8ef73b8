/*
 * Builds the statistics window in a complete and a short form, fills it with a plan's figures and
 * folds its panes. CStatisticsPage owns the window: FillStatistics passes it the cost history, the
 * run's texts and, when a refresh is due, the totals, from which texts, bars and ratios are
 * derived. The short form lacks the chart, totals and ratios, so the window looks each control up
 * by id and skips those it does not find. Panes are folded by the window's width alone, and the
 * button captions and flags must be brought in line after any other change of width.
 */
#include "reports/DlgStatistics.h"

#include "KLV/Translate.h"
#include "controls/ColorProgressBar.h"
#include "controls/ControlView.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralListCtrl.h"
#include "model/ModelContext.h"
#include "params/Parameters.h"
#include "reports/StatisticsPlacement.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGraphicsLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace {

// The templates' dialog units in pixels of the window's 8-point font.
QRect StatisticsDlu(int x, int y, int width, int height)
{
    // Integer division drops the fraction of each number by itself: StatisticsDlu(7, 5, 212, 11)
    // gives x 10, y 8, width 318 and height 17. The right edge is therefore the sum of two rounded
    // numbers and can be a pixel short of the rounded sum.
    return QRect(x * 3 / 2, y * 13 / 8, width * 3 / 2, height * 13 / 8);
}

// The left pane is this much wider than the template's, for the totals' longest captions in the
// shipped languages; the panes right of it move over by as much.
constexpr int kLeftPaneGrowth = 36;

// A row of the totals: its label, the value, the points and the share bar (0: none).
struct TStatisticsTotalRow
{
    const char* label;
    // -1 for a label that is placed once and never looked up again by this code.
    int labelId;
    // 0 leaves the control out, here and in pointsId, just as in barId.
    int valueId;
    int pointsId;
    int barId;
};

// Shown from top to bottom in this order, 12 units a row from y = 122. The 13 rows end at 278 and
// the counts begin at 290, so one more row fits; a second would run into them.
constexpr TStatisticsTotalRow kStatisticsTotalRows[] = {
    {"TotalCost:", 1591, 1193, 1229, 1677},        {"Budget:", 1616, 1293, 0, 0},
    {"TotalKm:", 1592, 1286, 1227, 1678},          {"TotalLateTime:", 1593, 1202, 1206, 1679},
    {"TotalWorkingTime:", 1594, 1290, 1211, 1918}, {"ExtraWorkingTime:", 1595, 1195, 1204, 1680},
    {"TotalDrivingTime:", 1596, 1198, 0, 0},       {"ExtraDrivingTime:", 1597, 1200, 1205, 1681},
    {"EqualizeWork:", -1, 0, 1212, 1683},          {"ASAPPnt:", 1995, 0, 1207, 1682},
    {"ExtraPenalties", 1996, 0, 1803, 1685},       {"ExtraBonus:", 1997, 0, 1686, 1684},
    {"Bonificaciones:", 1998, 0, 1687, 1676},
};

// A label and the control that receives its figure.
struct TStatisticsPair
{
    const char* label;
    int labelId;
    int valueId;
};

// Six rows of 12 units from y = 20 end at 92, just above the short form's close button at 94. A
// further row would cover that button.
constexpr TStatisticsPair kStatisticsProcessRows[] = {
    {"PlanValue:", -1, 1071},       {"RunningTime:", 1569, 1073}, {"ValueTime:", -1, 1072},
    {"NoChangesTime:", 1570, 1081}, {"Generations:", -1, 1074},   {"Threads:", -1, 1075},
};

constexpr TStatisticsPair kStatisticsCountRows[] = {
    {"TotalTripsDlg:", -1, 1289}, {"ResourcesUsed:", -1, 1567},   {"JobsServed:", -1, 1568},
    {"Volume", 2000, 1063},       {"TotalQuantity1", 2001, 1064}, {"Nights", 1999, 1867},
};

// The ratio figures the template keeps hidden below the list.
constexpr TStatisticsPair kStatisticsHiddenRatios[] = {
    {"Cost/Load1:", -1, 1288},
    {"\u20ac/Km:", -1, 1191},
    {"Cantidad1VsKm:", -1, 1291},
    {"Cantidad2VsKm:", -1, 1192},
    {"KmVsEntregas:", -1, 1292},
    {"Cantidad1VsTiempoTrabajo:", -1, 1294},
    {"Cantidad2VsTiempoTrabajo:", -1, 1196},
    {"PerdidasTm:", -1, 1197},
    {"EficienciaCoste", -1, 1199},
    {"PerdidasTimeTm:", -1, 1201},
};

// The standard progress controls of the template: hidden, disabled and never updated.
constexpr int kStatisticsUnusedProgress[] = {1208, 1209, 1273, 1223, 1224, 1213, 1226, 1675, 1674};

// The complete form has all four captions, the short one only 2178; StyleCaptions passes over
// those it does not find.
constexpr int kStatisticsCaptions[] = {2178, 1605, 1607, 1606};

// The totals' labels take these captions once a plan's figures are shown.
constexpr std::pair<int, const char*> kStatisticsFigureLabels[] = {
    {1591, "TotalCost"},        {1616, "Budget_Caption"},   {1592, "TotalKm"},
    {1593, "TotalLateTime"},    {1594, "WorkTime"},         {1595, "ExtraWorkingTime"},
    {1596, "TotalDrivingTime"}, {1597, "ExtraDrivingTime"},
};
constexpr int kStatisticsNightsLabel = 1999;
// The bars of the "ExtraBonus:" and "Bonificaciones:" rows. ColourBars gives them blue to green,
// and the other bars orange to red.
constexpr int kStatisticsBonusBars[] = {1684, 1676};
constexpr ColorRef kStatisticsCostStart = MakeRgb(255, 180, 0);
constexpr ColorRef kStatisticsCostEnd = MakeRgb(255, 0, 0);
constexpr ColorRef kStatisticsBonusStart = MakeRgb(0, 128, 255);
constexpr ColorRef kStatisticsBonusEnd = MakeRgb(0, 255, 0);

// Starts without text; right alignment keeps the digits of figures in one column lined up.
QLabel* StatisticsValue(QDialog& dialog, int id, const QRect& geometry)
{
    auto* value = Placed(dialog, id, geometry, new QLabel);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return value;
}

// Places the label and its value control; false hides both.
void PlaceStatisticsPair(QDialog& dialog, const TStatisticsPair& pair, const QPoint& at,
                         int labelWidth, int valueWidth, bool shown = true)
{
    auto* label = Placed(dialog, pair.labelId, StatisticsDlu(at.x(), at.y(), labelWidth, 10),
                         new QLabel(pair.label));
    auto* value = StatisticsValue(dialog, pair.valueId,
                                  StatisticsDlu(at.x() + labelWidth + 2, at.y(), valueWidth, 10));
    label->setVisible(shown);
    value->setVisible(shown);
}

// The text set here is a translation key, not the words the planner reads.
CControlView* PlaceStatisticsCaption(QDialog& dialog, int id, const char* key, const QRect& at)
{
    auto* caption = Placed(dialog, id, at, new CControlView);
    caption->setText(key);
    return caption;
}

// The left pane's top block: what both templates show.
void BuildStatisticsProcessBlock(QDialog& dialog)
{
    dialog.setWindowTitle("Statistics");
    PlaceStatisticsCaption(dialog, 2178, "ProcessSummary", StatisticsDlu(7, 5, 212, 11));
    int y = 20;
    // The labels take their format's "hh:mm:ss": wider than those of the totals.
    for (const TStatisticsPair& pair : kStatisticsProcessRows) {
        PlaceStatisticsPair(dialog, pair, QPoint(7, y), 120, 84);
        y += 12;
    }
}

QFrame* PlaceStatisticsSeparator(QDialog& dialog, int id, int x)
{
    auto* line = Placed(dialog, id, StatisticsDlu(x, 4, 2, 409), new QFrame);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Goes through the totals table, leaving out controls whose id is 0, then adds the six counts from
// y = 290 and the button that folds the graph pane. That button stands in the left pane, so it
// stays in reach when the window is at its narrowest.
void BuildStatisticsTotals(QDialog& dialog)
{
    PlaceStatisticsCaption(dialog, 1606, "SolutionSummary",
                           StatisticsDlu(7, 108, 212 + kLeftPaneGrowth, 11));
    int y = 122;
    for (const TStatisticsTotalRow& row : kStatisticsTotalRows) {
        Placed(dialog, row.labelId, StatisticsDlu(7, y, 117, 10), new QLabel(row.label));
        if (row.valueId != 0)
            StatisticsValue(dialog, row.valueId, StatisticsDlu(126, y, 65, 10));
        // The working-time points and bar exist hidden.
        const bool working = row.pointsId == 1211;
        if (row.pointsId != 0)
            StatisticsValue(dialog, row.pointsId, StatisticsDlu(204, y, 45, 10))
                ->setVisible(!working);
        if (row.barId != 0)
            Placed(dialog, row.barId, StatisticsDlu(235 + kLeftPaneGrowth, y + 2, 183, 6),
                   new CColorProgressBar)
                ->setVisible(!working);
        y += 12;
    }
    y = 290;
    for (const TStatisticsPair& pair : kStatisticsCountRows) {
        PlaceStatisticsPair(dialog, pair, QPoint(7, y), 117, 123);
        y += 12;
    }
    Placed(dialog, 1285, StatisticsDlu(174 + kLeftPaneGrowth, 395, 50, 14),
           new QPushButton("<<Graphics"));
}

void BuildStatisticsMiddlePane(QDialog& dialog)
{
    Placed(dialog, CDlgStatisticsWindow::kGraphId,
           StatisticsDlu(235 + kLeftPaneGrowth, 5, 183, 104), new CIncumbentChart);
    // These two marks are the scale of the share bars below them, which fill the same 183 units:
    // the right one ends at 388 + 30 = 418, where the bars end at 235 + 183.
    Placed(dialog, 1158, StatisticsDlu(238 + kLeftPaneGrowth, 111, 20, 9),
           new QLabel(QStringLiteral("0%")));
    Placed(dialog, 1159, StatisticsDlu(388 + kLeftPaneGrowth, 111, 30, 9),
           new QLabel(QStringLiteral("100%")))
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The compliance text; its key is the format the figures fill in.
    Placed(dialog, 1731, StatisticsDlu(235 + kLeftPaneGrowth, 290, 183, 10), new QLabel);
    Placed(dialog, -1, StatisticsDlu(235 + kLeftPaneGrowth, 304, 90, 10),
           new QLabel("OrdersRemaining:"))
        ->hide();
    StatisticsValue(dialog, 1627, StatisticsDlu(330 + kLeftPaneGrowth, 304, 88, 10))->hide();
    int y = 318;
    // Nine controls, 7 units apart from y = 318, so the last ends at 379 and stays clear of the
    // button at 395.
    for (int id : kStatisticsUnusedProgress) {
        auto* progress =
            Placed(dialog, id, StatisticsDlu(235 + kLeftPaneGrowth, y, 183, 5), new QProgressBar);
        progress->setEnabled(false);
        progress->hide();
        y += 7;
    }
    // The ratio button stands in the graph pane, so it can only be reached while that pane is
    // open.
    Placed(dialog, 1287, StatisticsDlu(367 + kLeftPaneGrowth, 395, 50, 14),
           new QPushButton("<<Ratios"));
}

void BuildStatisticsRatioPane(QDialog& dialog)
{
    PlaceStatisticsCaption(dialog, 1607, "Ratios",
                           StatisticsDlu(428 + kLeftPaneGrowth, 5, 194, 11));
    Placed(dialog, CDlgStatisticsWindow::kRatioListId,
           StatisticsDlu(428 + kLeftPaneGrowth, 20, 194, 312), new CGeneralListCtrl);
    PlaceStatisticsCaption(dialog, 1605, "Ratios",
                           StatisticsDlu(428 + kLeftPaneGrowth, 336, 194, 11))
        ->hide();
    int index = 0;
    for (const TStatisticsPair& pair : kStatisticsHiddenRatios) {
        // Two columns 97 units apart, filled row by row: index 3 lands in the right column of the
        // second row, at x = 428 + 36 + 97 = 561 and y = 350 + 11 = 361. A pair takes 55 + 2 + 38
        // = 95 units, which fits the column.
        const QPoint at(428 + kLeftPaneGrowth + 97 * (index % 2), 350 + 11 * (index / 2));
        PlaceStatisticsPair(dialog, pair, at, 55, 38, false);
        ++index;
    }
}

void BuildCompleteStatisticsForm(QDialog& dialog)
{
    // The form starts with all panes open: 665 by 416 units, or 997 by 676 pixels.
    dialog.resize(StatisticsDlu(0, 0, 629 + kLeftPaneGrowth, 416).size());
    BuildStatisticsProcessBlock(dialog);
    BuildStatisticsTotals(dialog);
    PlaceStatisticsSeparator(dialog, 1541, 232 + kLeftPaneGrowth);
    BuildStatisticsMiddlePane(dialog);
    PlaceStatisticsSeparator(dialog, 1542, 425 + kLeftPaneGrowth);
    BuildStatisticsRatioPane(dialog);
}

// Only the process block and a close button, in 339 by 182 pixels. With no graph control,
// UpdatePaneButtons treats both panes as closed.
void BuildShortStatisticsForm(QDialog& dialog)
{
    dialog.resize(StatisticsDlu(0, 0, 226, 112).size());
    BuildStatisticsProcessBlock(dialog);
    Placed(dialog, CDlgStatisticsWindow::kCloseId, StatisticsDlu(169, 94, 50, 14),
           new QPushButton("ButtonClose"));
}

// Values for the chart's value axis: the history's finite range, widened when flat.
std::pair<float, float> StatisticsValueRange(std::span<const float> history)
{
    // The limits start crossed over, so the first finite value replaces both.
    float least = std::numeric_limits<float>::max();
    float most = std::numeric_limits<float>::lowest();
    for (float value : history)
        if (std::isfinite(value)) {
            least = std::min(least, value);
            most = std::max(most, value);
        }
    // Still crossed: the history is empty or has no finite value, and the axis gets a plain 0 to
    // 1.
    if (least > most)
        return {0.0f, 1.0f};
    // A flat history of 500 gives 499 to 501; a range without height could not be drawn.
    if (least == most)
        return {least - 1.0f, most + 1.0f};
    return {least, most};
}

} // namespace

// ---- The chart ----------------------------------------------------------------------------------

CIncumbentChart::CIncumbentChart(QWidget* parent)
    // Made with its chart: a view made without one makes a default chart it never frees.
    : QChartView(new QChart, parent), m_line(new QLineSeries), m_floor(new QLineSeries(this)),
      m_area(new QAreaSeries(new QLineSeries(this), m_floor)), m_timeAxis(new QValueAxis),
      m_valueAxis(new QValueAxis)
{
    // The area's edges are not the chart's: this view owns them.
    QChart* chart = this->chart();
    chart->legend()->hide();
    chart->setBackgroundBrush(QColor(255, 247, 221));
    chart->setBackgroundRoundness(0);
    // Room on the right for the last time label.
    chart->setMargins(QMargins(0, 0, 10, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    const QColor fill(255, 223, 164);
    m_area->setBrush(fill);
    m_area->setPen(QPen(fill, 1));
    m_line->setPen(QPen(QColor(210, 121, 0), 1));
    // Series are painted in the order they are added, so the line comes second to lie on top of
    // the filled area.
    chart->addSeries(m_area);
    chart->addSeries(m_line);

    QFont small = font();
    small.setPixelSize(10);
    m_timeAxis->setTitleText(QString::fromStdString(Translate("TimeAxis")));
    m_valueAxis->setTitleText(QString::fromStdString(Translate("Value")));
    m_timeAxis->setLabelFormat("%d");
    // Four ticks are the two ends and two between them, few enough for long entry numbers to stay
    // apart.
    m_timeAxis->setTickCount(4);
    for (QValueAxis* axis : {m_timeAxis, m_valueAxis}) {
        axis->setTitleFont(small);
        axis->setLabelsFont(small);
        axis->setGridLineVisible(false);
        axis->setLinePenColor(Qt::black);
    }
    // Both the axes and the series must belong to the chart before attachAxis can join them, hence
    // the loop after this.
    chart->addAxis(m_timeAxis, Qt::AlignBottom);
    chart->addAxis(m_valueAxis, Qt::AlignLeft);
    for (QAbstractSeries* series :
         {static_cast<QAbstractSeries*>(m_area), static_cast<QAbstractSeries*>(m_line)}) {
        series->attachAxis(m_timeAxis);
        series->attachAxis(m_valueAxis);
    }
    setFrameShape(QFrame::Box);
    setRenderHint(QPainter::Antialiasing, false);
    // Gives the empty chart defined axes, 0 to 1 on both, before any history arrives.
    SetHistory({});
}

// Thins the history to the points worth drawing at the view's present size, then redraws line,
// area and axes from them. The span is only read during the call; the chart keeps copies, so the
// caller may change its history afterwards.
void CIncumbentChart::SetHistory(std::span<const float> history)
{
    m_points = CIncumbentDraw::ColumnPeaks(m_draw.BuildCurve(history, width(), height()));
    QList<QPointF> curve;
    curve.reserve(static_cast<qsizetype>(m_points.size()));
    // entry is an index into history, so the plotted height is the real cost at that entry and not
    // a pixel position.
    for (const TCurvePoint& point : m_points)
        curve.append(QPointF(static_cast<double>(point.entry), history[point.entry]));
    m_line->replace(curve);
    m_area->upperSeries()->replace(curve);

    const auto [least, most] = StatisticsValueRange(history);
    // Whole numbers for costs; decimals where the whole range is a few units.
    m_valueAxis->setLabelFormat(most - least >= 10.0f ? "%.0f" : "%.2f");
    // Rounds the range outwards to even tick values, so the axis minimum may now lie below the
    // least cost. The floor of the area is read from the axis and must be set after this.
    m_valueAxis->setRange(least, most);
    m_valueAxis->applyNiceNumbers();
    // Entries run from 0 to size - 1: 100 costs give 0 to 99. An empty history or a single cost
    // gets 0 to 1, so the axis always has a length.
    m_timeAxis->setRange(0, std::max<double>(1.0, static_cast<double>(history.size()) - 1.0));
    QList<QPointF> floor;
    if (!curve.isEmpty())
        floor = {QPointF(curve.front().x(), m_valueAxis->min()),
                 QPointF(curve.back().x(), m_valueAxis->min())};
    // Two points are enough for a level floor, from the first to the last drawn entry; without a
    // curve the floor is emptied too.
    m_floor->replace(floor);
}

// ---- The window ---------------------------------------------------------------------------------

CDlgStatisticsWindow::CDlgStatisticsWindow(unsigned templateId, QWidget* parent)
    : CGeneralDlg(templateId, parent)
{
}

// Null on the short form, which has no graph; callers must test it.
CIncumbentChart* CDlgStatisticsWindow::Chart() const
{
    return dynamic_cast<CIncumbentChart*>(GetDlgItem(kGraphId));
}

bool CDlgStatisticsWindow::OnInitDialog()
{
    // The base class comes first, because the steps after it look up the controls of the form.
    CGeneralDlg::OnInitDialog();
    StyleCaptions();
    if (auto* running = qobject_cast<QLabel*>(GetDlgItem(1569)))
        running->setText(QString::fromStdString(TranslateFormat("RunningTime", "hh:mm:ss")));
    if (auto* unchanged = qobject_cast<QLabel*>(GetDlgItem(1570)))
        unchanged->setText(QString::fromStdString(TranslateFormat("NoChangesTime", "hh:mm:ss")));
    ColourBars();
    SetUpRatioList();
    // Must follow SetUpRatioList, which may narrow the window and settles whether ratios are
    // available; both are read here.
    UpdatePaneButtons();
    return true;
}

void CDlgStatisticsWindow::StyleCaptions()
{
    for (int id : kStatisticsCaptions)
        if (auto* caption = dynamic_cast<CControlView*>(GetDlgItem(id)))
            SetOptionHeadingStyle(*caption);
}

void CDlgStatisticsWindow::ColourBars()
{
    for (int id : kBarIds) {
        auto* bar = dynamic_cast<CColorProgressBar*>(GetDlgItem(id));
        if (bar == nullptr)
            continue;
        const bool bonus =
            std::find(std::begin(kStatisticsBonusBars), std::end(kStatisticsBonusBars), id) !=
            std::end(kStatisticsBonusBars);
        bar->SetColors(bonus ? kStatisticsBonusStart : kStatisticsCostStart,
                       bonus ? kStatisticsBonusEnd : kStatisticsCostEnd);
    }
}

// Sets up the list's two columns. When the user's parameters define no ratios, it folds the ratio
// pane away, hides its button and marks ratios as unavailable, so that UpdatePaneButtons leaves
// them alone from then on.
void CDlgStatisticsWindow::SetUpRatioList()
{
    auto* list = dynamic_cast<CGeneralListCtrl*>(GetDlgItem(kRatioListId));
    if (list == nullptr)
        return;
    m_ratiosAvailable = true;
    list->SetColumns({{100, kColumnFormatAndText, kColumnAlignLeft, "Variable"},
                      {100, kColumnFormatAndText, kColumnAlignRight, "Value"}});
    list->FitColumnsToWidth();
    if (UserParameters().Ratios.GetSize() > 0)
        return;
    m_ratiosShown = false;
    HideRatios();
    if (QWidget* button = GetDlgItem(kRatiosButtonId))
        button->hide();
    m_ratiosAvailable = false;
}

QRect CDlgStatisticsWindow::ControlRect(int id) const
{
    const QWidget* control = GetDlgItem(id);
    // A missing control gives a null rectangle, which UpdatePaneButtons uses to recognise a form
    // without a graph.
    return control != nullptr ? control->geometry() : QRect();
}

void CDlgStatisticsWindow::SetButtonText(int id, const char* key)
{
    if (auto* button = qobject_cast<QPushButton*>(GetDlgItem(id)))
        button->setText(QString::fromStdString(Translate(key)));
}

void CDlgStatisticsWindow::ChangeWidthBy(int pixels)
{
    resize(width() + pixels, height());
}

// Works out which panes are open from the window's width and sets flags and captions to match. It
// is needed after the width changes other than through the two buttons, as when a saved placement
// is restored.
void CDlgStatisticsWindow::UpdatePaneButtons()
{
    const QRect graph = ControlRect(kGraphId);
    if (graph.isNull()) {
        m_graphShown = m_ratiosShown = false;
        return;
    }
    // At the form's own pixel positions the graph begins at 406 and the ratio list at 696: a width
    // of 997 shows both, 689 only the graph, and 399 neither.
    if (width() > graph.left()) {
        m_graphShown = true;
        SetButtonText(kGraphicsButtonId, "<<Hide");
        if (!m_ratiosAvailable)
            return;
        m_ratiosShown = width() > ControlRect(kRatioListId).left();
        SetButtonText(kRatiosButtonId, m_ratiosShown ? "<<Hide" : "Ratios>>");
        return;
    }
    m_graphShown = m_ratiosShown = false;
    SetButtonText(kGraphicsButtonId, "Graphics>>");
    SetButtonText(kRatiosButtonId, "Ratios>>");
}

// Narrows the window by the distance from the button's right edge to the list's, so the margin
// right of the list is kept right of the button. At the form's own positions that is 987 - 679 =
// 308, taking 997 to 689. The m_ratiosShown flag is left to the caller.
void CDlgStatisticsWindow::HideRatios()
{
    const QRect list = ControlRect(kRatioListId);
    const QRect button = ControlRect(kRatiosButtonId);
    ChangeWidthBy(-((list.x() + list.width()) - (button.x() + button.width())));
    SetButtonText(kRatiosButtonId, "Ratios>>");
}

void CDlgStatisticsWindow::OnGraphicsButton()
{
    const QRect button = ControlRect(kGraphicsButtonId);
    const QRect graph = ControlRect(kGraphId);
    const int buttonRight = button.x() + button.width();
    if (!m_graphShown) {
        m_graphShown = true;
        // Opens as far as the graph only; the ratios stay closed until their own button is
        // pressed.
        ChangeWidthBy(graph.x() + graph.width() - buttonRight);
        SetButtonText(kGraphicsButtonId, "<< Hide");
        return;
    }
    m_graphShown = false;
    // Closing the graph also closes the ratios to its right. The width to take off is then
    // measured from the list, the rightmost control, and otherwise from the graph.
    QRect collapsed = graph;
    if (m_ratiosShown) {
        m_ratiosShown = false;
        SetButtonText(kRatiosButtonId, "Ratios >>");
        collapsed = ControlRect(kRatioListId);
    }
    ChangeWidthBy(-(collapsed.x() + collapsed.width() - buttonRight));
    SetButtonText(kGraphicsButtonId, "Graphics >>");
}

void CDlgStatisticsWindow::OnRatiosButton()
{
    if (m_ratiosShown) {
        m_ratiosShown = false;
        HideRatios();
        return;
    }
    m_ratiosShown = true;
    // Widens by the same distance that HideRatios takes off, so opening and closing bring back the
    // former width.
    const QRect list = ControlRect(kRatioListId);
    const QRect button = ControlRect(kRatiosButtonId);
    ChangeWidthBy((list.x() + list.width()) - (button.x() + button.width()));
    SetButtonText(kRatiosButtonId, "<<Hide");
}

// True tells that the command was dealt with here; other ids go on to the base class.
bool CDlgStatisticsWindow::OnCommand(int id)
{
    switch (id) {
    case kGraphicsButtonId:
        OnGraphicsButton();
        return true;
    case kRatiosButtonId:
        OnRatiosButton();
        return true;
    case kCloseId:
        OnCancel();
        return true;
    default:
        return CGeneralDlg::OnCommand(id);
    }
}

std::vector<unsigned char> CDlgStatisticsWindow::SaveState() const
{
    // The client area on the screen: the frame around it is the window manager's, and would grow
    // the window by its width at every run.
    const QRect client = geometry();
    TStatisticsPlacement placement;
    placement.visible = isVisible();
    placement.left = client.x();
    placement.top = client.y();
    // Not client.right(), which Qt defines as x + width - 1: the stored right and bottom edges lie
    // one past the last pixel.
    placement.right = client.x() + client.width();
    placement.bottom = client.y() + client.height();
    return WriteStatisticsPlacement(placement);
}

bool CDlgStatisticsWindow::LoadState(std::span<const unsigned char> state)
{
    // Bytes that cannot be read as a placement leave the window untouched and give false.
    const std::optional<TStatisticsPlacement> placement = ReadStatisticsPlacement(state);
    if (!placement)
        return false;
    // A placement that does not apply keeps the present position and size, but its visibility is
    // still restored below.
    if (placement->Applies())
        setGeometry(placement->left, placement->top, static_cast<int>(placement->Width()),
                    static_cast<int>(placement->Height()));
    // The restored width may open or close panes, so the flags and captions are matched to it
    // before the window is shown.
    UpdatePaneButtons();
    setVisible(placement->visible);
    return true;
}

namespace {

// A figure wider than its cell would lose its leading digits (right-aligned text is cut on the
// left): the text shrinks until it fits instead, down to a size still readable.
void FitStatisticsText(QLabel& label)
{
    // Starts from the parent's font and not the label's own, which an earlier long text may have
    // shrunk; a shorter text thus returns to full size.
    QFont font = label.parentWidget() != nullptr ? label.parentWidget()->font() : label.font();
    const qreal full = font.pointSizeF();
    // pointSizeF is -1 for a font sized in pixels; such a text is not shrunk. From 8 points the
    // sizes tried are 8, 7.5 and so on down to 5, and 5 stays even if the text is still too wide.
    if (full > 0)
        for (qreal size = full; size >= 5.0; size -= 0.5) {
            font.setPointSizeF(size);
            if (QFontMetrics(font).horizontalAdvance(label.text()) <= label.width())
                break;
        }
    label.setFont(font);
}

} // namespace

// Sets the text before fitting it, since the fit measures what the label holds. An id that is
// missing or is not a label is ignored, which lets the same calls serve both forms.
void CDlgStatisticsWindow::SetControlText(int id, const std::string& text)
{
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(id))) {
        label->setText(QString::fromStdString(text));
        FitStatisticsText(*label);
    }
}

std::string CDlgStatisticsWindow::ControlText(int id) const
{
    const auto* label = qobject_cast<const QLabel*>(GetDlgItem(id));
    return label != nullptr ? label->text().toStdString() : std::string();
}

void CDlgStatisticsWindow::ShowRunTexts(const TStatisticsRunTexts& texts)
{
    SetControlText(1073, texts.running);
    SetControlText(1074, texts.rate);
    SetControlText(1081, texts.unchanged);
    if (CIncumbentChart* chart = Chart())
        chart->repaint();
    setWindowTitle(QString::fromStdString(texts.title));
}

void CDlgStatisticsWindow::ShowFigures(const TStatisticsFigureTexts& figures)
{
    // The plain captions go in first, so an entry of figures.texts with the same id replaces its
    // caption.
    for (const auto& [id, key] : kStatisticsFigureLabels)
        SetControlText(id, Translate(key));
    for (const auto& [id, text] : figures.texts)
        SetControlText(id, text);
    if (QWidget* nights = GetDlgItem(kStatisticsNightsLabel))
        nights->setVisible(figures.nightsShown);
}

// Fraction n belongs to the bar whose id is n-th in kBarIds; the order of the two must change
// together.
void CDlgStatisticsWindow::ShowBars(const std::array<float, kStatisticsBarCount>& fractions)
{
    for (std::size_t bar = 0; bar < kBarIds.size(); ++bar)
        if (auto* control = dynamic_cast<CColorProgressBar*>(GetDlgItem(kBarIds[bar])))
            control->SetFraction(fractions[bar]);
}

void CDlgStatisticsWindow::ShowRatios(const std::vector<TStatisticsRatioRow>& rows)
{
    auto* list = dynamic_cast<CGeneralListCtrl*>(GetDlgItem(kRatioListId));
    if (list == nullptr)
        return;
    // The list is rebuilt at each call, so ratios that are no longer given disappear.
    list->DeleteAllRows();
    for (const TStatisticsRatioRow& row : rows)
        list->AddRow({row.caption, row.value});
}

// ---- The document's page ------------------------------------------------------------------------

CStatisticsPage::CStatisticsPage()
    : m_clock([] { return static_cast<std::int64_t>(std::time(nullptr)); })
{
}

CStatisticsPage::~CStatisticsPage() = default;

// Only the first call has an effect: a later one with another template keeps the existing window.
void CStatisticsPage::Create(int templateId)
{
    if (m_window)
        return;
    // The forms must be known before the window that is built from one of them.
    RegisterStatisticsForms();
    m_window = std::make_unique<CDlgStatisticsWindow>(static_cast<unsigned>(templateId));
    m_window->Create(nullptr);
}

// Works in stages, each needing more than the last. The chart is updated whenever there is a
// window, the run's texts need the engine's facts, and the figures, bars and ratios need a pending
// refresh with totals.
void CStatisticsPage::FillStatistics(const TStatisticsFill& fill)
{
    if (!m_window)
        return;
    // The history is read here only, under the caller's lock: the chart keeps its own points.
    if (CIncumbentChart* chart = m_window->Chart())
        chart->SetHistory(fill.incumbentCosts != nullptr
                              ? std::span<const float>(*fill.incumbentCosts)
                              : std::span<const float>());
    if (!fill.engine)
        return;
    const TStatisticsEngineFacts& facts = *fill.engine;
    TStatisticsRun run;
    run.generation = fill.generation;
    run.newPerGeneration = facts.newPerGeneration;
    run.runSeconds = fill.runSeconds;
    run.lastChangeRunSeconds = fill.lastChangeRunSeconds;
    run.startTime = fill.runStartTime;
    run.now = m_clock();
    run.planningDate = ModelContext().planningDate;
    m_window->ShowRunTexts(StatisticsRunTexts(run));
    if (!fill.refreshPending || fill.totals == nullptr)
        return;
    // Stored before the figures are made, because Settings() copies m_threads into what they are
    // computed from.
    m_threads = facts.threads;
    // The published plan's figures, the ones the status bar and the batch show.
    m_totals = *fill.totals;
    m_window->ShowFigures(StatisticsFigureTexts(*m_totals, Settings(), fill.lastChangeRunSeconds));
    FillPerCentData();
    FillRatiosData();
}

// Reads the user's parameters afresh at each call, so calling FillPerCentData or FillRatiosData
// again applies changed parameters to the totals already kept.
TStatisticsSettings CStatisticsPage::Settings() const
{
    TStatisticsSettings settings = CurrentStatisticsSettings(UserParameters());
    settings.threads = m_threads;
    return settings;
}

void CStatisticsPage::FillPerCentData()
{
    if (!m_window)
        return;
    // Before the first totals arrive, the value-initialised array sets each bar to zero.
    m_window->ShowBars(m_totals ? StatisticsBarFractions(*m_totals, Settings())
                                : std::array<float, kStatisticsBarCount>{});
}

void CStatisticsPage::FillRatiosData()
{
    if (!m_window)
        return;
    // Unlike the bars, the list is left as it is while there are no totals.
    if (m_totals)
        m_window->ShowRatios(StatisticsRatioRows(*m_totals, Settings()));
}

std::vector<unsigned char> CStatisticsPage::SaveState() const
{
    // Without a window the state is an empty vector.
    return m_window ? m_window->SaveState() : std::vector<unsigned char>();
}

bool CStatisticsPage::LoadState(std::span<const unsigned char> state)
{
    // Create has to come first: without a window nothing is restored and the result is false.
    return m_window && m_window->LoadState(state);
}

void CStatisticsPage::ResetLayout()
{
    if (m_window)
        m_window->UpdatePaneButtons();
}

void CStatisticsPage::Hide()
{
    // The window is kept with its contents, and a SaveState after this records it as not visible.
    if (m_window)
        m_window->hide();
}

// Ties each template number to the function that builds its form; Create calls this itself before
// making a window.
void RegisterStatisticsForms()
{
    RegisterDialogForm(CDlgStatistics::kCompleteTemplate, BuildCompleteStatisticsForm);
    RegisterDialogForm(CDlgStatistics::kShortTemplate, BuildShortStatisticsForm);
}
