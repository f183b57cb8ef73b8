// The line-ordering search: its cost, its run, its result through the orders' entry.

#include "optimiser/SortEngine.h"

#include "model/ModelContext.h"
#include "model/Orders.h"
#include "params/Parameters.h"
#include "routing/RoutingContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using Sequence = std::vector<unsigned short>;

// Nodes on one straight road at the given km marks (a negative mark: the node has no place in the
// matrices); the matrices read through the routing context as the program reads them.
class SortEngineTest : public ::testing::Test
{
  protected:
    // The parameters and both contexts outlive a single test, so they are reset on both sides of
    // it: no test starts from another's matrices or orders, whatever order they run in.
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static void Reset()
    {
        ResetUserParameters();
        ResetModelContext();
        ResetRoutingContext();
    }

    // The distance between two nodes is the difference of their marks, the same both ways: marks
    // 10 and 4 give 6 km. A node with a negative mark still gets its cells filled, but no
    // partition entry, so it is the missing entry that leaves it without a place.
    static void Road(const std::vector<double>& marks)
    {
        CRoutingContext& routing = RoutingContext();
        CDistancesArray& matrix = *routing.AddMatrix();
        const int count = static_cast<int>(marks.size());
        matrix.Allocate(count);
        for (int from = 0; from < count; ++from) {
            if (marks[from] >= 0)
                routing.partition.GetEntry(from) = {0, from};
            for (int to = 0; to < count; ++to)
                matrix.SetCell(from, to,
                               {static_cast<float>(std::abs(marks[from] - marks[to])), 0});
        }
        // Set and installed only once every cell and entry is in place.
        routing.matricesBuilt = true;
        InstallRoutingDistances();
    }

    // An engine over the lines, built as a run builds it, without generations.
    static std::unique_ptr<CSortEngine> Engine(int startNode, std::vector<int> lineNodes)
    {
        // Counted before lineNodes is moved into the engine, after which its size can no longer be
        // relied on.
        const int count = static_cast<int>(lineNodes.size());
        auto engine = std::make_unique<CSortEngine>(0, startNode, std::move(lineNodes));
        const TParametrosPoblacion block = CSortEngine::Parametros();
        engine->Inicializa(CSortEngine::NewPoblacion(block), CSortEngine::NewPoblacion(block),
                           count, count, false, nullptr);
        return engine;
    }

    // Borrows gene 0 of the current population and overwrites its items, so the value is that of
    // the given order and not of the one the gene held.
    static float Cost(CSortEngine& engine, const Sequence& items)
    {
        TGen& gene = *engine.GetCurrentPopulation()->GetGen(0);
        gene.SetItems(items.data(), static_cast<int>(items.size()));
        return gene.Evaluate(1);
    }
};

TEST_F(SortEngineTest, AGeneCostsTheKmFromTheStartThroughItsLinesInGeneOrder)
{
    // Node 0 at km 0, nodes 1..4 at 10, 4, 7, and node 4 without a place in the matrices.
    Road({0, 10, 4, 7, -1});
    // Items are positions in lineNodes, not node numbers. With lines {1, 2}, items {1, 0} visit
    // node 2 at km 4 and then node 1 at km 10: 4 + 6. In the case with four lines, 0 to 10 counts
    // 10, both legs touching node 4 count nothing, and 4 to 7 counts 3. A start node without a
    // place only loses the first leg.
    const struct
    {
        int startNode;
        std::vector<int> lineNodes;
        Sequence items;
        float cost;
    } cases[] = {
        {0, {1, 2}, {0, 1}, 10 + 6},
        {0, {1, 2}, {1, 0}, 4 + 6},
        // Without a start node the search ranks the line-to-line km alone.
        {-1, {1, 2}, {0, 1}, 6},
        {-1, {1, 2, 3}, {1, 2, 0}, 3 + 3},
        // A line without a node adds nothing and breaks the chain on both its sides.
        {0, {1, 4, 2, 3}, {0, 1, 2, 3}, 10 + 3},
        {0, {4, 2}, {0, 1}, 0},
        {4, {1, 2}, {0, 1}, 6},
    };
    for (const auto& c : cases) {
        auto engine = Engine(c.startNode, c.lineNodes);
        EXPECT_FLOAT_EQ(Cost(*engine, c.items), c.cost)
            << "start " << c.startNode << ", " << c.items.size() << " lines";
    }
}

TEST_F(SortEngineTest, LinesOnAStraightRoadComeOutInOrderOfDistanceFromTheStart)
{
    // The start at km 0; five lines given shuffled at 30, 70, 10, 90, 50.
    Road({0, 30, 70, 10, 90, 50});
    const std::vector<int> lineNodes{1, 2, 3, 4, 5};
    EXPECT_EQ(OrdenaLineas(0, 0, lineNodes), (std::vector<int>{2, 0, 4, 1, 3}));

    // Without a start node either end may come first, but the lines still follow the road.
    const std::vector<int> order = OrdenaLineas(0, -1, lineNodes);
    // Both directions cost 80 km from end to end, so the cost alone cannot choose between them.
    const std::vector<int> forward{2, 0, 4, 1, 3};
    const std::vector<int> backward(forward.rbegin(), forward.rend());
    EXPECT_TRUE(order == forward || order == backward);
}

TEST_F(SortEngineTest, TheRunStopsAfterElevenStagnantGenerationsOrAtOneHundred)
{
    const struct
    {
        const char* what;
        int lastImprovingGeneration; // the last generation that improves the best gene
        int expected;
    } cases[] = {
        {"no improvement after the first", 0, 12},
        {"improvements up to generation 50", 50, 62},
        {"improvements up to generation 88", 88, 100},
        {"always improving", 1000, 100},
    };
    for (const auto& c : cases) {
        int generations = 0;
        int lastImprovement = 0;
        const int ran = RunSortGenerations(
            [&] {
                // Before the increment, generations is the number of the generation being run.
                if (generations <= c.lastImprovingGeneration)
                    lastImprovement = generations;
                ++generations;
            },
            [&] { return lastImprovement; });
        // The returned number must match the calls really made, so both are checked.
        EXPECT_EQ(ran, c.expected) << c.what;
        EXPECT_EQ(generations, c.expected) << c.what;
    }
}

TEST_F(SortEngineTest, TheSameLinesComeOutInTheSameOrderAndTheCallersThreadKeepsItsPriority)
{
    // Twelve lines scattered over a long road: enough for the search to take many generations.
    std::vector<double> marks{0};
    // Since 101 is prime, the twelve marks all differ: 37, 74, 10, 47, 84, 20 and so on.
    for (int i = 1; i <= 12; ++i)
        marks.push_back((i * 37) % 101);
    Road(marks);
    std::vector<int> lineNodes;
    for (int node = 1; node <= 12; ++node)
        lineNodes.push_back(node);

    // On Linux the nice value belongs to a thread, so the thread id is what reads the caller's own
    // priority.
    const auto self = static_cast<id_t>(gettid());
    const int priority = getpriority(PRIO_PROCESS, self);
    const std::vector<int> first = OrdenaLineas(3, 0, lineNodes);
    EXPECT_EQ(getpriority(PRIO_PROCESS, self), priority);
    EXPECT_EQ(OrdenaLineas(3, 0, lineNodes), first);
    // Sorted, the result must read 0 to 11: no line is lost or repeated. Whether the order is the
    // shortest is not checked here.
    std::vector<int> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(sorted[static_cast<std::size_t>(i)], i);
}

TEST_F(SortEngineTest, RevaloraForgetsTheBestValueAndEmptiesTheCache)
{
    Road({0, 30, 70, 10, 90, 50});
    auto engine = Engine(0, {1, 2, 3, 4, 5});
    for (int i = 0; i < 5; ++i)
        engine->Generacion();
    // Without these two checks the test could pass on an engine that had never found a value or
    // cached anything. They also show that a real value lies below kNotEvaluated.
    ASSERT_LT(engine->GetBestValue(), TGen::kNotEvaluated);
    ASSERT_GT(engine->GetCache().GetCount(), 0);
    engine->Revalora();
    EXPECT_EQ(engine->GetBestValue(), TGen::kNotEvaluated);
    EXPECT_EQ(engine->GetCache().GetCount(), 0);
}

// Counts the orders that reach the search.
class CCountingOrdering : public COrderLineOrdering
{
  public:
    // Passes the call on to the real search, so the orders get true results while the calls are
    // counted.
    std::vector<int> OrderLines(int orderIndex, int loadingNode,
                                std::span<const int> customerNodes) const override
    {
        ++calls;
        return search.OrderLines(orderIndex, loadingNode, customerNodes);
    }
    CSortLineOrdering search;
    // Mutable because OrderLines is const and still has to count.
    mutable int calls = 0;
};

TEST_F(SortEngineTest, AnOrdersLinesAreOrderedOnceThroughItsEntry)
{
    Road({0, 30, 70, 10, 90, 50});
    CCountingOrdering ordering;
    // The context keeps the address of a local object, so every reordering has to happen while
    // this test's body runs.
    ModelContext().lineOrdering = &ordering;
    UserParameters().CustomerInOrderLines = 1;
    UserParameters().LoadingProblem = 2;
    COrders& orders = ModelContext().orders;
    // Callers go on using the returned reference after adding further orders, so an order must
    // keep its address as the list grows.
    auto add = [&](const std::vector<int>& nodes) -> COrder& {
        COrder& order = *orders.AddOrder();
        // The order is already in the list, so its own position is the size less one.
        order.plan.index = orders.GetSize() - 1;
        order.EditText(ORDER_CODE) = "O" + std::to_string(order.plan.index);
        order.wareHouse.Edit().location.code = "W1";
        order.wareHouse.Edit().location.nodeIndex = 0;
        for (const int node : nodes) {
            auto* line = new COrderLine;
            line->customer.location.code = "C" + std::to_string(node);
            line->customer.location.nodeIndex = node;
            // Named after the node, so the text built by products shows the order of the lines
            // directly.
            line->productCode = "P" + std::to_string(node);
            order.lines.Add(line);
        }
        return order;
    };
    auto products = [](const COrder& order) {
        std::string text;
        for (const COrderLine* line : order.lines)
            text += line->productCode + " ";
        return text;
    };

    // Two orders that must not reach the search: one has a single line, the other is already
    // marked as ordered and keeps its lines as given.
    COrder& single = add({2});
    single.ReordenaLineasPedidoConGenetico();
    COrder& kept = add({1, 2, 3});
    kept.plan.linesOrderedBySortingEngine = 1;
    kept.ReordenaLineasPedidoConGenetico();
    EXPECT_EQ(ordering.calls, 0);
    EXPECT_EQ(products(single), "P2 ");
    EXPECT_EQ(products(kept), "P1 P2 P3 ");

    // The warehouse is at km 0 and the lines at 30, 70, 10, 90 and 50, which gives P3 P1 P5 P2 P4.
    // The first call sets the mark, so the second returns without searching and the count stays at
    // 1.
    COrder& order = add({1, 2, 3, 4, 5});
    order.ReordenaLineasPedidoConGenetico();
    EXPECT_EQ(products(order), "P3 P1 P5 P2 P4 ");
    EXPECT_EQ(order.plan.linesOrderedBySortingEngine, 1);
    order.ReordenaLineasPedidoConGenetico();
    EXPECT_EQ(ordering.calls, 1);
}

TEST_F(SortEngineTest, InstallingTheSearchAnswersTheOrders)
{
    InstallSortLineOrdering();
    // The cast gives null both for an ordering of another type and for none at all, so one check
    // covers the two.
    ASSERT_NE(dynamic_cast<const CSortLineOrdering*>(ModelContext().lineOrdering), nullptr);
}

} // namespace
