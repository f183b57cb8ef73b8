#include "optimiser/TrevantorGen.h"

#include "OptimiserFixture.h"
#include "optimiser/DecodedPrefixes.h"
#include "optimiser/WorkingTables.h"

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

namespace {
// The plans a resumed decoding is checked on, each a feature whose state the decoding carries.
enum class EResumePlan
{
    Plain,
    OpeningHours,
    DriverRules,
    WaitingPairs,
    Relations,
    Indivisible,
    Compartments,
    CollectionsLookingAhead,
};

// The program-wide plan state again, from the orders and parameters as they are now.
void StoreBaseline()
{
    CTrevantorGen baseline;
    baseline.CalculateAssigned({.store = true});
}

// Builds a plan of random orders with that feature on; returns its item count.
int BuildResumePlan(COptimiserFixture& fixture, EResumePlan plan, int orders)
{
    if (plan == EResumePlan::WaitingPairs) {
        fixture.Clear();
        for (int row = 0; row < orders / 6; ++row)
            fixture.AddPair();
        fixture.AddPair(true, false);
        fixture.AddPair(false, true);
        std::mt19937 place(9);
        std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
        for (int i = 0; i < orders; ++i)
            fixture.AddOrder(coordinate(place), coordinate(place), i % (orders / 6));
        fixture.Finish();
        return fixture.PairCount() + orders;
    }
    fixture.BuildRandom(orders, 5, plan == EResumePlan::DriverRules ? 300.0 : 50.0);
    // Taken after the build, which starts the parameters over.
    CUserParameters& p = UserParameters();
    COrders& list = ModelContext().orders;
    switch (plan) {
    case EResumePlan::OpeningHours:
        for (int i = 0; i < orders; i += 3)
            list[i]->customer.location.openingHours.InsertWindow(540 + 20 * i, 600 + 20 * i);
        break;
    case EResumePlan::DriverRules:
        fixture.EnableDriverRules();
        break;
    case EResumePlan::Relations:
        // Groups of three of every kind, obliged and preferred, same vehicle and same trip.
        for (int head = 0; head + 2 < orders; head += 3) {
            for (int member = head; member < head + 3; ++member) {
                list[member]->plan.relatedOrderIndex = head;
                list[member]->plan.sameVehicleType = 1 + (head / 3) % 4;
            }
            list[head]->relatedOrders.Add(static_cast<unsigned>(head + 1));
            list[head]->relatedOrders.Add(static_cast<unsigned>(head + 2));
        }
        InicializaRelacionadosEnElGen();
        StoreBaseline();
        break;
    case EResumePlan::Indivisible:
        for (int i = 0; i < orders; ++i)
            list[i]->plan.indivisibleGroupingIndex = i % 3 == 2 ? 0 : 1 + i / 3;
        StoreBaseline();
        break;
    case EResumePlan::Compartments:
        // Three bulk compartments per trailer that two orders' lines fill, loaded at the depot.
        for (CLorryDriver* pair : Resources().pairs) {
            CTrailer& trailer = *pair->GetTrailer();
            for (float capacity : {12.0f, 8.0f, 6.0f})
                trailer.tanks.AddTank(capacity, 0);
            trailer.tanks.Prepare(0);
            trailer.inBulk = 1;
            trailer.overloadedCapacity[1] = trailer.capacity[1] = trailer.tanks.GetCapacitySum();
        }
        for (int i = 0; i < orders; ++i) {
            COrder& order = *list[i];
            order.wareHouse.Edit().location.nodeIndex = fixture.depot;
            for (const float volume : {2.0f + static_cast<float>(i % 5), 3.0f}) {
                auto* line = new COrderLine;
                line->volume = line->quantity = volume;
                line->productIndex = order.lines.GetSize();
                order.lines.Add(line);
                order.lines.header.totalVolume += volume;
            }
        }
        p.Tanks = 1;
        p.QuantitiesControl = 1;
        p.LoadingProblem = 2;
        StoreBaseline();
        break;
    case EResumePlan::CollectionsLookingAhead:
        // A collection is carried on unless a later order of its vehicle opens on a later day:
        // its cost reads the items after it.
        for (int i = 0; i < orders; ++i) {
            list[i]->plan.kind = i % 2 == 0 ? ORDER_COLLECTION : ORDER_DELIVERY;
            if (i % 5 == 0)
                list[i]->customer.location.openingHours.InsertWindow(1440 + 480, 1440 + 1000);
        }
        // Small trailers: vehicles make several trips, each after a collection on board.
        for (CLorryDriver* pair : Resources().pairs) {
            CTrailer& trailer = *pair->GetTrailer();
            trailer.overloadedCapacity[0] = trailer.capacity[0] = 25.0f;
        }
        p.LoadingProblem = 4;
        p.QuantitiesControl = 1;
        StoreBaseline();
        break;
    default:
        break;
    }
    return fixture.PairCount() + orders;
}
} // namespace

// A decoding that takes over another's state where its items end being the trial's and goes
// on with its own items costs, bit for bit, what decoding the whole sequence costs: an order
// put after positions of random sequences, dealt as the insertion deals them (every position,
// every second, every third), in and out of construction, in plans with each feature whose
// state a decoding carries. The resuming gene keeps one workspace throughout and starts each
// round with a detail evaluation of another sequence, so a state left over from an earlier
// trial or a detail evaluation would show. A decoding that read items past its stop refuses to
// be taken over.
TEST_F(TrevantorGenTest, ResumedDecodingsCostWhatWholeOnesCost)
{
    struct TCase
    {
        const char* name;
        EResumePlan plan;
        bool someRefused;
    };
    for (const TCase& c : {
             TCase{"plain", EResumePlan::Plain, false},
             TCase{"opening hours", EResumePlan::OpeningHours, false},
             TCase{"driver rules over days", EResumePlan::DriverRules, false},
             TCase{"drivers and lorries waiting", EResumePlan::WaitingPairs, false},
             TCase{"relation groups", EResumePlan::Relations, false},
             TCase{"indivisible groups", EResumePlan::Indivisible, false},
             TCase{"compartments", EResumePlan::Compartments, false},
             TCase{"collections looking ahead", EResumePlan::CollectionsLookingAhead, true},
         }) {
        SCOPED_TRACE(c.name);
        constexpr int kOrders = 36;
        const int itemCount = BuildResumePlan(fixture, c.plan, kOrders);
        std::mt19937 random(13);
        CTrevantorGen decoded;
        CTrevantorGen resumed;
        CTrevantorGen whole;
        int taken = 0;
        int refused = 0;
        for (int round = 0; round < 6; ++round) {
            const int stride = 1 + round % 3;
            for (CTrevantorGen* gene : {&decoded, &resumed, &whole})
                gene->constructionMark = round % 2;
            SetItems(resumed, RandomItems(itemCount, random));
            resumed.Evaluate(0);
            std::vector<unsigned short> base = RandomItems(itemCount, random);
            const unsigned short item = fixture.OrderItem(round * 5);
            base.erase(std::find(base.begin(), base.end(), item));
            const auto n = static_cast<int>(base.size());
            SetItems(decoded, base);
            decoded.BeginDecoding(1);
            for (int p = round % stride; p < n; p += stride) {
                decoded.DecodeUntil(p + 1);
                std::vector<unsigned short> trial = base;
                trial.insert(trial.begin() + p + 1, item);
                SetItems(resumed, trial);
                if (resumed.ResumeDecodingFrom(decoded)) {
                    ++taken;
                } else {
                    ++refused;
                    resumed.BeginDecoding(1);
                }
                resumed.DecodeUntil();
                const float cost = resumed.FinishDecoding();
                SetItems(whole, trial);
                ASSERT_EQ(Bits(cost), Bits(whole.Evaluate(1))) << "round " << round << " at " << p;
                EXPECT_EQ(resumed.Workspace().costTotals, whole.Workspace().costTotals);
            }
        }
        EXPECT_GT(taken, 0);
        EXPECT_EQ(refused > 0, c.someRefused) << refused;
    }
}

namespace {
// A random local search move on items: an item moved elsewhere, two swapped, or a stretch
// reversed; every other one within a few places, as most of the near moves are.
void RandomMove(std::vector<unsigned short>& items, std::mt19937& random)
{
    const auto n = static_cast<int>(items.size());
    const int a = std::uniform_int_distribution<int>(0, n - 1)(random);
    int b = std::uniform_int_distribution<int>(0, n - 2)(random);
    if (random() % 2 == 0)
        b = std::clamp(a + std::uniform_int_distribution<int>(-6, 5)(random), 0, n - 2);
    b += b >= a ? 1 : 0;
    const auto at = [&](int p) { return items.begin() + p; };
    switch (random() % 3) {
    case 0:
        if (a < b)
            std::rotate(at(a), at(a + 1), at(b + 1));
        else
            std::rotate(at(b), at(a), at(a + 1));
        break;
    case 1:
        std::swap(items[static_cast<std::size_t>(a)], items[static_cast<std::size_t>(b)]);
        break;
    default:
        std::reverse(at(std::min(a, b)), at(std::max(a, b) + 1));
        break;
    }
}
} // namespace

// The local search's evaluations, each going on from a decoding of the best sequence's start
// and, where the plan's vehicles decode alone, ending with the best sequence's changes after the
// move, cost what whole decodings cost, bit for bit: random moves of a best sequence that now
// and then becomes one of its moves (the decodings of the start both share are kept), in and out
// of construction, in plans with each feature whose state a decoding carries. A detail
// evaluation between them leaves nothing behind, and some decodings are gone on from in every
// plan; the best sequence's end is taken over in the plans whose vehicles decode alone only.
TEST_F(TrevantorGenTest, EvaluationsFromTheBestSequencesStartCostWhatWholeOnesCost)
{
    struct TCase
    {
        const char* name;
        EResumePlan plan;
        bool blocksAlone;
    };
    for (const TCase& c : {
             TCase{"plain", EResumePlan::Plain, true},
             TCase{"opening hours", EResumePlan::OpeningHours, true},
             TCase{"driver rules over days", EResumePlan::DriverRules, true},
             TCase{"drivers and lorries waiting", EResumePlan::WaitingPairs, false},
             TCase{"relation groups", EResumePlan::Relations, false},
             TCase{"indivisible groups", EResumePlan::Indivisible, false},
             TCase{"compartments", EResumePlan::Compartments, true},
             TCase{"collections looking ahead", EResumePlan::CollectionsLookingAhead, true},
         }) {
        SCOPED_TRACE(c.name);
        const int itemCount = BuildResumePlan(fixture, c.plan, 60);
        std::mt19937 random(29);
        CTrevantorGen searched;
        CTrevantorGen whole;
        CDecodedPrefixes prefixes;
        std::vector<unsigned short> best = RandomItems(itemCount, random);
        // An order ahead of every pair is served on any pair: the end is not taken over.
        const auto firstPair = std::find_if(best.begin(), best.end(), [&](unsigned short item) {
            return item < Resources().pairs.GetSize();
        });
        std::rotate(best.begin(), firstPair, firstPair + 1);
        int goneOn = 0;
        int endTaken = 0;
        for (int move = 0; move < 240; ++move) {
            if (move % 40 == 0)
                searched.constructionMark = whole.constructionMark = move / 40 % 2;
            searched.SetEvaluationReference(best.data(), itemCount);
            prefixes.SetReference(best.data(), itemCount);
            std::vector<unsigned short> trial = best;
            RandomMove(trial, random);
            // A detail evaluation repairs the sequence first: the trial is set again after it.
            if (move % 17 == 0) {
                SetItems(searched, trial);
                searched.Evaluate(0);
            }
            SetItems(searched, trial);
            const float cost = searched.Evaluate(1);
            SetItems(whole, trial);
            ASSERT_EQ(Bits(cost), Bits(whole.Evaluate(1))) << "move " << move;
            EXPECT_EQ(searched.Workspace().costTotals, whole.Workspace().costTotals);
            const CTrevantorGen* from = prefixes.Before(searched);
            goneOn += from && whole.ResumeDecodingFrom(*from) ? 1 : 0;
            endTaken += prefixes.After(searched).first ? 1 : 0;
            if (move % 5 == 4)
                best = trial;
        }
        EXPECT_GT(goneOn, 0);
        EXPECT_EQ(endTaken > 0, c.blocksAlone) << endTaken;
    }
}
