/*
 * Tests how a plan's orders and pairs are split into classes, each able to have its own distance
 * matrix, against an in-memory plan whose rejection masks are set by hand. SeparaEnEquivalentes
 * forms the classes, AsignaMatrizPedido then lets orders and pairs be looked up by class, and
 * RegeneraINodeNumber follows, rewriting node indexes inside the plan. The table from node to
 * matrix row is checked both in memory and through its text file. The split depends on the global
 * user parameters, so the fixture resets them around each test.
 */
#include "routing/ParticionMatrices.h"

#include "../KLV/TraceCapture.h"
#include "TempFolder.h"
#include "model/Locations.h"
#include "params/Parameters.h"
#include "routing/PlanLocations.h"
#include "routing/SchNodesList.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

namespace {

// A plan of orders (one delivery each) and pairs (a truck base each), with a rejection table.
class FakePartitionPlan : public CPlanLocations
{
  public:
    FakePartitionPlan(int orders, int pairs) : deliveries(orders), bases(pairs) {}

    int GetOrderCount() const override { return static_cast<int>(deliveries.size()); }
    void GetOrderDeliveries(int order, std::vector<TLocationData*>& locations) override
    {
        locations.push_back(&deliveries[static_cast<std::size_t>(order)]);
    }
    TLocationData* GetOrderOrigin(int) override { return nullptr; }
    int GetPairCount() const override { return static_cast<int>(bases.size()); }
    TPairLocations GetPairLocations(int pair) override
    {
        TPairLocations locations;
        locations.truckBase = &bases[static_cast<std::size_t>(pair)];
        return locations;
    }
    uint32_t GetRejectionMask(int order, int pair) const override
    {
        const auto found = masks.find({order, pair});
        return found == masks.end() ? 4u : found->second; // rejected unless said otherwise
    }
    int GetWarehouseCount() const override { return 0; }
    TLocationData* GetWarehouseLocation(int) override { return nullptr; }

    // The default mask 0 means no rejection. A second call for the same order and pair replaces
    // the mask, and a mask such as 0x300 still counts as a rejection despite the method's name.
    void Allow(int order, int pair, uint32_t mask = 0) { masks[{order, pair}] = mask; }

    // The getters hand out pointers into these two containers, so renumbering writes straight into
    // them and a test reads the new nodeIndex here. They are sized once in the constructor, which
    // keeps those pointers valid.
    std::deque<TLocationData> deliveries;
    std::deque<TLocationData> bases;
    std::map<std::pair<int, int>, uint32_t> masks;
};

class ParticionMatricesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetUserParameters();
        UserParameters().PartirMatricesDistancias = 1;
    }
    // The parameters are global, and one test switches partitioning off, so they are reset for
    // whatever runs next in the process.
    void TearDown() override { ResetUserParameters(); }

    std::vector<std::vector<int>> ClassOrders(const CClasificacionNodos& partition) const
    {
        std::vector<std::vector<int>> orders;
        for (int position = 0; position < partition.GetClassCount(); ++position)
            orders.push_back(partition.GetClass(position)->orders);
        return orders;
    }
};

TEST_F(ParticionMatricesTest, ClassesAreTheConnectedGroupsOfPairsAndOrders)
{
    FakePartitionPlan plan(3, 4);
    plan.Allow(0, 0);
    plan.Allow(1, 1, 0x100); // order not located still links
    plan.Allow(2, 1, 0x200); // pair not located too
    plan.Allow(0, 2);        // pair 2 links order 0 (class 0) and order 1 (class 1)
    // This link completes the bridge: {pair 0, order 0} and {pair 1, orders 1 and 2} merge into
    // one class with pairs 0 to 2 and orders 0 to 2.
    plan.Allow(1, 2);
    // Pair 3 is rejected by every order (4 = NoFit, 0x300 both not-located bits at once).
    plan.Allow(2, 3, 0x300);

    CClasificacionNodos partition;
    partition.SeparaEnEquivalentes(plan);
    ASSERT_EQ(partition.GetClassCount(), 2);
    EXPECT_EQ(partition.GetClass(0)->pairs, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(partition.GetClass(0)->orders, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(partition.GetClass(1)->pairs, (std::vector<int>{3}));
    // A pair that no order accepts still gets a class, with an empty order list.
    EXPECT_TRUE(partition.GetClass(1)->orders.empty());

    partition.AsignaMatrizPedido(plan);
    EXPECT_EQ(partition.GetOrderClass(2), 0);
    EXPECT_EQ(partition.GetPairClass(3), 1);

    // Without partitioning every pair meets every order: one class.
    UserParameters().PartirMatricesDistancias = 0;
    // Run on the same object, the split must replace the two earlier classes rather than add to
    // them.
    partition.SeparaEnEquivalentes(plan);
    EXPECT_EQ(ClassOrders(partition), (std::vector<std::vector<int>>{{0, 1, 2}}));
}

TEST_F(ParticionMatricesTest, ADepotOfTwoClassesGetsAnIndexOfItsOwnInTheSecond)
{
    FakePartitionPlan plan(2, 2);
    plan.Allow(0, 0);
    plan.Allow(1, 1);
    CSchNodesList nodes;
    for (int node = 0; node < 3; ++node) {
        CNode* point = nodes.GetOrCreateNode(node);
        point->x = node;
        point->y = 40;
        point->postcode = "P" + std::to_string(node);
    }
    plan.deliveries[0].nodeIndex = 1;
    plan.deliveries[1].nodeIndex = 2;
    plan.bases[0].nodeIndex = 0; // both trucks start at node 0
    plan.bases[1].nodeIndex = 0;

    CClasificacionNodos partition;
    partition.SeparaEnEquivalentes(plan);
    partition.AsignaMatrizPedido(plan);
    ASSERT_EQ(partition.GetClassCount(), 2);
    partition.RegeneraINodeNumber(plan, nodes, true);
    EXPECT_EQ(plan.bases[0].nodeIndex, 0);
    // Class 0 already holds node 0, so the second class gets a copy at the first index after nodes
    // 0 to 2, which is 3.
    EXPECT_EQ(plan.bases[1].nodeIndex, 3);
    EXPECT_EQ(plan.deliveries[1].nodeIndex, 2);
    ASSERT_EQ(nodes.GetMaxIndex(), 3);
    EXPECT_EQ(nodes.GetNode(3)->postcode, "P0");
    EXPECT_EQ(nodes.GetNode(3)->state, CNode::STATE_ADDED);
    // Looking up the depot's point still gives the original index 0, not the added 3.
    EXPECT_EQ(nodes.FindPoint(0, 40), 0);

    // One matrix over the located nodes; a node without coordinates gets no entry.
    nodes.GetOrCreateNode(5); // slot 4 empty, node 5 not located
    partition.SetSingleMatrixTranslation(nodes);
    for (int node = 0; node < 4; ++node) {
        EXPECT_EQ(partition.FindEntry(node).matrixClass, 0);
        EXPECT_EQ(partition.FindEntry(node).row, node);
    }
    EXPECT_FALSE(partition.FindEntry(4).Exists());
    EXPECT_FALSE(partition.FindEntry(5).Exists());
    EXPECT_EQ(*partition.GetClassNodes(0), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(partition.GetClassNodes(1)->empty());
    // The last row is 5, the highest node index, although the last located node is 3 and this
    // class lists no nodes.
    EXPECT_EQ(partition.GetClassLastRow(1), 5);
    // A position past the last class gives null, unlike a class without nodes, which gives an
    // empty list.
    EXPECT_EQ(partition.GetClassNodes(2), nullptr);
}

TEST_F(ParticionMatricesTest, TranslationFileRoundTripsAndSkipsEmptyEntries)
{
    TraceCapture trace(1);
    const std::string path = (trace.Folder() / "plan.ttm").string();
    // Line n, counted from 0, is the entry of node n, and its second number is the row. The third
    // line ends in \r\n, which must not disturb the parsing.
    trv::test::WriteFileBytes(path, "0\t0\n-1\t-1\n0\t2\r\n\n0\t9\n");
    CClasificacionNodos partition;
    ASSERT_TRUE(partition.Load(path));
    EXPECT_EQ(partition.FindEntry(0).row, 0);
    EXPECT_FALSE(partition.FindEntry(1).Exists());
    EXPECT_EQ(partition.FindEntry(2).row, 2);
    EXPECT_FALSE(partition.FindEntry(3).Exists()); // reading stops at the empty line
    ASSERT_TRUE(partition.Save(path));
    // Saving writes plain \n endings and keeps the empty entry as -1 -1, so that node 2 stays on
    // the third line.
    EXPECT_EQ(trv::test::ReadFileBytes(path), "0\t0\n-1\t-1\n0\t2\n");

    trv::test::EnvironmentOverride temporary("TMPDIR", trace.Folder().string());
    // No plan.pln is written here, so success rests on the plan.ttm saved above; nothing named
    // none exists.
    ASSERT_TRUE(partition.Init((trace.Folder() / "plan.pln").string()));
    EXPECT_FALSE(partition.Init((trace.Folder() / "none.pln").string()));
    // A failed Init also drops the entries loaded by the successful one before it.
    EXPECT_FALSE(partition.FindEntry(0).Exists());
    const std::vector<std::string> messages = trace.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].find("tabla de traduccion"), std::string::npos);
}

} // namespace
