/*
 * Copies a decoded plan into flat arrays of pairs, trips, stops, tank loads and messages that
 * refer to each other by index, and answers queries from them. BuildPlanSnapshot sorts the trips,
 * has TSnapshotReader walk pairs, trips and stops in order, then adds totals, statistics and
 * trailer loads and keeps the decoded gene alive beside the copy. Children of one parent are
 * written contiguously, so a parent needs only a first index and a count, from which the queries
 * rebuild spans. Pair entries keep the row numbers of the decoded plan.
 */
#include "document/PlanSnapshot.h"

#include "document/PlanCatalogue.h"
#include "document/PlanDecoding.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/TruckTrips.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/LateOrders.h"
#include "optimiser/PlanState.h"
#include "optimiser/TankLoading.h"
#include "optimiser/TrevantorGen.h"
#include "params/Parameters.h"
#include "routing/RoutingContext.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

// ---- Reading a decoded plan ---------------------------------------------------------------------

namespace {

// Walks the plan depth first and appends to the snapshot. Each method holds a reference to the
// entry it has just appended; that is valid because, until it is done, only other arrays grow. A
// change that appends to the same array meanwhile could leave the reference dangling.
struct TSnapshotReader
{
    const CSchNodesList& nodes;
    const TOrderScope& scope;
    // The fleet once for every trip's big-enough figure.
    std::span<const CLorryDriver* const> pairsByCapacity;
    TPlanSnapshot& snapshot;
    std::vector<char>& served; // per order of the list: met in a trip

    // Leaves target and coordinates untouched when the node is out of range or null, so the
    // caller's defaults mark an entry without a position.
    void PlaceOnNode(int node, std::int32_t& target, double& x, double& y) const
    {
        const CNode* found = node >= 0 && node < nodes.GetSize() ? nodes.GetNode(node) : nullptr;
        if (found == nullptr)
            return;
        target = node;
        x = found->x;
        y = found->y;
    }

    // `before`: the stop ahead of it in its trip; null for the first.
    void ReadStop(const CStopPoint& stop, const CStopPoint* before)
    {
        TSnapshotStop& read = snapshot.stops.emplace_back();
        read.order = stop.order;
        read.kind = stop.type;
        read.startMinute = stop.start;
        read.endMinute = stop.end;
        // A wait for the window to open is a stop of its own just ahead of the one it delays.
        const bool waited = before != nullptr && before->type == STOP_WAITING_FOR_OPEN;
        // With a waiting stop from 470 and this stop from 480, the arrival is 470 and the wait 10
        // minutes. Without a waiting stop ahead, arrival equals start and the wait is 0; the max
        // keeps a start before the waiting stop's from giving a negative wait.
        read.arrivalMinute = waited ? before->start : stop.start;
        read.waitMinutes = waited ? std::max(0, stop.start - before->start) : 0;
        read.validFlags = stop.validFlags;
        read.km = stop.km;
        read.extraKm = stop.extraKm;
        read.quantity = stop.quantity;
        read.volume = stop.volume;
        read.surface = stop.surface;
        read.fareCost = stop.fareCost;
        read.pureFareCost = stop.pureFareCost;
        read.orderFareCost = stop.costFareOrder;
        read.orderTimeCost = stop.costTimeOrder;
        read.copied = stop.escobaCopy != 0;
        read.lorry = stop.lorry;
        read.place = stop.place;
        read.subtrip = stop.subTripNumber;
        read.offDayWindow = stop.offDayWindow;
        read.efficiencyPercent = stop.efficiencyPercent;
        // Texts go into a shared array and the stop keeps only the index, so stops without a
        // message add no string. The index is taken before the push, when the size is the position
        // of the new entry.
        if (!stop.messages.empty()) {
            read.message = static_cast<std::int32_t>(snapshot.messages.size());
            snapshot.messages.push_back(stop.messages);
        }
        if (stop.place != nullptr)
            PlaceOnNode(stop.place->nodeIndex, read.node, read.x, read.y);
        // Late orders are gathered only from order stops that are not copies and whose index fits
        // the order list. The range test also guards the write into `served`.
        if (stop.order < 0 || stop.order >= static_cast<int>(served.size()) ||
            !IsOrderStopType(stop.type) || read.copied)
            return;
        served[static_cast<std::size_t>(stop.order)] = 1;
        if ((stop.validFlags & STOP_LATE) != 0)
            snapshot.lateOrders.push_back(stop.order);
    }

    // A stop of the trip or of the next one (its end may be there), as an index into `stops`.
    std::int32_t StopIndexOf(const CTruckTrips& plan, int index, const TSnapshotTrip& read,
                             const CStopPoint* stop) const
    {
        // std::less orders pointers into different arrays consistently, which the built-in
        // comparison does not promise; the stop may belong to another trip's list than the one
        // tested.
        const std::less<const CStopPoint*> before;
        for (int trip = index; stop != nullptr && trip <= index + 1; ++trip) {
            const CTrip* holder = plan.GetTrip(trip);
            if (holder == nullptr)
                break;
            const std::vector<CStopPoint>& stops = std::as_const(*holder).stops;
            // The stops of the next trip follow this trip's directly in the flat array. With
            // firstStop 10 and stopCount 4, the second stop here becomes 11 and the first stop of
            // the next trip 14, although that trip has not been read yet.
            if (!before(stop, stops.data()) && before(stop, stops.data() + stops.size()))
                return read.firstStop + (trip > index ? read.stopCount : 0) +
                       static_cast<std::int32_t>(stop - stops.data());
        }
        return -1;
    }

    // Needs firstStop and stopCount of `read` already set, since StopIndexOf counts from them. A
    // start or end stop found in neither this trip nor the next gives -1.
    void ReadTripRowFigures(const CTruckTrips& plan, int index, int row, TSnapshotTrip& read) const
    {
        read.startStop = StopIndexOf(plan, index, read, plan.GetTripStartStop(index));
        read.endStop = StopIndexOf(plan, index, read, plan.GetTripEndStop(index));
        const TTripTotalFigures figures = plan.GetTripTotals(scope, index, row, pairsByCapacity);
        read.totalKm = figures.km;
        read.mixedZones = figures.mixedZones != 0;
        read.bigEnough = figures.bigEnough != 0;
    }

    void ReadTrip(const CTruckTrips& plan, int index, int row)
    {
        const CTrip& trip = *plan.GetTrip(index);
        TSnapshotTrip& read = snapshot.trips.emplace_back();
        // The current size is where the first stop will land; it has to be noted before ReadStop
        // appends any.
        read.firstStop = static_cast<std::int32_t>(snapshot.stops.size());
        read.stopCount = trip.GetStopCount();
        const TTripQuantities quantities = plan.GetTripQuantities(index);
        read.km = quantities.km;
        read.minutes = quantities.duration;
        read.startMinute = quantities.start;
        read.endMinute = quantities.end;
        read.assignmentState = trip.GetAssignmentState();
        ReadTripRowFigures(plan, index, row, read);
        const CStopPoint* before = nullptr;
        for (const CStopPoint& stop : trip.stops) {
            // The fare is summed over all stops, whereas quantities and late stops below count
            // only order stops that are not copies, so a copied stop does not add its load twice.
            read.fareCost += stop.fareCost;
            if (IsOrderStopType(stop.type) && stop.escobaCopy == 0) {
                read.quantity += stop.quantity;
                read.volume += stop.volume;
                read.surface += stop.surface;
                read.lateStops += (stop.validFlags & STOP_LATE) != 0 ? 1 : 0;
            }
            ReadStop(stop, before);
            // Points into the trip's own stop list, which does not change during the loop, so the
            // next stop can look back at this one.
            before = &stop;
        }
        read.firstTankLoad = static_cast<std::int32_t>(snapshot.tankLoads.size());
        for (const CProductsInTank* tank : trip.productsInTanks) {
            float load = 0;
            if (tank != nullptr)
                for (int line = 0; line < tank->quantities.GetSize(); ++line)
                    load += tank->quantities[line];
            // A null tank still adds a 0, so the position in the trip's loads stays the tank's
            // position in the trip.
            snapshot.tankLoads.push_back(load);
        }
        read.tankCount = static_cast<std::int32_t>(snapshot.tankLoads.size()) - read.firstTankLoad;
    }

    void ReadPair(CTruckTrips* plan, int row)
    {
        // Appended even when there is no plan, so that the index in `pairs` remains the row; the
        // entry then keeps its defaults apart from firstTrip.
        TSnapshotPair& read = snapshot.pairs.emplace_back();
        read.firstTrip = static_cast<std::int32_t>(snapshot.trips.size());
        if (plan == nullptr)
            return;
        // Every reader shows the same summary: it is completed here, once, not by each of them.
        plan->CalculateSummary();
        // References into the plan, read only after CalculateSummary has completed the figures.
        const TTripTotals& totals = plan->totals;
        read.tripCount = plan->GetTripCount();
        read.assignmentState = plan->GetAssignmentState();
        read.workingMinutes = totals.workingMinutes;
        read.drivingMinutes = totals.drivingMinutes;
        read.breachMinutes = totals.breachMinutes;
        read.startMinute = totals.startTime;
        read.endMinute = totals.endTime;
        read.vehicleCost = totals.vehicleCost;
        read.totalCost = totals.totalCost;
        const TVehicleLoadState& state = plan->loadState;
        read.evaluatedKm = state.totalKm;
        read.extraWorkingMinutes = state.extraWorkingMinutes;
        read.extraWorkingEndMinutes = state.extraWorkingEndMinutes;
        read.extraDrivingMinutes = state.extraDrivingMinutes;
        read.loads = state.numberOfLoads;
        read.customers = state.numberOfCustomers;
        read.driverCost = state.driverCost;
        read.minutesOutOfWindows = state.minutesOutOfWindows;
        read.driverAccumulatedMinutes = state.driverAccumulatedMinutes;
        read.firstTripWithinLimits = plan->CheckFirstTripLimits(scope);
        // Marks where this pair's stops begin. The difference in size after the trips gives the
        // stop count, and the kilometres are then summed over the same range: from 40 to 52 stops
        // means 12, at indexes 40 to 51.
        const std::size_t firstStop = snapshot.stops.size();
        for (int trip = 0; trip < read.tripCount; ++trip)
            ReadTrip(*plan, trip, row);
        read.stopCount = static_cast<std::int32_t>(snapshot.stops.size() - firstStop);
        for (std::size_t stop = firstStop; stop < snapshot.stops.size(); ++stop)
            read.km += snapshot.stops[stop].km;
    }

    // Lists the deactivated orders only; the unassigned ones come from the plan state in
    // BuildPlanSnapshot. An order without a location is still listed, but keeps the default node
    // and position, as GetNode is asked only of located orders.
    void ReadOrdersOutside(bool customerInLines)
    {
        const COrders& orders = ModelContext().orders;
        for (int index = 0; index < orders.GetSize(); ++index) {
            const COrder& order = *orders[index];
            if (order.plan.deactivated) {
                TSnapshotOrder& read = snapshot.deactivatedOrders.emplace_back();
                read.order = index;
                if (order.IsLocated())
                    PlaceOnNode(order.GetNode(customerInLines), read.node, read.x, read.y);
            }
        }
    }
};

// Room for every trip and stop at once: a growing array of a large plan's stops would be copied
// and its fresh pages touched again at each doubling.
void ReserveSnapshot(const CWorkspaceTrips& decoded, TPlanSnapshot& snapshot)
{
    // A first pass that only counts, skipping rows without a plan. The pairs are reserved by row
    // count, because those rows get an entry too.
    std::size_t trips = 0;
    std::size_t stops = 0;
    for (int row = 0; row < decoded.GetPairCount(); ++row) {
        const CTruckTrips* plan = decoded.GetPairPlan(row);
        if (plan == nullptr)
            continue;
        trips += static_cast<std::size_t>(plan->GetTripCount());
        for (int trip = 0; trip < plan->GetTripCount(); ++trip)
            stops += static_cast<std::size_t>(plan->GetTrip(trip)->GetStopCount());
    }
    snapshot.pairs.reserve(static_cast<std::size_t>(decoded.GetPairCount()));
    snapshot.trips.reserve(trips);
    snapshot.stops.reserve(stops);
}

// Each pair's late minutes, as the decoding counted them for its vehicle.
void ReadPairLateMinutes(const TEstructurasOptimizacionTrevantor& workspace,
                         TPlanSnapshot& snapshot)
{
    // Rows and vehicle runs share their index; the smaller size bounds the loop, so pairs beyond
    // the runs keep their default.
    const std::size_t rows = std::min(snapshot.pairs.size(), workspace.vehicleRuns.size());
    for (std::size_t row = 0; row < rows; ++row)
        snapshot.pairs[row].lateMinutes = workspace.vehicleRuns[row].day.lateMinutes;
}

// What each trailer's tanks last carried, for the tank outputs; only bulk trailers have any.
void ReadTankLastLoads(const TEstructurasOptimizacionTrevantor& workspace, TPlanSnapshot& snapshot)
{
    const int trailers = workspace.trailerGens.GetSize();
    // Gives every trailer an entry first, so the index stays that of the fleet list; a null
    // trailer keeps an empty list.
    snapshot.trailerTankLastLoads.assign(static_cast<std::size_t>(trailers), {});
    for (int index = 0; index < trailers; ++index)
        if (const CTrailerGen* trailer = workspace.trailerGens[index])
            snapshot.trailerTankLastLoads[static_cast<std::size_t>(index)] = trailer->committed;
}

} // namespace

void ReadPlanSnapshot(CWorkspaceTrips& decoded, bool customerInLines, TPlanSnapshot& snapshot)
{
    std::vector<char> served(static_cast<std::size_t>(ModelContext().orders.GetSize()), 0);
    // The reader holds only a span over this vector, so it must live as long as the reader.
    const std::vector<const CLorryDriver*> pairsByCapacity = PairsByTrailerCapacity();
    TSnapshotReader reader{RoutingContext().nodes, decoded.scope, pairsByCapacity, snapshot,
                           served};
    ReserveSnapshot(decoded, snapshot);
    // Rows are read in ascending order because ReadPair appends: the nth call creates the entry of
    // row n.
    for (int row = 0; row < decoded.GetPairCount(); ++row)
        reader.ReadPair(decoded.GetPairPlan(row), row);
    reader.ReadOrdersOutside(customerInLines);
    snapshot.totals.scheduledOrders = decoded.CountScheduledOrders();
    snapshot.totals.usedLorries = decoded.CountUsedLorries();
    ReadPlanLooks(decoded, snapshot);
}

// Asks each stop list to give back unused capacity. This may move the stops, so pointers into the
// lists taken earlier must not be used afterwards.
void FitStopLists(CWorkspaceTrips& decoded)
{
    for (int row = 0; row < decoded.GetPairCount(); ++row)
        if (CTruckTrips* plan = decoded.GetPairPlan(row))
            for (int trip = 0; trip < plan->GetTripCount(); ++trip)
                plan->GetTrip(trip)->stops.shrink_to_fit();
}

TSnapshotTotals ReadPlanTotals(const CTrevantorGen& gene)
{
    const TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
    const TCostTotals& costs = workspace.costTotals;
    TSnapshotTotals totals;
    // The cost is the weighted sum of the cost totals under the current user parameters, so the
    // same gene can give another value once the parameters change.
    totals.cost = static_cast<float>(WeighCostTotals(costs, UserParameters()).Value());
    totals.moneyCost = costs.Float(COST_MONEY);
    totals.km = costs.Float(COST_KM);
    totals.workingMinutes = costs.Int(COST_WORKING_MINUTES);
    totals.extraWorkingMinutes = costs.Int(COST_EXTRA_WORKING_MINUTES);
    // The out-of-windows total counts only late relation groups; a customer or warehouse
    // reached after its window adds to its vehicle's late minutes, which hold both.
    for (const TVehicleRun& run : workspace.vehicleRuns)
        totals.lateMinutes += run.day.lateMinutes;
    totals.scheduledOrders = workspace.trips.CountScheduledOrders();
    totals.usedLorries = workspace.trips.CountUsedLorries();
    return totals;
}

TPlanSnapshotPtr BuildPlanSnapshot(std::shared_ptr<TGen> decoded, std::int64_t generation)
{
    auto snapshot = std::make_shared<TPlanSnapshot>();
    snapshot->generation = generation;
    // Without a decoded plan the result is an empty snapshot that still carries its generation,
    // not a null pointer.
    if (decoded == nullptr)
        return snapshot;
    // An unchecked downcast: the caller must pass a gene that is a CTrevantorGen.
    auto& gene = static_cast<CTrevantorGen&>(*decoded);
    // The info panel lists the fictitious pairs' trips by their start.
    std::vector<std::vector<unsigned>> permutations;
    // Has to come before the reading, because the snapshot's trip indexes must match the order of
    // the decoded trips kept beside it.
    SortTripsByStartTime(gene, permutations);
    const CUserParameters& parameters = UserParameters();
    TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
    ReadPlanSnapshot(workspace.trips, parameters.CustomerInOrderLines != 0, *snapshot);
    // The detail decoding that left the trips behind listed the orders it could not serve.
    snapshot->unassignedOrders = OptimiserPlanState().unassignedOrders;
    const TSnapshotTotals totals = ReadPlanTotals(gene);
    // Copied field by field, as ReadPlanSnapshot has already put the scheduled orders and used
    // lorries into the same totals.
    snapshot->totals.cost = totals.cost;
    snapshot->totals.km = totals.km;
    snapshot->totals.lateMinutes = totals.lateMinutes;
    snapshot->totals.extraWorkingMinutes = totals.extraWorkingMinutes;
    snapshot->totals.moneyCost = totals.moneyCost;
    snapshot->totals.workingMinutes = totals.workingMinutes;
    snapshot->statistics = ReadStatisticsTotals(gene);
    // Must follow ReadPlanSnapshot, which creates the pair entries this fills.
    ReadPairLateMinutes(workspace, *snapshot);
    ReadTankLastLoads(workspace, *snapshot);
    // Moves the ownership without moving the gene, so `gene` and `workspace` stay valid. The
    // pointer to the trips shares this ownership while pointing at a member of the workspace, so
    // holding the trips alone also keeps the whole gene alive.
    const std::shared_ptr<const TGen> kept = std::move(decoded);
    KeepDecodedTrips(*snapshot, std::shared_ptr<const CWorkspaceTrips>(kept, &workspace.trips),
                     kept);
    return snapshot;
}

// ---- What the plan was read from ----------------------------------------------------------------

const TPlanDecoding* PlanDecoding(const TPlanSnapshot& plan)
{
    return plan.m_decoding.get();
}

void KeepPlanDecoding(TPlanSnapshot& plan, std::shared_ptr<const TPlanDecoding> kept)
{
    plan.m_decoding = std::move(kept);
}

void KeepDecodedTrips(TPlanSnapshot& plan, std::shared_ptr<const CWorkspaceTrips> trips,
                      std::shared_ptr<const TGen> gene)
{
    // The aggregate is filled by position, gene first and trips second, the reverse of this
    // function's parameters.
    KeepPlanDecoding(plan, std::make_shared<const TPlanDecoding>(
                               TPlanDecoding{std::move(gene), std::move(trips)}));
}

// Null when no decoding was kept, as for a snapshot built without a gene. The raw pointer owns
// nothing and is good only while something still holds the decoding.
const CWorkspaceTrips* DecodedTrips(const TPlanSnapshot& plan)
{
    const TPlanDecoding* decoding = PlanDecoding(plan);
    return decoding != nullptr ? decoding->trips.get() : nullptr;
}

const TGen* DecodedGene(const TPlanSnapshot& plan)
{
    const TPlanDecoding* decoding = PlanDecoding(plan);
    return decoding != nullptr ? decoding->gene.get() : nullptr;
}

const CTruckTrips* DecodedPairTrips(const TPlanSnapshot& plan, int row)
{
    const CWorkspaceTrips* decoded = DecodedTrips(plan);
    // Rejects rows outside the decoded plan; a valid row may still give null when the pair has no
    // plan, so callers test the result in either case.
    if (decoded == nullptr || row < 0 || row >= decoded->GetPairCount())
        return nullptr;
    return decoded->GetPairPlan(row);
}

// ---- Queries ------------------------------------------------------------------------------------

std::span<const std::vector<int>> TPlanSnapshot::TankLastLoads(const CTrailer& trailer) const
{
    const CTrailers& fleet = Resources().trailers;
    // Compares addresses, so the trailer must be the object in the fleet list; an equal copy is
    // not found and gives an empty span.
    const auto found = std::find(fleet.begin(), fleet.end(), &trailer);
    const auto index = static_cast<std::size_t>(found - fleet.begin());
    // The second test covers a trailer beyond those the snapshot was built with, for example one
    // added to the fleet later.
    if (found == fleet.end() || index >= trailerTankLastLoads.size())
        return {};
    return trailerTankLastLoads[index];
}

std::span<const TSnapshotTrip> TPlanSnapshot::PairTrips(int row) const
{
    if (row < 0 || row >= PairCount())
        return {};
    // A pair with firstTrip 5 and tripCount 3 owns trips 5 to 7. The span points into the snapshot
    // and ends with it.
    const TSnapshotPair& pair = pairs[static_cast<std::size_t>(row)];
    return {trips.data() + pair.firstTrip, static_cast<std::size_t>(pair.tripCount)};
}

std::span<const TSnapshotStop> TPlanSnapshot::TripStops(const TSnapshotTrip& trip) const
{
    // No range check: the trip must come from this same snapshot, since its indexes mean nothing
    // in another one.
    return {stops.data() + trip.firstStop, static_cast<std::size_t>(trip.stopCount)};
}

std::span<const float> TPlanSnapshot::TankLoads(const TSnapshotTrip& trip) const
{
    return {tankLoads.data() + trip.firstTankLoad, static_cast<std::size_t>(trip.tankCount)};
}

const TSnapshotStop* TPlanSnapshot::StopAt(int index) const
{
    return index >= 0 && index < static_cast<int>(stops.size())
               ? &stops[static_cast<std::size_t>(index)]
               : nullptr;
}

const std::string& TPlanSnapshot::Message(const TSnapshotStop& stop) const
{
    // Static, so the returned reference stays valid when the stop has no message.
    static const std::string none;
    return stop.message >= 0 && stop.message < static_cast<int>(messages.size())
               ? messages[static_cast<std::size_t>(stop.message)]
               : none;
}

std::vector<int> TPlanSnapshot::DeactivatedOrderIndexes() const
{
    std::vector<int> indexes;
    indexes.reserve(deactivatedOrders.size());
    for (const TSnapshotOrder& order : deactivatedOrders)
        indexes.push_back(order.order);
    return indexes;
}

namespace {

// Keeps the nearest stop so far in `nearest` and narrows maxDistance with each match, so that
// later stops and pairs must be at least as near. Depot stops and stops without a node cannot
// match.
void SearchPairStops(const TPlanSnapshot& snapshot, int row, double x, double y,
                     double& maxDistance, int& lastOrder, TSnapshotNearest& nearest)
{
    const std::span<const TSnapshotTrip> trips = snapshot.PairTrips(row);
    for (std::size_t t = 0; t < trips.size(); ++t) {
        const std::span<const TSnapshotStop> stops = snapshot.TripStops(trips[t]);
        for (std::size_t s = 0; s < stops.size(); ++s) {
            const TSnapshotStop& stop = stops[s];
            // Updated before the stop may be skipped, so a stop without an order of its own
            // reports the last order met ahead of it, or -1 if there was none.
            if (stop.order >= 0)
                lastOrder = stop.order;
            if (stop.node < 0 || stop.kind == STOP_DEPOT)
                continue;
            const double distance = std::hypot(stop.x - x, stop.y - y);
            // An equal distance also matches, so of several stops at one position the last one
            // read wins.
            if (distance <= maxDistance) {
                maxDistance = distance;
                nearest = {row, static_cast<int>(t), static_cast<int>(s),
                           stop.order >= 0 ? stop.order : lastOrder};
            }
        }
    }
}

} // namespace

// maxDistance goes in as the search radius and comes out as the distance of the hit, unchanged
// when nothing lies within it. A negative row searches all pairs.
TSnapshotNearest NearestStop(const TPlanSnapshot& snapshot, double x, double y, double& maxDistance,
                             int row)
{
    TSnapshotNearest nearest;
    int lastOrder = -1;
    const int first = row >= 0 ? row : 0;
    // With 3 pairs, row 2 gives the range 2 to 3 and searches one pair; row 3 gives 3 to 3 and
    // searches none.
    const int last = row >= 0 ? std::min(row + 1, snapshot.PairCount()) : snapshot.PairCount();
    for (int pair = first; pair < last; ++pair)
        SearchPairStops(snapshot, pair, x, y, maxDistance, lastOrder, nearest);
    return nearest;
}

int NearestDeactivatedOrder(const TPlanSnapshot& snapshot, double x, double y)
{
    int best = -1;
    // Starts at the largest double, so there is no radius: any deactivated order with a node can
    // be found, and -1 means there was none.
    double bestDistance = std::numeric_limits<double>::max();
    for (const TSnapshotOrder& order : snapshot.deactivatedOrders) {
        if (order.node < 0)
            continue;
        const double distance = std::hypot(order.x - x, order.y - y);
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = order.order;
        }
    }
    return best;
}

std::vector<int> SnapshotPairOrders(const TPlanSnapshot& snapshot, int row, int orderCount)
{
    // Orders appear once, in the sequence of their first stop: stops of orders 4, 7 and 4 give 4,
    // 7. Copied stops and indexes from orderCount upwards are left out, so the result can index a
    // list of that size.
    std::vector<int> orders;
    for (const TSnapshotTrip& trip : snapshot.PairTrips(row))
        for (const TSnapshotStop& stop : snapshot.TripStops(trip))
            if (IsOrderStopType(stop.kind) && !stop.copied && stop.order >= 0 &&
                stop.order < orderCount &&
                std::find(orders.begin(), orders.end(), stop.order) == orders.end())
                orders.push_back(stop.order);
    return orders;
}

int OrderPairRow(const TPlanSnapshot& snapshot, int order)
{
    // Returns the first row with an order stop of this order. Copied stops count here, unlike in
    // SnapshotPairOrders.
    for (int row = 0; row < snapshot.PairCount(); ++row)
        for (const TSnapshotTrip& trip : snapshot.PairTrips(row))
            for (const TSnapshotStop& stop : snapshot.TripStops(trip))
                if (IsOrderStopType(stop.kind) && stop.order == order)
                    return row;
    return -1;
}

bool FindOrderStop(const TPlanSnapshot& snapshot, int row, int order, int& trip, int& stop)
{
    // An invalid row gives an empty span and so false. `trip` and `stop` are written only on
    // success, and both are positions within the pair and the trip, not indexes into the flat
    // arrays.
    const std::span<const TSnapshotTrip> trips = snapshot.PairTrips(row);
    for (std::size_t t = 0; t < trips.size(); ++t) {
        const std::span<const TSnapshotStop> stops = snapshot.TripStops(trips[t]);
        for (std::size_t s = 0; s < stops.size(); ++s)
            if (stops[s].order == order) {
                trip = static_cast<int>(t);
                stop = static_cast<int>(s);
                return true;
            }
    }
    return false;
}

int FirstStopRow(const TPlanSnapshot& snapshot, int row, int trip)
{
    const std::span<const TSnapshotTrip> trips = snapshot.PairTrips(row);
    // Counts the stops of the trips ahead, relative to the pair: with trips of 3, 4 and 2 stops,
    // trip 2 starts at row 7. A trip past the end gives the pair's total, here 9.
    int stopRow = 0;
    for (int t = 0; t < trip && t < static_cast<int>(trips.size()); ++t)
        stopRow += trips[static_cast<std::size_t>(t)].stopCount;
    return stopRow;
}
