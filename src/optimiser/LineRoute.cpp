#include "optimiser/LineRoute.h"

#include "KLV/Utils.h"
#include "model/EnginePause.h"
#include "model/ModelContext.h"
#include "model/OrderServices.h"
#include "model/Resources.h"
#include "optimiser/PairAccess.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TrevantorGen.h"
#include "params/Parameters.h"

#include <algorithm>
#include <cmath>

using namespace pair_access;

namespace {
// Where the line-route figures keep what the later lines add: the float and the int first are
// the km and the clock's minutes; the four floats the three served quantities and the tonne-km
// from the loading site; the six ints these.
enum LineRouteInt : int
{
    LINE_ROUTE_DRIVING = 0,   // driving minutes, the services' too where they count as driving
    LINE_ROUTE_SERVICE = 1,   // the services' part of the minutes
    LINE_ROUTE_CUSTOMERS = 2, // customers counted
    LINE_ROUTE_SAME_NODE = 3,
    LINE_ROUTE_SAME_LOCATION = 4,
    LINE_ROUTE_SAME_POSTCODE = 5,
};

// The counters a line adds to, read before and after the later lines.
struct TLineCounters
{
    float km = 0;
    int32_t clock = 0;
    float quantities[3] = {};
    float tonneKm = 0;
    int32_t driving = 0;
    int32_t customers = 0;
    int32_t sameNode = 0;
    int32_t sameLocation = 0;
    int32_t samePostcode = 0;
};

TLineCounters ReadCounters(const CTruckTrips& trips, const TVehicleDay& day,
                           const TCostTotals& totals)
{
    TLineCounters counters;
    counters.km = trips.loadState.totalKm;
    counters.clock = trips.loadState.currentTime;
    for (int i = 0; i < 3; ++i)
        counters.quantities[i] = totals.Float(COST_QUANTITY1 + i);
    counters.tonneKm = day.tonneKm;
    counters.driving = day.drivingMinutes;
    counters.customers = trips.loadState.numberOfCustomers;
    counters.sameNode = totals.Int(COST_SAME_NODE);
    counters.sameLocation = totals.Int(COST_SAME_LOCATION);
    counters.samePostcode = totals.Int(COST_SAME_POSTCODE);
    return counters;
}

// The lines a vehicle drives to: from the first, up to the first whose customer has no node.
int RoutedLineCount(const COrderLines& lines)
{
    int count = lines.GetSize() > 0 ? 1 : 0;
    while (count < lines.GetSize() && lines[count]->customer.location.nodeIndex >= 0)
        ++count;
    return count;
}

class CGeneLineRouteMeasurement final : public CLineRouteMeasurement
{
  public:
    void Measure(int orderIndex, const COrderLines& lines,
                 TLineRouteFigures& figures) const override;
};

void CGeneLineRouteMeasurement::Measure(int orderIndex, const COrderLines& lines,
                                        TLineRouteFigures& figures) const
{
    const CLorriesDrivers& pairs = Resources().pairs;
    const COrders& orders = ModelContext().orders;
    if (pairs.GetSize() == 0 || orderIndex < 0 || orderIndex >= orders.GetSize() ||
        lines.GetSize() == 0)
        return;
    const COrder& order = *orders[orderIndex];
    // The first real pair with a driver, else the last pair.
    int row = pairs.GetSize() - 1;
    for (int i = 0; i < pairs.GetSize(); ++i)
        if (!pairs[i]->fictitious && pairs[i]->driver) {
            row = i;
            break;
        }
    int32_t start = ModelContext().multiDayPlanning ? 0 : -1440;
    if (PlanningProblem().rules.pointToPoint && order.plan.kind == ORDER_DELIVERY)
        if (const CWareHouse* loading = order.GetProblemLoadingWarehouse();
            loading && loading->location.openingHours.GetSize() > 0)
            start = loading->location.openingHours.GetFirstStart();

    // The reference truck's speed is measured as 1; the evaluation applies each truck's own.
    CEnginePause pause("CLineRouteMeasurement::Measure");
    CTruck* truck = pairs[row]->GetTruck();
    const float ability = truck ? truck->ability : 1.0f;
    if (truck)
        truck->ability = 1.0f;
    CTrevantorGen gene;
    gene.MeasureLineRoute(order, lines, row, start, figures);
    if (truck)
        truck->ability = ability;
}
} // namespace

void InstallLineRouteMeasurement()
{
    static const CGeneLineRouteMeasurement measurement;
    ModelContext().lineRouteMeasurement = &measurement;
}

void RemoveLineRouteMeasurement()
{
    ModelContext().lineRouteMeasurement = nullptr;
}

int CTrevantorGen::ServeOrderLines(CTruckTrips& trips, int vehicle, int homeRow,
                                   const COrder& order, int& reference)
{
    const COrderLines& lines = order.lines;
    if (lines.GetSize() == 0)
        return ServeAtCustomer(trips, vehicle, order, reference, false);
    if (!ServeAtCustomer(trips, vehicle, order, reference, false, lines[0]))
        return 0;
    const int32_t firstServed = trips.loadState.currentTime;
    if (evaluationMode != 0 && !PlanningProblem().rules.multiDay && lines.GetSize() > 1) {
        AddLineRouteFigures(trips, vehicle, homeRow, order);
    } else {
        const int routed = RoutedLineCount(lines);
        for (int i = 1; i < routed; ++i)
            ServeAtCustomer(trips, vehicle, order, reference, false, lines[i]);
    }

    // A trailer that must spend a least time on a delivery round of the order's category
    // waits out the rest, as driving.
    if (PairAt(homeRow).fictitious)
        return 1;
    const CTrailer* trailer = PairAt(vehicle).GetTrailer();
    const int category = order.plan.unloadSpeedIndex;
    if (!trailer || category < 0 || category >= trailer->minimumDeliveryTimes.GetSize())
        return 1;
    const int32_t tripStart = Admission(trips).firstServiceMinute;
    const int32_t since = tripStart == kUnsetTime ? firstServed : tripStart;
    const int32_t rest = static_cast<int32_t>(trailer->minimumDeliveryTimes[category]) -
                         (trips.loadState.currentTime - since);
    if (rest > 0) {
        trips.loadState.currentTime += rest;
        Day(trips).drivingSinceRest += rest;
    }
    return 1;
}

void CTrevantorGen::AddLineRouteFigures(CTruckTrips& trips, int vehicle, int homeRow,
                                        const COrder& order)
{
    const TDecodeRules& rules = PlanningProblem().rules;
    const TLineRouteFigures& figures = order.lines.header.lineRoute;
    TCostTotals& totals = Workspace().costTotals;
    TVehicleDay& day = Day(trips);
    TVehicleLoadState& state = trips.loadState;

    // The km as a leg charges them: a fictitious pair's twice, to be taken back on its way home.
    const float km = figures.firstFloat;
    const bool doubled = PairAt(vehicle).fictitious && !rules.fictitiousKmOnce;
    const float cost = km * KmCostOf(vehicle);
    totals.AddFloat(COST_KM, doubled ? 2.0f * km : km);
    totals.AddFloat(COST_MONEY, doubled ? 2.0f * cost : cost);
    trips.totals.vehicleCost += cost;
    state.totalKm += km;
    state.tripKm += km;

    const int32_t driving = figures.ints[LINE_ROUTE_DRIVING];
    const int32_t service = figures.ints[LINE_ROUTE_SERVICE];
    if (!PairAt(homeRow).fictitious) {
        day.drivingMinutes += driving;
        // The services count as driving only, not as the legs' work.
        const int32_t counted = rules.Loads() ? service : 0;
        day.workingMinutes += std::max(driving - counted, 0);
    }
    day.drivingSinceRest += driving;

    for (int i = 0; i < 3; ++i)
        totals.AddFloat(COST_QUANTITY1 + i, figures.floats[i]);
    day.tonneKm += figures.floats[3];

    const int32_t customers = figures.ints[LINE_ROUTE_CUSTOMERS];
    day.tripCustomers += customers;
    state.numberOfCustomers += customers;
    totals.AddInt(COST_CUSTOMERS1, customers);
    totals.AddInt(COST_CUSTOMERS2, customers * order.plan.servedFactor * order.plan.priority);
    // What a broken relation would take back of the order's closeness grows alike.
    const int32_t closeness[3] = {figures.ints[LINE_ROUTE_SAME_NODE],
                                  figures.ints[LINE_ROUTE_SAME_POSTCODE],
                                  figures.ints[LINE_ROUTE_SAME_LOCATION]};
    const int keys[3] = {COST_SAME_NODE, COST_SAME_POSTCODE, COST_SAME_LOCATION};
    for (int k = 0; k < 3; ++k) {
        totals.AddInt(keys[k], closeness[k]);
        day.closenessEarned[k] += closeness[k];
    }

    // The services were measured at a speed of 1: this truck's own speed rescales them.
    const CTruck* truck = PairAt(vehicle).GetTruck();
    const float ability = truck && truck->ability > 0.0f ? truck->ability : 1.0f;
    state.currentTime += figures.firstInt - service +
                         static_cast<int32_t>(std::lround(static_cast<float>(service) / ability));

    const int routed = RoutedLineCount(order.lines);
    const TLocationData& last = order.lines[routed - 1]->customer.location;
    if (routed > 1)
        Slot(trips, VEHICLE_PREVIOUS_NODE) = order.lines[routed - 2]->customer.location.nodeIndex;
    Slot(trips, VEHICLE_NODE) = last.nodeIndex;
    Slot(trips, VEHICLE_LAST_ORDER) = order.plan.index;
    day.lastServed = PlaceOf(PlanningProblem(), order, order.lines[routed - 1]);
    day.lastServedNode = last.nodeIndex;
}

void CTrevantorGen::MeasureLineRoute(const COrder& order, const COrderLines& lines, int row,
                                     int32_t start, TLineRouteFigures& figures)
{
    figures = TLineRouteFigures{};
    if (lines.GetSize() == 0)
        return;
    evaluationMode = 1;
    TEstructurasOptimizacionTrevantor& workspace = Workspace();
    workspace.LoadPlanState(1);
    CTruckTrips& trips = workspace.Trips(HomeRowOf(row));
    TVehicleLoadState& state = trips.loadState;
    state.currentTime = start;
    std::fill(std::begin(state.indexes), std::end(state.indexes), -1);
    const CTruck* truck = PairAt(row).GetTruck();
    Slot(trips, VEHICLE_NODE) = truck ? truck->base.nodeIndex : -1;
    Slot(trips, VEHICLE_LAST_PAIR) = row;
    Slot(trips, VEHICLE_TRIP_OPEN) = 1;
    Slot(trips, VEHICLE_TRIP_START) = start;
    Slot(trips, VEHICLE_CHANGE_MINUTE) = start;
    BeginVehicleDays();
    ResetAdmissions();

    int reference = -1;
    ServeAtCustomer(trips, row, order, reference, false, lines[0]);
    const TVehicleDay& day = Day(trips);
    const TLineCounters first = ReadCounters(trips, day, workspace.costTotals);
    int32_t service = 0;
    const int routed = RoutedLineCount(lines);
    for (int i = 1; i < routed; ++i) {
        const COrderLine& line = *lines[i];
        service += ServiceMinutes(trips, row, order, line.customer.location, &line);
        ServeAtCustomer(trips, row, order, reference, false, &line);
    }
    const TLineCounters last = ReadCounters(trips, day, workspace.costTotals);

    figures.firstFloat = last.km - first.km;
    figures.firstInt = last.clock - first.clock;
    for (int i = 0; i < 3; ++i)
        figures.floats[i] = last.quantities[i] - first.quantities[i];
    figures.floats[3] = last.tonneKm - first.tonneKm;
    figures.ints[LINE_ROUTE_DRIVING] = last.driving - first.driving;
    figures.ints[LINE_ROUTE_SERVICE] = service;
    figures.ints[LINE_ROUTE_CUSTOMERS] = last.customers - first.customers;
    figures.ints[LINE_ROUTE_SAME_NODE] = last.sameNode - first.sameNode;
    figures.ints[LINE_ROUTE_SAME_LOCATION] = last.sameLocation - first.sameLocation;
    figures.ints[LINE_ROUTE_SAME_POSTCODE] = last.samePostcode - first.samePostcode;
}
