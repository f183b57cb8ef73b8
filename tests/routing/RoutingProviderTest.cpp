/*
 * Tests CRoutingMapAndGuide and the functions around it against a scripted engine, so no road data
 * is needed. A provider test builds a FakeProvider, writes an outcome or itinerary into the fake
 * engine, calls the provider, and then compares the result, the provider's own state such as
 * m_bBusy and LastError, and what reached the sink, the prompt or the trace. The script has to be
 * in place before the call that uses it. The speed and profile tests reset the user parameters
 * first, because those are shared by the whole process.
 */
#include "../KLV/TraceCapture.h"
#include "FakeRoutingEngine.h"
#include "KLV/Folders.h"
#include "KLV/Geodesy.h"
#include "params/Parameters.h"
#include "params/SpeedTable.h"
#include "platform/UserPrompt.h"
#include "routing/RoutingEngine.h"
#include "routing/RoutingMapAndGuideClient.h"
#include "routing/SchNodesList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <utility>

namespace {

// Keeps the messages in order of arrival and counts the clearings apart for both = true and both =
// false, so a test can tell which of the two took place.
class RecordingRouteEvents : public CRouteEvents
{
  public:
    std::vector<std::pair<int, std::intptr_t>> messages;
    int bothCleared = 0;
    int firstCleared = 0;
    void OnRouteMessage(int wParam, std::intptr_t lParam) override
    {
        messages.emplace_back(wParam, lParam);
    }
    void ClearPendingRoutes(bool both) override { ++(both ? bothCleared : firstCleared); }
};

// Matches the text anywhere inside a line. An empty list gives false, so a negative check also
// passes when nothing was traced.
bool Contains(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    });
}

// A ready provider over a fake engine the test scripts.
struct FakeProvider
{
    FakeProvider()
    {
        auto owned = std::make_unique<FakeRoutingEngine>();
        // The raw pointer is taken before the unique_ptr is handed over. The provider then owns
        // the engine, so this pointer is valid only while the provider lives.
        engine = owned.get();
        provider = std::make_unique<CRoutingMapAndGuide>(std::move(owned));
        provider->SetRouteEvents(&events);
        // A constructor cannot use ASSERT, which returns from the function, so a failure here is
        // reported and the test goes on.
        EXPECT_TRUE(provider->EspabilaMatriz("unused"));
    }
    FakeRoutingEngine* engine = nullptr;
    // Declared before provider and therefore destroyed after it: the provider is given a pointer
    // to this sink.
    RecordingRouteEvents events;
    std::unique_ptr<CRoutingMapAndGuide> provider;
    const std::vector<TRoutingPoint> stations{{200000, 4100000}, {210000, 4100000}};
};

// Without road data a route is asked for at every refresh: the trace says so once, as
// information, not an error line every few seconds.
TEST(RoutingProviderTest, CalcRouteWithoutEngineFailsNotBusyAndIsTracedOnce)
{
    TraceCapture trace(2);
    CRoutingMapAndGuide provider(nullptr);
    // Three passes stand for three refreshes: each one must fail, yet the count below has to stay
    // at one.
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_FALSE(
            provider.CalcRoute(CRouting::TIPO_DISTANCIA, {{0, 0}, {1, 1}}, "ruta", true, 0, 100));
    // With no engine, no end event can come to lower the flag, so the failed call itself must not
    // leave it up.
    EXPECT_EQ(provider.m_bBusy.load(), 0);
    const std::vector<std::string> messages = trace.Messages();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& message) {
                                return message.find("pRouteLister es nulo") != std::string::npos;
                            }),
              1);
    const std::string log = trv::test::ReadFileBytes(trv::GetTraceLogPath());
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

TEST(RoutingProviderTest, ListedRouteGivesKmAndMinutes)
{
    FakeProvider fake;
    fake.engine->outcome.metres = 12345.0;
    // The expected 15 shows that minutes are cut, not rounded: 950 s are 15.83 minutes. In the
    // same way 12345 m give 12.345 km.
    fake.engine->outcome.units = 95.0; // 950 s
    EXPECT_TRUE(fake.provider->CalcRouteAndWait(fake.stations, "ruta"));
    EXPECT_FLOAT_EQ(fake.provider->m_fRouteKm, 12.345f);
    EXPECT_EQ(fake.provider->m_nRouteMinutes, 15);
    EXPECT_EQ(fake.provider->m_bBusy.load(), 0);
}

// The fake engine ends each calculation with an error, and the text decides where it goes. A
// number between the bars sends the code to the sink; without bars, or with letters there, the
// whole text goes to the prompt and code 7 is not reported. A cancel reaches neither. In all four
// cases the wait ends, the busy flag drops and the pending routes are cleared once.
TEST(RoutingProviderTest, ErrorEventsEndTheWaitAndReachTheSinkOrThePrompt)
{
    struct Case
    {
        const char* name;
        int code;
        const char* text;
        bool toSink;   // message 7026 with wParam 3 and the code
        bool toPrompt; // the whole text in a message box
    };
    const Case cases[] = {
        {"numeric code", 1002, "Route failed|1002|no route to station 2", true, false},
        {"cancel", RoutingEngine::kCancelCode, "Route cancelled|5|", false, false},
        {"no code between the bars", 7, "Route failed without a code", false, true},
        {"text between the bars", 7, "Route failed|abc|x", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, and before the provider, so the calls it holds belong to this
        // case alone.
        trv::RecordingUserPrompt prompt;
        FakeProvider fake;
        fake.engine->outcome.errorCode = c.code;
        fake.engine->outcome.errorText = c.text;
        EXPECT_FALSE(fake.provider->CalcRouteAndWait(fake.stations, "ruta"));
        EXPECT_EQ(fake.provider->m_bBusy.load(), 0);
        EXPECT_EQ(fake.provider->m_bCancelled.load(), 1);
        EXPECT_EQ(fake.events.bothCleared, 1);
        if (c.toSink) {
            // ASSERT, because the next line would index an empty list if no message had come.
            ASSERT_EQ(fake.events.messages.size(), 1u);
            EXPECT_EQ(fake.events.messages[0], std::make_pair(3, std::intptr_t{c.code}));
            EXPECT_EQ(fake.provider->LastError(), c.code);
        } else {
            EXPECT_TRUE(fake.events.messages.empty());
            EXPECT_EQ(fake.provider->LastError(), -1); // as the calculation set it
        }
        ASSERT_EQ(prompt.calls.size(), c.toPrompt ? 1u : 0u);
        if (c.toPrompt) {
            EXPECT_EQ(prompt.calls[0].text, c.text);
        }
    }
}

// Both a matrix route and a single route exist before the call. The kind picks which of them are
// cancelled, and release decides whether they are given up as well: TIPO_RUTA with release cancels
// and frees only the matrix route, while without release the route is cancelled but MatrixRoute
// keeps its number.
TEST(RoutingProviderTest, KillAndReleaseEverythingTouchesTheRoutesOfItsKind)
{
    struct Case
    {
        int kind;
        bool release;
        bool matrixKept;
        bool singleKept;
        std::vector<int> cancelled; // 1 the matrix route, 2 the single route
    };
    const Case cases[] = {
        {CRouting::TIPO_RUTA, true, false, true, {1}},
        {CRouting::TIPO_DISTANCIA, true, true, false, {2}},
        {CRouting::TIPO_AMBOS, true, false, false, {1, 2}},
        {CRouting::TIPO_RUTA, false, true, true, {1}},
        {CRouting::TIPO_AMBOS, false, true, true, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " release " << c.release);
        FakeProvider fake;
        ASSERT_TRUE(
            fake.provider->CalculaDistanciaRealParaEuclideas(fake.stations, true, 0, 100, 100));
        const int matrix = fake.provider->MatrixRoute();
        // A single route beside it, as a route dialog leaves one.
        ASSERT_TRUE(fake.provider->CalcRoute(CRouting::TIPO_DISTANCIA, fake.stations, "ruta", true,
                                             0, 100));
        // Setting up the two routes may have left entries of its own, so the records are emptied
        // here and hold only what the call under test does.
        fake.engine->cancelled.clear();
        fake.engine->released.clear();
        fake.engine->cancelRoutingCalls = 0;
        EXPECT_EQ(fake.provider->KillAndReleaseEverything(c.kind, c.release), 0);
        EXPECT_EQ(fake.provider->MatrixRoute() != 0, c.matrixKept);
        EXPECT_EQ(fake.provider->m_bCancelled.load(), 1);
        // Route numbers are the engine's business, so they are turned into 1 and 2 before the
        // comparison. Comparing vectors also fixes the order: the matrix route is cancelled first.
        std::vector<int> cancelled;
        for (const int route : fake.engine->cancelled)
            cancelled.push_back(route == matrix ? 1 : 2);
        EXPECT_EQ(cancelled, c.cancelled);
        EXPECT_EQ(fake.engine->released.size(), c.release ? c.cancelled.size() : 0u);
        // One call in total, whether one route or two were cancelled, and with or without release.
        EXPECT_EQ(fake.engine->cancelRoutingCalls, 1);
    }
}

TEST(RoutingProviderTest, WithoutRoadDataTheProviderIsNotReadyAndSaysSoOnce)
{
    TraceCapture trace(1);
    auto owned = std::make_unique<FakeRoutingEngine>();
    // The engine exists but has no data. Both attempts to open must fail, and the second must not
    // add another trace line.
    owned->opened = false;
    CRoutingMapAndGuide provider(std::move(owned));
    EXPECT_FALSE(provider.EspabilaMatriz("/nowhere"));
    EXPECT_FALSE(provider.EspabilaMatriz("/nowhere"));
    EXPECT_FALSE(provider.IsReady());
    const std::vector<std::string> lines = trace.Messages();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("Sin datos de carreteras") != std::string::npos;
                            }),
              1);
    TDistanceCell cell;
    EXPECT_FALSE(provider.CalculaDistanciaSincrona(2.0, 41.0, 2.1, 41.0, cell));
    // The cell shows the failure too: -1 cannot be taken for a travel time, as 0 could.
    EXPECT_EQ(cell.minutes, -1);
}

TEST(RoutingProviderTest, RouteValuesTakeOneLegPerPairOfRows)
{
    FakeProvider fake;
    // Times are days with a fraction, so adding 750.0 / 86400.0 means 750 seconds later.
    const double day = 46000.0;
    // Rows 1-2 a leg of 12 minutes 30 seconds, rows 3-4 one of 61 minutes; row 2 to 3 ignored.
    const TItinerary itinerary = {{day, 0.0, ""},
                                  {day + 750.0 / 86400.0, 10.5, ""},
                                  {day + 1000.0 / 86400.0, 14.0, ""},
                                  {day + 4660.0 / 86400.0, 70.0, ""}};
    std::vector<TRouteLeg> trips;
    // Raised by hand, so that the last check proves that GetRouteValues itself lowers it.
    fake.provider->m_bBusy = 1;
    // Times and kilometres are running totals, so a leg is the difference between its two rows.
    // The first lasts 750 s, cut to 12 minutes; the second runs from 1000 s to 4660 s, which is
    // 3660 s or 61 minutes, over 70 - 14 = 56 km.
    EXPECT_EQ(fake.provider->GetRouteValues(itinerary, trips, 0), 2);
    ASSERT_EQ(trips.size(), 2u);
    EXPECT_FLOAT_EQ(trips[0].km, 10.5f);
    EXPECT_EQ(trips[0].minutes, 12);
    EXPECT_FLOAT_EQ(trips[1].km, 56.0f);
    // An exact number of minutes is the delicate case: a day fraction that falls a hair short must
    // not be cut to 60.
    EXPECT_EQ(trips[1].minutes, 61);
    EXPECT_EQ(fake.provider->m_bBusy.load(), 0);
}

// The itinerary's times serve only as proportions of its last row, spread over the span from 600
// to 660. Row 2 stands at 30 of 120 units, a quarter, so it gets 600 + 60 / 4 = 615, and the last
// row lands on 660.
TEST(RoutingProviderTest, LegBetweenTwoNodesSpreadsItsMinutesOverTheGivenSpan)
{
    struct Case
    {
        const char* name;
        TItinerary rows; // elapsed 10-second units
        std::vector<int> minutes;
    };
    const Case cases[] = {
        {"scaled to the span",
         {{0.0, 0.0, "200000,4100000"},
          {30.0, 1.0, "200500,4100000"},
          {120.0, 4.0, "201000,4100100"}},
         {600, 615, 660}},
        {"total below one unit", {{0.0, 0.0, "1,2"}, {0.5, 0.01, "3,4"}}, {600, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProvider fake;
        fake.engine->itineraries[3] = c.rows;
        std::vector<TTimedPoint> points;
        fake.provider->CalcularTramoDosNodos(fake.stations, points, 600, 660, "tramo");
        std::vector<int> minutes;
        for (const TTimedPoint& point : points)
            minutes.push_back(point.minute);
        // In the second case the total is 0.5 units, too little to scale by, so both points stay
        // at the start of the span, minute 600.
        EXPECT_EQ(minutes, c.minutes);
        EXPECT_EQ(fake.provider->SingleRoute(), 0); // released at the end
        EXPECT_EQ(fake.provider->m_bBusy.load(), 0);
    }
    // The positions are checked apart from the minutes: the text "201000,4100100" of the last row
    // is split into x and y.
    FakeProvider fake;
    fake.engine->itineraries[3] = cases[0].rows;
    std::vector<TTimedPoint> points;
    fake.provider->CalcularTramoDosNodos(fake.stations, points, 600, 660, "tramo");
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[2].x, 201000.0);
    EXPECT_EQ(points[2].y, 4100100.0);
}

TEST(RoutingProviderTest, SpatialOrderKeepsTinyGroupsAndSortsByQuadrant)
{
    // Points by node index.
    const std::vector<TRoutingPoint> points = {{10, 10}, {90, 90}, {90, 10},
                                               {10, 90}, {11, 11}, {50, 50}};
    std::vector<int> ordered;
    SpatialOrder({3}, points, ordered, 0, 0, 100, 100);
    EXPECT_EQ(ordered, std::vector<int>({3}));
    ordered.clear();
    // The box has a side of 1, and its two nodes keep the order given, although node 0 lies lower
    // and further left than node 4.
    SpatialOrder({4, 0}, points, ordered, 10, 10, 11, 11);
    EXPECT_EQ(ordered, std::vector<int>({4, 0}));
    ordered.clear();
    // Lower left, lower right, upper left, upper right; (50,50) sits on both middles.
    SpatialOrder({1, 3, 2, 0, 5}, points, ordered, 0, 0, 100, 100);
    // The middle of the box is 50 in both directions. Node 5 lies exactly on it and counts as
    // lower left, after node 0 as in the input; nodes 2, 3 and 1 follow, one for each remaining
    // quadrant.
    EXPECT_EQ(ordered, std::vector<int>({0, 5, 2, 3, 1}));
}

// A node without coordinates still takes a station, so three nodes give three stations and the
// index of a station remains that of its node. Degrees become hundred-thousandths: 41.02 turns
// into 4102000.
TEST(RoutingProviderTest, PlacedNodesKeepTheirRowsWithoutCoordinates)
{
    FakeProvider fake;
    CSchNodesList nodes;
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{
             {2.0, 41.0}, {kNotLocatedCoordinate, kNotLocatedCoordinate}, {2.1, 41.02}}) {
        CNode* node = nodes.AddNewNode();
        node->x = x;
        node->y = y;
    }
    // Node 2 is not cached: it is converted on the spot.
    ASSERT_TRUE(fake.provider->CacheNodePoints({0, 1}, nodes));
    fake.provider->PlaceNodes({0, 1, 2}, nodes);
    const std::vector<TRoutingPoint>& stations = fake.provider->Stations();
    ASSERT_EQ(stations.size(), 3u);
    EXPECT_EQ(stations[0].x, 200000);
    EXPECT_EQ(stations[2].x, 210000);
    EXPECT_EQ(stations[2].y, 4102000);
    EXPECT_EQ(stations[1].x, std::numeric_limits<int>::min());
}

// Degrees times 100000 must fit in an int, which ends near 21474 degrees. Converting a larger
// value or NaN to int is undefined in C++, so x takes the lowest int instead. Each coordinate is
// judged on its own: y is still 41.5 * 100000 = 4150000.
TEST(RoutingProviderTest, DegreesBeyondTheFixedPointRangeAreAPointOnNoRoad)
{
    for (double degrees : {kNotLocatedCoordinate, 1.0e300, -1.0e300, std::nan("")}) {
        const TRoutingPoint point = RoutingPointFromDegrees(degrees, 41.5);
        EXPECT_EQ(point.x, std::numeric_limits<int>::min()) << degrees;
        EXPECT_EQ(point.y, 4150000) << degrees;
    }
}

TEST(RoutingProviderTest, RouteProfileFollowsSpeedsVehicleTypeAndTollFactor)
{
    ResetUserParameters();
    TSpeedTable table;
    for (const auto& [type, vehicle] :
         std::vector<std::pair<int, std::string>>{{1, "hgv"}, {0, "motorcar"}, {2, "goods"}}) {
        UserParameters().VehicleType = type;
        EXPECT_EQ(MakeRouteProfile(table, UserParameters()).vehicle, vehicle) << type;
    }
    // Zero and negative factors ask to avoid tolls; 1 is already enough to allow them.
    for (const auto& [factor, avoid] :
         std::vector<std::pair<int, bool>>{{0, true}, {-5, true}, {1, false}}) {
        table.tollFactor = factor;
        EXPECT_EQ(MakeRouteProfile(table, UserParameters()).avoidTolls, avoid) << factor;
    }
    // 49 and 50 are the two sides of the switch from shortest to quickest.
    table.shortestFastest = 49;
    EXPECT_FALSE(MakeRouteProfile(table, UserParameters()).quickest);
    table.shortestFastest = 50;
    EXPECT_TRUE(MakeRouteProfile(table, UserParameters()).quickest);
    // Ties the table's positions to the road classes: entry 0 is the motorway and entry 8 the
    // track. Distinct values make a shifted index show up.
    table.speeds[0] = 123;
    table.speeds[8] = 7;
    const TEngineProfile profile = MakeRouteProfile(table, UserParameters());
    EXPECT_EQ(profile.speeds[ROAD_MOTORWAY], 123.0f);
    EXPECT_EQ(profile.speeds[ROAD_TRACK], 7.0f);
    ResetUserParameters();
}

TEST(RoutingProviderTest, PlanSpeedFileDrivesTheRouteAndReadTollsAskNoAvoidance)
{
    TraceCapture trace(1);
    ResetUserParameters();
    FakeProvider fake;
    const std::string planFile = GetTempFolder(1) + "Trevantor.vel";
    std::filesystem::create_directories(GetTempFolder(1));
    TSpeedTable table;
    table.speeds[0] = 77;
    // Used straight from memory, -5 would ask to avoid tolls, as the previous test shows. That
    // avoidTolls is false below proves the factor went through the file.
    table.tollFactor = -5; // read back as 100
    ASSERT_TRUE(WriteSpeedTable(table, planFile));
    // Has to be switched on before the options are set, since it decides which file SpeedFile
    // names.
    fake.provider->SetUsePlanSpeedFile(true);
    EXPECT_EQ(fake.provider->SpeedFile(), planFile);
    ASSERT_TRUE(fake.provider->SetRouteOptions(0));
    ASSERT_FALSE(fake.engine->profiles.empty());
    EXPECT_EQ(fake.engine->profiles.back().speeds[ROAD_MOTORWAY], 77.0f);
    EXPECT_FALSE(fake.engine->profiles.back().avoidTolls);
    EXPECT_FALSE(Contains(trace.Messages(), "peajes"));
    // The temporary folder outlives the test, so the plan file is taken away for later users of
    // that folder.
    std::filesystem::remove(planFile);
}

} // namespace
