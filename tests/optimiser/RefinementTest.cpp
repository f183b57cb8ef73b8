#include "OptimiserFixture.h"
#include "optimiser/GeneItems.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/TrevantorGen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {
using Items = std::vector<unsigned short>;

Items RefinedItemsOf(const TGen& gene)
{
    return Items(gene.GetItems(), gene.GetItems() + gene.GetLength());
}

TParametrosPoblacion Block()
{
    TParametrosPoblacion block;
    block.populationSize = 4;
    block.survivors = 2;
    block.randomFirstGene = 1;
    block.workerThreadPriority = 0;
    return block;
}

// The planning engine, raising its population's stop flag at the evaluation numbered stopAt
// (0: never) and counting every evaluation.
class CStoppingEngine : public CTrevantorEngine
{
  public:
    using CTrevantorEngine::CTrevantorEngine;
    void EnterEvaluation() override
    {
        if (++evaluations == stopAt)
            GetCurrentPopulation()->SetStopFlag(1);
        CTrevantorEngine::EnterEvaluation();
    }
    std::atomic<int> evaluations{0};
    int stopAt = 0;
};

std::unique_ptr<CStoppingEngine> MakeStoppingEngine(int threads, const Items& first)
{
    const TParametrosPoblacion block = Block();
    auto engine = std::make_unique<CStoppingEngine>(
        threads, std::make_unique<CTrevantorPob>(block), std::make_unique<CTrevantorPob>(block),
        static_cast<int>(first.size()), static_cast<int>(first.size()), false, nullptr);
    TGen& gene = *engine->GetCurrentPopulation()->GetGen(0);
    gene.SetItems(first.data(), static_cast<int>(first.size()));
    gene.EvaluateCost(1);
    engine->evaluations = 0;
    return engine;
}

CTrevantorPob& Population(CTrevantorEngine& engine)
{
    return static_cast<CTrevantorPob&>(*engine.GetCurrentPopulation());
}
} // namespace

class RefinementTest : public ::testing::Test
{
  protected:
    unsigned short Item(int order) const { return fixture.OrderItem(order); }

    COptimiserFixture fixture;
};

// Trips move whole: a trip of one order joins the vehicle that passes its customer; ties and
// moves that gain nothing leave the gene as it was; switched off, nothing is tried.
TEST_F(RefinementTest, TripsMoveAsBlocksAndOnlyStrictImprovementsStay)
{
    struct TCase
    {
        const char* name;
        bool on;
        bool flat; // every arrangement costs the same
        bool improves;
    };
    for (const TCase& c :
         {TCase{"a lone order joins", true, false, true}, TCase{"ties", true, true, false},
          TCase{"switched off", false, false, false}}) {
        SCOPED_TRACE(c.name);
        fixture.Clear();
        fixture.AddPair();
        fixture.AddPair();
        fixture.AddOrder(10, 0, 0);
        fixture.AddOrder(10, 1, 1);
        fixture.Finish();
        UserParameters().ApuraHorarioFactoriaHastaElFinal = c.on ? 1 : 0;
        RebuildPlanningProblem();
        if (c.flat)
            UserParameters().KmFactor = 0;
        RebuildPlanningProblem();
        const Items first{0, Item(0), 1, Item(1)};
        auto engine = MakeStoppingEngine(2, first);
        const TGen& best = *engine->GetCurrentPopulation()->GetGen(0);
        const float before = best.GetCoste();
        const int generation = engine->GetGeneration();
        Population(*engine).IntercambiosPersonalizados();
        if (!c.improves) {
            EXPECT_EQ(RefinedItemsOf(best), first);
            EXPECT_EQ(best.GetCoste(), before);
            if (!c.on) {
                EXPECT_EQ(engine->evaluations, 0);
                EXPECT_EQ(engine->GetGeneration(), generation);
            }
            continue;
        }
        EXPECT_LT(best.GetCoste(), before);
        // Both trips were of one order: one of them moved into the other's vehicle.
        const Items items = RefinedItemsOf(best);
        auto blockOf = [&items](unsigned short item) {
            int row = -1;
            for (unsigned short value : items) {
                if (value == item)
                    return row;
                if (value < 2)
                    row = value;
            }
            return -2;
        };
        EXPECT_EQ(blockOf(Item(0)), blockOf(Item(1))) << ::testing::PrintToString(items);
        EXPECT_TRUE(best.EsValido());
    }
}

// One thread or eight, the same best gene: the engine's rounds decide, not the threads' timing.
TEST_F(RefinementTest, TheResultIsTheSameOnOneAndEightThreads)
{
    fixture.BuildRandom(24, 13);
    UserParameters().ApuraHorarioFactoriaHastaElFinal = 1;
    RebuildPlanningProblem();
    Items pool;
    FillRandomPool(pool);
    std::vector<Items> results;
    std::vector<float> costs;
    float before = 0;
    for (int threads : {1, 8}) {
        auto engine = MakeStoppingEngine(threads, pool);
        before = engine->GetCurrentPopulation()->GetGen(0)->GetCoste();
        Population(*engine).IntercambiosPersonalizados();
        const TGen& best = *engine->GetCurrentPopulation()->GetGen(0);
        results.push_back(RefinedItemsOf(best));
        costs.push_back(best.GetCoste());
        EXPECT_TRUE(best.EsValido());
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(costs[0], costs[1]);
    EXPECT_LT(costs[0], before);
}

// The stop flag raised during the refinement: the candidate being costed is the last, and the
// gene keeps what was found so far (never dearer than before).
TEST_F(RefinementTest, ARaisedStopFlagEndsItAfterTheCurrentCandidate)
{
    fixture.BuildRandom(24, 13);
    UserParameters().ApuraHorarioFactoriaHastaElFinal = 1;
    RebuildPlanningProblem();
    Items pool;
    FillRandomPool(pool);
    struct TCase
    {
        int threads;
        int stopAt; // the detail evaluation is the first
    };
    for (const TCase& c : {TCase{1, 2}, TCase{1, 300}, TCase{8, 300}}) {
        SCOPED_TRACE(c.threads);
        SCOPED_TRACE(c.stopAt);
        auto engine = MakeStoppingEngine(c.threads, pool);
        engine->stopAt = c.stopAt;
        const TGen& best = *engine->GetCurrentPopulation()->GetGen(0);
        const float before = best.GetCoste();
        Population(*engine).IntercambiosPersonalizados();
        // Each thread may finish the candidate it had started.
        EXPECT_LE(engine->evaluations, c.stopAt + c.threads - 1);
        EXPECT_LE(best.GetCoste(), before);
        EXPECT_TRUE(best.EsValido());
    }
}
