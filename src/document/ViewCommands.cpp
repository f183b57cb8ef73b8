// The commands that change what the planner sees of the plan without changing it: the info
// panel's filters, details and printing, road routes on the map, the route pages, the docked
// entity grids, the address search and a fresh calculation of the distances.

#include "KLV/CriticalSection.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "containers/BoolTable.h"
#include "document/DocumentLocks.h"
#include "document/DocumentViews.h"
#include "document/IncumbentTrips.h"
#include "document/RoutePagesWindow.h"
#include "document/TrevantorDoc.h"
#include "model/Resources.h"
#include "model/Trip.h"
#include "model/TruckTrips.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/RunNodes.h"
#include "optimiser/TrevantorEngine.h"
#include "params/Parameters.h"
#include "platform/UserPrompt.h"
#include "routing/RoutingContext.h"

#include <algorithm>
#include <mutex>
#include <optional>

// `method` must be a string literal, because it is joined to the class name at compile time.
#define VIEW_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

namespace {

// Command ids, each bound to its handler in RegisterViewCommands.
constexpr unsigned kShowAllTripsCommand = 32824;
constexpr unsigned kGridTrucksCommand = 32796;
constexpr unsigned kGridOrdersCommand = 32797;
constexpr unsigned kCalculateDistancesCommand = 33027;
constexpr unsigned kGridWarehousesCommand = 33031;
constexpr unsigned kSearchAddressCommand = 33052;
constexpr unsigned kRoutingCommand = 33071;
constexpr unsigned kPrintDlgInfoCommand = 33093;
constexpr unsigned kShowDetailCommand = 33121;
constexpr unsigned kHideDeactivatedCommand = 33123;
constexpr unsigned kHideRepeatedDriversCommand = 33154;
constexpr unsigned kShowOneTripCommand = 33217;
constexpr unsigned kHideNotWorkingCommand = 33348;

// Modes for SetMapViewMode. OnShowRoute picks between them by its entry, and OnRouting uses the
// first.
constexpr int kAllTripsRouteMode = 3;
constexpr int kOneTripRouteMode = 5;
// The warehouses grid belongs to warehouse planning.
constexpr int kWarehousePlanningProblem = 3;

// Rows come from the panel's selection, so a negative one and one beyond the pair table are both
// refused here.
bool ValidPairRow(int row)
{
    return row >= 0 && row < Resources().pairs.GetSize();
}

// Any non-zero value counts as set: 2 becomes 0, then 1. This agrees with the `!= 0` test behind
// the menu check marks.
void ToggleFlag(int& flag)
{
    flag = flag ? 0 : 1;
}

} // namespace

// ---- Commands -----------------------------------------------------------------------------------

void CTrevantorDoc::RegisterViewCommands()
{
    // Binds a command to a method and its check mark to a user parameter. The parameter is read
    // again at each update, so the mark follows changes made elsewhere. The handlers capture
    // `this`, so they must not be run after the document is gone.
    auto flag = [this](unsigned id, void (CTrevantorDoc::*run)(), int CUserParameters::*member) {
        SetCommandHandler(
            id, {[this, run](unsigned) { (this->*run)(); },
                 [member](TCommandUi& ui) { ui.checked = UserParameters().*member != 0; }});
    };
    flag(kHideDeactivatedCommand, &CTrevantorDoc::OnHideDeactivated,
         &CUserParameters::HideDeactivated);
    flag(kHideNotWorkingCommand, &CTrevantorDoc::OnHideNotWorking,
         &CUserParameters::HideNotWorking);
    flag(kHideRepeatedDriversCommand, &CTrevantorDoc::OnHideRepeatedDrivers,
         &CUserParameters::HideRepeatedDrivers);

    // Handlers copy this lambda instead of referring to it, because they run long after this
    // function has returned.
    auto panelShown = [this] { return m_views && m_views->InfoPanelExists(); };
    SetCommandHandler(kShowDetailCommand, {[this](unsigned) { OnShowDetail(); },
                                           [this, panelShown](TCommandUi& ui) {
                                               ui.enabled =
                                                   pEngine.load() != nullptr && panelShown();
                                           }});
    SetCommandHandler(kPrintDlgInfoCommand, {[this](unsigned) { OnPrintDlgInfo(); },
                                             [this, panelShown](TCommandUi& ui) {
                                                 // The order of the tests matters: panelShown() has
                                                 // already established that m_views exists when the
                                                 // selected row is asked for.
                                                 ui.enabled = pEngine.load() != nullptr &&
                                                              panelShown() &&
                                                              m_views->SelectedPanelRow() >= 0;
                                             }});
    SetCommandHandler(kShowAllTripsCommand,
                      {[this](unsigned) { OnShowAllTrips(); },
                       [this](TCommandUi& ui) { ui = OnUpdateRouteCommand(); }});
    SetCommandHandler(kShowOneTripCommand,
                      {[this](unsigned) { OnShowOneTrip(); },
                       [this](TCommandUi& ui) {
                           // The whole state is assigned first and the text after it; the other
                           // way round the assignment would overwrite the text. The text also
                           // depends on the `enabled` value just obtained.
                           ui = OnUpdateRouteCommand();
                           ui.text = Translate(ui.enabled ? "MenuShowTripRoute"
                                                          : "MenuShowTripRouteDisable");
                       }});
    SetCommandHandler(kRoutingCommand, {[this](unsigned) { OnRouting(); },
                                        [this](TCommandUi& ui) {
                                            // Available without an engine; with one, only while it
                                            // is paused and no distances are being calculated.
                                            const CTrevantorEngine* engine = pEngine.load();
                                            ui.enabled =
                                                engine == nullptr ||
                                                (engine->IsPaused() && !bCalculatingDistances);
                                        }});
    // The check mark asks the views whether the grid is shown, so it stays right when a grid is
    // hidden by other means than this command. Warehouses are registered separately because their
    // command can also be disabled.
    auto grid = [this](unsigned id, void (CTrevantorDoc::*run)(), TGridKind kind) {
        SetCommandHandler(id, {[this, run](unsigned) { (this->*run)(); },
                               [this, kind](TCommandUi& ui) {
                                   ui.checked = m_views && m_views->IsGridShown(kind);
                               }});
    };
    grid(kGridOrdersCommand, &CTrevantorDoc::OnGridOrders, TGridKind::orders);
    grid(kGridTrucksCommand, &CTrevantorDoc::OnGridTrucks, TGridKind::resources);
    SetCommandHandler(kGridWarehousesCommand,
                      {[this](unsigned) { OnGridWarehouses(); },
                       [this](TCommandUi& ui) { ui = OnUpdateGridWarehouses(); }});
    // The empty second member means that this command has no update handler.
    SetCommandHandler(kSearchAddressCommand, {[this](unsigned) { OnSearchAddress(); }, {}});
    SetCommandHandler(kCalculateDistancesCommand,
                      {[this](unsigned) { OnCalculateDistances(); },
                       [this](TCommandUi& ui) { ui = OnUpdateCalculateDistances(); }});
}

// ---- The info panel -----------------------------------------------------------------------------

void CTrevantorDoc::OnHideDeactivated()
{
    VIEW_TRACE(2, "OnHideDeactivated", "Se realiza la acción OnHideDeactivated");
    // The parameter changes even when there is no panel; only the refresh depends on one.
    ToggleFlag(UserParameters().HideDeactivated);
    if (m_views && m_views->InfoPanelExists())
        RefreshSoon();
}

void CTrevantorDoc::OnHideNotWorking()
{
    VIEW_TRACE(2, "OnHideNotWorking", "Se realiza la acción OnHideNotWorking");
    ToggleFlag(UserParameters().HideNotWorking);
    if (m_views && m_views->InfoPanelExists())
        RefreshSoon();
}

void CTrevantorDoc::OnHideRepeatedDrivers()
{
    VIEW_TRACE(2, "OnHideRepeatedDrivers", "Se realiza la acción OnHideRepeatedDrivers");
    ToggleFlag(UserParameters().HideRepeatedDrivers);
    // Unlike the two filters above, this one refills the panel at once instead of asking for a
    // refresh soon.
    if (m_views && m_views->InfoPanelExists())
        m_views->FillInfoPanel("CTrevantorDoc::OnHideRepeatedDrivers");
}

void CTrevantorDoc::OnShowDetail()
{
    VIEW_TRACE(2, "OnShowDetail", "Se realizar la acción ShowDetail");
    if (m_views && m_views->InfoPanelExists())
        m_views->FillOrdersOfSelection();
}

void CTrevantorDoc::OnPrintDlgInfo()
{
    VIEW_TRACE(2, "OnPrintDlgInfo", "Se realizar la acción OnPrintDlgInfo");
    if (!m_views || !m_views->InfoPanelExists())
        return;
    // Printing uses the same fill as OnShowDetail, and only this flag tells them apart. It must be
    // set before the fill, and the scope guard clears it on every way out, so that a later detail
    // fill does not print.
    m_views->SetPanelPrinting(true);
    const CScopeExit printed([this] { m_views->SetPanelPrinting(false); });
    m_views->FillOrdersOfSelection();
}

// ---- Road routes --------------------------------------------------------------------------------

TCommandUi CTrevantorDoc::OnUpdateRouteCommand() const
{
    const CTrevantorEngine* engine = pEngine.load();
    TCommandUi ui;
    // The engine must be paused and a row selected. The calculating flag is also set by
    // OnShowRoute while it routes, so a second route cannot be started from the menu meanwhile.
    ui.enabled = engine != nullptr && engine->IsPaused() && m_views && m_views->InfoPanelExists() &&
                 m_views->SelectedPanelRow() >= 0 && !bCalculatingDistances;
    return ui;
}

void CTrevantorDoc::OnShowAllTrips()
{
    VIEW_TRACE(2, "OnShowAllTrips", "Se realizar la acción OnShowAllTrips");
    if (pEngine.load() == nullptr || !m_views || !m_views->InfoPanelExists())
        return;
    const int row = m_views->SelectedPanelRow();
    // An entry of -1 asks OnShowRoute for all the trips of the row.
    if (ValidPairRow(row))
        OnShowRoute(row, -1);
}

void CTrevantorDoc::OnShowOneTrip()
{
    VIEW_TRACE(2, "OnShowOneTrip", "Se realizar la acción OnShowOneTrip");
    if (pEngine.load() == nullptr || !m_views || !m_views->InfoPanelExists())
        return;
    const int row = m_views->SelectedPanelRow();
    const int entry = m_views->FocusedPanelEntry();
    // The entry has to be checked here, because OnShowRoute takes any negative value to mean all
    // trips.
    if (ValidPairRow(row) && entry >= 0)
        OnShowRoute(row, entry);
}

// The route pages, made, in front and centred the first time.
RoutePagesWindow* CTrevantorDoc::PreparedRoutingPages()
{
    // Returns null when there are no views or no pages. m_routingPagesMade is shared with
    // OnRouting, so the window is created once, whichever command comes first.
    RoutePagesWindow* pages = m_views ? m_views->RoutingPages() : nullptr;
    if (pages == nullptr || m_routingPagesMade)
        return pages;
    pages->Create();
    pages->BringToFront();
    pages->CenterWindow();
    m_routingPagesMade = true;
    return pages;
}

// Returns 1 when there is nothing to route: no pages, no engine, a row outside the incumbent or a
// plan too short. Otherwise the result is that of CalcRoute. The tests on pages and engine come
// first because everything after them uses both.
int CTrevantorDoc::OnShowRoute(int row, int entry, TRouteExport* exportTo)
{
    VIEW_TRACE(2, "OnShowRoute", "Se realizar la acción OnShowRoute");
    RoutePagesWindow* pages = PreparedRoutingPages();
    CTrevantorEngine* engine = pEngine.load();
    if (pages == nullptr || engine == nullptr)
        return 1;
    // An export leaves the map's mode alone. m_views needs no test here, since the pages could
    // only come from it.
    if (exportTo == nullptr)
        m_views->SetMapViewMode(entry < 0 ? kAllTripsRouteMode : kOneTripRouteMode);
    // The incumbent stays as it is while its stops are routed.
    const std::lock_guard<std::recursive_mutex> readers(engine->GetReadersLock());
    // Taken as a reference and not copied, so the readers lock above has to be held until
    // CalcRoute has returned.
    const TEstructurasOptimizacionTrevantor& workspace =
        TripsOf(DecodedIncumbent(*engine, "CTrevantorDoc::OnShowRoute"));
    // The row is checked against the incumbent's own pair count, which is what indexes
    // `workspace`, and not against the resource table as in ValidPairRow.
    if (row < 0 || row >= workspace.trips.GetPairCount())
        return 1;
    const CTruckTrips& trips = workspace.Trips(row);
    const int tripCount = trips.GetTripCount();
    // A lone trip of up to two stops is not routed. With two or more trips the number of stops is
    // not looked at.
    if (tripCount == 0 || (tripCount == 1 && trips.GetTrip(0)->GetStopCount() <= 2))
        return 1;
    // Restored, not cleared: a route drawn during a pass of real distances leaves it running.
    const int calculating = bCalculatingDistances;
    // If the flag was 1 on entry it is 1 again afterwards; if it was 0 it goes back to 0, also
    // when CalcRoute throws.
    bCalculatingDistances = 1;
    const CScopeExit done([this, calculating] { bCalculatingDistances = calculating; });
    return pages->CalcRoute(row, entry, exportTo);
}

void CTrevantorDoc::OnRouting()
{
    VIEW_TRACE(2, "OnRouting", "Se realizar la acción OnRouting");
    RoutePagesWindow* pages = m_views ? m_views->RoutingPages() : nullptr;
    if (pages == nullptr)
        return;
    // Once the window exists the command toggles it, and sets the map mode in both directions. The
    // first use falls through to create it and always shows it.
    if (m_routingPagesMade) {
        m_views->SetMapViewMode(kAllTripsRouteMode);
        pages->Show(!pages->IsVisible());
        return;
    }
    pages->Create();
    pages->Show(true);
    pages->BringToFront();
    pages->CenterWindow();
    m_routingPagesMade = true;
}

// ---- Docked grids and the address search --------------------------------------------------------

void CTrevantorDoc::OnGridOrders()
{
    VIEW_TRACE(2, "OnGridOrders", "Se realiza la acción OnGridOrders");
    ToggleGrid(TGridKind::orders);
}

void CTrevantorDoc::OnGridTrucks()
{
    VIEW_TRACE(2, "OnGridTrucks", "Se realiza la acción OnGridTrucks");
    ToggleGrid(TGridKind::resources);
}

void CTrevantorDoc::OnGridWarehouses()
{
    VIEW_TRACE(2, "OnGridWarehouses", "Se realiza la acción OnGridWarehouses");
    ToggleGrid(TGridKind::warehouses);
}

TCommandUi CTrevantorDoc::OnUpdateGridWarehouses() const
{
    TCommandUi ui;
    // The check mark is set apart from this, so a grid that is still shown stays marked even when
    // the command is disabled.
    ui.enabled = UserParameters().LoadingProblem == kWarehousePlanningProblem;
    ui.checked = m_views && m_views->IsGridShown(TGridKind::warehouses);
    return ui;
}

void CTrevantorDoc::ToggleGrid(TGridKind grid)
{
    if (!m_views)
        return;
    // The work area is read before any grid is shown or hidden, and the docked dialogs are tiled
    // into that same area at the end.
    const TWindowRect area = GetWorkArea();
    if (m_views->IsGridShown(grid)) {
        // The widths are stored while the grid is still shown, before it is hidden and leaves the
        // docked list.
        m_views->StoreGridColumnWidths(grid);
        m_views->HideGrid(grid);
        std::erase(DockedDialogs, grid);
    } else {
        // A grid made earlier is filled again, since the plan's data may have changed while it was
        // hidden.
        if (m_views->GridExists(grid))
            m_views->FillGrid(grid);
        else
            m_views->CreateGrid(grid);
        m_views->ShowGrid(grid);
        // Keeps each grid in the list at most once, so tiling does not reserve room for it twice.
        // New grids go to the end.
        if (std::find(DockedDialogs.begin(), DockedDialogs.end(), grid) == DockedDialogs.end())
            DockedDialogs.push_back(grid);
    }
    TileDockedDialogs(area);
}

void CTrevantorDoc::OnSearchAddress()
{
    VIEW_TRACE(2, "OnSearchAddress", "Se realiza la acción OnSearchAddress");
    CModelessWindow* search = m_views ? m_views->SearchAddressDialog() : nullptr;
    if (search == nullptr)
        return;
    // The made flag is tested first, so the window is not asked about its visibility before it has
    // been created. A visible dialog is hidden; a hidden one is shown again without a second
    // Create.
    if (m_searchAddressMade && search->IsVisible()) {
        search->Show(false);
        return;
    }
    if (!m_searchAddressMade)
        search->Create();
    search->Show(true);
    search->BringToFront();
    m_searchAddressMade = true;
}

// ---- Refresh and recalculation ------------------------------------------------------------------

void CTrevantorDoc::FuerzaRefresco()
{
    CTrevantorEngine* engine = pEngine.load();
    if (engine == nullptr)
        return;
    {
        // The block exists to end the step lock early: costs are revalued and the pending mark is
        // set under it, and the refresh follows once it is released.
        const CStepLock step("CTrevantorDoc::FuerzaRefresco");
        engine->Revalora();
        bRefreshPending = 1;
    }
    // Outside the step lock: the refresh does nothing while a step lock is held.
    OnRefreshCustomize();
}

TCommandUi CTrevantorDoc::OnUpdateCalculateDistances() const
{
    const CTrevantorEngine* engine = pEngine.load();
    TCommandUi ui;
    // Allowed without an engine, because OnCalculateDistances handles that case by building from
    // released matrices.
    ui.enabled = engine == nullptr || engine->IsPaused();
    return ui;
}

namespace {

// What the command did, in the planner's words: it runs in a moment on straight lines and would
// otherwise leave nothing to see.
void ReportCalculatedDistances(bool built)
{
    const int places = RoutingContext().nodes.GetSize();
    // Failure is tested before the number of places, so a failed build with no places is still
    // reported as an error and not as an empty plan.
    if (!built) {
        trv::GetUserPrompt().ShowMessage(
            "DistancesNotCalculated", Translate("DistancesNotCalculated"), trv::MessageKind::Error);
        return;
    }
    if (places == 0) {
        trv::GetUserPrompt().ShowMessage("NoPlacesForDistances", Translate("NoPlacesForDistances"),
                                         trv::MessageKind::Information);
        return;
    }
    // The same test as in OnCalculateDistances, so the message names the method in effect. With 12
    // places it receives 12 and the translated word for straight lines or roads.
    const bool straight = UserParameters().EuclideanInEffect == 1;
    trv::GetUserPrompt().ShowMessage(
        "DistancesCalculated",
        TranslateFormat("DistancesCalculated", places,
                        Translate(straight ? "DistancesStraight" : "DistancesByRoad").c_str()),
        trv::MessageKind::Information);
}

} // namespace

void CTrevantorDoc::OnCalculateDistances()
{
    VIEW_TRACE(2, "OnCalculateDistances", "Se realiza la acción OnCalculateDistances");
    // Held until the matching call near the end. No path returns in between, so a new early return
    // would have to resume the timers itself.
    PauseAllTimers(true);
    CTrevantorEngine* engine = pEngine.load();
    bool built = false;
    {
        // The matrices change under a paused engine's data.
        std::optional<CStepLock> step;
        // The optional makes the lock conditional and still keeps it until the end of the block,
        // so it covers PrepareNodesAndDistances as well.
        if (engine != nullptr)
            step.emplace("CTrevantorDoc::OnCalculateDistances");
        if (engine == nullptr) {
            ReleaseDistanceMatrices();
            // In straight-line mode the leftovers of road distances go too: the marks of routed
            // pairs, the sums, the count of sent nodes and the calculating flag. By road they are
            // kept.
            if (UserParameters().EuclideanInEffect == 1) {
                // Entries may be null, so each table is tested before it is cleared.
                for (const auto& table : RoutingContext().routedPairs)
                    if (table)
                        table->ClearAll();
                m_roadDistanceSums = TRoadDistanceSums();
                m_sentDistanceNodes = 0;
                bCalculatingDistances = 0;
            }
        }
        built = PrepareNodesAndDistances(*this, false);
    }
    // Called after the block, so the step lock is no longer held while the message is shown.
    ReportCalculatedDistances(built);
    if (!built) {
        VIEW_TRACE(1, "OnCalculateDistances",
                   "No se han podido calcular las distancias: se para la planificación");
        // Stops once no step-lock level is held, the web export forgotten, the matrices
        // released.
        RequestDeferredStop(true);
    }
    PauseAllTimers(false);
    // The engine is loaded again because the pointer read at the start may be out of date after a
    // requested stop.
    if (pEngine.load() != nullptr) {
        bRefreshPending = 1;
        OnRefreshCustomize();
    }
}
