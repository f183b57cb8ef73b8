#include "OptimiserFixture.h"
#include "optimiser/TrevantorGen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

// Cost-only evaluations on several threads, each in its own workspace, read the program-wide
// model without locks and give the costs a single thread gives.
TEST(EvaluationThreadsTest, ThreadsGiveTheSequentialCosts)
{
    COptimiserFixture fixture;
    fixture.BuildRandom(60, 5);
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
            for (int i = t; i < kGenes; i += kThreads)
                threaded[static_cast<std::size_t>(i)] = evaluate(gene, i);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(threaded, sequential);
}
