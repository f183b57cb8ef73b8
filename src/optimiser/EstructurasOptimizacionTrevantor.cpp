/*
 * Keeps one evaluation workspace in step with the program-wide plan state. Prepare sizes the
 * tables from the fleet and orders and ends in Reset, which empties them; a load then copies the
 * plan state in before a decoding starts. LoadPlanState covers the whole fleet, while ResetPairs
 * and LoadPlanStateOf redo only given pair rows and return false before changing anything when
 * that would not be enough. CopyDecodingState takes its contents from another workspace instead,
 * and StorePlanState writes back the other way. Tables copied from the plan are mostly guarded by
 * a size comparison, because a row or index means the same thing only while both sides have the
 * same shape.
 */
#include "optimiser/EstructurasOptimizacionTrevantor.h"

#include "model/HourSpeeds.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "optimiser/PlanState.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TripChecks.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>

namespace {
// Without records, the drivers' records (their slots and days) are left as they are.
void CopyDrivers(CDriversData& to, const CDriversData& from, bool records = true)
{
    if (records) {
        // The loop writes through to[i] for each record of from, so a differing count is settled
        // first. With equal counts the existing records are overwritten in place.
        if (to.GetSize() != from.GetSize())
            to.ResetPlanningData(from.GetSize());
        for (int i = 0; i < from.GetSize(); ++i)
            *to[i] = *from[i];
    }
    // Counters and value are copied in either case; the flag spares only the records.
    to.counters = from.counters;
    to.value = from.value;
}

// Pieces are reused where both lists have one: only a new piece allocates.
void CopyPieces(CSmartPtrArray<COrder>& to, const CSmartPtrArray<COrder>& from)
{
    // The surplus tail goes first: with 5 pieces against 3, the 2 from position 3 on are removed,
    // and the loop then only overwrites or appends.
    if (to.GetSize() > from.GetSize())
        to.RemoveAt(from.GetSize(), to.GetSize() - from.GetSize());
    // A slot whose order was never split stays empty.
    for (int i = 0; i < from.GetSize(); ++i) {
        // As i advances by one, at most one slot is lacking at each step. It is added empty and
        // filled below if from has a piece there.
        if (i == to.GetSize())
            to.Add(nullptr);
        if (!from[i]) {
            // The slot must be nulled after the delete: a later copy tests it to decide whether
            // there is a piece to reuse, and would write into freed memory.
            delete to[i];
            to[i] = nullptr;
            continue;
        }
        // The order itself is copied, not its pointer, so the two lists never share a piece and
        // each can delete its own.
        if (!to[i])
            to[i] = new COrder;
        *to[i] = *from[i];
    }
}
} // namespace

TEstructurasOptimizacionTrevantor::TEstructurasOptimizacionTrevantor()
{
    // The sizes come from the fleet and orders as they stand at construction, so a later change of
    // either needs another Prepare. No plan state is in yet: that takes a load.
    Prepare();
}

COrder* TEstructurasOptimizacionTrevantor::Get(int position) const
{
    // A position outside the list gives null, and so may one inside it, where the slot belongs to
    // an order that was never split.
    if (position < 0 || position >= splitPieces.GetSize())
        return nullptr;
    return splitPieces[position];
}

void TEstructurasOptimizacionTrevantor::Prepare()
{
    trips.ResetTruckTrips();
    // The trips reach split pieces through this object's Get, so their scope holds the address of
    // this very workspace.
    trips.scope.additionalOrders = this;
    const CResources& fleet = Resources();
    trucks.assign(static_cast<std::size_t>(fleet.trucks.GetSize()), CTruckGen{});
    // The -1 stays for a pair without a truck and for one whose truck is not in the fleet list;
    // TruckStateOf turns it into null.
    pairTrucks.assign(static_cast<std::size_t>(fleet.pairs.GetSize()), -1);
    for (int row = 0; row < fleet.pairs.GetSize(); ++row) {
        const CTruck* truck = fleet.pairs[row]->GetTruck();
        const auto found = std::find(fleet.trucks.begin(), fleet.trucks.end(), truck);
        // With trucks A, B and pairs holding B, none, A, the positions become 1, -1, 0. Two pairs
        // with the same truck get the same position and so share one truck state.
        if (truck && found != fleet.trucks.end())
            pairTrucks[static_cast<std::size_t>(row)] =
                static_cast<int>(found - fleet.trucks.begin());
    }
    towedTrailerRows.assign(static_cast<std::size_t>(fleet.pairs.GetSize()), -1);
    realTimeMarks.assign(static_cast<std::size_t>(fleet.pairs.GetSize()), 0);
    // Reset() below resets what is built here.
    ordersData.Build();
    // The indivisible tables are built here too, ahead of the Reset at the end, which fills and
    // empties them at the size they have by then.
    indexIndivisible.Build();
    indivisibleData.Build();
    drivers.ResetPlanningData(Resources().drivers.GetSize());
    wareHouses.Reset();
    BuildTrailerGens(*this);
    m_trailerPositions.clear();
    for (int index = 0; index < fleet.trailers.GetSize(); ++index)
        m_trailerPositions.emplace_back(fleet.trailers[index], index);
    // The search in PreparedTrailerPosition needs exactly this order. std::less is used because it
    // gives a total order even for pointers to unrelated objects, which a plain < does not
    // promise.
    std::sort(m_trailerPositions.begin(), m_trailerPositions.end(),
              [](const auto& a, const auto& b) { return std::less<>()(a.first, b.first); });
    productGroupColumns = ProductGroupColumns();
    Reset();
}

CTrailerGen* TEstructurasOptimizacionTrevantor::TrailerStateOf(const CTrailer* trailer)
{
    if (!trailer)
        return nullptr;
    // The sorted list answers first; only a trailer missing from it, or no longer at its recorded
    // position, costs the linear search below.
    int index = PreparedTrailerPosition(trailer);
    if (index < 0) {
        // The fleet changed since Prepare: the trailer's position now.
        const CTrailers& fleet = Resources().trailers;
        const auto found = std::find(fleet.begin(), fleet.end(), trailer);
        if (found == fleet.end())
            return nullptr;
        index = static_cast<int>(found - fleet.begin());
    }
    // A trailer found at a position past the end of trailerGens has no state until the next
    // Prepare, so the answer is null.
    return index < trailerGens.GetSize() ? trailerGens[index] : nullptr;
}

int TEstructurasOptimizacionTrevantor::PreparedTrailerPosition(const CTrailer* trailer) const
{
    const auto found = std::lower_bound(
        m_trailerPositions.begin(), m_trailerPositions.end(), trailer,
        [](const auto& entry, const CTrailer* key) { return std::less<>()(entry.first, key); });
    // lower_bound gives the first entry not below the key, which may be another trailer, hence the
    // comparison of the address itself.
    if (found == m_trailerPositions.end() || found->first != trailer)
        return -1;
    const CTrailers& fleet = Resources().trailers;
    const int index = found->second;
    // The recorded position counts only while the fleet still has this trailer there. After a
    // removal that shifts the trailer from position 4 to 3, the result is -1 and TrailerStateOf
    // searches again.
    return index < fleet.GetSize() && fleet[index] == trailer ? index : -1;
}

TVehicleRun& TEstructurasOptimizacionTrevantor::GrowVehicleRuns(std::size_t row)
{
    // Growing keeps the existing runs but may move them in memory, so a reference RunOf gave
    // earlier must not be used after a call for a row beyond the end.
    vehicleRuns.resize(row + 1);
    return vehicleRuns[row];
}

bool TEstructurasOptimizacionTrevantor::CoversOrder(const COrder& order) const
{
    // A negative index means the order has no entry in that table and passes; with a size of 4,
    // index 3 passes and 4 does not.
    const auto below = [](int index, std::size_t size) {
        return index < 0 || static_cast<std::size_t>(index) < size;
    };
    // The order's own index is the exception: it has to be non-negative, since the quantities are
    // addressed by it for every order.
    return order.plan.index >= 0 && below(order.plan.index, ordersData.quantities.size()) &&
           below(order.plan.relatedOrderIndex, ordersData.relationGroups.size()) &&
           below(order.plan.partitionCodeIndex, ordersData.recordedMinutes.size()) &&
           below(order.plan.indivisibleGroupingIndex, indexIndivisible.numbers.size());
}

void TEstructurasOptimizacionTrevantor::RefreshOrderQuantities(const COrder& order)
{
    // The order must be one that CoversOrder accepts: the cast would turn a negative index into a
    // huge row number.
    ordersData.quantities.Refill(static_cast<std::size_t>(order.plan.index), order);
}

void TEstructurasOptimizacionTrevantor::Reset()
{
    for (CTruckGen& truck : trucks)
        truck = CTruckGen{};
    costTotals.Clear();
    std::fill(realTimeMarks.begin(), realTimeMarks.end(), 0);
    trips.InitTruckTrips(-1);
    // The capacities come before the stocks, because FillWarehouseStocks copies its table out of
    // the warehouse entries filled here.
    wareHouses.FillCapacities();
    FillWarehouseStocks();
    ordersData.Reset(PlanningProblem().rules);
    std::fill(indexIndivisible.numbers.begin(), indexIndivisible.numbers.end(), 0);
    indivisibleData.Reset();
    drivers.ResetRecords();
    // Pieces last for one evaluation; any pointer to one taken before is no longer valid after
    // this.
    if (splitPieces.GetSize() > 0)
        splitPieces.RemoveAt(0, splitPieces.GetSize());
}

void TEstructurasOptimizacionTrevantor::LoadPlanState(int mode)
{
    // The order of the three parts matters in mode 0: LoadSharedState restarts the detail trips,
    // and their depot stops take the current time that LoadPairStates has just put into each
    // vehicle.
    LoadTrucksAndTotals();
    LoadPairStates(AllRows());
    LoadSharedState(mode);
}

std::span<const int> TEstructurasOptimizacionTrevantor::AllRows()
{
    // The list is rebuilt only when the pair count changes, so repeated loads allocate nothing.
    // The returned span points into m_allRows and holds until such a change.
    if (m_allRows.size() != static_cast<std::size_t>(trips.GetPairCount())) {
        m_allRows.resize(static_cast<std::size_t>(trips.GetPairCount()));
        std::iota(m_allRows.begin(), m_allRows.end(), 0);
    }
    return m_allRows;
}

void TEstructurasOptimizacionTrevantor::LoadTrucksAndTotals()
{
    const COptimiserPlanState& plan = OptimiserPlanState();
    // States are matched by truck position. When the counts differ the positions cannot be relied
    // on to agree, so every truck starts from a default state instead.
    if (plan.trucks.size() == trucks.size())
        std::copy(plan.trucks.begin(), plan.trucks.end(), trucks.begin());
    else
        std::fill(trucks.begin(), trucks.end(), CTruckGen{});
    // The plan's own busyUntil is not kept: each evaluation starts from the largest int32_t. The
    // two partial loads do the same, so a truck looks alike whichever of them prepared it.
    for (CTruckGen& truck : trucks)
        truck.busyUntil = std::numeric_limits<int32_t>::max();
    costTotals = plan.costTotals;
}

void TEstructurasOptimizacionTrevantor::LoadPairStates(std::span<const int> rows)
{
    // Vector assignment reuses each list's storage: a state whose lists changed size (a new
    // lorry) is resized here, and a steady-state load allocates nothing.
    const CPlanTripsCopy& baseline = PlanTripsCopy();
    for (const int row : rows) {
        CTruckTrips& vehicle = Trips(row);
        // A row the baseline has no plan for keeps its load state as it is, but its cost and
        // minutes are still zeroed.
        if (const CTruckTrips* source = baseline.GetPairPlan(row))
            vehicle.loadState.CopyFrom(source->loadState);
        vehicle.totals.vehicleCost = 0;
        // The equalisation reads the minutes back: each evaluation counts only its own, as a
        // detail evaluation, whose totals start empty, does.
        vehicle.totals.workingMinutes = 0;
    }
}

void TEstructurasOptimizacionTrevantor::RestoreIndivisibles(const COptimiserPlanState& plan)
{
    // A workspace without indivisible groups has nothing the plan could restore.
    if (indivisibleData.groups.empty())
        return;
    // The numbers and the groups are checked separately. On a mismatch the numbers stay as they
    // stand, whereas the groups are reset, so callers that need zeroed numbers clear them first,
    // as ResetPairs does.
    if (plan.indexIndivisible.numbers.size() == indexIndivisible.numbers.size())
        indexIndivisible = plan.indexIndivisible;
    if (plan.indivisibleData.groups.size() == indivisibleData.groups.size())
        indivisibleData = plan.indivisibleData;
    else
        indivisibleData.Reset();
}

void TEstructurasOptimizacionTrevantor::LoadSharedState(int mode)
{
    const COptimiserPlanState& plan = OptimiserPlanState();
    // This needs the pairs' load states in place already, as the depot stop is timed from them.
    if (mode == 0)
        RestartDetailTrips();
    RestoreAllTrailerGens(*this, mode == 0);
    wareHouses.FillCapacities();
    FillWarehouseStocks();
    // The group tables are touched only by orders of a group: without groups they stay as they
    // are and cost no copy.
    if (plan.relationGroupList.GetSize() > 0 || !plan.ordersData.recordedMinutes.empty())
        ordersData.RestoreFromGlobal();
    RestoreIndivisibles(plan);
    // A cost-only decoding reads the drivers' records only with days off or sweepers.
    CopyDrivers(drivers, plan.drivers, mode == 0 || PlanningProblem().rules.ReadsDriverRecords());
    // The baseline's pieces, and no piece an earlier evaluation made.
    if (plan.splitPieces.GetSize() > 0 || splitPieces.GetSize() > 0)
        CopyPieces(splitPieces, plan.splitPieces);
    // Towing holds for one trip of one evaluation, so no row starts with a trailer's row behind
    // it.
    std::fill(towedTrailerRows.begin(), towedTrailerRows.end(), -1);
    // The workspace's own table is tested as well: with an empty plan it may still hold bookings
    // of the previous evaluation, which this assignment clears. Only when both are empty is the
    // copy skipped.
    if (!plan.dayAvailability.IsEmpty() || !dayAvailability.IsEmpty())
        dayAvailability = plan.dayAvailability;
    waitingPenalty = 0;
}

bool TEstructurasOptimizacionTrevantor::ResetPairs(std::span<const int> rows, const COrder& order)
{
    const COptimiserPlanState& plan = OptimiserPlanState();
    // Both tests come before the first write, so a refusal leaves the workspace as it was and the
    // caller can still run the full reset and load.
    if (order.plan.relatedOrderIndex >= 0 || plan.relationGroupList.GetSize() > 0)
        return false;
    const CPlanTripsCopy& baseline = PlanTripsCopy();
    for (const int row : rows) {
        // A row outside the pairs is passed over here, while LoadPlanStateOf refuses the whole
        // call for one.
        if (row < 0 || row >= trips.GetPairCount())
            continue;
        if (CTruckGen* truck = TruckStateOf(row)) {
            // The truck state's offset in the vector is its fleet position, which is also its
            // index in the plan's list when both have the same size.
            const auto index = static_cast<std::size_t>(truck - trucks.data());
            *truck = plan.trucks.size() == trucks.size() ? plan.trucks[index] : CTruckGen{};
            truck->busyUntil = std::numeric_limits<int32_t>::max();
        }
        // The vehicle is emptied before the baseline's load state is copied over it; the other way
        // round the reset would come after the load.
        trips.InitTruckTrips(row);
        CTruckTrips& vehicle = Trips(row);
        if (const CTruckTrips* source = baseline.GetPairPlan(row))
            vehicle.loadState.CopyFrom(source->loadState);
        vehicle.totals.vehicleCost = 0;
        vehicle.totals.workingMinutes = 0;
    }
    // The rest as Reset and LoadPlanState leave it: tables of a few entries each, or kept only
    // where the plan has them.
    costTotals = plan.costTotals;
    std::fill(realTimeMarks.begin(), realTimeMarks.end(), 0);
    std::fill(ordersData.relatedOrdersHandled.begin(), ordersData.relatedOrdersHandled.end(), 0);
    // The minutes are unset first and brought back further down only if the plan has recorded any,
    // so none from the last evaluation survives.
    std::fill(ordersData.recordedMinutes.begin(), ordersData.recordedMinutes.end(), kUnsetTime);
    std::fill(indexIndivisible.numbers.begin(), indexIndivisible.numbers.end(), 0);
    indivisibleData.Reset();
    drivers.ResetRecords();
    if (splitPieces.GetSize() > 0)
        splitPieces.RemoveAt(0, splitPieces.GetSize());
    RestoreAllTrailerGens(*this, false);
    wareHouses.FillCapacities();
    FillWarehouseStocks();
    if (!plan.ordersData.recordedMinutes.empty())
        ordersData.RestoreFromGlobal();
    // This relies on the reset of the group tables above: what the plan does not replace is left
    // empty.
    RestoreIndivisibles(plan);
    CopyDrivers(drivers, plan.drivers, PlanningProblem().rules.ReadsDriverRecords());
    // Testing the plan alone is enough here, unlike in LoadSharedState, as the workspace's own
    // pieces were removed above.
    if (plan.splitPieces.GetSize() > 0)
        CopyPieces(splitPieces, plan.splitPieces);
    std::fill(towedTrailerRows.begin(), towedTrailerRows.end(), -1);
    if (!plan.dayAvailability.IsEmpty() || !dayAvailability.IsEmpty())
        dayAvailability = plan.dayAvailability;
    waitingPenalty = 0;
    return true;
}

bool TEstructurasOptimizacionTrevantor::LoadPlanStateOf(std::span<const int> rows)
{
    const COptimiserPlanState& plan = OptimiserPlanState();
    const bool records = PlanningProblem().rules.ReadsDriverRecords();
    // The tables the whole load restores for every vehicle at once.
    if (!trailerGroupsSaved || TripsIncompatibilitiesLoaded() ||
        plan.relationGroupList.GetSize() > 0 || !indivisibleData.groups.empty() ||
        plan.splitPieces.GetSize() > 0 || splitPieces.GetSize() > 0 ||
        plan.trucks.size() != trucks.size() ||
        (records && drivers.GetSize() != plan.drivers.GetSize()))
        return false;
    // All rows are checked before anything is written, which keeps the promise that false means
    // nothing was loaded. LoadPairStates relies on this, since it does not check its rows.
    for (const int row : rows)
        if (row < 0 || row >= trips.GetPairCount() ||
            static_cast<std::size_t>(row) >= towedTrailerRows.size())
            return false;
    costTotals = plan.costTotals;
    LoadPairStates(rows);
    // Every order with a partition number keeps its piece code's minute: restored as the whole
    // load restores it (a copy of one small table), not a reason to load every pair.
    if (!plan.ordersData.recordedMinutes.empty())
        ordersData.RestoreFromGlobal();
    for (const int row : rows) {
        // No size test is needed, because differing truck counts were refused at the top.
        if (CTruckGen* truck = TruckStateOf(row)) {
            *truck = plan.trucks[static_cast<std::size_t>(truck - trucks.data())];
            truck->busyUntil = std::numeric_limits<int32_t>::max();
        }
        towedTrailerRows[static_cast<std::size_t>(row)] = -1;
        // Only the drivers of the given pairs get their records back, and only where the rules
        // read them. The bound on the workspace's records serves for the plan's too, as their
        // counts were compared above.
        if (const CDriver* driver = Resources().pairs[row]->driver;
            records && driver && driver->index >= 0 && driver->index < drivers.GetSize())
            *drivers[driver->index] = *plan.drivers[driver->index];
    }
    wareHouses.FillCapacities();
    FillWarehouseStocks();
    // The counters and the value belong to no single driver, so they are restored whole whichever
    // rows are loaded.
    drivers.counters = plan.drivers.counters;
    drivers.value = plan.drivers.value;
    if (!plan.dayAvailability.IsEmpty() || !dayAvailability.IsEmpty())
        dayAvailability = plan.dayAvailability;
    waitingPenalty = 0;
    return true;
}

void TEstructurasOptimizacionTrevantor::FillWarehouseStocks()
{
    const TDecodeRules& rules = PlanningProblem().rules;
    // The listed warehouses come first in the entries; only loading at a warehouse of the list
    // fills stocks.
    const int count = std::min(wareHouses.GetSize(), ModelContext().wareHouses.GetSize());
    if (!rules.controlStocks || rules.loadingProblem != ELoadingProblem::WarehouseFromList ||
        count == 0) {
        // A table of zero warehouses is how the rest of the workspace sees that stocks are not
        // controlled: TakeStock then returns at once.
        if (warehouseStocks.GetCount() > 0)
            warehouseStocks.Resize(0, 0);
        return;
    }
    // The first warehouse sets the number of product columns. With 3 columns, a warehouse listing
    // 5 products contributes its first 3.
    const int products = static_cast<int>(wareHouses[0]->stocks.size());
    // Same shape as before: the storage is reused.
    warehouseStocks.Resize(count, products);
    for (int w = 0; w < count; ++w) {
        const std::vector<float>& stock = wareHouses[w]->stocks;
        for (int product = 0; product < products && product < static_cast<int>(stock.size());
             ++product)
            warehouseStocks.Set(w, product, stock[static_cast<std::size_t>(product)]);
    }
}

void TEstructurasOptimizacionTrevantor::TakeStock(const COrder& order, int warehouse)
{
    // This covers both a warehouse outside the list and uncontrolled stocks, where the count is 0
    // and every index is out of range.
    if (warehouse < 0 || warehouse >= warehouseStocks.GetCount())
        return;
    order.TakeCapacity(warehouseStocks, warehouse);
    std::vector<float>& stock = wareHouses[warehouse]->stocks;
    // The entry receives the table's remaining amount rather than a second subtraction. With 10 in
    // stock and two lines of 3 and 4 of one product, the table is at 3 and both passes write 3.
    for (const COrderLine* line : order.lines) {
        const int product = line->productIndex;
        if (product >= 0 && product < static_cast<int>(stock.size()))
            stock[static_cast<std::size_t>(product)] = warehouseStocks.Get(warehouse, product);
    }
}

bool TEstructurasOptimizacionTrevantor::CopyDecodingState(
    const TEstructurasOptimizacionTrevantor& from)
{
    // Everything that can refuse is tested before the first copy, and the equal counts let the
    // loops below index both workspaces alike.
    if (from.splitPieces.GetSize() > 0 || from.trips.GetPairCount() != trips.GetPairCount() ||
        from.trailerGens.GetSize() != trailerGens.GetSize() ||
        from.wareHouses.GetSize() != wareHouses.GetSize() || from.warehouseStocks.GetCount() > 0)
        return false;
    const COptimiserPlanState& plan = OptimiserPlanState();
    for (int row = 0; row < trips.GetPairCount(); ++row) {
        const CTruckTrips& source = from.Trips(row);
        CTruckTrips& vehicle = Trips(row);
        vehicle.loadState.CopyFrom(source.loadState);
        vehicle.totals = source.totals;
        // A state that reads its trip rules from its own totals keeps doing so here.
        TEntityRef& entity = vehicle.loadState.fareInputs.totalsEntity;
        // After the copy the reference would still name the source's vehicle, and this workspace
        // would read totals that another one goes on changing. It is redirected only when it
        // pointed at that vehicle; other references stay.
        if (entity.Get<CTruckTrips>() == &source)
            entity = TEntityRef(vehicle);
    }
    costTotals = from.costTotals;
    trucks = from.trucks;
    wareHouses.CopyCapacitiesFrom(from.wareHouses);
    towedTrailerRows = from.towedTrailerRows;
    // Only compartments and platforms change a trailer's state while decoding.
    const bool compartments = PlanningProblem().rules.compartments;
    trailerGroupsSaved = false; // a copied state brings its own groups
    for (int i = 0; i < trailerGens.GetSize(); ++i) {
        const CTrailerGen& source = *from.trailerGens[i];
        if (compartments || (source.trailer && source.trailer->lowerDeckLength > 0))
            trailerGens[i]->CopyStateFrom(source);
    }
    vehicleRuns = from.vehicleRuns;
    specialCodeCounts = from.specialCodeCounts;
    specialCodeCount = from.specialCodeCount;
    realTimeMarks = from.realTimeMarks;
    crewCandidates = from.crewCandidates;
    // The tables a decoding touches only with relation groups, as the load of the plan state.
    if (plan.relationGroupList.GetSize() > 0 || !plan.ordersData.recordedMinutes.empty()) {
        // The table is grown first so that each head's entry exists here; only the groups listed
        // in the plan are then copied.
        if (ordersData.relationGroups.size() < from.ordersData.relationGroups.size())
            ordersData.relationGroups.resize(from.ordersData.relationGroups.size());
        for (const int head : plan.relationGroupList)
            if (head >= 0 && static_cast<std::size_t>(head) < from.ordersData.relationGroups.size())
                ordersData.relationGroups[static_cast<std::size_t>(head)] =
                    from.ordersData.relationGroups[static_cast<std::size_t>(head)];
        ordersData.recordedMinutes = from.ordersData.recordedMinutes;
        ordersData.relatedOrdersHandled = from.ordersData.relatedOrdersHandled;
    }
    // Testing both sides also covers a source without groups, whose empty tables then replace the
    // ones held here.
    if (!indivisibleData.groups.empty() || !from.indivisibleData.groups.empty()) {
        indexIndivisible = from.indexIndivisible;
        indivisibleData = from.indivisibleData;
    }
    // The records are copied whatever the rules say, unlike in a cost-only load.
    CopyDrivers(drivers, from.drivers);
    // The source was seen to hold no pieces, so dropping the ones here makes the two lists equal.
    if (splitPieces.GetSize() > 0)
        splitPieces.RemoveAt(0, splitPieces.GetSize());
    if (!from.dayAvailability.IsEmpty() || !dayAvailability.IsEmpty())
        dayAvailability = from.dayAvailability;
    waitingPenalty = from.waitingPenalty;
    return true;
}

void TEstructurasOptimizacionTrevantor::RestartDetailTrips()
{
    const CLorriesDrivers& pairs = Resources().pairs;
    for (int row = 0; row < trips.GetPairCount(); ++row) {
        CTruckTrips& vehicle = Trips(row);
        // The totals are cleared even for vehicles whose fixed trips stay; only the new trip below
        // is left out for them.
        vehicle.ClearTotals();
        // The fixed trips the baseline step has just served in detail stay: the decoding goes
        // on from where they leave the vehicle.
        if (vehicle.GetTripCount() > 0)
            continue;
        // A row without a pair or truck still gets its depot stop, with no place set.
        const CTruck* truck = row < pairs.GetSize() ? pairs[row]->GetTruck() : nullptr;
        CStopPoint& depot = vehicle.AddTrip().AddStop();
        depot.type = STOP_DEPOT;
        depot.createdType = STOP_DEPOT;
        depot.place = truck ? &truck->base : nullptr;
        // Start and end are equal, so the opening stop takes no time: a vehicle whose current time
        // is 480 stands at the depot from 480 to 480.
        depot.start = vehicle.loadState.currentTime;
        depot.end = vehicle.loadState.currentTime;
    }
}

void TEstructurasOptimizacionTrevantor::StorePlanState() const
{
    COptimiserPlanState& plan = OptimiserPlanState();
    plan.costTotals = costTotals;
    // Assigning the whole vector also gives the plan the workspace's truck count, so the size test
    // in LoadTrucksAndTotals passes at the next load.
    plan.trucks = trucks;
    ordersData.SaveToGlobal();
    plan.indexIndivisible = indexIndivisible;
    plan.indivisibleData = indivisibleData;
    CopyDrivers(plan.drivers, drivers);
    // The plan gets its own copies of the pieces, so a later Reset of this workspace does not take
    // them away.
    CopyPieces(plan.splitPieces, splitPieces);
    CPlanTripsCopy& baseline = PlanTripsCopy();
    // The copy below goes pair by pair into existing plans, so the baseline is made anew first
    // when its count differs.
    if (baseline.GetPairCount() != trips.GetPairCount())
        baseline.CreateTruckTripsArray();
    baseline.CopyTruckTripsToGlobal(trips);
}
