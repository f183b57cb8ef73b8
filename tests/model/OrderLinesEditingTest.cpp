// The order-lines manager's work without widgets: line identity, the totals row, the quantity
// split and the equal slices with their partitions.

#include "model/OrderLinesEditing.h"

#include "CleanModelTest.h"
#include "model/ModelContext.h"
#include "model/Orders.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Checks the editing of order lines on plain COrderLines lists, with no window involved. Add puts
// a line with proportional amounts into a list, and each test runs one operation on it: finding a
// line by identity, summing, splitting off a quantity or cutting into equal slices. The two splits
// don't look for the highest partition in use; the caller passes it in their settings. The last
// test covers HighestProductPartition, which works that number out from the orders and the lines
// being edited.
class OrderLinesEditingTest : public CleanModelTest
{
  protected:
    // The amounts keep fixed ratios, so tests can work out parts by hand: volume is half the
    // quantity and surface a quarter. With the default 8 items, 16 minutes at the customer make 2
    // per item and 8 at the warehouse make 1.
    static COrderLine& Add(COrderLines& lines, const std::string& code, int partition,
                           float quantity = 40, float items = 8)
    {
        auto line = std::make_unique<COrderLine>();
        line->productCode = code;
        line->productName = "Name " + code;
        line->partition = partition;
        line->quantity = quantity;
        line->volume = quantity / 2;
        line->surface = quantity / 4;
        line->items = items;
        line->firstItemCount = items;
        line->minutesAtCustomer = 16;
        line->minutesAtWarehouse = 8;
        // The reference is taken before release(), which leaves the smart pointer empty; from then
        // on the list holds the line.
        COrderLine& added = *line;
        lines.Add(line.release());
        return added;
    }
};

TEST_F(OrderLinesEditingTest, TheIdentityIsTheCodeInAnyCaseThePartitionAndInLineModeThePoint)
{
    COrderLines lines;
    Add(lines, "P1", 0).customer.location.code = "C1";
    Add(lines, "P2", 3).customer.location.code = "C2";
    struct Case
    {
        const char* code;
        int partition;
        const char* point;
        bool byCustomer;
        int except;
        int found;
    };
    // The list holds P1 in partition 0 at C1 and P2 in partition 3 at C2. Point "X" is ignored for
    // p1 until byCustomer is set, and then nothing matches. P2 needs partition 3, and with except
    // = 1 its only match, index 1, is skipped, so the answer is -1.
    for (const Case& c : {Case{"p1", 0, "X", false, -1, 0}, Case{"p1", 0, "X", true, -1, -1},
                          Case{"p1", 0, "c1", true, -1, 0}, Case{"P2", 0, "", false, -1, -1},
                          Case{"P2", 3, "", false, 1, -1}, Case{"P3", 0, "", false, -1, -1}}) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.partition) + " " + c.point);
        COrderLine probe;
        probe.productCode = c.code;
        probe.partition = c.partition;
        probe.customer.location.code = c.point;
        EXPECT_EQ(FindLineIdentity(lines, probe, c.byCustomer, c.except), c.found);
    }
}

TEST_F(OrderLinesEditingTest, TheTotalsAddQuantitiesItemsAndTimes)
{
    COrderLines lines;
    // An empty list must give a zero total, not fail.
    EXPECT_EQ(SumOrderLines(lines).quantity, 0);
    Add(lines, "P1", 0, 40, 8).customer.location.serviceMinutes = 5;
    Add(lines, "P2", 0, 10, 2).customer.location.serviceMinutes = 7;
    const COrderLine total = SumOrderLines(lines);
    EXPECT_FLOAT_EQ(total.quantity, 50);
    EXPECT_FLOAT_EQ(total.volume, 25);
    EXPECT_FLOAT_EQ(total.surface, 12.5f);
    EXPECT_FLOAT_EQ(total.items, 10);
    EXPECT_EQ(total.minutesAtCustomer, 32);
    EXPECT_EQ(total.minutesAtWarehouse, 16);
    // Service minutes are added here, 5 + 7 = 12, while COrderLine::Accumulate given 5 and 9 ends
    // with 9.
    EXPECT_EQ(total.customer.location.serviceMinutes, 12);
}

// A refused split must leave the list exactly as it was. An accepted one changes the original in
// place and appends the piece, and the two still add up to the old amounts.
TEST_F(OrderLinesEditingTest, AQuantitySplitKeepsTheSumsOrChangesNothing)
{
    struct Case
    {
        const char* name;
        float partQuantity;
        float partItems;
        bool usingFactors;
        int formerPartition;
        bool split;
        int originalPartition; // after the split
        int piecePartition;
    };
    // The highest partition of the product elsewhere is 4.
    for (const Case& c : {Case{"the whole line", 40, 8, true, 0, false, 0, 0},
                          Case{"more items", 20, 9, true, 0, false, 0, 0},
                          Case{"a part, partition 0", 10, 2, true, 0, true, 5, 6},
                          Case{"a part keeps partition 2", 10, 2, true, 2, true, 5, 2},
                          Case{"no factors", 10, 2, false, 0, true, 5, 6}}) {
        SCOPED_TRACE(c.name);
        COrderLines lines;
        Add(lines, "P1", c.formerPartition);
        // The piece starts as a full copy of the line, so it brings the former partition along;
        // only its amounts are then reduced.
        COrderLine part = *lines[0];
        part.quantity = c.partQuantity;
        part.volume = c.partQuantity / 2;
        part.surface = c.partQuantity / 4;
        part.items = c.partItems;
        // With 4 as the highest partition, the original moves to 5. A piece from partition 0 gets
        // 6, while one from partition 2 keeps 2.
        EXPECT_EQ(SplitLineQuantity(lines, 0, part, {c.usingFactors, false, 4}), c.split);
        if (!c.split) {
            ASSERT_EQ(lines.GetSize(), 1);
            EXPECT_FLOAT_EQ(lines[0]->quantity, 40);
            EXPECT_EQ(lines[0]->partition, c.formerPartition);
            continue;
        }
        ASSERT_EQ(lines.GetSize(), 2);
        const COrderLine& original = *lines[0];
        const COrderLine& piece = *lines[1];
        EXPECT_FLOAT_EQ(original.quantity + piece.quantity, 40);
        EXPECT_FLOAT_EQ(original.volume + piece.volume, 20);
        EXPECT_FLOAT_EQ(original.surface + piece.surface, 10);
        EXPECT_EQ(original.partition, c.originalPartition);
        EXPECT_EQ(piece.partition, c.piecePartition);
        // Items and times: the factors keep items, else the volume stands for them; times
        // follow at the line's 2 minutes per item at the customer.
        const float originalItems = c.usingFactors ? 8 - c.partItems : original.volume;
        // Splitting 10 of 40 with factors leaves 8 - 2 = 6 items and 12 minutes. Without factors
        // the remaining volume, 20 - 5 = 15, becomes the item count and gives 30 minutes.
        EXPECT_FLOAT_EQ(original.items, originalItems);
        EXPECT_EQ(original.minutesAtCustomer, static_cast<int>(2 * originalItems));
        EXPECT_EQ(piece.minutesAtCustomer, static_cast<int>(2 * piece.items));
    }
}

TEST_F(OrderLinesEditingTest, EqualSlicesGetPartitionsOfTheirOwn)
{
    struct Case
    {
        const char* name;
        int formerPartition;
        int slices;
        float items;
        std::vector<int> partitions;
    };
    // The original ends at the highest partition plus the number of cuts: 0 + 3 = 3, 2 + 2 = 4 and
    // 0 + 1 = 1. In the second case the first piece keeps partition 2. Customer minutes divide as
    // whole numbers, so 16 over three slices gives 5 each.
    for (const Case& c :
         {Case{"four of partition 0", 0, 4, 8, {3, 4, 5, 6}},
          Case{"three of partition 2", 2, 3, 8, {4, 2, 5}}, Case{"no items", 0, 2, 0, {1, 2}}}) {
        SCOPED_TRACE(c.name);
        COrderLines lines;
        Add(lines, "P1", c.formerPartition, 40, c.items);
        // The list has a single line, so its own partition is the highest in use.
        const int highest = c.formerPartition;
        ASSERT_TRUE(SplitLineIntoSlices(lines, 0, c.slices, {true, false, highest}));
        ASSERT_EQ(lines.GetSize(), c.slices);
        std::vector<int> partitions;
        float quantity = 0;
        for (const COrderLine* line : lines) {
            partitions.push_back(line->partition);
            quantity += line->quantity;
            EXPECT_FLOAT_EQ(line->quantity, 40.0f / c.slices);
            // A line without items keeps its times.
            EXPECT_EQ(line->minutesAtCustomer, c.items > 0 ? 16 / c.slices : 16);
        }
        EXPECT_FLOAT_EQ(quantity, 40);
        // A set drops repeats, so equal sizes prove that no two slices share a partition.
        EXPECT_EQ(std::set<int>(partitions.begin(), partitions.end()).size(),
                  static_cast<size_t>(c.slices));
        EXPECT_EQ(partitions, c.partitions);
    }
    COrderLines one;
    Add(one, "P1", 0);
    // One slice is no split: the call returns false and the line stays alone.
    EXPECT_FALSE(SplitLineIntoSlices(one, 0, 1, {}));
    EXPECT_EQ(one.GetSize(), 1);
}

TEST_F(OrderLinesEditingTest, TheHighestPartitionReadsEveryOrderOfTheCodeAndTheWorkingLines)
{
    COrders& orders = ModelContext().orders;
    // Two orders share code A1 and hold partitions 3 and 6 of the product, so both must be read to
    // reach 6.
    for (int partition : {1, 2}) {
        COrder* order = orders.AddOrder();
        order->EditText(ORDER_CODE) = "A1";
        order->plan.partitionNumber = partition;
        Add(order->lines, "P1", partition * 3);
    }
    COrder* other = orders.AddOrder();
    other->EditText(ORDER_CODE) = "B1";
    // Partition 9 is the largest of all but belongs to order B1, so it must not count for A1.
    Add(other->lines, "P1", 9);
    COrderLines working;
    EXPECT_EQ(HighestProductPartition(orders, "A1", working, "Name P1"), 6);
    // A line still being edited counts as well: 7 in the working list beats the 6 stored in the
    // orders. The product is looked up by name, "Name P1", not by its code.
    Add(working, "P1", 7);
    EXPECT_EQ(HighestProductPartition(orders, "A1", working, "Name P1"), 7);
}

} // namespace
