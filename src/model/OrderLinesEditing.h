#pragma once

#include "model/OrderLine.h"

#include <string>
#include <vector>

class COrders;

// The order-lines manager's work on an order's lines, without widgets: which line a new or
// edited one collides with, the totals row, and the two ways a line is split.

// The position of another line with the same identity as `line`: product code (any case) and
// partition, and the line point's code when `byCustomer`; `except` is not another. -1 for none.
int FindLineIdentity(const COrderLines& lines, const COrderLine& line, bool byCustomer,
                     int except = -1);

// Quantity, volume, surface, items, both times and the line point's service minutes summed over
// the lines, as one line (the list's totals row).
COrderLine SumOrderLines(const COrderLines& lines);

// The highest product partition of the line's product among the lines of every order of
// `orderCode`, and of `lines` (the working copy, perhaps not yet in the list).
int HighestProductPartition(const COrders& orders, const std::string& orderCode,
                            const COrderLines& lines, const std::string& productName);

struct TLineSplit
{
    bool usingFactors = false; // "UsingMultiplicativeFactors": items and factors are kept
    bool byTime = false;       // "CustomerInOrderLines": new lines join by time, else at the end
    int highestPartition = 0;  // see HighestProductPartition, before the split
};

// Splits `part` off line `index`: the part joins the lines and the line keeps the rest. Only a
// part of at most the line's items and strictly smaller quantity and volume splits; false (and
// nothing changed) otherwise.
bool SplitLineQuantity(COrderLines& lines, int index, const COrderLine& part,
                       const TLineSplit& split);

// Splits line `index` into `slices` equal lines (at least 2), each with a partition of its own;
// false (and nothing changed) for fewer slices or no such line.
bool SplitLineIntoSlices(COrderLines& lines, int index, int slices, const TLineSplit& split);

// The lines of `lines` whose position is (or is not) in `positions`, as copies, in line order.
std::vector<COrderLine> PickLines(const COrderLines& lines, const std::vector<int>& positions,
                                  bool picked);
