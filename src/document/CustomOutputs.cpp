/*
 * Releases trips of the incumbent plan to the output reports, and loads or deletes the real-time
 * loads of the trailers. Two menu commands lead to CustomOutputTrip, which marks the orders of
 * each released trip as exported, hands the trip to AssignTrip, builds the filter that selects its
 * records and passes that filter with a plan snapshot to the reports. The step lock holds the
 * search from the reading of the incumbent until the output is written, so filter, marks and
 * snapshot describe the same plan. UpdateEngineData follows a release and the deletion of a load.
 */
#include "document/CustomOutputs.h"

#include "KLV/CriticalSection.h"
#include "KLV/FetchFilter.h"
#include "KLV/TomTomWork.h"
#include "KLV/Trace.h"
#include "document/AssignmentSupport.h"
#include "document/DlgSetDate.h"
#include "document/DocumentViews.h"
#include "document/IncumbentTrips.h"
#include "document/PlanSelection.h"
#include "document/TrevantorDoc.h"
#include "document/WebExport.h"
#include "model/ModelContext.h"
#include "model/ModelDialogs.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/TrevantorEngine.h"
#include "params/FetchFieldRecord.h"
#include "params/Parameters.h"
#include "platform/Text.h"

#include <memory>
#include <string>
#include <vector>

#define OUTPUT_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

using assignment::OrderAt;
using assignment::PairAt;

namespace {

constexpr unsigned kRealTimeLoadCommand = 33151;
constexpr unsigned kCustomOutputTripCommand = 33201;
constexpr unsigned kCustomOutputFirstTripsCommand = 33202;
constexpr unsigned kDeleteRealLoadCommand = 33208;
constexpr unsigned kGenerateCustomOutputCommand = 33329;
// The reports' and the user's menus: their entries are built by the shell and the reports.
constexpr unsigned kReportsMenuCommand = 33306;
constexpr unsigned kOutputsMenuCommand = 33324;
constexpr unsigned kUserMenusCommand = 33333;
// The result outputs' mode of released trips.
constexpr int kReleasedTripsOutputMode = 2;
// The real-time load definition of the company.
constexpr int kRealTimeLoadSource = 3;

bool FleetHasPairs()
{
    // An empty fleet disables the release and real-time load commands, which would have no trip or
    // trailer to work on.
    return Resources().pairs.GetSize() > 0;
}

// The trip number the planner fixed an order of the trip to: the first order (in stop order)
// changed by hand, assigned, with a trip above 0; 0 when there is none.
int PlannerFixedTrip(const COrdersTripInfo& info)
{
    for (const TOrderTripRow& stop : info.rows) {
        const COrder* order = OrderAt(stop.orderIndex);
        if (order && order->plan.changedByUser != 0 && order->plan.assigned != 0 &&
            order->plan.assignedTrip > 0)
            return order->plan.assignedTrip;
    }
    return 0;
}

void MarkExported(const COrdersTripInfo& info)
{
    // The flag must be set before the output is generated: for the first trips of all pairs,
    // CustomOutputFilter selects the records by ORDER_ALREADY_EXPORTED and not by trip number.
    for (int index : assignment::OrdersOfTrip(info))
        if (COrder* order = OrderAt(index))
            order->alreadyExported = 1;
}

// The trailer plate of the trip: that of the lorry of its first stop, else the pair's.
std::string TripTrailerPlate(const COrdersTripInfo& info, const CLorryDriver& pair)
{
    // The plate of the pair is the fallback in three cases: the trip has no rows, its first row
    // has no lorry, or that lorry has no trailer.
    const CLorry* lorry = info.rows.empty() ? nullptr : info.rows.front().lorry;
    if (lorry && lorry->trailer)
        return lorry->trailer->plate;
    return pair.GetTrailerPlate();
}

} // namespace

std::string CustomOutputFilter(int row, int trip, const std::string& trailerPlate, int fixedTrip)
{
    // `trip` counts from 0 and the filter fields from 1, so row -1 with trip 2 gives
    // (TRIP_NUMBER=3). Trip 0 of all pairs goes by the exported flag instead, because a pair with
    // exportWithFirstTrip releases its later trips too, and a condition on trip number 1 would
    // leave those out.
    if (row < 0)
        return trip == 0 ? std::string("(ASSIGNED_TRUCK>\"\" AND ORDER_ALREADY_EXPORTED<>0)")
                         : trv::FormatC("(TRIP_NUMBER=%d)", trip + 1);
    const std::string plate = QuoteFilterValue(trailerPlate);
    // A fixed number already counts from 1 and is used as it is. For trip index 1, fixedTrip 0
    // gives TRIP_NUMBER=2, while fixedTrip 4 gives ASSIGNED_TRIP=4 and the index no longer
    // matters.
    if (fixedTrip > 0)
        return trv::FormatC("(TRAILER_PLATE=%s AND ASSIGNED_TRIP=%d)", plate.c_str(), fixedTrip);
    return trv::FormatC("(TRAILER_PLATE=%s AND TRIP_NUMBER=%d)", plate.c_str(), trip + 1);
}

void CTrevantorDoc::RegisterCustomOutputCommands()
{
    // The conditions here are joined with the state that `ui` already has, so they can disable a
    // command but never enable one that another rule switched off.
    auto withPairs = [](TCommandUi& ui) { ui.enabled = ui.enabled && FleetHasPairs(); };
    SetCommandHandler(kRealTimeLoadCommand, {[this](unsigned) { OnRealTimeLoad(); }, withPairs});
    SetCommandHandler(kCustomOutputTripCommand,
                      {[this](unsigned) { OnCustomOutputTrip(); }, withPairs});
    SetCommandHandler(kCustomOutputFirstTripsCommand,
                      {[this](unsigned) { OnCustomOutputFirstTripAllVehicles(); }, withPairs});
    SetCommandHandler(kDeleteRealLoadCommand,
                      {[this](unsigned) { OnDeleteRealLoad(); },
                       [this](TCommandUi& ui) {
                           // With no pair selected PairAt gives null, and the command is disabled
                           // just as for a pair without a trailer or a trailer without initial
                           // loads.
                           const CLorryDriver* pair = PairAt(SelectedPairRow());
                           const CTrailer* trailer = pair ? pair->GetTrailer() : nullptr;
                           ui.enabled =
                               ui.enabled && trailer && trailer->tanks.GetInitialLoadCount() > 0;
                       }});
    // The engine rule of the table asks for an engine.
    SetCommandHandler(kGenerateCustomOutputCommand,
                      {[this](unsigned) { OnGenerateCustomOutput(); },
                       [this](TCommandUi& ui) {
                           ui.enabled = ui.enabled && PairAt(SelectedPairRow()) != nullptr;
                       }});
    // Always enabled; the document runs nothing of theirs.
    for (unsigned menu : {kReportsMenuCommand, kOutputsMenuCommand, kUserMenusCommand})
        SetCommandHandler(menu, {[](unsigned) {}, {}});
}

// ---- Releasing trips ----------------------------------------------------------------------------

void CTrevantorDoc::CustomOutputTrip(int row, int trip)
{
    // `row` -1 means every pair, any other value one pair; `trip` is an index from 0. The date
    // goes only to the report call at the end and plays no part in choosing the trips.
    trv::OleDate date = PlanningDate();
    if (UserParameters().SchedulingTime == 1) {
        CHeadlessDlgSetDate headless;
        // Without views, or when they supply no dialog, the headless one answers, so the code
        // below has a dialog in every case.
        CDlgSetDate* dialog =
            m_views && m_views->SetDateDialog() ? m_views->SetDateDialog() : &headless;
        CDlgSetDate::TChoice choice{date, 0};
        // Cancelling leaves before any order is marked or assigned, so the plan stays as it was.
        if (!dialog->DoModal(CDlgSetDate::EMode::pickOnly, {}, choice)) {
            OUTPUT_TRACE(2, "CustomOutputTrip", "Fecha de salida cancelada: no se genera nada");
            return;
        }
        date = choice.checked ? trv::OleDate(1980, 1, 1) : choice.date;
    }
    CTrevantorEngine* engine = pEngine.load();
    if (engine == nullptr) {
        OUTPUT_TRACE(1, "CustomOutputTrip", "Sin optimización no hay viajes que generar");
        return;
    }
    // The commands hold it already; taken again (it is recursive) for any other caller.
    const CStepLock step("CTrevantorDoc::CustomOutputTrip");
    // Declared outside the block because the reports need it after `plan` is gone. The block ends
    // the life of `plan` before the snapshot is taken and the engine updated.
    std::string filter;
    {
        const CIncumbentPlan plan(engine, "CTrevantorDoc::CustomOutputTrip");
        if (plan.Gene() == nullptr)
            return;
        const TOrderScope& scope = TripsOf(*plan.Gene()).trips.scope;
        // The trip number the planner fixed; once found it holds for the trips that follow.
        int fixedTrip = 0;
        // Stays empty when all pairs are released, since the filter for row -1 doesn't use it.
        std::string plate;
        // `fixedTrip` is captured by reference: each release passes the number known at that
        // moment, so it has to be looked up before the call.
        auto release = [&](int pairRow, const CLorryDriver& pair, const COrdersTripInfo& info) {
            MarkExported(info);
            AssignTrip(pairRow, pair.GetTruckCode(), pair.GetTrailerCode(), "", fixedTrip, false,
                       info, true);
        };
        if (row < 0) {
            for (int pairRow = 0; pairRow < Resources().pairs.GetSize(); ++pairRow) {
                const CLorryDriver& pair = *PairAt(pairRow);
                const CTruckTrips* trips = plan.PairTrips(pairRow);
                // Normally `last` equals `trip` and the loop runs once. With trip 0 and
                // exportWithFirstTrip set, a pair with 3 trips gets last = 2 and releases indexes
                // 0, 1 and 2; a pair without trips gets -1 and the loop doesn't run.
                const bool always = pair.exportWithFirstTrip != 0;
                int last = trip;
                if (trip == 0 && always)
                    last = trips ? trips->GetTripCount() - 1 : -1;
                for (int t = trip; t <= last; ++t) {
                    COrdersTripInfo info;
                    if (!plan.TripInfo(pairRow, t, info))
                        continue;
                    // Looked up before the limit check, so a first trip that is held back below
                    // can still supply the number for the trips after it.
                    if (fixedTrip == 0)
                        fixedTrip = PlannerFixedTrip(info);
                    // The limits hold back first trips only; later trips, and pairs with
                    // exportWithFirstTrip, pass without the check.
                    if (t == 0 && !always && !trips->CheckFirstTripLimits(scope))
                        continue;
                    release(pairRow, pair, info);
                }
            }
        } else {
            // A single trip that the planner picked is released without the first trip limits that
            // apply when all pairs are released.
            const CLorryDriver* pair = PairAt(row);
            COrdersTripInfo info;
            if (pair == nullptr || !plan.TripInfo(row, trip, info)) {
                // Without a stop the trip has no trailer to select its records by.
                OUTPUT_TRACE(1, "CustomOutputTrip",
                             "El viaje %d del recurso %d no tiene paradas: no se genera nada", trip,
                             row);
                return;
            }
            // Number and plate are both read before the release: the lambda passes the number on
            // to AssignTrip, and the filter below needs the same two values.
            fixedTrip = PlannerFixedTrip(info);
            plate = TripTrailerPlate(info, *pair);
            release(row, *pair, info);
        }
        filter = CustomOutputFilter(row, trip, plate, fixedTrip);
        OUTPUT_TRACE(2, "CustomOutputTrip", "Salida del recurso %d viaje %d con filtro %s", row,
                     trip, filter.c_str());
        if (bTomTomWorkEnabled && bTomTomWorkConnected)
            Reports().GenerateTOMTOMWeb(row, trip);
    }
    // The step lock still holds the search: the plan written is the one just released.
    if (const TPlanSnapshotPtr plan = IncumbentPlanSnapshot())
        Reports().GenerateTripOutput(kReleasedTripsOutputMode, date, filter, row, trip, *plan);
    // Kept after the report call, so that the snapshot is taken from the incumbent whose trips
    // were just released and not from an updated one.
    UpdateEngineData(true, 0, 1);
}

void CTrevantorDoc::OnCustomOutputFirstTripAllVehicles()
{
    OUTPUT_TRACE(2, "OnCustomOutputFirstTripAllVehicles",
                 "Se realiza la acción OnCustomOutputFirstTripAllVehicles");
    // Taken here and again inside CustomOutputTrip, which works because the lock is recursive.
    const CStepLock step("CTrevantorDoc::OnCustomOutputFirstTripAllVehicles");
    CustomOutputTrip(-1, 0);
}

void CTrevantorDoc::OnCustomOutputTrip()
{
    OUTPUT_TRACE(2, "OnCustomOutputTrip", "Se realiza la acción OnTripUpdateOutput");
    // Locked before the selection is read, so the search can't change the plan between finding the
    // row and trip and releasing them.
    const CStepLock step("CTrevantorDoc::OnCustomOutputTrip");
    const PlanSelection* selection = Selection();
    int trip = -1;
    int row = -1;
    // GetFocusedOrderRow fills the trip first and the row second, the reverse of the argument
    // order of CustomOutputTrip. Both start at -1, so a value left unset also ends the command.
    if (selection == nullptr || !selection->GetFocusedOrderRow(trip, row) || trip < 0 || row < 0)
        return;
    CustomOutputTrip(row, trip);
}

void CTrevantorDoc::OnGenerateCustomOutput()
{
    OUTPUT_TRACE(2, "OnGenerateCustomOutput", "Se realiza la acción OnGenerateCustomOutput");
    const int row = SelectedPairRow();
    // The pair is checked again here because the command's enabled state was worked out earlier
    // and the selection may have changed since.
    if (PairAt(row) != nullptr)
        GenerateCustomOutput(row);
}

// ---- Real-time load -----------------------------------------------------------------------------

void CTrevantorDoc::OnDeleteRealLoad()
{
    OUTPUT_TRACE(2, "OnDeleteRealLoad", "Se realiza la acción OnDeleteRealLoad");
    // The search's evaluations read the loads of the trailers, so the lock comes before the pair
    // is looked up and its load deleted.
    const CStepLock step("CTrevantorDoc::OnDeleteRealLoad");
    CLorryDriver* pair = PairAt(SelectedPairRow());
    if (pair == nullptr)
        return;
    assignment::DeleteRealLoad(*pair);
    UpdateEngineData(true, 0, 1);
}

void CTrevantorDoc::OnRealTimeLoad()
{
    // Repeats the condition of the menu, so that a call by another way doesn't open a filter
    // dialog for an empty fleet.
    if (!FleetHasPairs())
        return;
    OUTPUT_TRACE(2, "OnRealTimeLoad", "Se realiza la acción OnRealTimeLoad");
    const std::unique_ptr<CFilterDialog> dialog =
        GetFilterDialogFactory().Create(FILTER_REAL_TIME_LOAD, UserParameters().SimpleFilter != 0);
    std::string filter;
    // The planner is asked only when the definition has fields to filter by; otherwise the filter
    // stays empty. Cancelling ends the command before anything is loaded.
    if (dialog->HasFilterableFields() && !dialog->Ask(filter))
        return;
    // The lock is taken only after the dialog has closed, so the search isn't held up while the
    // planner fills in the filter.
    const CModelContext& model = ModelContext();
    CFetchRecordSource definitions;
    // The trailers' loads are read by the search's evaluations.
    const CStepLock step("CTrevantorDoc::OnRealTimeLoad");
    if (!Resources().LoadRealTimeLoadResourceData(definitions, kRealTimeLoadSource, "",
                                                  model.planningDate, model.planningPeriod, filter))
        OUTPUT_TRACE(1, "OnRealTimeLoad", "No se pudo leer la carga en tiempo real [%s]",
                     filter.c_str());
}
