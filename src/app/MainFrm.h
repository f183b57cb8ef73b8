#pragma once

#include "app/AppCommands.h"
#include "app/EntityGrids.h"
#include "app/OptionDialogs.h"
#include "app/PlanDialogs.h"
#include "app/QtStartupUi.h"
#include "app/QueueRequests.h"
#include "app/RuleWindows.h"
#include "app/ToolWindows.h"
#include "dialogs/OrderEntityEditors.h"
#include "document/InfoPanelSearch.h"
#include "document/QueueTransport.h"
#include "routing/NodesCheck.h"
#include "views/MapDocumentViews.h"
#include "views/MapViewFrame.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class CDlgInfo;
class CDlgProductsList;
class CDoublePoint;
class CLocatorWindows;
class CMapGuideView;
class CRoutingWindows;
class CRibbonBar;
class QDockWidget;
class IStatusPanes;
class QLabel;

// Empties and removes the per-process temporary folder `folder`, only when it is not empty and
// lies under `temporaryRoot`: a failed path must never empty the current directory. True when
// it was removed.
bool RemoveProcessTempFolder(const std::string& folder, const std::string& temporaryRoot);

// The road editor command's state: ticked while shown; enabled only with the map's control
// window, and then while the search does not run (no engine, or a paused one), or always with
// straight-line distances.
TCommandUi RoadEditorCommandUi(bool mapControl, bool searchRunning, bool straightLines, bool shown);

// The planner's one window: the map view in its middle, the ribbon of commands, the status bar
// with the plan's totals, the "LOCATOR" and "INFO" panes, and the windows of the plan the
// document asks for. Commands of the ribbon run through the document's command table; their
// enabled, checked and text states come from its update rules on every idle pass. It is the node
// check's window and the map view's frame too.
class CMainFrame : public CPlainMainWindow,
                   public MapDocumentViews,
                   public CNodeCheckUi,
                   public CMapViewFrame,
                   public InfoPanelSearch
{
  public:
    // Status bar panes, in their order.
    static constexpr int kPaneIds[5] = {123, 129, 131, 124, 125};
    static constexpr unsigned kLocatorPaneId = 33562;
    static constexpr unsigned kInfoPaneId = 33438;
    static constexpr int kMinimumSize = 200;

    CMainFrame(CTrevantorDoc& document, const std::string& title);
    ~CMainFrame() override;

    void OnCreate(CTrevantorDoc& document, bool batchMode) override;

    CRibbonBar* Ribbon() const { return m_ribbon; }
    QLabel* StatusPane(int element) const { return m_panes[element]; }
    QDockWidget* LocatorPane() const { return m_locatorPane; }
    QDockWidget* InfoPane() const { return m_infoPane; }
    void SetQueueListener(CQueueListener* listener) { m_queue = listener; }
    // The per-process folder removed at destruction; GetTempFolder(1) unless set (tests).
    void SetProcessTempFolder(const std::string& folder) { m_tempFolder = folder; }

    // A command of a control, a view or the wizard, run as if its button were clicked.
    void PostCommand(unsigned id);
    // The idle pass: every ribbon command's state from the document's rules, and the title.
    void UpdateCommandStates();
    // "<plan title> - <application name>", the application's name alone without a plan title.
    void UpdateFrameTitle();
    // The progress pane while distances are calculated, blank otherwise.
    void UpdateProgressPane();
    bool ActivateCategory(std::string_view key);

    // ---- DocumentViews (the map view's part answered by MapDocumentViews) -------------------
    void ClearPendingRoutes() override {}
    void CreateEntityGrids() override {}
    // ---- The entity grids (made at their first showing) and the wizard's grid pages ----------
    bool GridExists(TGridKind grid) const override { return m_entityGrids.Exists(grid); }
    void CreateGrid(TGridKind grid) override { m_entityGrids.Create(grid); }
    void ShowGrid(TGridKind grid) override { m_entityGrids.Show(grid); }
    // The rejections grid is one of the rules' windows; the others are the entity grids.
    void HideGrid(TGridKind grid) override
    {
        grid == TGridKind::rejections ? m_ruleWindows.HideGrid(grid) : m_entityGrids.Hide(grid);
    }
    bool IsGridShown(TGridKind grid) const override
    {
        return grid == TGridKind::rejections ? m_ruleWindows.IsGridShown(grid)
                                             : m_entityGrids.IsShown(grid);
    }
    void FillGrid(TGridKind grid) override
    {
        grid == TGridKind::rejections ? m_ruleWindows.FillGrid(grid) : m_entityGrids.Fill(grid);
    }
    void RebuildGridColumns(TGridKind grid) override { m_entityGrids.RebuildColumns(grid); }
    void StoreGridColumnWidths(TGridKind grid) override { m_entityGrids.StoreWidths(grid); }
    void MoveGrid(TGridKind grid, const TWindowRect& rect) override
    {
        m_entityGrids.Move(grid, rect);
    }
    GridRows* GridRowsOf(TGridKind grid) override { return m_entityGrids.Rows(grid); }
    CEntityGrids& EntityGrids() { return m_entityGrids; }
    int WizardStep() const override { return m_toolWindows.WizardStep(); }
    void RefreshWizardStep() override { m_toolWindows.RefreshShownGridPage(); }
    // A message in the progress pane for a few seconds, over its progress text.
    void ResetLocatorPanel(const std::vector<std::string>& tabCaptions) override;
    void ShowLocatorPane(bool show) override;
    void ShowInfoPane(bool show) override;
    void DeleteLegend() override { m_toolWindows.DeleteLegend(); }
    bool IsWindowShown(TDocumentWindow window) const override
    {
        return m_toolWindows.IsToolWindowShown(window);
    }
    void StoreProductLoadGroups() override;
    bool ConfirmWarnings(const std::string& titleKey, const std::string& heading,
                         const std::vector<std::string>& lines) override;
    CNodeCheckUi* NodeCheckUi() override { return this; }
    void CreateInfoPane() override { ShowInfoPane(true); }
    void EnableMainWindow(bool enable) override { setEnabled(enable); }
    void ShowRunCategory(bool show) override;
    void ShowStatusTotals(const TStatusTotals& totals) override;
    void ShowStatusMessage(const std::string& text) override;
    void ShowDistances(const std::string& line) override;
    // "INFO", and the distances line once there is one.
    std::string InfoPaneTitle() const;
    // The status bar's distances line; blank before the first matrices.
    QLabel* DistancesPane() const { return m_distancesPane; }
    // Says in the status bar that the command cannot run in this installation, never nothing.
    void ReportUnavailableCommand(unsigned id);
    // The new-plan command a run's end asks for comes here; the close goes on as before.
    void OnMainWindowCommand(unsigned id) override;
    // Posted, as a window message is: it runs once the work that posted it is done.
    void PostMainWindowCommand(unsigned id) override;
    void CloseFrame() override;
    void CloseAsExit() override;

    // ---- The map view and the order queue ----------------------------------------------------
    // Whether the map can take routes: the windows set here answer, else the hosted map view;
    // without either (batch runs) there is no map to wait for.
    void SetMapViews(const DocumentRunViews* mapViews) { m_mapViews = mapViews; }
    bool MapReady() const override;
    // The services' queue: the order questions arriving through it are answered on it.
    void SetQueueTransport(QueueTransport* transport);
    // One queue message's text, on the main thread; dropped without a transport.
    void OnMensajeColaRecibido(const QByteArray& text);
    CQueueRequestHandler* QueueRequests() const { return m_queueRequests.get(); }

    // ---- CNodeCheckUi ---------------------------------------------------------------------
    void ShowLocatorPane() override { ShowLocatorPane(true); }
    void RefillLocatorList() override;
    bool ChoosePossibleNodes(CCheckedNodesList& checked, const CSchNodesList& nodes,
                             bool singleChoice, std::string& postcode, std::string& city) override;

    // ---- The geocoding review: locator pane, address search, node errors -------------------
    // Made on first use.
    CLocatorWindows& LocatorWindows();
    CModelessWindow* SearchAddressDialog() override;
    // The map's entry: the locator's selected locations take the point (degrees) while its pane
    // shows.
    bool LocatorHasSelection() const override;
    void AssignPointToLocation(const CDoublePoint& point) override;

    // ---- The route dialog and the road editor (RoutingWindows) -------------------------------
    static constexpr unsigned kRoadEditorCommand = 33153;
    // Made on first use.
    CRoutingWindows& RoutingWindows();
    RoutePagesWindow* RoutingPages() override;
    void ShowRoutingPages(bool first) override;
    void HideRoadEditor() override;
    void RoadEditorTimerStep() override;
    // The map view the route dialog draws on and the road editor selects roads on; the road
    // editor's command comes with it.
    void SetRouteMap(CMapGuideView* map);

  private:
    // The map view in the middle of the window, with the locator's marks and the program's
    // printer.
    void CreateMapView();
    void ShareProgramPrinter();
    void CreateStatusBar();
    QDockWidget* CreatePane(const char* title, unsigned id, int width, int height,
                            unsigned hostedTemplate, bool visible);
    void SetupRibbon();
    void ApplyWarmPalette();
    void OnRibbonCommand(unsigned id);

    CTrevantorDoc& m_doc;
    const std::string m_applicationName;
    QString m_statusMessage;
    QDeadlineTimer m_statusMessageEnd;
    CRibbonBar* m_ribbon = nullptr;
    QLabel* m_panes[5] = {};
    // The panes as the status-bar progress of long calculations sees them; installed while the
    // frame lives.
    std::unique_ptr<IStatusPanes> m_statusPanes;
    QDockWidget* m_locatorPane = nullptr;
    QDockWidget* m_infoPane = nullptr;
    QLabel* m_distancesPane = nullptr;
    std::string m_distancesLine;
    CQueueListener* m_queue = nullptr;
    const DocumentRunViews* m_mapViews = nullptr;
    std::unique_ptr<CQueueRequestHandler> m_queueRequests;
    std::string m_tempFolder;
    QTimer m_idle;
    std::unique_ptr<CRoutingWindows> m_routingWindows;
    // The tool windows and the start wizard the document runs; the wizard's finish page posts
    // through the ribbon's commands.
    CToolWindows m_toolWindows{this, [this](unsigned id) { PostCommand(id); }, m_doc, *this};

  public:
    DocumentToolDialogs* ToolDialogs() override { return &m_toolWindows; }
    CToolWindows& ToolWindows() { return m_toolWindows; }
    CDlgStatistics* StatisticsDialog() override { return &m_toolWindows.Statistics(); }

    // ---- CMapViewFrame: what the hosted map view asks of the window -----------------------
    bool InfoPaneExists() const override { return m_infoPane != nullptr; }
    // The view edits zone shapes itself: nothing more to do with its pointer.
    void MapMousePressed(Qt::MouseButton /*button*/, const QPoint& /*position*/) override {}
    void MapMouseReleased(Qt::MouseButton /*button*/, const QPoint& /*position*/) override {}
    void MapMouseMoved(Qt::MouseButtons /*buttons*/, const QPoint& /*position*/) override {}
    bool InfoPaneVisible() const override;
    void ShowServiceInInfoPanel(int row, int order) override;
    void OpenWebAddress(const std::string& address) override;
    void ClearRouteOnMap() override;

    // ---- The info panel in the "INFO" pane ------------------------------------------------
    CDlgInfo* InfoPanel() const { return m_info; }
    bool InfoPanelExists() const override { return m_info != nullptr; }
    bool ClearInfoPanel() override;
    bool FillInfoPanel(const char* caller) override;
    void RebuildInfoPanel(const char* caller) override;
    int SelectedPanelRow() const override;
    void FillOrdersOfSelection() override;
    void SetPanelPrinting(bool printing) override;
    void StoreInfoPanelLayout() override;
    void DestroyToolWindows() override;

  private:
    std::unique_ptr<CLocatorWindows> m_locatorWindows;
    CDlgInfo* m_info = nullptr; // owned by its pane
    // ---- The frame's own commands, the application's, the report and user menus and the
    // close (FrameCommands.cpp) ---------------------------------------------------------------
  public:
    static constexpr unsigned kHelpContext = 127;

    // The application's commands, run after the frame's and the plan's; set by the shell.
    void SetApplicationCommands(std::unique_ptr<CAppCommands> commands);
    CAppCommands* ApplicationCommands() const { return m_appCommands.get(); }
    // A window the frame shows and hides by its command: the road editor (33153), the products
    // list (33222), the non-combinable rules (33219) and the conditioning zones (33326). The road
    // editor comes with the map view's control window: without it the road editor command is
    // disabled.
    void SetFrameWindow(unsigned commandId, QWidget* window);
    // Whether the locator dialog holds locations assigned by hand and not exported; asked when
    // the window closes. Without it there is nothing to ask.
    void SetUnexportedLocationsCheck(std::function<bool()> check)
    {
        m_unexportedLocations = std::move(check);
    }
    // Runs a command of the frame or of the application; false for the others.
    bool OnFrameCommand(unsigned id);
    // The state of a command of the frame or of the application; none for the others.
    std::optional<TCommandUi> FrameCommandUi(unsigned id) const;
    // The ribbon's report and user menus from the installation's files, and the recent files.
    void BuildRibbonMenus();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void ToggleFrameWindow(unsigned id);
    bool IsFrameWindowShown(unsigned id) const;
    bool AskToExportLocations();

    std::unique_ptr<CAppCommands> m_appCommands;
    std::map<unsigned, QPointer<QWidget>> m_frameWindows;
    std::function<bool()> m_unexportedLocations;
    // Set when the plan closed itself and closes the window: nothing is asked again.
    bool m_closedByDocument = false;

  public:
    // The plan views' choosers; the insertion's progress and the non-scheduled orders are
    // installed by them.
    AssignmentChooser* AssignmentChooserDialog() override { return m_planDialogs.Chooser(); }
    CDlgFixOrderTimes* FixOrderTimesDialog() override { return m_planDialogs.FixOrderTimes(); }
    CPlanDialogs& PlanDialogs() { return m_planDialogs; }

  private:
    // Before the plan dialogs, which keep a pointer to it.
    COrderEntityEditors m_entityEditors{this, &m_doc};
    CEntityGrids m_entityGrids{this, m_doc, &m_entityEditors};
    CPlanDialogs m_planDialogs{this, m_doc, &m_entityEditors};

    // ---- The option dialogs the document asks ------------------------------------------------
  public:
    CDlgSetDate* SetDateDialog() override { return m_optionDialogs.SetDate(); }
    CDlgStopOptions* StopOptionsDialog() override { return m_optionDialogs.StopOptions(); }
    void ShowOptionsDialog(TOptionsDialog dialog) override { m_optionDialogs.Show(dialog, m_doc); }

  private:
    COptionDialogs m_optionDialogs{this, m_doc};

    // ---- The info panel's ribbon categories and the driver chooser of its drops -------------
  public:
    bool ActivateRibbonCategory(const std::string& key) override { return ActivateCategory(key); }
    // Made on first use, over the program-wide pairs.
    CDlgElegirConductor* DriverChoiceDialog() override;
    // The info panel's selection, once its pane exists.
    PlanSelection* InfoPanelSelection() override;
    PlanMenus* InfoPanelMenus() override;
    // The search window's hits go to the info panel; each does nothing before the panel exists.
    InfoPanelSearch* InfoPanelForSearch() override { return this; }
    void SelectPairRow(int pair) override;
    void SetSearchedOrder(int order) override;
    void SetFollowOrder(bool follow) override;
    void SetSearchedResource(bool searched) override;
    void RefillPanel(const char* caller) override;

  private:
    std::unique_ptr<CDlgElegirConductor> m_driverChooser;
    // ---- The products list (33222): made hidden with the frame, kept to the end -------------
  public:
    static constexpr unsigned kProductsListCommand = 33222;
    CDlgProductsList* ProductsList() const { return m_productsList.get(); }
    // The document's engine-data update: the list reads the orders and load groups again.
    void RefillProductsList() override;

  private:
    void CreateProductsList();

    std::unique_ptr<CDlgProductsList> m_productsList;

    // ---- The rejections grid and the rules' windows ----------------------------------------
  public:
    CDlgGridRejections* RejectionsGrid() override { return &m_ruleWindows.RejectionsGrid(); }
    CRuleWindows& RuleWindows() { return m_ruleWindows; }
    CDlgZonasBloqueo* BlockingZoneDialog() override { return &m_ruleWindows.BlockingZoneEditor(); }
    void RefillNonCombinableRules() override { m_ruleWindows.RefillRules(); }
    RuleShapeDialog* RulesDialog() override { return m_ruleWindows.RulesWindow(); }
    ZoneShapeDialog* ZoneDialog() override { return m_ruleWindows.ZonesWindow(); }

  private:
    CRuleWindows m_ruleWindows{this, m_doc};

    // ---- The wait window of the reports' passes ---------------------------------------------
  public:
    // Null off the GUI thread: the web export writes without a window.
    std::unique_ptr<trv::Progress> OpenWaitDialog(const std::string& caption) override;
};
