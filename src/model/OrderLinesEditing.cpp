/*
 * Splits, sums, matches and picks the lines of an order. Both splits take the minutes per item
 * before any amount changes, work out each resulting line's times from its new items, and add the
 * new lines last, at the end or by time. Partitions keep the resulting lines apart: the line that
 * stays gets a number above the highest one the caller passes in, and an added line inherits the
 * old number unless that was 0. The caller must therefore look up that highest partition before
 * splitting.
 */
#include "model/OrderLinesEditing.h"

#include "model/Orders.h"
#include "platform/Text.h"

#include <algorithm>
#include <memory>

namespace {

// Minutes per item of a line's two times; a line of no items keeps its times.
struct TItemRates
{
    float customer = 0;
    float warehouse = 0;
    bool valid = false;
};

TItemRates RatesOf(const COrderLine& line)
{
    // Avoids a division by zero; the default result is not valid, so ApplyRates leaves the times
    // alone.
    if (line.items <= 0)
        return {};
    return {line.minutesAtCustomer / line.items, line.minutesAtWarehouse / line.items, true};
}

void ApplyRates(COrderLine& line, const TItemRates& rates)
{
    if (!rates.valid)
        return;
    // The cast drops fractions, so the parts may sum to less than the whole: 5 minutes over 2
    // items is 2.5 each, and two lines of 1 item get 2 each.
    line.minutesAtCustomer = static_cast<int32_t>(rates.customer * line.items);
    line.minutesAtWarehouse = static_cast<int32_t>(rates.warehouse * line.items);
}

// Without multiplicative factors a line counts its volume as its items.
void ItemsFromVolume(COrderLine& line)
{
    line.items = line.volume;
    line.firstItemCount = line.volume;
}

void AddLine(COrderLines& lines, const COrderLine& line, bool byTime)
{
    auto added = std::make_unique<COrderLine>(line);
    if (byTime)
        lines.InsertSortedByTime(std::move(added));
    else
        lines.Add(added.release());
}

int HighestPartitionIn(const COrderLines& lines, const std::string& productName)
{
    // Gives 0 when no line has the product; names are compared with case, unlike the codes in
    // FindLineIdentity.
    int highest = 0;
    for (const COrderLine* line : lines)
        if (line->productName == productName)
            highest = std::max(highest, line->partition);
    return highest;
}

} // namespace

int FindLineIdentity(const COrderLines& lines, const COrderLine& line, bool byCustomer, int except)
{
    const std::string code = trv::ToUpper(line.productCode);
    for (int k = 0; k < lines.GetSize(); ++k) {
        const COrderLine& held = *lines[k];
        if (k == except || held.partition != line.partition ||
            !trv::EqualsNoCase(held.productCode, code))
            continue;
        if (byCustomer &&
            !trv::EqualsNoCase(held.customer.location.code, line.customer.location.code))
            continue;
        return k;
    }
    return -1;
}

COrderLine SumOrderLines(const COrderLines& lines)
{
    COrderLine total;
    for (const COrderLine* line : lines) {
        total.quantity += line->quantity;
        total.volume += line->volume;
        total.surface += line->surface;
        total.items += line->items;
        total.minutesAtWarehouse += line->minutesAtWarehouse;
        total.minutesAtCustomer += line->minutesAtCustomer;
        total.customer.location.serviceMinutes += line->customer.location.serviceMinutes;
    }
    return total;
}

int HighestProductPartition(const COrders& orders, const std::string& orderCode,
                            const COrderLines& lines, const std::string& productName)
{
    return std::max(orders.GetMaxProductPartition(orderCode, productName),
                    HighestPartitionIn(lines, productName));
}

bool SplitLineQuantity(COrderLines& lines, int index, const COrderLine& part,
                       const TLineSplit& split)
{
    if (index < 0 || index >= lines.GetSize())
        return false;
    COrderLine& original = *lines[index];
    // A part may take all the items, but must leave some quantity and some volume on the line.
    if (part.items > original.items || part.quantity >= original.quantity ||
        part.volume >= original.volume)
        return false;
    const TItemRates rates = RatesOf(original);
    const int formerPartition = original.partition;
    COrderLine piece = part;
    original.quantity -= piece.quantity;
    original.volume -= piece.volume;
    original.surface -= piece.surface;
    // Needs the items from before the subtraction below: 4 of 10 items with a first count of 20
    // give the part 8, and with factors the line keeps 12.
    if (original.items > 0)
        piece.firstItemCount = piece.items * piece.firstItemCount / original.items;
    if (split.usingFactors) {
        original.items -= piece.items;
        original.firstItemCount -= piece.firstItemCount;
    } else {
        ItemsFromVolume(piece);
        ItemsFromVolume(original);
    }
    ApplyRates(original, rates);
    ApplyRates(piece, rates);
    original.partition = split.highestPartition + 1;
    // With a highest partition of 3, a line of partition 2 becomes 4 and the part takes 2; a line
    // of partition 0 becomes 4 and the part takes 5.
    piece.partition = formerPartition != 0 ? formerPartition : split.highestPartition + 2;
    AddLine(lines, piece, split.byTime);
    return true;
}

bool SplitLineIntoSlices(COrderLines& lines, int index, int slices, const TLineSplit& split)
{
    if (index < 0 || index >= lines.GetSize() || slices < 2)
        return false;
    // A copy, because the line itself is overwritten with a slice while its old partition and name
    // are still needed.
    const COrderLine before = *lines[index];
    const TItemRates rates = RatesOf(before);
    COrderLine slice = before;
    const auto share = static_cast<float>(slices);
    slice.quantity = before.quantity / share;
    slice.volume = before.volume / share;
    slice.surface = before.surface / share;
    slice.items = before.items / share;
    slice.firstItemCount = before.firstItemCount / share;
    if (!split.usingFactors)
        ItemsFromVolume(slice);
    ApplyRates(slice, rates);

    COrderLine& original = *lines[index];
    original = slice;
    original.partition = split.highestPartition + slices - 1;
    int next = std::max(split.highestPartition, HighestPartitionIn(lines, before.productName)) + 1;
    for (int k = 0; k < slices - 1; ++k) {
        COrderLine added = slice;
        added.SizeInformativeValues();
        added.partition = k == 0 && before.partition != 0 ? before.partition : next++;
        AddLine(lines, added, split.byTime);
    }
    return true;
}

std::vector<COrderLine> PickLines(const COrderLines& lines, const std::vector<int>& positions,
                                  bool picked)
{
    std::vector<COrderLine> chosen;
    for (int k = 0; k < lines.GetSize(); ++k) {
        // Positions outside the list match nothing and duplicates change nothing, so the picked
        // and unpicked results together hold each line once.
        const bool in = std::find(positions.begin(), positions.end(), k) != positions.end();
        if (in == picked)
            chosen.push_back(*lines[k]);
    }
    return chosen;
}
