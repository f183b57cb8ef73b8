#pragma once

#include "controls/GeneralDlg.h"
#include "document/StatisticsDialog.h"
#include "reports/IncumbentDraw.h"
#include "reports/StatisticsFigures.h"
#include "reports/StatisticsPlacement.h"

#include <QtCharts/QChartView>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QAreaSeries;
class QLineSeries;
class QValueAxis;

// The chart of the incumbent's value over the run: the curve's points (history position, value)
// as an area under a line. It keeps its own copy of what it plots.
class CIncumbentChart : public QChartView
{
  public:
    explicit CIncumbentChart(QWidget* parent = nullptr);

    // Plots the history reduced for the chart's pixel size.
    void SetHistory(std::span<const float> history);
    const std::vector<TCurvePoint>& Points() const { return m_points; }
    QLineSeries* Line() const { return m_line; }
    QValueAxis* TimeAxis() const { return m_timeAxis; }
    QValueAxis* ValueAxis() const { return m_valueAxis; }

  private:
    CIncumbentDraw m_draw;
    std::vector<TCurvePoint> m_points;
    QLineSeries* m_line;
    QLineSeries* m_floor;
    QAreaSeries* m_area;
    QValueAxis* m_timeAxis;
    QValueAxis* m_valueAxis;
};

// The statistics window of a run: the plan's totals on the left, the value chart and the cost
// shares in the middle, the profile's ratios on the right. The middle and right panes collapse
// and expand by buttons 1285 and 1287, which narrow and widen the window.
class CDlgStatisticsWindow : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr int kGraphId = 1252;
    static constexpr int kGraphicsButtonId = 1285;
    static constexpr int kRatiosButtonId = 1287;
    static constexpr int kRatioListId = 1806;
    static constexpr int kCloseId = 1173;
    // The share bars: nine costs, then the two bonuses.
    static constexpr std::array<int, 11> kBarIds = {1677, 1678, 1679, 1918, 1680, 1681,
                                                    1682, 1683, 1685, 1684, 1676};
    static constexpr std::size_t kStateBytes = TStatisticsPlacement::kBytes;

    explicit CDlgStatisticsWindow(unsigned templateId, QWidget* parent = nullptr);

    // Sets the pane flags and the texts of 1285 and 1287 from the window's width.
    void UpdatePaneButtons();
    // Narrows the window by the ratio pane; the flags stay.
    void HideRatios();
    void OnGraphicsButton();
    void OnRatiosButton();
    bool OnCommand(int id) override;

    bool IsGraphShown() const { return m_graphShown; }
    bool AreRatiosShown() const { return m_ratiosShown; }
    bool AreRatiosAvailable() const { return m_ratiosAvailable; }
    // Null in the reduced template.
    CIncumbentChart* Chart() const;

    std::vector<unsigned char> SaveState() const;
    // False for a record of another length; an empty or inverted rectangle is not applied.
    bool LoadState(std::span<const unsigned char> state);

    // The figures into their controls; a control the template lacks is skipped.
    void ShowRunTexts(const TStatisticsRunTexts& texts);
    void ShowFigures(const TStatisticsFigureTexts& figures);
    void ShowBars(const std::array<float, kStatisticsBarCount>& fractions);
    void ShowRatios(const std::vector<TStatisticsRatioRow>& rows);
    // The text of a label control; empty when there is none.
    std::string ControlText(int id) const;

  protected:
    bool OnInitDialog() override;

  private:
    void StyleCaptions();
    void ColourBars();
    void SetUpRatioList();
    void SetButtonText(int id, const char* key);
    void SetControlText(int id, const std::string& text);
    // The control's rectangle in client coordinates, right edge exclusive; empty when missing.
    QRect ControlRect(int id) const;
    void ChangeWidthBy(int pixels);

    bool m_graphShown = true;
    bool m_ratiosShown = false;
    bool m_ratiosAvailable = false;
};

// The document's statistics page: the window is made from the template the document chooses and
// is filled with what the document hands it.
class CStatisticsPage : public CDlgStatistics
{
  public:
    CStatisticsPage();
    ~CStatisticsPage() override;

    void Create(int templateId) override;
    void FillStatistics(const TStatisticsFill& fill) override;
    std::vector<unsigned char> SaveState() const override;
    bool LoadState(std::span<const unsigned char> state) override;
    void ResetLayout() override;
    void Hide() override;

    // The share bars and the ratio list of the published plan last shown; before one the bars
    // empty and the list keeps its rows.
    void FillPerCentData();
    void FillRatiosData();

    // Null until Create.
    CDlgStatisticsWindow* Window() const { return m_window.get(); }
    // The clock of the generation rate, in seconds since 1970 (tests set their own).
    void SetClock(std::function<std::int64_t()> clock) { m_clock = std::move(clock); }

  private:
    TStatisticsSettings Settings() const;

    std::unique_ptr<CDlgStatisticsWindow> m_window;
    std::function<std::int64_t()> m_clock;
    // The published plan's figures last shown.
    std::optional<TStatisticsTotals> m_totals;
    int m_threads = 0;
};

// The forms of templates 144 (complete) and 500 (reduced).
void RegisterStatisticsForms();
