#include "optimiser/WarehouseVisit.h"

#include "KLV/Trace.h"
#include "KLV/Utils.h"
#include "model/ModelContext.h"
#include "optimiser/CapacityCheck.h"
#include "optimiser/DayChanges.h"
#include "optimiser/DecodingSteps.h"
#include "optimiser/DriverDay.h"
#include "optimiser/DriverSlots.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/PairAccess.h"
#include "optimiser/PlanState.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/SegmentClosing.h"
#include "optimiser/TankLoading.h"
#include "optimiser/Travel.h"
#include "optimiser/TravelMinutes.h"
#include "optimiser/TripChecks.h"
#include "optimiser/VehicleDay.h"
#include "optimiser/WaitForWindow.h"
#include "params/Parameters.h"

#include <algorithm>
#include <cmath>

using namespace pair_access;

namespace {
const COrder* OrderAtIndex(int index)
{
    const COrders& orders = ModelContext().orders;
    return index >= 0 && index < orders.GetSize() ? orders[index] : nullptr;
}

bool HasFixedWarehouse(const COrder& order)
{
    return order.plan.warehouseIndex >= 0;
}

bool IsCollection(const COrder& order)
{
    return order.plan.kind == ORDER_COLLECTION || order.plan.kind == ORDER_COLLECTION_LOOSE;
}

// A full trailer in the product's units: the second capacity, or the first over the line's
// factor when that is less; without a factor the first counts only for a trailer with one.
float FullTrailerQuantity(const CTrailer& trailer, float factor)
{
    const float second = trailer.capacity[1];
    if (factor > 0.0f) {
        const float first = trailer.capacity[0] / factor;
        return second > 0.0f ? std::min(first, second) : first;
    }
    return second > 0.0f ? second : trailer.capacity[0];
}

// A warehouse without a loading speed for the product leaves the full-trailer time to the lines'
// own minutes. Said once per plan: the evaluations ask thousands of times.
void TraceMissingProductSpeed(const CWareHouse& wareHouse, const COrderLine& line)
{
    if (OptimiserPlanState().productSpeedFallbackTraced.exchange(true))
        return;
    TRV_TRACE(1, "LoadingMinutes",
              "Warehouse %s has no loading speed for product %s: a full trailer takes the lines' "
              "own loading minutes",
              wareHouse.location.code.c_str(), line.productName.c_str());
}

// The minutes a quantity takes at a warehouse: a collection unloaded at its load group's
// speed (a zero speed takes the lines' own minutes) or the trailer's, anything else at the
// trailer's loading speed, else a full trailer at the warehouse's speed for the product when
// asked, else the lines' loading minutes at the order's warehouse.
int QuantityMinutes(const TDecodeRules& rules, const CTrailer* trailer, const COrder& order,
                    bool unload)
{
    const float quantity = order.lines.header.totalQuantity;
    auto at = [&](float speed) { return static_cast<int>(std::lround(quantity / speed)); };
    if (unload && IsCollection(order)) {
        const int group = order.plan.unloadSpeedIndex;
        if (trailer && group >= 0 && group < trailer->unloadSpeeds.GetSize()) {
            const float speed = trailer->unloadSpeeds[group];
            return speed > 0.0f ? at(speed) : order.lines.header.minutesAtWarehouse;
        }
        if (trailer && trailer->unloadSpeed > 0.0f)
            return at(trailer->unloadSpeed);
        return order.lines.header.minutesAtWarehouse;
    }
    if (trailer && trailer->loadSpeed > 0.0f)
        return at(trailer->loadSpeed);
    const CWareHouses& wareHouses = ModelContext().wareHouses;
    const int index = order.plan.warehouseIndex;
    if (rules.fullTruckLoadingTime && trailer && order.lines.GetSize() > 0 && index >= 0 &&
        index < wareHouses.GetSize()) {
        const COrderLine& line = *order.lines[0];
        const float speed = wareHouses[index]->GetProductSpeed(line.productIndex);
        if (speed > 0.0f)
            return static_cast<int>(FullTrailerQuantity(*trailer, line.factor) / speed);
        TraceMissingProductSpeed(*wareHouses[index], line);
    }
    return order.lines.GetLoadingMinutes(index);
}

// Tables by minute of the day are read with a non-negative modulo.
int32_t VisitMinuteOfDay(int32_t minute)
{
    return ((minute % kMinutesPerDay) + kMinutesPerDay) % kMinutesPerDay;
}

// The position in the warehouse list of the site an order loads at; -1 none.
int ListedIndex(const TPlanningProblem& problem, int32_t site, const COrder& order)
{
    if (site < 0)
        return -1;
    const std::vector<TProblemWarehouse>& list = problem.warehouses;
    const int own = order.plan.warehouseIndex;
    // The order's copy stands for its own warehouse.
    if (site == problem.Order(order.plan.index).ownSite ||
        (own >= 0 && static_cast<std::size_t>(own) < list.size() &&
         list[static_cast<std::size_t>(own)].site == site))
        return own;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].site == site)
            return static_cast<int>(i);
    return -1;
}

// The truck's base of the pair at row, the site of nowhere without a truck.
int32_t BaseOrNowhere(const TPlanningProblem& problem, int row)
{
    const int32_t base = problem.Pair(row).baseSite;
    return base >= 0 ? base : TPlanningProblem::kNowhereSite;
}

// A site whose node the network does not know is no place to drive to.
int32_t SiteOnNetwork(const TPlanningProblem& problem, int32_t site)
{
    return site >= 0 && problem.Site(site).node >= 0 ? site : -1;
}

bool HasLoadPair(const COrder& order)
{
    const CTimeWindow& pair = order.plan.assignedLoadingWindow;
    return order.plan.assigned && pair.start != kUnsetTime && pair.end != kUnsetTime;
}
} // namespace

namespace {
// Whether the order is refused for the current trip, which it then opens; one bound to an
// earlier trip than the vehicle's last order costs the same-vehicle bonus. A query (the
// decision asked again after a night) counts, charges and warns of nothing.
bool JoinRefused(TCheckScope& scope, IDecodingSteps& steps, const COrder& order, bool query)
{
    if (query)
        return AdmissionRefuses(scope, order);
    if (DecideTripJoin(scope, order, steps.RefusedJoin()) == 0)
        return false;
    const COrder* last = OrderAtIndex(Slot(scope.trips, VEHICLE_LAST_ORDER));
    if (last && last->plan.assignedTrip > 0 && order.plan.assignedTrip > 0 &&
        order.plan.assignedTrip < last->plan.assignedTrip)
        scope.workspace.costTotals.AddFloat(COST_SAME_VEHICLE_PREMIUM, -1.0f);
    return true;
}

// The new-trip decision where vehicles visit loading points; a query puts nothing on board.
// Out of line: without visits the decision is the admission's alone.
[[gnu::noinline]] int WarehouseDecision(TCheckScope& scope, IDecodingSteps& steps,
                                        const COrder& order, bool query)
{
    const TDecodeRules& rules = scope.problem.rules;
    CTruckTrips& trips = scope.trips;
    const int vehicle = scope.pairRow;
    const TVehicleDay& day = scope.day;
    auto refused = [&] { return JoinRefused(scope, steps, order, query); };
    if (rules.loadingProblem == ELoadingProblem::NoLoadingOrOrderWarehouse &&
        !HasFixedWarehouse(order))
        return 0;

    int r = 1;
    const CTrailer* trailer = PairAt(vehicle).GetTrailer();
    if (trailer && trailer->sweeper && trailer->lowerDeckLength > 0) {
        CRejections& rejections = ModelContext().rejectionModel;
        if (rejections.MatricesExist() &&
            (rejections.GetRejectionMask(OrderIndexOf(scope, order), vehicle, false, false) &
             REJECT_NO_FIT) != 0)
            r = 3;
    }
    const COrder* last = OrderAtIndex(Slot(trips, VEHICLE_LAST_ORDER));
    const bool delivery = order.IsDelivery();
    const bool needs =
        (delivery && !day.lastDelivery && day.tripCustomers == 0 &&
         !(rules.firstTripPreloaded != EFirstTripPreloaded::No && day.servedInDay)) ||
        (last && last->plan.roundTrip) ||
        (rules.deliveryProblem == EDeliveryProblem::SeparateTrips &&
         ((delivery && day.pendingCollection) || (!delivery && day.lastDelivery))) ||
        order.plan.kind == ORDER_COLLECTION_EXCLUSIVE ||
        (last && last->plan.kind == ORDER_COLLECTION_EXCLUSIVE);
    if (needs)
        return r;
    if (rules.quantitiesControl) {
        if (refused())
            return r;
        // The query puts nothing on board: the quantities alone answer it.
        if (query)
            return FitsByQuantities(scope, order) ? 0 : r;
        float freeCapacity = 0;
        switch (FitsInVehicle(scope, order, freeCapacity)) {
        case 1:
            return 0;
        case 2:
            return 2;
        case 3:
            return 4;
        default:
            return r;
        }
    }
    return refused() ? 1 : 0;
}

// What the orders after the current one are asked: whether they open on the order's day, at
// the latest, and load where it does.
struct TLookAhead
{
    const TDecodeRules* rules = nullptr;
    int32_t today = 0;
    int weekDay = 1;
    int32_t day = 0;
    int loadingNode = -1;
};

bool CarriedOnWith(const COrder& next, const void* context)
{
    const TLookAhead& ahead = *static_cast<const TLookAhead*>(context);
    const CTimeTable& table = next.customer.location.openingHours;
    return DayOf(table.GetStartMinute(ahead.today, true, UnsetDay, UnsetDay, ahead.weekDay)) <=
               ahead.day &&
           LoadingNode(*ahead.rules, next) == ahead.loadingNode;
}

// The orders after the current item on this vehicle can all be served the order's day and load
// where it does.
bool CollectionLookAhead(TCheckScope& scope, IDecodingSteps& steps, const COrder& order)
{
    const TVehicleLoadState& state = scope.trips.loadState;
    TLookAhead ahead;
    ahead.rules = &scope.problem.rules;
    ahead.today = DayOf(state.currentTime);
    ahead.weekDay = std::max(state.dayOfWeek, 1);
    ahead.day = DayOf(order.customer.location.openingHours.GetStartMinute(
        ahead.today, true, UnsetDay, UnsetDay, ahead.weekDay));
    ahead.loadingNode = LoadingNode(*ahead.rules, order);
    return steps.OrdersAheadAllow(&CarriedOnWith, &ahead);
}

// A collection loaded and carried on like a delivery, without an unload in between.
bool CarryCollection(TCheckScope& scope, IDecodingSteps& steps, const COrder& order)
{
    const TDecodeRules& rules = scope.problem.rules;
    if (!IsCollection(order))
        return false;
    if (rules.alwaysLeaveLoaded)
        return true;
    if ((rules.loadingProblem == ELoadingProblem::NoLoadingOrOrderWarehouse &&
         !HasFixedWarehouse(order)) ||
        rules.deliveryProblem == EDeliveryProblem::MixedLoads)
        return CollectionLookAhead(scope, steps, order);
    return false;
}

// The lines on board become the order's, distributed over the compartments when the trip's
// incompatibilities need them or the views do; with compartments checked, the load is placed in
// the tanks and an overload charged.
void LoadOrderOnBoard(TCheckScope& scope, const COrder& order)
{
    const TDecodeRules& rules = scope.problem.rules;
    TEstructurasOptimizacionTrevantor& workspace = scope.workspace;
    CTruckTrips& trips = scope.trips;
    TVehicleDay& day = scope.day;
    TVehicleLoadState& state = trips.loadState;
    const CTrailer* trailer = PairAt(scope.pairRow).GetTrailer();
    CTrailerGen* trailerState = workspace.TrailerStateOf(trailer);
    const bool platform = trailer && trailer->lowerDeckLength > 0;
    if (((rules.quantitiesControl && rules.compartments) || platform) && trailerState &&
        !order.plan.realTimeLoaded) {
        if (state.numberOfLoads > 0)
            TripLoadWarnings(scope, state.onBoardLines);
        state.onBoardLines.Clear();
        const bool mixBulk = trailer->mixBulk != 0;
        state.onBoardLines.LoadOrderLinesIntoTanks(order.lines, mixBulk);
        // What the day loads is what may not meet within the day.
        if (rules.incompatibilitiesPerDay) {
            scope.trip.dayLines.Edit().LoadOrderLinesIntoTanks(order.lines, mixBulk);
            scope.trip.loadedForDay = &order;
        }
    }
    if (!trailerState || !rules.quantitiesControl || !rules.compartments ||
        !(scope.detail || ModelContext().tripsIncompatibilities.IsLoaded()))
        return;
    float excess = 0;
    float freeCapacity = 0;
    const bool detail = scope.detail;
    const TTankLoadOptions loading{detail, rules.onlyOneProductOverload};
    int fits = LoadOrderInTanks(*trailerState, day.reducePercent, state.onBoardLines, loading,
                                excess, freeCapacity);
    bool clean = false;
    if (fits == TANKS_NO_FIT) {
        ClearUnfixedTankLoads(*trailerState);
        fits = LoadOrderInTanks(*trailerState, day.reducePercent, state.onBoardLines, loading,
                                excess, freeCapacity);
        clean = true;
    }
    ++day.compartmentLoadings;
    TTripLoadTotals loads;
    loads.delivered[0] = day.segmentDelivered;
    loads.collected[0] = day.segmentCollected;
    ChargeOverloadAndCopyTanks(workspace, *trailerState, excess, loads, detail ? &trips : nullptr);
    if (detail)
        if (CTrip* trip = trips.GetLastTrip())
            TripProductsText(*trip);
    if (clean)
        ChargeCleaning(scope);
}

// The site a delivery loads at: with stocks the first ranked warehouse that still holds its
// lines, without one the truck's base, then where the vehicle loaded last; -1 when stocks
// leave the order unserved.
int32_t DeliveryLoadingSite(TCheckScope& scope, const COrder& order)
{
    const TPlanningProblem& problem = scope.problem;
    const TDecodeRules& rules = problem.rules;
    CTruckTrips& trips = scope.trips;
    const int vehicle = scope.pairRow;
    bool stockOk = true;
    const CRemainingQuantities& stock = scope.workspace.warehouseStocks;
    const CRemainingQuantities* stocks = stock.GetCount() > 0 ? &stock : nullptr;
    const int32_t loading =
        LoadingSite(problem, order, vehicle, stocks, Slot(trips, VEHICLE_NODE), &stockOk);
    if (rules.controlStocks && !stockOk && !order.plan.assigned) {
        if (scope.detail)
            OptimiserPlanState().unassignedOrders.push_back(OrderIndexOf(scope, order));
        return -1;
    }
    if (rules.loadingProblem == ELoadingProblem::WarehouseFromList)
        Slot(trips, VEHICLE_TRIP_WAREHOUSE) = ListedIndex(problem, loading, order);
    const int32_t warehouse = loading >= 0 ? loading : problem.Pair(vehicle).baseSite;
    if (warehouse >= 0)
        return warehouse;
    return scope.day.currentSite >= 0 ? scope.day.currentSite : BaseOrNowhere(problem, vehicle);
}
} // namespace

int NeedsWarehouseVisit(TCheckScope& scope, IDecodingSteps& steps, const COrder& order)
{
    if (!scope.problem.rules.VisitsLoadingPoints())
        return JoinRefused(scope, steps, order, false) ? 1 : 0;
    return WarehouseDecision(scope, steps, order, false);
}

int NewTripDecision(TCheckScope& scope, IDecodingSteps& steps, const COrder& order)
{
    if (!scope.problem.rules.VisitsLoadingPoints())
        return JoinRefused(scope, steps, order, true) ? 1 : 0;
    return WarehouseDecision(scope, steps, order, true);
}

int32_t GoToWarehouseAndLoad(TCheckScope& scope, IDecodingSteps& steps, const COrder& order)
{
    const TPlanningProblem& problem = scope.problem;
    TVehicleDay& day = scope.day;
    const int vehicle = scope.pairRow;
    const int32_t base = BaseOrNowhere(problem, vehicle);
    const bool carried = CarryCollection(scope, steps, order);

    // A collection still on board is unloaded first.
    // A collection carried on takes what is on board along: no unload in between.
    if (!carried)
        UnloadLastCollection(scope, steps, false);
    day.pendingCollection = nullptr;
    RestBeforeLineCustomers(scope, order);
    day.returnFare = 0;

    int32_t warehouse = -1;
    if (!order.IsDelivery() && !carried) {
        if (day.lastDelivery || order.plan.kind == ORDER_COLLECTION_EXCLUSIVE)
            StartTrip(scope, steps, &order);
        warehouse = day.currentSite >= 0 ? day.currentSite : base;
    } else {
        if (order.IsDelivery()) {
            warehouse = DeliveryLoadingSite(scope, order);
            if (warehouse < 0)
                return -1;
        } else {
            const int32_t endBase = problem.Pair(vehicle).endBaseSite;
            warehouse = day.currentSite >= 0 && CollectionLookAhead(scope, steps, order)
                            ? day.currentSite
                            : (endBase >= 0 ? endBase : base);
        }
        VisitWarehouse(scope, steps, warehouse, order, {.dayCheck = true, .load = true});
        LoadOrderOnBoard(scope, order);
    }
    ++scope.trips.loadState.numberOfLoads;
    return warehouse;
}

void UnloadLastCollection(TCheckScope& scope, IDecodingSteps& steps, bool closing)
{
    TVehicleDay& day = scope.day;
    const COrder* pending = day.pendingCollection;
    if (!pending)
        return;
    // Taken off before the visit: a night slept on the way must not unload it again.
    day.pendingCollection = nullptr;
    CTruckTrips& trips = scope.trips;
    const int vehicle = scope.pairRow;
    TVehicleLoadState& state = trips.loadState;
    const int32_t start = state.currentTime;
    const TPlanningProblem& problem = scope.problem;
    const TDecodeRules& rules = problem.rules;
    const int32_t base = BaseOrNowhere(problem, vehicle);
    // A warehouse off the network is no place to drive to.
    const int32_t unloadAt = SiteOnNetwork(
        problem, LoadingSite(problem, *pending, vehicle, nullptr, Slot(trips, VEHICLE_NODE)));
    VisitWarehouse(scope, steps, unloadAt >= 0 ? unloadAt : base, *pending,
                   {.untimed = rules.teleporting, .noRules = true, .unloadOnly = true});
    MarkDriverOccupancy(scope, start);
    if (day.sameDayStart != kUnsetTime) {
        if (DayOf(day.sameDayStart) != DayOf(state.currentTime)) {
            const int32_t late = state.currentTime - day.sameDayStart;
            day.lateMinutes += late;
            scope.workspace.costTotals.AddFloat(COST_LATENESS_PENALTY,
                                                rules.penalties.GetPenalty(1, late));
            day.flags |= STOP_LATE;
            if (scope.detail)
                if (CStopPoint* stop = trips.GetLastTrip()->GetLastStopPoint();
                    stop && (stop->type == STOP_LOAD || stop->type == STOP_UNLOAD))
                    stop->validFlags |= STOP_LATE;
        }
        day.sameDayStart = kUnsetTime;
    }
    if (pending->plan.roundTrip)
        steps.DriveBackToCustomer(trips, vehicle, *pending);
    if (closing)
        Slot(trips, VEHICLE_CHANGE_MINUTE) = state.currentTime;
}

namespace {
// A vehicle that has loaded before is cleaned before this warehouse loads it again.
void CleanBeforeLoading(TCheckScope& scope, const TProblemSite& visited)
{
    TVehicleLoadState& state = scope.trips.loadState;
    if (scope.problem.rules.deliveryProblem != EDeliveryProblem::DeliveriesOnly ||
        state.numberOfLoads == 0 || visited.cleaningMinutes <= 0)
        return;
    const int index = AddStopPoint(scope, -1, STOP_CLEANING, kUnsetTime);
    state.currentTime += visited.cleaningMinutes;
    if (index >= 0) {
        CStopPoint& stop = scope.trips.GetLastTrip()->stops[static_cast<std::size_t>(index)];
        stop.place = visited.location;
        stop.end = state.currentTime;
    }
}

// A loading that finds every dock busy starts when one is free.
void WaitForDock(TCheckScope& scope, const COrder& order, int minutes)
{
    const TDecodeRules& rules = scope.problem.rules;
    if (!rules.controlDocks || !order.plan.considerDocks ||
        rules.loadingProblem == ELoadingProblem::OrderWarehouseWithoutLoadingVisit)
        return;
    TVehicleDay& day = scope.day;
    int32_t wait = 0;
    const int shift =
        BookDock(scope, day.loadingStart, wait, order, order.lines.header.totalQuantity, minutes);
    if (shift <= 0)
        return;
    day.loadingStart += shift;
    scope.trips.loadState.currentTime += shift;
    if (scope.detail)
        if (CStopPoint* stop = scope.trips.GetLastTrip()->GetLastStopPoint())
            stop->end += shift;
}

// The leg to the site, its stop, the wait for the site's window and the loading time.
void DriveAndLoad(TCheckScope& scope, IDecodingSteps& steps, int32_t site, const COrder& order,
                  const TWarehouseVisit& how, bool dayChanged)
{
    const TDecodeRules& rules = scope.problem.rules;
    CTruckTrips& trips = scope.trips;
    const TLocationData& place = *scope.problem.Site(site).location;
    const bool detail = scope.detail;
    const auto [minutes, km] =
        TravelTo(scope, steps, place, {.untimed = how.untimed, .noRules = how.noRules});
    if (detail)
        SetLastStopPoint(trips, !order.IsDelivery() && !how.load ? STOP_UNLOAD : STOP_LOAD, &order);
    // What the vehicle does for a load already on board is shown apart.
    if (detail && order.plan.realTimeLoaded) {
        trips.totals.realTimeDrivingMinutes += minutes;
        trips.totals.realTimeKm += km;
    }
    if (how.load)
        steps.AccountEmptyLeg(trips, scope.pairRow, km);
    scope.day.justLoaded = 1;

    if (rules.loadingProblem != ELoadingProblem::VehicleDepot) {
        int32_t lower = -1;
        int32_t upper = -1;
        if (!order.IsDelivery() && HasLoadPair(order)) {
            lower = order.plan.assignedLoadingWindow.start;
            upper = order.plan.assignedLoadingWindow.end;
        }
        WaitForWindowDays(scope, steps, order, place,
                          WindowTableOf(scope.problem, scope.problem.Site(site)),
                          order.plan.assignedLoadingWindow, {true, dayChanged, lower, upper});
    }
    if (how.unloadOnly)
        return;
    const int loading =
        LoadingMinutes(scope, site, order,
                       {.unload = rules.firstTripPreloaded == EFirstTripPreloaded::UnloadSpeed});
    if (detail && order.plan.realTimeLoaded)
        trips.totals.realTimeWorkingMinutes += loading;
    WaitForDock(scope, order, loading);
}
} // namespace

void VisitWarehouse(TCheckScope& scope, IDecodingSteps& steps, int32_t site, const COrder& order,
                    const TWarehouseVisit& how)
{
    const TPlanningProblem& problem = scope.problem;
    const TDecodeRules& rules = problem.rules;
    const TProblemSite& visited = problem.Site(site);
    TVehicleDay& day = scope.day;
    TVehicleLoadState& state = scope.trips.loadState;
    ++day.visits;
    day.currentSite = site;
    bool dayChanged = DriverDayOff(scope, steps);
    if (how.dayCheck && !how.noRules)
        dayChanged = DayChangeForOrder(scope, steps, &order) != 0 || dayChanged;
    if ((order.IsDelivery() || how.load) && !dayChanged)
        StartTrip(scope, steps, &order);
    if (!how.unloadOnly)
        day.reducePercent = order.wareHouse->capacityReducePercent;
    CleanBeforeLoading(scope, visited);

    // A plan that follows the real clock loads nobody before its start, unless the load or
    // the service already happened.
    const int32_t planStart = OptimiserPlanState().startMinute;
    if (planStart >= 1 && planStart < kMinutesPerDay && state.currentTime < planStart &&
        !order.plan.realTimeServed && !order.plan.realTimeLoaded)
        SetClockAndStop(scope, planStart);

    // The first load of a preloaded vehicle is already on board.
    const bool preloaded = rules.firstTripPreloaded == EFirstTripPreloaded::OnBoard &&
                           state.numberOfLoads == 0 && order.plan.kind != ORDER_COLLECTION_LOOSE &&
                           !how.unloadOnly;
    if (!preloaded)
        DriveAndLoad(scope, steps, site, order, how, dayChanged);
    int none = 0;
    TakeLunch(scope, steps, none, {.place = visited.location, .order = &order});
}

int LoadingMinutes(TCheckScope& scope, int32_t site, const COrder& order, const TLoadingTime& how)
{
    const TDecodeRules& rules = scope.problem.rules;
    TVehicleDay& day = scope.day;
    CTruckTrips& trips = scope.trips;
    TVehicleLoadState& state = trips.loadState;
    const CLorryDriver& pair = PairAt(scope.pairRow);
    const CTrailer* trailer = pair.GetTrailer();
    const TProblemSite& place = scope.problem.Site(site);

    int e = 0;
    int32_t untilLastEnd = 0;
    int32_t beforeOpening = 0;
    day.dockShift = 0;
    if (how.skip) {
        e = 0;
    } else if (HasLoadPair(order)) {
        e = order.plan.assignedLoadingWindow.end - order.plan.assignedLoadingWindow.start;
    } else {
        if (order.plan.windowIsArrivalAndLeave && place.windowCount > 0 &&
            state.currentTime < place.lastEnd) {
            untilLastEnd = place.lastEnd - state.currentTime;
            // A window opening within half an hour is waited for at the wheel.
            if (place.firstStart > state.currentTime &&
                place.firstStart - state.currentTime <= 30) {
                beforeOpening = place.firstStart - state.currentTime;
                day.drivingMinutes += beforeOpening;
                day.drivingSinceRest += beforeOpening;
            }
        }
        e = place.serviceMinutes;
        // A warehouse with fixed loading times per hour finishes at its own minute.
        const CWareHouses& wareHouses = ModelContext().wareHouses;
        const int index = order.plan.warehouseIndex;
        if (rules.loadingProblem == ELoadingProblem::WarehouseFromList && index >= 0 &&
            index < wareHouses.GetSize() && wareHouses[index]->HasFixedTimeTables()) {
            const int32_t m = VisitMinuteOfDay(state.currentTime);
            e = wareHouses[index]->GetFinishOfArrival(m) - m;
            day.dockShift = e;
        }
        e += untilLastEnd;
        e += QuantityMinutes(rules, trailer, order, how.unload);
        if (!(rules.alwaysLeaveLoaded && state.numberOfLoads == 0) && trailer) {
            const int group = order.plan.unloadSpeedIndex;
            if (group >= 0 && group < trailer->minimumLoadingTimes.GetSize())
                e = std::max(e, static_cast<int>(trailer->minimumLoadingTimes[group]));
        }
    }
    if (rules.abilityScalesLoading) {
        const CTruck* truck = pair.GetTruck();
        e -= static_cast<int>(((truck ? truck->ability : 1.0f) - 1.0f) * static_cast<float>(e));
    }
    if (scope.detail)
        if (CTrip* trip = trips.GetLastTrip())
            if (CStopPoint* stop = trip->GetLastStopPoint())
                stop->end = stop->start + e;
    // A full truck's loading is timed from its end.
    day.loadingStart = state.currentTime + (rules.fullTruckLoadingTime ? e : 0);
    state.currentTime += e;
    if (rules.restAtWarehouse)
        CountDrivingRest(day, e - beforeOpening);
    return e;
}

void StartTrip(TCheckScope& scope, IDecodingSteps& steps, const COrder* order)
{
    CTruckTrips& trips = scope.trips;
    const int vehicle = scope.pairRow;
    const CLorryDriver& pair = PairAt(vehicle);
    TVehicleDay& day = scope.day;
    if (pair.fictitious) {
        steps.CloseTrip(trips, vehicle);
        const int32_t idle = trips.loadState.currentTime - day.departureMinute;
        day.idleMinutes += std::max(idle, 0);
        StartDay(scope);
    } else if (day.tripCustomers > 0) {
        CloseTripSegment(scope, order,
                         day.returnFare != 0 ? ESegmentEnd::HeadsHome : ESegmentEnd::GoesOn);
    }
    if (scope.detail) {
        CTrip* trip = trips.GetLastTrip();
        const bool used =
            trip && (trip->GetStopCount() > 1 ||
                     (trip->GetStopCount() == 1 && trip->stops.front().type != STOP_SLEEPING));
        if (!trip || (used && day.tripCustomers > 0))
            trips.AddTrip();
    }
    if (pair.fictitious)
        ReturnToDepot(scope, steps);
    day.tripCustomers = 0;
}

bool SleepThenLoad(TCheckScope& scope, IDecodingSteps& steps, const COrder& order, int dayNumber)
{
    steps.CloseTrip(scope.trips, scope.pairRow);
    SleepUntilDay(scope, steps, dayNumber);
    return LoadAgain(scope, steps, order);
}

bool LoadAgain(TCheckScope& scope, IDecodingSteps& steps, const COrder& order)
{
    const TDecodeRules& rules = scope.problem.rules;
    if (!rules.Loads() || Slot(scope.trips, VEHICLE_NODE) < 0)
        return true;
    // The order's decision was taken before the break: asked again, it counts nothing twice.
    if ((!HasFixedWarehouse(order) ||
         rules.loadingProblem == ELoadingProblem::OrderWarehouseWithoutLoadingVisit) &&
        NewTripDecision(scope, steps, order) == 0)
        return true;
    return GoToWarehouseAndLoad(scope, steps, order) >= 0;
}

int BookDock(TCheckScope& scope, int32_t start, int32_t& wait, const COrder& order, float quantity,
             int duration)
{
    const ELoadingProblem loading = scope.problem.rules.loadingProblem;
    if (loading < ELoadingProblem::OrderWarehouse || order.plan.kind == ORDER_COLLECTION_LOOSE ||
        order.plan.kind == ORDER_DELIVERY_LOOSE)
        return 0;
    CWareHousesData& docks = scope.workspace.wareHouses;
    const int entry = loading == ELoadingProblem::WarehouseFromList
                          ? order.plan.warehouseIndex
                          : order.wareHouse->dockDataIndex;
    if (entry < 0 || entry >= docks.GetSize() || docks[entry]->GetSlotCount() == 0)
        return 0;
    // The slots are one day's: a loading on a later day, or before the plan's day, books the
    // slots of its minute of the day.
    int32_t shift = 0;
    docks[entry]->FindAndTakeSlots(VisitMinuteOfDay(start + wait), duration, shift,
                                   static_cast<int>(std::lround(quantity)));
    wait += shift;
    return shift;
}
