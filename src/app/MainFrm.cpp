/*
 * Builds and runs the main window: status bar, ribbon, map view, dockable panes and tool windows,
 * and the document's calls on them. OnCreate assembles the parts in a fixed order, then starts a
 * timer that refreshes the title, the progress pane and the ribbon's button states. A ribbon press
 * is offered to the frame and application commands first, then to the document, and is reported in
 * the status bar if nobody takes it. Panes and helper windows are mostly made on first use, so
 * many methods test a pointer and do nothing when it is null. The destructor detaches what others
 * still point to before the members go.
 */
#include "app/MainFrm.h"

#include "KLV/Folders.h"
#include "KLV/Geodesy.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "app/LocatorWindows.h"
#include "app/RibbonBar.h"
#include "app/RoutingWindows.h"
#include "controls/DockPane.h"
#include "controls/StatusBarProgress.h"
#include "controls/WindowUtils.h"
#include "dialogs/DlgProductsList.h"
#include "dialogs/DlgRoadEditor.h"
#include "dialogs/DlgRoutingMapGuide.h"
#include "document/TrevantorDoc.h"
#include "model/Resources.h"
#include "params/Parameters.h"
#include "platform/UserPrompt.h"
#include "views/DlgInfo.h"
#include "views/DriverChooser.h"
#include "views/MapGuideView.h"
#include "views/PlanDialogForms.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDockWidget>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

namespace {

// The status bar's formats; the trailing blanks size each pane for its longest text.
const std::string kCostFormat = "%s = %s" + std::string(40, ' ');
const std::string kKmFormat = "%s = %.02f" + std::string(44, ' ');
const std::string kLateFormat = "%s = %s" + std::string(58, ' ');
const std::string kExtraFormat = "%s = %s" + std::string(67, ' ');
const std::string kProgressDots(64, '.');

// The buffer takes the full lengths of format, label and value plus the terminator, which is
// enough because the text replaces the two "%s" marks. With the 47-character cost format, a label
// of 10 and a value of 5, it has 63 bytes for a text of 58.
std::string Format(const std::string& format, const std::string& key, const std::string& value)
{
    const std::string label = Translate(key);
    std::vector<char> text(format.size() + label.size() + value.size() + 1);
    std::snprintf(text.data(), text.size(), format.c_str(), label.c_str(), value.c_str());
    return text.data();
}

std::string FormatKm(const std::string& km)
{
    const std::string label = Translate("TotalKm");
    double value = 0.0;
    try {
        // Empty, unreadable or out-of-range text counts as zero, so the pane still shows a number.
        // "12.5" is shown as 12.50, followed by the blanks that widen the pane.
        value = km.empty() ? 0.0 : std::stod(km);
    } catch (const std::exception&) {
        value = 0.0;
    }
    std::vector<char> text(kKmFormat.size() + label.size() + 64);
    std::snprintf(text.data(), text.size(), kKmFormat.c_str(), label.c_str(), value);
    return text.data();
}

// The progress pane's text while distances are being calculated.
std::string ProgressText()
{
    return Translate("CalculatingDistances") + " " + kProgressDots;
}

constexpr int kIdlePassMs = 200;
constexpr int kStatusMessageMs = 8000;

constexpr int kLoadingProblemWithWarehouses = 3;

// The status bar's five label panes for the status-bar progress.
class CFrameStatusPanes : public IStatusPanes
{
  public:
    // Keeps a reference to the frame's own label array, not a copy, so the frame must uninstall
    // this object before the labels go.
    CFrameStatusPanes(QStatusBar& bar, QLabel* const (&panes)[5]) : m_bar(bar), m_panes(panes) {}

    QWidget* Widget() override { return &m_bar; }
    std::string GetPaneText(int pane) const override
    {
        return Pane(pane) ? Pane(pane)->text().toStdString() : std::string();
    }
    void SetPaneText(int pane, const std::string& text) override
    {
        if (QLabel* label = Pane(pane))
            label->setText(QString::fromStdString(text));
    }
    QRect GetPaneRect(int pane) const override
    {
        return Pane(pane) ? Pane(pane)->geometry() : QRect();
    }
    QFont GetFont() const override { return m_bar.font(); }
    void Repaint() override { m_bar.repaint(); }

  private:
    // Guards the calls by pane number: an index outside 0 to 4, or a label not made yet, gives
    // null, and the callers then return an empty result or do nothing.
    QLabel* Pane(int pane) const { return pane >= 0 && pane < 5 ? m_panes[pane] : nullptr; }

    QStatusBar& m_bar;
    QLabel* const (&m_panes)[5];
};

} // namespace

// Deletes the folder and everything in it, but only when it lies strictly below the temporary
// root. With root /tmp/t, the folder /tmp/t/12 gives the relative path "12" and is removed; /tmp/t
// itself gives "." and /tmp/x gives "../x", and both are refused. Returns true only when the
// deletion ran without an error.
bool RemoveProcessTempFolder(const std::string& folder, const std::string& temporaryRoot)
{
    namespace fs = std::filesystem;
    if (folder.empty() || temporaryRoot.empty())
        return false;
    std::error_code error;
    // Resolving links and ".." first makes the comparison below work on real locations instead of
    // spelling.
    const fs::path path = fs::weakly_canonical(fs::path(folder), error);
    const fs::path root = fs::weakly_canonical(fs::path(temporaryRoot), error);
    // The second call overwrites the first one's error, but a failed call returns an empty path,
    // so the empty tests still catch it.
    if (error || path.empty() || root.empty())
        return false;
    // Strictly below the root: the path minus the root must be a plain descent.
    const fs::path relative = path.lexically_relative(root);
    if (relative.empty() || relative == "." || *relative.begin() == "..")
        return false;
    if (!fs::exists(path, error))
        return false;
    fs::remove_all(path, error);
    return !error;
}

CMainFrame::CMainFrame(CTrevantorDoc& document, const std::string& title)
    : CPlainMainWindow(document, title), m_doc(document), m_applicationName(title),
      m_tempFolder(GetTempFolder(1))
{
    // The timer is only set up here; OnCreate starts it once the ribbon and panes exist.
    m_idle.setInterval(kIdlePassMs);
    connect(&m_idle, &QTimer::timeout, this, [this] { UpdateCommandStates(); });
}

CMainFrame::~CMainFrame()
{
    // The timer stops first, so no refresh can reach parts that are being taken down.
    m_idle.stop();
    // Uninstalled only if they are still this frame's, so panes installed by someone else stay in
    // place.
    if (GetStatusPanes() == m_statusPanes.get())
        InstallStatusPanes(nullptr);
    // The map view asks its frame while it goes: it goes while the frame is whole.
    if (CMapGuideView* view = MapView()) {
        if (m_locatorWindows)
            m_locatorWindows->SetMap(nullptr);
        // The pointers to the view are cleared before it is deleted, so a call made during its
        // destruction finds no map.
        SetMapView(nullptr);
        delete view;
    }
    RemoveProcessTempFolder(m_tempFolder, GetTempFolder(0));
    if (m_queue != nullptr)
        m_queue->StopListening();
    // Another object may have become the document's views meanwhile; only this frame's own
    // registration is withdrawn.
    if (m_doc.Views() == this)
        m_doc.SetViews(nullptr);
}

void CMainFrame::SetQueueTransport(QueueTransport* transport)
{
    // The old handler goes before a new one is made, so two never exist together. A null transport
    // leaves none, and OnMensajeColaRecibido then traces and drops whatever arrives.
    m_queueRequests.reset();
    if (transport == nullptr)
        return;
    m_queueRequests = std::make_unique<CQueueRequestHandler>(&m_doc, *transport);
    // Lets the handler find out whether a modal dialog is open at the moment it asks.
    m_queueRequests->SetModalCheck([] { return QApplication::activeModalWidget() != nullptr; });
}

void CMainFrame::OnMensajeColaRecibido(const QByteArray& text)
{
    if (m_queueRequests == nullptr) {
        TRV_TRACE(2, "CMainFrame::OnMensajeColaRecibido", "Mensaje de la cola sin transporte");
        return;
    }
    m_queueRequests->OnMensajeColaRecibido(text);
}

void CMainFrame::OnCreate(CTrevantorDoc& document, bool batchMode)
{
    setWindowIcon(QIcon::fromTheme("trevantor"));
    // The status bar comes before the document learns of this frame, so totals and messages sent
    // from then on find their labels.
    CreateStatusBar();
    setDockOptions(QMainWindow::AllowTabbedDocks | QMainWindow::AnimatedDocks);
    document.SetViews(this);
    // The tool windows are made when first shown (ToolWindows()).
    MainFrame::OnCreate(document, batchMode);
    setMinimumSize(kMinimumSize, kMinimumSize);
    // A batch run draws no map: it has nothing to wait for. The window takes the screen from
    // the start, as a maximised one: a plan opened with the program is fitted to the map's size.
    if (!batchMode) {
        if (const QScreen* shown = screen())
            setGeometry(shown->availableGeometry());
        // In a batch run this is skipped, so the road editor is never registered here and its
        // command stays disabled, while MapReady answers true at once.
        CreateMapView();
    }
    // The rules' and zones' tool windows live hidden with the frame; their commands toggle them.
    m_ruleWindows.Create();
    // These numbers must match the command ids that OnFrameCommand treats as window toggles.
    SetFrameWindow(33219, m_ruleWindows.RulesWindow());
    SetFrameWindow(33326, m_ruleWindows.ZonesWindow());
    // The ribbon must exist before the steps below: the warehouses button is removed through
    // m_ribbon without a test, and BuildRibbonMenus returns at once without it.
    SetupRibbon();
    CreateProductsList();
    if (UserParameters().LoadingProblem != kLoadingProblemWithWarehouses)
        m_ribbon->RemoveRibbonButton(ID_GRID_WAREHOUSES);
    BuildRibbonMenus();
    // Run once directly, so the buttons are right from the start instead of after the first timer
    // interval.
    UpdateCommandStates();
    m_idle.start();
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName("59393");
    for (int element = 0; element < 5; ++element) {
        auto* pane = new QLabel(bar);
        pane->setObjectName(QString::number(kPaneIds[element]));
        // Permanent widgets sit at the right end of the bar, in the order they are added, so the
        // index here is also the pane's position.
        bar->addPermanentWidget(pane);
        m_panes[element] = pane;
    }
    // A plan's totals before its first status pass: zeros, never a placeholder.
    ShowStatusTotals(TStatusTotals());
    // The longest progress text goes in at first; the first UpdateProgressPane replaces it with
    // the current state.
    m_panes[4]->setText(QString::fromStdString(ProgressText()));
    m_panes[4]->setToolTip(QString::fromStdString(Translate("Progress")));
    // Left of the panes, stretched: the line may name places.
    m_distancesPane = new QLabel(bar);
    m_distancesPane->setObjectName("DistancesPane");
    bar->addWidget(m_distancesPane, 1);
    // Made after the loop has filled m_panes, then installed for the progress code to use.
    m_statusPanes = std::make_unique<CFrameStatusPanes>(*bar, m_panes);
    InstallStatusPanes(m_statusPanes.get());
}

void CMainFrame::ShowStatusTotals(const TStatusTotals& totals)
{
    // The search's value, penalties included: the statistics' "Total cost" is the money cost.
    m_panes[0]->setText(QString::fromStdString(Format(kCostFormat, "PlanValue", totals.totalCost)));
    m_panes[1]->setText(QString::fromStdString(FormatKm(totals.totalKm)));
    m_panes[2]->setText(
        QString::fromStdString(Format(kLateFormat, "TotalLateTime", totals.totalLateTime)));
    m_panes[3]->setText(
        QString::fromStdString(Format(kExtraFormat, "ExtraWorkingTime", totals.extraWorkingTime)));
}

void CMainFrame::SetupRibbon()
{
    // Set before the ribbon is created, so the ribbon inherits the colours as a child of this
    // window.
    ApplyWarmPalette();
    m_ribbon = new CRibbonBar(this);
    m_ribbon->Load(RibbonDefinition());
    m_ribbon->SetCommandSink([this](unsigned id) { OnRibbonCommand(id); });
    const CUserParameters& parameters = UserParameters();
    // The profile's icons replace images of the loaded definition, so this has to follow Load.
    m_ribbon->ReplaceProfileImages(GetExeFolder(),
                                   {{"OrderIcon", parameters.GetOrderIcon({})},
                                    {"ResourceIcon", parameters.GetResourceIcon({})},
                                    {"WarehouseIcon", parameters.GetWarehouseIcon({})},
                                    {"GPSProviderIcon", parameters.GetGPSProviderIcon({})}});
    // The ribbon takes the menu bar's place, and the main window becomes its owner.
    setMenuWidget(m_ribbon);
}

void CMainFrame::ApplyWarmPalette()
{
    const QColor face(255, 247, 221);
    const QColor light(255, 210, 151);
    const QColor highlight(255, 192, 106);
    const QColor highlightText(210, 121, 0);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, face);
    palette.setColor(QPalette::Base, face);
    palette.setColor(QPalette::Button, light);
    palette.setColor(QPalette::AlternateBase, light);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, highlightText);
    palette.setColor(QPalette::Mid, highlight);
    palette.setColor(QPalette::Dark, highlight);
    palette.setColor(QPalette::Light, light);
    setPalette(palette);
    // The style sheet repeats the palette's four colours as literals: 255,247,221 is face,
    // 255,210,151 is light, 255,192,106 is highlight and 210,121,0 is highlightText. Change both
    // places together.
    setStyleSheet("QStatusBar, QTabWidget::pane { background: rgb(255,247,221); }"
                  "QGroupBox { border: 1px solid rgb(255,210,151); margin-top: 1.2em; }"
                  "QToolButton:hover { background: rgb(255,192,106); color: rgb(210,121,0); }");
}

void CMainFrame::OnRibbonCommand(unsigned id)
{
    // True also covers a frame command that could not run and has already been reported, so the
    // user sees one message, not two.
    if (OnFrameCommand(id))
        return;
    if (FindDocumentCommand(id) >= 0) {
        if (!m_doc.OnCmdMsg(id))
            ReportUnavailableCommand(id);
        return;
    }
    if (id == ID_APP_EXIT) {
        // Goes through closeEvent, so the questions about unexported locations and unsaved changes
        // are still asked.
        close();
        return;
    }
    ReportUnavailableCommand(id);
}

void CMainFrame::OnMainWindowCommand(unsigned id)
{
    // New file takes the ribbon's route, so the application commands can handle it; the rest keep
    // the base window's handling.
    if (id == CAppCommands::kNewFile)
        OnRibbonCommand(id);
    else
        CPlainMainWindow::OnMainWindowCommand(id);
}

void CMainFrame::ReportUnavailableCommand(unsigned id)
{
    TRV_TRACE(2, "CMainFrame::OnRibbonCommand", "Orden %u sin respuesta de la ventana", id);
    std::string caption;
    // The message names the command by the first non-empty button text with its "&" marks removed,
    // so "&Zones" becomes "Zones". Without such a button the id itself is shown.
    if (m_ribbon != nullptr)
        for (QAction* action : m_ribbon->ActionsOf(id))
            if (!action->text().isEmpty()) {
                caption = action->text().remove('&').toStdString();
                break;
            }
    if (caption.empty())
        caption = std::to_string(id);
    ShowStatusMessage(TranslateFormat("CommandNotAvailable", caption));
}

void CMainFrame::PostCommand(unsigned id)
{
    // Queued, so the command runs from the event loop after the current handler has returned. If
    // the frame is destroyed first, Qt discards the call.
    QMetaObject::invokeMethod(
        this, [this, id] { OnRibbonCommand(id); }, Qt::QueuedConnection);
}

void CMainFrame::PostMainWindowCommand(unsigned id)
{
    QMetaObject::invokeMethod(
        this, [this, id] { OnMainWindowCommand(id); }, Qt::QueuedConnection);
}

void CMainFrame::UpdateFrameTitle()
{
    const std::string& plan = m_doc.GetTitle();
    // A plan "North" in an application "App" gives "North - App"; an unnamed plan gives just
    // "App".
    const QString title =
        QString::fromStdString(plan.empty() ? m_applicationName : plan + " - " + m_applicationName);
    // This runs on every timer pass, so the title is set only when it has changed.
    if (windowTitle() != title)
        setWindowTitle(title);
}

void CMainFrame::ShowStatusMessage(const std::string& text)
{
    m_statusMessage = QString::fromStdString(text);
    // Each message restarts the eight seconds. The text is not erased afterwards:
    // UpdateProgressPane ignores it once the deadline has passed, so it disappears at the next
    // timer pass.
    m_statusMessageEnd.setRemainingTime(kStatusMessageMs);
    UpdateProgressPane();
}

void CMainFrame::ShowDistances(const std::string& line)
{
    // Kept as well as shown, because an info pane made later takes the line into its title.
    m_distancesLine = line;
    if (m_distancesPane != nullptr)
        m_distancesPane->setText(QString::fromStdString(line));
    if (m_infoPane != nullptr)
        m_infoPane->setWindowTitle(QString::fromStdString(InfoPaneTitle()));
}

std::string CMainFrame::InfoPaneTitle() const
{
    const std::string title = Translate("INFO");
    return m_distancesLine.empty() ? title : title + " - " + m_distancesLine;
}

void CMainFrame::UpdateProgressPane()
{
    // The pane says so only while distances are being calculated; idle, it is blank.
    QString text =
        m_doc.IsCalculatingDistances() ? QString::fromStdString(ProgressText()) : QString();
    // A message that has not expired wins over the progress text, which returns afterwards if
    // distances are still being calculated.
    if (!m_statusMessage.isEmpty() && !m_statusMessageEnd.hasExpired())
        text = m_statusMessage;
    if (m_panes[4] != nullptr && m_panes[4]->text() != text)
        m_panes[4]->setText(text);
}

void CMainFrame::UpdateCommandStates()
{
    UpdateFrameTitle();
    UpdateProgressPane();
    if (m_ribbon == nullptr)
        return;
    // Several buttons can carry the same command id. ApplyCommandUi works by id, so each id is
    // evaluated once per pass.
    std::map<unsigned, bool> done;
    for (QAction* action : m_ribbon->Actions()) {
        const unsigned id = action->property("commandId").toUInt();
        if (done.contains(id))
            continue;
        done[id] = true;
        // The order of the questions matches OnRibbonCommand: the frame and application first,
        // then the document. A command that neither knows keeps its present state.
        if (const std::optional<TCommandUi> ui = FrameCommandUi(id))
            m_ribbon->ApplyCommandUi(id, *ui);
        else if (FindDocumentCommand(id) >= 0)
            m_ribbon->ApplyCommandUi(id, m_doc.UpdateCommandUi(id));
    }
}

bool CMainFrame::ActivateCategory(std::string_view key)
{
    return m_ribbon != nullptr && m_ribbon->ActivateCategory(key);
}

void CMainFrame::ShowRunCategory(bool show)
{
    if (m_ribbon != nullptr)
        m_ribbon->ShowContextCategory(ID_CONTEXT_SCHEDULING, show);
}

QDockWidget* CMainFrame::CreatePane(const char* title, unsigned id, int width, int height,
                                    unsigned hostedTemplate, bool visible)
{
    auto* pane = new QDockWidget(QString::fromStdString(Translate(title)), this);
    pane->setObjectName(QString::number(id));
    pane->setAllowedAreas(Qt::AllDockWidgetAreas);
    // The hosted dialog's place until its window lands.
    auto* hosted = new QWidget(pane);
    hosted->setObjectName(QString::number(hostedTemplate));
    hosted->resize(width, height);
    pane->setWidget(hosted);
    addDockWidget(Qt::BottomDockWidgetArea, pane);
    pane->setVisible(visible);
    return pane;
}

void CMainFrame::ShowLocatorPane(bool show)
{
    // Made hidden, then shown or hidden as asked: the first review after geocoding shows too.
    if (m_locatorPane == nullptr)
        m_locatorPane = LocatorWindows().CreateLocatorPane();
    // The locator windows' own ShowLocatorPane ends up here through the views. CreateLocatorPane
    // only makes the pane, so the two do not call each other in a circle.
    m_locatorPane->setVisible(show);
}

void CMainFrame::ShowInfoPane(bool show)
{
    if (m_infoPane == nullptr) {
        m_infoPane = CreatePane("INFO", kInfoPaneId, 590, 559, CDlgInfo::kTemplateId, true);
        // Replaces the plain title from CreatePane, so a distances line received before the pane
        // existed is shown too.
        m_infoPane->setWindowTitle(QString::fromStdString(InfoPaneTitle()));
        // Docked below the map, a third of the screen high: its lists show their rows once the
        // window is maximised, whatever its size now.
        const int third = screen() != nullptr ? screen()->availableGeometry().height() / 3 : 0;
        // On a screen with 1080 usable pixels the third is 360. Without a screen it is 0, and
        // kMinimumSize applies.
        m_infoPane->setMinimumHeight(std::max(kMinimumSize, third));
        // The panel takes the placeholder's place in the pane.
        RegisterPlanDialogForms();
        auto* panel = new CDlgInfo(&m_doc);
        if (panel->CreateAsPage(m_infoPane)) {
            // The placeholder is deleted only once the panel has been created. If that fails, the
            // placeholder stays and m_info remains null, so the panel methods below do nothing; a
            // later call does not try again because the pane already exists.
            delete m_infoPane->widget();
            m_infoPane->setWidget(panel);
            panel->show();
            panel->SetTripInformation(&m_toolWindows);
            panel->SetEntityEditors(&m_entityEditors);
            m_info = panel;
        } else {
            delete panel;
        }
    }
    // Shown or hidden as asked from the first request on, as the locator pane is.
    m_infoPane->setVisible(show);
}

bool CMainFrame::ClearInfoPanel()
{
    // False tells the caller that there was no panel to clear.
    if (m_info == nullptr)
        return false;
    m_info->ClearLists();
    return true;
}

bool CMainFrame::FillInfoPanel(const char* caller)
{
    // Without a running search the panel keeps what it shows: nothing is left to do.
    if (m_info != nullptr)
        m_info->FillData(caller);
    return true;
}

void CMainFrame::RebuildInfoPanel(const char* caller)
{
    if (m_info == nullptr)
        return;
    // The columns are rebuilt before the data is filled in again.
    m_info->RebuildColumns();
    m_info->FillData(caller);
}

int CMainFrame::SelectedPanelRow() const
{
    std::vector<int> selected;
    // The result is the panel's return value; the list it fills is not needed here. Without a
    // panel the answer is -1.
    return m_info != nullptr ? m_info->GetSelectedResources(selected) : -1;
}

void CMainFrame::FillOrdersOfSelection()
{
    if (m_info != nullptr)
        m_info->FillOrdersOfSelection();
}

void CMainFrame::SetPanelPrinting(bool printing)
{
    if (m_info != nullptr)
        m_info->SetPrinting(printing);
}

void CMainFrame::StoreInfoPanelLayout()
{
    if (m_info != nullptr)
        m_info->SaveColumnSettings();
}

CDlgElegirConductor* CMainFrame::DriverChoiceDialog()
{
    if (m_driverChooser == nullptr)
        m_driverChooser = std::make_unique<CDriverChooserWindow>(
            this, [](int row) { return ReadDriverChoice(Resources().pairs, row); });
    return m_driverChooser.get();
}

PlanSelection* CMainFrame::InfoPanelSelection()
{
    // The same panel serves as selection here and as menus in InfoPanelMenus. Both are null until
    // ShowInfoPane has made it, so callers must test the result.
    return m_info;
}

PlanMenus* CMainFrame::InfoPanelMenus()
{
    return m_info;
}

void CMainFrame::SelectPairRow(int pair)
{
    if (m_info != nullptr)
        m_info->SelectResources(pair, {});
}

void CMainFrame::SetSearchedOrder(int order)
{
    if (m_info != nullptr)
        m_info->m_orderToFind = order;
}

void CMainFrame::SetFollowOrder(bool follow)
{
    if (m_info != nullptr)
        m_info->m_searchOrder = follow;
}

void CMainFrame::SetSearchedResource(bool searched)
{
    if (m_info != nullptr)
        m_info->m_keepSingleSelection = searched;
}

void CMainFrame::RefillPanel(const char* caller)
{
    if (m_info != nullptr)
        m_info->FillData(caller);
}

void CMainFrame::ResetLocatorPanel(const std::vector<std::string>& /*tabCaptions*/)
{
    // Works only on what already exists: a reset must not create the locator windows just to empty
    // them. The tab captions are not used.
    if (m_locatorWindows)
        m_locatorWindows->ClearLocatorLists();
    if (m_locatorPane != nullptr)
        m_locatorPane->hide();
}

bool CMainFrame::ConfirmWarnings(const std::string& titleKey, const std::string& heading,
                                 const std::vector<std::string>& lines)
{
    trv::GetUserPrompt().ShowMessageList(titleKey, heading, lines);
    // The list only informs: the result is true however the user closes it.
    return true;
}

bool CMainFrame::ChoosePossibleNodes(CCheckedNodesList& checked, const CSchNodesList& nodes,
                                     bool singleChoice, std::string& postcode, std::string& city)
{
    return LocatorWindows().ChoosePossibleNodes(checked, nodes, singleChoice, postcode, city);
}

CLocatorWindows& CMainFrame::LocatorWindows()
{
    // Made on first use, with this frame passed twice: as the views it calls back and as the
    // window its pane docks in. Code that only wants existing locator windows tests
    // m_locatorWindows instead, since this call would create them.
    if (!m_locatorWindows)
        m_locatorWindows = std::make_unique<CLocatorWindows>(m_doc, *this, *this);
    return *m_locatorWindows;
}

void CMainFrame::RefillLocatorList()
{
    if (m_locatorWindows)
        m_locatorWindows->RefillLocatorList();
}

CModelessWindow* CMainFrame::SearchAddressDialog()
{
    return LocatorWindows().SearchAddressWindow();
}

bool CMainFrame::LocatorHasSelection() const
{
    return m_locatorWindows && m_locatorWindows->LocatorHasSelection();
}

void CMainFrame::AssignPointToLocation(const CDoublePoint& point)
{
    // The point's x is the longitude and its y the latitude, the order the locator expects.
    if (m_locatorWindows)
        m_locatorWindows->AssignPointToLocation(point.x, point.y);
}

// ---- The route dialog and the road editor -------------------------------------------------------

void CMainFrame::DestroyToolWindows()
{
    m_toolWindows.DestroyStatistics();
    // Tests the pointer instead of calling RoutingWindows(), which would create the windows merely
    // to destroy their pages.
    if (m_routingWindows)
        m_routingWindows->DestroyRoutingPages();
}

CRoutingWindows& CMainFrame::RoutingWindows()
{
    if (!m_routingWindows)
        m_routingWindows = std::make_unique<CRoutingWindows>(m_doc, *this);
    return *m_routingWindows;
}

RoutePagesWindow* CMainFrame::RoutingPages()
{
    return RoutingWindows().RoutingPages();
}

void CMainFrame::ShowRoutingPages(bool first)
{
    RoutingWindows().HideRoutingPages(first);
}

void CMainFrame::HideRoadEditor()
{
    if (m_routingWindows)
        m_routingWindows->HideRoadEditor();
}

void CMainFrame::RoadEditorTimerStep()
{
    if (m_routingWindows)
        m_routingWindows->RoadEditorTimerStep();
}

void CMainFrame::SetRouteMap(CMapGuideView* map)
{
    CRoutingWindows& windows = RoutingWindows();
    windows.SetMap(map);
    // The road editor's command is tied to the map: with a null map its window entry becomes null,
    // and FrameCommandUi then disables the button.
    SetFrameWindow(kRoadEditorCommand, map != nullptr ? &windows.RoadEditor() : nullptr);
}

// ---- The map view -------------------------------------------------------------------------------

void CMainFrame::CreateMapView()
{
    auto* view = new CMapGuideView(&m_doc, this, this);
    // The main window now owns the view as its central widget, yet the destructor deletes it
    // earlier, while the frame's own members are still alive.
    setCentralWidget(view);
    // Registered before OnInitialUpdate, so anything that asks the frame for its map during that
    // call finds the view.
    SetMapView(view);
    view->OnInitialUpdate();
    LocatorWindows().SetMap(view);
    SetRouteMap(view);
    ShareProgramPrinter();
}

void CMainFrame::ShareProgramPrinter()
{
    // Called both when the map is made and when the application commands arrive, so the printer
    // reaches the map whichever comes first. Until the commands exist the map gets a null printer.
    if (CMapGuideView* view = MapView())
        view->SetPrinter(m_appCommands ? &m_appCommands->Printer() : nullptr);
}

bool CMainFrame::MapReady() const
{
    // An installed m_mapViews answers first. Otherwise a frame without a map counts as ready, so a
    // batch run does not wait for one.
    if (m_mapViews != nullptr)
        return m_mapViews->MapReady();
    return MapView() == nullptr || MapDocumentViews::MapReady();
}

bool CMainFrame::InfoPaneVisible() const
{
    return m_infoPane != nullptr && m_infoPane->isVisible();
}

void CMainFrame::ShowServiceInInfoPanel(int row, int order)
{
    if (m_info == nullptr)
        return;
    // The row is selected and the order set before FillData, so the refill works with both. The
    // search flag is on only for this refill, so a follow set earlier through SetFollowOrder is
    // off afterwards.
    m_info->SelectResources(row, {row});
    m_info->m_searchOrder = true;
    m_info->m_orderToFind = order;
    m_info->FillData("CTrevantorView::SelectTruckOnInfoDialog");
    m_info->m_searchOrder = false;
}

void CMainFrame::ClearRouteOnMap()
{
    // Only a route dialog already made can have drawn a route.
    CDlgRoutingTabMapGuide* dialog = m_routingWindows ? m_routingWindows->RouteDialog() : nullptr;
    if (dialog != nullptr)
        dialog->ClearRouteOnMap();
}

void CMainFrame::OpenWebAddress(const std::string& address)
{
    // A failure is only traced; the user gets no message.
    if (!QDesktopServices::openUrl(QUrl(QString::fromStdString(address))))
        TRV_TRACE(1, "CMainFrame::OpenWebAddress", "No se ha podido abrir %s", address.c_str());
}

// ---- The products list ----------------------------------------------------------------------

void CMainFrame::CreateProductsList()
{
    auto list = std::make_unique<CDlgProductsList>(this);
    // If creation fails, the local pointer deletes the list and no window is registered, so its
    // command is reported as unavailable and the refill and store calls below do nothing.
    if (!list->Create(this))
        return;
    list->hide();
    m_productsList = std::move(list);
    // The command table holds a plain pointer; m_productsList keeps the ownership.
    SetFrameWindow(kProductsListCommand, m_productsList.get());
}

void CMainFrame::RefillProductsList()
{
    if (m_productsList == nullptr)
        return;
    m_productsList->FillProductsList();
    m_productsList->FillLoadGroupsList();
}

void CMainFrame::StoreProductLoadGroups()
{
    if (m_productsList != nullptr)
        m_productsList->StoreImportedStock();
}
