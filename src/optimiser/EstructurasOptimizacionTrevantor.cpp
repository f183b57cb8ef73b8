#include "optimiser/EstructurasOptimizacionTrevantor.h"

#include "model/ModelContext.h"
#include "model/Resources.h"
#include "optimiser/PlanState.h"
#include "params/Parameters.h"

#include <algorithm>
#include <limits>

namespace {
// Record by record, so that a steady-state copy reuses every list's storage; records the source
// lacks go back to their start values.
template <class Base, class To, class From>
void CopyRecords(std::vector<To>& to, const std::vector<From>& from)
{
    for (std::size_t i = 0; i < to.size(); ++i) {
        if (i < from.size())
            static_cast<Base&>(to[i]) = static_cast<const Base&>(from[i]);
        else
            static_cast<Base&>(to[i]) = Base{};
    }
}

void CopyDrivers(CDriversData& to, const CDriversData& from)
{
    if (to.GetSize() != from.GetSize())
        to.ResetPlanningData(from.GetSize());
    for (int i = 0; i < from.GetSize(); ++i)
        *to[i] = *from[i];
    to.counters = from.counters;
    to.value = from.value;
}

// Pieces are reused where both lists have one: only a new piece allocates.
void CopyPieces(CSmartPtrArray<COrder>& to, const CSmartPtrArray<COrder>& from)
{
    if (to.GetSize() > from.GetSize())
        to.RemoveAt(from.GetSize(), to.GetSize() - from.GetSize());
    for (int i = 0; i < from.GetSize(); ++i) {
        if (i == to.GetSize())
            to.Add(new COrder);
        *to[i] = *from[i];
    }
}
} // namespace

TEstructurasOptimizacionTrevantor::TEstructurasOptimizacionTrevantor()
{
    Prepare();
}

COrder* TEstructurasOptimizacionTrevantor::Get(int position) const
{
    if (position < 0 || position >= splitPieces.GetSize())
        return nullptr;
    return splitPieces[position];
}

void TEstructurasOptimizacionTrevantor::Prepare()
{
    trips.ResetTruckTrips();
    trips.scope.additionalOrders = this;
    const CResources& fleet = Resources();
    trucks.assign(static_cast<std::size_t>(fleet.trucks.GetSize()), CTruckGen{});
    pairTrucks.assign(static_cast<std::size_t>(fleet.pairs.GetSize()), -1);
    for (int row = 0; row < fleet.pairs.GetSize(); ++row) {
        const CTruck* truck = fleet.pairs[row]->GetTruck();
        const auto found = std::find(fleet.trucks.begin(), fleet.trucks.end(), truck);
        if (truck && found != fleet.trucks.end())
            pairTrucks[static_cast<std::size_t>(row)] =
                static_cast<int>(found - fleet.trucks.begin());
    }
    towedTrailerRows.assign(static_cast<std::size_t>(fleet.pairs.GetSize()), -1);
    const COrders& orders = ModelContext().orders;
    const auto orderCount = static_cast<std::size_t>(orders.GetSize());
    relatedOrdersHandled.assign(orderCount, 0);
    indivisibleIndex.assign(orderCount, 0);
    std::size_t groups = 0;
    int indivisible = 0;
    for (std::size_t i = 0; i < orderCount; ++i) {
        const COrder& order = *orders[static_cast<int>(i)];
        groups += order.relatedOrders.GetSize() > 0 ? 1 : 0;
        indivisibleIndex[i] = std::max(order.plan.indivisibleGroupingIndex, 0);
        indivisible = std::max(indivisible, order.plan.indivisibleGroupingIndex);
    }
    relationGroups.assign(groups, COrderData{});
    recordedMinutes.assign(UserParameters().MismoPedidoMismaHora ? orderCount : 0, kUnsetMinute);
    indivisibleGroups.assign(static_cast<std::size_t>(indivisible), COrderIndivisibleData{});
    drivers.ResetPlanningData(Resources().drivers.GetSize());
    wareHouses.Reset();
    BuildTrailerGens(*this);
    Reset();
}

CTrailerGen* TEstructurasOptimizacionTrevantor::TrailerStateOf(const CTrailer* trailer)
{
    const CTrailers& fleet = Resources().trailers;
    const auto found = std::find(fleet.begin(), fleet.end(), trailer);
    if (!trailer || found == fleet.end())
        return nullptr;
    const auto index = static_cast<int>(found - fleet.begin());
    return index < trailerGens.GetSize() ? trailerGens[index] : nullptr;
}

void TEstructurasOptimizacionTrevantor::Reset()
{
    for (CTruckGen& truck : trucks)
        truck = CTruckGen{};
    costTotals.Clear();
    trips.InitTruckTrips(-1);
    wareHouses.FillCapacities();
    std::fill(relatedOrdersHandled.begin(), relatedOrdersHandled.end(), 0);
    CopyRecords<TRelationGroupState>(relationGroups, std::vector<TRelationGroupState>{});
    std::fill(recordedMinutes.begin(), recordedMinutes.end(), kUnsetMinute);
    CopyRecords<COrderIndivisibleData>(indivisibleGroups, std::vector<COrderIndivisibleData>{});
    drivers.ResetRecords();
    if (splitPieces.GetSize() > 0)
        splitPieces.RemoveAt(0, splitPieces.GetSize());
}

void TEstructurasOptimizacionTrevantor::LoadPlanState(int mode)
{
    const COptimiserPlanState& plan = OptimiserPlanState();
    if (plan.trucks.size() == trucks.size())
        std::copy(plan.trucks.begin(), plan.trucks.end(), trucks.begin());
    else
        std::fill(trucks.begin(), trucks.end(), CTruckGen{});
    for (CTruckGen& truck : trucks)
        truck.busyUntil = std::numeric_limits<int32_t>::max();
    costTotals = plan.costTotals;

    // Vector assignment reuses each list's storage: a state whose lists changed size (a new
    // lorry) is resized here, and a steady-state load allocates nothing.
    const CPlanTripsCopy& baseline = PlanTripsCopy();
    for (int row = 0; row < trips.GetPairCount(); ++row) {
        CTruckTrips& vehicle = Trips(row);
        if (const CTruckTrips* source = baseline.GetPairPlan(row))
            vehicle.loadState = source->loadState;
        vehicle.totals.vehicleCost = 0;
    }
    if (mode == 0)
        RestartDetailTrips();
    RestoreAllTrailerGens(*this, mode == 0);
    wareHouses.FillCapacities();
    // The group tables are touched only by orders of a group: without groups they stay as they
    // are and cost no copy.
    if (!relationGroups.empty()) {
        CopyRecords<TRelationGroupState>(relationGroups, plan.relationGroups);
        if (plan.recordedMinutes.size() == recordedMinutes.size())
            recordedMinutes = plan.recordedMinutes;
        else
            std::fill(recordedMinutes.begin(), recordedMinutes.end(), kUnsetMinute);
        if (plan.relatedOrdersHandled.size() == relatedOrdersHandled.size())
            relatedOrdersHandled = plan.relatedOrdersHandled;
        else
            std::fill(relatedOrdersHandled.begin(), relatedOrdersHandled.end(), 0);
    }
    if (!indivisibleGroups.empty()) {
        // The index is the orders' own until a baseline records one (pieces join groups).
        if (plan.indivisibleIndex.size() == indivisibleIndex.size())
            indivisibleIndex = plan.indivisibleIndex;
        CopyRecords<COrderIndivisibleData>(indivisibleGroups, plan.indivisibleGroups);
    }
    CopyDrivers(drivers, plan.drivers);
    // The baseline's pieces, and no piece an earlier evaluation made.
    if (plan.splitPieces.GetSize() > 0 || splitPieces.GetSize() > 0)
        CopyPieces(splitPieces, plan.splitPieces);
    std::fill(towedTrailerRows.begin(), towedTrailerRows.end(), -1);
}

void TEstructurasOptimizacionTrevantor::RestartDetailTrips()
{
    const CLorriesDrivers& pairs = Resources().pairs;
    for (int row = 0; row < trips.GetPairCount(); ++row) {
        CTruckTrips& vehicle = Trips(row);
        vehicle.ClearTotals();
        vehicle.ClearTrips();
        const CTruck* truck = row < pairs.GetSize() ? pairs[row]->GetTruck() : nullptr;
        CStopPoint& depot = vehicle.AddTrip().AddStop();
        depot.type = STOP_DEPOT;
        depot.createdType = STOP_DEPOT;
        depot.place = truck ? &truck->base : nullptr;
        depot.start = vehicle.loadState.currentTime;
        depot.end = vehicle.loadState.currentTime;
    }
}

void TEstructurasOptimizacionTrevantor::StorePlanState() const
{
    COptimiserPlanState& plan = OptimiserPlanState();
    plan.costTotals = costTotals;
    plan.trucks = trucks;
    plan.relationGroups.resize(std::max(plan.relationGroups.size(), relationGroups.size()));
    CopyRecords<TRelationGroupState>(plan.relationGroups, relationGroups);
    plan.recordedMinutes = recordedMinutes;
    plan.relatedOrdersHandled = relatedOrdersHandled;
    plan.indivisibleIndex = indivisibleIndex;
    plan.indivisibleGroups = indivisibleGroups;
    CopyDrivers(plan.drivers, drivers);
    CopyPieces(plan.splitPieces, splitPieces);
    CPlanTripsCopy& baseline = PlanTripsCopy();
    if (baseline.GetPairCount() != trips.GetPairCount())
        baseline.CreateTruckTripsArray();
    baseline.CopyTruckTripsToGlobal(trips);
}
