#include "KLV/GenEngine.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "optimiser/PlanState.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TrevantorGen.h"
#include "params/Parameters.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// Orders that come already assigned to a pair, a trip and a place, or already loaded in real
// time, become fixed trips of the workspace before any search; the keys order them as texts.

namespace {
constexpr int kKeyIndexDigits = 10;

const CLorryDriver* PairOfRow(int row)
{
    const CLorriesDrivers& pairs = Resources().pairs;
    return row >= 0 && row < pairs.GetSize() ? pairs[row] : nullptr;
}

int DriverNumber(int row)
{
    const CLorryDriver* pair = PairOfRow(row);
    return pair && pair->driver ? pair->driver->index : -1;
}

std::string RealTimeKey(const COrder& order)
{
    const TOrderPlanFields& plan = order.plan;
    char key[80];
    std::snprintf(key, sizeof key, "%010d%01d%010d%010d%010d%010d",
                  DriverNumber(plan.assignedPairRow), plan.realTimeServed == 0 ? 1 : 0,
                  plan.realTimeLoadPool, plan.assignedTrip == 0 ? 999999999 : plan.assignedTrip,
                  plan.assignedSubtrip, plan.index);
    return key;
}

std::string AssignedKey(const COrder& order, int row)
{
    const TOrderPlanFields& plan = order.plan;
    char key[160];
    std::snprintf(key, sizeof key, "%010d%0100d%010d%010d%010d", DriverNumber(row), row,
                  plan.assignedTrip, plan.assignedSubtrip, plan.index);
    return key;
}

int OrderOfKey(const std::string& key)
{
    return std::stoi(key.substr(key.size() - kKeyIndexDigits));
}

// The pair that serves a pre-assigned order: its assigned pair, else its real-time one.
int ServingRow(const TOrderPlanFields& plan)
{
    return plan.assignedPairRow >= 0 ? plan.assignedPairRow : plan.assignedDriverRow;
}

// Fields are written only when they change: a detail evaluation runs this again while the
// search's threads read the orders.
void Set(int32_t& field, int32_t value)
{
    if (field != value)
        field = value;
}

// Whether the program type lets a fixed order open a trip of its own: never in types 0 and 5,
// nor in type 4 for an order whose warehouse dock has no index.
bool TypeOpensTrips(const COrder& order)
{
    const TDecodeRules& rules = PlanningProblem().rules;
    if (!rules.VisitsLoadingPoints())
        return false;
    return !(rules.loadingProblem == ELoadingProblem::NoLoadingOrOrderWarehouse &&
             order.wareHouse->dockDataIndex < 0);
}

bool OpensNewTrip(const COrder& order, bool changed, int previousPool)
{
    if (!TypeOpensTrips(order))
        return false;
    const int pool = order.plan.realTimeLoadPool;
    return (OptimiserPlanState().newTripForAssignedOrders != 0 || changed) &&
           (pool < 1 || pool != previousPool);
}

// The real-time pass runs before the assigned orders are served and again after them.
enum class ERealTimePass
{
    BeforeAssigned,
    AfterAssigned,
};

// A pool whose last order has no trip: its members without trip or place take the pool as their
// trip and places from the last one backwards, and leave the search.
void FixRealTimePool(CTrevantorGen& gene, const std::vector<int>& pool)
{
    COrders& orders = ModelContext().orders;
    const TOrderPlanFields& last = orders[pool.back()]->plan;
    if (last.assigned != 0 && last.assignedTrip >= 1)
        return;
    const int pairs = Resources().pairs.GetSize();
    auto* engine = dynamic_cast<TGenEngine*>(gene.GetEngine());
    int place = 0;
    for (auto member = pool.rbegin(); member != pool.rend(); ++member) {
        TOrderPlanFields& fields = orders[*member]->plan;
        if (fields.assignedTrip >= 1 || fields.assignedSubtrip >= 1)
            continue;
        fields.assignedTrip = fields.realTimeLoadPool;
        fields.assigned = 1;
        fields.assignedSubtrip = ++place;
        // A loaded order is no longer the search's to place.
        const auto item = static_cast<unsigned short>(pairs + *member);
        if (engine && engine->GetCurrentPopulation())
            engine->QuitaElemento(item);
        if (gene.Contiene(item))
            gene.QuitaElemento(item, false);
    }
}

// The real-time pass over the loaded orders, by vehicle and load pool: before the assigned orders
// are served it gives unassigned pools their trip and places; after, it recomputes the vehicles'
// real-time marks.
void SortRealTimeLoads(CTrevantorGen& gene, ERealTimePass pass)
{
    const bool before = pass == ERealTimePass::BeforeAssigned;
    TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
    COrders& orders = ModelContext().orders;
    std::vector<std::string> keys;
    for (const COrder* order : orders) {
        const TOrderPlanFields& fields = order->plan;
        if (fields.realTimeLoaded && fields.assignedDriverRow >= 0 && fields.assignedPairRow >= 0)
            keys.push_back(RealTimeKey(*order));
    }
    std::sort(keys.begin(), keys.end());

    std::vector<int32_t>& marks = workspace.realTimeMarks;
    auto markOf = [&marks](int row) -> int32_t* {
        return row >= 0 && row < static_cast<int>(marks.size())
                   ? &marks[static_cast<std::size_t>(row)]
                   : nullptr;
    };
    std::vector<int> pool; // the current pool's orders, in key order
    for (std::size_t k = 0; k < keys.size(); ++k) {
        COrder& order = *orders[OrderOfKey(keys[k])];
        const TOrderPlanFields& fields = order.plan;
        const int vehicle = fields.assignedDriverRow;
        const bool newVehicle =
            pool.empty() || orders[pool.front()]->plan.assignedDriverRow != vehicle;
        const bool newPool =
            newVehicle || orders[pool.front()]->plan.realTimeLoadPool != fields.realTimeLoadPool;
        if (newVehicle) {
            if (int32_t* mark = markOf(vehicle))
                *mark = before ? *mark + 1 : 0;
        } else if (newPool && before) {
            if (int32_t* mark = markOf(vehicle))
                --*mark;
        }
        if (newPool)
            pool.clear();
        pool.push_back(fields.index);
        if (!before && fields.assignedTrip >= 1)
            if (int32_t* mark = markOf(vehicle))
                *mark = 1;

        const COrder* next = k + 1 < keys.size() ? orders[OrderOfKey(keys[k + 1])] : nullptr;
        const bool poolEnds = !next || next->plan.assignedDriverRow != vehicle ||
                              next->plan.realTimeLoadPool != fields.realTimeLoadPool;
        if (!poolEnds)
            continue;
        if (before)
            FixRealTimePool(gene, pool);
        // The pool's last order carries the pool; one that others follow is an ordinary member.
        for (std::size_t m = 0; m < pool.size(); ++m) {
            int32_t& assigned = orders[pool[m]]->plan.assigned;
            if (m + 1 == pool.size())
                Set(assigned, 2);
            else if (assigned == 2)
                Set(assigned, 1);
        }
    }
}
} // namespace

void CTrevantorGen::CalculateAssigned(const TBaseline& how)
{
    // A new baseline is a refresh of the engine's data: the problem the decoding reads is
    // pictured again first.
    if (how.store)
        RebuildPlanningProblem();
    TEstructurasOptimizacionTrevantor& workspace = Workspace();
    ResetWorkspaceForBaseline();
    COrders& orders = ModelContext().orders;
    COptimiserPlanState& plan = OptimiserPlanState();
    plan.deactivatedOrders.clear();
    for (const COrder* order : orders)
        if (order->plan.deactivated)
            plan.deactivatedOrders.push_back(order->plan.index);
    plan.unplaceableOrders.clear();

    SortRealTimeLoads(*this, ERealTimePass::BeforeAssigned);

    const bool deactivateBad = PlanningProblem().rules.deactivateBadAssignments;
    std::vector<std::string> keys;
    for (COrder* order : orders) {
        TOrderPlanFields& fields = order->plan;
        if (fields.assigned != 0 && !fields.deactivated && fields.assignedTrip > 0 &&
            fields.assignedSubtrip > 0) {
            const int row = ServingRow(fields);
            const CLorryDriver* pair = PairOfRow(row);
            if (pair && pair->driver)
                keys.push_back(AssignedKey(*order, row));
            else if (deactivateBad)
                Set(fields.deactivated, 1);
        }
        if (fields.possibleRow < 0 && !fields.deactivated)
            plan.unplaceableOrders.push_back(fields.index);
    }
    std::sort(keys.begin(), keys.end());

    int previousRow = -1;
    int previousDriver = -1;
    int previousTrip = -1;
    int previousPool = -1;
    int place = 0;
    auto closeIfFixed = [&](int row) {
        const CLorryDriver* pair = PairOfRow(row);
        if (!pair || pair->flags == 0)
            return;
        const int homeRow = HomeRowOf(row);
        CloseTrip(workspace.Trips(homeRow), row);
    };
    for (const std::string& key : keys) {
        COrder& order = *orders[OrderOfKey(key)];
        TOrderPlanFields& fields = order.plan;
        const int row = ServingRow(fields);
        const int driver = DriverNumber(row);
        const bool rowChanged = row != previousRow;
        const bool changed =
            rowChanged || driver != previousDriver || fields.assignedTrip != previousTrip;
        place = changed ? 1 : place + 1;
        Set(fields.assignedSubtrip, place);
        if (rowChanged && previousRow >= 0)
            closeIfFixed(previousRow);

        const CLorryDriver& pair = *PairOfRow(row);
        if ((order.IsLocated() || fields.deactivated) && !pair.IsNotLocated()) {
            const int homeRow = HomeRowOf(row);
            CTruckTrips& trips = workspace.Trips(homeRow);
            if (rowChanged)
                StartVehicle(trips, row, 0);
            int vehicle = row;
            // Fixed orders go where the planner put them. Where the type opens no trip for
            // them, forcing the planner's next trip into the open one would merge the pair's
            // trips: there the decision splits them.
            ServeOrder(fields.index, homeRow, trips, vehicle,
                       {.forced = !changed || TypeOpensTrips(order),
                        .newTrip = OpensNewTrip(order, changed, previousPool)});
        } else {
            plan.unplaceableOrders.push_back(fields.index);
        }
        previousRow = row;
        previousDriver = driver;
        previousTrip = fields.assignedTrip;
        previousPool = fields.realTimeLoadPool;
    }
    if (previousRow >= 0)
        closeIfFixed(previousRow);

    SortRealTimeLoads(*this, ERealTimePass::AfterAssigned);
    if (how.store)
        workspace.StorePlanState();
    if (how.resetWorkspace)
        workspace.Reset();
}
