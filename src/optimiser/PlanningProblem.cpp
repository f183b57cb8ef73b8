/*
 * Flattens the model's orders, warehouses and vehicle pairs, with the user's parameters, into one
 * record of plain arrays that the decoding reads. BuildPlanningProblem runs the steps in a fixed
 * order: rules first, then warehouses, then orders, then pairs, because each later step reads what
 * the earlier ones stored. Opening hours, order lines, places and sites live in shared arrays, and
 * the records refer to them by index or by half-open range. Records also keep pointers to the
 * model's orders and locations, so the problem must be rebuilt when those objects move or go.
 * Between rebuilds, the rules and one order's assignment can be refreshed on their own, and
 * LoadingSite answers the warehouse choice that depends on the vehicle.
 */
#include "optimiser/PlanningProblem.h"

#include "model/ModelContext.h"
#include "model/Resources.h"
#include "model/Trip.h"
#include "model/WareHouses.h"
#include "params/Parameters.h"

#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

namespace {

// Numbers the places' strings while the problem is built.
struct TPlaceNumbering
{
    // The key is node, id and name together, so two places at one node with different names count
    // as different customers.
    std::map<std::tuple<int32_t, std::string, std::string>, int32_t> customers;
    std::unordered_map<std::string, int32_t> ids;
    std::unordered_map<std::string, int32_t> cities;

    // The size is read before the insertion, so a new text takes the next free number and a known
    // one keeps its own: the texts A, B, A give 0, 1, 0. Numbers come from the order of first
    // appearance and can be compared within one build only.
    static int32_t Number(std::unordered_map<std::string, int32_t>& numbers,
                          const std::string& text)
    {
        return numbers.try_emplace(text, static_cast<int32_t>(numbers.size())).first->second;
    }
    // Each call appends a place, even for a customer met before. Equal places are recognised by
    // their equal customer, id and city numbers, not by the index returned.
    int32_t Add(std::vector<TProblemPlace>& places, const TLocationData& location)
    {
        TProblemPlace place;
        place.node = location.nodeIndex;
        place.customer = customers
                             .try_emplace({location.nodeIndex, location.id, location.name},
                                          static_cast<int32_t>(customers.size()))
                             .first->second;
        // Places without an id share -1, which no real id can get because the numbers start at 0.
        place.id = location.id.empty() ? -1 : Number(ids, location.id);
        place.city = Number(cities, location.city);
        place.windowCount = location.openingHours.GetSize();
        place.firstStart = location.openingHours.GetFirstStart();
        place.lastEnd = location.openingHours.GetLastEnd();
        place.parkingMinutes = location.parkingMinutes;
        place.codeIndex = location.codeIndex;
        places.push_back(place);
        return static_cast<int32_t>(places.size() - 1);
    }
};

TMinuteSpan SpanOf(const CTimeWindow& window)
{
    return {window.start, window.end};
}

// Returns the half-open range the table's windows take up in the flat array: with 5 windows there
// already, a table of 2 gives 5 to 7. Indexes stay right when the array grows and moves, where
// pointers would not. An empty table gives a range whose begin equals its end.
TIndexRange AppendWindows(std::vector<CTimeWindow>& windows, const CTimeTable& table)
{
    TIndexRange range;
    range.begin = static_cast<uint32_t>(windows.size());
    for (int i = 0; i < table.GetSize(); ++i)
        windows.push_back(table[i]);
    range.end = static_cast<uint32_t>(windows.size());
    return range;
}

// The time table's windows appended to the flat array, its days and week-day mask.
template <typename Holder>
void SetHours(Holder& holder, std::vector<CTimeWindow>& windows, const CTimeTable& table)
{
    holder.windows = AppendWindows(windows, table);
    holder.firstDay = table.firstDay;
    holder.lastDay = table.lastDay;
    holder.weekDayMask = table.weekDayMask;
}

// One site per place object: a place reached twice (a truck's base shared by its pairs) keeps
// its first number, so that comparing sites is comparing places.
struct TSiteNumbering
{
    // Keyed by the object's address, so two locations with equal contents are still two sites. The
    // locations must stay where they are while the numbering is in use.
    std::unordered_map<const TLocationData*, int32_t> numbers;

    int32_t Add(TPlanningProblem& problem, const TLocationData& location)
    {
        // The number offered is the size of the sites before the append, which is the index Append
        // then fills. Both steps must stay together, with nothing added to the sites between them.
        const auto [at, added] =
            numbers.try_emplace(&location, static_cast<int32_t>(problem.sites.size()));
        if (added)
            Append(problem, location);
        return at->second;
    }
    // An order's warehouse copy is a place of its own, though orders with equal copies share
    // the copy's storage.
    static int32_t AddOwn(TPlanningProblem& problem, const TLocationData& location)
    {
        // The address is left out of the numbering on purpose: with shared storage a look-up would
        // give two orders the same site.
        Append(problem, location);
        return static_cast<int32_t>(problem.sites.size()) - 1;
    }

  private:
    static void Append(TPlanningProblem& problem, const TLocationData& location)
    {
        const CTimeTable& hours = location.openingHours;
        // The reference holds through SetHours because that call grows the windows, not the sites.
        TProblemSite& site = problem.sites.emplace_back();
        site.node = location.nodeIndex;
        site.serviceMinutes = location.serviceMinutes;
        site.cleaningMinutes = location.cleaningMinutes;
        site.windowCount = hours.GetSize();
        site.firstStart = hours.GetFirstStart();
        site.lastEnd = hours.GetLastEnd();
        // The site keeps the address of the location, not a copy, so the location must outlive the
        // problem.
        site.location = &location;
        SetHours(site, problem.windows, hours);
    }
};

// What the planner's assignment and switches make of the order: a hand assignment changes these
// alone.
void SetPlannerState(TProblemOrder& result, const COrder& order)
{
    result.deactivated = order.plan.deactivated != 0;
    result.fixed = IsFullyAssigned(order);
    result.assignedPairRow = order.plan.assignedPairRow;
    result.assignedTrip = order.plan.assignedTrip;
    result.assigned = order.plan.assigned;
    result.assignedSubtrip = order.plan.assignedSubtrip;
    // Asked with false here, without regard to the rule on future orders; MayBeLeftOut asks the
    // same question with that rule's value.
    result.mayBeLeftOut = order.CanBeLeftUnserved(false);
}

// Copies the order into a flat record and appends its lines, places and windows to the problem as
// it goes. The rules must already be resolved, because the served and loading nodes depend on
// them. The two sites are not set here: the caller adds ownSite and then calls SetLoadingSite.
TProblemOrder OrderOf(const COrder& order, TPlanningProblem& problem, TPlaceNumbering& numbering)
{
    TProblemOrder result;
    const TLocationData& customer = order.customer.location;
    result.node = customer.nodeIndex;
    result.place = numbering.Add(problem.places, customer);
    result.servedNode = ServedNode(problem.rules, order);
    result.kind = order.plan.kind;
    result.serviceMinutes = customer.serviceMinutes;
    result.warehouseIndex = order.plan.warehouseIndex;
    result.quantity = order.lines.header.totalQuantity;
    result.volume = order.lines.header.totalVolume;
    SetHours(result, problem.windows, customer.openingHours);
    // The begin is taken before the loop and the end after it, and nothing else appends lines
    // meanwhile, so the order's lines lie side by side. With 9 lines stored, an order of 3 gets
    // the range 9 to 12. LineOf relies on this and on the lines keeping the order's own sequence.
    result.lines.begin = static_cast<uint32_t>(problem.lines.size());
    for (const COrderLine* line : order.lines) {
        const TLocationData& lineCustomer = line->customer.location;
        // The reference stays valid for the rest of the pass, since the calls below grow the
        // places and windows but not the lines.
        TProblemLine& added = problem.lines.emplace_back();
        added.node = lineCustomer.nodeIndex;
        added.place = numbering.Add(problem.places, lineCustomer);
        added.quantity = line->quantity;
        added.volume = line->volume;
        added.loadGroup = line->loadGroupIndex;
        SetHours(added, problem.windows, lineCustomer.openingHours);
    }
    result.lines.end = static_cast<uint32_t>(problem.lines.size());
    result.mayStayUnserved = order.plan.mayStayUnserved != 0;
    result.loadUnloadSameDay = order.plan.loadUnloadSameDay != 0;
    result.numberOfLines = order.plan.numberOfLines;
    result.minutesToChangeCity = order.plan.minutesToChangeCity;
    result.extraKm = order.plan.extraKm;
    result.extraDrivingMinutes = order.plan.extraDrivingMinutes;
    result.tollZoneIndex = order.plan.tollZoneIndex;
    result.zoneSpeedFactor = order.plan.zoneSpeedFactor;
    result.delivery = order.IsDelivery();
    result.windowIsArrivalAndLeave = order.plan.windowIsArrivalAndLeave != 0;
    result.penaltyByLocation = order.plan.penaltyByLocation != 0;
    result.priority = order.plan.priority;
    result.servedFactor = order.plan.servedFactor;
    result.specialCodeIndex = order.plan.specialCodeIndex;
    result.penaltyEarlyService = order.plan.penaltyEarlyService;
    result.penaltyLateService = order.plan.penaltyLateService;
    result.unloadSpeedIndex = order.plan.unloadSpeedIndex;
    result.tollPrice = order.plan.tollPrice;
    result.groupingCode = order.plan.groupingCode;
    result.groupingIndex = order.plan.groupingIndex;
    result.grouping = order.plan.grouping;
    result.indivisibleGroupingIndex = order.plan.indivisibleGroupingIndex;
    result.groupOrderIndex = order.plan.groupOrderIndex;
    result.predeterminedSequence = order.plan.predeterminedSequence;
    result.predeterminedSequenceGroup = order.plan.predeterminedSequenceGroup;
    result.maximumCustomers = order.plan.maximumCustomers;
    result.maximumSpecialCodes = order.plan.maximumSpecialCodes;
    result.maximumMinutesFirstToLast = order.plan.maximumMinutesFirstToLast;
    result.lastOrderOfTrip = order.plan.lastOrderOfTrip != 0;
    result.roundTrip = order.plan.roundTrip != 0;
    result.loadingNode = LoadingNode(problem.rules, order);
    result.surface = order.lines.header.totalSurface;
    // A pointer back to the model's order, which must therefore outlive this record.
    result.object = &order;
    // Index 0 is a warehouse like the others; a negative index means no platform.
    result.throughPlatform = order.plan.platformWarehouseIndex >= 0;
    result.distributionPlatformCost = order.plan.distributionPlatformCost;
    result.relatedOrderIndex = order.plan.relatedOrderIndex;
    result.minimumDaysBetweenRelated = order.plan.minimumDaysBetweenRelated;
    result.sameVehicleType = order.plan.sameVehicleType;
    SetPlannerState(result, order);
    return result;
}

// The loading site of an order that the rules fix whatever the vehicle; the order's own
// warehouse copy stands for a listed one when it has windows and a node.
void SetLoadingSite(TProblemOrder& result, const COrder& order, const TPlanningProblem& problem)
{
    // Loose kinds get neither a loading site nor the ranked mark.
    if (IsLooseKind(order.plan.kind))
        return;
    const TLocationData& own = order.wareHouse->location;
    switch (problem.rules.loadingProblem) {
    case ELoadingProblem::OrderWarehouse:
        result.loadingSite = result.ownSite;
        break;
    case ELoadingProblem::WarehouseFromList: {
        const int index = order.plan.warehouseIndex;
        // No warehouse is named, so the choice has to wait until the pair and its stocks are
        // known.
        if (index < 0) {
            result.rankedLoading = true;
        } else if (own.openingHours.GetSize() > 0 && own.nodeIndex >= 0) {
            // The order's copy goes before the listed warehouse only when it has both windows and
            // a node. A copy with a node but no windows falls through to the listed warehouse's
            // site.
            result.loadingSite = result.ownSite;
        } else if (static_cast<std::size_t>(index) < problem.warehouses.size()) {
            result.loadingSite = problem.warehouses[static_cast<std::size_t>(index)].site;
        }
        break;
    }
    case ELoadingProblem::NoLoadingOrOrderWarehouse:
    case ELoadingProblem::OrderWarehouseWithoutLoadingVisit:
        // Without a node on the order's copy there is nowhere to load, and the site stays at its
        // start value.
        if (own.nodeIndex != -1)
            result.loadingSite = result.ownSite;
        break;
    default:
        break;
    }
}

// Any part of a pair may be absent: truck, trailer or driver. Costs of absent parts count as 0 and
// the speed ratio as 1, while fields set inside the conditions keep the start values of the
// record. The base sites are added by the caller, because they need the site numbering.
TProblemPair PairOf(const CLorryDriver& pair)
{
    TProblemPair result;
    const CTruck* truck = pair.GetTruck();
    const CTrailer* trailer = pair.GetTrailer();
    const CDriver* driver = pair.driver;
    result.hasDriver = driver != nullptr;
    result.hasLorry = pair.lorry != nullptr;
    result.fictitious = pair.fictitious != 0;
    // Summed as the decoding always summed them, so that every cost keeps its last bit.
    result.kmCost = (truck ? truck->kmCost : 0.0f) + (trailer ? trailer->kmCost : 0.0f);
    result.firstAndLastKmCost =
        (truck ? truck->firstAndLastKmCost : 0.0f) + (trailer ? trailer->firstAndLastKmCost : 0.0f);
    result.speedRatio = truck ? truck->ability : 1.0f;
    result.warehouseClass = pair.warehouseClass;
    result.walkBelowKm = pair.maximumDistanceWithoutDriving;
    // The truck's bases go before the driver's. A pair with a driver and no truck starts and ends
    // at the driver's base, and one with neither keeps the start values.
    if (truck) {
        result.baseNode = truck->base.nodeIndex;
        result.endNode = truck->endBase.nodeIndex;
    } else if (driver) {
        result.baseNode = result.endNode = driver->base.nodeIndex;
    }
    // Capacities come from the trailer alone, so a pair without one keeps the record's start
    // capacities, whatever its truck.
    if (trailer) {
        for (int k = 0; k < 3; ++k) {
            result.capacity[k] = trailer->capacity[k];
            result.overloadedCapacity[k] = trailer->overloadedCapacity[k];
        }
        result.compartments = trailer->tanks.GetSize();
    }
    if (driver) {
        result.hourlyCost = driver->hourlyCost;
        result.workingWindow = SpanOf(driver->workingWindow);
        result.lunchWindow = SpanOf(driver->lunchWindow);
        result.lunchMinutes = driver->lunchMinutes;
        result.maximumDrivingMinutes = driver->maximumDrivingMinutes;
        result.maximumWorkingMinutes = driver->maximumWorkingMinutes;
        result.nightCost = driver->nightCost;
        result.maximumMinutesToConsiderRest = driver->maximumMinutesToConsiderRest;
        result.productLimit = driver->maximumProducts;
        result.breakfast = driver->breakfastMinutes > 0;
        // Lunch needs both a window and a length; either one missing turns it off, though
        // lunchWindow and lunchMinutes are copied all the same.
        result.lunch = !driver->lunchWindow.IsUnset() && driver->lunchMinutes > 0;
    }
    result.sameTripGroupsExcluded = trailer && trailer->excludedSameTrip != 0;
    result.detourFactor = pair.detourFactor;
    result.mustRest = truck && truck->mustRest;
    result.hasTrailer = trailer != nullptr;
    result.hasTruck = truck != nullptr;
    result.publicTransportWhenEmpty = trailer && trailer->publicTransportWhenEmpty != 0;
    result.flags = pair.flags;
    result.availableDays = pair.availableDays;
    result.towedClass = trailer ? trailer->towedClass : 0;
    result.trailerHitch = truck ? truck->trailerHitch : 0;
    // Read from the pair's lorry member, as hasLorry is, and not from GetTruck.
    result.lorryLastStart = pair.lorry ? pair.lorry->lastStart : kUnsetTime;
    if (driver) {
        result.driverPairRow = driver->pairRow;
        result.maximumWorkingMinutesWithCuts = driver->maximumWorkingMinutesWithCuts;
    }
    return result;
}

// Trip admission: whether a table marks any pair.
bool AnyBitSet(const CBoolTable& table)
{
    for (int row = 0; row < table.GetRows(); ++row)
        for (int column = 0; column < table.GetColumns(); ++column)
            if (table.GetBit(column, row))
                return true;
    return false;
}

// Which admission checks the model gives something to check.
void ResolveAdmissionModel(const CModelContext& model, TDecodeRules& rules)
{
    rules.sequenceGroups = model.groupOrders.GetSize() > 1;
    rules.nonCombinableCustomers =
        !model.noCombinable.GetRules().empty() || model.noCombinable.GetMatrixCount() > 0;
    // With fewer than two product groups there is no pair of groups to conflict.
    rules.productIncompatibilities = model.orders.productGroups.size() >= 2;
    const COrderConditionedTables& tables = model.orders.conditionedTables;
    rules.tripIncompatibilities = tables.HasLastUnloadRules() || tables.HasLastTripRules();
    rules.incompatibleProductPairs = AnyBitSet(model.orders.groupMatrix);
}

} // namespace

// A rebuild fills this same object, so references to the problem itself survive one, while
// references to its orders, pairs or sites do not.
TPlanningProblem planning_problem_detail::instance;

namespace {
// The rules of warehouse visits, services, admissions and loads.
void ResolveLoadsAndServices(const CUserParameters& p, TDecodeRules& rules)
{
    rules.deliveryProblem = static_cast<EDeliveryProblem>(p.DeliveryProblem);
    rules.firstTripPreloaded = static_cast<EFirstTripPreloaded>(p.PrimerViajePrecargado);
    rules.quantitiesControl = p.QuantitiesControl != 0;
    rules.compartments = p.Tanks != 0;
    rules.onlyOneProductOverload = p.OnlyOneProductOverload != 0;
    rules.alwaysLeaveLoaded = p.SalirSiempreCargado != 0;
    rules.controlStocks = p.ControlStocks != 0;
    rules.controlDocks = p.ControlDocks != 0;
    rules.incompatibilitiesPerDay = p.IncompatibilidadesPorDia != 0;
    rules.teleporting = p.Teletransporting != 0;
    rules.abilityScalesLoading = p.UseHabilityForLoadAndUnload != 0;
    rules.restAtWarehouse = p.RestAtWarehouse != 0;

    rules.restAtCustomer = p.RestAtCustomer != 0;
    rules.oneOrderOneCustomer = p.UnPedidoUnCliente != 0;
    rules.asapPenalty = p.PntASAP != 0;
    rules.lateAtCustomerExit = p.LateTimeAtCustomerExit != 0;
    rules.sameSpecialCodeFactor = p.SameSpecialCodeFactor;
    rules.fullLocationBreakFactor = p.RompeCompletoFactor;
    rules.waitDrivingPercent = p.PorcentajeConduccionDisposicion;
    rules.relatedOrdersRule = p.RelacionadosNoCoincidentesEnCliente;
    rules.farCustomerMarginKm = p.FarCustomerMargen;
    rules.farCustomerFactor = p.FarCustomerFactor;
    rules.nonCombinablePenalty = p.PenalizacionNoCombinables;

    rules.pointToPoint = p.PointToPoint != 0;
    rules.maximumKmBetweenCustomers = p.MaxDstBetweenCustomers;
    rules.betweenCustomersPercent = p.PorcentajeDistanceBetweenCustomers;
    rules.detourMinutesPercent = p.TiempoRodeoFactor;
    rules.shortestDetourMinutes = p.RodeoTiempoMinimo;
    rules.shortestDetourKm = p.RodeoDistanciaMinima;
    rules.backwardsFactor = p.PatrasFactor;
    rules.detourKmPenalty = p.PenaKmRodeo;
    rules.backwardsKmPenalty = p.PenaKmPatras;

    rules.splitOrders = p.Particiones != 0;
    rules.splitRoundingStep = p.RedondeoReducir;
    rules.overloadCostPerUnit = p.CostForOverload;
}

// The rules of drivers, closing trips and the gene.
void ResolveDriversAndClosing(const CUserParameters& p, TDecodeRules& rules)
{
    rules.sweepers = static_cast<ESweepers>(p.HayEscobas);
    rules.drivingBeforeRestMinutes = p.MaxDrivingNoStops;
    rules.breakPenaltyPerHour = p.CastigoHoraCorte;
    rules.breaksAsWork = p.ContarDescansosComoTrabajo;
    rules.laterDaysFactor = p.WorkingFactor;
    rules.laterDaysCorrection = p.WorkingFactorCorrection;
    rules.equalizeAccumulatedHours = p.EqualizeAcumulatedHours != 0;
    rules.equalizeKm = p.EqualizeKm != 0;
    rules.equalizeAccumulatedCost = p.EqualizeAcumulatedCost != 0;
    rules.extraTripPenalty = p.CastigoMaxViajes;
    rules.resourceCostIsMinimum = p.UsarCosteForResourceUsedComoMinimo != 0;
    rules.breakfastGap = {p.BreakfastGapStart, p.BreakfastGapEnd};
    rules.lunchGap = {p.LunchGapStart, p.LunchGapEnd};
    rules.dinnerGap = {p.DinnerGapStart, p.DinnerGapEnd};
    rules.nightGap = {p.NightGapStart, p.NightGapEnd};
    rules.longestDayWithoutLunchMinutes = p.MaxWorkingTimeNoLunchCost;

    rules.returnToBase = p.ResourcesReturnToBase != 0;
    // One parameter drives three rules: any value but 0 sets waitWithinTripSlack, 2 also sets this
    // one, and 3 also sets unabsorbedWaitIsLate. A value of 2 thus gives waiting within the slack
    // and half of it taken at departure, with unabsorbed waits not counted as late.
    rules.departureTakesHalfSlack = p.ApuraHorarioFactoriaHastaElFinal == 2;
    rules.fares = p.Fares != 0;
    rules.costPerQuantity = p.CostPerQuantity != 0;
    rules.costPerTonneKm = p.PonderaCostePorTonelada;
    rules.sameLocationFullFactor = p.SameLocationFullFactor;
    rules.minimumEfficiencyPercent = p.MinimoPorcentajeEficiencia;
    rules.efficiencyPenaltyKind = p.TipoPenalizacionPorcentajeEficiencia;
    rules.efficiencyFactor = p.FactorPorcentajeEficiencia;
    rules.firstEfficiencyFactor = p.FactorPorcentajeEficienciaPrimero;
    rules.fillFactor = p.FactorLlenado;
    rules.fillFreeMargin = p.MargenLibreLlenado;
    rules.differentProductsFactor = p.DiferentProductsInTruckFactor;
    rules.tooManyNightsOutPenalty = p.TwoMuchNigthsOutPenalty;
    rules.fictitiousServicesLimit = p.MaximoServiciosVirtual;
    rules.preassignedChangesShare = p.MaxPercentajeToChangePreasignedDriver;
    rules.vehicleChangeCost = p.CostForChangeVehicle;
    rules.vehicleChangeMinutes = p.TimeForChangeVehicle;
    rules.driverChangeMinutes = p.TimeForChangeDriver;
    rules.sameVehiclePremiumFactor = p.PremioPorMismoVehiculoFactor;
    rules.collectionAdvanceMinutes = p.TiempoMaximoAnticiparSalidaEnCollections;

    rules.deactivateBadAssignments = p.DesactivarAsignacionesErroneas != 0;
    rules.futureOrdersMayWait = p.AllowToNoServeNonTodayOrders != 0;
    rules.shifts = p.PermitirTurnos != 0;
}
} // namespace

// Starts from a fresh record and reads the model context as well as p, so the same parameters can
// give different rules once the hour speeds are loaded.
TDecodeRules ResolveDecodeRules(const CUserParameters& p)
{
    TDecodeRules rules;
    rules.loadingProblem = static_cast<ELoadingProblem>(p.LoadingProblem);
    // Only the value 1 means several days; other values, not just 0, leave the plan on a single
    // day.
    rules.multiDay = p.SchedulingTime == 1;
    rules.customersPerLine = p.CustomerInOrderLines != 0;
    rules.availableDays = p.AvailableDays;

    // Both the distance and the time must be set, with -1 meaning unset in either one. A distance
    // of 800 with a time of -1 leaves flights off, although flightBeyondKm still receives the 800.
    rules.flights = p.DistanceToFly != -1.0f && p.TimeForDistanceToFly != -1;
    rules.flightBeyondKm = p.DistanceToFly;
    rules.flightMinutes = p.TimeForDistanceToFly;
    rules.legStartStopMinutes = p.FixTimeStartStop;
    rules.zeroKmLegMinutes = p.FixTimeStartStopDistance0;
    rules.shortestLegMinutes = p.MinimoTiempoTrayecto;
    // Tells whether any correction to the plain travel time is in force: hour speeds, flights,
    // fixed minutes or a shortest leg. It reads rules.flights, so it must come after that line. A
    // new correction needs its term here too.
    rules.travelAdjusted = ModelContext().hourSpeeds.loaded || rules.flights ||
                           p.FixTimeStartStop != 0 || p.FixTimeStartStopDistance0 != 0 ||
                           p.MinimoTiempoTrayecto != 0;
    rules.walkSpeedKmPerHour = p.WalkSpeed;
    rules.changeCityPenalty = p.PenaltyToChangeCity;
    rules.firstLegCostFactor = p.FactorPrimerDesplazamiento;
    rules.fictitiousKmOnce = p.ContarKmEnVacioDeVirtual != 0;
    rules.hideKmBeforeFirstLoad = p.NoContarKmBaseFactoria != 0;
    rules.mayDelayDeparture = p.PuedeRetrasarSalida != 0;

    rules.shortestSleepMinutes = p.MinimumSleep;
    rules.drivingRestMinutes = p.MinutesToRest;
    rules.shortestRestMinutes = p.MinMinutesToBeRest;
    rules.driverCostsOnServicesOnly = p.IgualarCostesConductorSoloServicios != 0;
    rules.keepCollectionsOverNight = p.EvitarDescargasUltimoViaje != 0;

    rules.daysOff = p.DayOff != 0;
    rules.continueWorkingNextDay = p.ContinueWorkingNextDay != 0;
    rules.waitWithinTripSlack = p.ApuraHorarioFactoriaHastaElFinal != 0;
    rules.unabsorbedWaitIsLate = p.ApuraHorarioFactoriaHastaElFinal == 3;
    rules.samePieceSameMinute = p.MismoPedidoMismaHora != 0;
    rules.neverWait = p.NoEsperarNunca != 0;
    rules.fictitiousLatenessCounted = p.ContarRetrasosEnElVirtual != 0;
    rules.windowsBoundLeaving = p.TimeWindowsIsArrivalAndLeave != 0;
    rules.fullTruckLoadingTime = p.ConsiderFullTruckToLoadingTime != 0;
    rules.baseBreakWithinDayMinutes = p.MaxFirstTimeToApplyRest;
    rules.baseBreakEarliestMinute = p.MinTimeCorte;
    rules.baseBreakLatestMinute = p.MaxTimeCorte;
    rules.shortestBaseBreakMinutes = p.MinTimeToConsiderRest;
    rules.breaksAtBase = p.CortesEnLaBase != 0;
    rules.penalties = p.PenaltyTable;

    rules.weeklyRestMinutes = p.HorasDescansoSemanal;
    rules.restDaysWithinWeek = p.DiasDescansoIntraSemanal != 0;
    rules.multiDayMarginMinutes = p.MargenTiempoMultidia;
    rules.cleaningCost = p.CostForCleaning;
    rules.cleaningMinutes = p.TimeForCleaning;
    ResolveLoadsAndServices(p, rules);
    ResolveDriversAndClosing(p, rules);
    // Has to follow the lines that set multiDay, weeklyRestMinutes, restDaysWithinWeek and
    // daysOff, since it combines them. Weekly rest of 2000 minutes in a single-day plan still
    // gives false.
    rules.dayChangesForOrders =
        rules.multiDay && (rules.weeklyRestMinutes || rules.restDaysWithinWeek || rules.daysOff);
    return rules;
}

int ServedNode(const TDecodeRules& rules, const COrder& order)
{
    return order.GetNode(rules.customersPerLine);
}

int LoadingNode(const TDecodeRules& rules, const COrder& order)
{
    // Goes back to the parameter's number, which is the form the order's own method takes.
    return order.GetLoadingNode(static_cast<int>(rules.loadingProblem));
}

bool MayBeLeftOut(const TDecodeRules& rules, const COrder& order)
{
    return order.CanBeLeftUnserved(rules.futureOrdersMayWait);
}

// Finds the flat record of a line by the line's address, not its contents, so the caller must pass
// the order's own line object and not a copy.
const TProblemLine* LineOf(const TPlanningProblem& problem, const COrder& order,
                           const COrderLine& line)
{
    const TProblemOrder& picture = problem.Order(order.plan.index);
    const int count = order.lines.GetSize();
    for (int i = 0; i < count; ++i)
        if (order.lines[i] == &line) {
            const uint32_t at = picture.lines.end - static_cast<uint32_t>(count - i);
            assert(at >= picture.lines.begin && at < picture.lines.end);
            return &problem.lines[at];
        }
    assert(false && "a line served belongs to its order");
    return nullptr;
}

// A line's own place goes first; without a line, or when the line is not found, the order's
// customer place is used.
int32_t PlaceOf(const TPlanningProblem& problem, const COrder& order, const COrderLine* line)
{
    const TProblemLine* own = line ? LineOf(problem, order, *line) : nullptr;
    return own ? own->place : problem.Order(order.plan.index).place;
}

// Clears and refills the given problem in place, so the arrays can reuse their storage. Indexes
// and references taken from the earlier contents mean nothing afterwards.
void BuildPlanningProblem(TPlanningProblem& problem)
{
    const CUserParameters& parameters = UserParameters();
    problem.rules = ResolveDecodeRules(parameters);
    problem.weights = ResolveCostWeights(parameters);
    problem.orders.clear();
    problem.pairs.clear();
    problem.warehouses.clear();
    problem.windows.clear();
    problem.lines.clear();
    problem.places.clear();
    problem.sites.clear();
    const CModelContext& model = ModelContext();
    // Must follow the assignment of the rules above, which replaces the whole record and would
    // wipe these answers.
    ResolveAdmissionModel(model, problem.rules);
    problem.orders.reserve(static_cast<std::size_t>(model.orders.GetSize()));
    // Both numberings live for this one build; afterwards only the numbers remain, inside the
    // records.
    TPlaceNumbering numbering;
    TSiteNumbering sites;
    // Takes site 0, so real places are numbered from 1. It is static because the site keeps a
    // pointer to it after this function returns.
    static const TLocationData nowhere;
    sites.Add(problem, nowhere);
    for (const CWareHouse* warehouse : model.wareHouses) {
        const TLocationData& place = warehouse->location;
        // The braces evaluate their parts from left to right, so the warehouse's windows are
        // appended first and a new site then appends its own copy of them. Each record therefore
        // has a range of its own.
        problem.warehouses.push_back({place.nodeIndex, place.serviceMinutes,
                                      AppendWindows(problem.windows, place.openingHours),
                                      sites.Add(problem, place)});
    }
    // Records are appended in the model's sequence, and other functions look them up by
    // order.plan.index, so that index must equal the order's position in the model.
    for (const COrder* order : model.orders) {
        TProblemOrder& added = problem.orders.emplace_back(OrderOf(*order, problem, numbering));
        // Must come before SetLoadingSite, which copies ownSite into loadingSite under several of
        // the loading rules.
        added.ownSite = TSiteNumbering::AddOwn(problem, order->wareHouse->location);
        SetLoadingSite(added, *order, problem);
    }
    // Records follow the sequence of the fleet's pairs, so a pair's row is also its index here.
    for (const CLorryDriver* pair : Resources().pairs) {
        TProblemPair& added = problem.pairs.emplace_back(PairOf(*pair));
        // Pairs without a truck keep the start values of both base sites, even when a driver's
        // base gave them their nodes.
        if (const CTruck* truck = pair->GetTruck()) {
            added.baseSite = sites.Add(problem, truck->base);
            added.endBaseSite = sites.Add(problem, truck->endBase);
        }
    }
}

// Gives the site where this pair loads the order, or -1 when a ranked choice finds none. Orders
// with a fixed site return it at once, without looking at the pair, the node or the stocks.
int32_t LoadingSite(const TPlanningProblem& problem, const COrder& order, int pairRow,
                    const CRemainingQuantities* stocks, int node, bool* stockOk)
{
    // Set to true first, so each early return reports no shortage, including those that give -1.
    if (stockOk)
        *stockOk = true;
    const TProblemOrder& picture = problem.Order(order.plan.index);
    if (!picture.rankedLoading)
        return picture.loadingSite;
    // Ranked from the node by the pair's warehouse class, for the stocks of one vehicle only.
    CModelContext& model = ModelContext();
    const CWareHouseNearnessTable& table = model.wareHouses.GetNearnessTable();
    // A caller without a node to rank from gets the ranking from the order's customer.
    if (node < 0)
        node = picture.node;
    if (table.GetCount() == 0 || !stocks || node < 0 || node >= table.GetCount())
        return -1;
    // Class 0 stands when there is no pair or no fleet, and -1 when the row lies beyond the
    // problem's pairs.
    int warehouseClass = 0;
    if (pairRow >= 0 && model.fleet)
        warehouseClass = static_cast<std::size_t>(pairRow) < problem.pairs.size()
                             ? problem.pairs[static_cast<std::size_t>(pairRow)].warehouseClass
                             : -1;
    const CRankedWareHouses slots = table.GetRanked(node, order.plan.index, warehouseClass);
    const int width = slots.GetSize();
    if (width == 0)
        return -1;
    // Turns a ranked slot into a site. Slots can be negative, and those give -1, as do numbers
    // beyond the problem's warehouses.
    auto siteOf = [&](int warehouse) {
        return warehouse >= 0 && static_cast<std::size_t>(warehouse) < problem.warehouses.size()
                   ? problem.warehouses[static_cast<std::size_t>(warehouse)].site
                   : -1;
    };
    const bool controlStocks = problem.rules.controlStocks;
    // The first usable slot in rank order wins. With slots 4, -1, 2 and stock control on, an order
    // that does not fit at 4 skips the -1 and loads at 2 if it fits there. With control off, 4 is
    // taken straight away.
    for (int i = 0; i < width; ++i) {
        const int warehouse = slots[i];
        if (warehouse >= 0 && (!controlStocks || order.LinesFitCapacity(*stocks, warehouse)))
            return siteOf(warehouse);
    }
    // Nothing fitted: the last ranked warehouse, with its stock short.
    if (controlStocks && stockOk)
        *stockOk = false;
    // If neither 4 nor 2 had fitted, this would give the site of 2 with stockOk false. With
    // control off, this line is reached only when no slot names a warehouse, so the result is -1
    // and stockOk stays true.
    return siteOf(slots[width - 1]);
}

void RebuildPlanningProblem()
{
    BuildPlanningProblem(planning_problem_detail::instance);
}

void RefreshDecodeRules()
{
    planning_problem_detail::instance.rules = ResolveDecodeRules(UserParameters());
}

// Updates only the fields of SetPlannerState, so a hand assignment costs no rebuild. Sites, lines,
// windows and quantities stay as they were built.
void RefreshProblemOrderAssignment(int order)
{
    TPlanningProblem& problem = planning_problem_detail::instance;
    const COrders& orders = ModelContext().orders;
    // Checked against both the model and the problem, since the problem may be empty or built from
    // fewer orders; such a call changes nothing.
    if (order < 0 || order >= orders.GetSize() ||
        static_cast<std::size_t>(order) >= problem.orders.size())
        return;
    SetPlannerState(problem.orders[static_cast<std::size_t>(order)], *orders[order]);
}

// Unlike the clearing in BuildPlanningProblem, this also puts the rules and weights back to their
// start values.
void ResetPlanningProblem()
{
    planning_problem_detail::instance = TPlanningProblem();
}
