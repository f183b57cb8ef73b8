#include "TempFolder.h"
#include "routing/DistancesArray.h"
#include "routing/RoutingContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>

namespace {
// Two classes' matrices (3 and 2 nodes) and a class without one, each cell telling where it is.
class LegViewTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetRoutingContext();
        CRoutingContext& context = RoutingContext();
        for (const int nodes : {3, 2}) {
            CDistancesArray& matrix = *context.AddMatrix();
            matrix.Allocate(nodes);
            for (int row = 0; row < nodes; ++row)
                for (int column = 0; column < nodes; ++column)
                    matrix.SetCell(
                        row, column,
                        {static_cast<float>(nodes * 100 + row * 10 + column), row * 10 + column});
        }
        context.matrices.push_back(nullptr);
        // Node: its class and row. 4 has no place; 3's row lies beyond its class's matrix; 5's
        // class has no matrix and 6's class none at all.
        const TTranslationEntry entries[] = {{0, 0},   {0, 2}, {1, 0}, {1, 3},
                                             {-1, -1}, {2, 0}, {7, 0}, {1, 1}};
        for (int node = 0; node < static_cast<int>(std::size(entries)); ++node)
            context.partition.GetEntry(node) = entries[node];
    }
    void TearDown() override { ResetRoutingContext(); }
};
} // namespace

TEST_F(LegViewTest, FindsTheCellsTheContextReads)
{
    const CRoutingContext& context = RoutingContext();
    const struct
    {
        int from;
        int to;
        float km; // 0: no cell
    } cases[] = {
        {0, 1, 302}, // class 0, row 0, column 2
        {1, 0, 320}, // class 0, row 2, column 0
        {2, 7, 201}, // class 1, row 0, column 1
        {7, 0, 210}, // the second node's row in the first node's matrix
        {0, 7, 301}, // the same column in class 0's matrix
        {7, 1, 0},   // column 2 lies beyond class 1's matrix
        {3, 0, 0},   // row 3 lies beyond class 1's matrix
        {4, 0, 0},   // no place
        {0, 4, 0},   //
        {5, 0, 0},   // a class without a matrix
        {6, 0, 0},   // a class beyond the matrices
        {-1, 0, 0},  // no node
        {0, 8, 0},   // beyond the nodes
    };
    for (const auto& c : cases) {
        const TDistanceCell* cell = context.FindCell(c.from, c.to);
        EXPECT_EQ(cell ? cell->km : 0.0f, c.km) << c.from << " -> " << c.to;
    }

    CRoutingDistances distances;
    TLegView view;
    ASSERT_TRUE(distances.FillLegView(view));
    view.Index();
    for (int from = -2; from < 10; ++from)
        for (int to = -2; to < 10; ++to)
            EXPECT_EQ(view.Find(from, to), context.FindCell(from, to)) << from << " -> " << to;
}

// A view kept from one decoding to the next reuses its nodes only while the node list and the
// matrices stand as they were: after each kind of change it works them out again and finds every
// cell where the context finds it.
TEST_F(LegViewTest, AKeptViewFollowsEveryChangeOfNodesAndMatrices)
{
    CRoutingContext& context = RoutingContext();
    CRoutingDistances distances;
    TLegView view;
    const auto expectSameAsContext = [&](const char* step) {
        ASSERT_TRUE(distances.FillLegView(view));
        view.Index();
        for (int from = -1; from < 10; ++from)
            for (int to = -1; to < 10; ++to)
                EXPECT_EQ(view.Find(from, to), RoutingContext().FindCell(from, to))
                    << step << ": " << from << " -> " << to;
    };
    expectSameAsContext("first");
    ASSERT_TRUE(distances.FillLegView(view));
    EXPECT_TRUE(view.IndexStands()) << "unchanged";

    const trv::test::TempFolder folder;
    const std::string translation = folder.Write("plan.ttm", "1\t1\n0\t0\n");
    const auto refill = [] {
        for (int node = 0; node < 8; ++node)
            RoutingContext().partition.GetEntry(node) = {0, node % 3};
    };
    const struct
    {
        const char* step;
        std::function<void()> change;
    } changes[] = {
        {"a node moved in place",
         [&] {
             context.partition.GetEntry(0) = {1, 1};
         }},
        {"a matrix made anew", [&] { context.matrices[1]->Allocate(4); }},
        {"a node added",
         [&] {
             context.partition.GetEntry(8) = {0, 1};
         }},
        {"nodes loaded", [&] { ASSERT_TRUE(context.partition.Load(translation)); }},
        {"emptied and filled alike",
         [&] {
             context.partition.Clear();
             refill();
         }},
        {"everything emptied and filled alike",
         [&] {
             context.partition.RemoveAll();
             refill();
         }},
        {"the context made anew",
         [&] {
             ResetRoutingContext();
             RoutingContext().AddMatrix()->Allocate(3);
             refill();
         }},
    };
    for (const auto& c : changes) {
        c.change();
        ASSERT_TRUE(distances.FillLegView(view));
        EXPECT_FALSE(view.IndexStands()) << c.step;
        expectSameAsContext(c.step);
    }
}
