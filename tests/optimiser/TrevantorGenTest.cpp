#include "optimiser/TrevantorGen.h"

#include "OptimiserFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {
// The orders each pair's trips serve, trip by trip, from a detail evaluation.
std::vector<std::vector<int>> TripOrders(const CTrevantorGen& gene, int row)
{
    std::vector<std::vector<int>> result;
    CTruckTrips& trips = gene.Workspace().Trips(row);
    for (int t = 0; t < trips.GetTripCount(); ++t) {
        const CTrip& trip = *trips.GetTrip(t);
        std::vector<int> orders;
        for (const CStopPoint& stop : trip.stops)
            if (stop.HasOrder())
                orders.push_back(stop.order);
        if (!orders.empty()) {
            EXPECT_EQ(trip.stops.back().type, STOP_DEPOT) << "trip " << t << " of row " << row;
            result.push_back(orders);
        }
    }
    return result;
}

void SetItems(CTrevantorGen& gene, const std::vector<unsigned short>& items)
{
    gene.SetItems(items.data(), static_cast<int>(items.size()));
}

// Allows every pairing except the listed (driver row, lorry row).
class CRefusingMatrix : public CDriverVehicleMatrix
{
  public:
    void Build(int) override {}
    bool MayDrive(int driverRow, int lorryRow) const override
    {
        return !(driverRow == refusedDriver && lorryRow == refusedLorry);
    }
    int refusedDriver = -1;
    int refusedLorry = -1;
};
} // namespace

class TrevantorGenTest : public ::testing::Test
{
  protected:
    COptimiserFixture fixture;
};

TEST_F(TrevantorGenTest, SeparatorsMakeOneTripPerPair)
{
    const int pair0 = fixture.AddPair();
    const int pair1 = fixture.AddPair();
    const int o1 = fixture.AddOrder(3, 4, pair0);
    const int o2 = fixture.AddOrder(6, 8, pair0);
    const int o3 = fixture.AddOrder(0, 5, pair1);
    fixture.Finish();

    CTrevantorGen gene;
    SetItems(gene,
             {static_cast<unsigned short>(pair0), fixture.OrderItem(o1), fixture.OrderItem(o2),
              static_cast<unsigned short>(pair1), fixture.OrderItem(o3)});
    const float cost = gene.Evaluate(0);
    EXPECT_EQ(TripOrders(gene, pair0), (std::vector<std::vector<int>>{{o1, o2}}));
    EXPECT_EQ(TripOrders(gene, pair1), (std::vector<std::vector<int>>{{o3}}));
    // 5 + 5 + 10 out and back for pair 0, 5 + 5 for pair 1.
    EXPECT_FLOAT_EQ(cost, 30.0f);
    EXPECT_TRUE(OptimiserPlanState().unassignedOrders.empty());
    EXPECT_EQ(gene.evaluated, 1);
}

TEST_F(TrevantorGenTest, LeadingOrdersGoToTheirDefaultPairs)
{
    const int pair0 = fixture.AddPair();
    const int pair1 = fixture.AddPair();
    const int served = fixture.AddOrder(3, 4, pair1);
    const int optional = fixture.AddOrder(6, 8, pair0);
    const int nowhere = fixture.AddOrder(0, 5, -1);
    ModelContext().orders[optional]->plan.mayStayUnserved = 1;
    fixture.Finish();

    CTrevantorGen gene;
    SetItems(gene,
             {fixture.OrderItem(served), fixture.OrderItem(optional), fixture.OrderItem(nowhere),
              static_cast<unsigned short>(pair0), static_cast<unsigned short>(pair1)});
    EXPECT_FLOAT_EQ(gene.Evaluate(0), 10.0f);
    EXPECT_EQ(TripOrders(gene, pair1), (std::vector<std::vector<int>>{{served}}));
    EXPECT_TRUE(TripOrders(gene, pair0).empty());
    EXPECT_EQ(OptimiserPlanState().unassignedOrders, (std::vector<int>{optional, nowhere}));
}

namespace {
struct DecodingCase
{
    const char* name;
    // Builds the fleet and orders (the fixture finishes), returns the gene's items.
    std::function<std::vector<unsigned short>(COptimiserFixture&, CRefusingMatrix&)> build;
    int servingRow; // whose single trip serves the orders
    std::vector<int> served;
    float cost;
};
} // namespace

TEST_F(TrevantorGenTest, VehiclesOfTheDecoding)
{
    const DecodingCase cases[] = {
        {"DriverOnlyPairTakesACompatibleLorry",
         [](COptimiserFixture& f, CRefusingMatrix&) -> std::vector<unsigned short> {
             const int driver = f.AddPair(true, false);
             const int lorry = f.AddPair(false, true);
             f.AddPair(); // the order's default pair
             f.AddOrder(3, 4, 2);
             return {static_cast<unsigned short>(driver), static_cast<unsigned short>(lorry),
                     f.OrderItem(0)};
         },
         0,
         {0},
         10.0f},
        {"DriverOnlyPairRefusedByTheLorry",
         [](COptimiserFixture& f, CRefusingMatrix& m) -> std::vector<unsigned short> {
             const int driver = f.AddPair(true, false);
             const int lorry = f.AddPair(false, true);
             f.AddPair();
             f.AddOrder(3, 4, 2);
             m.refusedDriver = driver;
             m.refusedLorry = lorry;
             return {static_cast<unsigned short>(driver), static_cast<unsigned short>(lorry),
                     f.OrderItem(0)};
         },
         2,
         {0},
         10.0f},
        {"VehicleChangeWithNothingServedCostsNothing",
         [](COptimiserFixture& f, CRefusingMatrix&) -> std::vector<unsigned short> {
             UserParameters().CostForChangeVehicle = 1000.0f;
             UserParameters().CostFactor = 1;
             UserParameters().TimeForChangeVehicle = 30;
             const int pair = f.AddPair();
             const int lorry = f.AddPair(false, true);
             f.AddOrder(3, 4, pair);
             return {static_cast<unsigned short>(pair), static_cast<unsigned short>(lorry),
                     f.OrderItem(0)};
         },
         0,
         {0},
         10.0f},
        {"TowedTrailerAddsNoVehicleChange",
         [](COptimiserFixture& f, CRefusingMatrix&) -> std::vector<unsigned short> {
             UserParameters().CostForChangeVehicle = 1000.0f;
             UserParameters().CostFactor = 1;
             const int pair = f.AddPair();
             const int towed = f.AddPair(false, true);
             Resources().pairs[pair]->GetTruck()->trailerHitch = 2;
             Resources().pairs[towed]->GetTrailer()->towedClass = 2;
             f.AddOrder(3, 4, pair);
             f.AddOrder(6, 8, pair);
             return {static_cast<unsigned short>(pair), f.OrderItem(0),
                     static_cast<unsigned short>(towed), f.OrderItem(1)};
         },
         0,
         {0, 1},
         20.0f},
        {"SeparatorBeforeAnotherDriversServesNothing",
         [](COptimiserFixture& f, CRefusingMatrix&) -> std::vector<unsigned short> {
             const int first = f.AddPair();
             const int second = f.AddPair();
             f.AddOrder(3, 4, first);
             return {static_cast<unsigned short>(first), static_cast<unsigned short>(second),
                     f.OrderItem(0)};
         },
         1,
         {0},
         10.0f},
    };
    for (const DecodingCase& c : cases) {
        fixture.Clear();
        CRefusingMatrix matrix;
        const std::vector<unsigned short> items = c.build(fixture, matrix);
        fixture.Finish();
        Resources().driverVehicleMatrix = &matrix;
        CTrevantorGen gene;
        SetItems(gene, items);
        EXPECT_FLOAT_EQ(gene.Evaluate(0), c.cost) << c.name;
        for (int row = 0; row < fixture.PairCount(); ++row) {
            if (!Resources().pairs[row]->driver)
                continue;
            const auto trips = TripOrders(gene, row);
            const auto expected = row == c.servingRow ? std::vector<std::vector<int>>{c.served}
                                                      : std::vector<std::vector<int>>{};
            EXPECT_EQ(trips, expected) << c.name << " row " << row;
        }
        Resources().driverVehicleMatrix = &Resources().compatibilities;
    }
}

TEST_F(TrevantorGenTest, IdleSeparatorRestoresClockAndNode)
{
    const int first = fixture.AddPair();
    const int second = fixture.AddPair();
    fixture.AddOrder(3, 4, second);
    fixture.Finish();
    CTrevantorGen gene;
    SetItems(gene, {static_cast<unsigned short>(first), static_cast<unsigned short>(second),
                    fixture.OrderItem(0)});
    gene.Evaluate(1);
    const TVehicleLoadState& state = gene.Workspace().Trips(first).loadState;
    EXPECT_EQ(state.currentTime, 480);
    EXPECT_EQ(state.indexes[VEHICLE_NODE], fixture.depot);
    EXPECT_EQ(state.totalKm, 0.0f);
}

namespace {
std::vector<unsigned short> RandomItems(int itemCount, std::mt19937& random)
{
    std::vector<unsigned short> items(static_cast<std::size_t>(itemCount));
    for (int i = 0; i < itemCount; ++i)
        items[static_cast<std::size_t>(i)] = static_cast<unsigned short>(i);
    std::shuffle(items.begin(), items.end(), random);
    return items;
}

uint32_t Bits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
} // namespace

TEST_F(TrevantorGenTest, CostsRepeatBitForBit)
{
    fixture.BuildRandom(40, 7);
    const int itemCount = fixture.PairCount() + 40;
    std::mt19937 random(11);

    CTrevantorGen gene;
    SetItems(gene, RandomItems(itemCount, random));
    const float detail = gene.Evaluate(0);
    const float costOnly = gene.Evaluate(1);
    EXPECT_EQ(Bits(detail), Bits(costOnly));

    // The same workspace after a hundred other genes.
    CTrevantorGen other(nullptr, 0, gene.GetWorkspace());
    for (int i = 0; i < 100; ++i) {
        SetItems(other, RandomItems(itemCount, random));
        other.Evaluate(1);
    }
    EXPECT_EQ(Bits(gene.Evaluate(1)), Bits(costOnly));

    // A copy keeps its own workspace; evaluating it leaves the source's alone.
    CTrevantorGen copy;
    copy.Copia(gene);
    EXPECT_NE(copy.GetWorkspace(), gene.GetWorkspace());
    gene.Evaluate(0);
    const TCostTotals before = gene.Workspace().costTotals;
    const int tripsBefore = gene.Workspace().Trips(0).GetTripCount();
    SetItems(copy, RandomItems(itemCount, random));
    copy.Evaluate(0);
    EXPECT_EQ(gene.Workspace().costTotals, before);
    EXPECT_EQ(gene.Workspace().Trips(0).GetTripCount(), tripsBefore);
    EXPECT_TRUE(std::isfinite(copy.GetCoste()));
}

TEST_F(TrevantorGenTest, LoadingThePlanStateCopiesTheBaseline)
{
    fixture.BuildRandom(8, 3);
    OptimiserPlanState().costTotals.SetFloat(COST_MONEY, 12.5f);
    OptimiserPlanState().trucks[0].freeFrom = 600;
    OptimiserPlanState().trucks[0].busyUntil = 900; // a truck is never busy at the start
    PlanTripsCopy().GetPairPlan(1)->loadState.currentTime = 700;
    // A lorry change since the last load: the baseline's lists have another size.
    PlanTripsCopy().GetPairPlan(1)->loadState.fareCounters.assign(5, 1);

    CTrevantorGen gene;
    TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
    workspace.LoadPlanState(1);
    EXPECT_FLOAT_EQ(workspace.costTotals.Float(COST_MONEY), 12.5f);
    EXPECT_EQ(workspace.trucks[0].freeFrom, 600);
    EXPECT_EQ(workspace.trucks[0].busyUntil, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(workspace.Trips(1).loadState.currentTime, 700);
    EXPECT_EQ(workspace.Trips(1).loadState.fareCounters, std::vector<int32_t>(5, 1));
    EXPECT_EQ(workspace.GetCount(), 0);
}

// A decoding that takes over another's state at a step's start and goes on with its own items
// costs, bit for bit, what decoding the whole sequence costs: an order put after every
// position of random sequences, in plans plain, with opening hours, with driver rules over
// several days and with drivers and lorries waiting for each other. The resuming gene keeps
// one workspace throughout, so a state left over from an earlier trial would show.
TEST_F(TrevantorGenTest, ResumedDecodingsCostWhatWholeOnesCost)
{
    enum class EPlan
    {
        Plain,
        OpeningHours,
        DriverRules,
        WaitingPairs,
    };
    struct TCase
    {
        const char* name;
        EPlan plan;
    };
    for (const TCase& c :
         {TCase{"plain", EPlan::Plain}, TCase{"opening hours", EPlan::OpeningHours},
          TCase{"driver rules over days", EPlan::DriverRules},
          TCase{"drivers and lorries waiting", EPlan::WaitingPairs}}) {
        SCOPED_TRACE(c.name);
        constexpr int kOrders = 24;
        if (c.plan == EPlan::WaitingPairs) {
            fixture.Clear();
            for (int row = 0; row < 4; ++row)
                fixture.AddPair();
            fixture.AddPair(true, false);
            fixture.AddPair(false, true);
            std::mt19937 place(9);
            std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
            for (int i = 0; i < kOrders; ++i)
                fixture.AddOrder(coordinate(place), coordinate(place), i % 4);
            fixture.Finish();
        } else {
            fixture.BuildRandom(kOrders, 5, c.plan == EPlan::DriverRules ? 300.0 : 50.0);
        }
        if (c.plan == EPlan::OpeningHours)
            for (int i = 0; i < kOrders; i += 3)
                ModelContext().orders[i]->customer.location.openingHours.InsertWindow(540 + 20 * i,
                                                                                      600 + 20 * i);
        if (c.plan == EPlan::DriverRules)
            fixture.EnableDriverRules();

        const int itemCount = fixture.PairCount() + kOrders;
        std::mt19937 random(13);
        CTrevantorGen decoded;
        CTrevantorGen resumed;
        CTrevantorGen whole;
        for (int round = 0; round < 3; ++round) {
            std::vector<unsigned short> base = RandomItems(itemCount, random);
            const unsigned short item = fixture.OrderItem(round * 7);
            base.erase(std::find(base.begin(), base.end(), item));
            const auto n = static_cast<int>(base.size());
            SetItems(decoded, base);
            decoded.BeginDecoding(1);
            for (int p = 0; p < n; ++p) {
                decoded.DecodeUntil(p + 1);
                std::vector<unsigned short> trial = base;
                trial.insert(trial.begin() + p + 1, item);
                SetItems(resumed, trial);
                ASSERT_TRUE(resumed.ResumeDecodingFrom(decoded));
                resumed.DecodeUntil();
                const float cost = resumed.FinishDecoding();
                SetItems(whole, trial);
                ASSERT_EQ(Bits(cost), Bits(whole.Evaluate(1))) << "round " << round << " at " << p;
                EXPECT_EQ(resumed.Workspace().costTotals, whole.Workspace().costTotals);
            }
        }
    }
}
