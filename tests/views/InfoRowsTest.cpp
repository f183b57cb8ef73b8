// The info panel's rows built from plain plan values: groups, totals, hide rules, trips and the
// route export.

#include "views/InfoRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace info_rows;

namespace {

// Builds a pair of three cells, of which only the last can count as a number. With numeric false
// the distance stays in texts and values but its flag is 0, so totals must skip it. The trip
// fields describe a working pair (one trip of three stops with an unprefixed order), so no hide
// rule based on work drops it unless a test changes them.
TInfoPair Pair(std::string name, std::string depot, float kilometres, bool numeric = true)
{
    TInfoPair pair;
    // std::to_string writes six decimals, so 10 becomes "10.000000". Tests that read the totals'
    // text set formatValue instead of relying on this form.
    pair.texts = {std::move(name), std::move(depot), std::to_string(kilometres)};
    pair.values = {0, 0, kilometres};
    pair.numeric = {0, 0, numeric ? char(1) : char(0)};
    pair.tripCount = 1;
    pair.firstTripStops = 3;
    pair.holdsUnprefixedOrder = true;
    return pair;
}

// The shared plan of three pairs. "North" and "NORTH" differ only in case and are kept apart by
// "south", so grouping by column 1 has to fold case and also gather rows that are not adjacent.
// groupingColumn keeps its default, which the first test relies on as ungrouped.
TTrucksInput ThreePairs()
{
    TTrucksInput input;
    input.columnCount = 3;
    input.pairs = {Pair("T1", "North", 10), Pair("T2", "south", 20), Pair("T3", "NORTH", 30)};
    // Only this pair gets a colour of its own, and only the next one mixes order kinds, so a test
    // can tell whether each attribute reached the right row.
    input.pairs[0].textColor = 0x123456;
    input.pairs[1].mixesOrderKinds = true;
    input.texts.groupingKey = "Depot";
    input.deactivatedOrders = 4;
    input.notScheduledOrders = 5;
    input.notLocatedOrders = 6;
    input.notLocatedDeactivatedOrders = 2;
    input.notLocatedColor = 0x00ABCDEF;
    return input;
}

std::string GroupTitle(const TInfoSnapshot& snapshot, int id)
{
    for (const TInfoGroup& group : snapshot.groups)
        if (group.id == id)
            return group.title;
    return "<none>";
}

// Each row as "group|first cell|row data".
std::vector<std::string> Outline(const TInfoSnapshot& snapshot)
{
    std::vector<std::string> lines;
    // The rows keep their snapshot order, so one comparison checks order, grouping and row data
    // together. at(0) throws on a row without cells, which fails the test rather than reading past
    // the end.
    for (const TInfoRow& row : snapshot.rows)
        lines.push_back(std::to_string(row.group) + "|" + row.texts.at(0) + "|" +
                        std::to_string(row.rowData));
    return lines;
}

TEST(InfoTrucksRows, UngroupedPlanEndsWithTotalsAndTheRowsOutsideThePlan)
{
    const TInfoSnapshot snapshot = BuildTrucksRows(ThreePairs());
    // A pair's row data is its index in the plan and a totals row carries -1. The three rows
    // outside the plan continue after the pair count plus one: with three pairs they are 4, 5 and
    // 6.
    EXPECT_EQ(Outline(snapshot),
              (std::vector<std::string>{"0|T1|0", "0|T2|1", "0|T3|2", "1|Rpt_Totals|-1",
                                        "2|Deactivated (4)|4", "2|NotScheduled (5)|5",
                                        "2|NotLocated (6 - 4)|6"}));
    // Both ends of a sort range are inclusive: rows 0 to 2 are the pairs, and the totals at row 3
    // stay put.
    EXPECT_EQ(snapshot.sortRanges, (std::vector<std::pair<int, int>>{{0, 2}}))
        << "a sort moves the pairs only";
    EXPECT_EQ(GroupTitle(snapshot, 0), "Recursos");
    EXPECT_EQ(GroupTitle(snapshot, 1), "Totales Globales");
    EXPECT_EQ(GroupTitle(snapshot, 2), "No Planificados");

    const std::vector<TInfoRow>& rows = snapshot.rows;
    EXPECT_EQ(rows[0].textColor, 0x123456u);
    // A plain pair's image is its index plus one. A mixed pair adds the pair count to skip the
    // first set, so index 1 of 3 pairs gives 3 + 1 + 1 = 5.
    EXPECT_EQ(rows[0].image, 1);
    EXPECT_EQ(rows[1].image, 3 + 1 + 1) << "mixed trips take the second image set";
    EXPECT_EQ(rows[3].textColor, kGlobalTotalsColor);
    EXPECT_EQ(rows[4].textColor, kGlobalTotalsColor);
    EXPECT_EQ(rows[5].textColor, kGlobalTotalsColor);
    // Of the three rows outside the plan, only the not-located one takes its colour from the
    // input; the other two use the global totals colour.
    EXPECT_EQ(rows[6].textColor, 0x00ABCDEFu);
    for (int outside = 4; outside < 7; ++outside)
        EXPECT_EQ(rows[outside].backColor, kNoBackground);
}

// Each case reshapes the shared plan, then checks the rows, the group list and the totals colours.
// Group identifiers are handed out in sequence: a label takes one, its totals the next, then come
// the global totals and the orders outside the plan.
TEST(InfoTrucksRows, GroupingAsOneTable)
{
    struct Case
    {
        const char* name;
        // 1 is the depot cell, -1 asks for no grouping, and 7 lies beyond the three columns, so it
        // stands for a key that is not shown.
        int groupingColumn;
        int pairCount;
        bool hideSouth; // the south pair does not work and "HideNotWorking" is on
        std::vector<std::string> outline;
        // Identifiers and titles in snapshot order. A group without rows is listed too, such as
        // "Depot: south" when its only pair is hidden.
        std::vector<std::pair<int, std::string>> groups;
    };
    // In the first case T1 and T3 share group 0, titled with the first spelling met, "North". When
    // south is hidden, its label still takes identifier 2 but no totals row follows, so the global
    // totals get 3 instead of 4. Without pairs, a grouped plan starts its totals at 0, while an
    // ungrouped one keeps the empty resources group 0 and starts them at 1.
    const std::vector<Case> cases = {
        {"labels in first-appearance order, case folded",
         1,
         3,
         false,
         {"0|T1|0", "0|T3|2", "1|Rpt_Totals|-1", "2|T2|1", "3|Rpt_Totals|-1", "4|Rpt_Totals|-1",
          "5|Deactivated (4)|4", "5|NotScheduled (5)|5", "5|NotLocated (6 - 4)|6"},
         {{0, "Depot: North"},
          {1, "Totales: Depot: North"},
          {2, "Depot: south"},
          {3, "Totales: Depot: south"},
          {4, "Totales Globales"},
          {5, "No Planificados"}}},
        {"a label without shown pairs leaves its totals identifier to the next group",
         1,
         2,
         true,
         {"0|T1|0", "1|Rpt_Totals|-1", "3|Rpt_Totals|-1", "4|Deactivated (4)|3",
          "4|NotScheduled (5)|4", "4|NotLocated (6 - 4)|5"},
         {{0, "Depot: North"},
          {1, "Totales: Depot: North"},
          {2, "Depot: south"},
          {3, "Totales Globales"},
          {4, "No Planificados"}}},
        {"a key that is not shown gives one resources group",
         7,
         2,
         false,
         {"0|T1|0", "0|T2|1", "1|Rpt_Totals|-1", "2|Deactivated (4)|3", "2|NotScheduled (5)|4",
          "2|NotLocated (6 - 4)|5"},
         {{0, "Recursos"}, {1, "Totales Globales"}, {2, "No Planificados"}}},
        {"no pair, grouped",
         1,
         0,
         false,
         {"0|Rpt_Totals|-1", "1|Deactivated (4)|1", "1|NotScheduled (5)|2",
          "1|NotLocated (6 - 4)|3"},
         {{0, "Totales Globales"}, {1, "No Planificados"}}},
        {"no pair, ungrouped",
         -1,
         0,
         false,
         {"1|Rpt_Totals|-1", "2|Deactivated (4)|1", "2|NotScheduled (5)|2",
          "2|NotLocated (6 - 4)|3"},
         {{0, "Recursos"}, {1, "Totales Globales"}, {2, "No Planificados"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTrucksInput input = ThreePairs();
        // Shrinking keeps the leading pairs, so two pairs means T1 and T2. The row data of the
        // outside rows follows this count: with two pairs they start at 3, even when one of the
        // two is hidden.
        input.pairs.resize(c.pairCount);
        input.groupingColumn = c.groupingColumn;
        if (c.hideSouth) {
            input.options.hideNotWorking = true;
            // Having no trip is enough to count as not working, so the option set above hides this
            // pair while it still counts as part of the plan.
            input.pairs[1].tripCount = 0;
        }
        const TInfoSnapshot snapshot = BuildTrucksRows(input);
        EXPECT_EQ(Outline(snapshot), c.outline);
        std::vector<std::pair<int, std::string>> groups;
        for (const TInfoGroup& group : snapshot.groups)
            groups.emplace_back(group.id, group.title);
        EXPECT_EQ(groups, c.groups);
        for (const TInfoRow& row : snapshot.rows)
            if (row.texts[0] == "Rpt_Totals") {
                // The last group holds the orders outside the plan and the one before it the
                // global totals, hence size minus 2. Totals rows in other groups belong to a
                // single label and take the group colour. The expected list therefore needs at
                // least two entries.
                EXPECT_EQ(row.textColor, row.group == c.groups[c.groups.size() - 2].first
                                             ? kGlobalTotalsColor
                                             : kGroupTotalsColor);
            }
    }
}

// Checks the hide decision on single pairs, without building rows. Each option is tried alone,
// with neighbouring cases on both sides of its limits.
TEST(InfoTrucksRows, HideRulesAsOneTable)
{
    struct Case
    {
        const char* name;
        TTrucksOptions options;
        bool deactivated;
        int tripCount;
        int firstTripStops;
        bool holdsUnprefixedOrder;
        // The row of the pair that the driver is tied to. Under the repeated-drivers option a pair
        // stays visible only when this equals its own row, so -1, no driver, hides it as well.
        int driverPairRow;
        bool hidden;
    };
    TTrucksOptions none;
    TTrucksOptions deactivated;
    deactivated.hideDeactivated = true;
    TTrucksOptions notWorking;
    notWorking.hideNotWorking = true;
    TTrucksOptions repeated;
    repeated.hideRepeatedDrivers = true;
    // The row number passed for the pair under test. It only has to differ from the 2 and -1 used
    // in the cases.
    const int self = 5;
    // The deactivated option hides a deactivated pair only if it has no trips. Not working means
    // no trip, a single trip of fewer than two stops, or no unprefixed order: one trip of two
    // stops stays, while three trips with only prefixed orders go.
    const std::vector<Case> cases = {
        {"no option: idle and deactivated shown", none, true, 0, 0, false, -1, false},
        {"deactivated without trips", deactivated, true, 0, 0, true, self, true},
        {"deactivated with work", deactivated, true, 2, 4, true, self, false},
        {"active without trips, only deactivated hidden", deactivated, false, 0, 0, false, self,
         false},
        {"not working: no trip", notWorking, false, 0, 0, true, self, true},
        {"not working: one trip of one stop", notWorking, false, 1, 1, true, self, true},
        {"not working: one trip of two stops", notWorking, false, 1, 2, true, self, false},
        {"not working: only prefixed orders", notWorking, false, 3, 5, false, self, true},
        {"repeated drivers: own pair", repeated, false, 0, 0, false, self, false},
        {"repeated drivers: another pair's driver", repeated, false, 2, 4, true, 2, true},
        {"repeated drivers: no driver", repeated, false, 2, 4, true, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TInfoPair pair;
        pair.deactivated = c.deactivated;
        pair.tripCount = c.tripCount;
        pair.firstTripStops = c.firstTripStops;
        pair.holdsUnprefixedOrder = c.holdsUnprefixedOrder;
        pair.driverPairRow = c.driverPairRow;
        EXPECT_EQ(IsPairHidden(pair, self, c.options), c.hidden);
    }
}

// Checks the figures under the pairs: first the single totals row with statistics off, then the
// five rows with them on. The value 99 is flagged as not numeric, so it must not reach the sum,
// maximum or median.
TEST(InfoTrucksRows, TotalsAndStatistics)
{
    TTrucksInput input;
    input.columnCount = 4;
    // Column 2 holds 10, 0, 30 and a row without a value; column 3 is numeric in no row.
    input.pairs = {Pair("A", "x", 10), Pair("B", "x", 0), Pair("C", "x", 30),
                   Pair("D", "x", 99, false)};
    // Adds the fourth cell to all three parallel arrays, which have to stay as long as
    // columnCount.
    for (TInfoPair& pair : input.pairs) {
        pair.texts.push_back("n/a");
        pair.values.push_back(0);
        pair.numeric.push_back(0);
    }
    // Fixed four-decimal output makes the totals' text predictable. The column argument is ignored
    // because column 2 is the only one with figures to format.
    input.formatValue = [](int, float value) {
        std::ostringstream out;
        out.precision(4);
        out << std::fixed << value;
        return out.str();
    };
    for (const char* setting : {"no", "N", "No"}) {
        input.options.globalStatistics = setting;
        const TInfoSnapshot snapshot = BuildTrucksRows(input);
        // Four pairs, one totals row and the three outside rows, which appear although no order
        // counts were set. ASSERT ends the test here, before rows[4] is read from a list that may
        // be too short.
        ASSERT_EQ(snapshot.rows.size(), 4u + 1u + 3u) << setting;
        EXPECT_EQ(snapshot.rows[4].texts,
                  (std::vector<std::string>{"Rpt_Totals", "", "40.0000", ""}));
    }

    input.options.globalStatistics = "yes";
    const TInfoSnapshot snapshot = BuildTrucksRows(input);
    ASSERT_EQ(snapshot.rows.size(), 4u + 5u + 3u);
    // Means and deviations divide by all four rows; the deviation sums over the rows with a value.
    const float mean = 40.0f / 4;
    // The mean is 40 / 4 = 10, so the squares are 0 + 100 + 400 = 500 and the deviation is the
    // square root of 500 / 4, about 11.1803. Dividing by the three rows with a value would give a
    // different text.
    const double squares = (10 - mean) * (10 - mean) + mean * mean + (30 - mean) * (30 - mean);
    char deviation[32];
    std::snprintf(deviation, sizeof deviation, "%.4f", std::sqrt(squares / 4));
    // The zero counts as a value, so it is the minimum, and the median of 0, 10 and 30 is 10.
    // Columns without a numeric row stay blank in every statistics row.
    const std::vector<std::vector<std::string>> expected = {
        {"Rpt_Totals", "", "40.0000", ""}, {"Minimum", "", "0.0000", ""},
        {"Maximum", "", "30.0000", ""},    {"Median", "", "10.0000", ""},
        {"Deviation", "", deviation, ""},
    };
    for (size_t index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(snapshot.rows[4 + index].texts, expected[index]);
        EXPECT_EQ(snapshot.rows[4 + index].textColor, kGlobalTotalsColor);
    }
}

// Only "n" and "no", in either case, switch the statistics off. An empty setting leaves them on,
// and "NOT" shows that the whole word is compared, not its beginning.
TEST(InfoTrucksRows, StatisticsSettingIsCaseFolded)
{
    for (const char* off : {"NO", "no", "n", "N"})
        EXPECT_FALSE(WantsGlobalStatistics(off)) << off;
    for (const char* on : {"SI", "yes", "", "NOT"})
        EXPECT_TRUE(WantsGlobalStatistics(on)) << on;
}

// ---- Orders list --------------------------------------------------------------------------

TInfoStop Stop(int kind, int order, std::string text, int lines = 1)
{
    TInfoStop stop;
    stop.kind = kind;
    stop.order = order;
    stop.orderLines = lines;
    stop.texts = {std::move(text), "qty"};
    stop.tooltip = "tip";
    return stop;
}

std::vector<std::string> FirstCells(const TOrdersRows& rows)
{
    std::vector<std::string> cells;
    for (const TInfoRow& row : rows.snapshot.rows)
        cells.push_back(row.texts.at(0));
    return cells;
}

// Checks that the rows and the parallel arrays beside them describe the same stops: entry i of
// kinds, orders, tripPositions and stops belongs to row i.
TEST(InfoOrdersRows, TripGroupsAndRowArrays)
{
    TOrdersInput input;
    input.pairIndex = 1;
    input.pairCount = 4;
    // One flag per column: column 1 is filled only on stops with an order, so the depot's "qty"
    // comes out blank.
    input.orderStopOnly = {0, 1};
    TInfoTrip numbered;
    numbered.mixesOrderKinds = true;
    numbered.stops = {Stop(1, -1, "depot"), Stop(5, 7, "collect"), Stop(4, 7, "deliver"),
                      Stop(8, -1, "return")};
    // The trip number sits on the order stops, not on the depot that opens the trip, so the title
    // has to be found beyond the first stop.
    numbered.stops[1].assignedTrip = 3;
    numbered.stops[2].assignedTrip = 3;
    numbered.stops[2].servedInRealTime = true;
    TInfoTrip unnumbered;
    unnumbered.stops = {Stop(4, 8, "deliver")};
    input.trips = {numbered, unnumbered};

    TOrdersRows rows = BuildTripRows(input);
    // An assigned number is shown in parentheses. A trip without one shows its position counted
    // from 1, so the second trip is "Viaje: 2". Group identifiers also count from 1, while
    // tripPositions count from 0.
    EXPECT_EQ(GroupTitle(rows.snapshot, 1), "Viaje: (3)");
    EXPECT_EQ(GroupTitle(rows.snapshot, 2), "Viaje: 2");
    EXPECT_EQ(rows.kinds, (std::vector<int>{1, 5, 4, 8, 4}));
    EXPECT_EQ(rows.orders, (std::vector<int>{-1, 7, 7, -1, 8}));
    EXPECT_EQ(rows.tripPositions, (std::vector<int>{0, 0, 0, 0, 1}));
    // Stop numbers run on across trips: the second trip's only stop is 4, not 0.
    EXPECT_EQ(rows.stops, (std::vector<int>{0, 1, 2, 3, 4}));
    const std::vector<TInfoRow>& r = rows.snapshot.rows;
    EXPECT_EQ(r[0].texts[1], "") << "order-stop-only column on a depot";
    EXPECT_EQ(r[1].texts[1], "qty");
    // The second image set starts after the pair count: 4 pairs, pair index 1, plus one gives 6. A
    // stop served in real time, or one in an unmixed trip, gets image 0.
    EXPECT_EQ(r[1].image, 4 + 1 + 1) << "mixed trip, collection not served in real time";
    EXPECT_EQ(r[2].image, 0) << "served in real time";
    EXPECT_EQ(r[4].image, 0) << "trip not mixed";
    EXPECT_EQ(r[4].group, 2);
    EXPECT_EQ(r[4].tooltip, "tip");

    // A fictitious pair puts all its trips in a single group 0, so the trip titles disappear.
    input.fictitious = true;
    rows = BuildTripRows(input);
    ASSERT_EQ(rows.snapshot.groups.size(), 1u);
    EXPECT_EQ(GroupTitle(rows.snapshot, 0), "Viajes");
    for (const TInfoRow& row : rows.snapshot.rows)
        EXPECT_EQ(row.group, 0);
}

// A refill writes its rows over the last refill's: nothing of a longer, different list stays.
TEST(InfoOrdersRows, RowsWrittenOverTheLastRefillsEqualFreshOnes)
{
    TOrdersInput longer;
    longer.pairCount = 4;
    longer.orderStopOnly = {1, 1};
    TInfoTrip trip;
    trip.mixesOrderKinds = true;
    trip.stops = {Stop(5, 3, "collect"), Stop(4, 3, "deliver"), Stop(5, 4, "collect"),
                  Stop(4, 4, "deliver")};
    for (TInfoStop& stop : trip.stops) {
        stop.textColor = 0x0000FF;
        stop.backColor = 0x00FF00;
        stop.tooltip = "a long tooltip of the last refill's stop";
    }
    longer.trips = {trip, trip, trip};
    TOrdersRows rows = BuildTripRows(longer);
    // The values and flags are set by hand so that the first row certainly holds old numbers for
    // the refill to clear.
    rows.snapshot.rows[0].values = {1.0f, 2.0f};
    rows.snapshot.rows[0].numeric = {1, 1};

    TOrdersInput shorter;
    shorter.pairCount = 4;
    shorter.orderStopOnly = {0, 1};
    TInfoTrip plain;
    plain.stops = {Stop(1, -1, "depot"), Stop(4, 8, "deliver")};
    // An empty tooltip has to replace the old long one; a refill that copied only non-empty
    // tooltips would fail here.
    plain.stops[1].tooltip.clear();
    shorter.trips = {plain};
    shorter.fictitious = true;
    BuildTripRows(shorter, rows);

    const TOrdersRows fresh = BuildTripRows(shorter);
    EXPECT_EQ(rows.kinds, fresh.kinds);
    EXPECT_EQ(rows.orders, fresh.orders);
    EXPECT_EQ(rows.tripPositions, fresh.tripPositions);
    EXPECT_EQ(rows.stops, fresh.stops);
    ASSERT_EQ(rows.snapshot.groups.size(), fresh.snapshot.groups.size());
    EXPECT_EQ(rows.snapshot.groups[0].title, fresh.snapshot.groups[0].title);
    EXPECT_EQ(rows.snapshot.sortRanges, fresh.snapshot.sortRanges);
    // ASSERT guards the loop below, which indexes both lists by the fresh row count. It also
    // catches rows left over from the twelve of the first fill.
    ASSERT_EQ(rows.snapshot.rows.size(), fresh.snapshot.rows.size());
    for (size_t row = 0; row < fresh.snapshot.rows.size(); ++row) {
        SCOPED_TRACE(row);
        const TInfoRow& a = rows.snapshot.rows[row];
        const TInfoRow& b = fresh.snapshot.rows[row];
        EXPECT_EQ(a.texts, b.texts);
        EXPECT_EQ(a.values, b.values);
        EXPECT_EQ(a.numeric, b.numeric);
        EXPECT_EQ(a.textColor, b.textColor);
        EXPECT_EQ(a.backColor, b.backColor);
        EXPECT_EQ(a.image, b.image);
        EXPECT_EQ(a.rowData, b.rowData);
        EXPECT_EQ(a.group, b.group);
        EXPECT_EQ(a.tooltip, b.tooltip);
    }
}

TEST(InfoOrdersRows, OneLinePerTripAndHiddenAuxiliaryStops)
{
    // Order 1 of two lines: collections at counters 0 and 1, a lunch in between (hidden but the
    // counter moves on), deliveries at 2 and 3; order 2 of one line: a load then its delivery.
    TInfoTrip trip;
    trip.stops = {Stop(1, -1, "depot"),  Stop(5, 1, "c1", 2),  Stop(16, 1, "lunch", 2),
                  Stop(5, 1, "c2", 2),   Stop(13, -1, "rest"), Stop(4, 1, "d1", 2),
                  Stop(4, 1, "d2", 2),   Stop(2, 2, "load"),   Stop(7, 2, "wait"),
                  Stop(4, 2, "d-order2")};
    struct Case
    {
        const char* name;
        // 0 shows the stops one by one, 1 reduces the trip to one line per order even on a real
        // pair, and 2 does so only on a fictitious pair.
        int oneLinePerTrip;
        bool fictitious;
        bool hideAux;
        std::vector<std::string> cells;
        std::vector<int> stops; // the stop each row shows, over the whole trip
    };
    // Hiding auxiliary stops drops the lunch, the rest and the wait, but keeps the depot and the
    // load. One line per order keeps the first collection and first delivery of order 1 and only
    // the delivery of order 2. Hidden stops still use up their number, so the remaining rows keep
    // their place in the full trip, as in 0, 1, 3, 5, 6, 7, 9.
    const std::vector<Case> cases = {
        {"every stop",
         0,
         false,
         false,
         {"depot", "c1", "lunch", "c2", "rest", "d1", "d2", "load", "wait", "d-order2"},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"auxiliary stops hidden",
         0,
         false,
         true,
         {"depot", "c1", "c2", "d1", "d2", "load", "d-order2"},
         {0, 1, 3, 5, 6, 7, 9}},
        {"one line per order", 1, false, false, {"c1", "d1", "d-order2"}, {1, 5, 9}},
        {"one line per order, auxiliary hidden",
         1,
         false,
         true,
         {"c1", "d1", "d-order2"},
         {1, 5, 9}},
        {"mode 2 leaves real pairs alone",
         2,
         false,
         true,
         {"depot", "c1", "c2", "d1", "d2", "load", "d-order2"},
         {0, 1, 3, 5, 6, 7, 9}},
        {"mode 2 on a fictitious pair", 2, true, false, {"c1", "d1", "d-order2"}, {1, 5, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOrdersInput input;
        input.trips = {trip};
        input.fictitious = c.fictitious;
        input.options.oneLinePerTrip = c.oneLinePerTrip;
        input.options.hideAuxStopPoints = c.hideAux;
        const TOrdersRows rows = BuildTripRows(input);
        EXPECT_EQ(FirstCells(rows), c.cells);
        EXPECT_EQ(rows.stops, c.stops);
    }
}

// Orders outside the plan have no trip or stop: all rows share kind 11 and trip position 0, and -1
// stands for the stop. The order number is kept, so a row still leads back to its order.
TEST(InfoOrdersRows, OrdersOutsideThePlanAreNotScheduledRows)
{
    const TOrdersRows rows =
        BuildOutsideRows({{12, {"O12"}, 0x112233}, {40, {"O40"}, kNoBackground}}, "NotLocated");
    EXPECT_EQ(GroupTitle(rows.snapshot, 0), "NotLocated");
    EXPECT_EQ(FirstCells(rows), (std::vector<std::string>{"O12", "O40"}));
    EXPECT_EQ(rows.kinds, (std::vector<int>{11, 11}));
    EXPECT_EQ(rows.orders, (std::vector<int>{12, 40}));
    EXPECT_EQ(rows.tripPositions, (std::vector<int>{0, 0}));
    EXPECT_EQ(rows.stops, (std::vector<int>{-1, -1}));
    // The colour given with an order becomes the row's background, while its text keeps the
    // default colour.
    EXPECT_EQ(rows.snapshot.rows[0].backColor, 0x112233);
    EXPECT_EQ(rows.snapshot.rows[0].textColor, info_rows::kDefaultColor);
}

// ---- Route export -------------------------------------------------------------------------

TEST(InfoRouteExport, FileNameAndQuoting)
{
    // The slash and the control characters each become an underscore, so the name stays a single
    // path component.
    EXPECT_EQ(RouteExportFileName("A/B"), "Rutas A_B.csv");
    EXPECT_EQ(RouteExportFileName("12\tX\n"), "Rutas 12_X_.csv");
    // The bytes of a non-ASCII letter are negative where char is signed, so a plain "less than a
    // space" test would wrongly replace them.
    EXPECT_EQ(RouteExportFileName("Ñ-1"), "Rutas Ñ-1.csv") << "UTF-8 bytes kept";

    // A space alone needs no quotes, and an empty last field still leaves its separator at the
    // end. A semicolon, a quote or a line break puts the field in quotes, with inner quotes
    // doubled and the line break kept as it is.
    EXPECT_EQ(RouteExportLine({"a", "b c", ""}), "a;b c;");
    EXPECT_EQ(RouteExportLine({"x;y", "say \"hi\"", "two\nlines"}),
              "\"x;y\";\"say \"\"hi\"\"\";\"two\nlines\"");
}

TEST(InfoRouteExport, WritesOneLinePerRowAndReportsAnUnwritableFolder)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "info_rows_export";
    // Clears what an interrupted earlier run may have left, because the folder name is fixed.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::vector<TInfoRow> rows(2);
    rows[0].texts = {"1", "Madrid"};
    rows[1].texts = {"2", "a;b"};
    const std::filesystem::path file = folder / RouteExportFileName("A/B");
    ASSERT_TRUE(WriteRouteExport(file.string(), rows));
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    // The file holds just the rows, without a heading line, and the last row ends with a line
    // break too.
    EXPECT_EQ(text.str(), "1;Madrid\n2;\"a;b\"\n");

    // The parent folder does not exist and is not created by the export, so the file cannot be
    // opened and the result is false.
    EXPECT_FALSE(WriteRouteExport((folder / "missing" / "x.csv").string(), rows));
    std::filesystem::remove_all(folder);
}

} // namespace
