#include "optimiser/LineRoute.h"

#include "KLV/Utils.h"
#include "model/EnginePause.h"
#include "model/ModelContext.h"
#include "model/OrderServices.h"
#include "model/Resources.h"
#include "optimiser/DecodingSteps.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/PairAccess.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TrevantorGen.h"
#include "optimiser/TripChecks.h"
#include "optimiser/VehicleDay.h"
#include "params/Parameters.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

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

// The gene's lone vehicle at row for order. On a gene an earlier measurement at the same row
// used, only the vehicle's rows are made again where the order allows it: the whole
// workspace's reset made a pass's work grow with the orders times the fleet.
TCheckScope StartMeasurement(CTrevantorGen& gene, bool used, const COrder& order, int row,
                             int32_t start)
{
    if (!used)
        return gene.StartLoneVehicle(row, start);
    TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
    const bool pairsOnly = workspace.ResetPairs(gene.LoneVehicleRows(row), order);
    if (!pairsOnly)
        workspace.Reset();
    workspace.RefreshOrderQuantities(order);
    return pairsOnly ? gene.RestartLoneVehicle(row, start) : gene.StartLoneVehicle(row, start);
}

// On the pair at row, from start, outside any engine's plan: lines placed one by one after the
// first, up to the first without a node; figures takes what they added. used: an earlier
// measurement at row left the gene's workspace.
void MeasureLineRoute(CTrevantorGen& gene, bool used, const COrder& order, const COrderLines& lines,
                      int row, int32_t start, TLineRouteFigures& figures)
{
    figures = TLineRouteFigures{};
    if (lines.GetSize() == 0)
        return;
    TCheckScope scope = StartMeasurement(gene, used, order, row, start);
    CGeneSteps steps = gene.Steps();
    CTruckTrips& trips = scope.trips;
    const TCostTotals& totals = scope.workspace.costTotals;

    int reference = -1;
    steps.ServeLine(trips, row, order, reference, lines[0]);
    const TLineCounters first = ReadCounters(trips, scope.day, totals);
    int32_t service = 0;
    const int routed = RoutedLineCount(lines);
    for (int i = 1; i < routed; ++i) {
        const COrderLine& line = *lines[i];
        service += gene.ServiceMinutes(trips, row, order, PictureOf(scope, order),
                                       line.customer.location, &line);
        steps.ServeLine(trips, row, order, reference, &line);
    }
    const TLineCounters last = ReadCounters(trips, scope.day, totals);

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

class CGeneLineRouteMeasurement final : public CLineRouteMeasurement
{
  public:
    void Measure(int orderIndex, const COrderLines& lines,
                 TLineRouteFigures& figures) const override;
    void BeginPass() const override;
    void EndPass() const override;

  private:
    // The gene a measurement at row runs on: a pass's, made at its first measurement (a
    // workspace's tables cover every order, so one per order made a pass's work grow with the
    // square of the orders), else one of its own. used: an earlier measurement at row left it.
    CTrevantorGen& MeasuringGene(const COrder& order, int row, std::unique_ptr<CTrevantorGen>& own,
                                 bool& used) const;

    mutable std::mutex m_passLock;
    mutable int m_passes = 0;
    mutable std::thread::id m_passThread;
    mutable std::unique_ptr<CTrevantorGen> m_passGene;
    mutable int m_passRow = -1; // the row the pass's gene last measured at
};

void CGeneLineRouteMeasurement::BeginPass() const
{
    const std::lock_guard<std::mutex> lock(m_passLock);
    if (m_passes++ == 0)
        m_passThread = std::this_thread::get_id();
}

void CGeneLineRouteMeasurement::EndPass() const
{
    const std::lock_guard<std::mutex> lock(m_passLock);
    if (--m_passes == 0) {
        m_passGene.reset();
        m_passRow = -1;
    }
}

CTrevantorGen& CGeneLineRouteMeasurement::MeasuringGene(const COrder& order, int row,
                                                        std::unique_ptr<CTrevantorGen>& own,
                                                        bool& used) const
{
    used = false;
    // A measurement outside a pass, or from another thread than the pass's, takes its own.
    const std::lock_guard<std::mutex> lock(m_passLock);
    if (m_passes == 0 || std::this_thread::get_id() != m_passThread) {
        own = std::make_unique<CTrevantorGen>();
        return *own;
    }
    // The pass derives the orders one by one: a table the order's indexes outgrew is made again.
    if (m_passGene && !m_passGene->Workspace().CoversOrder(order))
        m_passGene.reset();
    if (!m_passGene) {
        m_passGene = std::make_unique<CTrevantorGen>();
    } else if (m_passRow != row) {
        // As a new workspace stands: its tables are the order list's, made once a pass.
        TEstructurasOptimizacionTrevantor& workspace = m_passGene->Workspace();
        workspace.Reset();
        workspace.RefreshOrderQuantities(order);
    } else {
        used = true;
    }
    m_passRow = row;
    return *m_passGene;
}

void CGeneLineRouteMeasurement::Measure(int orderIndex, const COrderLines& lines,
                                        TLineRouteFigures& figures) const
{
    const CLorriesDrivers& pairs = Resources().pairs;
    const COrders& orders = ModelContext().orders;
    if (pairs.GetSize() == 0 || orderIndex < 0 || orderIndex >= orders.GetSize() ||
        lines.GetSize() == 0)
        return;
    // One routed line adds nothing after itself: the figures are 0 without a vehicle prepared
    // (most orders have one line, and preparing one costs a pass over the fleet).
    if (RoutedLineCount(lines) <= 1) {
        figures = TLineRouteFigures{};
        return;
    }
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
    std::unique_ptr<CTrevantorGen> own;
    bool used = false;
    CTrevantorGen& gene = MeasuringGene(order, row, own, used);
    MeasureLineRoute(gene, used, order, lines, row, start, figures);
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

int ServeOrderLines(TCheckScope& scope, IDecodingSteps& steps, int homeRow, const COrder& order,
                    int& reference)
{
    CTruckTrips& trips = scope.trips;
    const int vehicle = scope.pairRow;
    const COrderLines& lines = order.lines;
    if (lines.GetSize() == 0)
        return steps.ServeLine(trips, vehicle, order, reference, nullptr);
    if (!steps.ServeLine(trips, vehicle, order, reference, lines[0]))
        return 0;
    const int32_t firstServed = trips.loadState.currentTime;
    if (!scope.detail && !scope.problem.rules.multiDay && lines.GetSize() > 1) {
        AddLineRouteFigures(scope, homeRow, order);
    } else {
        const int routed = RoutedLineCount(lines);
        for (int i = 1; i < routed; ++i)
            steps.ServeLine(trips, vehicle, order, reference, lines[i]);
    }

    // A trailer that must spend a least time on a delivery round of the order's category
    // waits out the rest, as driving.
    if (PairAt(homeRow).fictitious)
        return 1;
    const CTrailer* trailer = PairAt(vehicle).GetTrailer();
    const int category = order.plan.unloadSpeedIndex;
    if (!trailer || category < 0 || category >= trailer->minimumDeliveryTimes.GetSize())
        return 1;
    const int32_t tripStart = scope.trip.firstServiceMinute;
    const int32_t since = tripStart == kUnsetTime ? firstServed : tripStart;
    const int32_t rest = static_cast<int32_t>(trailer->minimumDeliveryTimes[category]) -
                         (trips.loadState.currentTime - since);
    if (rest > 0) {
        trips.loadState.currentTime += rest;
        scope.day.drivingSinceRest += rest;
    }
    return 1;
}

void AddLineRouteFigures(TCheckScope& scope, int homeRow, const COrder& order)
{
    const TDecodeRules& rules = scope.problem.rules;
    const TLineRouteFigures& figures = order.lines.header.lineRoute;
    TCostTotals& totals = scope.workspace.costTotals;
    CTruckTrips& trips = scope.trips;
    const int vehicle = scope.pairRow;
    TVehicleDay& day = scope.day;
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
    Slot(trips, VEHICLE_LAST_ORDER) = OrderIndexOf(scope, order);
    day.lastServed = PlaceOf(scope.problem, order, order.lines[routed - 1]);
    day.lastServedNode = last.nodeIndex;
}
