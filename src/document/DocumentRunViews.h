#pragma once

#include "platform/Progress.h"

#include <memory>
#include <optional>
#include <string>

class AssignmentChooser;
class CDlgElegirConductor;
class RoutePagesWindow;
class CModelessWindow;
class CDlgSetDate;
class CDlgStatistics;
class CDlgStopOptions;
class CTrevantorGen;
class InfoPanelSearch;
class PlanMenus;
class PlanSelection;
class DocumentToolDialogs;
class GridRows;
class MapMarkerSink;

// The entity grids the document refreshes and docks in its work area.
enum class TGridKind
{
    orders,
    resources,
    warehouses,
    rejections,
};

// A window's rectangle in screen coordinates.
struct TWindowRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const TWindowRect&) const = default;
};

// A map extent in the units of [MapView] ("Left", "Top", "Right", "Bottom").
struct TMapExtent
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const TMapExtent&) const = default;
};

// The status bar's totals of the incumbent, as shown.
struct TStatusTotals
{
    std::string totalCost = "0.00";
    std::string totalKm = "0";
    std::string totalLateTime = "00:00:00";
    std::string extraWorkingTime = "00:00:00";
    bool operator==(const TStatusTotals&) const = default;
};

class CDlgFixOrderTimes;
class CDlgGridRejections;
class CDlgZonasBloqueo;

// The option dialogs the planning commands open; none gives a result back.
enum class TOptionsDialog
{
    orders,
    resources,
    trucks,
};

// What running a plan and its refresh pass ask of the windows. Every call has the headless
// answer as its default: without windows a run goes on and nothing is shown.
class DocumentRunViews
{
  public:
    virtual ~DocumentRunViews() = default;

    // ---- The map view ------------------------------------------------------------------------
    // 1 the normal view, 3 the road route of a trip.
    virtual int MapViewMode() const { return 1; }
    virtual void SetMapViewMode(int /*mode*/) {}
    // Busy drawing straight lines: a start or resume waits for it.
    virtual bool MapViewBusy() const { return false; }
    // The map can take routes (asked before real distances are calculated for new nodes).
    virtual bool MapReady() const { return true; }
    // Prepares for a run and resets its layout.
    virtual void PrepareMapViewForRun() {}
    // The map view's layout again, after the optimiser's data were rebuilt.
    virtual void ResetMapViewLayout() {}
    // Told once the document has placed the pair's vehicle anew.
    virtual void VehicleTracked(int /*row*/) {}
    // Refreshes the map control and invalidates the view; may throw the control's error.
    virtual void RefreshMapControl() {}
    virtual TWindowRect MapViewRect() const { return {}; }
    // The next drawing fits the map to what it shows again, over the planner's own zoom.
    virtual void ResetMapKeepExtent() {}
    // The map's one labelled mark and its centring; none without windows.
    virtual MapMarkerSink* MapMarks() { return nullptr; }
    // The map shows the [MapView] extent the files now hold; nothing without a map view.
    virtual void FitMapToStoredView() {}
    // What the map shows now, as [MapView] stores it; none without a map view.
    virtual std::optional<TMapExtent> MapViewExtent() const { return std::nullopt; }

    // ---- Panes, windows and the frame --------------------------------------------------------
    virtual bool InfoPanelExists() const { return false; }
    // Refills the info panel from the incumbent; false when it could not.
    virtual bool FillInfoPanel(const char* /*caller*/) { return true; }
    virtual void CreateInfoPane() {}
    // The info panel's lists take the columns the parameters and column layouts now call for,
    // then refill; nothing without a panel.
    virtual void RebuildInfoPanel(const char* /*caller*/) {}
    // The info panel's rectangle while it is visible.
    virtual std::optional<TWindowRect> VisibleInfoPanelRect() const { return std::nullopt; }
    virtual void HideRoadEditor() {}
    // The road editor's periodic step (timer 135, which the editor arms and kills itself).
    virtual void RoadEditorTimerStep() {}
    // The route calculation pages: made on the first Play, hidden on later ones.
    virtual void ShowRoutingPages(bool /*first*/) {}
    virtual void EnableMainWindow(bool /*enable*/) {}
    // The ribbon's category of a run, shown while an engine exists.
    virtual void ShowRunCategory(bool /*show*/) {}
    // Shows the ribbon's category of the key and makes it the active one; false without one.
    virtual bool ActivateRibbonCategory(const std::string& /*key*/) { return false; }
    virtual void ResetStatusProgress() {}
    virtual void ShowStatusTotals(const TStatusTotals& /*totals*/) {}
    // Which distances the plan's matrices hold ("Distances: roads (...)"), in the status bar and
    // the info panel until the next matrices.
    virtual void ShowDistances(const std::string& /*line*/) {}
    // A passing note in the status bar: what a command did or why it did nothing.
    virtual void ShowStatusMessage(const std::string& /*text*/) {}
    // A command posted to the main window (57602 closes the program).
    virtual void PostMainWindowCommand(unsigned /*id*/) {}
    // The statistics window; none without windows.
    virtual CDlgStatistics* StatisticsDialog() { return nullptr; }
    // The date choice; none for the headless one.
    virtual CDlgSetDate* SetDateDialog() { return nullptr; }
    // The choice of a driver for a vehicle; none without windows (the choice is then cancelled).
    virtual CDlgElegirConductor* DriverChoiceDialog() { return nullptr; }
    // The info panel's selection; none without windows (nothing is selected).
    virtual PlanSelection* InfoPanelSelection() { return nullptr; }
    // The info panel's context menus as data; none without windows or before the panel exists.
    virtual PlanMenus* InfoPanelMenus() { return nullptr; }
    // What the search window sets in the info panel; none without windows.
    virtual InfoPanelSearch* InfoPanelForSearch() { return nullptr; }
    // The assignment chooser; none without windows (the choice is then cancelled).
    virtual AssignmentChooser* AssignmentChooserDialog() { return nullptr; }
    // The open products list refills its products and load groups; nothing when it is closed.
    virtual void RefillProductsList() {}
    // The finish options; none for the headless one.
    virtual CDlgStopOptions* StopOptionsDialog() { return nullptr; }
    virtual void ShowWaitCursor(bool /*show*/) {}
    // The wait window of a long pass, shown with `caption` and installed as the progress while
    // it lives; none headless or off the GUI thread.
    virtual std::unique_ptr<trv::Progress> OpenWaitDialog(const std::string& /*caption*/)
    {
        return nullptr;
    }

    // ---- Closing the plan ----------------------------------------------------------------------
    // The map view stops taking the map control's events.
    virtual void DisconnectMapEvents() {}
    // The info panel keeps its settings and, while its window lives, its lists' column widths.
    virtual void StoreInfoPanelLayout() {}
    // The statistics, search, address search and route calculation windows go.
    virtual void DestroyToolWindows() {}
    // The framework's close of the plan: the frame goes, and with it this single-plan program.
    virtual void CloseFrame() {}
    // Closes the program as its Exit command does, once the current command has returned: a
    // running search stops and the stop and save questions are asked.
    virtual void CloseAsExit() {}

    // ---- The entity grids and the wizard ------------------------------------------------------
    // Made and visible.
    virtual bool IsGridShown(TGridKind /*grid*/) const { return false; }
    virtual void HideGrid(TGridKind /*grid*/) {}
    virtual void RebuildGridColumns(TGridKind /*grid*/) {}
    virtual void StoreGridColumnWidths(TGridKind /*grid*/) {}
    virtual void FillGrid(TGridKind /*grid*/) {}
    // The wizard's page shown, -1 when no wizard is open.
    virtual int WizardStep() const { return -1; }
    virtual void RefreshWizardStep() {}

    // ---- Rules, rejections and fixed times of the planner's commands ---------------------------
    // The docked rejections grid; none without windows.
    virtual CDlgGridRejections* RejectionsGrid() { return nullptr; }
    // The editor of a non-combinable rule; none without windows (the rule is then cancelled).
    virtual CDlgZonasBloqueo* BlockingZoneDialog() { return nullptr; }
    // The non-combinable rules list refills its rules; nothing when it is closed.
    virtual void RefillNonCombinableRules() {}
    // The dialog of an order's fixed times; none without windows (nothing is fixed).
    virtual CDlgFixOrderTimes* FixOrderTimesDialog() { return nullptr; }
    // Shows an option dialog modally; nothing without windows.
    virtual void ShowOptionsDialog(TOptionsDialog /*dialog*/) {}
    // ---- The view, route and grid commands ----------------------------------------------------
    // The lorry-driver row selected in the info panel, -1 when none.
    virtual int SelectedPanelRow() const { return -1; }
    // The trip entry of the focused row of the panel's orders list, -1 when it is on none.
    virtual int FocusedPanelEntry() const { return -1; }
    // Refills the panel's orders list for the selected vehicle.
    virtual void FillOrdersOfSelection() {}
    // While set, the panel prints its orders list as it fills it.
    virtual void SetPanelPrinting(bool /*printing*/) {}
    // The route calculation pages and the address search; none without windows.
    virtual RoutePagesWindow* RoutingPages() { return nullptr; }
    virtual CModelessWindow* SearchAddressDialog() { return nullptr; }
    // The entity grids' windows (template 541): made, shown, placed in the work area.
    virtual bool GridExists(TGridKind /*grid*/) const { return false; }
    // The warehouses grid hides two of its own controls when it is made.
    virtual void CreateGrid(TGridKind /*grid*/) {}
    virtual void ShowGrid(TGridKind /*grid*/) {}
    virtual void MoveGrid(TGridKind /*grid*/, const TWindowRect& /*rect*/) {}
    // The rows of a made entity grid; none for a grid not made (and without windows).
    virtual GridRows* GridRowsOf(TGridKind /*grid*/) { return nullptr; }
    // ---- The tool commands' dialogs and windows -----------------------------------------------
    // None without windows: the dialogs then answer as cancelled.
    virtual DocumentToolDialogs* ToolDialogs() { return nullptr; }
};
