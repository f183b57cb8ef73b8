#pragma once

#include "views/InfoRows.h"

#include <string>
#include <vector>

class TPlanSnapshot;
struct TStateColors;

// What the info panel reads of the plan: the catalogue's columns of its two lists, and the
// pairs, stops and orders outside the plan as the plain values InfoRows builds rows from, all
// from the published plan; nothing here keeps a pointer into it.

namespace info_plan {

// Customizable dialogs of the trucks list and of the orders list.
inline constexpr int kTrucksDialog = 4;
inline constexpr int kOrdersDialog = 5;

// One shown column of a list, as the catalogue describes it.
struct TInfoColumn
{
    int setColumn = 0; // the column in the catalogue's column set of the dialog
    std::string key;
    std::string caption; // translated, but for list kinds
    bool numeric = false;
    // Shows a value of the stop's order: empty on stops that serve none.
    bool orderStopOnly = false;
};

// The dialog's shown columns, in catalogue order.
std::vector<TInfoColumn> ReadColumns(int dialog);
// The stored widths, one per shown column, or nothing when their count differs from the
// columns' (the list then keeps its defaults); -1 keeps the default.
std::vector<int> StoredWidths(int dialog, int columnCount);

// The hide options, the statistics setting and the dictionary's texts of the trucks list.
info_rows::TTrucksInput TrucksSettings(const std::vector<TInfoColumn>& columns);
// The same over `input` of the last refill, whose pairs keep their storage for ReadPairs.
void TrucksSettings(const std::vector<TInfoColumn>& columns, info_rows::TTrucksInput& input);

// Fills the pairs of `input` (set up by TrucksSettings) from the published plan, and the counts
// of the orders outside it; false for a plan without rows to show.
bool ReadPairs(const TPlanSnapshot& snapshot, const TStateColors& colors,
               info_rows::TTrucksInput& input);

// The trips of one pair (in the order the plan keeps them), with the list's options and texts.
info_rows::TOrdersInput ReadTrips(const TPlanSnapshot& snapshot, int pair,
                                  const std::vector<TInfoColumn>& columns,
                                  const TStateColors& colors);
// The same written over `input` of the last refill, its trips and texts keeping their storage.
void ReadTrips(const TPlanSnapshot& snapshot, int pair, const std::vector<TInfoColumn>& columns,
               const TStateColors& colors, info_rows::TOrdersInput& input);

// Which of the three lists outside the plan: deactivated, not scheduled, not located.
enum class TOutsideList
{
    deactivated,
    notScheduled,
    notLocated,
};
// The published plan's list, in the order list's order; the orders not located are the model's.
std::vector<int> OutsideOrders(const TPlanSnapshot& snapshot, TOutsideList list);
// The orders as rows of kind 11 (not scheduled): their texts for the orders list's columns.
std::vector<info_rows::TOutsideOrder> ReadOutsideOrders(const std::vector<int>& orders,
                                                        const std::vector<TInfoColumn>& columns);

} // namespace info_plan
