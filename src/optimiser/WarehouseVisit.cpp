// Between customers a vehicle goes to warehouses: the decision whether an order needs a visit,
// the visit itself with its wait and loading time, and the start of a trip.

#include "KLV/Utils.h"
#include "model/ModelContext.h"
#include "optimiser/CapacityCheck.h"
#include "optimiser/PairAccess.h"
#include "optimiser/PlanState.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TankLoading.h"
#include "optimiser/TravelMinutes.h"
#include "optimiser/TrevantorGen.h"
#include "optimiser/TripChecks.h"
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

// The minutes a quantity takes at a warehouse: a collection unloaded at its load group's
// speed (a zero speed takes the lines' own minutes) or the trailer's, anything else at the
// trailer's loading speed, else a full trailer at the warehouse's speed for the product when
// asked, else the lines' loading minutes at the order's warehouse.
int QuantityMinutes(const CTrailer* trailer, const COrder& order, bool unload)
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
    if (PlanningProblem().rules.fullTruckLoadingTime && trailer && order.lines.GetSize() > 0 &&
        index >= 0 && index < wareHouses.GetSize()) {
        const COrderLine& line = *order.lines[0];
        const float speed = wareHouses[index]->GetProductSpeed(line.productIndex);
        float full = trailer->capacity[0];
        if (line.factor > 0.0f)
            full /= line.factor;
        if (trailer->capacity[1] > 0.0f)
            full = std::min(full, trailer->capacity[1]);
        if (speed > 0.0f)
            return static_cast<int>(full / speed);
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

int CTrevantorGen::NeedsWarehouseVisit(CTruckTrips& trips, int vehicle, const COrder& order)
{
    return WarehouseDecision(trips, vehicle, order, false);
}

int CTrevantorGen::NewTripDecision(CTruckTrips& trips, int vehicle, const COrder& order)
{
    return WarehouseDecision(trips, vehicle, order, true);
}

int CTrevantorGen::WarehouseDecision(CTruckTrips& trips, int vehicle, const COrder& order,
                                     bool query)
{
    const TDecodeRules& rules = PlanningProblem().rules;
    const TVehicleDay& day = Day(trips);
    const COrder* last = OrderAtIndex(Slot(trips, VEHICLE_LAST_ORDER));
    // An order refused for the current trip opens one; one bound to an earlier trip than the
    // vehicle's last order costs the same-vehicle bonus.
    auto refused = [&] {
        if (query)
            return AdmissionRefuses(trips, vehicle, order);
        if (CanJoinTrip(trips, vehicle, order) == 0)
            return false;
        if (last && last->plan.assignedTrip > 0 && order.plan.assignedTrip > 0 &&
            order.plan.assignedTrip < last->plan.assignedTrip)
            Workspace().costTotals.AddFloat(COST_SAME_VEHICLE_PREMIUM, -1.0f);
        return true;
    };
    if (!rules.VisitsLoadingPoints())
        return refused() ? 1 : 0;
    if (rules.loadingProblem == ELoadingProblem::NoLoadingOrOrderWarehouse &&
        !HasFixedWarehouse(order))
        return 0;

    int r = 1;
    const CTrailer* trailer = PairAt(vehicle).GetTrailer();
    if (trailer && trailer->sweeper && trailer->lowerDeckLength > 0) {
        CRejections& rejections = ModelContext().rejectionModel;
        if (rejections.MatricesExist() &&
            (rejections.GetRejectionMask(order.plan.index, vehicle, false, false) &
             REJECT_NO_FIT) != 0)
            r = 3;
    }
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
        TCheckScope scope{PlanningProblem(),  Workspace(), trips,
                          Admission(trips),   Day(trips),  vehicle,
                          evaluationMode == 0};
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

bool CTrevantorGen::CarryCollection(CTruckTrips& trips, const COrder& order)
{
    const TDecodeRules& rules = PlanningProblem().rules;
    if (!IsCollection(order))
        return false;
    if (rules.alwaysLeaveLoaded)
        return true;
    if ((rules.loadingProblem == ELoadingProblem::NoLoadingOrOrderWarehouse &&
         !HasFixedWarehouse(order)) ||
        rules.deliveryProblem == EDeliveryProblem::MixedLoads)
        return CollectionLookAhead(trips, order);
    return false;
}

bool CTrevantorGen::CollectionLookAhead(CTruckTrips& trips, const COrder& order)
{
    const TDecodeRules& rules = PlanningProblem().rules;
    const int pairs = Resources().pairs.GetSize();
    const unsigned short* items = GetItems();
    const int weekDay = std::max(trips.loadState.dayOfWeek, 1);
    const CTimeTable& own = order.customer.location.openingHours;
    const int32_t day = DayOf(
        own.GetStartMinute(DayOf(trips.loadState.currentTime), true, UnsetDay, UnsetDay, weekDay));
    // The orders that follow on this vehicle, up to the next separator: the first that opens
    // on a later day, or loads elsewhere, refuses.
    bool carried = true;
    int i = position + 1;
    for (; i < GetLength() && items[i] >= pairs; ++i) {
        const COrder* next = OrderOfItem(items[i]);
        if (!next)
            continue;
        const CTimeTable& table = next->customer.location.openingHours;
        if (DayOf(table.GetStartMinute(DayOf(trips.loadState.currentTime), true, UnsetDay, UnsetDay,
                                       weekDay)) > day ||
            LoadingNode(rules, *next) != LoadingNode(rules, order)) {
            carried = false;
            break;
        }
    }
    m_readAheadTo = std::max(m_readAheadTo, i);
    return carried;
}

int32_t CTrevantorGen::GoToWarehouseAndLoad(CTruckTrips& trips, int vehicle, const COrder& order)
{
    const TPlanningProblem& problem = PlanningProblem();
    const TDecodeRules& rules = problem.rules;
    TEstructurasOptimizacionTrevantor& workspace = Workspace();
    TVehicleDay& day = Day(trips);
    TVehicleLoadState& state = trips.loadState;
    const CLorryDriver& pair = PairAt(vehicle);
    const int32_t base = BaseOrNowhere(problem, vehicle);
    const bool carried = CarryCollection(trips, order);

    // A collection still on board is unloaded first.
    // A collection carried on takes what is on board along: no unload in between.
    if (!carried)
        UnloadLastCollection(trips, vehicle, false);
    day.pendingCollection = nullptr;
    RestBeforeLineCustomers(trips, vehicle, order);
    day.returnFare = 0;

    int32_t warehouse = -1;
    if (!order.IsDelivery() && !carried) {
        if (day.lastDelivery || order.plan.kind == ORDER_COLLECTION_EXCLUSIVE)
            StartTrip(trips, vehicle, &order);
        warehouse = day.currentSite >= 0 ? day.currentSite : base;
    } else {
        if (order.IsDelivery()) {
            bool stockOk = true;
            // With stocks, the choice takes the first ranked warehouse that still holds the
            // order's lines.
            const CRemainingQuantities* stocks =
                workspace.warehouseStocks.GetCount() > 0 ? &workspace.warehouseStocks : nullptr;
            const int32_t loading =
                LoadingSite(problem, order, vehicle, stocks, Slot(trips, VEHICLE_NODE), &stockOk);
            if (rules.controlStocks && !stockOk && !order.plan.assigned) {
                if (evaluationMode == 0)
                    OptimiserPlanState().unassignedOrders.push_back(order.plan.index);
                return -1;
            }
            if (rules.loadingProblem == ELoadingProblem::WarehouseFromList)
                Slot(trips, VEHICLE_TRIP_WAREHOUSE) = ListedIndex(problem, loading, order);
            // Without a loading site the truck's base, then where the vehicle loaded last.
            warehouse = loading >= 0 ? loading : problem.Pair(vehicle).baseSite;
            if (warehouse < 0)
                warehouse = day.currentSite >= 0 ? day.currentSite : base;
        } else {
            const int32_t endBase = problem.Pair(vehicle).endBaseSite;
            warehouse = day.currentSite >= 0 && CollectionLookAhead(trips, order)
                            ? day.currentSite
                            : (endBase >= 0 ? endBase : base);
        }
        VisitWarehouse(trips, vehicle, warehouse, order, {.dayCheck = true, .load = true});

        // The lines on board are the order's, distributed over the compartments when the
        // trip's incompatibilities need them or the views do.
        CTrailerGen* trailerState = workspace.TrailerStateOf(pair.GetTrailer());
        const bool platform = pair.GetTrailer() && pair.GetTrailer()->lowerDeckLength > 0;
        if (((rules.quantitiesControl && rules.compartments) || platform) && trailerState &&
            !order.plan.realTimeLoaded) {
            if (state.numberOfLoads > 0)
                CheckTripLoad(trips, vehicle);
            state.onBoardLines.Clear();
            const bool mixBulk = pair.GetTrailer()->mixBulk != 0;
            state.onBoardLines.LoadOrderLinesIntoTanks(order.lines, mixBulk);
            // What the day loads is what may not meet within the day.
            if (rules.incompatibilitiesPerDay) {
                TTripAdmission& admission = Admission(trips);
                admission.dayLines.LoadOrderLinesIntoTanks(order.lines, mixBulk);
                admission.loadedForDay = &order;
            }
        }
        if (trailerState && rules.quantitiesControl && rules.compartments &&
            (evaluationMode == 0 || ModelContext().tripsIncompatibilities.IsLoaded())) {
            float excess = 0;
            float freeCapacity = 0;
            const bool detail = evaluationMode == 0;
            const TTankLoadOptions loading{detail, rules.onlyOneProductOverload};
            int fits = LoadOrderInTanks(*trailerState, day.reducePercent, state.onBoardLines,
                                        loading, excess, freeCapacity);
            bool clean = false;
            if (fits == TANKS_NO_FIT) {
                ClearUnfixedTankLoads(*trailerState);
                fits = LoadOrderInTanks(*trailerState, day.reducePercent, state.onBoardLines,
                                        loading, excess, freeCapacity);
                clean = true;
            }
            ++day.compartmentLoadings;
            TTripLoadTotals loads;
            loads.delivered[0] = day.segmentDelivered;
            loads.collected[0] = day.segmentCollected;
            ChargeOverloadAndCopyTanks(workspace, *trailerState, excess, loads,
                                       detail ? &trips : nullptr);
            if (detail)
                if (CTrip* trip = trips.GetLastTrip())
                    TripProductsText(*trip);
            if (clean)
                ChargeCleaning(trips);
        }
    }
    ++state.numberOfLoads;
    return warehouse;
}

void CTrevantorGen::UnloadLastCollection(CTruckTrips& trips, int vehicle, bool closing)
{
    TVehicleDay& day = Day(trips);
    const COrder* pending = day.pendingCollection;
    if (!pending)
        return;
    // Taken off before the visit: a night slept on the way must not unload it again.
    day.pendingCollection = nullptr;
    TVehicleLoadState& state = trips.loadState;
    const int32_t start = state.currentTime;
    const TPlanningProblem& problem = PlanningProblem();
    const int32_t base = BaseOrNowhere(problem, vehicle);
    // A warehouse off the network is no place to drive to.
    const int32_t unloadAt = SiteOnNetwork(
        problem, LoadingSite(problem, *pending, vehicle, nullptr, Slot(trips, VEHICLE_NODE)));
    VisitWarehouse(
        trips, vehicle, unloadAt >= 0 ? unloadAt : base, *pending,
        {.untimed = PlanningProblem().rules.teleporting, .noRules = true, .unloadOnly = true});
    MarkDriverOccupancy(trips, vehicle, start);
    if (day.sameDayStart != kUnsetTime) {
        if (DayOf(day.sameDayStart) != DayOf(state.currentTime)) {
            const int32_t late = state.currentTime - day.sameDayStart;
            day.lateMinutes += late;
            Workspace().costTotals.AddFloat(COST_LATENESS_PENALTY,
                                            PlanningProblem().rules.penalties.GetPenalty(1, late));
            day.flags |= STOP_LATE;
            if (evaluationMode == 0)
                if (CStopPoint* stop = trips.GetLastTrip()->GetLastStopPoint();
                    stop && (stop->type == STOP_LOAD || stop->type == STOP_UNLOAD))
                    stop->validFlags |= STOP_LATE;
        }
        day.sameDayStart = kUnsetTime;
    }
    if (pending->plan.roundTrip) {
        int reference = -1;
        ServeAtCustomer(trips, vehicle, *pending, reference, true);
    }
    if (closing)
        Slot(trips, VEHICLE_CHANGE_MINUTE) = state.currentTime;
}

void CTrevantorGen::VisitWarehouse(CTruckTrips& trips, int vehicle, int32_t site,
                                   const COrder& order, const TWarehouseVisit& how)
{
    const bool load = how.load;
    const bool unloadOnly = how.unloadOnly;
    const TPlanningProblem& problem = PlanningProblem();
    const TDecodeRules& rules = problem.rules;
    const TProblemSite& visited = problem.Site(site);
    const TLocationData& place = *visited.location;
    TVehicleDay& day = Day(trips);
    TVehicleLoadState& state = trips.loadState;
    ++day.visits;
    day.currentSite = site;
    bool dayChanged = DriverDayOff(trips, vehicle);
    if (how.dayCheck && !how.noRules)
        dayChanged = DayChangeForOrder(trips, vehicle, &order) != 0 || dayChanged;
    if ((order.IsDelivery() || load) && !dayChanged)
        StartTrip(trips, vehicle, &order);
    if (!unloadOnly)
        day.reducePercent = order.wareHouse.capacityReducePercent;
    // A vehicle that has loaded before is cleaned before this warehouse loads it again.
    if (rules.deliveryProblem == EDeliveryProblem::DeliveriesOnly && state.numberOfLoads > 0 &&
        visited.cleaningMinutes > 0) {
        const int index = AddStopPoint(trips, vehicle, -1, STOP_CLEANING, kUnsetTime);
        state.currentTime += visited.cleaningMinutes;
        if (index >= 0) {
            CStopPoint& stop = trips.GetLastTrip()->stops[static_cast<std::size_t>(index)];
            stop.place = &place;
            stop.end = state.currentTime;
        }
    }

    // A plan that follows the real clock loads nobody before its start, unless the load or
    // the service already happened.
    const int32_t planStart = OptimiserPlanState().startMinute;
    if (planStart >= 1 && planStart < kMinutesPerDay && state.currentTime < planStart &&
        !order.plan.realTimeServed && !order.plan.realTimeLoaded)
        SetClockAndStop(trips, vehicle, planStart);

    // The first load of a preloaded vehicle is already on board.
    const bool preloaded = rules.firstTripPreloaded == EFirstTripPreloaded::OnBoard &&
                           state.numberOfLoads == 0 && order.plan.kind != ORDER_COLLECTION_LOOSE &&
                           !unloadOnly;
    if (!preloaded) {
        const auto [minutes, km] =
            TravelTo(place, trips, vehicle, {.untimed = how.untimed, .noRules = how.noRules});
        SetLastStopPoint(trips, !order.IsDelivery() && !load ? STOP_UNLOAD : STOP_LOAD, &order);
        // What the vehicle does for a load already on board is shown apart.
        if (evaluationMode == 0 && order.plan.realTimeLoaded) {
            trips.totals.realTimeDrivingMinutes += minutes;
            trips.totals.realTimeKm += km;
        }
        if (load)
            AccountEmptyLeg(trips, vehicle, km);
        day.justLoaded = 1;

        if (rules.loadingProblem != ELoadingProblem::VehicleDepot) {
            int32_t lower = -1;
            int32_t upper = -1;
            if (!order.IsDelivery() && HasLoadPair(order)) {
                lower = order.plan.assignedLoadingWindow.start;
                upper = order.plan.assignedLoadingWindow.end;
            }
            WaitForWindowDays(trips, vehicle, order, place, order.plan.assignedLoadingWindow, true,
                              dayChanged, lower, upper);
        }
        if (!unloadOnly) {
            const int minutes =
                LoadingMinutes(trips, vehicle, site, order,
                               rules.firstTripPreloaded == EFirstTripPreloaded::UnloadSpeed, false);
            if (evaluationMode == 0 && order.plan.realTimeLoaded)
                trips.totals.realTimeWorkingMinutes += minutes;
            // A loading that finds every dock busy starts when one is free.
            if (rules.controlDocks && order.plan.considerDocks &&
                rules.loadingProblem != ELoadingProblem::OrderWarehouseWithoutLoadingVisit) {
                int32_t wait = 0;
                const int shift = BookDock(day.loadingStart, wait, order,
                                           order.lines.header.totalQuantity, minutes);
                if (shift > 0) {
                    day.loadingStart += shift;
                    state.currentTime += shift;
                    if (evaluationMode == 0)
                        if (CStopPoint* stop = trips.GetLastTrip()->GetLastStopPoint())
                            stop->end += shift;
                }
            }
        }
    }
    int none = 0;
    TakeLunch(trips, vehicle, none, false, &place, nullptr, false, &order);
}

int CTrevantorGen::LoadingMinutes(CTruckTrips& trips, int vehicle, int32_t site,
                                  const COrder& order, bool unload, bool skip)
{
    const TDecodeRules& rules = PlanningProblem().rules;
    TVehicleDay& day = Day(trips);
    TVehicleLoadState& state = trips.loadState;
    const CLorryDriver& pair = PairAt(vehicle);
    const CTrailer* trailer = pair.GetTrailer();
    const TProblemSite& place = PlanningProblem().Site(site);

    int e = 0;
    int32_t untilLastEnd = 0;
    int32_t beforeOpening = 0;
    day.dockShift = 0;
    if (skip) {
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
        e += QuantityMinutes(trailer, order, unload);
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
    if (evaluationMode == 0)
        if (CTrip* trip = trips.GetLastTrip())
            if (CStopPoint* stop = trip->GetLastStopPoint())
                stop->end = stop->start + e;
    // A full truck's loading is timed from its end.
    day.loadingStart = state.currentTime + (rules.fullTruckLoadingTime ? e : 0);
    state.currentTime += e;
    if (rules.restAtWarehouse)
        CountDrivingRest(trips, e - beforeOpening);
    return e;
}

void CTrevantorGen::StartTrip(CTruckTrips& trips, int vehicle, const COrder* order)
{
    const CLorryDriver& pair = PairAt(vehicle);
    TVehicleDay& day = Day(trips);
    if (pair.fictitious) {
        CloseTrip(trips, vehicle);
        const int32_t idle = trips.loadState.currentTime - day.departureMinute;
        day.idleMinutes += std::max(idle, 0);
        StartDay(trips, vehicle);
    } else if (day.tripCustomers > 0) {
        CloseTripSegment(trips, vehicle, order, day.returnFare != 0, -1);
    }
    if (evaluationMode == 0) {
        CTrip* trip = trips.GetLastTrip();
        const bool used =
            trip && (trip->GetStopCount() > 1 ||
                     (trip->GetStopCount() == 1 && trip->stops.front().type != STOP_SLEEPING));
        if (!trip || (used && day.tripCustomers > 0))
            trips.AddTrip();
    }
    if (pair.fictitious)
        ReturnToDepot(trips, vehicle);
    day.tripCustomers = 0;
}

bool CTrevantorGen::SleepThenLoad(CTruckTrips& trips, int vehicle, const COrder& order,
                                  int dayNumber)
{
    CloseTrip(trips, vehicle);
    SleepUntilDay(trips, vehicle, dayNumber);
    return LoadAgain(trips, vehicle, order);
}

bool CTrevantorGen::LoadAgain(CTruckTrips& trips, int vehicle, const COrder& order)
{
    const TDecodeRules& rules = PlanningProblem().rules;
    if (!rules.Loads() || Slot(trips, VEHICLE_NODE) < 0)
        return true;
    // The order's decision was taken before the break: asked again, it counts nothing twice.
    if ((!HasFixedWarehouse(order) ||
         rules.loadingProblem == ELoadingProblem::OrderWarehouseWithoutLoadingVisit) &&
        NewTripDecision(trips, vehicle, order) == 0)
        return true;
    return GoToWarehouseAndLoad(trips, vehicle, order) >= 0;
}

int CTrevantorGen::BookDock(int32_t start, int32_t& wait, const COrder& order, float quantity,
                            int duration)
{
    const ELoadingProblem loading = PlanningProblem().rules.loadingProblem;
    if (loading < ELoadingProblem::OrderWarehouse || order.plan.kind == ORDER_COLLECTION_LOOSE ||
        order.plan.kind == ORDER_DELIVERY_LOOSE)
        return 0;
    CWareHousesData& docks = Workspace().wareHouses;
    const int entry = loading == ELoadingProblem::WarehouseFromList ? order.plan.warehouseIndex
                                                                    : order.wareHouse.dockDataIndex;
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

void CTrevantorGen::ResetGeneWorkspace()
{
    // Swapped with empty ones, so that their storage goes too.
    std::vector<TMovedOrder>().swap(movedOrders);
    std::vector<int>().swap(groupRows);
    std::vector<int>().swap(blockStarts);
    std::vector<int>().swap(blockEnds);
    std::vector<int>().swap(rowsInOrder);
    Workspace().Reset();
}
