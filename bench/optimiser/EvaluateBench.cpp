#include "AllocationCounter.h"
#include "KLV/GenTeam.h"
#include "OptimiserFixture.h"
#include "optimiser/DecodedPrefixes.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TrevantorGen.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {
// A gene of every pair and order item, in a random order from seed (0: in item order).
void FillGene(CTrevantorGen& gene, int itemCount, unsigned seed)
{
    std::vector<unsigned short> items(static_cast<std::size_t>(itemCount));
    for (int i = 0; i < itemCount; ++i)
        items[static_cast<std::size_t>(i)] = static_cast<unsigned short>(i);
    if (seed != 0) {
        std::mt19937 random(seed);
        std::shuffle(items.begin(), items.end(), random);
    }
    gene.SetItems(items.data(), itemCount);
}

// Cost-only evaluations of a random gene over the fixture's pairs and orders, with the heap
// allocations an evaluation makes once its workspace has grown (the first evaluation).
void MeasureCostOnly(benchmark::State& state, const COptimiserFixture& fixture, int orders)
{
    const int itemCount = fixture.PairCount() + orders;
    CTrevantorGen gene;
    FillGene(gene, itemCount, 2);
    gene.Evaluate(1);
    const long long allocationsBefore = AllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(gene.Evaluate(1));
    state.SetItemsProcessed(state.iterations() * itemCount);
    state.counters["allocations/evaluation"] =
        static_cast<double>(AllocationCount() - allocationsBefore) /
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
// A best sequence of a local search: a random one that starts with a pair, as the engine's do,
// left in gene.
std::vector<unsigned short> BestSequence(CTrevantorGen& gene, const COptimiserFixture& fixture,
                                         int itemCount)
{
    FillGene(gene, itemCount, 2);
    unsigned short* start = gene.GetItems();
    std::rotate(start,
                std::find_if(start, start + itemCount,
                             [&](unsigned short item) { return item < fixture.PairCount(); }),
                start + itemCount);
    return {gene.GetItems(), gene.GetItems() + itemCount};
}

// gene takes best with one item (not the first) moved to a random place, or with near to a place
// at most 8 away.
void MoveOneItem(CTrevantorGen& gene, const std::vector<unsigned short>& best, std::mt19937& random,
                 bool near)
{
    const int itemCount = static_cast<int>(best.size());
    gene.SetItems(best.data(), itemCount);
    std::uniform_int_distribution<int> place(1, itemCount - 1);
    std::uniform_int_distribution<int> step(-8, 8);
    const int from = place(random);
    const int to = near ? std::clamp(from + step(random), 1, itemCount - 1) : place(random);
    unsigned short* items = gene.GetItems();
    if (from < to)
        std::rotate(items + from, items + from + 1, items + to + 1);
    else
        std::rotate(items + to, items + from, items + from + 1);
}
} // namespace

// One cost-only evaluation of a random gene of n orders and n / 4 pairs.
static void BM_EvaluateCostOnly(benchmark::State& state)
{
    const int orders = static_cast<int>(state.range(0));
    COptimiserFixture fixture;
    fixture.BuildRandom(orders, 1);
    MeasureCostOnly(state, fixture, orders);
}
BENCHMARK(BM_EvaluateCostOnly)->Arg(100)->Arg(1000)->Arg(2000)->Arg(5000);

// Cost-only evaluations per second on the 1,000-order plan with the argument's threads, each
// evaluating a gene of its own in its own workspace. The threads are the engine's team, kept from
// loop to loop, and take evaluations one at a time as the engine hands out its children, so a
// thread on a slower core does fewer of them instead of holding the others up.
static void BM_EvaluateThreads(benchmark::State& state)
{
    constexpr int kOrders = 1000;
    constexpr int kEvaluationsPerThread = 20;
    const int threadCount = static_cast<int>(state.range(0));
    COptimiserFixture fixture;
    fixture.BuildRandom(kOrders, 1);
    const int itemCount = fixture.PairCount() + kOrders;
    std::vector<std::unique_ptr<CTrevantorGen>> genes;
    for (int t = 0; t < threadCount; ++t) {
        genes.push_back(std::make_unique<CTrevantorGen>());
        FillGene(*genes.back(), itemCount, static_cast<unsigned>(t + 2));
    }
    const TThreadTeam team(threadCount);
    // Each member's gene first evaluates on that member, so its workspace starts in its caches.
    team.For(
        TThreadTeam::ESchedule::Static, threadCount, [](int) {},
        [&genes](std::int64_t, int thread) {
            genes[static_cast<std::size_t>(thread)]->Evaluate(1);
        });
    const int evaluations = threadCount * kEvaluationsPerThread;
    for (auto _ : state)
        team.For(
            TThreadTeam::ESchedule::Dynamic, evaluations, [](int) {},
            [&genes](std::int64_t, int thread) {
                benchmark::DoNotOptimize(genes[static_cast<std::size_t>(thread)]->Evaluate(1));
            });
    state.counters["evaluations/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * evaluations), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EvaluateThreads)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();

// A random company of n orders, made before anything that reads its model is built.
struct TRandomCompany
{
    COptimiserFixture fixture;
    const int itemCount;

    explicit TRandomCompany(int orders)
        : itemCount((fixture.BuildRandom(orders, 1), fixture.PairCount() + orders))
    {
    }
};

// A best sequence of state.range(0) orders left in gene, the evaluation reference when
// state.range(1) is not 0: what the move benchmarks below start from.
struct TMoveStart : TRandomCompany
{
    CTrevantorGen gene;
    const std::vector<unsigned short> best;

    explicit TMoveStart(const benchmark::State& state)
        : TRandomCompany(static_cast<int>(state.range(0))),
          best(BestSequence(gene, fixture, itemCount))
    {
        if (state.range(1) != 0)
            gene.SetEvaluationReference(best.data(), itemCount);
    }
};

// A local search's evaluation of one move of a best sequence (an item moved to a random place,
// or with a third argument 1 to a place at most 8 away, as most near moves are) with the
// decodings of that sequence kept (second argument 1) or without (0): what going on from the
// move's start and taking the sequence's end over save per move; 2 decodes only the vehicles
// the move changed (SetMovesDecodedPerVehicle). The sequence starts with a pair, as the
// engine's do.
static void BM_EvaluateMove(benchmark::State& state)
{
    TMoveStart start(state);
    CTrevantorGen& gene = start.gene;
    const std::vector<unsigned short>& best = start.best;
    const bool perVehicle = GetMovesDecodedPerVehicle();
    SetMovesDecodedPerVehicle(state.range(1) == 2);
    std::mt19937 random(5);
    for (auto _ : state) {
        MoveOneItem(gene, best, random, state.range(2) != 0);
        benchmark::DoNotOptimize(gene.Evaluate(1));
    }
    SetMovesDecodedPerVehicle(perVehicle);
}
BENCHMARK(BM_EvaluateMove)->ArgsProduct({{100, 1000, 5000}, {0, 1, 2}, {0, 1}});

// The repair of such a move: the pass over the whole sequence (second argument 0), or with the
// best sequence as the evaluation reference (1), where a move the pass would leave is told from
// the blocks it changed.
static void BM_RepairMove(benchmark::State& state)
{
    TMoveStart start(state);
    CTrevantorGen& gene = start.gene;
    const std::vector<unsigned short>& best = start.best;
    std::mt19937 random(5);
    for (auto _ : state) {
        MoveOneItem(gene, best, random, state.range(2) != 0);
        gene.Repara();
        benchmark::DoNotOptimize(gene.GetItems());
    }
}
BENCHMARK(BM_RepairMove)->ArgsProduct({{100, 1000, 5000}, {0, 1}, {0, 1}});

// The same with two windows a day per customer, so vehicles wait, move departures and lunch.
static void BM_EvaluateCostOnlyWindowed(benchmark::State& state)
{
    const int orders = static_cast<int>(state.range(0));
    COptimiserFixture fixture;
    fixture.BuildRandom(orders, 1);
    std::mt19937 random(3);
    std::uniform_int_distribution<int> shift(0, 240);
    for (int i = 0; i < orders; ++i) {
        CTimeTable& table = OrderAt(i).customer.location.openingHours;
        const int morning = 480 + shift(random);
        table.InsertWindow(morning, morning + 120);
        table.InsertWindow(morning + 360, morning + 480);
    }
    for (int row = 0; row < fixture.PairCount(); ++row) {
        CDriver& driver = *Resources().pairs[row]->driver;
        driver.lunchWindow = CTimeWindow(780, 900);
        driver.lunchMinutes = 45;
    }
    MeasureCostOnly(state, fixture, orders);
}
BENCHMARK(BM_EvaluateCostOnlyWindowed)->Arg(100)->Arg(2000);

// The detail evaluation the views read: trips and stops built.
static void BM_EvaluateDetail(benchmark::State& state)
{
    const int orders = static_cast<int>(state.range(0));
    COptimiserFixture fixture;
    fixture.BuildRandom(orders, 1);
    const int itemCount = fixture.PairCount() + orders;
    CTrevantorGen gene;
    FillGene(gene, itemCount, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(gene.Evaluate(0));
}
BENCHMARK(BM_EvaluateDetail)->Arg(100);

// Cost-only evaluation with every driver rule on, planned by days: orders a few hundred km
// apart keep the vehicles out over several days.
static void BM_EvaluateDriverRules(benchmark::State& state)
{
    const int orders = static_cast<int>(state.range(0));
    COptimiserFixture fixture;
    fixture.BuildRandom(orders, 1, 300.0);
    fixture.EnableDriverRules();
    const int itemCount = fixture.PairCount() + orders;
    CTrevantorGen gene;
    FillGene(gene, itemCount, 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(gene.Evaluate(1));
    state.SetItemsProcessed(state.iterations() * itemCount);
}
BENCHMARK(BM_EvaluateDriverRules)->Arg(100)->Arg(2000);

// Cost-only evaluation when the orders come in relation groups of four whose records keep a
// minute per slot: every evaluation restores the listed groups' records from the baseline.
static void BM_EvaluateCostOnlyRelated(benchmark::State& state)
{
    const int orders = static_cast<int>(state.range(0));
    COptimiserFixture fixture;
    fixture.BuildRandom(orders, 1);
    UserParameters().RelacionadosNoCoincidentesEnCliente = 3;
    for (int i = 0; i < orders; ++i)
        OrderAt(i).plan.relatedOrderIndex = i - i % 4;
    InicializaRelacionadosEnElGen();
    OptimiserPlanState().ordersData.Rebuild();
    CTrevantorGen baseline;
    baseline.CalculateAssigned({.store = true});
    MeasureCostOnly(state, fixture, orders);
}
BENCHMARK(BM_EvaluateCostOnlyRelated)->Arg(100)->Arg(2000);

// The cost-only evaluation with every trip admission check switched on but never refusing:
// detours in minutes and km, travelling backwards, the trip's span, the day's sequence groups
// and product groups. Against BM_EvaluateCostOnly it shows what the checks cost.
static void BM_EvaluateAllChecksOn(benchmark::State& state)
{
    const int orders = static_cast<int>(state.range(0));
    COptimiserFixture fixture;
    fixture.BuildRandom(orders, 1);
    CModelContext& context = ModelContext();
    context.groupOrders.FindOrAdd("");
    context.groupOrders.FindOrAdd("G");
    context.orders.productGroups = {"A", "B"};
    context.orders.groupMatrix.Create(2, 2);
    for (COrder* order : context.orders) {
        order->plan.groupOrderIndex = 1;
        order->plan.predeterminedSequence = 0;
        order->plan.predeterminedSequenceGroup = 0;
        order->plan.maximumMinutesFirstToLast = 100000;
        order->customer.location.codeIndex = order->plan.index;
    }
    for (CLorryDriver* pair : Resources().pairs)
        pair->detourFactor = 99999;
    CUserParameters& p = UserParameters();
    p.TiempoRodeoFactor = 999999;
    p.RodeoTiempoMinimo = 100000;
    p.RodeoDistanciaMinima = 99999;
    p.PatrasFactor = 99999;
    RebuildPlanningProblem();
    MeasureCostOnly(state, fixture, orders);
}
BENCHMARK(BM_EvaluateAllChecksOn)->Arg(100)->Arg(2000);

// The cost-only evaluation loading at a warehouse before every trip (loading problem 1), with
// quantities controlled (second argument 1) or not (0), no compartments: every order admitted
// to a trip then asks whether it fits a vehicle of 60 (orders weigh 1 to 20). Against the same
// loading without quantities it shows what the capacity check costs, against
// BM_EvaluateCostOnly what loading at a warehouse adds besides.
static void BM_EvaluateQuantitiesControlled(benchmark::State& state)
{
    const int orders = static_cast<int>(state.range(0));
    COptimiserFixture fixture;
    fixture.BuildRandom(orders, 1);
    for (CTrailer* trailer : Resources().trailers)
        for (int k = 0; k < 3; ++k)
            trailer->capacity[k] = trailer->overloadedCapacity[k] = 60;
    fixture.Finish(); // the vehicles take the capacities
    CUserParameters& p = UserParameters();
    p.LoadingProblem = 1;
    p.QuantitiesControl = static_cast<int>(state.range(1));
    RebuildPlanningProblem();
    MeasureCostOnly(state, fixture, orders);
}
BENCHMARK(BM_EvaluateQuantitiesControlled)->ArgsProduct({{100, 2000}, {0, 1}});
