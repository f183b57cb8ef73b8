#pragma once

#include "app/StartWizard.h"
#include "document/StatisticsDialog.h"
#include "views/DlgInfo.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDlgInfoResourceTrip;
class CDlgLegend;
class CDlgSearch;
class CDocumentLegendHost;
class CStatisticsPage;
class CTrevantorDoc;
class DocumentRunViews;

// The document's tool windows in the main window: the trip information window, which follows
// the trip the info panel is on, the colour legend over the document's colours and the search
// window; the start wizard besides. Each window is made on its first showing and kept; both are
// modeless.
class CToolWindows : public CStartWizardDialogs, public TripInformationView
{
  public:
    // `views` are the document's windows whose info panel the legend refills.
    CToolWindows(QWidget* parent, CommandPoster post, CTrevantorDoc& document,
                 DocumentRunViews& views);
    ~CToolWindows() override;

    // The planning parameters dialog, modal; true on OK.
    bool UserParametersDialog() override;
    // The requirements wizard, modal: the new positions on OK, none on Cancel.
    std::optional<std::vector<int>> RequirementsWizard() override;
    // The environment options, modal, on `startPage` with the column page's `presetRow`.
    bool EnvironmentOptionsDialog(int startPage, int presetRow) override;
    // The language dialog, modal: the chosen language key, none on Cancel.
    std::optional<std::string> LanguageDialog() override;
    bool IsToolWindowShown(TDocumentWindow window) const override;
    void ShowToolWindow(TDocumentWindow window, bool show) override;

    // The panel's trip: read from the incumbent only while the window shows. The panel holds the
    // engine's readers' lock.
    void ShowTrip(int pair, int trip) override;

    // A new plan makes the legend again from its colours.
    void DeleteLegend();

    CDlgInfoResourceTrip* TripWindow() const { return m_trip.get(); }
    CDlgLegend* Legend() const { return m_legend.get(); }
    CDlgSearch* SearchWindow() const { return m_search.get(); }
    // The run's statistics page the document creates and fills; its window is made by Create.
    CDlgStatistics& Statistics();
    CStatisticsPage* StatisticsPage() const { return m_statistics.get(); }
    // Closing the plan: the page and its window go.
    void DestroyStatistics();

  private:
    QWidget* Window(TDocumentWindow window) const;
    // Made on first use; null when its form is missing.
    QWidget* MakeWindow(TDocumentWindow window);

    QWidget* m_parent;
    CTrevantorDoc& m_doc;
    DocumentRunViews& m_views;
    std::unique_ptr<CDlgInfoResourceTrip> m_trip;
    std::unique_ptr<CDocumentLegendHost> m_legendHost;
    std::unique_ptr<CDlgLegend> m_legend;
    std::unique_ptr<CDlgSearch> m_search;
    std::unique_ptr<CStatisticsPage> m_statistics;
};
