// Cutting orders that no vehicle carries whole: how much one cut moves, the partitions of the
// pieces, and which orders the pass over the list cuts with which trailer.

#include "CleanModelTest.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Cuts orders with SplitQuantity and with the pass over the whole list, then compares the pieces
// with amounts worked out by hand. Orders live in the global model context and vehicles in the
// global resources, so the table-driven tests reset the context before each case and set the
// parameters they need after that. The cut piece is appended to the list while the rest stays at
// its old position, which is why the tests read position 0 as the remainder. The engine here only
// adds up the items it is told to insert, which shows that the fleet heard of each new piece.
class SplitCountingEngine : public CFleetEngine
{
  public:
    bool RemovePairItem(int) override { return true; }
    void RecreateFirstWorkspaceTrips() override {}
    void InsertItems(int count) override { inserted += count; }
    bool RemoveItem(int) override { return true; }
    void RebuildWorkspaces() override {}
    int inserted = 0;
};

class OrdersSplitTest : public CleanFleetTest
{
  protected:
    static COrders& Orders() { return ModelContext().orders; }

    // An order of one line; with factors the amounts follow from the items.
    static COrder& AddOrder(const std::string& code, float items, float factor, float volumeFactor,
                            float quantity = 0, float volume = 0)
    {
        COrder& order = *Orders().AddOrder();
        order.plan.index = Orders().GetSize() - 1;
        order.EditText(ORDER_CODE) = code;
        order.requirements.Init(ModelContext().requirementDefinitions.GetSize());
        order.customer.location.coordinates = {.longitude = -3.7, .latitude = 40.4};
        auto* line = new COrderLine;
        line->productCode = "P";
        line->productName = "PRODUCT";
        line->items = items;
        line->factor = factor;
        line->volumeFactor = volumeFactor;
        line->quantity = quantity;
        line->volume = volume;
        order.lines.Add(line);
        // Has to follow the adding of the line: with factors the line's quantity is still zero
        // here and is worked out from its items, 10 items at 100 giving 1000.
        order.CalculateFields(trv::OleDate(), false, false, true, nullptr);
        return order;
    }

    static const COrderLine& Line(int order) { return *Orders()[order]->lines[0]; }

    // A pair on its own truck and trailer with these first and second capacities.
    static void AddPair(const std::string& name, float quantity, float volume)
    {
        CResources& fleet = Resources();
        CTruck* truck = fleet.trucks.GetOrAdd(name);
        // The same point as the customer in AddOrder, so distance plays no part in whether a pair
        // can take the order.
        truck->base.coordinates =
            truck->endBase.coordinates = {.longitude = -3.7, .latitude = 40.4};
        CTrailer* trailer = fleet.trailers.GetOrAdd("R" + name);
        trailer->code = "R" + name;
        CDriver* driver = fleet.drivers.AddNew();
        driver->code = "D" + name;
        int existed = 0;
        fleet.pairs.Add(fleet.lorries.Add(truck, trailer), driver, existed);
        // Both arrays get the same values, so allowing an overload would give the trailer no extra
        // room.
        for (float* capacity : {trailer->capacity, trailer->overloadedCapacity}) {
            capacity[0] = quantity;
            capacity[1] = volume;
            // Far above any amount used here, so the third capacity never limits.
            capacity[2] = 1e9f;
        }
    }
};

struct ItemsCase
{
    const char* name;
    float items, factor, volumeFactor;
    float capacityQuantity, capacityVolume;
    float movedItems;
};

TEST_F(OrdersSplitTest, WithFactorsACutMovesWholeItems)
{
    const ItemsCase cases[] = {
        // 250 over at 100 per item: 3.5 items, truncated.
        {"ExcessQuantity", 10, 100, 1, 750, 1e9f, 3},
        {"NoExcessMovesOne", 10, 100, 1, 5000, 1e9f, 1},
        // 5 of volume over at 2 per item is 25 of quantity: 3.5 items.
        {"ExcessVolume", 10, 10, 2, 1e9f, 15, 3},
        {"VolumeWithoutVolumePerItemGivesNoTerm", 10, 10, 0, 1e9f, -5, 1},
        {"NeverMoreThanTheLineHolds", 4, 100, 1, 0, 0, 4},
    };
    for (const ItemsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the list, so positions 0 and 1 are this case's order and its piece; the
        // parameter is set after it, not before.
        ResetModelContext();
        UserParameters().UsingMultiplicativeFactors = 1;
        COrder& order = AddOrder("A", c.items, c.factor, c.volumeFactor);
        // The items to move are the excess divided by the amount per item, plus one, truncated and
        // held to the line's items. For 1000 against 750 that is 2.5 + 1, so 3 move and the 700
        // left fit; for 400 against 0 it is 5, held to 4.
        Orders().SplitQuantity(&order, c.capacityQuantity, c.capacityVolume);
        // Stops the case here if no piece was made, since the lines below read position 1.
        ASSERT_EQ(Orders().GetSize(), 2);
        EXPECT_FLOAT_EQ(Line(1).items, c.movedItems);
        EXPECT_FLOAT_EQ(Line(0).items, c.items - c.movedItems);
        EXPECT_FLOAT_EQ(Line(1).quantity, c.movedItems * c.factor);
        EXPECT_FLOAT_EQ(Orders()[0]->lines.header.totalQuantity,
                        (c.items - c.movedItems) * c.factor);
        EXPECT_GE(Line(0).firstItemCount, 0);
        EXPECT_EQ(Orders()[1]->plan.index, 1);
    }
}

TEST_F(OrdersSplitTest, WithoutFactorsThePiecesHoldWhatTheOrderHeld)
{
    struct Case
    {
        const char* name;
        float quantity, volume, capacityQuantity, capacityVolume;
        float pieceQuantity;
    };
    // Without items no extra unit is added. A quantity of 25 against 10 moves 15; a volume of 50
    // against 40 is 10 over, which at 25 / 50 of quantity per volume moves 5; 35 over is held to
    // the line's 25.
    const Case cases[] = {
        {"QuantityOver", 25, 50, 10, 1e9f, 15},
        {"VolumeOver", 25, 50, 1e9f, 40, 5},
        {"BeyondTheLine", 25, 50, -10, 1e9f, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetModelContext();
        COrder& order = AddOrder("A", 0, 0, 0, c.quantity, c.volume);
        order.lines[0]->minutesAtCustomer = 100;
        Orders().SplitQuantity(&order, c.capacityQuantity, c.capacityVolume);
        ASSERT_EQ(Orders().GetSize(), 2);
        EXPECT_FLOAT_EQ(Line(1).quantity, c.pieceQuantity);
        EXPECT_FLOAT_EQ(Line(0).quantity + Line(1).quantity, c.quantity);
        EXPECT_FLOAT_EQ(Line(0).volume + Line(1).volume, c.volume);
        // Volume is cut in the same proportion as quantity: moving 15 of 25 takes 30 of the 50.
        EXPECT_FLOAT_EQ(Line(1).volume / c.volume, c.pieceQuantity / c.quantity);
        EXPECT_GE(Line(0).quantity, 0);
        // The minutes are shared by quantity and truncated, 15 of 25 giving 60 of 100; the small
        // addend keeps a product just under a whole number from losing a minute.
        EXPECT_EQ(Line(1).minutesAtCustomer,
                  static_cast<int>(100 * c.pieceQuantity / c.quantity + 1e-4));
    }
}

TEST_F(OrdersSplitTest, PiecesTakeTheNextPartitions)
{
    UserParameters().UsingMultiplicativeFactors = 1;
    COrder& order = AddOrder("A", 10, 100, 1);
    SplitCountingEngine engine;
    Resources().engine = &engine;
    Orders().SplitQuantity(&order, 750, 1e9f);
    // The line numbers run against the order's number: the piece's line keeps 1 and the remaining
    // line takes 2, although the piece itself is partition 2.
    EXPECT_EQ(Line(1).partition, 1);
    EXPECT_EQ(Line(0).partition, 2);
    EXPECT_EQ(Orders()[1]->plan.partitionNumber, 2);
    EXPECT_EQ(Orders()[1]->Text(ORDER_CODE), "A");
    EXPECT_EQ(engine.inserted, 1);

    // Cuts the remainder again: 700 against 150 moves 6 of its 7 items. This time the new piece's
    // line takes the next number, 3, and the remaining line keeps 2.
    Orders().SplitQuantity(Orders()[0], 150, 1e9f);
    ASSERT_EQ(Orders().GetSize(), 3);
    EXPECT_EQ(Line(2).partition, 3);
    EXPECT_EQ(Line(0).partition, 2);
    EXPECT_EQ(Orders()[2]->plan.partitionNumber, 3);
    EXPECT_EQ(engine.inserted, 2);
    // The engine is local to this test, so the global pointer to it must not outlive it.
    Resources().engine = nullptr;
}

TEST_F(OrdersSplitTest, OnlyOrdersThatOnlyFailToFitAreCutWithTheLargestTrailer)
{
    UserParameters().QuantitiesControl = 1;
    struct Case
    {
        const char* name;
        float quantity;
        bool deactivated; // a second reason on every pair
        int result;
        float keptQuantity;
    };
    const Case cases[] = {
        // (25000, 50) is not larger than (20000, 60) in both: the first stays the best.
        {"CutAtTheBestTrailer", 30000, false, 1, 20000},
        {"OnePairTakesIt", 100, false, 0, 100},
        {"AnotherReason", 30000, true, 0, 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetModelContext();
        ResetResources();
        UserParameters().QuantitiesControl = 1;
        // The order of the two pairs matters: neither trailer is larger in both capacities, so the
        // one met first decides the cut.
        AddPair("T1", 20000, 60);
        AddPair("T2", 25000, 50);
        AddOrder("A", 0, 0, 0, c.quantity, 10).plan.deactivated = c.deactivated ? 1 : 0;
        // Sized for one order and two pairs, so it comes after they have been added.
        ModelContext().rejectionModel.InitRejections(1, 2, 0, true, false, false);
        EXPECT_EQ(Orders().PartirPedidosQuePuedenCaberSolos(), c.result);
        // The result is the number of orders cut, and each cut adds one piece to the list.
        EXPECT_EQ(Orders().GetSize(), 1 + c.result);
        EXPECT_FLOAT_EQ(Orders()[0]->lines.header.totalQuantity, c.keptQuantity);
    }
}

} // namespace
