// The drivers' confirmations from the fleet service written into the running plan: served stops
// closed, orders under way marked, cancelled orders taken off their pair, late stops mailed.

#include "document/FleetConfirmations.h"

#include "KLV/CriticalSection.h"
#include "KLV/TomTomWork.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/IncumbentTrips.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "model/StopPoint.h"
#include "model/TruckTrips.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/TrevantorEngine.h"
#include "params/Parameters.h"
#include "platform/Text.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// Asks the fleet service for the day's order states and writes them into the orders of the running
// plan. CheckFleetConfirmations fetches them, turns the service's ids into order codes and hands
// them to one of two passes, chosen by a user parameter. Both passes hold the plan through
// CFleetPlanHold, find each order's stop in the decoded incumbent and record progress in the
// order's real-time fields, where state 3 goes together with realTimeServed. Changes reach the
// engine through UpdateEngineData at the end of the pass, while the plan is still held.
#define FLEET_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

namespace {

// How long a confirmed stop is kept open in the variant, in minutes.
constexpr int kFleetConfirmedWindowMinutes = 15;

// A stop that serves an order of the plan's own list (split pieces lie beyond it).
bool FleetOrderStop(const CStopPoint& stop, int orderCount)
{
    // The upper bound matters because the callers use stop.order directly as an index into the
    // order list.
    return IsOrderStopType(stop.type) && stop.order >= 0 && stop.order < orderCount;
}

// The expected time is stored by the refresh for every stop of the incumbent; before that there
// is nothing to be late against.
bool FleetExpectedTimeKnown(int minute)
{
    // Two values stand for an unknown time, -1 and kUnsetTime. Taking either as a minute would
    // give a meaningless lateness.
    return minute != -1 && minute != kUnsetTime;
}

// One warning line: truck plate, customer, expected and reported hours and minutes.
std::string FleetLatenessLine(const CLorryDriver& pair, const COrder& order, int expected,
                              int reported)
{
    // Minutes are split without wrapping at midnight: 615 reads as 10 and 15, while 1500 reads as
    // 25 and 0, so a time on the next day stays recognisable.
    return TranslateFormat("ServicioErrorTiempoReal", pair.GetTruckPlate(),
                           order.customer.location.name, expected / 60, expected % 60,
                           reported / 60, reported % 60) +
           "\r\n";
}

// The driver cancelled or rejected the order: it leaves its pair and may not return to it.
void FleetCancelOrder(COrder& order, int index, int row)
{
    // This clears the assignment held by the order only; the incumbent still contains the stop.
    // The user rejection set at the end is what bars the pair `row` for the order at `index`, so
    // both must refer to the current lists.
    order.plan.assigned = 0;
    for (int text : {PREFIXED_RESOURCE, ASSIGNED_TRUCK, ASSIGNED_TRAILER, ASSIGNED_DRIVER})
        order.SetText(text, {});
    order.plan.assignedTrip = -1;
    order.plan.assignedSubtrip = -1;
    order.plan.assignedPairRow = -1;
    order.plan.assignedDriverRow = -1;
    ModelContext().rejectionModel.SetUserRejection(index, row, true);
}

// The order of the confirmation and the pair whose plan serves it; false when the plan or the
// incumbent lacks it.
bool FleetFindOrder(const TEstructurasOptimizacionTrevantor& workspace,
                    const COrderConfirm& confirmation, int pairCount, int& index, int& row)
{
    // The search is by order code, so the confirmations must have been through
    // TranslateFleetOrderIds first.
    int count = 0;
    index = ModelContext().orders.FindOrderByCode(confirmation.OrderId, count, 0, false);
    if (index < 0)
        return false;
    int counter = -1;
    // The incumbent may know more pairs than the resource list. A row beyond the shared range
    // counts as not found, since callers index both with it.
    return workspace.trips.FindOrderStop(index, row, counter) && row < pairCount;
}

// A pass's hold on the running plan, in the lock order of every change to it: timers paused,
// step lock, readers' lock; released in reverse. The incumbent is decoded in detail under it.
class CFleetPlanHold
{
  public:
    // Members are initialised in the order they are declared, not as listed here. The timers, the
    // step lock and the readers' lock must stay declared before `workspace`, or the incumbent
    // would be decoded without protection.
    CFleetPlanHold(CTrevantorDoc& document, CTrevantorEngine& engine, const char* name)
        : m_timers(document), m_step(name), m_readers(engine.GetReadersLock()),
          workspace(TripsOf(DecodedIncumbent(engine, name))),
          orderCount(ModelContext().orders.GetSize()),
          pairCount(std::min(Resources().pairs.GetSize(), workspace.trips.GetPairCount()))
    {
    }

  private:
    // Being the first member, it is destroyed last, so the timers start again only after both
    // locks are free. It cannot be copied, because a copy would resume them a second time.
    struct TTimersPaused
    {
        explicit TTimersPaused(CTrevantorDoc& document) : document(document)
        {
            document.PauseAllTimers(true);
        }
        ~TTimersPaused() { document.PauseAllTimers(false); }
        TTimersPaused(const TTimersPaused&) = delete;
        TTimersPaused& operator=(const TTimersPaused&) = delete;
        CTrevantorDoc& document;
    };
    TTimersPaused m_timers;
    CStepLock m_step;
    std::lock_guard<std::recursive_mutex> m_readers;

  public:
    // A reference into the engine's decoded incumbent, good only for the life of this object.
    const TEstructurasOptimizacionTrevantor& workspace;
    const int orderCount;
    const int pairCount;
};

} // namespace

void TranslateFleetOrderIds(const COrders& orders, CSmartPtrArray<COrderConfirm>& confirmations)
{
    std::unordered_map<std::string, int> firstById;
    // emplace does not overwrite, so where two orders share an id the earlier one in the list
    // keeps it.
    for (int index = 0; index < orders.GetSize(); ++index)
        firstById.emplace(trv::ToLower(orders[index]->rare.Read().fleetServiceId), index);
    for (COrderConfirm* confirmation : confirmations) {
        const auto found = firstById.find(trv::ToLower(confirmation->OrderId));
        if (found != firstById.end())
            confirmation->OrderId = orders[found->second]->Text(ORDER_CODE);
    }
}

// The order pull's turn for the confirmations.
void CTrevantorDoc::ProcessRealTimeConfirmations()
{
    CheckFleetConfirmations();
}

void CTrevantorDoc::CheckFleetConfirmations()
{
    if (pEngine.load() == nullptr || !bTomTomWorkEnabled || !bTomTomWorkConnected)
        return;
    // The service call runs before any lock is taken, so a slow answer does not hold up the
    // search.
    const CUserParameters& parameters = UserParameters();
    std::string language = TomTomLanguageByCountry(parameters.CountryIDC);
    const trv::OleDate date = PlanningDate();
    const std::string day =
        trv::FormatC("%04d-%02d-%02d", date.GetYear(), date.GetMonth(), date.GetDay());
    CSmartPtrArray<COrderConfirm> confirmations;
    const int result = CTomTomWork::GetOrderStates(
        parameters.UrlTomTomWork, parameters.CuentaTomTomWork, parameters.UserTomTomWork,
        parameters.PassTomTomWork, parameters.APIKEYTomTomWork, language, day, confirmations, "");
    const bool variant = parameters.TiempoRealConfirmacionesAleatorias != 0;
    if (result == 0) {
        TranslateFleetOrderIds(ModelContext().orders, confirmations);
        if (variant)
            ProcesaEstadosWebFleet(confirmations);
        else
            ProcesaConfirmadosWebFleet(confirmations);
    } else {
        FLEET_TRACE(2, "CheckFleetConfirmations", "Estados de pedidos del %s sin respuesta: %d",
                    day.c_str(), result);
        // The variant pass is run even without an answer, because its first part needs no
        // confirmations: it fixes the orders that an earlier pass left in state 2.
        if (variant)
            ProcesaEstadosWebFleet(confirmations);
    }
}

void CTrevantorDoc::ProcesaConfirmadosWebFleet(const CSmartPtrArray<COrderConfirm>& confirmations)
{
    CTrevantorEngine* engine = pEngine.load();
    if (engine == nullptr)
        return;
    // Held to the end of the method, so the mail, the engine update and the storing of the rows
    // also happen under it.
    const CFleetPlanHold hold(*this, *engine, "CTrevantorDoc::ProcesaConfirmadosWebFleet");
    const TEstructurasOptimizacionTrevantor& workspace = hold.workspace;
    const int orderCount = hold.orderCount;
    const int pairCount = hold.pairCount;
    COrders& orders = ModelContext().orders;
    const CLorriesDrivers& pairs = Resources().pairs;
    const int lateMinutes = UserParameters().TiempoMaximoAvisoEmailTiempoReal;

    std::vector<char> confirmedPairs(static_cast<size_t>(pairCount), 0);
    std::vector<int> rowsToStore;
    const std::string title = Translate("ErrorConfirmacionesTiempoReal");
    std::string body;

    for (const COrderConfirm* confirmation : confirmations) {
        int index = -1;
        int row = -1;
        if (!FleetFindOrder(workspace, *confirmation, pairCount, index, row))
            continue;
        // Marked before the cancellation test: a pair whose driver cancelled has given news too,
        // and the check on silent pairs further down skips it.
        confirmedPairs[static_cast<size_t>(row)] = 1;
        COrder& order = *orders[index];
        if (confirmation->Released != 0) {
            FleetCancelOrder(order, index, row);
            continue;
        }
        const bool served = confirmation->EnRoute == 0;
        if (!served) {
            order.plan.realTimeState = 2;
            const int expected = order.plan.realTimeStartMinute;
            // The limit itself is still tolerated: with an expected minute of 600 and a limit of
            // 30, a report of 630 adds no line and 631 does.
            if (confirmation->Minutes >= 0 && FleetExpectedTimeKnown(expected) &&
                confirmation->Minutes - expected > lateMinutes)
                body += FleetLatenessLine(*pairs[row], order, expected, confirmation->Minutes);
        }
        // The route is driven in order: the stops before the confirmed one are done.
        const CTruckTrips& trips = workspace.Trips(row);
        bool found = false;
        // For a pair serving A, B and C, a confirmation of B marks A as served, gives B the
        // reported minute and leaves C alone. `found` ends the trip loop as well, since the inner
        // break leaves only the stops.
        for (int trip = 0; trip < trips.GetTripCount() && !found; ++trip) {
            for (const CStopPoint& stop : trips.GetTrip(trip)->stops) {
                if (!FleetOrderStop(stop, orderCount))
                    continue;
                COrder& stopOrder = *orders[stop.order];
                if (stop.order != index) {
                    // Orders already served are passed over, so a repeated confirmation does not
                    // touch them again.
                    if (stopOrder.plan.realTimeServed == 0) {
                        stopOrder.plan.realTimeServed = 1;
                        stopOrder.plan.realTimeState = 3;
                    }
                    continue;
                }
                order.plan.realTimeConfirmedMinute = confirmation->Minutes;
                if (served) {
                    order.plan.realTimeServed = 1;
                    order.plan.realTimeState = 3;
                }
                // A pair with several confirmations is entered several times, and its row is then
                // stored once for each.
                rowsToStore.push_back(row);
                found = true;
                break;
            }
        }
    }

    // A pair without news that runs late by its plan: one warning for its first late stop.
    for (int row = 0; row < pairCount; ++row) {
        if (confirmedPairs[static_cast<size_t>(row)])
            continue;
        const CTruckTrips& trips = workspace.Trips(row);
        bool warned = false;
        for (int trip = 0; trip < trips.GetTripCount() && !warned; ++trip) {
            for (const CStopPoint& stop : trips.GetTrip(trip)->stops) {
                if (!FleetOrderStop(stop, orderCount))
                    continue;
                COrder& order = *orders[stop.order];
                const int expected = order.plan.realTimeStartMinute;
                // Only an order in state 2 and not yet served can be late here; the planned start
                // in the incumbent takes the place of a driver's report.
                if (order.plan.realTimeServed != 0 || order.plan.realTimeState != 2 ||
                    !FleetExpectedTimeKnown(expected) || stop.start - expected <= lateMinutes)
                    continue;
                body += FleetLatenessLine(*pairs[row], order, expected, stop.start);
                // The warned start becomes the new expected time, so the same delay is not mailed
                // at each pass. With 600 expected, a start of 640 and a limit of 30, this pass
                // warns; the next compares 640 with 640.
                order.plan.realTimeStartMinute = stop.start;
                warned = true;
                break;
            }
        }
    }

    // All the lines travel in one mail, and a pass without late stops sends none.
    if (!body.empty())
        SendMail(5, true, false, title, body);
    if (confirmations.GetSize() > 0)
        UpdateEngineData(true, 0, 1);
    for (int row : rowsToStore)
        GuardaHoraInicialPedidos(row);
}

void CTrevantorDoc::ProcesaEstadosWebFleet(const CSmartPtrArray<COrderConfirm>& confirmations)
{
    CTrevantorEngine* engine = pEngine.load();
    if (engine == nullptr)
        return;
    const CFleetPlanHold hold(*this, *engine, "CTrevantorDoc::ProcesaEstadosWebFleet");
    const TEstructurasOptimizacionTrevantor& workspace = hold.workspace;
    const int orderCount = hold.orderCount;
    const int pairCount = hold.pairCount;
    COrders& orders = ModelContext().orders;
    const CLorriesDrivers& pairs = Resources().pairs;
    bool changed = false;

    // Orders under way stay where they stand: their trip and their place in the plan.
    int position = 0;
    // This loop runs before the confirmations are read, so an order that gets state 2 below is
    // fixed at the next pass and not in this one.
    for (int row = 0; row < pairCount; ++row) {
        const CLorryDriver& pair = *pairs[row];
        const CTruckTrips& trips = workspace.Trips(row);
        bool open = false;
        for (int trip = 0; trip < trips.GetTripCount(); ++trip) {
            for (const CStopPoint& stop : trips.GetTrip(trip)->stops) {
                const bool hasOrder = FleetOrderStop(stop, orderCount);
                // Once set, `open` holds for the rest of the pair. A stop without an order, or an
                // order that already has an assigned trip, sets it.
                if (!hasOrder || orders[stop.order]->plan.assignedTrip > 0)
                    open = true;
                if (!hasOrder)
                    continue;
                // Counted over the order stops of all pairs, also for those that are not fixed, so
                // each position is the stop's place in the whole plan. Trip and position are
                // passed counting from 1.
                const int stopPosition = position++;
                COrder& order = *orders[stop.order];
                if (!open || order.plan.realTimeState != 2)
                    continue;
                orders.AssignOrderToResource(stop.order, row, pair.GetTruckCode(),
                                             pair.GetTrailerCode(), pair.GetDriverCode(), trip + 1,
                                             stopPosition + 1, false, {});
                order.plan.realTimeState = 3;
                // The start of the window stored by the earlier confirmation is the minute the
                // driver reported.
                if (order.realTimeWindows.GetSize() > 0)
                    order.plan.realTimeConfirmedMinute = order.realTimeWindows[0].start;
                order.plan.realTimeServed = 1;
                FLEET_TRACE(2, "ProcesaEstadosWebFleet", "Asignado -> Pedido:%s Hora=[%d]",
                            order.customer.location.name.c_str(),
                            order.plan.realTimeConfirmedMinute);
                changed = true;
            }
        }
    }

    for (const COrderConfirm* confirmation : confirmations) {
        int index = -1;
        int row = -1;
        if (!FleetFindOrder(workspace, *confirmation, pairCount, index, row))
            continue;
        COrder& order = *orders[index];
        if (confirmation->Released != 0) {
            FleetCancelOrder(order, index, row);
            changed = true;
            continue;
        }
        // A served order is closed: a late or repeated confirmation must not give it a new window
        // or put its state back.
        if (order.plan.realTimeServed != 0)
            continue;
        CTimeTable& windows = order.realTimeWindows;
        // The old windows go first, so the order ends with exactly one: a report at minute 600
        // leaves 600 to 615. The day fields are reset as well, so that no limits of the former
        // table remain.
        windows.SetSize(0);
        windows.InsertWindow(confirmation->Minutes,
                             confirmation->Minutes + kFleetConfirmedWindowMinutes);
        windows.firstDay = UnsetDay;
        windows.lastDay = UnsetDay;
        windows.weekDayMask = 0;
        // State 2 is the one the loop above turns into a fixed assignment at the next pass; an
        // order in state 1 is not touched by it.
        order.plan.realTimeState = confirmation->EnRoute == 0 ? 2 : 1;
        FLEET_TRACE(2, "ProcesaEstadosWebFleet", "Recogido Estado -> Pedido:%s Hora=[%d]",
                    order.customer.location.name.c_str(), confirmation->Minutes);
        changed = true;
    }

    if (changed)
        UpdateEngineData(true, 0, 1);
}
