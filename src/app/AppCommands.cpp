/*
 * Turns command ids into the application's own actions: OnCommand runs them and CommandUi gives
 * their state. Making a new plan and opening a recent one share an order: the document is first
 * asked whether the open plan may go, and only then is it replaced. The recent files are read
 * afresh both when the menu is filled and when an item is chosen, so an id means a position in the
 * list at that moment.
 */
#include "app/AppCommands.h"

#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "app/AboutDlg.h"
#include "document/AdditionalMenus.h"
#include "document/PlanContainer.h"
#include "document/ReportMenus.h"
#include "document/TrevantorDoc.h"

#include <QAction>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrinter>

#include <filesystem>

#define APPCMD_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorApp::" method, __VA_ARGS__)

namespace {

constexpr unsigned kFirstCurrentReport = 62400;
constexpr unsigned kLastCurrentReport = 62500;
// Both ends count: 57623 - 57616 + 1 = 8 files.
constexpr std::size_t kRecentFileCount =
    CAppCommands::kLastRecentFile - CAppCommands::kFirstRecentFile + 1;

bool IsRecentFile(unsigned id)
{
    return id >= CAppCommands::kFirstRecentFile && id <= CAppCommands::kLastRecentFile;
}

bool IsAdditionalMenu(unsigned id)
{
    return id >= CAppCommands::kFirstAdditionalMenu && id <= CAppCommands::kLastAdditionalMenu;
}

} // namespace

CAppCommands::CAppCommands(CTrevantorDoc& document, CAdditionalMenuHandler& additionalMenus,
                           QWidget* window)
    : m_doc(document), m_additionalMenus(additionalMenus), m_window(window)
{
}

// Defined here, where QPrinter is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
CAppCommands::~CAppCommands() = default;

// The first match wins, so an id handled by an earlier branch never reaches the reports, even if
// IsReportCommand accepts it too.
bool CAppCommands::OnCommand(unsigned id)
{
    if (id == kAbout) {
        OnAppAbout();
    } else if (id == kPrintSetup) {
        OnFilePrintSetup();
    } else if (IsRecentFile(id)) {
        OpenRecentFile(id);
    } else if (IsAdditionalMenu(id)) {
        m_additionalMenus.OnAdditionalMenu(id);
    } else if (id == kNewFile) {
        OnFileNew();
    } else if (id == kFileSave) {
        OnFileSave();
    } else if (IsReportCommand(id)) {
        if (m_reports == nullptr) {
            APPCMD_TRACE(1, "OnCmdMsg", "Orden %u sin informes instalados", id);
            return false;
        }
        m_reports->OnReportCommand(id);
    } else {
        return false;
    }
    return true;
}

std::optional<TCommandUi> CAppCommands::CommandUi(unsigned id) const
{
    const bool engine = m_doc.Engine() != nullptr;
    TCommandUi ui;
    ui.enabled = true;
    // This range is tested first because its commands need an engine. Other ids of the application
    // are enabled at all times, and nullopt tells the caller that the id belongs elsewhere.
    if (id >= kFirstCurrentReport && id <= kLastCurrentReport)
        ui.enabled = engine;
    else if (id != kAbout && !IsRecentFile(id) && id != kNewFile && id != kFileSave &&
             id != kPrintSetup && !IsAdditionalMenu(id) && !IsReportCommand(id))
        return std::nullopt;
    return ui;
}

void CAppCommands::OnFileNew()
{
    APPCMD_TRACE(2, "OnFileNew", "Nuevo plan");
    // A run is stopped first, as Close does; Cancel keeps everything.
    if (!m_doc.SaveModifiedBeforeReplace())
        return;
    m_doc.OnNewDocument();
    // Without this the new plan would keep the path of the one it replaces.
    m_doc.ClearPathName();
    m_doc.ClearLoadingPlan();
    m_doc.SetNewDocumentState(1);
    if (m_window != nullptr)
        m_window->showMaximized();
    if (m_newPlanFollowUp)
        m_newPlanFollowUp();
}

void CAppCommands::OnFileSave()
{
    m_doc.OnFileSave();
}

void CAppCommands::OnAppAbout()
{
    CAboutDlg about(Translate("About"), m_window);
    about.DoModal();
}

QPrinter& CAppCommands::Printer()
{
    // Made on first use and then kept, so later callers get the same printer that the page set-up
    // worked on.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

void CAppCommands::OnFilePrintSetup()
{
    QPageSetupDialog dialog(&Printer(), m_window);
    dialog.exec();
}

void CAppCommands::FillRecentFileMenu(QMenu& menu)
{
    menu.clear();
    const std::vector<std::string> files = RecentFileList(kRecentFileCount);
    // Can be dereferenced unchecked, because CommandUi returns a state for each recent-file id.
    const bool enabled = CommandUi(kFirstRecentFile)->enabled;
    for (std::size_t index = 0; index < files.size(); ++index) {
        const unsigned id = kFirstRecentFile + static_cast<unsigned>(index);
        const std::string name = std::filesystem::path(files[index]).filename().string();
        // The first file shows as "1" and its name, with the digit as the shortcut key. The name
        // is filled in last, so a "%1" inside it is not taken for a place to fill.
        QAction* action =
            menu.addAction(QString("&%1 %2").arg(index + 1).arg(QString::fromStdString(name)));
        action->setProperty("commandId", id);
        action->setToolTip(QString::fromStdString(files[index]));
        action->setEnabled(enabled);
        // The connection ends with the menu, but the lambda also holds this object, which must
        // therefore outlive any use of the items.
        QObject::connect(action, &QAction::triggered, &menu, [this, id] { OnCommand(id); });
    }
}

void CAppCommands::OpenRecentFile(unsigned id)
{
    const std::vector<std::string> files = RecentFileList(kRecentFileCount);
    // The list may have become shorter since the menu was filled, so the index is checked. An id
    // below the first wraps to a huge index and is refused too.
    const std::size_t index = id - kFirstRecentFile;
    if (index >= files.size())
        return;
    APPCMD_TRACE(2, "OnOpenRecentFile", "Se abre el archivo reciente %s", files[index].c_str());
    if (!m_doc.SaveModifiedBeforeReplace())
        return;
    // As the open command does: the opened file becomes the plan's path.
    if (m_doc.OnOpenDocument(files[index]))
        m_doc.SetPathName(files[index]);
}
