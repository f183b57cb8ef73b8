/*
 * Runs the real road engine, alone and behind CRoutingMapAndGuide, on the road network of
 * RoadFixture, and compares its results with the library's own router or with sums and ratios that
 * must hold. Provider tests go through ReadyProvider, which resets the user parameters and opens
 * the data; engine tests open a RoutinoEngine themselves before asking it anything. Real positions
 * are written in degrees and pass through RoutingPointFromDegrees where the engine's points are
 * needed. A failure comes back as false, with a code in the event sink or a text in the error
 * string.
 */
#include "routing/RoutinoEngine.h"

#include "../KLV/TraceCapture.h"
#include "ReferenceRouter.h"
#include "RoadFixture.h"
#include "RouteFakes.h"
#include "params/Parameters.h"
#include "params/SpeedTable.h"
#include "routing/RouteListing.h"
#include "routing/RoutingMapAndGuideClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>

// The road-network library keeps or loses small blocks of its own (file names of road data that
// failed to load, search state of a failed route); leaks in our code are still reported.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this hook by its C name, so it must stay outside the unnamed namespace.
    // A leak is dropped when a frame of its allocation stack matches the pattern, here the
    // library's file name.
    return "leak:libroutino.so\n";
}

namespace {

using trv::test::RoadFixture;

// Keeps the messages in order of arrival. Requests to clear pending routes are ignored, as no test
// here looks at them.
class RouteEventsSink : public CRouteEvents
{
  public:
    std::vector<std::pair<int, std::intptr_t>> messages;
    void OnRouteMessage(int wParam, std::intptr_t lParam) override
    {
        messages.emplace_back(wParam, lParam);
    }
    void ClearPendingRoutes(bool) override {}
};

// A provider ready on the fixture with the parameters' defaults.
std::unique_ptr<CRoutingMapAndGuide> ReadyProvider()
{
    // Parameters left behind by an earlier test could change the vehicle and with it the routes,
    // so they are reset before the provider opens.
    ResetUserParameters();
    auto provider = std::make_unique<CRoutingMapAndGuide>();
    // EXPECT, since ASSERT only works in a function that returns void. After a failure here the
    // caller goes on with a provider that is not ready.
    EXPECT_TRUE(provider->EspabilaMatriz(RoadFixture::Folder()));
    return provider;
}

// Both sides must route with the same settings, so the profile is rebuilt here from the provider's
// speed file and the user parameters and handed to the reference router. A profile that differs
// would show up as a wrong distance or time.
TEST(RoutinoEngineTest, SynchronousCellsMatchTheLibrarysRouter)
{
    const std::unique_ptr<CRoutingMapAndGuide> provider = ReadyProvider();
    TSpeedTable table;
    // Gives every entry a speed beforehand, in case the read leaves some of them untouched.
    table.speeds.fill(80);
    ReadSpeedTable(table, provider->SpeedFile());
    const TEngineProfile profile = MakeRouteProfile(table, UserParameters());
    struct Pair
    {
        const char* name;
        double lon1, lat1, lon2, lat2;
    };
    const Pair pairs[] = {
        {"along the motorway", 2.001, 41.0002, 2.099, 41.0002},
        {"motorway to the grid", 2.001, 41.0002, 2.0505, 41.0275},
        {"primary to the southern roads", 2.03, 41.0202, 2.075, 40.9805},
        {"one-way street northwards", 2.0502, 41.021, 2.0502, 41.0245},
        {"one-way street southwards", 2.0502, 41.0245, 2.0502, 41.021},
        {"into the dead end", 2.041, 41.0202, 2.068, 41.038},
    };
    // Filled by name inside the loop: if one of the two one-way rows is renamed, its distance
    // stays 0 and the last comparison loses its meaning.
    double northwards = 0.0;
    double southwards = 0.0;
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.name);
        TDistanceCell cell;
        ASSERT_TRUE(
            provider->CalculaDistanciaSincrona(pair.lon1, pair.lat1, pair.lon2, pair.lat2, cell));
        const trv::test::ReferenceRoute reference = trv::test::RouteByTheLibrarysRouter(
            RoadFixture::Folder(), profile, pair.lon1, pair.lat1, pair.lon2, pair.lat2);
        // Keeps a route that the reference router did not find from counting as a result to
        // compare with.
        ASSERT_GT(reference.km, 0.0);
        EXPECT_NEAR(cell.km, reference.km, 0.01);
        // The router prints minutes to a tenth; ours are whole minutes rounded half up.
        EXPECT_NEAR(cell.minutes, reference.minutes, 0.55);
        if (std::string(pair.name) == "one-way street northwards")
            northwards = cell.km;
        if (std::string(pair.name) == "one-way street southwards")
            southwards = cell.km;
    }
    // The two rows join the same points in opposite directions, about 0.4 km apart in a straight
    // line, so an extra kilometre means the one-way street was respected.
    EXPECT_GT(southwards, northwards + 1.0); // southwards goes round the block
}

// The island has roads of its own but no link to the rest, so both stations are found and the
// search between them is what fails. The failure must end the wait and send exactly one message.
TEST(RoutinoEngineTest, RouteToTheIslandFailsThroughTheErrorEvent)
{
    const std::unique_ptr<CRoutingMapAndGuide> provider = ReadyProvider();
    RouteEventsSink sink;
    provider->SetRouteEvents(&sink);
    const std::vector<TRoutingPoint> stations = {RoutingPointFromDegrees(2.041, 41.0202),
                                                 RoutingPointFromDegrees(2.215, 41.1001)};
    EXPECT_FALSE(provider->CalcRouteAndWait(stations, "ruta"));
    EXPECT_EQ(provider->m_bBusy.load(), 0);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].first, 3);
    EXPECT_EQ(sink.messages[0].second, provider->LastError());
    // Zero is a real error code here, twice leg 0 with nothing added, so it must not be read as
    // success.
    EXPECT_EQ(provider->LastError(), 0); // the first leg's destination

    // The same provider routes again afterwards, and the itinerary has one row per station.
    const std::vector<TRoutingPoint> reachable = {RoutingPointFromDegrees(2.041, 41.0202),
                                                  RoutingPointFromDegrees(2.089, 41.0002)};
    ASSERT_TRUE(provider->CalcRouteAndWait(reachable, "ruta")) << provider->LastError();
    // A loose lower limit: the straight line between the two stations is already about 4.6 km.
    EXPECT_GT(provider->m_fRouteKm, 3.0f);
    int route = 0;
    TItinerary itinerary;
    ASSERT_EQ(provider->GetRouteItinerary(route, itinerary), 0);
    ASSERT_EQ(itinerary.size(), 2u);
    // Kilometres in the itinerary are running totals, so the last row has to match the length of
    // the whole route.
    EXPECT_NEAR(itinerary[1].km, provider->m_fRouteKm, 0.001);
}

// A batch of legs fails with twice the leg plus 1 for its origin: the planner gives up that
// node.
TEST(RoutinoEngineTest, AFailedBatchNamesTheLegAndTheEndAtFault)
{
    const TRoutingPoint west = RoutingPointFromDegrees(2.011, 41.0002);
    const TRoutingPoint east = RoutingPointFromDegrees(2.089, 41.0002);
    const TRoutingPoint island = RoutingPointFromDegrees(2.215, 41.1001);
    const TRoutingPoint offRoad = RoutingPointFromDegrees(2.05, 41.075);
    // Stations are taken in pairs and legs count from 0. West, east, offRoad, east are legs 0 and
    // 1, and the bad origin of leg 1 gives 2 * 1 + 1 = 3. If the stations were chained instead,
    // offRoad would first be met as a destination and the code would be even. In the last case the
    // destination of leg 2 gives 2 * 2 = 4.
    const struct
    {
        const char* name;
        std::vector<TRoutingPoint> stations;
        int code;
    } cases[] = {
        {"first origin off the roads", {offRoad, east}, 1},
        {"second destination unreachable", {west, east, west, island}, 2},
        {"second origin off the roads", {west, east, offRoad, east}, 3},
        {"third destination off the roads", {west, east, east, west, west, offRoad}, 4},
    };
    const std::unique_ptr<CRoutingMapAndGuide> provider = ReadyProvider();
    RouteEventsSink sink;
    provider->SetRouteEvents(&sink);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sink and provider serve all the cases, so old messages are removed first. The sharing
        // also shows that a failed batch does not spoil the next one.
        sink.messages.clear();
        EXPECT_FALSE(provider->CalcRouteAndWait(c.stations, "ruta"));
        ASSERT_EQ(sink.messages.size(), 1u);
        EXPECT_EQ(sink.messages[0].first, CRouteEvents::kRouteFailed);
        EXPECT_EQ(sink.messages[0].second, c.code);
    }
}

// Mode 0 asks only for a road close to the point, mode 1 also for a route to the anchor. The
// island tells them apart: it has a road beside it, so mode 0 accepts it, but no connection, so
// mode 1 refuses it.
TEST(RoutinoEngineTest, PointChecksNeedANearbyRoadAndARouteToTheAnchor)
{
    struct Case
    {
        const char* name;
        double lon, lat;
        int mode;
        bool accepted;
    };
    const Case cases[] = {
        {"beside a street", 2.0452, 41.0251, 0, true},
        {"beside a street", 2.0452, 41.0251, 1, true},
        {"5 km off", 2.05, 41.075, 0, false},
        {"on the island", 2.215, 41.1001, 0, true},
        {"on the island", 2.215, 41.1001, 1, false},
    };
    const std::unique_ptr<CRoutingMapAndGuide> provider = ReadyProvider();
    RoutinoEngine engine;
    std::string error;
    // Opening the data is all these checks need: no profile is set on this engine.
    ASSERT_TRUE(engine.Open(RoadFixture::Folder(), error)) << error;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " mode " << c.mode);
        EXPECT_EQ(engine.CheckPoint(RoutingPointFromDegrees(c.lon, c.lat), c.mode), c.accepted);
    }
    // True means that the node is acceptable. The island node is refused in spite of its nearby
    // road, so this check asks for a connection, as mode 1 does.
    EXPECT_TRUE(provider->CheckAbnormalNode(2.0452, 41.0251, "C1", "Cliente"));
    EXPECT_FALSE(provider->CheckAbnormalNode(2.215, 41.1001, "C2", "Isla"));
}

TEST(RoutinoEngineTest, HalvingTheMotorwaySpeedAboutDoublesAMotorwayLeg)
{
    RoutinoEngine engine;
    std::string error;
    ASSERT_TRUE(engine.Open(RoadFixture::Folder(), error)) << error;
    TEngineProfile profile;
    profile.vehicle = "hgv";
    // The other classes keep 50 in both runs, so a change in time comes from the motorway alone.
    // Going from 80 to 40 should give a ratio of 80 / 40 = 2, as long as the slower route still
    // follows the motorway.
    profile.speeds.fill(50.0f);
    profile.speeds[ROAD_MOTORWAY] = 80.0f;
    const std::vector<TRoutingPoint> leg = {RoutingPointFromDegrees(2.011, 41.0002),
                                            RoutingPointFromDegrees(2.089, 41.0002)};
    double metres = 0.0;
    double fast = 0.0;
    double slow = 0.0;
    ASSERT_TRUE(engine.SetProfile(profile, error)) << error;
    ASSERT_TRUE(engine.CalculateSync(leg, metres, fast, error)) << error;
    profile.speeds[ROAD_MOTORWAY] = 40.0f;
    ASSERT_TRUE(engine.SetProfile(profile, error)) << error;
    ASSERT_TRUE(engine.CalculateSync(leg, metres, slow, error)) << error;
    EXPECT_NEAR(slow / fast, 2.0, 0.1);

    // Each vehicle type's own profile is one the library knows.
    for (const char* vehicle : {"hgv", "motorcar", "goods"}) {
        profile.vehicle = vehicle;
        EXPECT_TRUE(engine.SetProfile(profile, error)) << vehicle << ": " << error;
    }
    // A vehicle the library does not know must be refused when the profile is set, not later when
    // a route is calculated.
    profile.vehicle = "spaceship";
    EXPECT_FALSE(engine.SetProfile(profile, error));
}

// The library overruns its arrays at a route's 100th waypoint (the program's real-distance
// batches hold up to 200 stations) and crashed the program; such a route is made of parts.
TEST(RoutinoEngineTest, ARouteOfMoreStationsThanTheLibraryTakesIsTheSumOfItsLegs)
{
    RoutinoEngine engine;
    std::string error;
    ASSERT_TRUE(engine.Open(RoadFixture::Folder(), error)) << error;
    const TRoutingPoint west = RoutingPointFromDegrees(2.011, 41.0002);
    const TRoutingPoint east = RoutingPointFromDegrees(2.089, 41.0002);
    double there = 0.0, back = 0.0, units = 0.0, thereUnits = 0.0, backUnits = 0.0;
    // Each direction is measured on its own, because the way back need not have the same length or
    // time.
    ASSERT_TRUE(engine.CalculateSync({west, east}, there, thereUnits, error)) << error;
    ASSERT_TRUE(engine.CalculateSync({east, west}, back, backUnits, error)) << error;
    // 99 and 100 lie on either side of the library's limit, 200 is a full batch and 3 is the
    // ordinary case.
    for (const std::size_t count :
         {std::size_t{3}, std::size_t{99}, std::size_t{100}, std::size_t{200}}) {
        SCOPED_TRACE(count);
        std::vector<TRoutingPoint> stations;
        for (std::size_t index = 0; index < count; ++index)
            stations.push_back(index % 2 == 0 ? west : east);
        // Stations alternate, so the legs do too, starting with one from west to east. 100
        // stations have 99 legs, 50 there and 49 back; 99 stations have 49 of each.
        const double legsThere = static_cast<double>(count / 2);
        const double legsBack = static_cast<double>((count - 1) / 2);
        double metres = 0.0;
        ASSERT_TRUE(engine.CalculateSync(stations, metres, units, error)) << error;
        // The margin grows with the number of stations, since each leg can add its own rounding.
        // At 200 stations it is 200 m, still far less than one missing or doubled leg of over 6
        // km.
        EXPECT_NEAR(metres, legsThere * there + legsBack * back, 1.0 * count);
        EXPECT_NEAR(units, legsThere * thereUnits + legsBack * backUnits, 0.1 * count);
    }
}

// An empty folder must give false together with a reason in error. Calculating on the closed
// engine afterwards must also return false, instead of searching data that was never loaded.
TEST(RoutinoEngineTest, MissingRoadDataLeavesTheEngineClosed)
{
    trv::test::TempFolder empty;
    RoutinoEngine engine;
    std::string error;
    EXPECT_FALSE(engine.Open(empty.Path().string(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(engine.IsOpen());
    double metres = 0.0;
    double units = 0.0;
    EXPECT_FALSE(engine.CalculateSync({{0, 0}, {1, 1}}, metres, units, error));
}

} // namespace

TEST(RoutinoEngineTest, ARouteThroughThreeStationsListsItsJunctionsRoadsAndTotals)
{
    const std::unique_ptr<CRoutingMapAndGuide> provider = ReadyProvider();
    RecordingView view;
    // The calculation works on the provider and the view, which are declared before it and so
    // outlive it.
    CRouteCalculation calculation(*provider, view, nullptr);
    // Along the motorway, up into the street grid and back down to the motorway's east end.
    const std::vector<TRouteStation> stations = {
        {"west", 2.001, 41.0002}, {"grid", 2.0505, 41.0275}, {"east", 2.099, 41.0002}};
    ASSERT_EQ(calculation.CalcRoute(stations, "ruta"), 1) << provider->LastError();
    // Also makes the later uses of front() and back() valid, which they would not be on an empty
    // list.
    ASSERT_GE(view.rows.size(), 5u);
    int waypoints = 0;
    // Starts below zero so that the first row, at 0 km, passes the same check as the others. Equal
    // distances are allowed; only a step backwards fails.
    double previousKm = -1.0;
    std::set<std::string> roads;
    for (const auto& row : view.rows) {
        // Cells are texts. Column 4 holds the running kilometres, column 2 the road's name, which
        // may be empty, and column 16 the kind of step, where 9 marks a station.
        const double km = std::stod(row[4]);
        EXPECT_GE(km, previousKm) << row[6];
        previousKm = km;
        waypoints += row[16] == "9";
        if (!row[2].empty())
            roads.insert(row[2]);
    }
    EXPECT_EQ(std::stod(view.rows.front()[4]), 0.0);
    // The start and the end count as well as the stop between them, so three stations give three
    // marks.
    EXPECT_EQ(waypoints, 3);
    // The route starts eastwards along the motorway and turns square into the grid's streets.
    EXPECT_EQ(view.rows.front()[7], "90");
    // Column 15 is the turn in degrees. Either sign will do, as the check is that a square turn is
    // listed, not to which side.
    EXPECT_TRUE(std::any_of(view.rows.begin(), view.rows.end(),
                            [](const auto& row) { return row[15] == "90" || row[15] == "-90"; }));
    EXPECT_TRUE(roads.count("Autopista A1")) << roads.size();
    EXPECT_GE(roads.size(), 3u);
    // The last step ends where the route ends, and the totals are the provider's.
    EXPECT_NEAR(std::stod(view.rows.back()[4]), provider->m_fRouteKm, 0.01);
    // The expected texts come from the shared formatting functions, so this compares the totals
    // and does not tie the test to a way of writing them.
    EXPECT_EQ(view.distance, RouteDistanceText(provider->m_fRouteKm));
    EXPECT_EQ(view.time, RouteTimeText(provider->m_nRouteMinutes));
}

// Results lie above -180 and up to 180, positive for clockwise. From 350 to 10 the difference is
// -340, and adding 360 gives 20; from 10 to 350 it is 340, and taking 360 away gives -20. A half
// turn is 180 from either side: 270 to 90 must not give -180.
TEST(RoutinoEngineTest, TurnsBetweenBearingsTakeTheShortWay)
{
    const int cases[][3] = {{350, 10, 20},  {10, 350, -20}, {90, 0, -90}, {0, 180, 180},
                            {270, 90, 180}, {45, 45, 0},    {0, 359, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(TurnDegrees(c[0], c[1]), c[2]) << c[0] << " to " << c[1];
}
