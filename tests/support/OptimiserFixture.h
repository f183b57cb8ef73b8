#pragma once

// A planning problem built in the model for the optimiser's tests and benchmarks: planning
// nodes on a plane with a straight-line matrix, orders at nodes, pairs at one depot.

#include "model/Distances.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "model/TruckTrips.h"
#include "optimiser/GeneItems.h"
#include "optimiser/PlanState.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/TrevantorGen.h"
#include "params/Parameters.h"
#include "routing/DistancesArray.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

// Kilometres are the straight-line distance; minutes the kilometres rounded (60 km/h). A plan
// reads its legs from a matrix, so BuildTable keeps every pair's figures in one table the
// lookups read, as a plan's matrix does; a node added later drops the table until it is built
// again, and without it each lookup works its figures out.
class CPlaneDistances : public CModelDistances
{
  public:
    int AddNode(double x, double y)
    {
        nodes.push_back({x, y});
        m_tableNodes = 0;
        return static_cast<int>(nodes.size()) - 1;
    }
    void BuildTable()
    {
        const std::size_t count = nodes.size();
        const int rows = static_cast<int>(count);
        m_table.Allocate(rows);
        for (int from = 0; from < rows; ++from)
            for (int to = 0; to < rows; ++to)
                m_table.SetCell(from, to,
                                Leg(nodes[static_cast<std::size_t>(from)],
                                    nodes[static_cast<std::size_t>(to)]));
        m_tableNodes = count;
        m_entries.resize(count);
        for (std::size_t node = 0; node < count; ++node)
            m_entries[node] = {0, static_cast<int32_t>(node)};
        m_entriesStamp = NewEntriesStamp();
    }
    bool MatricesExist() const override { return true; }
    bool GetKmAndMinutes(int fromNode, int toNode, float& km, int& minutes) const override
    {
        const int count = static_cast<int>(nodes.size());
        if (fromNode < 0 || toNode < 0 || fromNode >= count || toNode >= count)
            return false;
        const auto from = static_cast<std::size_t>(fromNode);
        const auto to = static_cast<std::size_t>(toNode);
        const TDistanceCell cell = m_tableNodes == nodes.size() ? m_table.Cell(fromNode, toNode)
                                                                : Leg(nodes[from], nodes[to]);
        km = cell.km;
        minutes = cell.minutes;
        return true;
    }
    void PrefetchLeg(int fromNode, int toNode) const override
    {
        if (fromNode >= 0 && toNode >= 0 && m_tableNodes == nodes.size() &&
            static_cast<std::size_t>(fromNode) < m_tableNodes &&
            static_cast<std::size_t>(toNode) < m_tableNodes)
            __builtin_prefetch(&m_table.Cell(fromNode, toNode));
    }
    int FindSpeedLevel(int) const override { return -1; }
    int GetFirstMatrixNodeCount() const override { return static_cast<int>(nodes.size()); }
    // The table as one matrix whose rows are the nodes; without it each leg is worked out.
    bool FillLegView(TLegView& view) const override
    {
        if (m_tableNodes != nodes.size())
            return false;
        view.entries = m_entries.data();
        view.entryCount = m_tableNodes;
        view.entriesStamp = m_entriesStamp;
        view.matrices.assign(1, {m_table.Cells(), m_table.GetNodeCount()});
        return true;
    }

    std::vector<std::pair<double, double>> nodes;

  private:
    static TDistanceCell Leg(const std::pair<double, double>& from,
                             const std::pair<double, double>& to)
    {
        const float km =
            static_cast<float>(std::hypot(to.first - from.first, to.second - from.second));
        return {km, static_cast<int>(std::lround(km))};
    }
    // A plan's matrix type, so that its cells lie in memory as a plan's do.
    CDistancesArray m_table;
    std::vector<TTranslationEntry> m_entries;
    std::uint64_t m_entriesStamp = 0;
    std::size_t m_tableNodes = 0;
};

// The types of a trip's stops, in order.
inline std::vector<int> StopTypes(const CTrip& trip)
{
    std::vector<int> types;
    for (const CStopPoint& stop : trip.stops)
        types.push_back(stop.type);
    return types;
}

inline COrder& OrderAt(int index)
{
    return *ModelContext().orders[index];
}

class COptimiserFixture
{
  public:
    COptimiserFixture() { Clear(); }
    ~COptimiserFixture() { Clear(); }
    COptimiserFixture(const COptimiserFixture&) = delete;
    COptimiserFixture& operator=(const COptimiserFixture&) = delete;

    // Program-wide state back to empty; the depot is node 0 at the origin.
    void Clear()
    {
        ResetUserParameters();
        ResetModelContext();
        ResetResources();
        ResetPlanTripsCopy();
        ResetOptimiserPlanState();
        distances.nodes.clear();
        depot = distances.AddNode(0, 0);
    }

    // A pair at the depot; without a lorry it is a driver waiting for one, without a driver a
    // lorry waiting for one. Returns its row.
    int AddPair(bool withDriver = true, bool withLorry = true)
    {
        CResources& fleet = Resources();
        const std::string name = "P" + std::to_string(fleet.pairs.GetSize());
        CLorry* lorry = nullptr;
        if (withLorry) {
            CTruck* truck = fleet.trucks.GetOrAdd(name);
            // Appended rather than "R" + name, which GCC 12 misreads as overlapping copies.
            const std::string trailerCode = std::string("R").append(name);
            CTrailer* trailer = fleet.trailers.GetOrAdd(trailerCode);
            trailer->code = trailerCode;
            for (TLocationData* place : {&truck->base, &truck->endBase, &trailer->base})
                place->nodeIndex = depot;
            truck->kmCost = 0;
            for (float& value : trailer->overloadedCapacity)
                value = 1e6f;
            lorry = fleet.lorries.Add(truck, trailer);
        }
        CDriver* driver = nullptr;
        if (withDriver) {
            driver = fleet.drivers.AddNew();
            driver->code = "D" + name;
            driver->base.nodeIndex = depot;
            driver->workingWindow = CTimeWindow(480, 1200);
        }
        int existed = 0;
        CLorryDriver* pair = fleet.pairs.Add(lorry, driver, existed);
        if (driver)
            driver->pairRow = pair->row;
        return pair->row;
    }

    // An order at a new node; it may be served by defaultRow (-1: by no pair).
    int AddOrder(double x, double y, int defaultRow, float quantity = 10)
    {
        COrders& orders = ModelContext().orders;
        COrder& order = *orders.AddOrder();
        order.plan.index = orders.GetSize() - 1;
        order.EditText(ORDER_CODE) = "O" + std::to_string(order.plan.index);
        order.lines.header.totalQuantity = quantity;
        order.customer.location.nodeIndex = distances.AddNode(x, y);
        // Found in the locations table, so the order counts as located.
        order.customer.location.reference = order.plan.index;
        order.customer.location.serviceMinutes = 10;
        order.plan.possibleRow = defaultRow;
        order.plan.possibleDriverRow = defaultRow;
        return order.plan.index;
    }

    // n orders in a square of twice halfSpanKm and n / 4 pairs (at least one), drawn from seed.
    void BuildRandom(int orders, unsigned seed, double halfSpanKm = 50.0)
    {
        Clear();
        const int pairs = std::max(1, orders / 4);
        for (int row = 0; row < pairs; ++row)
            AddPair();
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> coordinate(-halfSpanKm, halfSpanKm);
        std::uniform_real_distribution<float> quantity(1.0f, 20.0f);
        for (int i = 0; i < orders; ++i) {
            const double x = coordinate(random);
            const double y = coordinate(random);
            AddOrder(x, y, i % pairs, quantity(random));
        }
        Finish();
    }

    // Installs the matrix and the compatibilities and stores the empty plan as the baseline
    // every evaluation starts from.
    void Finish()
    {
        distances.BuildTable();
        ModelContext().distances = &distances;
        Resources().compatibilities.Build(Resources().pairs.GetSize());
        UserParameters().KmFactor = 1;
        UserParameters().KmFactorCorrection = 1.0f;
        PlanTripsCopy().CreateTruckTripsArray();
        CTrevantorGen baseline;
        baseline.CalculateAssigned({.store = true});
    }

    // Penalty rows 1 .. rows growing by rate per minute.
    static void SetLinearPenaltyRows(int rows, float rate)
    {
        TPenaltyTable& table = UserParameters().PenaltyTable;
        table.rows.assign(static_cast<std::size_t>(rows), TPenaltyRow{});
        for (TPenaltyRow& row : table.rows) {
            row.period = 60;
            for (int k = 0; k < kPenaltyPeriods; ++k) {
                row.rates[static_cast<std::size_t>(k)] = rate;
                row.cumulative[static_cast<std::size_t>(k)] = static_cast<float>(k * 60) * rate;
            }
        }
        // The decoding reads the rows as pictured.
        RebuildPlanningProblem();
    }

    // Every driver rule on, planned by days: limits, rests, pay, meals, nights, equalisation,
    // trip limits and resource use. Orders spread over a few hundred km take several days.
    void EnableDriverRules()
    {
        CUserParameters& p = UserParameters();
        p.SchedulingTime = 1;
        p.MaxDrivingNoStops = 270;
        p.MinutesToRest = 45;
        p.BreakfastGapStart = 420;
        p.BreakfastGapEnd = 540;
        p.LunchGapStart = 780;
        p.LunchGapEnd = 900;
        p.DinnerGapStart = 1260;
        p.DinnerGapEnd = 1320;
        p.NightGapStart = 1320;
        p.NightGapEnd = 360;
        p.MaxWorkingTimeNoLunchCost = 600;
        p.EqualizeAcumulatedHours = p.EqualizeKm = p.EqualizeAcumulatedCost = 1;
        p.CastigoHoraCorte = 10;
        p.CastigoMaxViajes = 100;
        p.WorkingFactor = 1;
        p.DayOff = 1;
        SetLinearPenaltyRows(9, 0.5f);
        // Every third driver is off on the second day; every fifth customer closed on the first.
        COrders& orders = ModelContext().orders;
        for (int i = 0; i < orders.GetSize(); i += 5)
            AddDaysOff(orders[i]->customer.daysOff, 0, 0);
        int pairNumber = 0;
        for (CLorryDriver* pair : Resources().pairs) {
            pair->costForResourceUsed = 50.0f;
            pair->availableDays = 3;
            CDriver* driver = pair->driver;
            if (!driver)
                continue;
            driver->hourlyCost = 20.0f;
            driver->extraHourlyCost = 30.0f;
            driver->nightCost = 40.0f;
            driver->lunchCost = 12.0f;
            driver->breakfastCost = 4.0f;
            driver->maximumDrivingMinutes = 540;
            driver->maximumWorkingMinutes = 480;
            driver->maximumWorkingMinutesWithCuts = 600;
            driver->maximumMinutesToConsiderRest = 90;
            driver->maximumTrips = 2;
            driver->lunchMinutes = 45;
            driver->lunchWindow = CTimeWindow(720, 900);
            driver->equalGroupCount = 1;
            driver->equalGroupWorkingMinutesPerDay = 420.0f;
            driver->equalGroupCostPerDay = 150.0f;
            driver->breakfastTime = 450;
            driver->breakfastMinutes = 15;
            if (pairNumber++ % 3 == 0)
                AddDaysOff(driver->daysOff, 1, 1);
        }
        // The plan may be finished already: the decoding reads the rules as pictured.
        RebuildPlanningProblem();
    }

    static void AddDaysOff(CDateTable& calendar, int firstDay, int lastDay)
    {
        CDateWindow& window = *calendar.NewWindow();
        window.firstDay = firstDay;
        window.lastDay = lastDay;
    }

    // The gene of one vehicle block: the pair followed by its orders, in that order.
    void SetBlock(CTrevantorGen& gene, int row, const std::vector<int>& orders) const
    {
        std::vector<unsigned short> items{static_cast<unsigned short>(row)};
        for (int order : orders)
            items.push_back(OrderItem(order));
        gene.SetItems(items.data(), static_cast<int>(items.size()));
    }

    // Coordinates for every order and truck base, so that the rejection passes find them
    // located (evaluations read the nodes only).
    void LocateAll()
    {
        auto locate = [](TLocationData& place) {
            place.coordinates.longitude = 1.0;
            place.coordinates.latitude = 1.0;
        };
        for (COrder* order : ModelContext().orders)
            locate(order->customer.location);
        for (CTruck* truck : Resources().trucks) {
            locate(truck->base);
            locate(truck->endBase);
        }
    }

    int PairCount() const { return Resources().pairs.GetSize(); }
    // The gene item of an order.
    unsigned short OrderItem(int order) const
    {
        return static_cast<unsigned short>(PairCount() + order);
    }

    CPlaneDistances distances;
    int depot = 0;
};

// Populations of random first genes over itemCount items, for tests that need a running search's
// engine.
inline void InitialiseEngine(CTrevantorEngine& engine, int itemCount, int populationSize = 6)
{
    TParametrosPoblacion block;
    block.populationSize = populationSize;
    block.survivors = populationSize / 2;
    block.randomFirstGene = 1;
    block.workerThreadPriority = 0;
    engine.Inicializa(engine.CreaPoblacion(block), engine.CreaPoblacion(block), itemCount,
                      itemCount, false, nullptr);
}

// An engine over the plan in the program-wide collections, its genes holding a random gene's
// items.
inline std::unique_ptr<CTrevantorEngine> MakePlanningEngine(int threads,
                                                            const TParametrosPoblacion& block)
{
    std::vector<unsigned short> pool;
    FillRandomPool(pool);
    const int length = static_cast<int>(pool.size());
    const int bound = pool.empty() ? 0 : *std::max_element(pool.begin(), pool.end()) + 1;
    return std::make_unique<CTrevantorEngine>(threads, std::make_unique<CTrevantorPob>(block),
                                              std::make_unique<CTrevantorPob>(block), length, bound,
                                              false, nullptr);
}
