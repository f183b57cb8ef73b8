#include "KLV/GenEngine.h"

#include "GenCircleProblem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <set>
#include <thread>
#include <utility>
#include <vector>

// The search engine run generation by generation in the test's thread.
namespace {

using trv::test::CircleEngine;
using trv::test::CircleProblem;
using Sequence = std::vector<unsigned short>;

TParametrosPoblacion SmallBlock()
{
    TParametrosPoblacion block;
    block.populationSize = 20;
    block.survivors = 8;
    block.randomFirstGene = 1;
    // Team threads at normal priority: on a busy machine the lowest one starves the barriers.
    block.workerThreadPriority = 0;
    return block;
}

std::set<const TGen*> Genes(TPoblacion& population)
{
    std::set<const TGen*> genes;
    for (int i = 0; i < population.GetSize(); ++i)
        genes.insert(population.GetGen(i));
    return genes;
}

// The circle's engine that knows which points lie near: each point's count nearest on the
// circle, alternately ahead and behind. With shape set, a table one row short.
class NearCircleEngine : public CircleEngine
{
  public:
    NearCircleEngine(const CircleProblem& problem, int threadCount, bool badShape = false)
        : CircleEngine(problem, threadCount), m_badShape(badShape)
    {
    }

    std::vector<unsigned short> NearItems(const TGen&, int count) override
    {
        ++calls;
        const int n = GetItemBound();
        std::vector<unsigned short> table(
            static_cast<std::size_t>(n - (m_badShape ? 1 : 0)) * count, kNoNearItem);
        for (int item = 0; item < n - (m_badShape ? 1 : 0); ++item)
            for (int k = 0; k < count && k < n - 1; ++k) {
                const int step = k / 2 + 1;
                table[static_cast<std::size_t>(item) * count + k] =
                    static_cast<unsigned short>((item + (k % 2 == 0 ? step : n - step)) % n);
            }
        return table;
    }

    int calls = 0;

  private:
    bool m_badShape;
};

// Local search every generation and no breeding: what changes is the local search's doing.
TParametrosPoblacion LocalSearchOnly()
{
    TParametrosPoblacion block = SmallBlock();
    block.survivors = block.populationSize;
    block.localSearchStart = -1;
    block.localSearchStep = 0;
    return block;
}

TEST(GenEngineTest, GenerationsSortTheChildrenAmongTheSurvivorsAndNeverLoseTheBest)
{
    const CircleProblem problem(25);
    CircleEngine engine(problem, 2);
    engine.Start(SmallBlock());
    float best = engine.GetCurrentPopulation()->GetGen(0)->GetCoste();
    for (int generation = 0; generation < 50; ++generation) {
        engine.Generacion();
        TPoblacion& current = *engine.GetCurrentPopulation();
        for (int i = 1; i < current.GetSize(); ++i)
            ASSERT_LE(current.GetGen(i - 1)->GetCoste(), current.GetGen(i)->GetCoste());
        ASSERT_LE(current.GetGen(0)->GetCoste(), best);
        best = current.GetGen(0)->GetCoste();
        // Both populations own distinct genes: a merge that lost or doubled a pointer shows.
        std::set<const TGen*> all = Genes(current);
        const std::set<const TGen*> next = Genes(*engine.GetNextPopulation());
        all.insert(next.begin(), next.end());
        ASSERT_EQ(all.size(), 40u);
    }
    EXPECT_EQ(engine.GetGeneration(), 50);
    EXPECT_LT(best, 2.5f * static_cast<float>(problem.OptimumLength()));
}

TEST(GenEngineTest, AllSurvivorsBreedNothingKeepThePopulationAndStillSearchLocally)
{
    const CircleProblem problem(20);
    CircleEngine engine(problem, 2);
    TParametrosPoblacion block = SmallBlock();
    block.survivors = block.populationSize;
    block.localSearchStart = -1; // local search from the first generation
    block.localSearchStep = 0;
    engine.Start(block);
    TPoblacion& population = *engine.GetCurrentPopulation();
    const std::set<const TGen*> before = Genes(population);
    const float startCost = population.GetGen(0)->GetCoste();

    engine.Generacion();

    EXPECT_EQ(engine.GetCurrentPopulation(), &population);
    EXPECT_EQ(Genes(population), before);
    EXPECT_EQ(engine.GetLastLocalSearchStart(), 0);
    EXPECT_LT(population.GetGen(0)->GetCoste(), startCost);
}

TEST(GenEngineTest, WithoutRetriesEveryChildIsRandom)
{
    const CircleProblem problem(15);
    CircleEngine engine(problem, 2);
    TParametrosPoblacion block = SmallBlock();
    block.breedingRetries = 0;
    engine.Start(block);
    const long draws = problem.randomDraws.load();
    engine.Generacion();
    EXPECT_EQ(problem.randomDraws.load() - draws, block.populationSize - block.survivors);
}

TEST(GenEngineTest, RevaloraMakesTheNextStatisticsPublishAndIncumbenteWithoutUpdateChangesNothing)
{
    const CircleProblem problem(15);
    CircleEngine engine(problem, 2);
    engine.Start(SmallBlock());
    engine.Generacion();
    TGen* incumbent = engine.Incumbente("test", false, true);
    ASSERT_FALSE(engine.GetBestChanged());

    engine.Generacion(); // keeps the incumbent behind the best gene at times
    engine.Revalora();
    EXPECT_EQ(engine.GetBestValue(), TGen::kNotEvaluated);
    EXPECT_TRUE(engine.GetBestChanged());
    const Sequence held(incumbent->GetItems(), incumbent->GetItems() + incumbent->GetLength());
    const float heldCost = incumbent->GetCoste();
    EXPECT_EQ(engine.Incumbente("test", false, false), incumbent);
    EXPECT_EQ(Sequence(incumbent->GetItems(), incumbent->GetItems() + incumbent->GetLength()),
              held);
    EXPECT_EQ(incumbent->GetCoste(), heldCost);
    EXPECT_TRUE(engine.GetBestChanged());

    engine.Incumbente("test", true, true);
    EXPECT_FALSE(engine.GetBestChanged());
    engine.Estadisticas();
    EXPECT_TRUE(engine.GetImproved());
    EXPECT_TRUE(engine.GetBestChanged());
    EXPECT_EQ(engine.GetBestValue(), engine.GetCurrentPopulation()->GetGen(0)->GetCoste());
}

TEST(GenEngineTest, ImponeGenTakesAPermutationAndRefusesAnythingElse)
{
    const CircleProblem problem(6);
    CircleEngine engine(problem, 1);
    engine.Start(SmallBlock());
    TGen& gene0 = *engine.GetCurrentPopulation()->GetGen(0);
    const Sequence before(gene0.GetItems(), gene0.GetItems() + 6);
    const Sequence refused[] = {{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4, 4}, {0, 1, 2, 3, 4, 6}};
    for (const Sequence& items : refused) {
        EXPECT_FALSE(engine.ImponeGen(items.data(), static_cast<int>(items.size())));
        EXPECT_EQ(Sequence(gene0.GetItems(), gene0.GetItems() + gene0.GetLength()), before);
    }
    const Sequence circle{0, 1, 2, 3, 4, 5};
    ASSERT_TRUE(engine.ImponeGen(circle.data(), 6));
    EXPECT_NEAR(gene0.GetCoste(), problem.OptimumLength(), 1e-5);
    const TGen& best = *engine.GetBestGene();
    EXPECT_EQ(Sequence(best.GetItems(), best.GetItems() + 6), circle);
}

TEST(GenEngineTest, AnEmptyGeneLeavesTheLoopIdle)
{
    const CircleProblem problem(10);
    CircleEngine engine(problem, 2);
    engine.Start(SmallBlock(), 0);
    engine.Generacion();
    EXPECT_EQ(engine.GetGeneration(), 0);

    std::atomic<int> running{1};
    const long evaluations = problem.evaluations.load();
    std::thread worker([&] { engine.Ejecuta(running); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(problem.evaluations.load(), evaluations);
    running = 0;
    engine.Wake();
    worker.join();
    // The stop ended the idle loop without a generation or an evaluation on the way out.
    EXPECT_EQ(engine.GetGeneration(), 0);
    EXPECT_EQ(problem.evaluations.load(), evaluations);
}

TEST(GenEngineTest, TheGenerationLimitCountsGenerationsNotLocalSearchMoves)
{
    const CircleProblem problem(40);
    CircleEngine engine(problem, 2);
    engine.Start(LocalSearchOnly());
    engine.SetGenerationLimit(5);
    std::atomic<int> running{1};
    std::thread worker([&] { engine.Ejecuta(running); });
    worker.join();
    const TGenEngine::TProgress progress = engine.GetProgress();
    EXPECT_GT(progress.localSearchPasses, 0);
    EXPECT_EQ(progress.generations, 5);
    EXPECT_EQ(engine.GetGenerationsRun(), 5);
    // The counter the passes advance still moves with them.
    EXPECT_GT(engine.GetGeneration(), 5);
}

TEST(GenEngineTest, NearPassesMoveOnlyBesideNearItemsAndStillUntangleTheTour)
{
    const CircleProblem problem(60);
    constexpr int kNear = 6;
    NearCircleEngine engine(problem, 2);
    engine.SetLocalSearchNeighbours(kNear);
    engine.Start(LocalSearchOnly());
    const float start = engine.GetCurrentPopulation()->GetGen(0)->GetCoste();
    const long before = problem.evaluations.load();
    engine.Generacion();
    // Insertions beside each near item, then swaps and the two run exchanges with each: far
    // fewer than the L x L and L(L - 1)/2 moves of the full passes.
    const long firstPass = problem.evaluations.load() - before;
    EXPECT_LE(firstPass, 60 * (2 * kNear + 3 * kNear));
    EXPECT_LT(engine.GetCurrentPopulation()->GetGen(0)->GetCoste(), start);
    for (int generation = 0; generation < 60; ++generation)
        engine.Generacion();
    EXPECT_NEAR(engine.GetCurrentPopulation()->GetGen(0)->GetCoste(), problem.OptimumLength(),
                1e-3 * problem.OptimumLength());
    EXPECT_EQ(engine.calls, 1); // one table for the run's one item set
}

TEST(GenEngineTest, NearPassesGiveTheSameTourOnEveryTeam)
{
    const CircleProblem problem(40);
    std::vector<Sequence> tours;
    for (int threads : {1, 3}) {
        NearCircleEngine engine(problem, threads);
        engine.SetLocalSearchNeighbours(4);
        engine.Start(LocalSearchOnly());
        for (int generation = 0; generation < 4; ++generation)
            engine.Generacion();
        const TGen& best = *engine.GetCurrentPopulation()->GetGen(0);
        tours.emplace_back(best.GetItems(), best.GetItems() + best.GetLength());
    }
    EXPECT_EQ(tours[0], tours[1]);
}

// Candidate k of a swap pass over n positions: positions k / n and k % n when the first comes
// first and k is no multiple of 5, so that a round also holds moves that cannot be made.
bool SwapOf(std::int64_t k, int n, int& i, int& j)
{
    i = static_cast<int>(k / n);
    j = static_cast<int>(k % n);
    return i < j && k % 5 != 0;
}

struct TRoundsOutcome
{
    Sequence tour;
    long counted = 0; // moves made
};

// The swap pass by the plain rule: rounds of 64 candidates, each move made on the round's
// start tour, the round's cheapest strict improvement taken (the first of equal ones).
TRoundsOutcome PlainSwapRounds(const CircleProblem& problem, Sequence tour)
{
    const int n = static_cast<int>(tour.size());
    const std::int64_t count = std::int64_t{n} * n;
    float cost = problem.TourLength(tour.data(), n);
    long counted = 0;
    for (std::int64_t first = 0; first < count; first += 64) {
        Sequence winner;
        float winnerCost = cost;
        for (std::int64_t k = first; k < std::min(first + 64, count); ++k) {
            int i = 0;
            int j = 0;
            if (!SwapOf(k, n, i, j))
                continue;
            ++counted;
            Sequence candidate = tour;
            std::swap(candidate[i], candidate[j]);
            const float candidateCost = problem.TourLength(candidate.data(), n);
            if (candidateCost < winnerCost) {
                winnerCost = candidateCost;
                winner = candidate;
            }
        }
        if (!winner.empty()) {
            tour = winner;
            cost = winnerCost;
        }
    }
    return {tour, counted};
}

TEST(GenEngineTest, LocalSearchRoundsTakeTheRoundByRoundWinnersAndCountEveryMoveOnceOnEveryTeam)
{
    // A star polygon: the first passes find a winner in most rounds, the last in none, and the
    // team hands out the rounds' candidates without waiting for each round's end.
    constexpr int kPoints = 40;
    CircleProblem problem(kPoints);
    Sequence star(kPoints);
    for (int p = 0; p < kPoints; ++p)
        star[p] = static_cast<unsigned short>(p * 17 % kPoints);
    TParametrosPoblacion block = SmallBlock();
    block.survivors = block.populationSize - 1; // the generations count the moves made
    const auto swap = [](TGen& gene, std::int64_t k) {
        int i = 0;
        int j = 0;
        if (!SwapOf(k, gene.GetLength(), i, j))
            return false;
        gene.Intercambia(i, j);
        return true;
    };
    for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        CircleEngine engine(problem, threads);
        engine.Start(block);
        ASSERT_TRUE(engine.ImponeGen(star.data(), kPoints));

        Sequence start;
        for (TRoundsOutcome plain{star}; plain.tour != start;) {
            start = plain.tour;
            plain = PlainSwapRounds(problem, start);
            const int generation = engine.GetGeneration();
            // Slow evaluations: threads are still in a round when others find improvements in
            // the next one.
            problem.onEvaluation = [](long) {
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            };
            engine.LocalSearchRounds(std::int64_t{kPoints} * kPoints,
                                     TThreadTeam::ESchedule::Dynamic, swap);
            problem.onEvaluation = nullptr;
            const TGen& best = *engine.GetCurrentPopulation()->GetGen(0);
            ASSERT_EQ(Sequence(best.GetItems(), best.GetItems() + kPoints), plain.tour);
            ASSERT_EQ(engine.GetGeneration() - generation, plain.counted);
        }
    }
}

TEST(GenEngineTest, NearItemsAreAskedAgainForNewItemsAndABadTableLeavesEveryMove)
{
    const CircleProblem problem(30);
    {
        NearCircleEngine engine(problem, 2);
        engine.SetLocalSearchNeighbours(4);
        engine.Start(LocalSearchOnly(), 25);
        engine.Generacion();
        ASSERT_EQ(engine.calls, 1);
        // A table kept from 25 items would be read past its end for item 25.
        ASSERT_TRUE(engine.AnadeElemento(25, false));
        engine.Revalora();
        engine.Generacion();
        EXPECT_EQ(engine.calls, 2);
    }
    NearCircleEngine engine(problem, 2, true);
    engine.SetLocalSearchNeighbours(4);
    engine.Start(LocalSearchOnly());
    const long before = problem.evaluations.load();
    engine.Generacion();
    EXPECT_GE(problem.evaluations.load() - before, 30 * 29 + 30 * 29 / 2);
}

// The population made anew from gene 0 = tour, its copies moved around it or random genes.
TPoblacion& ReseedFrom(CircleEngine& engine, const Sequence& tour, bool around)
{
    TParametrosPoblacion block = SmallBlock();
    block.reseedBest = 0;
    engine.Start(block);
    EXPECT_TRUE(engine.ImponeGen(tour.data(), static_cast<int>(tour.size())));
    engine.SetReseedAroundBest(around);
    TPoblacion& population = *engine.GetCurrentPopulation();
    population.Randomiza(false, false, false);
    return population;
}

TEST(GenEngineTest, ReseedsAroundTheBestKeepItAndStayNearIt)
{
    // From the circle's optimum a mutated copy is at most 4 segment moves of 3 new edges (each
    // at most the diameter 2) longer; a random tour of 40 points is about 50 long.
    const CircleProblem problem(40);
    Sequence circle(40);
    for (int i = 0; i < 40; ++i)
        circle[static_cast<std::size_t>(i)] = static_cast<unsigned short>(i);
    const float nearBound = static_cast<float>(problem.OptimumLength()) + 4 * 3 * 2;
    for (bool around : {false, true}) {
        SCOPED_TRACE(around);
        CircleEngine engine(problem, 2);
        TPoblacion& population = ReseedFrom(engine, circle, around);
        const TGen& gene0 = *population.GetGen(0);
        EXPECT_EQ(Sequence(gene0.GetItems(), gene0.GetItems() + 40), circle);
        float worst = 0.0f;
        for (int i = 1; i < population.GetSize(); ++i) {
            ASSERT_TRUE(population.GetGen(i)->EsValido());
            worst = std::max(worst, population.GetGen(i)->GetCoste());
        }
        EXPECT_EQ(worst <= nearBound, around);
    }
}

// The copies are made side by side, each from its own stretch of the engine's stream: the same
// population on every team, and the stream left where one thread leaves it.
TEST(GenEngineTest, ReseedsAroundTheBestAreTheSameOnEveryTeam)
{
    const CircleProblem problem(40);
    Sequence circle(40);
    for (int i = 0; i < 40; ++i)
        circle[static_cast<std::size_t>(i)] = static_cast<unsigned short>(i);
    std::vector<Sequence> alone;
    int aloneDraw = -1;
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        CircleEngine engine(problem, threads);
        TPoblacion& population = ReseedFrom(engine, circle, true);
        std::vector<Sequence> genes;
        for (int i = 0; i < population.GetSize(); ++i) {
            const TGen& gene = *population.GetGen(i);
            genes.emplace_back(gene.GetItems(), gene.GetItems() + gene.GetLength());
            EXPECT_FLOAT_EQ(gene.GetCoste(), problem.TourLength(gene.GetItems(), gene.GetLength()));
        }
        const int draw = engine.GetRandom().Next();
        if (threads == 1) {
            alone = genes;
            aloneDraw = draw;
            continue;
        }
        EXPECT_EQ(genes, alone);
        EXPECT_EQ(draw, aloneDraw);
    }
}

// The first population's random genes are drawn side by side, each from where its turn would
// begin in the engine's stream: the same genes and stream on every team, also where a cost
// repeats (a constant one from the first gene on) and the genes are drawn again in turn.
TEST(GenEngineTest, TheFirstPopulationIsTheSameOnEveryTeam)
{
    const struct
    {
        int points;
        bool constantCost;
    } cases[] = {{40, false}, {6, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " points, constant " << c.constantCost);
        const CircleProblem problem(c.points, c.constantCost);
        std::vector<Sequence> alone;
        int aloneDraw = -1;
        long aloneDraws = 0;
        for (int threads : {1, 3}) {
            SCOPED_TRACE(threads);
            const long drawsBefore = problem.randomDraws.load();
            CircleEngine engine(problem, threads);
            engine.Start(SmallBlock());
            const TPoblacion& population = *engine.GetCurrentPopulation();
            std::vector<Sequence> genes;
            for (int i = 0; i < population.GetSize(); ++i) {
                const TGen& gene = *population.GetGen(i);
                genes.emplace_back(gene.GetItems(), gene.GetItems() + gene.GetLength());
                EXPECT_FLOAT_EQ(gene.GetCoste(),
                                problem.TourLength(gene.GetItems(), gene.GetLength()));
            }
            const int draw = engine.GetRandom().Next();
            const long draws = problem.randomDraws.load() - drawsBefore;
            if (threads == 1) {
                alone = genes;
                aloneDraw = draw;
                aloneDraws = draws;
                continue;
            }
            EXPECT_EQ(genes, alone);
            EXPECT_EQ(draw, aloneDraw);
            // Side by side, a gene drawn again in turn was drawn once more for nothing: at most
            // one draw per gene.
            EXPECT_LE(draws, aloneDraws + population.GetSize());
        }
    }
}

TEST(GenEngineTest, AroundTheBestAConvergedSearchGoesOnWithTheBestGeneNotSearchedYet)
{
    const CircleProblem problem(40);
    int passes[2] = {};
    float best[2] = {};
    for (bool around : {false, true}) {
        SCOPED_TRACE(around);
        NearCircleEngine engine(problem, 2);
        engine.SetLocalSearchNeighbours(3);
        engine.Start(LocalSearchOnly());
        engine.SetReseedAroundBest(around);
        for (int generation = 0; generation < 40; ++generation)
            engine.Generacion();
        const TPoblacion& population = *engine.GetCurrentPopulation();
        for (int i = 1; i < population.GetSize(); ++i)
            ASSERT_LE(population.GetGen(i - 1)->GetCoste(), population.GetGen(i)->GetCoste());
        passes[around] = engine.GetProgress().localSearchPasses;
        best[around] = population.GetGen(0)->GetCoste();
    }
    // Gene 0's own passes stop once they find nothing; around the best every generation then
    // searches another gene, each once (the population holds 20).
    EXPECT_GE(passes[1], passes[0] + 10);
    EXPECT_LE(passes[1], passes[0] + 20);
    EXPECT_LE(best[1], best[0]);
}

// Vehicles on a circle of 10 points: items 0 .. 2 are vehicles (separators, without near
// items), items 3 .. 12 the points, each served by the vehicle before it in the gene. A
// vehicle in use costs 10 and the open path through its points, and 100 a point over 5.
class VehicleGen : public TGen
{
  public:
    static constexpr int kVehicles = 3;
    static constexpr int kPoints = 10;

    VehicleGen(IGenEngine* engine, std::shared_ptr<TEstructurasOptimizacion> workspace)
        : TGen(engine, kVehicles + kPoints, std::move(workspace))
    {
    }

    float Evaluate(int) override
    {
        float cost = 0.0f;
        int served = 0;
        int last = -1;
        auto close = [&] {
            if (served > 0)
                cost += 10.0f + 100.0f * static_cast<float>(std::max(0, served - 5));
            served = 0;
            last = -1;
        };
        for (int k = 0; k < GetLength(); ++k) {
            const int item = GetItems()[k];
            if (item < kVehicles) {
                close();
                continue;
            }
            const int point = item - kVehicles;
            if (last >= 0)
                cost += Chord(last, point);
            last = point;
            ++served;
        }
        close();
        SetCoste(cost);
        return cost;
    }

    static float Chord(int a, int b)
    {
        return static_cast<float>(2.0 * std::sin(std::numbers::pi * std::abs(a - b) / kPoints));
    }
};

class VehiclePob : public TPoblacion
{
  public:
    using TPoblacion::TPoblacion;
    TGen* NuevoGen(std::shared_ptr<TEstructurasOptimizacion> workspace) override
    {
        return new VehicleGen(GetEngine(), std::move(workspace));
    }
};

class VehicleEngine : public TGenEngine
{
  public:
    using TGenEngine::TGenEngine;
    std::unique_ptr<TPoblacion> CreaPoblacion(const TParametrosPoblacion& block) override
    {
        return std::make_unique<VehiclePob>(block);
    }
    // A point's 4 nearest on the circle; vehicles have none.
    std::vector<unsigned short> NearItems(const TGen&, int count) override
    {
        return Ring(count, 1);
    }
    // By another measure, the points 3 and 4 steps away either way.
    std::vector<unsigned short> ReinsertionNearItems(const TGen&, int count) override
    {
        return Ring(count, 3);
    }

  private:
    // Per point, the points first, first + 1 .. steps away, alternately ahead and behind.
    static std::vector<unsigned short> Ring(int count, int first)
    {
        const int bound = VehicleGen::kVehicles + VehicleGen::kPoints;
        std::vector<unsigned short> table(static_cast<std::size_t>(bound) * count, kNoNearItem);
        for (int point = 0; point < VehicleGen::kPoints; ++point)
            for (int k = 0; k < count && k < 4; ++k) {
                const int step = k / 2 + first;
                const int other = (point + (k % 2 == 0 ? step : VehicleGen::kPoints - step)) %
                                  VehicleGen::kPoints;
                table[static_cast<std::size_t>(VehicleGen::kVehicles + point) * count + k] =
                    static_cast<unsigned short>(VehicleGen::kVehicles + other);
            }
        return table;
    }
};

TEST(GenEngineTest, AVehicleThatNoSingleMovePaysForIsEmptiedIntoTheOthers)
{
    // Points 0-3, 4-5 and 6-9 on three vehicles: moving one point of the middle vehicle to a
    // neighbour changes nothing, merging two vehicles overloads one; emptying the middle one
    // into both others saves a vehicle.
    const Sequence start{0, 3, 4, 5, 6, 1, 7, 8, 2, 9, 10, 11, 12};
    std::vector<Sequence> plans;
    for (int threads : {1, 3}) {
        VehicleEngine engine(threads);
        engine.SetLocalSearchNeighbours(4);
        TParametrosPoblacion block = LocalSearchOnly();
        block.randomFirstGene = 1;
        engine.Inicializa(engine.CreaPoblacion(block), engine.CreaPoblacion(block),
                          static_cast<int>(start.size()), static_cast<int>(start.size()), false,
                          nullptr);
        ASSERT_TRUE(engine.ImponeGen(start.data(), static_cast<int>(start.size())));
        const float before = engine.GetCurrentPopulation()->GetGen(0)->GetCoste();
        engine.Generacion();
        const TGen& best = *engine.GetCurrentPopulation()->GetGen(0);
        EXPECT_LE(best.GetCoste(), before - 10.0f + 2.0f * VehicleGen::Chord(0, 1));
        EXPECT_LT(best.GetCoste(), 30.0f); // two vehicles, none over 5 points
        plans.emplace_back(best.GetItems(), best.GetItems() + best.GetLength());
    }
    EXPECT_EQ(plans[0], plans[1]);
}

// The same middle vehicle with the emptying bounded below and at its length: a longer run is
// not tried, and nothing else saves its vehicle.
TEST(GenEngineTest, TheEmptyingTriesOnlyRunsUpToItsBound)
{
    const Sequence start{0, 3, 4, 5, 6, 1, 7, 8, 2, 9, 10, 11, 12};
    for (int longest : {1, 2}) {
        SCOPED_TRACE(longest);
        VehicleEngine engine(2);
        engine.SetLocalSearchNeighbours(4);
        engine.SetLongestRunEmptied(longest);
        TParametrosPoblacion block = LocalSearchOnly();
        engine.Inicializa(engine.CreaPoblacion(block), engine.CreaPoblacion(block),
                          static_cast<int>(start.size()), static_cast<int>(start.size()), false,
                          nullptr);
        ASSERT_TRUE(engine.ImponeGen(start.data(), static_cast<int>(start.size())));
        engine.Generacion();
        const bool emptied = engine.GetCurrentPopulation()->GetGen(0)->GetCoste() < 30.0f;
        EXPECT_EQ(emptied, longest == 2);
    }
}

// Points 3-4 alone on the last vehicle, the others full or far: no single point pays for a
// move, the pair moved whole behind point 2 saves the vehicle.
TEST(GenEngineTest, ANearInsertionMovesAChainIntoAnotherVehicle)
{
    const Sequence start{0, 3, 4, 5, 2, 8, 9, 10, 11, 12, 1, 6, 7};
    std::vector<float> costs;
    for (int chains : {1, 3}) {
        SCOPED_TRACE(chains);
        VehicleEngine engine(2);
        engine.SetLocalSearchNeighbours(4);
        engine.SetLocalSearchChains(chains);
        TParametrosPoblacion block = LocalSearchOnly();
        engine.Inicializa(engine.CreaPoblacion(block), engine.CreaPoblacion(block),
                          static_cast<int>(start.size()), static_cast<int>(start.size()), false,
                          nullptr);
        ASSERT_TRUE(engine.ImponeGen(start.data(), static_cast<int>(start.size())));
        TGen& gene0 = *engine.GetCurrentPopulation()->GetGen(0);
        engine.Inserciones();
        EXPECT_FLOAT_EQ(gene0.Evaluate(1), gene0.GetCoste());
        costs.push_back(gene0.GetCoste());
    }
    EXPECT_LT(costs[1], costs[0] - 9.0f);
}

// A focused pass moves the items of the runs that changed since the reference, their
// separators and the changed items' near items; nothing without a change, everything without a
// reference or unfocused.
TEST(GenEngineTest, AFocusHoldsTheChangedRunsAndTheNearItemsOfWhatChanged)
{
    const Sequence reference{0, 3, 4, 5, 6, 1, 7, 8, 9, 2, 10, 11, 12};
    const Sequence swapped{0, 3, 4, 5, 6, 1, 7, 9, 8, 2, 10, 11, 12};
    const Sequence all{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    struct Case
    {
        const char* name;
        bool focused;
        Sequence reference;
        Sequence expected;
    };
    // Points 4 .. 6 (items 7 .. 9) changed: their run with its separators 1 and 2, and points
    // 2 .. 8 near them (items 5 .. 11).
    const Case cases[] = {
        {"swap in the second run", true, reference, {1, 2, 5, 6, 7, 8, 9, 10, 11}},
        {"no change", true, swapped, {}},
        {"no reference", true, {}, all},
        {"unfocused", false, reference, all},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        VehicleEngine engine(1);
        engine.SetLocalSearchNeighbours(4);
        engine.SetFocusedLocalSearch(testCase.focused ? TGenEngine::EFocus::AroundBest
                                                      : TGenEngine::EFocus::None);
        TParametrosPoblacion block = LocalSearchOnly();
        engine.Inicializa(engine.CreaPoblacion(block), engine.CreaPoblacion(block),
                          static_cast<int>(swapped.size()), static_cast<int>(swapped.size()), false,
                          nullptr);
        ASSERT_TRUE(engine.ImponeGen(swapped.data(), static_cast<int>(swapped.size())));
        engine.FocusOn(*engine.GetCurrentPopulation()->GetGen(0), testCase.reference);
        Sequence focus;
        for (unsigned short item : all)
            if (engine.InFocus(item))
                focus.push_back(item);
        EXPECT_EQ(focus, testCase.expected);
    }
}

// Gene 0's later passes move only what the earlier ones changed and still reach the plan the
// unfocused passes reach, over as many passes.
TEST(GenEngineTest, FocusedPassesOfGene0FindTheSamePlan)
{
    const Sequence start{0, 3, 5, 4, 6, 1, 7, 8, 2, 9, 10, 11, 12};
    std::vector<Sequence> plans;
    for (TGenEngine::EFocus focus : {TGenEngine::EFocus::None, TGenEngine::EFocus::All}) {
        SCOPED_TRACE(static_cast<int>(focus));
        VehicleEngine engine(2);
        engine.SetLocalSearchNeighbours(4);
        engine.SetFocusedLocalSearch(focus);
        TParametrosPoblacion block = LocalSearchOnly();
        engine.Inicializa(engine.CreaPoblacion(block), engine.CreaPoblacion(block),
                          static_cast<int>(start.size()), static_cast<int>(start.size()), false,
                          nullptr);
        ASSERT_TRUE(engine.ImponeGen(start.data(), static_cast<int>(start.size())));
        for (int generation = 0; generation < 6; ++generation)
            engine.Generacion();
        const TGen& best = *engine.GetCurrentPopulation()->GetGen(0);
        plans.emplace_back(best.GetItems(), best.GetItems() + best.GetLength());
        EXPECT_GE(engine.GetProgress().localSearchPasses, 2);
    }
    EXPECT_EQ(plans[0], plans[1]);
}

// A focused pass moves its few movers anywhere in the gene: points 7, 9, 8 served in that
// order by the last vehicle, the first positions of the gene as in the reference.
TEST(GenEngineTest, FocusedPassesMoveItemsBeyondTheirCountOfPlaces)
{
    const Sequence reference{0, 3, 4, 5, 6, 7, 1, 8, 9, 2, 10, 11, 12};
    const Sequence start{0, 3, 4, 5, 6, 7, 1, 8, 9, 2, 10, 12, 11};
    struct Case
    {
        const char* name;
        void (TGenEngine::*pass)();
    };
    const Case cases[] = {{"insertions", &TGenEngine::Inserciones},
                          {"interchanges", &TGenEngine::Intercambios}};
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        VehicleEngine engine(1);
        engine.SetLocalSearchNeighbours(4);
        engine.SetFocusedLocalSearch(TGenEngine::EFocus::AroundBest);
        TParametrosPoblacion block = LocalSearchOnly();
        engine.Inicializa(engine.CreaPoblacion(block), engine.CreaPoblacion(block),
                          static_cast<int>(start.size()), static_cast<int>(start.size()), false,
                          nullptr);
        ASSERT_TRUE(engine.ImponeGen(start.data(), static_cast<int>(start.size())));
        const TGen& gene0 = *engine.GetCurrentPopulation()->GetGen(0);
        engine.FocusOn(gene0, reference);
        ASSERT_FALSE(engine.InFocus(5)); // fewer movers than the last positions
        const float before = gene0.GetCoste();
        (engine.*testCase.pass)();
        // Every cheaper plan changes the last vehicle, at places past the movers' count.
        EXPECT_LT(gene0.GetCoste(), before - 0.1f);
    }
}

// Once gene 0's passes find nothing, the perturbation moves near items and searches around
// them: the tour ends no longer than without it, never worse than its best so far, and the
// same on every team.
TEST(GenEngineTest, APerturbedSearchGoesOnFromALocalOptimumTheSameOnEveryTeam)
{
    const CircleProblem problem(80);
    std::vector<Sequence> tours;
    float plain = 0.0f;
    for (int perturbation : {0, 8, 8}) {
        const int threads = tours.empty() ? 1 : 3;
        SCOPED_TRACE(perturbation);
        NearCircleEngine engine(problem, threads);
        engine.SetLocalSearchNeighbours(2);
        engine.SetPerturbation(perturbation);
        engine.Start(LocalSearchOnly());
        int passes = 0;
        float best = engine.GetCurrentPopulation()->GetGen(0)->GetCoste();
        for (int generation = 0; generation < 60; ++generation) {
            engine.Generacion();
            const float cost = engine.GetCurrentPopulation()->GetGen(0)->GetCoste();
            ASSERT_LE(cost, best);
            best = cost;
            passes = engine.GetProgress().localSearchPasses;
        }
        const TGen& gene0 = *engine.GetCurrentPopulation()->GetGen(0);
        if (perturbation == 0) {
            plain = best;
            continue;
        }
        EXPECT_GE(passes, 40); // one perturbation a generation once the passes converge
        EXPECT_LE(best, plain);
        tours.emplace_back(gene0.GetItems(), gene0.GetItems() + gene0.GetLength());
    }
    EXPECT_EQ(tours[0], tours[1]);
}

} // namespace

namespace {
// Vehicles 0 .. 2 and points 3 .. 12 (VehicleGen): each case's gene after its vehicle move.
TEST(GenEngineTest, VehicleMovesOpenAnEmptyRunOrEmptyARunIntoTheOthers)
{
    struct Case
    {
        const char* name;
        Sequence start;
        bool open;
        Sequence moved; // opening: the items; emptying: the item whose run goes
        bool done;
        Sequence expected; // empty: only the emptied run is checked
    };
    const Case cases[] = {
        {"open in the gene's order",
         {0, 3, 4, 5, 6, 7, 1, 8, 9, 10, 11, 12, 2},
         true,
         {10, 9},
         true,
         {0, 3, 4, 5, 6, 7, 1, 8, 11, 12, 2, 9, 10}},
        {"open between two separators",
         {0, 3, 4, 5, 6, 7, 8, 9, 1, 2, 10, 11, 12},
         true,
         {4, 12},
         true,
         {0, 3, 5, 6, 7, 8, 9, 1, 4, 12, 2, 10, 11}},
        {"open without an empty run",
         {0, 3, 4, 5, 1, 6, 7, 8, 2, 9, 10, 11, 12},
         true,
         {6, 7},
         false,
         {0, 3, 4, 5, 1, 6, 7, 8, 2, 9, 10, 11, 12}},
        {"empty a middle run", {0, 3, 4, 5, 6, 1, 7, 8, 2, 9, 10, 11, 12}, false, {8}, true, {}},
        {"empty from a separator",
         {0, 3, 4, 5, 6, 1, 7, 8, 2, 9, 10, 11, 12},
         false,
         {1},
         false,
         {0, 3, 4, 5, 6, 1, 7, 8, 2, 9, 10, 11, 12}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        VehicleEngine engine(1);
        TParametrosPoblacion block = LocalSearchOnly();
        engine.Inicializa(engine.CreaPoblacion(block), engine.CreaPoblacion(block),
                          static_cast<int>(testCase.start.size()),
                          static_cast<int>(testCase.start.size()), false, nullptr);
        ASSERT_TRUE(
            engine.ImponeGen(testCase.start.data(), static_cast<int>(testCase.start.size())));
        TGen& gene = *engine.GetCurrentPopulation()->GetGen(0);
        constexpr int kNear = 4;
        const std::vector<unsigned short> table = engine.NearItems(gene, kNear);
        const bool done = testCase.open
                              ? OpenRunWith(gene, testCase.moved, table.data(), kNear)
                              : EmptyRunOf(gene, testCase.moved.front(), table.data(), kNear);
        EXPECT_EQ(done, testCase.done);
        const Sequence now(gene.GetItems(), gene.GetItems() + gene.GetLength());
        if (!testCase.expected.empty())
            EXPECT_EQ(now, testCase.expected);
        else // the emptied run's separators now follow each other
            EXPECT_EQ(gene.Posicion(2), gene.Posicion(1) + 1);
        if (!done)
            continue;
        const float cost = gene.GetCoste();
        EXPECT_FLOAT_EQ(gene.Evaluate(1), cost);
    }
}

// Vehicles 0 .. 2 and points 3 .. 12 (VehicleGen). Point 0 alone on vehicle 1; its 4 nearest (1,
// 2, 8, 9) fill vehicle 0, where a sixth point costs 100; vehicle 2 holds 4 points 3 to 6 steps
// away. Emptying vehicle 1 beside the near points alone overloads vehicle 0; beside the second
// table's points too, point 0 joins vehicle 2.
TEST(GenEngineTest, AnEmptiedRunAlsoGoesBesideTheSecondTablesNearItems)
{
    const Sequence start{0, 10, 11, 12, 4, 5, 1, 3, 2, 6, 7, 8, 9};
    VehicleEngine engine(1);
    TParametrosPoblacion block = LocalSearchOnly();
    engine.Inicializa(engine.CreaPoblacion(block), engine.CreaPoblacion(block),
                      static_cast<int>(start.size()), static_cast<int>(start.size()), false,
                      nullptr);
    ASSERT_TRUE(engine.ImponeGen(start.data(), static_cast<int>(start.size())));
    TGen& gene = *engine.GetCurrentPopulation()->GetGen(0);
    constexpr int kNear = 4;
    const std::vector<unsigned short> table = engine.NearItems(gene, kNear);
    const std::vector<unsigned short> extra = engine.ReinsertionNearItems(gene, kNear);
    for (const bool withExtra : {false, true}) {
        SCOPED_TRACE(withExtra);
        gene.SetItems(start.data(), static_cast<int>(start.size()));
        gene.EvaluateCost(1);
        const TPlaceTables places{table.data(), withExtra ? extra.data() : nullptr};
        ASSERT_TRUE(EmptyRunOf(gene, 3, table.data(), kNear, nullptr, &places));
        // Vehicle 2's run follows its separator at the gene's end.
        const bool joinedVehicle2 = gene.Posicion(3) > gene.Posicion(2);
        EXPECT_EQ(joinedVehicle2, withExtra);
        EXPECT_EQ(gene.GetCoste() < 100.0f, withExtra);
        EXPECT_FLOAT_EQ(gene.Evaluate(1), gene.GetCoste());
    }
}

// Vehicles 0 .. 2 and points 3 .. 12 (VehicleGen): vehicle 0 full with points 1, 2, 4, 5, 6,
// vehicle 1 with point 3 alone, vehicle 2 with points 7, 8, 9, 0. Point 3's near points all
// ride on vehicle 0, where a sixth costs 100; with ejection point 3 takes the place of point 1,
// which joins vehicle 2 beside point 0, the same on every team.
TEST(GenEngineTest, AnEmptiedOrderThatFitsNowhereTakesThePlaceOfANearOneThatFitsElsewhere)
{
    const Sequence start{0, 4, 5, 7, 8, 9, 1, 6, 2, 10, 11, 12, 3};
    constexpr int kNear = 4;
    const auto setUp = [&start](VehicleEngine& engine) -> TGen& {
        engine.SetLocalSearchNeighbours(kNear);
        TParametrosPoblacion block = LocalSearchOnly();
        engine.Inicializa(engine.CreaPoblacion(block), engine.CreaPoblacion(block),
                          static_cast<int>(start.size()), static_cast<int>(start.size()), false,
                          nullptr);
        EXPECT_TRUE(engine.ImponeGen(start.data(), static_cast<int>(start.size())));
        return *engine.GetCurrentPopulation()->GetGen(0);
    };
    for (const bool eject : {false, true}) {
        SCOPED_TRACE(eject);
        VehicleEngine engine(1);
        TGen& gene = setUp(engine);
        const std::vector<unsigned short> table = engine.NearItems(gene, kNear);
        ASSERT_TRUE(EmptyRunOf(gene, 6, table.data(), kNear, nullptr, nullptr, eject));
        EXPECT_EQ(gene.Posicion(2), gene.Posicion(1) + 1);
        EXPECT_EQ(gene.GetCoste() < 30.0f, eject);
        EXPECT_EQ(gene.Posicion(4) > gene.Posicion(2), eject);
        EXPECT_FLOAT_EQ(gene.Evaluate(1), gene.GetCoste());
    }
    std::vector<Sequence> plans;
    for (const int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        VehicleEngine engine(threads);
        engine.SetEmptyingEjection(true);
        setUp(engine);
        engine.Generacion();
        const TGen& best = *engine.GetCurrentPopulation()->GetGen(0);
        EXPECT_LT(best.GetCoste(), 30.0f); // two vehicles, none over 5 points
        plans.emplace_back(best.GetItems(), best.GetItems() + best.GetLength());
    }
    EXPECT_EQ(plans[0], plans[1]);
}

// Vehicles 0 .. 2 and points 3 .. 12 (VehicleGen), runs of 4, 2 and 4 points: the item of the
// shortest run among the given ones, separators passed over.
TEST(GenEngineTest, TheShortestRunIsTheFirstOfEquallyShortOnesAndSeparatorsHaveNone)
{
    const Sequence start{0, 3, 4, 5, 6, 1, 7, 8, 2, 9, 10, 11, 12};
    struct Case
    {
        const char* name;
        Sequence items;
        unsigned short expected;
    };
    const Case cases[] = {
        {"the short middle run", {3, 9, 8}, 8},
        {"the first of equal runs", {10, 4}, 10},
        {"the first item of one run", {8, 7, 3}, 8},
        {"a separator passed over", {1, 5}, 5},
        {"only separators", {2, 0}, 2},
    };
    VehicleEngine engine(1);
    TParametrosPoblacion block = LocalSearchOnly();
    engine.Inicializa(engine.CreaPoblacion(block), engine.CreaPoblacion(block),
                      static_cast<int>(start.size()), static_cast<int>(start.size()), false,
                      nullptr);
    ASSERT_TRUE(engine.ImponeGen(start.data(), static_cast<int>(start.size())));
    const TGen& gene = *engine.GetCurrentPopulation()->GetGen(0);
    constexpr int kNear = 4;
    const std::vector<unsigned short> table = engine.NearItems(gene, kNear);
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(ShortestRunOf(gene, testCase.items, table.data(), kNear), testCase.expected);
    }
}

// Perturbations that open and empty vehicles keep gene 0 never worse than its best so far and
// find the same plan on every team, whenever the search after each empties vehicles, with
// chain moves and growing perturbations, whichever vehicle the emptying takes, wherever
// the moved points may go, whether an emptied point may eject another and whether the growth
// stops at the near points.
TEST(GenEngineTest, VehiclePerturbationsNeverLoseTheBestAndAreTheSameOnEveryTeam)
{
    const Sequence start{0, 3, 4, 5, 1, 6, 7, 8, 9, 10, 11, 12, 2};
    using Emptying = TGenEngine::EPerturbationEmptying;
    using Emptied = TGenEngine::EEmptiedVehicle;
    using Places = TGenEngine::EReinsertionPlaces;
    struct Case
    {
        Emptying emptying;
        int chains;
        int growth;
        int stall;
        Emptied emptied = Emptied::DrawnItem;
        Places places = Places::Near;
        bool eject = false;
        int walk = 0;
        bool within = false;
    };
    for (const Case& c :
         {Case{Emptying::EveryRound, 1, 0, 0}, Case{Emptying::Never, 1, 0, 0},
          Case{Emptying::Once, 1, 0, 0}, Case{Emptying::Once, 3, 2, 0},
          Case{Emptying::Once, 3, 2, 3}, Case{Emptying::Once, 1, 0, 0, Emptied::ShortestNear},
          Case{Emptying::Once, 3, 2, 3, Emptied::ShortestDrawn},
          Case{Emptying::EveryRound, 3, 2, 3, Emptied::DrawnItem, Places::Both},
          Case{Emptying::EveryRound, 3, 2, 3, Emptied::ShortestNear, Places::Both, true},
          Case{Emptying::Once, 3, 2, 3, Emptied::DrawnItem, Places::Near, true, 2},
          Case{Emptying::Once, 3, 1, 3, Emptied::DrawnItem, Places::Near, true, 2, true}}) {
        const Emptying emptying = c.emptying;
        SCOPED_TRACE(c.within * 100000000 + c.walk * 10000000 + c.eject * 1000000 +
                     static_cast<int>(c.places) * 100000 + static_cast<int>(c.emptied) * 10000 +
                     static_cast<int>(emptying) * 1000 + c.chains * 100 + c.growth * 10 + c.stall);
        std::vector<Sequence> plans;
        for (int threads : {1, 3}) {
            SCOPED_TRACE(threads);
            VehicleEngine engine(threads);
            engine.SetLocalSearchNeighbours(4);
            engine.SetPerturbation(3);
            engine.SetVehiclePerturbation(1);
            engine.SetPerturbationEmptying(emptying);
            engine.SetLocalSearchChains(c.chains);
            engine.SetPerturbationGrowth(c.growth);
            engine.SetChainsAfterStall(c.stall);
            engine.SetEmptiedVehicle(c.emptied);
            engine.SetReinsertionPlaces(c.places);
            engine.SetEmptyingEjection(c.eject);
            engine.SetStallWalk(c.walk);
            engine.SetGrowthWithinNearItems(c.within);
            TParametrosPoblacion block = LocalSearchOnly();
            engine.Inicializa(engine.CreaPoblacion(block), engine.CreaPoblacion(block),
                              static_cast<int>(start.size()), static_cast<int>(start.size()), false,
                              nullptr);
            ASSERT_TRUE(engine.ImponeGen(start.data(), static_cast<int>(start.size())));
            float best = engine.GetCurrentPopulation()->GetGen(0)->GetCoste();
            for (int generation = 0; generation < 30; ++generation) {
                engine.Generacion();
                const float cost = engine.GetCurrentPopulation()->GetGen(0)->GetCoste();
                ASSERT_LE(cost, best);
                best = cost;
            }
            EXPECT_GE(engine.GetProgress().localSearchPasses, 20);
            TGen& gene0 = *engine.GetCurrentPopulation()->GetGen(0);
            EXPECT_FLOAT_EQ(gene0.Evaluate(1), best);
            plans.emplace_back(gene0.GetItems(), gene0.GetItems() + gene0.GetLength());
        }
        EXPECT_EQ(plans[0], plans[1]);
    }
}

// On a plan no perturbation improves, every growth-th fruitless one in a row moves the count
// more items, up to the most steps, then the count again. The chains follow the growth, or,
// with a stall bound, wait for that many fruitless perturbations and then run on every pass,
// also when the perturbations start over small; a change of the items starts the count again.
// A run known to last the long run's seconds or more waits for the long run's bound instead; a
// shorter one, or one of unknown length, for the other.
TEST(GenEngineTest, FruitlessPerturbationsGrowInStepsAndStartOverSmall)
{
    // Two full vehicles along the circle: nothing is cheaper.
    const Sequence optimum{0, 3, 4, 5, 6, 7, 1, 8, 9, 10, 11, 12, 2};
    struct Case
    {
        int stall;
        double longRunSeconds;
        int longRunStall;
        double knownSeconds;
        std::vector<int> chains;
    };
    const std::vector<int> afterFive{1, 1, 1, 1, 1, 3, 3, 3, 3, 3};
    const std::vector<int> afterOne{1, 3, 3, 3, 3, 3, 3, 3, 3, 3};
    for (const Case& c :
         {Case{0, 0, 0, 0, {1, 1, 3, 3, 3, 3, 3, 3, 1, 1}}, Case{5, 0, 0, 0, afterFive},
          Case{5, 0, 1, 30, afterFive}, Case{5, 20, 1, 30, afterOne}, Case{5, 20, 1, 20, afterOne},
          Case{5, 20, 1, 19.5, afterFive}, Case{5, 20, 1, 0, afterFive},
          Case{0, 20, 5, 30, afterFive}}) {
        SCOPED_TRACE(testing::Message() << c.stall << " " << c.longRunSeconds << " "
                                        << c.longRunStall << " " << c.knownSeconds);
        VehicleEngine engine(1);
        engine.SetLocalSearchNeighbours(4);
        engine.SetPerturbation(2);
        engine.SetPerturbationGrowth(2);
        engine.SetLocalSearchChains(3);
        engine.SetChainsAfterStall(c.stall);
        engine.SetLongRunChains(c.longRunSeconds, c.longRunStall);
        engine.SetKnownRunningSeconds(c.knownSeconds);
        TParametrosPoblacion block = LocalSearchOnly();
        engine.Inicializa(engine.CreaPoblacion(block), engine.CreaPoblacion(block),
                          static_cast<int>(optimum.size()), static_cast<int>(optimum.size()), false,
                          nullptr);
        ASSERT_TRUE(engine.ImponeGen(optimum.data(), static_cast<int>(optimum.size())));
        const float best = engine.GetCurrentPopulation()->GetGen(0)->GetCoste();
        // Gene 0's own searches first: nothing to gain.
        for (int generation = 0; generation < 2; ++generation)
            engine.Generacion();
        std::vector<int> strengths;
        std::vector<int> chains;
        for (int generation = 0; generation < 10; ++generation) {
            strengths.push_back(engine.PerturbationStrength());
            chains.push_back(engine.LocalSearchChains());
            engine.Generacion();
            ASSERT_EQ(engine.GetCurrentPopulation()->GetGen(0)->GetCoste(), best);
        }
        EXPECT_EQ(strengths, (std::vector<int>{2, 2, 4, 4, 6, 6, 8, 8, 2, 2}));
        EXPECT_EQ(chains, c.chains);
        engine.Revalora();
        EXPECT_EQ(engine.LocalSearchChains(), 1);
    }
}

// A perturbation grown past the near points: its drawn point's near points all move too, so it
// has nowhere to go and changes nothing, unless the growth stops at the near points' count; then
// every perturbation moves points and is searched around, gene 0 staying the best plan.
TEST(GenEngineTest, AGrowthWithinTheNearPointsKeepsEveryPerturbationMoving)
{
    // Two full vehicles along the circle: nothing is cheaper.
    const Sequence optimum{0, 3, 4, 5, 6, 7, 1, 8, 9, 10, 11, 12, 2};
    const struct
    {
        bool within;
        std::vector<int> counts;
        std::vector<bool> moving;
    } cases[] = {
        {false, {3, 6, 9, 12, 3, 6}, {true, false, false, false, true, false}},
        {true, {3, 4, 4, 4, 3, 4}, {true, true, true, true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.within);
        VehicleEngine engine(1);
        engine.SetLocalSearchNeighbours(4);
        engine.SetPerturbation(3);
        engine.SetPerturbationGrowth(1);
        engine.SetGrowthWithinNearItems(c.within);
        TParametrosPoblacion block = LocalSearchOnly();
        engine.Inicializa(engine.CreaPoblacion(block), engine.CreaPoblacion(block),
                          static_cast<int>(optimum.size()), static_cast<int>(optimum.size()), false,
                          nullptr);
        ASSERT_TRUE(engine.ImponeGen(optimum.data(), static_cast<int>(optimum.size())));
        const float best = engine.GetCurrentPopulation()->GetGen(0)->GetCoste();
        // Gene 0's own searches first: nothing to gain.
        for (int generation = 0; generation < 2; ++generation)
            engine.Generacion();
        std::vector<int> counts;
        std::vector<bool> moving;
        for (std::size_t generation = 0; generation < c.counts.size(); ++generation) {
            counts.push_back(engine.PerturbedCount());
            const std::int64_t before = engine.GetProgress().evaluations;
            engine.Generacion();
            moving.push_back(engine.GetProgress().evaluations > before);
            ASSERT_EQ(engine.GetCurrentPopulation()->GetGen(0)->GetCoste(), best);
        }
        EXPECT_EQ(counts, c.counts);
        EXPECT_EQ(moving, c.moving);
    }
}

// On a plan no perturbation improves, once as many perturbations as the walk's count have
// left it as it was, the next that opens a vehicle starts a walk from that dearer plan, which
// ends after as many results in a row not cheaper than it; gene 0 stays the best plan
// throughout, and a change of the data ends the walk. Without a count no walk starts, nor in a
// run known to be shorter than the shortest walking run (one of unknown length walks), nor in
// one whose known seconds raise the count past the perturbations it does.
TEST(GenEngineTest, AStalledSearchWalksFromAnOpenedVehicleAndKeepsTheBest)
{
    // Two full vehicles along the circle: nothing is cheaper.
    const Sequence optimum{0, 3, 4, 5, 6, 7, 1, 8, 9, 10, 11, 12, 2};
    const struct
    {
        int walk;
        double shortestRun;
        double knownSeconds;
        bool walks;
        double perSecond = 0.0;
    } cases[] = {{0, 0.0, 0.0, false},    {2, 0.0, 0.0, true}, {2, 2.0, 1.0, false},
                 {2, 2.0, 2.0, true},     {2, 2.0, 0.0, true}, {2, 0.0, 100.0, false, 1.0},
                 {2, 0.0, 3.0, true, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.walk << " " << c.shortestRun << " " << c.knownSeconds
                                        << " " << c.perSecond);
        VehicleEngine engine(1);
        engine.SetLocalSearchNeighbours(4);
        engine.SetPerturbation(2);
        engine.SetVehiclePerturbation(1);
        engine.SetStallWalk(c.walk);
        engine.SetShortestWalkingRun(c.shortestRun);
        engine.SetKnownRunningSeconds(c.knownSeconds);
        engine.SetStallWalkPerSecond(c.perSecond);
        TParametrosPoblacion block = LocalSearchOnly();
        engine.Inicializa(engine.CreaPoblacion(block), engine.CreaPoblacion(block),
                          static_cast<int>(optimum.size()), static_cast<int>(optimum.size()), false,
                          nullptr);
        ASSERT_TRUE(engine.ImponeGen(optimum.data(), static_cast<int>(optimum.size())));
        const float best = engine.GetCurrentPopulation()->GetGen(0)->GetCoste();
        int walking = 0;
        bool ended = false;
        for (int generation = 0; generation < 40; ++generation) {
            engine.Generacion();
            ASSERT_EQ(engine.GetCurrentPopulation()->GetGen(0)->GetCoste(), best);
            ended = ended || (walking > 0 && !engine.Walking());
            walking += engine.Walking() ? 1 : 0;
        }
        EXPECT_EQ(walking > 0, c.walks);
        EXPECT_EQ(ended, c.walks);
        engine.Revalora();
        EXPECT_FALSE(engine.Walking());
    }
}
} // namespace

namespace {
// A population's genes in order, with their costs and items.
struct TGeneState
{
    const TGen* gene;
    float cost;
    Sequence items;
    bool operator==(const TGeneState&) const = default;
};

std::vector<TGeneState> StateOf(TPoblacion& population)
{
    std::vector<TGeneState> state;
    for (int i = 0; i < population.GetSize(); ++i) {
        const TGen& gene = *population.GetGen(i);
        state.push_back({&gene, gene.GetCoste(),
                         Sequence(gene.GetItems(), gene.GetItems() + gene.GetLength())});
    }
    return state;
}
} // namespace

// A stop raised while the children are bred ends the generation after the evaluations already
// begun: the children are dropped, the population and the best stay as they were, the generation
// is not counted, and the next generation breeds as usual.
TEST(GenEngineTest, AStopCutsTheBreedingShortAndLeavesThePopulationAsItWas)
{
    struct Case
    {
        int threads;
        long stopAt; // evaluations of the generation before the one that raises the stop
    };
    for (const Case c : {Case{1, 0}, Case{1, 5}, Case{3, 0}, Case{3, 5}}) {
        SCOPED_TRACE(c.threads * 100 + c.stopAt);
        CircleProblem problem(30);
        CircleEngine engine(problem, c.threads);
        engine.Start(SmallBlock());
        for (int generation = 0; generation < 3; ++generation)
            engine.Generacion();
        TPoblacion& population = *engine.GetCurrentPopulation();
        const std::vector<TGeneState> before = StateOf(population);
        const int generations = engine.GetGenerationsRun();
        const long start = problem.evaluations.load();
        problem.onEvaluation = [&](long evaluation) {
            if (evaluation == start + c.stopAt)
                engine.SetPopulationStopFlags(1);
        };

        engine.Generacion();

        // The raising evaluation, and at most one begun on each other member.
        EXPECT_LE(problem.evaluations.load() - start, c.stopAt + c.threads);
        EXPECT_EQ(engine.GetCurrentPopulation(), &population);
        EXPECT_EQ(StateOf(population), before);
        EXPECT_EQ(engine.GetGenerationsRun(), generations);
        EXPECT_EQ(engine.GetBestGene()->GetCoste(), before.front().cost);

        problem.onEvaluation = nullptr;
        engine.SetPopulationStopFlags(0);
        engine.Generacion();
        EXPECT_EQ(engine.GetGenerationsRun(), generations + 1);
        EXPECT_NE(StateOf(*engine.GetCurrentPopulation()), before);
        EXPECT_LE(engine.GetCurrentPopulation()->GetGen(0)->GetCoste(), before.front().cost);
    }
}

// Under a raised stop a generation starts none of its long steps: no local search, no near
// items table, no re-seed (random or around the best), no child, and a vehicle's emptying is
// refused before its first trial.
TEST(GenEngineTest, UnderAStopAGenerationDecodesNothingAndChangesNothing)
{
    for (bool around : {false, true}) {
        SCOPED_TRACE(around);
        CircleProblem problem(30);
        NearCircleEngine engine(problem, 2);
        engine.SetLocalSearchNeighbours(4);
        engine.SetPerturbation(3);
        engine.SetReseedAroundBest(around);
        TParametrosPoblacion block = SmallBlock();
        block.localSearchStart = -1;
        block.localSearchStep = 0;
        block.stagnationForReseed = 0;
        engine.Start(block);
        const std::vector<TGeneState> before = StateOf(*engine.GetCurrentPopulation());
        const long evaluations = problem.evaluations.load();
        engine.SetPopulationStopFlags(1);

        engine.Generacion();

        EXPECT_EQ(problem.evaluations.load(), evaluations);
        EXPECT_EQ(engine.calls, 0);
        EXPECT_EQ(engine.GetReseedCounter(), 0);
        EXPECT_EQ(StateOf(*engine.GetCurrentPopulation()), before);
        EXPECT_EQ(engine.GetGenerationsRun(), 0);
    }

    VehicleEngine engine(1);
    engine.SetLocalSearchNeighbours(4);
    TParametrosPoblacion block = LocalSearchOnly();
    const Sequence start{0, 3, 4, 5, 1, 6, 7, 8, 9, 10, 11, 12, 2};
    engine.Inicializa(engine.CreaPoblacion(block), engine.CreaPoblacion(block),
                      static_cast<int>(start.size()), static_cast<int>(start.size()), false,
                      nullptr);
    TGen& gene = *engine.GetCurrentPopulation()->GetGen(0);
    gene.SetItems(start.data(), static_cast<int>(start.size()));
    const unsigned short* table = engine.LocalSearchNearItems();
    ASSERT_NE(table, nullptr);
    const std::int64_t evaluations = engine.GetProgress().evaluations;
    engine.SetPopulationStopFlags(1);
    EXPECT_FALSE(EmptyRunOf(gene, 4, table, 4));
    EXPECT_EQ(engine.GetProgress().evaluations, evaluations);
}
