#include "optimiser/TrevantorEngine.h"

#include "OptimiserFixture.h"
#include "model/TruckTrips.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/GeneItems.h"
#include "optimiser/TrevantorGen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {
using Items = std::vector<unsigned short>;

Items EngineItemsOf(const TGen& gene)
{
    return Items(gene.GetItems(), gene.GetItems() + gene.GetLength());
}

TParametrosPoblacion SearchBlock()
{
    TParametrosPoblacion block;
    block.populationSize = 20;
    block.survivors = 10;
    block.randomFirstGene = 1;
    block.workerThreadPriority = 0;
    return block;
}

// An engine over the plan in the program-wide collections, its genes drawn at random.
std::unique_ptr<CTrevantorEngine> MakeThreadedEngine(int threads)
{
    std::vector<unsigned short> pool;
    FillRandomPool(pool);
    const int length = static_cast<int>(pool.size());
    const int bound = length == 0 ? 0 : *std::max_element(pool.begin(), pool.end()) + 1;
    const TParametrosPoblacion block = SearchBlock();
    return std::make_unique<CTrevantorEngine>(threads, std::make_unique<CTrevantorPob>(block),
                                              std::make_unique<CTrevantorPob>(block), length, bound,
                                              false, nullptr);
}

// Every gene the engine keeps, with what each must hold.
template <class Check> void ForEachGene(CTrevantorEngine& engine, Check check)
{
    for (TPoblacion* population :
         {engine.GetCurrentPopulation(), engine.GetNextPopulation(), engine.GetBetters()})
        for (int i = 0; i < population->GetGeneSlots(); ++i)
            check(*population->GetGen(i));
    for (TGen* gene :
         {engine.Incumbente("test", false, false), engine.GetBestGene(), engine.GetFirstGene()})
        check(*gene);
}
} // namespace

class TrevantorEngineTest : public ::testing::Test
{
  protected:
    COptimiserFixture fixture;
};

TEST_F(TrevantorEngineTest, TheSearchRunsGenerationsOnThePlanWithValidGenes)
{
    fixture.BuildRandom(100, 11);
    auto engine = MakeThreadedEngine(2);
    const float first = engine->GetCurrentPopulation()->GetGen(0)->GetCoste();
    ASSERT_NE(first, TGen::kNotEvaluated);
    for (int generation = 0; generation < 30; ++generation)
        engine->Generacion();
    const TGen& best = *engine->GetCurrentPopulation()->GetGen(0);
    EXPECT_LE(best.GetCoste(), first);
    EXPECT_EQ(engine->GetGeneration(), 30);
    ForEachGene(*engine, [](TGen& gene) { EXPECT_TRUE(gene.EsValido()); });
}

// A stop raised at some evaluation of a generation (breeding, the local search of the best gene,
// its perturbations): every gene stays valid with the cost its items decode to, the population
// sorted and its best never dearer than before; the search goes on once the stop is lifted.
TEST_F(TrevantorEngineTest, AStopAnywhereInAGenerationLeavesTheGenesValidAndTheBestKept)
{
    fixture.BuildRandom(100, 7);
    // The planning engine raising its stop at the evaluation numbered stopAt.
    class CStoppingEngine : public CTrevantorEngine
    {
      public:
        using CTrevantorEngine::CTrevantorEngine;
        void EnterEvaluation() override
        {
            if (++evaluations == stopAt)
                SetPopulationStopFlags(1);
            CTrevantorEngine::EnterEvaluation();
        }
        std::atomic<long> evaluations{0};
        long stopAt = 0;
    };
    std::vector<unsigned short> pool;
    FillRandomPool(pool);
    const int length = static_cast<int>(pool.size());
    TParametrosPoblacion block = SearchBlock();
    block.localSearchStart = -1;
    block.localSearchStep = 0;
    CStoppingEngine engine(3, std::make_unique<CTrevantorPob>(block),
                           std::make_unique<CTrevantorPob>(block), length,
                           *std::max_element(pool.begin(), pool.end()) + 1, false, nullptr);
    engine.SetLocalSearchNeighbours(6);
    engine.SetPerturbation(3);
    float best = engine.GetCurrentPopulation()->GetGen(0)->GetCoste();
    for (const long after : {1, 7, 40, 150, 600, 2000}) {
        SCOPED_TRACE(after);
        engine.stopAt = engine.evaluations + after;
        engine.Generacion();
        engine.SetPopulationStopFlags(0);
        TPoblacion& population = *engine.GetCurrentPopulation();
        for (int i = 0; i < population.GetSize(); ++i) {
            auto& gene = static_cast<CTrevantorGen&>(*population.GetGen(i));
            ASSERT_TRUE(gene.EsValido());
            if (i > 0)
                ASSERT_LE(population.GetGen(i - 1)->GetCoste(), gene.GetCoste());
        }
        TGen& gene0 = *population.GetGen(0);
        const float cost = gene0.GetCoste();
        EXPECT_LE(cost, best);
        EXPECT_EQ(engine.GetBestGene()->GetCoste(), cost);
        EXPECT_EQ(gene0.EvaluateCost(1), cost);
        best = cost;
    }
    engine.stopAt = 0;
    const int generations = engine.GetGenerationsRun();
    for (int generation = 0; generation < 3; ++generation)
        engine.Generacion();
    EXPECT_EQ(engine.GetGenerationsRun(), generations + 3);
    EXPECT_LE(engine.GetCurrentPopulation()->GetGen(0)->GetCoste(), best);
}

// Same seed and eight threads: the same best gene, whatever the threads' timing.
// Children are handed to whichever thread is free, so the run must not depend on which one
// bred what: two runs on eight threads and runs on other counts end with one best gene.
TEST_F(TrevantorEngineTest, TheSameSeedGivesTheSameBestGeneWhateverTheThreads)
{
    fixture.BuildRandom(100, 5);
    std::vector<Items> bests;
    std::vector<float> costs;
    for (const int threads : {8, 8, 1, 3}) {
        auto engine = MakeThreadedEngine(threads);
        for (int generation = 0; generation < 100; ++generation)
            engine->Generacion();
        const TGen& best = *engine->GetCurrentPopulation()->GetGen(0);
        bests.push_back(EngineItemsOf(best));
        costs.push_back(best.GetCoste());
    }
    for (std::size_t run = 1; run < bests.size(); ++run) {
        EXPECT_EQ(bests[run], bests[0]) << run;
        EXPECT_EQ(costs[run], costs[0]) << run;
    }
}

TEST_F(TrevantorEngineTest, RebuildingTheItemsFollowsTheOrdersAndPairs)
{
    fixture.BuildRandom(12, 4); // three pairs
    fixture.LocateAll();
    auto engine = MakeThreadedEngine(2);
    const int pairs = fixture.PairCount();
    COrders& orders = ModelContext().orders;
    // Order 0 is switched off; pair 2 is frozen and pair 1 is kept for reinforcement, but
    // order 1 is prefixed to pair 1, which therefore stays; every other order goes to pair 0.
    orders[0]->plan.deactivated = 1;
    Resources().pairs[1]->driverPriority = 2;
    Resources().pairs[2]->flags = PAIR_FROZEN;
    Resources().pairs[1]->GetTrailer()->plate = "PLATE1";
    orders[1]->EditText(PREFIXED_RESOURCE) = "PLATE1";

    engine->ReconstruyeElementos();
    ASSERT_EQ(orders[1]->plan.possibleRow, 1);
    ForEachGene(*engine, [&](TGen& gene) {
        EXPECT_FALSE(gene.Contiene(static_cast<unsigned short>(pairs + 0)));
        EXPECT_TRUE(gene.Contiene(static_cast<unsigned short>(pairs + 1)));
        EXPECT_TRUE(gene.Contiene(1));
        EXPECT_FALSE(gene.Contiene(2));
        EXPECT_EQ(gene.GetLength(), pairs + 12 - 2);
    });

    // Switched on again, the order comes back; the cost is evaluated again.
    orders[0]->plan.deactivated = 0;
    engine->ReconstruyeElementos();
    ForEachGene(*engine, [&](TGen& gene) {
        EXPECT_TRUE(gene.Contiene(static_cast<unsigned short>(pairs + 0)));
        EXPECT_NE(gene.GetCoste(), TGen::kNotEvaluated);
    });
}

// A re-evaluation after a data change starts every gene from the changed fixed trips.
TEST_F(TrevantorEngineTest, ReevaluationStoresTheBaselineOfTheCurrentData)
{
    fixture.BuildRandom(8, 3);
    for (CTruck* truck : Resources().trucks)
        for (TLocationData* base : {&truck->base, &truck->endBase}) {
            base->coordinates.latitude = 40.0;
            base->coordinates.longitude = -3.0;
        }
    for (COrder* order : ModelContext().orders)
        order->customer.location.reference = 0;
    TOrderPlanFields& assigned = ModelContext().orders[3]->plan;
    assigned.assigned = 1;
    assigned.assignedPairRow = 1;
    assigned.assignedTrip = 1;
    assigned.assignedSubtrip = 1;
    auto engine = MakeThreadedEngine(2);
    auto customersOfPairOne = [] {
        return PlanTripsCopy().GetPairPlan(1)->loadState.numberOfCustomers;
    };
    engine->Revalora();
    EXPECT_EQ(customersOfPairOne(), 1);
    assigned.deactivated = 1;
    engine->Revalora();
    EXPECT_EQ(customersOfPairOne(), 0);
}

TEST_F(TrevantorEngineTest, APairLeavingTheFleetLeavesEveryGene)
{
    fixture.BuildRandom(12, 4);
    auto engine = MakeThreadedEngine(2);
    engine->Install();
    CFleetEngine* fleetEngine = Resources().engine;
    ASSERT_EQ(fleetEngine, engine.get());
    // The order list's derivation asks the same engine, whose return setting is off.
    ASSERT_EQ(ModelContext().orderListEngine, engine.get());
    EXPECT_FALSE(ModelContext().orderListEngine->ReturnSetting());
    const int pairs = fixture.PairCount();

    // The resource import's removal: the pair with its trips, then its item with the
    // re-evaluation, which reads the genes against the fleet without the pair.
    Resources().RemoveLorryDriver(*Resources().pairs[pairs - 1]);
    EXPECT_TRUE(fleetEngine->RemovePairItem(pairs - 1));
    EXPECT_EQ(engine->GetBestValue(), TGen::kNotEvaluated);
    auto& first = static_cast<CTrevantorGen&>(*engine->GetCurrentPopulation()->GetGen(0));
    EXPECT_EQ(first.Workspace().trips.GetPairCount(), pairs - 1);
    ForEachGene(*engine, [&](TGen& gene) {
        EXPECT_EQ(gene.GetLength(), pairs - 1 + 12);
        EXPECT_TRUE(gene.EsValido());
    });
    CTrevantorGen fresh;
    fresh.SetItems(first.GetItems(), first.GetLength());
    EXPECT_FLOAT_EQ(first.GetCoste(), fresh.Evaluate(1));
    // An item the genes never held.
    EXPECT_FALSE(fleetEngine->RemovePairItem(engine->GetItemBound() + 5));

    engine.reset();
    EXPECT_EQ(Resources().engine, nullptr);
    EXPECT_EQ(ModelContext().orderListEngine, nullptr);
}

TEST_F(TrevantorEngineTest, AnOrderCutForTheLargestTrailerJoinsEveryGene)
{
    fixture.BuildRandom(8, 2);
    auto engine = MakeThreadedEngine(2);
    engine->Install();
    const int before = engine->GetCurrentPopulation()->GetGen(0)->GetLength();
    COrders& orders = ModelContext().orders;
    COrder& order = *orders[3];
    auto* line = new COrderLine;
    line->productCode = "P";
    line->productName = "PRODUCT";
    line->quantity = 30;
    line->volume = 30;
    order.lines.Add(line);
    orders.SplitQuantity(&order, 10, 10);
    ASSERT_EQ(orders.GetSize(), 9);

    const auto piece = static_cast<unsigned short>(fixture.PairCount() + 8);
    ForEachGene(*engine, [&](TGen& gene) {
        EXPECT_EQ(gene.GetLength(), before + 1);
        EXPECT_TRUE(gene.Contiene(piece));
    });
}

TEST_F(TrevantorEngineTest, PairTripsFollowThePairsInEveryWorkspace)
{
    fixture.BuildRandom(8, 2);
    auto engine = MakeThreadedEngine(3);
    const int pairs = fixture.PairCount();
    fixture.AddPair();
    engine->AnadeViajesRecurso();
    for (TEstructurasOptimizacionTrevantor* workspace : engine->Workspaces()) {
        EXPECT_EQ(workspace->trips.GetPairCount(), pairs + 1);
        EXPECT_EQ(workspace->pairTrucks.size(), static_cast<std::size_t>(pairs + 1));
    }
    engine->QuitaViajesRecurso(0);
    for (TEstructurasOptimizacionTrevantor* workspace : engine->Workspaces())
        EXPECT_EQ(workspace->trips.GetPairCount(), pairs);
}

// The reinsertions' near orders are those the plan's would be by windows, and none where the
// plan's already go by windows.
TEST_F(TrevantorEngineTest, ReinsertionNearOrdersGoByWindowsWhereThePlansGoByKm)
{
    fixture.BuildRandom(40, 5);
    auto engine = MakeThreadedEngine(1);
    const TGen& gene = *engine->GetCurrentPopulation()->GetGen(0);
    constexpr int kNear = 6;
    const Items reinsertion = engine->ReinsertionNearItems(gene, kNear);
    ASSERT_FALSE(reinsertion.empty());
    engine->SetNearByWindows(1);
    EXPECT_EQ(reinsertion, engine->NearItems(gene, kNear));
    EXPECT_TRUE(engine->ReinsertionNearItems(gene, kNear).empty());
}

// Near orders for the local search: travel alone without windows; a leg that must wait counts a
// fifth of the wait, one that cannot arrive in time all its lateness; the cheaper way round.
TEST(NearByWindowsTest, TravelWaitsAndLatenessEitherWayRound)
{
    const TNearOrder open{0, CTimeTable::EmptyFirstStart, CTimeTable::EmptyLastEnd, 10};
    struct Case
    {
        const char* name;
        TNearOrder a;
        TNearOrder b;
        int there;
        int back;
        float expected;
    };
    const Case cases[] = {
        {"no windows", open, open, 30, 20, 20.0f},
        // b opens at 600, a leaves by 110 at the latest: a wait of 460; back, b's earliest
        // departure reaches a 540 after it closes.
        {"wait there", {0, 100, 100, 10}, {0, 600, 700, 10}, 30, 30, 30.0f + 0.2f * 460.0f},
        // a's earliest departure reaches b 330 after it closes; back, b leaves by 210 at the
        // latest and reaches a 260 before it opens.
        {"late there, wait back", {0, 500, 600, 0}, {0, 100, 200, 10}, 30, 30, 30.0f + 52.0f},
        {"on time both ways", {0, 0, 1000, 10}, {0, 0, 1000, 10}, 40, 50, 40.0f},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_FLOAT_EQ(NearByWindows(testCase.a, testCase.b, testCase.there, testCase.back),
                        testCase.expected);
    }
}
