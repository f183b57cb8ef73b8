/*
 * Keeps the windows in step with the engine's best plan. A refresh pass goes ahead only when no
 * other is running and no edit holds the step lock; it may retire the extra lorries, then fills
 * the statistics, redraws map and info panel, and starts routing road distances, whose answers
 * arrive through OnRouteMessage. bRefreshPending carries drawing over to the next pass until both
 * views succeed, while bCalculatingDistances and bCalculatingTracking keep routing and tracking
 * apart. The remaining methods refresh grids by bit mask, work out the work area, and write
 * planned times and vehicle positions.
 */
#include "KLV/CriticalSection.h"
#include "KLV/Trace.h"
#include "KLV/Utils.h"
#include "document/DlgGridRejections.h"
#include "document/DocumentLocks.h"
#include "document/DocumentViews.h"
#include "document/IncumbentTrips.h"
#include "document/StatisticsDialog.h"
#include "document/TrevantorDoc.h"
#include "document/WebExport.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "model/StopPoint.h"
#include "model/TruckTrips.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/TrevantorGen.h"
#include "params/Parameters.h"
#include "routing/Routing.h"

#include <algorithm>
#include <exception>
#include <mutex>

#define REFRESH_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

namespace {

struct TGridBit
{
    TGridKind grid;
    unsigned bit;
};

constexpr TGridBit kEntityGrids[] = {
    {TGridKind::orders, 1},
    {TGridKind::resources, 2},
    {TGridKind::warehouses, 4},
};
// 0x10, 0x20 and 0x40 name the orders', resources' and warehouses' columns, yet callers ask
// 0x12 for the resources grid's: any of them rebuilds the columns of every grid chosen.
constexpr unsigned kColumnBits = 0x70;
// Kept out of kEntityGrids because RefreshGrids only refills the rejections grid and never touches
// its columns.
constexpr unsigned kRejectionsBit = 8;
constexpr unsigned kEntityGridsWithColumns = 1 | 2 | 4 | kColumnBits;

// State 2 is what FixFirstOrderOfPair itself writes, so an order fixed earlier still qualifies,
// and a repeated call can settle on it again instead of moving on to the next.
bool FixableForRealTime(const COrder& order)
{
    const int state = order.plan.realTimeState;
    return order.plan.realTimeServed == 0 && (state == 0 || state == 2);
}

// The first fixable order of the pair's plan is assigned to its trip and marked under way; every
// stop's planned start becomes its order's expected time. True when an order was fixed.
bool FixFirstOrderOfPair(int row, const CTruckTrips& trips)
{
    COrders& orders = ModelContext().orders;
    const CLorryDriver& pair = *Resources().pairs[row];
    bool fixed = false;
    for (int tripIndex = 0; tripIndex < trips.GetTripCount(); ++tripIndex) {
        for (const CStopPoint& stop : trips.GetTrip(tripIndex)->stops) {
            // Split pieces lie beyond the order list: they have no order record of their own.
            if (stop.order < 0 || stop.order >= orders.GetSize())
                continue;
            COrder& order = *orders[stop.order];
            // The flag spans all trips of the pair, so at most one order is assigned per call.
            if (!fixed && FixableForRealTime(order)) {
                const CLorry* lorry = pair.lorry;
                orders.AssignOrderToResource(
                    stop.order, row, lorry && lorry->truck ? lorry->truck->code : std::string(),
                    lorry && lorry->trailer ? lorry->trailer->code : std::string(),
                    pair.driver ? pair.driver->code : std::string(), tripIndex + 1, 1, false, {});
                order.plan.realTimeState = 2;
                fixed = true;
            }
            // Done for each stop, fixed or not. An order with stops at 480 and 540 ends up with
            // 540, the later one in trip order.
            order.plan.realTimeStartMinute = stop.start;
        }
    }
    return fixed;
}

} // namespace

// ---- The refresh pass ---------------------------------------------------------------------------

void CTrevantorDoc::OnRefreshCustomize(int, int)
{
    if (iNoquieroQueRefresque != 0) {
        REFRESH_TRACE(2, "OnRefreshCustomize", "No quiero que refresque iNoquieroQueRefresque: %d",
                      iNoquieroQueRefresque);
        return;
    }
    iNoquieroQueRefresque = 1;
    // Clears the flag on every way out, exceptions included; left at 1 it would block all later
    // refreshes.
    const CScopeExit done([this] { iNoquieroQueRefresque = 0; });
    RefreshPass();
}

void CTrevantorDoc::RefreshPass()
{
    // An edit holds the step lock: it refreshes after releasing it.
    if (trv::GetStepCriticalSection().GetSections() != 0) {
        REFRESH_TRACE(2, "OnRefreshCustomize",
                      "Salgo por el return 2 en la función OnRefreshCustomize");
        return;
    }
    CTrevantorEngine* engine = pEngine.load();
    if (engine == nullptr)
        return;
    DeactivateExtraLorriesWhenIdle();
    // Has to come before RefreshViews, which may clear the bRefreshPending value that the dialog
    // is given.
    FillStatisticsDialog(*engine);
    RefreshViews(*engine);
    StartRealDistancesForNewNodes();
}

// Fictitious and reinforcement pairs leave the plan once per run, when the best cost has not
// changed for "SegundosVirtualesDesactivados" seconds.
void CTrevantorDoc::DeactivateExtraLorriesWhenIdle()
{
    // With a limit of 30 and the last change at second 100, a pass at 129 still waits and one at
    // 130 deactivates.
    const CUserParameters& parameters = UserParameters();
    if (!parameters.DesactivaVirtualesAlPrincipio || bExtraLorriesDeactivated ||
        RunSeconds - LastChangeRunSeconds < parameters.SegundosVirtualesDesactivados)
        return;
    // Held to the end of the method, so the change to the pairs and the engine update happen as
    // one step.
    const CStepLock step("CTrevantorDoc::OnRefreshCustomize");
    bExtraLorriesDeactivated = 1;
    Resources().pairs.DeactivateExtraLorries(true);
    UpdateEngineData(true, 0, 1);
}

void CTrevantorDoc::FillStatisticsDialog(CTrevantorEngine& engine)
{
    CDlgStatistics* statistics = m_views ? m_views->StatisticsDialog() : nullptr;
    if (!bStatisticsCreated || statistics == nullptr)
        return;
    // The figures are the published plan's, as the status bar's and the batch's are.
    if (PlanSnapshot() == nullptr)
        PublishPlanSnapshot();
    // Can still be null after publishing, hence the checks below. Each fill adds one value to the
    // history, even when the cost has not moved.
    const TPlanSnapshotPtr plan = PlanSnapshot();
    // The history too is the published plan's value, the one the status bar shows.
    if (plan && plan->statistics)
        m_incumbentCosts.push_back(plan->statistics->value);
    TStatisticsFill fill;
    {
        // Only the engine facts are read under the readers lock; it is released before the dialog
        // does its own work.
        const std::lock_guard<std::recursive_mutex> readers(engine.GetReadersLock());
        fill.engine = ReadStatisticsEngineFacts(engine);
    }
    // This and totals are addresses, not copies: the history and the local plan must outlive the
    // FillStatistics call.
    fill.incumbentCosts = &m_incumbentCosts;
    fill.totals = plan && plan->statistics ? &*plan->statistics : nullptr;
    fill.refreshPending = bRefreshPending != 0;
    fill.generation = engine.GetGeneration();
    fill.lastShownCost = LastShownCost;
    fill.runSeconds = RunSeconds;
    fill.lastChangeRunSeconds = LastChangeRunSeconds;
    fill.runStartTime = RunStartTime;
    statistics->FillStatistics(fill);
}

void CTrevantorDoc::RefreshViews(CTrevantorEngine& engine)
{
    if (bRefreshPending) {
        const bool mapRedrawn = RedrawMapView();
        // A missing panel counts as filled, otherwise the pending flag could never clear. Both
        // views are tried even if the first fails, and one failure leaves the flag set so that the
        // next pass tries both again.
        const bool panelFilled = !m_views || !m_views->InfoPanelExists() ||
                                 m_views->FillInfoPanel("CTrevantorDoc::RefreshDetails");
        if (mapRedrawn && panelFilled)
            bRefreshPending = 0;
    }
    LastRefreshGeneration = engine.GetGeneration();
}

void CTrevantorDoc::StartRealDistancesForNewNodes()
{
    const bool routed = UserParameters().EuclideanInEffect != 1;
    if (UserParameters().VisualizarTrackVehiculos || (routed && m_views && !m_views->MapReady()) ||
        bAppExit || bCalculatingDistances || bCalculatingTracking)
        return;
    // Without road data no leg would be routed: the best plan is not decoded for them.
    const CRouting* provider = RoutingProvider();
    if (provider == nullptr || !provider->CalculatesRoutes())
        return;
    // Raised before anything is sent, because OnRouteMessage ignores an answer that comes while it
    // is clear. It stays up between batches and stops later passes from starting a second run.
    bCalculatingDistances = 1;
    // An empty list also makes sacarNodosIncumbente set the sent count back to 0, so batches start
    // at the first leg.
    PendingDistanceNodes.RemoveAll();
    const int nodes = sacarNodosIncumbente();
    // Sends just the first batch; ActualizaDistancias sends the others as answers arrive. With 450
    // legs, all still unknown and answered in full, the batches are 200, 200 and 50. False means
    // nothing was sent, so the flag is dropped and a later pass collects again.
    if (!calcularDistanciasReales()) {
        bCalculatingDistances = 0;
        return;
    }
    REFRESH_TRACE(2, "OnRefreshCustomize", "Calculando distancias para %d nodos", nodes);
}

bool CTrevantorDoc::RedrawMapView()
{
    if (!m_views)
        return true;
    try {
        m_views->RedrawMapView();
    } catch (const std::exception& error) {
        // Returning false keeps bRefreshPending set, so the redraw is tried again.
        REFRESH_TRACE(1, "RedrawMapView", "No se ha podido redibujar el mapa: %s", error.what());
        return false;
    }
    // A road route on the map is calculated again over the redrawn map.
    const int mode = m_views->MapViewMode();
    if (mode == 3)
        OnShowAllTrips();
    else if (mode == 5)
        OnShowOneTrip();
    return true;
}

// ---- Grids and the work area --------------------------------------------------------------------

void CTrevantorDoc::RefreshGrids(unsigned bits, bool refreshWizard)
{
    if (!m_views)
        return;
    for (const TGridBit& entry : kEntityGrids) {
        if (!(bits & entry.bit) || !m_views->IsGridShown(entry.grid))
            continue;
        // The mask 0x12 selects the resources grid through bit 2 and rebuilds its columns through
        // 0x10. The mask 2 refills the same grid but stores its current widths first. A column bit
        // alone selects no grid.
        if (bits & kColumnBits)
            m_views->RebuildGridColumns(entry.grid);
        else
            m_views->StoreGridColumnWidths(entry.grid);
        m_views->FillGrid(entry.grid);
    }
    if ((bits & kRejectionsBit) && m_views->IsGridShown(TGridKind::rejections))
        m_views->FillGrid(TGridKind::rejections);
    const int step = m_views->WizardStep();
    if (!refreshWizard || step < 0)
        return;
    // Depends on the mask alone: the wizard step is refreshed even when the matching grid is not
    // shown.
    if (((bits & 2) && step == WizardResourcesStep) || ((bits & 1) && step == WizardOrdersStep))
        m_views->RefreshWizardStep();
}

void CTrevantorDoc::RefreshForHorizonSwitch()
{
    if (!m_views)
        return;
    if (pEngine.load() != nullptr && m_views->InfoPanelExists())
        m_views->RebuildInfoPanel("CMultiDayParams::StoreOptions");
    RefreshGrids(kEntityGridsWithColumns, true);
    // kEntityGridsWithColumns lacks the rejections bit, so that grid is updated here directly.
    CDlgGridRejections* rejections = m_views->RejectionsGrid();
    if (rejections != nullptr && rejections->Exists() && rejections->IsVisible())
        rejections->UpdateGrid();
}

void CTrevantorDoc::StoreColumnLayouts()
{
    if (!m_views)
        return;
    if (pEngine.load() != nullptr && m_views->InfoPanelExists())
        m_views->StoreInfoPanelLayout();
    for (const TGridKind grid : {TGridKind::orders, TGridKind::resources}) {
        if (m_views->IsGridShown(grid))
            m_views->StoreGridColumnWidths(grid);
    }
}

void CTrevantorDoc::ShowColumnLayouts(unsigned bits)
{
    RefreshGrids(bits, true);
    if (m_views && pEngine.load() != nullptr && m_views->InfoPanelExists())
        m_views->RebuildInfoPanel("CDlgTabCustomizeDialogs::SaveOptions");
}

TWindowRect CTrevantorDoc::GetWorkArea() const
{
    if (!m_views)
        return {};
    const TWindowRect map = m_views->MapViewRect();
    const std::optional<TWindowRect> panel =
        m_views->InfoPanelExists() ? m_views->VisibleInfoPanelRect() : std::nullopt;
    // An empty rectangle is left out of the union, since its coordinates could stretch the result.
    if (!panel || panel->IsEmpty())
        return map;
    if (map.IsEmpty())
        return *panel;
    // The smallest rectangle around both: a map spanning 0 to 800 across and a panel spanning 800
    // to 1000 give 0 to 1000.
    return {std::min(map.left, panel->left), std::min(map.top, panel->top),
            std::max(map.right, panel->right), std::max(map.bottom, panel->bottom)};
}

void CTrevantorDoc::CloseRejectionsGrid()
{
    if (m_views && m_views->IsGridShown(TGridKind::rejections))
        m_views->HideGrid(TGridKind::rejections);
    // Does nothing if the grid was not docked; the tiling still runs.
    std::erase(DockedDialogs, TGridKind::rejections);
    TileDockedDialogs(GetWorkArea());
}

void CTrevantorDoc::HideDockedDialogs()
{
    // The list is being walked here, so HideGrid must not change DockedDialogs.
    if (m_views)
        for (const TGridKind grid : DockedDialogs)
            m_views->HideGrid(grid);
    DockedDialogs.clear();
}

// ---- The incumbent's times and tracking ---------------------------------------------------------

void CTrevantorDoc::GuardaHoraInicialPedidos(int vehicle)
{
    CTrevantorEngine* engine = pEngine.load();
    if (engine == nullptr)
        return;
    bool fixed = false;
    {
        // The workspace is a reference obtained from the engine, so the lock covers the whole loop
        // that reads it.
        const std::lock_guard<std::recursive_mutex> readers(engine->GetReadersLock());
        const TEstructurasOptimizacionTrevantor& workspace =
            TripsOf(DecodedIncumbent(*engine, "CTrevantorDoc::GuardaHoraInicialPedidos"));
        const int pairs = std::min(Resources().pairs.GetSize(), workspace.trips.GetPairCount());
        // A negative vehicle means every pair; otherwise just that row is handled, and a row
        // beyond the shorter of the two lists does nothing.
        for (int row = vehicle < 0 ? 0 : vehicle; row < pairs; ++row) {
            // The call stands left of the || so that it runs for each row even after an earlier
            // one was fixed.
            fixed = FixFirstOrderOfPair(row, workspace.Trips(row)) || fixed;
            if (vehicle >= 0)
                break;
        }
    }
    // Runs after the readers lock is released. New expected times alone do not trigger it; an
    // order must have been assigned.
    if (fixed)
        UpdateEngineData(true, 0, 1);
}

void CTrevantorDoc::CalculaYPintaTracking()
{
    CTrevantorEngine* engine = pEngine.load();
    if (bCalculatingDistances || bCalculatingTracking || engine == nullptr)
        return;
    bCalculatingTracking = 1;
    // While this flag is up, StartRealDistancesForNewNodes does not start; it comes down on the
    // early return too.
    const CScopeExit done([this] { bCalculatingTracking = 0; });
    // The vehicles are placed over the plan of now.
    PublishPlanSnapshot();
    if (!m_views)
        return;
    // The engine keeps no current time of its own yet: every vehicle is placed unset.
    const CResources& fleet = Resources();
    for (int row = 0; row < fleet.pairs.GetSize(); ++row)
        if (!(fleet.pairs[row]->flags & PAIR_DEACTIVATED)) {
            CalcVehicleTracking(row, kUnsetTime);
            m_views->VehicleTracked(row);
        }
    // One map refresh after all vehicles are placed, not one for each.
    m_views->RefreshMapControl();
}
