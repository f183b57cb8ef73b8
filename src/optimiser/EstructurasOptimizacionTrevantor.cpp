#include "optimiser/EstructurasOptimizacionTrevantor.h"

#include "model/ModelContext.h"
#include "model/Resources.h"
#include "optimiser/PlanState.h"

#include <algorithm>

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
    relatedOrdersHandled.assign(static_cast<std::size_t>(ModelContext().orders.GetSize()), 0);
    wareHouses.Reset();
    Reset();
}

void TEstructurasOptimizacionTrevantor::Reset()
{
    for (CTruckGen& truck : trucks)
        truck = CTruckGen{};
    costTotals.Clear();
    trips.InitTruckTrips(-1);
    wareHouses.FillCapacities();
    std::fill(relatedOrdersHandled.begin(), relatedOrdersHandled.end(), 0);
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
    wareHouses.FillCapacities();
    std::fill(relatedOrdersHandled.begin(), relatedOrdersHandled.end(), 0);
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
    CPlanTripsCopy& baseline = PlanTripsCopy();
    if (baseline.GetPairCount() != trips.GetPairCount())
        baseline.CreateTruckTripsArray();
    baseline.CopyTruckTripsToGlobal(trips);
}
