#pragma once

#include <cstddef>
#include <string>
#include <vector>

class COrder;
class COrderLine;
class COrders;

// What tells one product row from another: the factory, the product, the stock the lines carry
// for automatic assignment (any negative value is "no limit", -1) and the load group. Two keys
// are the same when their texts are equal without regard to case.
struct TProductKey
{
    std::string factory; // "WAREHOUSE_CODE", then "-" and the platform code when there is one
    std::string productName;
    int stock = -1;
    std::string loadGroup;

    // Lines with a stock of 0 may not be used by automatically assignable orders.
    bool AutoAssignable() const { return stock != 0; }
    bool SameAs(const TProductKey& other) const;
};

// The unplanned demand of one key: the summed "PRODUCT_QUANTITY" of its lines.
struct TProductDemandRow
{
    TProductKey key;
    double demand = 0;
};

// The factory text of an order's lines.
std::string ProductFactoryText(const COrder& order);
// The key of a line of that order.
TProductKey ProductKeyOf(const COrder& order, const COrderLine& line);
// Whether the order's lines still count as demand: active, unassigned and on no trip.
bool IsUnplannedDemand(const COrder& order);

// One row per distinct key over the lines of the unplanned orders, in order of first occurrence.
std::vector<TProductDemandRow> SumProductDemand(const COrders& orders);

// The row's lines (the unplanned lines of its key) take `stock`; the row then carries it. The
// number of lines written.
int SetRowStock(COrders& orders, TProductDemandRow& row, int stock);

// After an import: each unplanned line whose key is in none of `rows` takes the stock of the rows
// of its factory and product when they all carry one value; a line whose rows disagree, or
// without rows, keeps its own. The number of lines written.
int GiveNewLinesRowStock(COrders& orders, const std::vector<TProductDemandRow>& rows);
