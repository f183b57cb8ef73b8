#pragma once

// The planning problem the decoding reads: a read-only, index-based picture of the run's orders,
// lorry-driver pairs and warehouses, and of the parameters that steer the decoding, resolved
// once. It is built when the engine's data is set or refreshed, under the engine's pause, and
// every evaluating thread shares it; nothing changes it while evaluations run.

#include "model/TimeWindow.h"
#include "optimiser/CostTotals.h"
#include "params/PenaltyTable.h"

#include <cassert>
#include <cstdint>
#include <span>
#include <vector>

class COrder;
class COrderLine;
class CRemainingQuantities;
class CUserParameters;
struct TLocationData;

// Where vehicles load ("LoadingProblem").
enum class ELoadingProblem : int32_t
{
    NoLoading = 0,                        // vehicles leave loaded; no warehouse visits
    VehicleDepot = 1,                     // each vehicle loads at its own depot
    OrderWarehouse = 2,                   // each order names its loading point
    WarehouseFromList = 3,                // the loading point is one of the warehouse list
    NoLoadingOrOrderWarehouse = 4,        // orders with a loading point of their own load there
    OrderWarehouseWithoutLoadingVisit = 5 // each order names its loading point, never visited
};

// What the orders do ("DeliveryProblem").
enum class EDeliveryProblem : int32_t
{
    DeliveriesOnly = 0,
    Collections = 1,
    SeparateTrips = 2, // a delivery after a collection, or the reverse, loads again
    MixedLoads = 3     // collections ride along with the deliveries on board
};

// A vehicle's first load of the day ("PrimerViajePrecargado").
enum class EFirstTripPreloaded : int32_t
{
    No = 0,
    OnBoard = 1,    // already on board: no visit
    UnloadSpeed = 2 // visited, timed at the unloading speed
};

// Sweeper vehicles and their crews ("HayEscobas").
enum class ESweepers : int32_t
{
    None = 0,
    AnyDriver = 1,
    SameGroup = 2 // a crew takes drivers of the sweeper's own group only
};

// One window of minutes from the planning day's 00:00; the end may pass 1440.
struct TMinuteSpan
{
    int32_t startMinute = 0;
    int32_t endMinute = 0;
    // A window with neither end set (both INT32_MIN, the model's unset time).
    bool IsUnset() const { return startMinute == INT32_MIN && endMinute == INT32_MIN; }
};

// The parameters the decoding reads, each once, named by what it is and in which unit.
struct TDecodeRules
{
    ELoadingProblem loadingProblem = ELoadingProblem::NoLoading;
    bool Loads() const { return loadingProblem != ELoadingProblem::NoLoading; }
    // Whether a loading point, when there is one, is visited to load.
    bool VisitsLoadingPoints() const
    {
        return Loads() && loadingProblem != ELoadingProblem::OrderWarehouseWithoutLoadingVisit;
    }
    // Planned over several days ("SchedulingTime" 1).
    bool multiDay = false;
    // Each order line names its own customer ("CustomerInOrderLines").
    bool customersPerLine = false;
    int32_t availableDays = 0; // "AvailableDays": the days the plan covers

    // ---- Travel ---------------------------------------------------------------------------
    // Legs are timed otherwise than the matrix says: hour speeds, flights, fixed minutes.
    bool travelAdjusted = false;
    // A leg longer than flightBeyondKm takes flightMinutes ("DistanceToFly",
    // "TimeForDistanceToFly"), when both are set.
    bool flights = false;
    float flightBeyondKm = -1.0f;
    int32_t flightMinutes = -1;
    int32_t legStartStopMinutes = 0; // "FixTimeStartStop": added to every timed leg
    int32_t zeroKmLegMinutes = 0;    // "FixTimeStartStopDistance0"
    int32_t shortestLegMinutes = 0;  // "MinimoTiempoTrayecto"
    float walkSpeedKmPerHour = 0.0f; // "WalkSpeed": 0 or less, nobody walks
    float changeCityPenalty = 0.0f;  // "PenaltyToChangeCity"
    float firstLegCostFactor = 0.0f; // "FactorPrimerDesplazamiento"
    // A fictitious vehicle's km count once, not twice ("ContarKmEnVacioDeVirtual").
    bool fictitiousKmOnce = false;
    // The km of a vehicle's legs before its first load are not shown ("NoContarKmBaseFactoria").
    bool hideKmBeforeFirstLoad = false;
    bool mayDelayDeparture = false; // "PuedeRetrasarSalida"

    // ---- Days and rests -------------------------------------------------------------------
    int32_t shortestSleepMinutes = 0; // "MinimumSleep"
    int32_t drivingRestMinutes = 0;   // "MinutesToRest"
    int32_t shortestRestMinutes = 0;  // "MinMinutesToBeRest"
    // Nights are charged to the vehicle only, not to the driver's own cost
    // ("IgualarCostesConductorSoloServicios").
    bool driverCostsOnServicesOnly = false;
    // A night at home does not unload the last trip's collections ("EvitarDescargasUltimoViaje").
    bool keepCollectionsOverNight = false;

    // ---- Waiting for windows --------------------------------------------------------------
    bool daysOff = false; // drivers' and customers' days off count ("DayOff")
    // A multi-day order may be served from the day its own window opens only
    // ("ContinueWorkingNextDay" off).
    bool continueWorkingNextDay = false;
    // "ApuraHorarioFactoriaHastaElFinal": a wait is absorbed only within the trip's own slack
    // (any value), and a wait beyond what the departure absorbs is late (3).
    bool waitWithinTripSlack = false;
    bool unabsorbedWaitIsLate = false;
    // The pieces of one order are served at one minute, and a fictitious vehicle does not
    // wait at a warehouse ("MismoPedidoMismaHora").
    bool samePieceSameMinute = false;
    bool neverWait = false;                 // "NoEsperarNunca"
    bool fictitiousLatenessCounted = false; // "ContarRetrasosEnElVirtual"
    // Windows bound both arrival and leaving ("TimeWindowsIsArrivalAndLeave").
    bool windowsBoundLeaving = false;
    // Fixed loading times of listed warehouses hold only without the full-truck loading time
    // ("ConsiderFullTruckToLoadingTime").
    bool fullTruckLoadingTime = false;
    // A wait is spent at the base by a vehicle at most this far into its day
    // ("MaxFirstTimeToApplyRest"; 0 never), when the time at the base counts as a rest: from
    // baseBreakEarliestMinute to baseBreakLatestMinute of the day, at least
    // shortestBaseBreakMinutes ("MinTimeCorte", "MaxTimeCorte", "MinTimeToConsiderRest").
    int32_t baseBreakWithinDayMinutes = 0;
    int32_t baseBreakEarliestMinute = 0;
    int32_t baseBreakLatestMinute = 10000;
    int32_t shortestBaseBreakMinutes = 0;
    bool breaksAtBase = false; // "CortesEnLaBase"
    // Penalty rows of waits and lateness, by 1-based row number.
    TPenaltyTable penalties;

    // ---- The end of a working day ---------------------------------------------------------
    int32_t weeklyRestMinutes = 0;     // "HorasDescansoSemanal", held in minutes
    bool restDaysWithinWeek = false;   // "DiasDescansoIntraSemanal"
    int32_t multiDayMarginMinutes = 0; // "MargenTiempoMultidia": past a customer's last window
    float cleaningCost = 0.0f;         // "CostForCleaning"
    int32_t cleaningMinutes = 0;       // "TimeForCleaning"

    // ---- Warehouse visits and loads -------------------------------------------------------
    EDeliveryProblem deliveryProblem = EDeliveryProblem::DeliveriesOnly;
    EFirstTripPreloaded firstTripPreloaded = EFirstTripPreloaded::No;
    bool quantitiesControl = false; // "QuantitiesControl"
    bool compartments = false;      // "Tanks"
    // A single product may take a whole trailer past its volume ("OnlyOneProductOverload").
    bool onlyOneProductOverload = false;
    bool alwaysLeaveLoaded = false; // "SalirSiempreCargado"
    bool controlStocks = false;     // "ControlStocks"
    bool controlDocks = false;      // "ControlDocks"
    // Compartment incompatibilities hold over a whole day ("IncompatibilidadesPorDia").
    bool incompatibilitiesPerDay = false;
    bool teleporting = false; // "Teletransporting": legs take no time
    // A truck's ability scales its loading and unloading minutes ("UseHabilityForLoadAndUnload").
    bool abilityScalesLoading = false;
    bool restAtWarehouse = false; // "RestAtWarehouse": loading minutes count as rest

    // ---- Serving customers ----------------------------------------------------------------
    bool restAtCustomer = false;      // "RestAtCustomer": service minutes count as rest
    bool oneOrderOneCustomer = false; // "UnPedidoUnCliente": every order counts a customer
    bool asapPenalty = false;         // "PntASAP": penalty row 4 for serving late in a window
    // A service running past its window is late by the excess ("LateTimeAtCustomerExit").
    bool lateAtCustomerExit = false;
    int32_t sameSpecialCodeFactor = 0;   // "SameSpecialCodeFactor": per order of a code, counted
    int32_t fullLocationBreakFactor = 0; // "RompeCompletoFactor"
    // The share of a wait in a window of arrival and leaving that counts as driving
    // ("PorcentajeConduccionDisposicion").
    int32_t waitDrivingPercent = 100;
    // How related orders share a customer's minutes ("RelacionadosNoCoincidentesEnCliente"):
    // 1 they block each other's slots, 2 the served minutes move with a wait, 3 and 4 both for
    // collections or deliveries only, 5 both always.
    int32_t relatedOrdersRule = 0;
    int32_t farCustomerMarginKm = 0;   // "FarCustomerMargen"
    int32_t farCustomerFactor = 0;     // "FarCustomerFactor"
    float nonCombinablePenalty = 1.0f; // "PenalizacionNoCombinables"

    // ---- Admitting an order to a trip ----------------------------------------------------
    bool pointToPoint = false;                  // "PointToPoint": every order a trip of its own
    float maximumKmBetweenCustomers = 10000.0f; // "MaxDstBetweenCustomers"
    // Beyond it, a leg longer than this share of the leg from the trip's start refuses
    // ("PorcentajeDistanceBetweenCustomers").
    float betweenCustomersPercent = 0.0f;
    // Detours and travelling backwards: values at their limits switch a check off.
    int32_t detourMinutesPercent = 100000;   // "TiempoRodeoFactor"
    int32_t shortestDetourMinutes = 1000000; // "RodeoTiempoMinimo"
    int32_t shortestDetourKm = 1000000;      // "RodeoDistanciaMinima"
    int32_t backwardsFactor = 100000;        // "PatrasFactor": tenths of a km
    float detourKmPenalty = 1.0f;            // "PenaKmRodeo"
    float backwardsKmPenalty = 1.0f;         // "PenaKmPatras"
    bool DetourMinutesChecked() const
    {
        return detourMinutesPercent < 1000000 && shortestDetourMinutes != 0;
    }
    bool DetourKmSwitchedOn() const { return shortestDetourKm < 100000; }
    bool BackwardsChecked() const { return backwardsFactor <= 99999; }

    // ---- What fits on board ---------------------------------------------------------------
    bool splitOrders = false;         // "Particiones": an order may be split to fill a vehicle
    int32_t splitRoundingStep = 1;    // "RedondeoReducir": a split piece rounds down to it
    float overloadCostPerUnit = 0.0f; // "CostForOverload"

    // ---- Drivers' rules -------------------------------------------------------------------
    ESweepers sweepers = ESweepers::None;
    int32_t drivingBeforeRestMinutes = 270; // "MaxDrivingNoStops": 0 or less, no rests
    int32_t breakPenaltyPerHour = 0;        // "CastigoHoraCorte"
    // Each break's minutes count this many times as work for the equalisation
    // ("ContarDescansosComoTrabajo").
    int32_t breaksAsWork = 0;
    // Days out past the second, multi-day ("WorkingFactor", "WorkingFactorCorrection").
    int32_t laterDaysFactor = 0;
    float laterDaysCorrection = 1.0f;
    bool equalizeAccumulatedHours = false; // "EqualizeAcumulatedHours"
    bool equalizeKm = false;               // "EqualizeKm"
    bool equalizeAccumulatedCost = false;  // "EqualizeAcumulatedCost"
    int32_t extraTripPenalty = 10000;      // "CastigoMaxViajes": per trip past the driver's most
    // A pair's fixed cost is the least it costs, not an addition
    // ("UsarCosteForResourceUsedComoMinimo").
    bool resourceCostIsMinimum = false;
    // Meal and night allowances: a start or end below 0 is unset ("BreakfastGapStart" ...).
    TMinuteSpan breakfastGap{INT32_MIN, INT32_MIN};
    TMinuteSpan lunchGap{INT32_MIN, INT32_MIN};
    TMinuteSpan dinnerGap{INT32_MIN, INT32_MIN};
    TMinuteSpan nightGap{INT32_MIN, INT32_MIN};
    int32_t longestDayWithoutLunchMinutes = -1; // "MaxWorkingTimeNoLunchCost": -1 no limit

    // ---- Closing trips and the sequence ---------------------------------------------------
    bool returnToBase = true; // "ResourcesReturnToBase"
    // A hurried factory's departure takes half the slack, not all ("ApuraHorario..." 2).
    bool departureTakesHalfSlack = false;
    bool fares = false;                 // "Fares"
    bool costPerQuantity = false;       // "CostPerQuantity"
    float costPerTonneKm = 0.0f;        // "PonderaCostePorTonelada", per 1000 units and km
    int32_t sameLocationFullFactor = 0; // "SameLocationFullFactor"
    // A trip using less than this share of its tonne-km pays (1 - share) times the factor, the
    // first factor on the first trip (kind 1) or the first day (kind 2)
    // ("MinimoPorcentajeEficiencia", "TipoPenalizacionPorcentajeEficiencia",
    // "FactorPorcentajeEficiencia", "FactorPorcentajeEficienciaPrimero").
    int32_t minimumEfficiencyPercent = 0;
    int32_t efficiencyPenaltyKind = 0;
    int32_t efficiencyFactor = 0;
    int32_t firstEfficiencyFactor = 0;
    float fillFactor = 0.0f;                   // "FactorLlenado"
    int32_t fillFreeMargin = 0;                // "MargenLibreLlenado"
    float differentProductsFactor = 0.0f;      // "DiferentProductsInTruckFactor"
    float tooManyNightsOutPenalty = 0.0f;      // "TwoMuchNigthsOutPenalty"
    int32_t fictitiousServicesLimit = 1000000; // "MaximoServiciosVirtual"
    // The share of the orders whose pre-assigned driver may change
    // ("MaxPercentajeToChangePreasignedDriver").
    float preassignedChangesShare = 1.0f;
    float vehicleChangeCost = 0.0f;        // "CostForChangeVehicle"
    int32_t vehicleChangeMinutes = 0;      // "TimeForChangeVehicle"
    int32_t driverChangeMinutes = 0;       // "TimeForChangeDriver"
    float sameVehiclePremiumFactor = 0.0f; // "PremioPorMismoVehiculoFactor"
    // How far a collection may bring the day's first departure forward
    // ("TiempoMaximoAnticiparSalidaEnCollections").
    int32_t collectionAdvanceMinutes = 0;

    // ---- The gene -------------------------------------------------------------------------
    // An assignment to a pair without a driver deactivates its order
    // ("DesactivarAsignacionesErroneas").
    bool deactivateBadAssignments = true;
    // Orders due after the plan's day may stay out ("AllowToNoServeNonTodayOrders").
    bool futureOrdersMayWait = false;
    bool shifts = false; // "PermitirTurnos": drivers share lorries in shifts

    // ---- What the admission finds in the model, set with the orders' picture ---------------
    // Until the picture is built every one stands, and the check asks the model itself.
    bool sequenceGroups = true;           // sequence groups besides the empty one
    bool nonCombinableCustomers = true;   // rules or matrices of customers kept apart
    bool productIncompatibilities = true; // at least two product-incompatibility groups
    bool tripIncompatibilities = true;    // last-unload or last-trip rules
    // Trip admission: a pair of product groups is marked incompatible, without which no lines
    // refuse each other.
    bool incompatibleProductPairs = true;

    // ---- Rules whose off-state is decided once --------------------------------------------
    // A served order may move to another day: multi-day with weekly rests, rest days within
    // the week or days off.
    bool dayChangesForOrders = false;
    // The drivers' time is marked as taken: for the sweepers' crews, or by days with days off.
    bool MarksDriverOccupancy() const
    {
        return sweepers != ESweepers::None || (multiDay && daysOff);
    }
    // The drivers' records (their busy slots and days) are read: by the days off, or to find
    // the sweepers' crews.
    bool ReadsDriverRecords() const { return daysOff || sweepers != ESweepers::None; }
    // A served order pays a fare of its own, or its own way back by quantity.
    bool ChargesPerOrder() const { return fares || costPerQuantity; }
};

// A range of a flat array of the problem.
struct TIndexRange
{
    uint32_t begin = 0;
    uint32_t end = 0;
    uint32_t Size() const { return end - begin; }
};

// A customer's place as the decoding compares it with the last one served: the strings are
// numbered once here, so that the comparisons are of integers.
struct TProblemPlace
{
    int32_t node = -1;
    int32_t customer = -1; // equal for places of one node, id and name
    int32_t id = -1;       // equal for places of one id; -1 for an empty one
    int32_t city = -1;     // equal for places of one city
    // The opening hours' extent, as the time table gives it (also without windows).
    int32_t windowCount = 0;
    int32_t firstStart = 0;
    int32_t lastEnd = 0;
    // What a leg to it adds, read here rather than in the customer's place object.
    int32_t parkingMinutes = 0;
    int32_t codeIndex = -1; // the customer code's position among the plan's
};

struct TProblemLine
{
    int32_t node = -1;  // the line's own customer's, with customers per line
    int32_t place = -1; // into TPlanningProblem::places: the line's customer
    float quantity = 0;
    float volume = 0;
    int32_t loadGroup = -1;
    // The place's time table: windows into TPlanningProblem::windows, the days it may be
    // served (UnsetDay when not given) and its week-day mask (bit 0 Monday; 0 every day).
    TIndexRange windows;
    int32_t firstDay = UnsetDay;
    int32_t lastDay = UnsetDay;
    int32_t weekDayMask = 0;
};

// A place a vehicle loads or unloads at: a listed warehouse, an order's own warehouse or a
// truck's base, one per place object of the model (so that equal sites are the same place).
// The decoding's legs, waits and stops still take the model's place, which location keeps.
struct TProblemSite
{
    int32_t node = -1;
    int32_t serviceMinutes = 0;
    int32_t cleaningMinutes = 0;
    // The opening hours' extent, as the time table gives it (also without windows).
    int32_t windowCount = 0;
    int32_t firstStart = 0;
    int32_t lastEnd = 0;
    const TLocationData* location = nullptr;
    // The place's time table: windows into TPlanningProblem::windows, the days it may be
    // served (UnsetDay when not given) and its week-day mask (bit 0 Monday; 0 every day).
    TIndexRange windows;
    int32_t firstDay = UnsetDay;
    int32_t lastDay = UnsetDay;
    int32_t weekDayMask = 0;
};

struct TProblemOrder
{
    int32_t node = -1;
    int32_t place = -1;      // into TPlanningProblem::places: the order's customer
    int32_t servedNode = -1; // where it is served: its first line's, with customers per line
    int32_t kind = 0;
    int32_t serviceMinutes = 0;
    int32_t warehouseIndex = -1;
    float quantity = 0;
    float volume = 0;
    TIndexRange windows; // into TPlanningProblem::windows, in ascending order of start
    // The rest of the customer's time table: the days it may be served (UnsetDay when not
    // given) and its week-day mask (bit 0 Monday; 0 every day).
    int32_t firstDay = UnsetDay;
    int32_t lastDay = UnsetDay;
    int32_t weekDayMask = 0;
    TIndexRange lines; // into TPlanningProblem::lines
    bool deactivated = false;
    bool mayStayUnserved = false;
    bool fixed = false;             // on a trip of its own pair, with a place
    bool loadUnloadSameDay = false; // "LOAD_UNLOAD_SAME_DAY": unloaded the day it is loaded
    // What a leg to the order (from it, for a collection) adds; a split piece shares them.
    int32_t numberOfLines = 0;
    int32_t minutesToChangeCity = 0;
    float extraKm = 0;
    int32_t extraDrivingMinutes = 0;
    int32_t tollZoneIndex = -1; // -1 none
    float zoneSpeedFactor = 1.0f;
    // What serving it scores and charges.
    bool delivery = false; // a delivery, loose or not; otherwise a collection
    bool windowIsArrivalAndLeave = false;
    bool penaltyByLocation = false;
    int32_t priority = 0;
    int32_t servedFactor = 0;
    int32_t specialCodeIndex = -1;
    int32_t penaltyEarlyService = 0; // penalty rows, 1-based
    int32_t penaltyLateService = 1;
    int32_t unloadSpeedIndex = -1;
    float tollPrice = 0;
    // Where it loads: its own warehouse's site, and the site the rules choose whatever the
    // vehicle (-1 none, or chosen by rank from the vehicle's node when rankedLoading).
    int32_t ownSite = -1;
    int32_t loadingSite = -1;
    bool rankedLoading = false;
    // What admitting it to a trip reads; the planner's assignment is read from the order, as a
    // split piece has none of its own.
    int32_t groupingCode = -1; // "ORDER_AGRUPATION_CODE": -1 binds nothing
    int32_t groupingIndex = 0;
    int32_t grouping = -1; // "AGRUPACION"
    int32_t indivisibleGroupingIndex = 0;
    int32_t groupOrderIndex = -1; // its sequence group
    int32_t predeterminedSequence = -1;
    int32_t predeterminedSequenceGroup = 0;
    int32_t maximumCustomers = INT32_MAX;
    int32_t maximumSpecialCodes = INT32_MAX;
    int32_t maximumMinutesFirstToLast = 0;
    bool lastOrderOfTrip = false;
    bool roundTrip = false;
    // The pair the planner assigned it to, which serves it when its block allows (-1 none).
    int32_t assignedPairRow = -1;
    // The planner's trip ("ASSIGNED_TRIP") of the order of the list; a split piece has its own.
    int32_t assignedTrip = -1;

    // What serving it reads: the node it loads at as the rules say (LoadingNode), -1 none.
    int32_t loadingNode = -1;
    // Its lines' total surface, which the second capacities are checked against.
    float surface = 0;

    // ---- What serving reads here rather than in the order's object ----------------------
    // The listed order's object: an order served that is not it is a split piece, whose own
    // object holds its planner's state and its amounts.
    const COrder* object = nullptr;
    int32_t assigned = 0; // "ASSIGNED": 0 free, 1 assigned, 2 fixed
    int32_t relatedOrderIndex = -1;
    int32_t minimumDaysBetweenRelated = 0;
    int32_t sameVehicleType = 0;
    bool mayBeLeftOut = false; // MayBeLeftOut's answer while orders due later do not wait

    // What the record of a served order charges: the distribution platform's cost when it goes
    // through one, and the planner's sub-trip.
    bool throughPlatform = false;
    float distributionPlatformCost = 0;
    int32_t assignedSubtrip = -1;
};

struct TProblemPair
{
    bool hasDriver = false;
    bool hasLorry = false;
    bool fictitious = false;
    int32_t baseNode = -1;
    int32_t endNode = -1;
    int32_t baseSite = -1; // the truck's bases; -1 without a truck
    int32_t endBaseSite = -1;
    float capacity[3] = {0, 0, 0};
    float overloadedCapacity[3] = {0, 0, 0};
    int32_t compartments = 0;
    float kmCost = 0;             // the truck's and the trailer's together
    float firstAndLastKmCost = 0; // the same, for the first and last km of the vehicle's plan
    float speedRatio = 1.0f;      // the truck's ability; 1 without a truck
    int32_t warehouseClass = -1;  // which warehouses rank for it
    // Below it a driver walks instead of driving; 0 or less, always drives.
    float walkBelowKm = -1.0f;
    float hourlyCost = 0;
    TMinuteSpan workingWindow;
    TMinuteSpan lunchWindow;
    int32_t lunchMinutes = 0;
    int32_t maximumDrivingMinutes = 0;
    int32_t maximumWorkingMinutes = 0;
    float nightCost = 0;
    int32_t maximumMinutesToConsiderRest = 0; // 0: no cap on the breaks counted as rest
    // What admitting an order reads of the trailer and the driver.
    bool sameTripGroupsExcluded = false; // the trailer is left out of the trip groups
    int64_t productLimit = INT64_MAX;    // the driver's most products on board; none without
    int32_t detourFactor = 1000000;      // its km detours are checked below 100000

    // What serving reads of the pair's truck and driver: the truck's driver rests after long
    // driving; the driver takes a breakfast, a lunch. A pair without a driver eats as its home
    // row's driver does, so both meals stay possible for it.
    bool mustRest = false;
    bool breakfast = true;
    bool lunch = true;
    bool hasTrailer = false; // capacity holds the trailer's; zeros without one

    // What a vehicle block, its trips and its days read of the pair, its lorry and its driver,
    // so that the fleet's objects stay out of the decoding.
    bool hasTruck = false;
    bool publicTransportWhenEmpty = false; // the trailer's driver comes back by public transport
    int32_t flags = 0;                     // the pair's flag word; 0 a pair free to take orders
    int32_t driverPairRow = -1;            // the driver's own pair row; -1 without a driver
    int32_t availableDays = 1;
    int32_t towedClass = 0;   // the trailer's; non-zero, a trailer towed behind another vehicle
    int32_t trailerHitch = 0; // the truck's hitch, matched against a towed trailer's class
    int32_t lorryLastStart = INT32_MIN;
    int32_t maximumWorkingMinutesWithCuts = 0;
};

struct TProblemWarehouse
{
    int32_t node = -1;
    int32_t serviceMinutes = 0;
    TIndexRange windows;
    int32_t site = -1;
};

struct TPlanningProblem
{
    // The first site: the place of a vehicle without a truck, off the network.
    static constexpr int32_t kNowhereSite = 0;

    TDecodeRules rules;
    TCostWeights weights;
    std::vector<TProblemOrder> orders; // by order index
    std::vector<TProblemPair> pairs;   // by pair row
    std::vector<TProblemWarehouse> warehouses;
    std::vector<CTimeWindow> windows;
    std::vector<TProblemLine> lines;
    std::vector<TProblemPlace> places;
    std::vector<TProblemSite> sites; // kNowhereSite first

    // The order of that index; a split piece shares its order's index.
    const TProblemOrder& Order(int index) const
    {
        assert(index >= 0 && static_cast<std::size_t>(index) < orders.size() &&
               "the planning problem is rebuilt whenever the orders change");
        return orders[static_cast<std::size_t>(index)];
    }
    std::span<const CTimeWindow> Windows(TIndexRange range) const
    {
        return {windows.data() + range.begin, range.Size()};
    }
    std::span<const TProblemLine> Lines(const TProblemOrder& order) const
    {
        return {lines.data() + order.lines.begin, order.lines.Size()};
    }
    const TProblemPlace& Place(int32_t index) const
    {
        assert(index >= 0 && static_cast<std::size_t>(index) < places.size());
        return places[static_cast<std::size_t>(index)];
    }
    const TProblemPair& Pair(int row) const
    {
        assert(row >= 0 && static_cast<std::size_t>(row) < pairs.size());
        return pairs[static_cast<std::size_t>(row)];
    }
    const TProblemSite& Site(int32_t index) const
    {
        assert(index >= 0 && static_cast<std::size_t>(index) < sites.size());
        return sites[static_cast<std::size_t>(index)];
    }
    // Whether place is the customer of the place served last (last -1: none yet). Places of
    // other nodes are other customers even when neither names itself.
    bool SameCustomer(int32_t last, int32_t place) const
    {
        return last >= 0 && Place(last).customer == Place(place).customer;
    }
};

// Whether order is the listed object of its picture, not a split piece of it: a piece shares
// the picture's customer and kind but not its planner's state or amounts.
inline bool IsListed(const TProblemOrder& picture, const COrder& order)
{
    return picture.object == &order;
}

// The place where order (or its line, when given) is served. A split piece keeps the last lines
// of its order, so its lines are counted from the order's end.
int32_t PlaceOf(const TPlanningProblem& problem, const COrder& order, const COrderLine* line);
// The problem's picture of one of the order's lines, counted as PlaceOf counts; null (and an
// assertion) for a line of another order.
const TProblemLine* LineOf(const TPlanningProblem& problem, const COrder& order,
                           const COrderLine& line);

// The site the order loads at for the pair at row from node (-1: the customer's), as the rules
// choose it; -1 none. A site chosen by rank takes, with stocks given and controlled, the first
// whose stock still holds the order's lines; when none does, the last, and stockOk (when
// given) turns false.
int32_t LoadingSite(const TPlanningProblem& problem, const COrder& order, int pairRow,
                    const CRemainingQuantities* stocks, int node, bool* stockOk = nullptr);

TDecodeRules ResolveDecodeRules(const CUserParameters& parameters);
// An order's node, its loading node and whether it may be left out, as the rules say rather
// than the parameters as they stand now.
int ServedNode(const TDecodeRules& rules, const COrder& order);
int LoadingNode(const TDecodeRules& rules, const COrder& order);
bool MayBeLeftOut(const TDecodeRules& rules, const COrder& order);
// The same for the order its picture stands for, from the picture when it is the listed order.
inline bool MayBeLeftOut(const TDecodeRules& rules, const TProblemOrder& picture,
                         const COrder& order)
{
    if (!rules.futureOrdersMayWait && IsListed(picture, order))
        return picture.mayBeLeftOut;
    return MayBeLeftOut(rules, order);
}
// The picture of the program-wide collections and parameters as they stand.
void BuildPlanningProblem(TPlanningProblem& problem);

namespace planning_problem_detail {
extern TPlanningProblem instance;
}
// The one problem the run's evaluations read; inline, as every step of a decoding asks for it.
inline const TPlanningProblem& PlanningProblem()
{
    return planning_problem_detail::instance;
}
// Built again from the program-wide collections; the caller holds evaluations back.
void RebuildPlanningProblem();
// The rules alone resolved again, for the steps of a refresh that reset the working tables
// before the orders' picture can be built; the caller holds evaluations back.
void RefreshDecodeRules();
// One order's planner state (its assignment, its switches) pictured again after a change of that
// order alone; the caller holds evaluations back.
void RefreshProblemOrderAssignment(int order);
void ResetPlanningProblem();
