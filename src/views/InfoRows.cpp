/*
 * Builds the rows, groups and sort ranges of the trucks and orders lists from plain values,
 * without reading the model, and writes rows out as semicolon-separated text. BuildTrucksRows
 * filters the pairs with IsPairHidden, adds them group by group with totals from
 * ComputeStatistics, and ends with the global totals and the counts of orders outside the plan.
 * BuildTripRows and BuildOutsideRows fill a snapshot plus parallel vectors with the kind, order,
 * trip and stop of each row. rowData leads back to the source: a pair's index in the trucks list,
 * the index into those vectors in the orders list.
 */
#include "views/InfoRows.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace info_rows {
namespace {

// Wider than the orderRow test of BuildTripRows, which takes only 4 and 5. Kinds 14 and 15 keep
// their order texts and can give the trip its number, but they don't advance the run and are left
// out with one line per trip.
bool IsOrderStopKind(int kind)
{
    return kind == 4 || kind == 5 || kind == 14 || kind == 15;
}

bool IsAuxStopKind(int kind)
{
    return kind == 7 || kind == 13 || kind == 16;
}

std::string Upper(std::string text)
{
    // toupper is undefined for negative values, hence the cast to unsigned char. The text is
    // folded byte by byte, so a character of several bytes isn't folded as a whole.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string FormatNumber(const TTrucksInput& input, int column, float value)
{
    // An empty std::function throws when called, so inputs without a formatter fall back to %g,
    // which keeps six significant digits: 1234567 becomes 1.23457e+06.
    if (input.formatValue)
        return input.formatValue(column, value);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}

// `format` may use one or two %d; printf ignores a surplus argument. The longest use, " (%d -
// %d)", needs at most 28 characters, so the buffer doesn't cut it.
std::string FormatCount(const char* format, int first, int second = 0)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, format, first, second);
    return buffer;
}

// Groups are reused by identifier: a later group of the same identifier only retitles it.
void PutGroup(TInfoSnapshot& snapshot, int id, const std::string& title)
{
    for (TInfoGroup& group : snapshot.groups)
        if (group.id == id) {
            group.title = title;
            return;
        }
    snapshot.groups.push_back({id, title});
}

// The pairs of one label (all pairs for label -1) that the hide options leave on the list.
std::vector<int> ShownPairs(const TTrucksInput& input, int label, const std::vector<int>& labels)
{
    std::vector<int> shown;
    for (int pairIndex = 0; pairIndex < static_cast<int>(input.pairs.size()); ++pairIndex) {
        // With label -1 the labels aren't read at all, which lets callers pass an empty vector.
        if (label >= 0 && labels[pairIndex] != label)
            continue;
        if (!IsPairHidden(input.pairs[pairIndex], pairIndex, input.options))
            shown.push_back(pairIndex);
    }
    return shown;
}

void AddPairRows(const TTrucksInput& input, const std::vector<int>& shown, int group,
                 TInfoSnapshot& snapshot)
{
    const int pairCount = static_cast<int>(input.pairs.size());
    // The range holds the first and last row, both included: three pairs added after five rows
    // give (5, 7). An empty list adds none, as its end would lie before its start. Totals rows are
    // appended later and stay outside the range.
    if (!shown.empty()) {
        const int first = static_cast<int>(snapshot.rows.size());
        snapshot.sortRanges.emplace_back(first, first + static_cast<int>(shown.size()) - 1);
    }
    for (int pairIndex : shown) {
        const TInfoPair& pair = input.pairs[pairIndex];
        TInfoRow row;
        row.texts = pair.texts;
        row.values = pair.values;
        row.numeric = pair.numeric;
        row.textColor = pair.textColor;
        row.backColor = pair.backColor;
        // Images are numbered from 1 in two blocks of pairCount each, the second for pairs that
        // mix order kinds. With 10 pairs, the pair at index 3 gets image 4 or 14.
        row.image = pair.mixesOrderKinds ? pairCount + pairIndex + 1 : pairIndex + 1;
        // The pair's index, not the row's: hidden pairs and grouping make the two differ.
        row.rowData = pairIndex;
        row.group = group;
        snapshot.rows.push_back(std::move(row));
    }
}

void AddTotalsRows(const TTrucksInput& input, const std::vector<int>& shown, int group,
                   uint32_t color, TInfoSnapshot& snapshot)
{
    std::vector<const TInfoPair*> pairs;
    pairs.reserve(shown.size());
    for (int pairIndex : shown)
        pairs.push_back(&input.pairs[pairIndex]);
    // The divisor is the number of shown pairs, those without a value in the column included.
    const std::vector<TColumnStatistics> statistics =
        ComputeStatistics(pairs, input.columnCount, static_cast<int>(shown.size()));

    // The member pointer picks which figure the row shows, so one lambda serves totals, minimum,
    // maximum, mean and deviation.
    auto addRow = [&](const std::string& caption, float TColumnStatistics::*field) {
        TInfoRow row;
        // At least one cell, so that the caption has a place even when there are no columns.
        row.texts.resize(std::max(1, input.columnCount));
        for (int column = 0; column < input.columnCount; ++column)
            if (statistics[column].hasValue)
                row.texts[column] = FormatNumber(input, column, statistics[column].*field);
        // Written after the figures, because the caption takes the first cell even if that column
        // has a figure of its own.
        row.texts[0] = caption;
        row.textColor = color;
        row.group = group;
        snapshot.rows.push_back(std::move(row));
    };
    addRow(input.texts.totalsRow, &TColumnStatistics::total);
    if (!WantsGlobalStatistics(input.options.globalStatistics))
        return;
    addRow(input.texts.minimum, &TColumnStatistics::minimum);
    addRow(input.texts.maximum, &TColumnStatistics::maximum);
    // The row keyed "Median" has always shown the mean.
    addRow(input.texts.median, &TColumnStatistics::mean);
    addRow(input.texts.deviation, &TColumnStatistics::deviation);
}

void AddOutsideRows(const TTrucksInput& input, int group, TInfoSnapshot& snapshot)
{
    const int pairCount = static_cast<int>(input.pairs.size());
    PutGroup(snapshot, group, input.texts.notPlanned);
    // These rows are marked with pairCount + 1 to pairCount + 3, beyond any pair's index: with 10
    // pairs the indexes are 0 to 9 and the marks 11, 12 and 13. Code that uses rowData as a pair
    // index has to test for this first.
    auto addRow = [&](std::string text, uint32_t color, int rowData) {
        TInfoRow row;
        row.texts.resize(std::max(1, input.columnCount));
        row.texts[0] = std::move(text);
        row.textColor = color;
        row.rowData = rowData;
        row.group = group;
        snapshot.rows.push_back(std::move(row));
    };
    addRow(input.texts.deactivated + FormatCount(" (%d)", input.deactivatedOrders),
           kGlobalTotalsColor, pairCount + 1);
    addRow(input.texts.notScheduled + FormatCount(" (%d)", input.notScheduledOrders),
           kGlobalTotalsColor, pairCount + 2);
    // The second number leaves out the deactivated orders: 5 not located, 2 of them deactivated,
    // reads " (5 - 3)".
    addRow(input.texts.notLocated +
               FormatCount(" (%d - %d)", input.notLocatedOrders,
                           input.notLocatedOrders - input.notLocatedDeactivatedOrders),
           input.notLocatedColor, pairCount + 3);
}

} // namespace

bool IsPairHidden(const TInfoPair& pair, int pairIndex, const TTrucksOptions& options)
{
    // A driver with several pairs is listed once, with the pair his record designates.
    if (options.hideRepeatedDrivers && pair.driverPairRow != pairIndex)
        return true;
    // hideDeactivated concerns deactivated pairs only, hideNotWorking concerns them all. Either
    // one just makes the pair a candidate; it is hidden only if it also has no real work, as
    // tested below.
    const bool hideIdle = (pair.deactivated && options.hideDeactivated) || options.hideNotWorking;
    if (!hideIdle)
        return false;
    // Idle means no trips, a single trip of at most one stop, or no unprefixed order. A
    // deactivated pair with two trips and such an order therefore stays listed even with both
    // options on.
    return pair.tripCount == 0 || (pair.tripCount == 1 && pair.firstTripStops <= 1) ||
           !pair.holdsUnprefixedOrder;
}

std::vector<TColumnStatistics> ComputeStatistics(const std::vector<const TInfoPair*>& pairs,
                                                 int columnCount, int rows)
{
    std::vector<TColumnStatistics> statistics(std::max(0, columnCount));
    // Both vectors may be shorter than columnCount; a missing entry counts as no value, the same
    // as a cell not flagged as a number.
    auto valueOf = [](const TInfoPair& pair, int column, float& value) {
        if (column >= static_cast<int>(pair.numeric.size()) || !pair.numeric[column] ||
            column >= static_cast<int>(pair.values.size()))
            return false;
        value = pair.values[column];
        return true;
    };
    for (int column = 0; column < columnCount; ++column) {
        TColumnStatistics& s = statistics[column];
        for (const TInfoPair* pair : pairs) {
            float value = 0;
            if (!valueOf(*pair, column, value))
                continue;
            s.hasValue = true;
            // A minimum below zero is taken as not set yet, so the next value replaces it whatever
            // its size.
            if (value < s.minimum || s.minimum < 0)
                s.minimum = value;
            if (value > s.maximum)
                s.maximum = value;
            // Only positive values enter the total, and through it the mean.
            if (value > 0)
                s.total += value;
        }
        // Also keeps the divisions below from a zero row count. Such a column keeps the default
        // mean and deviation.
        if (!s.hasValue || rows <= 0)
            continue;
        // Divided by the rows, not by the values found: 4, 8 and an empty cell give a total of 12
        // over 3 rows, so the mean is 4.
        s.mean = s.total / static_cast<float>(rows);
        double squares = 0;
        // A second pass is needed because the mean must be known first. Cells without a value add
        // no square but still count in the divisor: 4, 8 and an empty cell around the mean 4 give
        // 16 / 3, a deviation of about 2.31.
        for (const TInfoPair* pair : pairs) {
            float value = 0;
            if (valueOf(*pair, column, value))
                squares += (value - s.mean) * static_cast<double>(value - s.mean);
        }
        s.deviation = squares == 0 ? 0.0f : static_cast<float>(std::sqrt(squares / rows));
    }
    return statistics;
}

bool WantsGlobalStatistics(const std::string& setting)
{
    const std::string upper = Upper(setting);
    // Only "no" and "n", in either case, switch the statistics off; any other text, the empty one
    // too, switches them on.
    return upper != "NO" && upper != "N";
}

TInfoSnapshot BuildTrucksRows(const TTrucksInput& input)
{
    TInfoSnapshot snapshot;
    const int pairCount = static_cast<int>(input.pairs.size());
    int groupId = 0;
    // Two ways to group: by the groupValue read for each pair, which goes first, or by the text of
    // a shown column. A grouping column out of range leaves the list ungrouped.
    const bool grouped = input.groupedByValue ||
                         (input.groupingColumn >= 0 && input.groupingColumn < input.columnCount);
    if (grouped) {
        // Labels in order of first appearance, compared without case.
        std::vector<std::string> labels;
        std::vector<std::string> upperLabels;
        std::vector<int> pairLabels(pairCount, -1);
        // Labels are gathered from hidden pairs too, so a label can end up without rows; the loop
        // below handles that case.
        for (int pairIndex = 0; pairIndex < pairCount; ++pairIndex) {
            const TInfoPair& pair = input.pairs[pairIndex];
            // A pair with no text in the grouping column goes under the empty value, together with
            // the other pairs that have none.
            const std::string value = input.groupedByValue ? pair.groupValue
                                      : input.groupingColumn < static_cast<int>(pair.texts.size())
                                          ? pair.texts[input.groupingColumn]
                                          : std::string();
            std::string label = input.texts.groupingKey + ": " + value;
            const std::string upper = Upper(label);
            // The title keeps the spelling of the first pair: "North" followed by "NORTH" gives
            // one group titled "North". `labels` and `upperLabels` grow together, so an index
            // found in one is valid in the other.
            auto found = std::find(upperLabels.begin(), upperLabels.end(), upper);
            if (found == upperLabels.end()) {
                pairLabels[pairIndex] = static_cast<int>(labels.size());
                labels.push_back(std::move(label));
                upperLabels.push_back(upper);
            } else
                pairLabels[pairIndex] = static_cast<int>(found - upperLabels.begin());
        }
        for (int label = 0; label < static_cast<int>(labels.size()); ++label) {
            PutGroup(snapshot, groupId, labels[label]);
            const std::vector<int> shown = ShownPairs(input, label, pairLabels);
            AddPairRows(input, shown, groupId, snapshot);
            PutGroup(snapshot, groupId + 1, input.texts.totals + ": " + labels[label]);
            // A label without rows leaves its totals group's identifier to the next group.
            if (shown.empty()) {
                // Say the first label has no rows and the second has some: the first takes groups
                // 0 and 1, then the second retitles 1 and puts its totals in 2, and the global
                // totals get 3. Group 0 remains without rows.
                groupId += 1;
                continue;
            }
            AddTotalsRows(input, shown, groupId + 1, kGroupTotalsColor, snapshot);
            groupId += 2;
        }
    } else {
        PutGroup(snapshot, groupId, input.texts.resources);
        // Ungrouped, the identifiers are fixed: 0 for the resources, 1 for the global totals, 2
        // for the orders outside the plan.
        AddPairRows(input, ShownPairs(input, -1, {}), groupId, snapshot);
        groupId += 1;
    }
    PutGroup(snapshot, groupId, input.texts.globalTotals);
    // Computed again over the shown pairs of every label, not summed from the group totals,
    // because means and deviations can't be added up.
    AddTotalsRows(input, ShownPairs(input, -1, {}), groupId, kGlobalTotalsColor, snapshot);
    AddOutsideRows(input, groupId + 1, snapshot);
    return snapshot;
}

TOrdersRows BuildTripRows(const TOrdersInput& input)
{
    TOrdersRows result;
    BuildTripRows(input, result);
    return result;
}

void BuildTripRows(const TOrdersInput& input, TOrdersRows& result)
{
    TInfoSnapshot& snapshot = result.snapshot;
    // The rows of the last refill are written over in place; their texts keep their storage.
    std::vector<TInfoRow> kept = std::move(snapshot.rows);
    // Resets groups and sort ranges as well; the old rows are already out of reach of the reset in
    // `kept`.
    snapshot = TInfoSnapshot();
    result.orders.clear();
    result.tripPositions.clear();
    result.kinds.clear();
    result.stops.clear();
    // Counts the finished rows and is at the same time the next slot of `kept` to write.
    size_t used = 0;
    // Runs on across trips and over hidden stops, so result.stops gives a stop's place, from 0, in
    // the whole sequence of the pair and not its row on the list.
    int stopCounter = -1;
    // Value 1 shortens the trips of any pair, value 2 only those of a fictitious one.
    const bool oneLine = input.options.oneLinePerTrip == 1 ||
                         (input.options.oneLinePerTrip == 2 && input.fictitious);
    for (int position = 0; position < static_cast<int>(input.trips.size()); ++position) {
        const TInfoTrip& trip = input.trips[position];
        int tripNumber = 0;
        // The trip's number is taken from its first order stop that has an assignment. It may
        // still be below 1, and the title then uses the position.
        for (const TInfoStop& stop : trip.stops)
            if (stop.order >= 0 && IsOrderStopKind(stop.kind) &&
                (stop.orderAssigned || stop.assignedTrip >= 0)) {
                tripNumber = stop.assignedTrip;
                break;
            }
        int group = 0;
        // The trips of a fictitious pair share group 0, titled once. Other pairs get one group per
        // trip, numbered from 1.
        if (input.fictitious) {
            if (position == 0)
                PutGroup(snapshot, 0, input.tripsKey);
        } else {
            group = position + 1;
            // Parentheses tell an assigned number from a mere position: the third trip ends in ":
            // (7)" if its orders were assigned to trip 7, otherwise in ": 3".
            PutGroup(snapshot, group,
                     tripNumber >= 1 ? input.tripKey + FormatCount(": (%d)", tripNumber)
                                     : input.tripKey + FormatCount(": %d", position + 1));
        }

        int lastOrder = -1;
        int run = 0;
        for (const TInfoStop& stop : trip.stops) {
            ++stopCounter;
            // The run counter advances over every stop, the hidden ones too.
            const bool orderRow = stop.kind == 4 || stop.kind == 5;
            // The run numbers the consecutive kind 4 and 5 stops of one order from 0. Stops
            // without an order leave it alone, so they don't break an order's run; a different
            // order restarts it.
            if (stop.order >= 0) {
                if (stop.order != lastOrder) {
                    run = 0;
                    lastOrder = stop.order;
                } else if (orderRow)
                    ++run;
            }
            if (input.options.hideAuxStopPoints && IsAuxStopKind(stop.kind))
                continue;
            // Keeps the first kind 5 stop of an order and the kind 4 stop that closes its lines.
            // Three stops of kind 5 and one of kind 4 have runs 0, 1, 2 and 3: the first is shown,
            // and the last too if orderLines is 3. Stops of other kinds are dropped.
            if (oneLine) {
                if (stop.kind == 5 && run != 0)
                    continue;
                if (stop.kind == 4 && run != stop.orderLines)
                    continue;
                if (!orderRow)
                    continue;
            }
            // `used` goes up by one per row and so never passes the size by more than this one
            // slot.
            if (used == kept.size())
                kept.emplace_back();
            // The slot may hold a row of the last refill, so each field that can differ has to be
            // written below, the empty ones too.
            TInfoRow& row = kept[used];
            row.texts = stop.texts;
            // Columns beyond the flags given are left as they are, which is why the size is
            // checked.
            if (!IsOrderStopKind(stop.kind))
                for (size_t column = 0; column < row.texts.size(); ++column)
                    if (column < input.orderStopOnly.size() && input.orderStopOnly[column])
                        row.texts[column].clear();
            row.values.clear();
            row.numeric.clear();
            row.textColor = stop.textColor;
            row.backColor = stop.backColor;
            // Uses the second block of pair images, the one AddPairRows gives to mixed pairs: pair
            // index 3 of 10 gives 14. Stops already served in real time get 0.
            row.image = trip.mixesOrderKinds && orderRow && !stop.servedInRealTime
                            ? input.pairCount + input.pairIndex + 1
                            : 0;
            // The row's own number, which is also its index in kinds, orders, tripPositions and
            // stops; the four must be appended to exactly once per row.
            row.rowData = static_cast<int>(used);
            row.group = group;
            row.tooltip = stop.tooltip;
            ++used;
            result.kinds.push_back(stop.kind);
            result.orders.push_back(stop.order);
            result.tripPositions.push_back(position);
            result.stops.push_back(stopCounter);
        }
    }
    // Cuts off what a longer last refill left behind: 3 rows written over 5 leave 2 old ones at
    // the end.
    kept.resize(used);
    snapshot.rows = std::move(kept);
}

TOrdersRows BuildOutsideRows(const std::vector<TOutsideOrder>& orders, const std::string& title)
{
    TOrdersRows result;
    PutGroup(result.snapshot, 0, title);
    for (const TOutsideOrder& order : orders) {
        TInfoRow row;
        row.texts = order.texts;
        row.backColor = order.backColor;
        // Taken before the row is appended, so it equals the row's own index.
        row.rowData = static_cast<int>(result.snapshot.rows.size());
        result.snapshot.rows.push_back(std::move(row));
        result.kinds.push_back(11);
        result.orders.push_back(order.order);
        // There is no trip or stop to point to; the placeholders keep the vectors as long as the
        // rows. A stop of -1 tells these rows from planned ones, whose counter starts at 0.
        result.tripPositions.push_back(0);
        result.stops.push_back(-1);
    }
    return result;
}

std::string RouteExportFileName(const std::string& plate)
{
    std::string safe = plate;
    for (char& c : safe) {
        // Compared as unsigned: where char is signed, bytes from 0x80 up would be negative, fall
        // below 0x20 and be replaced, spoiling accented letters. A plate "AB/12" gives "Rutas
        // AB_12.csv".
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || byte < 0x20 || byte == 0x7F)
            c = '_';
    }
    return "Rutas " + safe + ".csv";
}

std::string RouteExportLine(const std::vector<std::string>& cells)
{
    std::string line;
    for (size_t index = 0; index < cells.size(); ++index) {
        if (index > 0)
            line += ';';
        const std::string& cell = cells[index];
        // Cells without a separator, quote or line break are written as they are. Others are put
        // in quotes with inner quotes doubled: a;"b" becomes "a;""b""". An empty cell still gets
        // its separator, so columns stay aligned.
        if (cell.find_first_of(";\"\r\n") == std::string::npos) {
            line += cell;
            continue;
        }
        line += '"';
        for (char c : cell) {
            if (c == '"')
                line += '"';
            line += c;
        }
        line += '"';
    }
    return line;
}

bool WriteRouteExport(const std::string& path, const std::vector<TInfoRow>& rows)
{
    // Binary mode writes the '\n' unchanged on each platform; an existing file is replaced.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    for (const TInfoRow& row : rows)
        file << RouteExportLine(row.texts) << '\n';
    // Closed before the test because closing flushes the buffer; a full disk may show only then,
    // and the destructor would swallow the error.
    file.close();
    return !file.fail();
}

} // namespace info_rows
