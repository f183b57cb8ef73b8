// The trip search: a whole trip for one pair, its own current trip when that is ready, else the
// cheapest complete trip of the plan that the pair may take, tried on the running search.

#include "KLV/CriticalSection.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/DocumentViews.h"
#include "document/IncumbentTrips.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "model/TruckTrips.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/TrevantorEngine.h"
#include "params/Parameters.h"
#include "platform/UserPrompt.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#define SEARCH_TRACE(level, ...) TRV_TRACE(level, "CTrevantorDoc::FindTripMessage", __VA_ARGS__)

namespace {

constexpr const char* kFindTripCaller = "CTrevantorDoc::FindTripMessage";
// The marks of a stop the decoding had to keep against the planning rules.
constexpr int32_t kFixedMarks = STOP_BAD_ASSIGNED | STOP_BAD_ASSIGNED_2;

using TItemSequence = std::vector<unsigned short>;

TItemSequence SequenceOf(const TGen& gene)
{
    return TItemSequence(gene.GetItems(), gene.GetItems() + gene.GetLength());
}

// Whether every stop of the trip's orders lies in the trip: `stopsPerOrder` counts each order
// reference's stops over the whole plan. A trip with a stop of a split piece or a partition copy
// is never complete, as such a piece cannot be assigned by hand.
bool IsComplete(const CTrip& trip, const std::vector<int>& stopsPerOrder)
{
    const int count = ModelContext().orders.GetSize();
    std::vector<int> seen;
    std::vector<int> inTrip;
    for (const CStopPoint& stop : trip.stops) {
        if (stop.order < 0 || stop.escobaCopy)
            continue;
        if (stop.order >= count)
            return false;
        std::size_t at = 0;
        while (at < seen.size() && seen[at] != stop.order)
            ++at;
        if (at == seen.size()) {
            seen.push_back(stop.order);
            inTrip.push_back(0);
        }
        ++inTrip[at];
    }
    for (std::size_t at = 0; at < seen.size(); ++at)
        if (inTrip[at] != stopsPerOrder[static_cast<std::size_t>(seen[at])])
            return false;
    return !seen.empty();
}

std::vector<int> CountStopsPerOrder(const CWorkspaceTrips& plan)
{
    std::vector<int> stops(static_cast<std::size_t>(ModelContext().orders.GetSize()), 0);
    for (int row = 0; row < plan.GetPairCount(); ++row) {
        const CTruckTrips& trips = *plan.GetPairPlan(row);
        for (int t = 0; t < trips.GetTripCount(); ++t)
            for (const CStopPoint& stop : trips.GetTrip(t)->stops)
                if (stop.order >= 0 && !stop.escobaCopy &&
                    stop.order < static_cast<int>(stops.size()))
                    ++stops[static_cast<std::size_t>(stop.order)];
    }
    return stops;
}

// The load recorded at the trip's first warehouse stop; 0 without one.
float TripLoad(const CTrip& trip)
{
    for (const CStopPoint& stop : trip.stops)
        if (IsLoadOrUnloadStopType(stop.type))
            return stop.quantity;
    return 0;
}

// Whether the load fills the pair's trailer up to "MinPorcentajeLlenado" percent.
bool FillReached(float load, const CLorryDriver& pair, bool requireFill)
{
    if (!requireFill)
        return true;
    const CTrailer* trailer = pair.GetTrailer();
    const float capacity = trailer ? trailer->capacity[0] : 0.0f;
    const float percent = capacity > 0 ? load / capacity * 100.0f : 0.0f;
    return percent >= static_cast<float>(UserParameters().MinPorcentajeLlenado);
}

// Whether the pair may take every order of the trip: none rejected for it, none assigned.
bool MayTake(const std::vector<int>& orders, int row)
{
    CModelContext& context = ModelContext();
    for (int order : orders)
        if (context.orders[order]->plan.assigned != 0 ||
            context.rejectionModel.ComputeRejectionMask(order, row, false, true, false, 0) != 0)
            return false;
    return true;
}

// Whether the trial's decoding kept none of the orders' stops on the pair against the rules.
bool TrialWithoutFixedMarks(const TGen& trial, int row, const std::vector<int>& orders)
{
    const CTruckTrips* trips = PairTripsOf(trial, row);
    for (int t = 0; trips && t < trips->GetTripCount(); ++t)
        for (const CStopPoint& stop : trips->GetTrip(t)->stops)
            if ((stop.validFlags & kFixedMarks) &&
                std::find(orders.begin(), orders.end(), stop.order) != orders.end())
                return false;
    return true;
}

// What a trial changes in an order, kept to be put back exactly: the order may have carried a
// preassignment of its own.
struct TOrderAssignment
{
    int order = -1;
    TOrderPlanFields plan;
    std::string texts[ASSIGNED_ESCOBADO - ASSIGNED_TRUCK + 1];
    CTimeWindow customerWindow;
    std::vector<CTimeWindow> lineWindows;
};

std::vector<TOrderAssignment> SaveAssignments(const std::vector<int>& orders)
{
    std::vector<TOrderAssignment> saved;
    saved.reserve(orders.size());
    for (int index : orders) {
        const COrder& order = *ModelContext().orders[index];
        TOrderAssignment& state = saved.emplace_back();
        state.order = index;
        state.plan = order.plan;
        for (int text = ASSIGNED_TRUCK; text <= ASSIGNED_ESCOBADO; ++text)
            state.texts[text - ASSIGNED_TRUCK] = order.Text(text);
        state.customerWindow = order.customer.assignedWindow;
        for (const COrderLine* line : order.lines)
            state.lineWindows.push_back(line->customer.assignedWindow);
    }
    return saved;
}

void RestoreAssignments(const std::vector<TOrderAssignment>& saved)
{
    for (const TOrderAssignment& state : saved) {
        COrder& order = *ModelContext().orders[state.order];
        order.plan = state.plan;
        for (int text = ASSIGNED_TRUCK; text <= ASSIGNED_ESCOBADO; ++text)
            order.SetText(text, state.texts[text - ASSIGNED_TRUCK]);
        order.customer.assignedWindow = state.customerWindow;
        for (int line = 0; line < order.lines.GetSize(); ++line)
            order.lines[line]->customer.assignedWindow =
                state.lineWindows[static_cast<std::size_t>(line)];
    }
}

} // namespace

void CTrevantorDoc::AssignTripToPair(int row, const std::vector<int>& orders, int tripNumber)
{
    const CLorryDriver& pair = *Resources().pairs[row];
    const std::string truck = pair.GetTruckCode();
    const std::string trailer = pair.GetTrailerCode();
    COrders& list = ModelContext().orders;
    int subtrip = 0;
    for (int order : orders) {
        if (tripNumber > 0)
            ++subtrip;
        list.AssignOrderToResource(order, row, truck, trailer, "", tripNumber, subtrip, false, "");
        list[order]->plan.changedByUser = 1;
    }
}

bool CTrevantorDoc::SearchTrip(CTrevantorEngine& engine, int row, bool requireFill)
{
    const CLorryDriver& pair = *Resources().pairs[row];
    const TGen& incumbent = DecodedIncumbent(engine, kFindTripCaller);
    const TItemSequence kept = SequenceOf(incumbent);
    const CWorkspaceTrips& plan = TripsOf(incumbent).trips;
    const std::vector<int> stopsPerOrder = CountStopsPerOrder(plan);
    const CTruckTrips* own = PairTripsOf(incumbent, row);
    const int tripNumber = (own ? own->GetLeadingAssignedTripNumber(plan.scope) : 0) + 1;

    if (const CTrip* current = own ? own->FindFirstUnassignedTrip(plan.scope) : nullptr;
        current && IsComplete(*current, stopsPerOrder) &&
        FillReached(TripLoad(*current), pair, requireFill)) {
        SEARCH_TRACE(2, "El viaje actual del recurso %d se asigna como viaje %d", row, tripNumber);
        AssignTripToPair(row, TripOrders(*current), tripNumber);
        return true;
    }

    // Read before the trials: each trial decodes the incumbent's workspace again.
    std::vector<std::vector<int>> candidates;
    for (int other = 0; other < plan.GetPairCount(); ++other) {
        const CTruckTrips& trips = *plan.GetPairPlan(other);
        for (int t = 0; t < trips.GetTripCount(); ++t) {
            const CTrip& trip = *trips.GetTrip(t);
            if (!IsComplete(trip, stopsPerOrder))
                continue;
            std::vector<int> orders = TripOrders(trip);
            // The load the trip carries is the load it would carry on this pair.
            if (!orders.empty() && MayTake(orders, row) &&
                FillReached(TripLoad(trip), pair, requireFill))
                candidates.push_back(std::move(orders));
        }
    }

    const std::vector<int>* best = nullptr;
    float bestCost = std::numeric_limits<float>::max();
    for (const std::vector<int>& orders : candidates) {
        const std::vector<TOrderAssignment> saved = SaveAssignments(orders);
        try {
            AssignTripToPair(row, orders, tripNumber);
            UpdateEngineData(true, 0, 1);
            const TGen& trial = DecodedIncumbent(engine, kFindTripCaller);
            const float cost = trial.GetCoste();
            if (cost < bestCost && TrialWithoutFixedMarks(trial, row, orders)) {
                bestCost = cost;
                best = &orders;
            }
        } catch (const std::exception& error) {
            SEARCH_TRACE(1, "Una prueba de viaje ha fallado: %s", error.what());
        }
        RestoreAssignments(saved);
        UpdateEngineData(true, 0, 0);
        if (!engine.ImponeGen(kept.data(), static_cast<int>(kept.size())))
            SEARCH_TRACE(1, "La secuencia anterior no se ha podido restablecer");
        engine.Incumbente(kFindTripCaller, false, true);
    }
    if (best == nullptr)
        return false;
    SEARCH_TRACE(2, "Se asigna al recurso %d un viaje de coste %f como viaje %d", row, bestCost,
                 tripNumber);
    AssignTripToPair(row, *best, tripNumber);
    return true;
}

int CTrevantorDoc::FindTripMessage(int row)
{
    SEARCH_TRACE(2, "Se realiza la acción FindTripMessage");
    row = PairOfCommand(row);
    CTrevantorEngine* engine = pEngine.load();
    if (engine == nullptr || row < 0)
        return row;
    const CStepLock step(kFindTripCaller);
    const std::lock_guard<std::recursive_mutex> readers(engine->GetReadersLock());
    if (!SearchTrip(*engine, row, true) && !SearchTrip(*engine, row, false)) {
        trv::GetUserPrompt().ShowMessage("NoCompatibleTripFound",
                                         Translate("NoCompatibleTripFound"),
                                         trv::MessageKind::Information);
        return row;
    }
    UpdateEngineData(true, 0, 1);
    const TGen& incumbent = DecodedIncumbent(*engine, kFindTripCaller);
    if (const CTruckTrips* trips = PairTripsOf(incumbent, row))
        if (const CTrip* assigned = trips->GetLeadingAssignedTrip(TripsOf(incumbent).trips.scope))
            assigned->ReportStock();
    if (m_views)
        m_views->RefillProductsList();
    return row;
}
