/*
 * Reads trips, served orders and tank loads out of the workspace a gene carries. Evaluating the
 * gene comes first, and DecodedIncumbent does that for the engine's incumbent; the other readers
 * decode nothing and show what the workspace already holds. Trips come back as references or
 * pointers into the workspace, while order and tank lists are returned by value.
 */
#include "document/IncumbentTrips.h"

#include "KLV/Gen.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "model/TruckTrips.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/TrevantorGen.h"

#include <algorithm>
#include <mutex>

TGen& DecodedIncumbent(CTrevantorEngine& engine, const char* caller)
{
    TGen& incumbent = *engine.Incumbente(caller, false, true);
    DecodeInDetail(engine, incumbent);
    return incumbent;
}

void DecodeInDetail(CTrevantorEngine& engine, TGen& gene)
{
    // The mutex is recursive, so a thread already holding it can decode again without deadlocking.
    const std::lock_guard<std::recursive_mutex> full(engine.GetFullEvaluationLock());
    gene.EvaluateCost(0);
}

const TEstructurasOptimizacionTrevantor& TripsOf(const TGen& gene)
{
    // The cast is unchecked: the gene must have a workspace of exactly this kind.
    return static_cast<const TEstructurasOptimizacionTrevantor&>(*gene.GetWorkspace());
}

const CWorkspaceTrips& WorkspaceTripsOf(const CTrevantorGen& gene)
{
    return TripsOf(gene).trips;
}

const CWorkspaceTrips& GeneTripsOf(const TGen& gene)
{
    return TripsOf(gene).trips;
}

const CTruckTrips* PairTripsOf(const TGen& gene, int row)
{
    const CWorkspaceTrips& trips = TripsOf(gene).trips;
    // With 3 pairs, rows 0 to 2 reach the plan; -1 and 3 give null.
    return row >= 0 && row < trips.GetPairCount() ? trips.GetPairPlan(row) : nullptr;
}

namespace {

void AddTripOrders(const CTrip& trip, std::vector<int>& orders)
{
    const int count = ModelContext().orders.GetSize();
    // The search covers everything already in `orders`, including what earlier calls added.
    for (const CStopPoint& stop : trip.stops)
        if (IsOrderStopType(stop.type) && !stop.escobaCopy && stop.order >= 0 &&
            stop.order < count &&
            std::find(orders.begin(), orders.end(), stop.order) == orders.end())
            orders.push_back(stop.order);
}

} // namespace

std::vector<int> TripOrders(const CTrip& trip)
{
    std::vector<int> orders;
    AddTripOrders(trip, orders);
    return orders;
}

std::vector<int> PairOrders(const CTruckTrips& trips)
{
    std::vector<int> orders;
    // Sharing one list removes repeats across trips: orders 4, 7 then 7, 2 give 4, 7, 2.
    for (int t = 0; t < trips.GetTripCount(); ++t)
        AddTripOrders(*trips.GetTrip(t), orders);
    return orders;
}

std::vector<std::vector<int>> TankLastLoadsOf(const TGen& gene, const CTrailer& trailer)
{
    const TEstructurasOptimizacionTrevantor& workspace = TripsOf(gene);
    const CTrailers& fleet = Resources().trailers;
    // Matches by address, so a copy of a fleet trailer is not found. The position then indexes
    // trailerGens.
    const auto found = std::find(fleet.begin(), fleet.end(), &trailer);
    if (found == fleet.end())
        return {};
    const auto index = static_cast<int>(found - fleet.begin());
    if (index >= workspace.trailerGens.GetSize() || !workspace.trailerGens[index])
        return {};
    return workspace.trailerGens[index]->committed;
}
