/*
 * Checks the operations that alter a search already started: placing orders behind a vehicle,
 * moving one item to its cheapest position, restarting the engine, and dropping or restoring gene
 * items. SetUp writes the configuration before starting the engine, and googletest builds a fresh
 * fixture for each test, so changes to orders and pairs do not carry over. Most tests impose a
 * known gene in which pair items 0 and 1 stand before blocks of order items. GeneZero then copies
 * the engine's first gene, and the effect of a call is judged from such copies.
 */
#include "RunFixture.h"
#include "TempFolder.h"
#include "optimiser/EngineRestart.h"
#include "optimiser/EngineStart.h"
#include "optimiser/RunContext.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/TrevantorGen.h"
#include "params/Parameters.h"
#include "platform/Profile.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
using Items = std::vector<unsigned short>;
const trv::OleDate kRefreshPlanningDate(2026, 12, 14);

// Copies the items out of the gene's own array, so a result kept from before a call can be
// compared with one taken after it.
Items RefreshItemsOf(const TGen& gene)
{
    return Items(gene.GetItems(), gene.GetItems() + gene.GetLength());
}
} // namespace

class EngineRefreshTest : public ::testing::Test
{
  protected:
    // Eight orders and two pairs on the map, a small search started on them.
    void SetUp() override
    {
        folder.Write("Config.ini",
                     "[Algoritmo Genetico]\nPoblacion=8\nCalculosPorGeneracion=4\nPrioridad=0\n");
        // Profile contents are cached, so the cache is dropped once the file is written; otherwise
        // values held from an earlier test could hide these settings.
        trv::ClearProfileCache();
        fixture.BuildRandom(8, 5);
        fixture.PlaceOnMap();
        UserParameters().EuclideanInEffect = 1;
        engine = StartEngine(context, 0, nullptr);
        ASSERT_NE(engine, nullptr);
        // The context is lent a raw pointer while the fixture's unique_ptr keeps ownership.
        // RestartEngine and ProcesoCheapest are handed the context, not the engine.
        context.engine = engine.get();
    }

    unsigned short Order(int index) const { return fixture.OrderItem(index); }

    // Imposes pair 0, orders 0-3, pair 1, orders 4-7.
    void ImposeTwoBlocks()
    {
        // Two pair items and eight order items give the ten that the tests below pass as gene
        // length.
        const Items items{0, Order(0), Order(1), Order(2), Order(3),
                          1, Order(4), Order(5), Order(6), Order(7)};
        ASSERT_TRUE(engine->ImponeGen(items.data(), static_cast<int>(items.size())));
    }

    Items GeneZero() const { return RefreshItemsOf(*engine->GetCurrentPopulation()->GetGen(0)); }

    trv::test::ProgramFolder folder;
    CRunFixture fixture;
    HeadlessRunContext context{kRefreshPlanningDate, 2};
    // Declared last, so it is destroyed first, while the context and the planning data still
    // exist.
    std::unique_ptr<CTrevantorEngine> engine;
};

TEST_F(EngineRefreshTest, ListedOrdersGoRightBehindTheVehicle)
{
    struct Case
    {
        const char* name;
        // Indexes of orders, not gene items; Order() translates them for the comparisons.
        std::vector<int> listed;
        int deactivated; // -1: none
    };
    const Case cases[] = {
        {"from before and after the vehicle", {6, 1}, -1},
        {"one already standing there", {4, 2}, -1},
        {"a deactivated listed order leaves", {7, 3}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The third case deactivates an order, so the flags are reset and the blocks imposed again
        // to give each case the same start.
        for (COrder* order : ModelContext().orders)
            order->plan.deactivated = 0;
        ImposeTwoBlocks();
        if (c.deactivated >= 0)
            OrderAt(c.deactivated).plan.deactivated = 1;
        // A copy is passed, so the checks below can rely on c.listed whatever the call does to its
        // argument.
        std::vector<int> listed = c.listed;
        engine->PlaceOrdersAfterVehicle(1, listed);
        const Items gene = GeneZero();
        const auto vehicle = std::find(gene.begin(), gene.end(), 1);
        ASSERT_NE(vehicle, gene.end());
        std::vector<unsigned short> behind;
        // The expected run keeps the listed sequence: {6, 1} must read 1, Order(6), Order(1),
        // while {7, 3} with 3 deactivated leaves just Order(7).
        for (int order : c.listed)
            if (order != c.deactivated)
                behind.push_back(Order(order));
        EXPECT_TRUE(std::equal(behind.begin(), behind.end(), vehicle + 1));
        for (int order : c.listed)
            EXPECT_EQ(std::count(gene.begin(), gene.end(), Order(order)),
                      order == c.deactivated ? 0 : 1);
        EXPECT_EQ(gene.size(), c.deactivated >= 0 ? 9u : 10u);
    }
    // A vehicle no gene holds: nothing changes.
    const Items before = GeneZero();
    std::vector<int> listed{0};
    engine->PlaceOrdersAfterVehicle(60000, listed);
    EXPECT_EQ(GeneZero(), before);
}

TEST_F(EngineRefreshTest, TheCheapestProcessReplacesTheStartItemOnly)
{
    ImposeTwoBlocks();
    CTrevantorGen gene(engine.get(), 10, nullptr);
    const Items items = GeneZero();
    gene.SetItems(items.data(), 10);
    // The result lands in the engine's gene 0, while the local gene is changed too: its item is
    // taken out and appended, leaving the length at ten.
    ProcesoCheapest(context, gene, 1, Order(2), nullptr);
    // The caller's gene gets the item back at its end; the engine holds it once.
    EXPECT_EQ(gene.GetItems()[gene.GetLength() - 1], Order(2));
    EXPECT_EQ(gene.GetLength(), 10);
    const Items imposed = GeneZero();
    EXPECT_EQ(std::count(imposed.begin(), imposed.end(), Order(2)), 1);
    EXPECT_EQ(imposed.size(), 10u);
}

TEST_F(EngineRefreshTest, TheCheapestProcessPutsTheOrderWhereItCostsLeast)
{
    ImposeTwoBlocks();
    const unsigned short moved = Order(2);
    Items without = GeneZero();
    without.erase(std::find(without.begin(), without.end(), moved));
    // Every place the order could take, costed as the engine costs an imposed gene.
    CTrevantorGen probe(engine.get(), 10, nullptr);
    std::vector<float> costs;
    // Nine items remain, so positions 0 to 9 are tried; the <= includes appending at the end,
    // whose cost is costs.back().
    for (std::size_t at = 0; at <= without.size(); ++at) {
        Items items = without;
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), moved);
        probe.SetItems(items.data(), 10);
        probe.Repara();
        costs.push_back(probe.EvaluateCost(1));
    }
    const float cheapest = *std::min_element(costs.begin(), costs.end());
    // Appending would not do: the end is not the cheapest place.
    ASSERT_LT(cheapest, costs.back());

    CTrevantorGen gene(engine.get(), 10, nullptr);
    const Items items = GeneZero();
    gene.SetItems(items.data(), 10);
    CLateOrdersList late;
    ProcesoCheapest(context, gene, 1, moved, &late);
    EXPECT_FLOAT_EQ(engine->GetCurrentPopulation()->GetGen(0)->GetCoste(), cheapest);
    // Each place tried left its record, all about the order placed.
    ASSERT_GT(late.GetSize(), 0);
    // The size check above keeps this loop from passing on an empty list.
    for (int k = 0; k < late.GetSize(); ++k)
        EXPECT_EQ(late[k]->orderCode, OrderAt(2).Text(ORDER_CODE));
}

TEST_F(EngineRefreshTest, ARestartRebuildsTheDataOrKeepsItsMarkOnFailure)
{
    EXPECT_TRUE(RestartEngine(context, false, true));
    EXPECT_FALSE(context.RestartInProgress());
    EXPECT_TRUE(engine->GetCurrentPopulation()->GetGen(0)->EsValido());

    // A cancelled warnings list fails the restart; the document then stops the run.
    OrderAt(1).EditText(ASSIGNED_TRUCK) = "NOBODY";
    // With the warnings declined, RestartEngine returns false and the in-progress mark stays set,
    // unlike after the successful restart above.
    context.warningsAccepted = false;
    trv::RecordingUserPrompt prompt;
    EXPECT_FALSE(RestartEngine(context, false, true));
    EXPECT_TRUE(context.RestartInProgress());
}

TEST_F(EngineRefreshTest, GeneItemsFollowWhatIsSchedulableAndPlain)
{
    ImposeTwoBlocks();
    CTrevantorGen gene(engine.get(), 10, nullptr);
    const Items items = GeneZero();
    gene.SetItems(items.data(), 10);

    // The steps from here on work on the same local gene, so each starts from what the previous
    // one left.
    OrderAt(2).plan.deactivated = 1;
    RemoveUnschedulableOrders(gene);
    EXPECT_FALSE(gene.Contiene(Order(2)));
    EXPECT_EQ(gene.GetLength(), 9);

    // A frozen pair leaves, but comes back at the end while it carries a schedulable order.
    Resources().pairs[1]->flags = PAIR_FROZEN;
    // Order 5 stands in pair 1's block, which gives the frozen pair a reason to return; clearing
    // possibleRow on the orders below takes that reason away.
    OrderAt(5).plan.possibleRow = 1;
    SyncVehicleSeparators(gene);
    EXPECT_EQ(gene.Posicion(1), gene.GetLength() - 1);
    for (COrder* order : ModelContext().orders)
        order->plan.possibleRow = 0;
    SyncVehicleSeparators(gene);
    EXPECT_FALSE(gene.Contiene(1));
    // Plain again, it is appended.
    Resources().pairs[1]->flags = 0;
    SyncVehicleSeparators(gene);
    EXPECT_EQ(gene.Posicion(1), gene.GetLength() - 1);
}
