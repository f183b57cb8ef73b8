#include "routing/RouteListing.h"

#include "routing/Routing.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A provider that answers a scripted itinerary and totals; `during` runs inside the wait, as a
// message pumped there would.
class ScriptedRouting : public CRouting
{
  public:
    TItinerary itinerary;
    bool succeed = true;
    int calls = 0;
    std::vector<TRoutingPoint> lastStations;
    std::function<void()> during;

    int KillAndReleaseEverything(int, bool) override { return 0; }
    void AdviseEvents() override {}
    void UnadviseEvents() override {}
    void PlaceNodes(const std::vector<int>&, const CSchNodesList&) override {}
    void GeoToRouting(double x, double y, int& outX, int& outY) override
    {
        const TRoutingPoint point = RoutingPointFromDegrees(x, y);
        outX = point.x;
        outY = point.y;
    }
    bool CacheNodePoints(const std::vector<int>&, const CSchNodesList&) override { return true; }
    bool SetRouteOptions(int) override { return true; }
    bool CalculaDistanciaSincrona(double, double, double, double, TDistanceCell&) override
    {
        return false;
    }
    void CalcularTramoDosNodos(const std::vector<TRoutingPoint>&, std::vector<TTimedPoint>&, int,
                               int, const std::string&) override
    {
    }
    bool CalculaDistanciaRealParaEuclideas(const std::vector<TRoutingPoint>&, bool, int, int,
                                           int) override
    {
        return false;
    }
    int GetRouteItinerary(int& route, TItinerary& rows) override
    {
        route = 1;
        rows = itinerary;
        return 0;
    }
    bool CalcRouteAndWait(const std::vector<TRoutingPoint>& stations, const std::string&) override
    {
        ++calls;
        lastStations = stations;
        if (during)
            during();
        m_fRouteKm = 12.3456f;
        m_nRouteMinutes = 125;
        return succeed;
    }
    bool CalculateMatrix(int, const std::vector<int>&, CDistancesArray&, const trv::OleDate&, int,
                         int) override
    {
        return false;
    }
    int GetRouteValues(const TItinerary&, std::vector<TRouteLeg>&, std::size_t) override
    {
        return 0;
    }
};

struct RecordingView : RouteView
{
    std::vector<std::array<std::string, kRouteStepColumns>> rows;
    std::string distance, time;
    int cleared = 0;
    void ClearIndications() override { ++cleared; }
    void AddIndication(const std::array<std::string, kRouteStepColumns>& texts) override
    {
        rows.push_back(texts);
    }
    void ShowTotals(const std::string& d, const std::string& t) override
    {
        distance = d;
        time = t;
    }
};

struct RecordingMap : MapRouteSink
{
    std::vector<std::string> calls;
    std::vector<TRoutingPoint> drawn;
    TRouteBox extent;
    void DrawRoute(const std::vector<TRoutingPoint>& points) override
    {
        calls.push_back("draw");
        drawn = points;
    }
    void SetExtent(int l, int t, int r, int b) override
    {
        calls.push_back("extent");
        extent = {l, t, r, b};
    }
    void RemoveRoute() override { calls.push_back("remove"); }
    void Refresh(int mode) override { calls.push_back("refresh" + std::to_string(mode)); }
};

struct RecordingSink : RouteRecordSink
{
    std::vector<TRouteRecord> records;
    int opened = 0, closed = 0;
    bool Open() override { return ++opened, true; }
    void Write(const TRouteRecord& record) override { records.push_back(record); }
    void Close() override { ++closed; }
};

TItinerary ThreeRows()
{
    const double start = trv::OleDate(2026, 3, 4, 8, 5, 9).GetValue();
    return {{start, 0.0, "100,200"},
            {start + 0.01, 5.256, "150,260"},
            {start + 0.02, 9.5, "200,300,7"}};
}

const std::vector<TRouteStation> kStations = {{"A", 2.123456, 41.5}, {"B", 2.2, 41.6}};

} // namespace

TEST(RouteListingTest, WideningBoxesAndOnePointRoutes)
{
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
    EXPECT_EQ(StepTimeText(trv::OleDate::Invalid()), "-1--1--1 -1:-1:-1");
    EXPECT_EQ(RouteDistanceText(12.3456f), "12.346");
    EXPECT_EQ(RouteTimeText(125), "02:05 (125)");
}

TEST(RouteListingTest, PlanStationsKeepOnlyDrivenStopsAndChainTrips)
{
    const std::vector<std::vector<TPlanStop>> trips = {
        {{1, 1.0, 1.0, "depot"}, {6, 9.0, 9.0, "rest"}, {4, 2.0, 2.0, "shop"}},
        {{14, 3.0, 3.0, "platform"}, {7, 9.0, 9.0, "return"}, {15, 4.123456, 4.0, ""}}};
    auto names = [](const std::vector<TRouteStation>& stations) {
        std::string all;
        for (const TRouteStation& s : stations)
            all += s.name + ";";
        return all;
    };
    EXPECT_EQ(names(StationsFromTrips(trips, 0)), "depot;shop;");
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

    EXPECT_EQ(calc.CalcRoute({kStations[0]}, "x"), 0);
    EXPECT_EQ(routing.calls, 0);

    ASSERT_EQ(calc.CalcRoute(kStations, "x"), 1);
    ASSERT_EQ(routing.lastStations.size(), 2u);
    EXPECT_EQ(routing.lastStations[0].x, RoutingPointFromDegrees(2.123456, 41.5).x);
    ASSERT_EQ(view.rows.size(), 3u);
    EXPECT_EQ(view.rows[1][4], "5.26");
    EXPECT_EQ(view.rows[2][5], "4.24");
    EXPECT_EQ(view.distance, "12.346");
    EXPECT_EQ(view.time, "02:05 (125)");
    EXPECT_EQ(map.calls, (std::vector<std::string>{"draw", "extent", "refresh0"}));
    EXPECT_EQ(map.extent.left, 80);
    EXPECT_EQ(map.extent.top, 320);
    EXPECT_EQ(map.extent.right, 224);
    EXPECT_EQ(map.extent.bottom, 176);
    EXPECT_TRUE(calc.RouteShown());

    // A second calculation first takes the drawn route away.
    map.calls.clear();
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
    routing.during = [&] { nested = calc.CalcRoute(kStations, "x"); };
    EXPECT_EQ(calc.CalcRoute(kStations, "x"), 1);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(routing.calls, 1);
    EXPECT_FALSE(calc.IsCalculating());
    EXPECT_TRUE(map.calls.empty());
    EXPECT_EQ(view.time, "02:05 (125)");

    routing.during = nullptr;
    routing.succeed = false;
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
    EXPECT_FLOAT_EQ(sink.records[1].km, 5.26f);
    EXPECT_TRUE(view.rows.empty());
    EXPECT_TRUE(map.calls.empty());
    EXPECT_EQ(view.distance, "12.346");
}
