/*
 * Checks that genes can be evaluated on several threads at once without changing their costs. Two
 * tests compute the costs with a single gene on the main thread, then deal the same sequences out
 * to eight threads and require equal results, first with plain genes and then with genes sharing
 * decodings of a reference. The last test runs a whole engine whose population factory yields
 * instrumented genes. Those genes and a writing thread report to one set of atomic counters, which
 * shows whether a change to the model coincided with an evaluation.
 */
#include "OptimiserFixture.h"
#include "model/ModelContext.h"
#include "optimiser/DecodedPrefixes.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/TrevantorGen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

// Cost-only evaluations on several threads, each in its own workspace, read the program-wide
// model without locks and give the costs a single thread gives.
TEST(EvaluationThreadsTest, ThreadsGiveTheSequentialCosts)
{
    COptimiserFixture fixture;
    fixture.BuildRandom(60, 5);
    // Items are the numbers 0 to itemCount - 1: values below PairCount() are separators, the rest
    // stand for the 60 orders. Each sequence is a permutation of them.
    const int itemCount = fixture.PairCount() + 60;
    constexpr int kGenes = 1000;
    constexpr int kThreads = 8;

    std::mt19937 random(17);
    std::vector<std::vector<unsigned short>> sequences(kGenes);
    for (auto& items : sequences) {
        items.resize(static_cast<std::size_t>(itemCount));
        for (int i = 0; i < itemCount; ++i)
            items[static_cast<std::size_t>(i)] = static_cast<unsigned short>(i);
        std::shuffle(items.begin(), items.end(), random);
    }
    // Only reads the sequences, so threads may share it as long as each passes a gene of its own.
    auto evaluate = [&](CTrevantorGen& gene, int index) {
        const auto& items = sequences[static_cast<std::size_t>(index)];
        gene.SetItems(items.data(), itemCount);
        return gene.Evaluate(1);
    };

    std::vector<float> sequential(kGenes);
    {
        CTrevantorGen gene;
        for (int i = 0; i < kGenes; ++i)
            sequential[static_cast<std::size_t>(i)] = evaluate(gene, i);
    }

    std::vector<float> threaded(kGenes);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            CTrevantorGen gene;
            // Thread t takes genes t, t + 8, t + 16 and so on, 125 of the 1000. No two threads
            // write the same element, so the vector needs no lock.
            for (int i = t; i < kGenes; i += kThreads)
                threaded[static_cast<std::size_t>(i)] = evaluate(gene, i);
        });
    for (std::thread& thread : threads)
        thread.join();
    // The floats are compared exactly, so a cost may not depend on what the same gene evaluated
    // before: a thread's gene meets only one sequence in eight.
    EXPECT_EQ(threaded, sequential);
}

// Genes on several threads at once that keep one set of decodings of their reference, as the
// search's genes do, cost moves of it as whole decodings do, whichever gene made a decoding or
// found it being made. The reference moves between rounds, as the search's best does.
TEST(EvaluationThreadsTest, GenesSharingTheirReferenceGiveTheWholeDecodingsCosts)
{
    COptimiserFixture fixture;
    fixture.BuildRandom(150, 6);
    const int itemCount = fixture.PairCount() + 150;
    constexpr std::size_t kRounds = 4;
    constexpr std::size_t kMoves = 240;
    constexpr std::size_t kThreads = 8;
    using Items = std::vector<unsigned short>;

    // A pair first, as a searched sequence has; each move swaps two items a few places apart,
    // and a round's last move is the next round's reference.
    std::mt19937 random(23);
    std::vector<Items> references(kRounds, Items(static_cast<std::size_t>(itemCount)));
    std::iota(references[0].begin(), references[0].end(), static_cast<unsigned short>(0));
    // Starting at the second element leaves item 0, a separator, at the front; the swaps below
    // keep clear of position 0 too.
    std::shuffle(references[0].begin() + 1, references[0].end(), random);
    std::vector<std::vector<Items>> moves(kRounds);
    for (std::size_t round = 0; round < kRounds; ++round) {
        moves[round].assign(kMoves, references[round]);
        for (Items& items : moves[round]) {
            const int a = std::uniform_int_distribution<int>(1, itemCount - 1)(random);
            // The clamp keeps the partner in range: a = 3 with an offset of -8 gives -5, which
            // becomes 1. If a and b coincide, the move equals its reference.
            const int b =
                std::clamp(a + std::uniform_int_distribution<int>(-8, 8)(random), 1, itemCount - 1);
            std::swap(items[static_cast<std::size_t>(a)], items[static_cast<std::size_t>(b)]);
        }
        if (round + 1 < kRounds)
            references[round + 1] = moves[round].back();
    }
    std::vector<std::vector<float>> whole(kRounds, std::vector<float>(kMoves));
    {
        // This gene is never given a reference, so its costs are the yardstick for both settings
        // tried below.
        CTrevantorGen gene;
        for (std::size_t round = 0; round < kRounds; ++round)
            for (std::size_t i = 0; i < kMoves; ++i) {
                gene.SetItems(moves[round][i].data(), itemCount);
                whole[round][i] = gene.Evaluate(1);
            }
    }

    // The switch is not held by a gene, so the value found here is put back at the end for the
    // tests that follow.
    const bool perVehicle = GetMovesDecodedPerVehicle();
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "per vehicle" : "from the move on");
        SetMovesDecodedPerVehicle(on);
        std::vector<std::unique_ptr<CTrevantorGen>> genes;
        for (std::size_t t = 0; t < kThreads; ++t) {
            genes.push_back(std::make_unique<CTrevantorGen>());
            if (t > 0)
                genes.back()->ShareEvaluationReference(*genes.front());
        }
        for (std::size_t round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(round);
            // The reference changes only here, after the last round's threads were joined and
            // before new ones start, so no evaluation is running meanwhile.
            for (const auto& gene : genes)
                gene->SetEvaluationReference(references[round].data(), itemCount);
            std::vector<float> threaded(kMoves);
            std::vector<std::thread> threads;
            for (std::size_t t = 0; t < kThreads; ++t)
                threads.emplace_back([&, t] {
                    for (std::size_t i = t; i < kMoves; i += kThreads) {
                        genes[t]->SetItems(moves[round][i].data(), itemCount);
                        threaded[i] = genes[t]->Evaluate(1);
                    }
                });
            for (std::thread& thread : threads)
                thread.join();
            EXPECT_EQ(threaded, whole[round]);
        }
    }
    SetMovesDecodedPerVehicle(perVehicle);
}

namespace {
// What the instrumented genes and the writer share.
struct TGateWatch
{
    std::atomic<int> evaluating{0};
    std::atomic<bool> writing{false};
    // Counts the checks that found a write in progress; one evaluation checks twice and can add
    // two.
    std::atomic<int> overlaps{0};
    std::atomic<int> evaluations{0};
};

class CWatchedGen : public CTrevantorGen
{
  public:
    CWatchedGen(IGenEngine* engine, int length, std::shared_ptr<TEstructurasOptimizacion> space,
                TGateWatch& watch)
        : CTrevantorGen(engine, length, std::move(space)), m_watch(watch)
    {
    }
    float Evaluate(int mode) override
    {
        // The order matters: a gene announces itself before it reads writing, and the writer sets
        // writing before it reads evaluating. Whichever comes second sees the other, so an overlap
        // cannot slip past both.
        m_watch.evaluating.fetch_add(1);
        m_watch.overlaps += m_watch.writing.load() ? 1 : 0;
        const float cost = CTrevantorGen::Evaluate(mode);
        // Catches a writer that came in during the evaluation and is still writing. One that came
        // and went in between has seen evaluating above zero itself.
        m_watch.overlaps += m_watch.writing.load() ? 1 : 0;
        m_watch.evaluating.fetch_sub(1);
        m_watch.evaluations.fetch_add(1);
        return cost;
    }

  private:
    TGateWatch& m_watch;
};

class CWatchedPob : public CTrevantorPob
{
  public:
    CWatchedPob(const TParametrosPoblacion& block, TGateWatch& watch)
        : CTrevantorPob(block), m_watch(watch)
    {
    }
    // Genes made through this override report to the watch; a plain CTrevantorGen would evaluate
    // uncounted.
    TGen* NuevoGen(std::shared_ptr<TEstructurasOptimizacion> workspace) override
    {
        return new CWatchedGen(GetEngine(), Parametros().geneLength, std::move(workspace), m_watch);
    }

  private:
    TGateWatch& m_watch;
};

class CWatchedEngine : public CTrevantorEngine
{
  public:
    CWatchedEngine(int threads, TGateWatch& watch) : CTrevantorEngine(threads), m_watch(watch) {}
    std::unique_ptr<TPoblacion> CreaPoblacion(const TParametrosPoblacion& block) override
    {
        return std::make_unique<CWatchedPob>(block, m_watch);
    }

  private:
    TGateWatch& m_watch;
};
} // namespace

// A thread that changes what evaluations read does it inside the engine's evaluation gate:
// while it holds the gate no evaluation of the running search is in flight, and none starts.
TEST(EvaluationThreadsTest, AWriterPausingThroughTheGateNeverOverlapsAnEvaluation)
{
    using namespace std::chrono_literals;
    COptimiserFixture fixture;
    fixture.BuildRandom(40, 9);
    const int itemCount = fixture.PairCount() + 40;
    TGateWatch watch;
    // The engine and its genes keep references to watch, which is declared first and so outlives
    // them.
    CWatchedEngine engine(4, watch);
    TParametrosPoblacion block;
    block.populationSize = 20;
    block.survivors = 10;
    block.randomFirstGene = 1;
    block.workerThreadPriority = 0;
    engine.Inicializa(engine.CreaPoblacion(block), engine.CreaPoblacion(block), itemCount,
                      itemCount, false, nullptr);

    std::atomic<int> running{1};
    std::thread worker([&] { engine.Ejecuta(running); });
    // A plain int inside the live model, not an atomic: only the gate keeps the write below apart
    // from the evaluations.
    int& serviceMinutes = ModelContext().orders[0]->customer.location.serviceMinutes;
    int heldWhileEvaluating = 0;
    const int before = watch.evaluations.load();
    for (int change = 0; change < 200; ++change) {
        const bool taken = engine.EntraPausa();
        ASSERT_TRUE(taken);
        watch.writing = true;
        heldWhileEvaluating += watch.evaluating.load() != 0 ? 1 : 0;
        // The value is restored before the gate is released, so evaluations should never meet the
        // changed one. The sleep in between widens the window in which an overlap would show.
        serviceMinutes += 5;
        std::this_thread::sleep_for(100us);
        serviceMinutes -= 5;
        watch.writing = false;
        engine.SalePausa(taken);
        std::this_thread::sleep_for(200us);
    }
    // The search went on between the changes.
    const auto end = std::chrono::steady_clock::now() + 60s;
    // Waits up to 60 seconds for one more evaluation, so a slow machine does not fail the final
    // count check.
    while (watch.evaluations.load() == before && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    // The flags and running are set before the wake-up, so a woken search finds the request to
    // stop; the flags are cleared only once the worker has ended.
    engine.SetPopulationStopFlags(1);
    running = 0;
    engine.Wake();
    worker.join();
    engine.SetPopulationStopFlags(0);

    EXPECT_EQ(heldWhileEvaluating, 0);
    EXPECT_EQ(watch.overlaps.load(), 0);
    EXPECT_GT(watch.evaluations.load(), before);
    // Each successful entry was matched by an exit, so the counter must be back at zero.
    EXPECT_EQ(engine.GetPauseCounter(), 0);
}
