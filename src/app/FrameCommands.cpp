// The main window's own commands (panes, tool windows, help), the application's commands it
// passes on, the ribbon's report and user menus, and the close with its last checks.

#include "KLV/AppGlobals.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "app/AboutDlg.h"
#include "app/AppCommands.h"
#include "app/AppMenus.h"
#include "app/LocatorWindows.h"
#include "app/MainFrm.h"
#include "app/RibbonBar.h"
#include "controls/GeneralDlg.h"
#include "document/AdditionalMenus.h"
#include "document/DocumentShared.h"
#include "document/TrevantorDoc.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"
#include "views/MapGuideView.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QMenu>
#include <QTimer>

#include <ctime>

#define FRAME_TRACE(level, method, ...) TRV_TRACE(level, "CMainFrame::" method, __VA_ARGS__)

namespace {

constexpr unsigned kShowLocator = 33050;
constexpr unsigned kShowInfo = 32927;
constexpr unsigned kShowRoadEditor = 33153;
constexpr unsigned kShowProducts = 33222;
constexpr unsigned kShowNonCombinable = 33219;
constexpr unsigned kShowZones = 33326;
constexpr unsigned kShowToolbarTexts = 32838;
constexpr unsigned kReportsMenu = 33306;
constexpr unsigned kRoadEditorTimer = 135;

// The help commands: index and search open the help file; contents and the framework's help
// open it on the frame's context.
constexpr unsigned kHelpIndex = 57666;
constexpr unsigned kHelpSearch = 57667;
constexpr unsigned kHelpContextCommands[] = {32940, 57669, 57670, 57671};

bool IsFrameWindowCommand(unsigned id)
{
    return id == kShowRoadEditor || id == kShowProducts || id == kShowNonCombinable ||
           id == kShowZones;
}

bool IsHelpContextCommand(unsigned id)
{
    for (unsigned help : kHelpContextCommands)
        if (id == help)
            return true;
    return false;
}

std::vector<std::pair<unsigned, std::string>> RibbonItems(const std::vector<TMenuItemEntry>& items)
{
    std::vector<std::pair<unsigned, std::string>> pairs;
    pairs.reserve(items.size());
    for (const TMenuItemEntry& item : items)
        pairs.emplace_back(item.id, item.text);
    return pairs;
}

// Toggles a pane: shown when hidden, hidden when shown.
void TogglePane(QDockWidget& pane)
{
    pane.setVisible(pane.isHidden());
}

} // namespace

TCommandUi RoadEditorCommandUi(bool mapControl, bool searchRunning, bool straightLines, bool shown)
{
    TCommandUi ui;
    ui.enabled = mapControl && (straightLines || !searchRunning);
    ui.checked = shown;
    return ui;
}

void CMainFrame::SetApplicationCommands(std::unique_ptr<CAppCommands> commands)
{
    m_appCommands = std::move(commands);
    // The page the set-up chooses is the one the map prints on.
    ShareProgramPrinter();
}

void CMainFrame::SetFrameWindow(unsigned commandId, QWidget* window)
{
    m_frameWindows[commandId] = window;
}

bool CMainFrame::IsFrameWindowShown(unsigned id) const
{
    const auto found = m_frameWindows.find(id);
    return found != m_frameWindows.end() && found->second && found->second->isVisible();
}

void CMainFrame::ToggleFrameWindow(unsigned id)
{
    const auto found = m_frameWindows.find(id);
    if (found == m_frameWindows.end() || !found->second) {
        FRAME_TRACE(2, "OnCmdMsg", "Orden %u: su ventana no existe", id);
        ReportUnavailableCommand(id);
        return;
    }
    QWidget* window = found->second;
    if (window->isVisible()) {
        if (id == kShowRoadEditor)
            m_doc.KillTimer(kRoadEditorTimer);
        window->hide();
        return;
    }
    window->show();
    window->raise();
}

bool CMainFrame::OnFrameCommand(unsigned id)
{
    if (id == kShowLocator) {
        // The first press makes the pane and shows it.
        if (m_locatorPane == nullptr)
            ShowLocatorPane(true);
        else
            TogglePane(*m_locatorPane);
    } else if (id == kShowInfo) {
        // A new info pane is created shown.
        if (m_infoPane == nullptr)
            ShowInfoPane(true);
        else
            TogglePane(*m_infoPane);
    } else if (IsFrameWindowCommand(id)) {
        ToggleFrameWindow(id);
        // The rules' and zones' shapes come and go: the next drawing fits the map again.
        if ((id == kShowNonCombinable || id == kShowZones) && MapView() != nullptr)
            MapView()->SetKeepExtent(false);
    } else if (id == kShowToolbarTexts || id == kReportsMenu || id == ID_USER_MENUS) {
        // Nothing to run: a switch the ribbon does not need, and the two menus' buttons.
    } else if ((id == kHelpIndex || id == kHelpSearch || IsHelpContextCommand(id)) &&
               GetHelpFilePath().empty()) {
        // No help file is installed: say so rather than do nothing.
        ReportUnavailableCommand(id);
    } else if (id == kHelpIndex || id == kHelpSearch) {
        ShowHelp(0);
    } else if (IsHelpContextCommand(id)) {
        ShowHelp(kHelpContext);
    } else {
        return m_appCommands != nullptr && m_appCommands->OnCommand(id);
    }
    return true;
}

std::optional<TCommandUi> CMainFrame::FrameCommandUi(unsigned id) const
{
    TCommandUi ui;
    ui.enabled = true;
    if (id == kShowInfo) {
        ui.enabled = m_doc.Engine() != nullptr;
    } else if (id == kShowRoadEditor) {
        const auto editor = m_frameWindows.find(kShowRoadEditor);
        const bool mapControl = editor != m_frameWindows.end() && editor->second;
        const bool searchRunning = m_doc.Engine() != nullptr && !m_doc.IsPaused();
        return RoadEditorCommandUi(mapControl, searchRunning, document::StraightLines(),
                                   IsFrameWindowShown(id));
    } else if (IsFrameWindowCommand(id)) {
        ui.checked = IsFrameWindowShown(id);
    } else if (id != kShowLocator && id != kShowToolbarTexts && id != kReportsMenu &&
               id != ID_USER_MENUS && id != kHelpIndex && id != kHelpSearch &&
               !IsHelpContextCommand(id)) {
        return m_appCommands != nullptr ? m_appCommands->CommandUi(id) : std::nullopt;
    }
    return ui;
}

void CMainFrame::BuildRibbonMenus()
{
    if (m_ribbon == nullptr)
        return;
    const std::string program = trv::GetProgramFolder();
    m_ribbon->SetButtonMenu(kReportsMenu,
                            RibbonItems(InstallationReportItems(program, trv::GetCompanyAlias())));
    if (!document::IsFile(UserMenusFile()))
        m_ribbon->RemoveRibbonButton(ID_USER_MENUS);
    else
        m_ribbon->SetButtonMenu(
            ID_USER_MENUS,
            RibbonItems(UserMenuItems(ReadUserMenusSection("ADDITIONAL_MENUS_NAMES"))));
    QMenu* recent = m_ribbon->RecentFilesMenu();
    connect(recent, &QMenu::aboutToShow, this, [this, recent] {
        if (m_appCommands != nullptr)
            m_appCommands->FillRecentFileMenu(*recent);
    });
}

// ---- Closing ------------------------------------------------------------------------------------

bool CMainFrame::AskToExportLocations()
{
    // The locator's own answer unless the shell installed another.
    const bool unexported = m_unexportedLocations
                                ? m_unexportedLocations()
                                : m_locatorWindows && m_locatorWindows->AssignedNotExported();
    if (!unexported)
        return false;
    trv::UserPrompt& prompt = trv::GetUserPrompt();
    const trv::PromptAnswer answer = prompt.AskQuestion(
        "ManuallyAssignedLocationNonExported", Translate("ManuallyAssignedLocationNonExported"),
        false, trv::PromptAnswer::No);
    if (answer != trv::PromptAnswer::Yes)
        return false;
    prompt.ShowMessage("ExportarLocalizaciones", Translate("ExportarLocalizaciones"),
                       trv::MessageKind::Information);
    ShowLocatorPane(true);
    return true;
}

void CMainFrame::CloseFrame()
{
    m_closedByDocument = true;
    close();
}

void CMainFrame::CloseAsExit()
{
    QTimer::singleShot(0, this, [this] { close(); });
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (!m_closedByDocument) {
        FRAME_TRACE(2, "OnClose", "El usuario a generado el evento CMainFrame::OnClose()");
        // Yes keeps the program open with the locator shown, so the planner can export them.
        if (AskToExportLocations()) {
            event->ignore();
            return;
        }
        // A running search is stopped and the planner asked to save; a cancelled question, or
        // a close the search's end completes, leaves the window open for now.
        if (!m_doc.SaveModified()) {
            event->ignore();
            return;
        }
    }
    unsigned parts[4];
    ProgramVersionParts(parts);
    const std::tm local = document::LocalTime(std::time(nullptr));
    FRAME_TRACE(2, "OnClose",
                "%04d/%02d/%02d %02d:%02d FIN CORRECTO DE LA APLICACION TREVANTOR v.%u.%u.%u.%u",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                parts[0], parts[1], parts[2], parts[3]);
    if (m_closedByDocument) {
        event->accept();
        return;
    }
    CPlainMainWindow::closeEvent(event);
}
