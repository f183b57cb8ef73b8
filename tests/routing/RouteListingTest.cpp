/*
 * Checks the way from planned stops to a route that is listed, drawn or exported.
 * CRouteCalculation hands the stations to the routing, then passes the resulting steps to the view
 * and the map, or to a record sink when an export is given; the totals reach the view in both
 * cases. Scripted and recording fakes stand in for these partners, so a test can compare the order
 * of map calls and the exact texts. The last test uses the real sink and reads back the file it
 * wrote. Most expected numbers derive from the shared rows and stations, so a change there must be
 * carried into the tests.
 */
#include "routing/RouteListing.h"

#include "KLV/Fetch.h"
#include "RouteFakes.h"
#include "TempFolder.h"
#include "routing/Routing.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

// Times are OLE dates, counted in days, so 0.01 is 14.4 minutes. The 5.256 makes rounding to two
// decimals visible, and the third part of the last point must be ignored.
TItinerary ThreeRows()
{
    const double start = trv::OleDate(2026, 3, 4, 8, 5, 9).GetValue();
    return {{start, 0.0, "100,200"},
            {start + 0.01, 5.256, "150,260"},
            {start + 0.02, 9.5, "200,300,7"}};
}

// Two stations are the least that gets calculated; one alone is turned away before the routing is
// asked.
const std::vector<TRouteStation> kStations = {{"A", 2.123456, 41.5}, {"B", 2.2, 41.6}};

} // namespace

TEST(RouteListingTest, WideningBoxesAndOnePointRoutes)
{
    // In the first case the left edge moves by 20, a fifth of the width 100, and the right edge by
    // 24, a fifth of the 120 that the width has then become. The same holds for top and bottom. A
    // box of one point has no width to take a fifth of and stays as it is. In the last case the
    // width is 4294967294, beyond int, and the edges stop at the int limits.
    struct Case
    {
        TRouteBox box;
        TRouteBox widened;
    } cases[] = {
        {{0, 100, 100, 0}, {-20, 120, 124, -24}},
        {{50, 7, 50, 7}, {50, 7, 50, 7}},
        // Differences past int range must neither overflow nor wrap.
        {{-2147483647, 2147483647, 2147483647, -2147483647}, {INT_MIN, INT_MAX, INT_MAX, INT_MIN}},
    };
    for (const Case& c : cases) {
        const TRouteBox w = c.box.Widened();
        EXPECT_EQ(w.left, c.widened.left);
        EXPECT_EQ(w.top, c.widened.top);
        EXPECT_EQ(w.right, c.widened.right);
        EXPECT_EQ(w.bottom, c.widened.bottom);
    }
    EXPECT_TRUE(TRouteBox{}.IsEmpty());
}

TEST(RouteListingTest, StepTextsAndPoints)
{
    struct Case
    {
        const char* text;
        int x, y;
    } points[] = {
        {"100,200", 100, 200}, {"-5,+7,9", -5, 7}, {"abc", 0, 0}, {"12x,3.9", 12, 3}, {"", 0, 0}};
    for (const Case& c : points) {
        // Both start at 1 so that an expected 0 proves that StepPoint wrote it, even for text
        // without a number.
        int x = 1, y = 1;
        StepPoint(c.text, x, y);
        EXPECT_EQ(x, c.x) << c.text;
        EXPECT_EQ(y, c.y) << c.text;
    }
    TRouteStep step;
    step.time = trv::OleDate(2026, 3, 4, 8, 5, 9);
    step.km = 1.005;
    step.compass = 270;
    const auto texts = StepTexts(step);
    EXPECT_EQ(texts[3], "04-03-2026 08:05:09");
    EXPECT_EQ(texts[7], "270");
    // An invalid date gives -1 for each of its six parts, and the separators stay, hence the
    // doubled dashes.
    EXPECT_EQ(StepTimeText(trv::OleDate::Invalid()), "-1--1--1 -1:-1:-1");
    EXPECT_EQ(RouteDistanceText(12.3456f), "12.346");
    // 125 minutes are 2 hours and 5 minutes; the plain count follows in brackets.
    EXPECT_EQ(RouteTimeText(125), "02:05 (125)");
}

TEST(RouteListingTest, PlanStationsKeepOnlyDrivenStopsAndChainTrips)
{
    const std::vector<std::vector<TPlanStop>> trips = {
        {{1, 1.0, 1.0, "depot"}, {6, 9.0, 9.0, "rest"}, {4, 2.0, 2.0, "shop"}},
        {{14, 3.0, 3.0, "platform"}, {7, 9.0, 9.0, "return"}, {15, 4.123456, 4.0, ""}}};
    // Each name ends with a semicolon so that a station without a name still shows, as the last
    // one of the joined trips does.
    auto names = [](const std::vector<TRouteStation>& stations) {
        std::string all;
        for (const TRouteStation& s : stations)
            all += s.name + ";";
        return all;
    };
    EXPECT_EQ(names(StationsFromTrips(trips, 0)), "depot;shop;");
    // A trip index of -1 joins the stations of all trips in order; 0 or higher picks one trip.
    EXPECT_EQ(names(StationsFromTrips(trips, -1)), "depot;shop;platform;;");
    EXPECT_DOUBLE_EQ(StationsFromTrips(trips, 1)[1].longitude, 4.123456);
    for (int type = 0; type < 20; ++type)
        EXPECT_EQ(IsRouteStationStop(type), (type >= 1 && type <= 5) || type == 14 || type == 15)
            << type;
}

TEST(RouteListingTest, CalculationListsDrawsAndTotals)
{
    ScriptedRouting routing;
    routing.itinerary = ThreeRows();
    RecordingView view;
    RecordingMap map;
    CRouteCalculation calc(routing, view, &map);

    // A single station makes no route: the result is 0 and the routing is never called.
    EXPECT_EQ(calc.CalcRoute({kStations[0]}, "x"), 0);
    EXPECT_EQ(routing.calls, 0);

    ASSERT_EQ(calc.CalcRoute(kStations, "x"), 1);
    ASSERT_EQ(routing.lastStations.size(), 2u);
    EXPECT_EQ(routing.lastStations[0].x, RoutingPointFromDegrees(2.123456, 41.5).x);
    ASSERT_EQ(view.rows.size(), 3u);
    EXPECT_EQ(view.rows[1][4], "5.26");
    // Column 4 holds the distance so far and column 5 the part since the previous step: 9.5 less
    // 5.256 is 4.244, shown as 4.24.
    EXPECT_EQ(view.rows[2][5], "4.24");
    // The total comes from the routing's own result, not from the last row, which ends at 9.5.
    EXPECT_EQ(view.distance, "12.346");
    EXPECT_EQ(view.time, "02:05 (125)");
    EXPECT_EQ(map.calls, (std::vector<std::string>{"draw", "extent", "refresh0"}));
    // The steps span 100 to 200 across and 200 to 300 upwards. Widened as in the box test, this
    // gives 80 and 224, 176 and 320.
    EXPECT_EQ(map.extent.left, 80);
    EXPECT_EQ(map.extent.top, 320);
    EXPECT_EQ(map.extent.right, 224);
    EXPECT_EQ(map.extent.bottom, 176);
    EXPECT_TRUE(calc.RouteShown());

    // A second calculation first takes the drawn route away.
    map.calls.clear();
    // With one step the extent is a single point, which widening leaves alone, so left and right
    // are both 100.
    routing.itinerary = {ThreeRows()[0]};
    ASSERT_EQ(calc.CalcRoute(kStations, "x"), 1);
    EXPECT_EQ(map.calls,
              (std::vector<std::string>{"remove", "refresh1", "draw", "extent", "refresh0"}));
    EXPECT_EQ(map.extent.left, 100);
    EXPECT_EQ(map.extent.right, 100);
    EXPECT_EQ(map.extent.top, 200);
}

TEST(RouteListingTest, NestedCallReturnsAtOnceAndRouteWithoutStepsLeavesTheMap)
{
    ScriptedRouting routing;
    RecordingView view;
    RecordingMap map;
    CRouteCalculation calc(routing, view, &map);
    int nested = -1;
    // The hook runs while the outer calculation is still waiting for the routing. The nested call
    // must return 1 without a second routing call, which the count of 1 confirms.
    routing.during = [&] { nested = calc.CalcRoute(kStations, "x"); };
    EXPECT_EQ(calc.CalcRoute(kStations, "x"), 1);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(routing.calls, 1);
    EXPECT_FALSE(calc.IsCalculating());
    EXPECT_TRUE(map.calls.empty());
    EXPECT_EQ(view.time, "02:05 (125)");

    routing.during = nullptr;
    routing.succeed = false;
    // Cleared so that the text of the successful run can't hide a failed run that writes totals.
    view.time.clear();
    EXPECT_EQ(calc.CalcRoute(kStations, "x"), 0);
    EXPECT_TRUE(view.time.empty());
}

TEST(RouteListingTest, ExportWritesOneRecordPerStepAndDrawsNothing)
{
    ScriptedRouting routing;
    routing.itinerary = ThreeRows();
    RecordingView view;
    RecordingMap map;
    RecordingSink sink;
    CRouteCalculation calc(routing, view, &map);
    // The sink is passed as a plain pointer, so it has to outlive the calculation that uses it.
    CRouteCalculation::TExport to{&sink, "1234-ABC", 2, trv::OleDate(2026, 3, 4)};
    ASSERT_EQ(calc.CalcRoute(kStations, "x", &to), 1);
    EXPECT_EQ(sink.opened, 1);
    EXPECT_EQ(sink.closed, 1);
    ASSERT_EQ(sink.records.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sink.records[i].stopId, i);
        EXPECT_EQ(sink.records[i].plate, "1234-ABC");
        EXPECT_EQ(sink.records[i].trip, 2);
    }
    EXPECT_EQ(sink.records[0].time, "04-03-2026 08:05:09");
    // The exported distance is rounded like the listed one, from 5.256 to 5.26.
    EXPECT_FLOAT_EQ(sink.records[1].km, 5.26f);
    EXPECT_TRUE(view.rows.empty());
    EXPECT_TRUE(map.calls.empty());
    EXPECT_EQ(view.distance, "12.346");
}

TEST(RouteListingTest, TheDataExchangeEngineWritesOneRoutesLinePerStep)
{
    trv::test::ProgramFolder program;
    // The numbers under [ROUTES] are column positions counted from 1, so ROUTE_STOP_ID=4 is found
    // at index 3 below and ROUTE_STOP_KM=9 at index 8.
    program.Write(
        "Data.ini",
        "[BOOL]\nDEFAULT=1,0\n[TIME]\nDEFAULT=hh:mm\n[DATE]\n"
        "DEFAULT=DD/MM/YYYY\n[DECIMALS]\nDEFAULT=2\n[DEFAULT]\n"
        "DECIMAL_SEP=.\n\n[ROUTES_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\nFILENAME=routes.txt\n\n"
        "[ROUTES]\nROUTE_PLATE=1\nROUTE_TRIP=2\nROUTE_DATE=3\n"
        "ROUTE_STOP_ID=4\nROUTE_STOP_DESCRIPTION=5\nROUTE_STOP_DIRECTION=6\n"
        "ROUTE_STOP_ROUTE=7\nROUTE_STOP_TIME=8\nROUTE_STOP_KM=9\n");
    CFetch::ResetDefinitionFiles();
    ScriptedRouting routing;
    routing.itinerary = ThreeRows();
    RecordingView view;
    std::unique_ptr<RouteRecordSink> sink = MakeFetchRouteSink();
    // Without a map the calculation still runs, as an export draws nothing.
    CRouteCalculation calc(routing, view, nullptr);
    CRouteCalculation::TExport to{sink.get(), "1234-ABC", 1, trv::OleDate(2026, 3, 4)};
    ASSERT_EQ(calc.CalcRoute(kStations, "x", &to), 1);
    // The sink is destroyed before the file is read back. The export settings still hold its old
    // pointer and must not be used after this.
    sink.reset();
    CFetch::ResetDefinitionFiles();

    std::istringstream written(trv::test::ReadFileBytes(program.Path() / "routes.txt"));
    std::vector<std::vector<std::string>> lines;
    for (std::string line; std::getline(written, line);) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ';');)
            fields.push_back(cell);
        lines.push_back(fields);
    }
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i].size(), 9u) << i;
        EXPECT_EQ(lines[i][0], "1234-ABC");
        EXPECT_EQ(lines[i][1], "1");
        EXPECT_EQ(lines[i][3], std::to_string(i));
    }
    // The time arrives as the full step text, although the definitions give hh:mm as the default
    // time format.
    EXPECT_EQ(lines[0][7], "04-03-2026 08:05:09");
    EXPECT_EQ(std::stod(lines[1][8]), 5.26);
}
