// The unplanned demand per factory and product, and the stock its rows write.

#include "model/ProductDemand.h"

#include "CleanModelTest.h"
#include "model/Orders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TLineValues
{
    const char* product;
    float quantity;
    int stock;
    const char* group;
};

class ProductDemandTest : public CleanModelTest
{
  protected:
    COrder& Add(const char* factory, std::vector<TLineValues> lines, const char* platform = "")
    {
        COrder* order = orders.AddOrder();
        order->plan.index = orders.GetSize() - 1;
        order->wareHouse.Edit().location.code = factory;
        order->EditText(PLATAFORMA_DISTRIBUCION_CODE) = platform;
        for (const TLineValues& values : lines) {
            auto* line = new COrderLine;
            line->productName = values.product;
            line->quantity = values.quantity;
            line->stockForAutoAssign = values.stock;
            line->loadGroup = values.group;
            order->lines.Add(line);
        }
        return *order;
    }
    int Stock(int order, int line) const { return orders[order]->lines[line]->stockForAutoAssign; }

    COrders orders;
};

TEST_F(ProductDemandTest, RowsSumTheUnplannedLinesPerKey)
{
    Add("F1", {{"A#B", 1.25f, -1, "G"}, {"OIL", 2, -1, ""}});
    Add("f1", {{"a#b", 2.5f, -1, "g"}}); // the same key in another letter case
    Add("F2", {{"A#B", 4, -1, "G"}});    // the same product at another factory
    Add("F1", {{"A#B", 8, 5, "G"}});     // another stock value
    Add("F1", {{"A#B", 16, -7, "G"}});   // any negative stock is "no limit"
    Add("F1", {{"OIL", 1, -1, ""}}, "P9");
    // Planned or switched-off orders add nothing.
    Add("F1", {{"A#B", 100, -1, "G"}}).plan.deactivated = 1;
    Add("F1", {{"A#B", 100, -1, "G"}}).plan.assigned = 1;
    Add("F1", {{"A#B", 100, -1, "G"}}).plan.assignedTrip = 1;

    const std::vector<TProductDemandRow> rows = SumProductDemand(orders);
    struct Expected
    {
        const char* factory;
        const char* product;
        int stock;
        const char* group;
        double demand;
    } expected[] = {
        {"F1", "A#B", -1, "G", 1.25 + 2.5 + 16},
        {"F1", "OIL", -1, "", 2},
        {"F2", "A#B", -1, "G", 4},
        {"F1", "A#B", 5, "G", 8},
        {"F1-P9", "OIL", -1, "", 1},
    };
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t k = 0; k < rows.size(); ++k) {
        const TProductKey& key = rows[k].key;
        EXPECT_EQ(key.factory, expected[k].factory) << k;
        EXPECT_EQ(key.productName, expected[k].product) << k;
        EXPECT_EQ(key.stock, expected[k].stock) << k;
        EXPECT_EQ(key.loadGroup, expected[k].group) << k;
        EXPECT_DOUBLE_EQ(rows[k].demand, expected[k].demand) << k;
    }
    EXPECT_TRUE(rows[0].key.AutoAssignable());
    // A trip of 0 is no trip.
    orders[8]->plan.assignedTrip = 0;
    EXPECT_DOUBLE_EQ(SumProductDemand(orders)[0].demand, 1.25 + 2.5 + 16 + 100);
}

TEST_F(ProductDemandTest, ARowsStockGoesToItsOwnLinesOnly)
{
    Add("F1", {{"OIL", 1, -1, "G"}, {"OIL", 1, 5, "G"}});
    Add("F2", {{"OIL", 1, -1, "G"}});
    Add("F1", {{"OIL", 1, -1, "H"}});
    Add("F1", {{"oil", 1, -3, "g"}});
    Add("F1", {{"OIL", 1, -1, "G"}}).plan.assigned = 1;
    std::vector<TProductDemandRow> rows = SumProductDemand(orders);
    ASSERT_EQ(rows.size(), 4u);

    EXPECT_EQ(SetRowStock(orders, rows[0], 0), 2);
    EXPECT_EQ(rows[0].key.stock, 0);
    EXPECT_FALSE(rows[0].key.AutoAssignable());
    const int stocks[][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {0, 1}};
    const int expected[] = {0, -1, -1, 0, -1, 5};
    for (size_t k = 0; k < std::size(stocks); ++k)
        EXPECT_EQ(Stock(stocks[k][0], stocks[k][1]), expected[k]) << k;
    // The row keeps its new value: writing it again reaches the same lines.
    EXPECT_EQ(SetRowStock(orders, rows[0], -1), 2);
    EXPECT_EQ(Stock(3, 0), -1);
}

TEST_F(ProductDemandTest, NewLinesTakeTheOneStockOfTheirFactoryAndProduct)
{
    Add("F1", {{"OIL", 1, 7, "G"}, {"OIL", 1, 7, "H"}});
    Add("F2", {{"OIL", 1, 3, "G"}, {"OIL", 1, 4, "H"}});
    const std::vector<TProductDemandRow> rows = SumProductDemand(orders);
    Add("f1", {{"oil", 1, -1, "K"}, {"GAS", 1, -1, ""}});
    Add("F2", {{"OIL", 1, -1, "G"}});
    Add("F2", {{"OIL", 1, 3, "G"}}); // already a row's line: untouched

    EXPECT_EQ(GiveNewLinesRowStock(orders, rows), 1);
    EXPECT_EQ(Stock(2, 0), 7);  // the one row value of F1 and OIL
    EXPECT_EQ(Stock(2, 1), -1); // no row of the product
    EXPECT_EQ(Stock(3, 0), -1); // F2's rows disagree
    EXPECT_EQ(Stock(4, 0), 3);
}

} // namespace
