/*
 * Runs the document's modal dialogs and keeps its modeless tool windows. A modal dialog lives on
 * the stack for one call and hands back a result only on OK. For the modeless ones, Window only
 * looks up and MakeWindow creates on demand; ShowToolWindow uses the second to show and the first
 * to hide, so hiding does not create a window. DeleteLegend and DestroyStatistics drop a window,
 * and its next showing makes a new one.
 */
#include "app/ToolWindows.h"

#include "KLV/Trace.h"
#include "dialogs/DlgEnviromentOptions.h"
#include "dialogs/DlgLanguage.h"
#include "dialogs/DlgParametersTab.h"
#include "dialogs/DlgRequirementsWizard.h"
#include "dialogs/DlgSearch.h"
#include "document/TrevantorDoc.h"
#include "reports/DlgStatistics.h"
#include "views/DlgInfoResourceTrip.h"
#include "views/DlgLegend.h"
#include "views/PlanDialogForms.h"

CToolWindows::CToolWindows(QWidget* parent, CommandPoster post, CTrevantorDoc& document,
                           DocumentRunViews& views)
    : CStartWizardDialogs(parent, std::move(post), &document), m_parent(parent), m_doc(document),
      m_views(views)
{
}

// Defined here because the header only forward-declares the window types, and their unique_ptr
// members need the full types to delete them.
CToolWindows::~CToolWindows() = default;

bool CToolWindows::UserParametersDialog()
{
    CdlgParametersTab dialog(m_doc, m_parent);
    return dialog.DoModal() == IDOK;
}

std::optional<std::vector<int>> CToolWindows::RequirementsWizard()
{
    RegisterRequirementsWizardForm();
    CDlgRequirementsWizard dialog(true, m_parent);
    // Cancel gives no value at all, which the caller can tell apart from an OK with an empty list.
    if (dialog.DoModal() != IDOK)
        return std::nullopt;
    return dialog.NewPositions();
}

bool CToolWindows::EnvironmentOptionsDialog(int startPage, int presetRow)
{
    RegisterEnvironmentOptionsForms();
    CDlgEnviromentOptions dialog(m_doc, &m_views, m_parent);
    dialog.SetStartPage(startPage);
    dialog.SetPresetRow(presetRow);
    return dialog.DoModal() == IDOK;
}

std::optional<std::string> CToolWindows::LanguageDialog()
{
    RegisterLanguageForm();
    CDlgLanguage dialog(m_parent);
    if (dialog.DoModal() != IDOK)
        return std::nullopt;
    return dialog.ChosenLanguage();
}

QWidget* CToolWindows::Window(TDocumentWindow window) const
{
    switch (window) {
    case TDocumentWindow::tripInfo:
        return m_trip.get();
    case TDocumentWindow::legend:
        return m_legend.get();
    case TDocumentWindow::search:
        return m_search.get();
    case TDocumentWindow::statistics:
        // The page object can exist before its window does, since Statistics() makes the page
        // alone; the window is therefore asked for separately.
        return m_statistics ? m_statistics->Window() : nullptr;
    default:
        return nullptr;
    }
}

QWidget* CToolWindows::MakeWindow(TDocumentWindow window)
{
    if (QWidget* made = Window(window))
        return made;
    RegisterPlanDialogForms();
    if (window == TDocumentWindow::tripInfo) {
        auto trip = std::make_unique<CDlgInfoResourceTrip>();
        // The window is kept only when Create succeeds. Otherwise the local pointer deletes it,
        // the member stays null and the next showing tries again.
        if (trip->Create(m_parent))
            m_trip = std::move(trip);
    } else if (window == TDocumentWindow::legend) {
        // The legend is built on a reference to this host, so the host comes first. Replacing an
        // earlier host is possible here because an existing legend would have returned at the top.
        m_legendHost = std::make_unique<CDocumentLegendHost>(m_doc.UserColors(), &m_views);
        auto legend = std::make_unique<CDlgLegend>(*m_legendHost);
        if (legend->Create(m_parent))
            m_legend = std::move(legend);
    } else if (window == TDocumentWindow::search) {
        RegisterSearchForm();
        auto search = std::make_unique<CDlgSearch>(m_views.InfoPanelForSearch());
        if (search->Create(m_parent))
            m_search = std::move(search);
    } else if (window == TDocumentWindow::statistics) {
        // The document creates the page from its chosen template first; shown otherwise, the
        // page is the complete one.
        Statistics().Create(CDlgStatistics::kCompleteTemplate);
    }
    // Looking the window up again gives null for a failed creation and for an unknown kind alike.
    return Window(window);
}

bool CToolWindows::IsToolWindowShown(TDocumentWindow window) const
{
    const QWidget* shown = Window(window);
    return shown != nullptr && shown->isVisible();
}

void CToolWindows::ShowToolWindow(TDocumentWindow window, bool show)
{
    // Hiding a window that was not made yet gives null here, and ends in the trace below.
    QWidget* target = show ? MakeWindow(window) : Window(window);
    if (target == nullptr) {
        TRV_TRACE(2, "CMainFrame::ShowToolWindow", "La ventana %d no existe",
                  static_cast<int>(window));
        return;
    }
    if (!show) {
        target->hide();
        return;
    }
    target->show();
    // Brings the window to the front also when it was already shown behind others.
    target->raise();
}

void CToolWindows::ShowTrip(int pair, int trip)
{
    if (!m_trip)
        return;
    // Hidden, the window keeps the trip only: the plan is read when it is drawn.
    if (m_doc.Engine() == nullptr || !m_trip->isVisible()) {
        m_trip->SetTrip(trip);
        return;
    }
    // Reached only with an engine and a visible window; `pair` matters on this path alone.
    m_trip->SetTrip(trip, m_doc.PublishedTripInfo(pair, trip));
}

CDlgStatistics& CToolWindows::Statistics()
{
    if (!m_statistics)
        m_statistics = std::make_unique<CStatisticsPage>();
    return *m_statistics;
}

void CToolWindows::DestroyStatistics()
{
    m_statistics.reset();
}

void CToolWindows::DeleteLegend()
{
    // The legend goes before its host, as it refers to the host while it lives.
    m_legend.reset();
    m_legendHost.reset();
}
