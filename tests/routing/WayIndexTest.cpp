/*
 * Checks the index of road ways, from the extract it is read from to the route that has to avoid a
 * closed way. ReadExtractWays turns the extract into entries, CWayIndex answers questions about
 * direction, nearness and rectangles on them, and WriteWayIndex and ReadWayIndex carry them
 * through a text file. WriteClosedExtract copies an extract with closures put in, and its output
 * is read back by the same reader. The last test joins these parts: road data are prepared,
 * closures are stored in the road editor's database, and the next route calculation has to pick
 * them up.
 */
#include "routing/WayIndex.h"

#include "RoadFixture.h"
#include "TempFolder.h"
#include "params/Parameters.h"
#include "routing/RoadData.h"
#include "routing/RoadEditor.h"
#include "routing/RoutingMapAndGuideClient.h"
#include "routing/RoutinoEngine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// A failed read is reported but does not stop the test, which then goes on with whatever ways were
// read.
std::vector<TWayEntry> FixtureWays()
{
    std::ifstream extract(trv::test::RoadFixture::Extract());
    std::vector<TWayEntry> ways;
    EXPECT_TRUE(ReadExtractWays(extract, ways));
    return ways;
}

// Kilometres of the route between two points on the prepared road data of `folder`.
double RouteKm(const std::string& folder, double lon1, double lat1, double lon2, double lat2)
{
    // A new engine is opened for each call, so nothing is carried over from a route calculated on
    // earlier road data.
    RoutinoEngine engine;
    std::string error;
    EXPECT_TRUE(engine.Open(folder, error)) << error;
    double metres = 0.0, units = 0.0;
    EXPECT_TRUE(engine.CalculateSync(
        {RoutingPointFromDegrees(lon1, lat1), RoutingPointFromDegrees(lon2, lat2)}, metres, units,
        error))
        << error;
    return metres / 1000.0;
}

// Along the primary road (41.02 N) across its stretch from 2.04 to 2.05 E; closed, the route
// goes round through the street grid north of it.
constexpr double kWest[] = {2.031, 41.0202};
constexpr double kEast[] = {2.069, 41.0202};
// The stretch from 2.04 to 2.05 E lies between kWest and kEast, so a direct route along the
// primary road has to use this way.
constexpr long long kPrimaryMiddle = 15;
constexpr long long kMotorwayMiddle = 5; // 2.04 to 2.05 E
constexpr long long kOneWayStreet = 27;  // northwards at 2.05 E

} // namespace

TEST(WayIndexTest, TheExtractsRoadsGiveTheirDirectionsAndTheNearestWay)
{
    CWayIndex index;
    index.Assign(FixtureWays());
    struct Case
    {
        int first, second;
        bool described, firstClosed, secondClosed;
    } cases[] = {
        {1, 0, true, false, false},
        {kOneWayStreet, 0, true, false, true},
        {kOneWayStreet, 1, false, false, false}, // a way's segment is its id and 0
        {9999, 0, false, false, false},
    };
    for (const Case& c : cases) {
        // Both flags start as the opposite of what is expected, so Describe has to write them; a
        // call that left them alone would fail.
        bool firstClosed = !c.firstClosed, secondClosed = !c.secondClosed;
        EXPECT_EQ(index.Describe(c.first, c.second, firstClosed, secondClosed), c.described)
            << c.first;
        if (c.described) {
            EXPECT_EQ(firstClosed, c.firstClosed) << c.first;
            EXPECT_EQ(secondClosed, c.secondClosed) << c.first;
        }
    }
    EXPECT_EQ(index.Nearest(2.0452, 41.0001, 50.0), kMotorwayMiddle);
    // The point is 0.0001 degrees, some 8 m, east of the street at 2.05 E, well within the limit
    // of 50.
    EXPECT_EQ(index.Nearest(2.0501, 41.0230, 50.0), kOneWayStreet);
    // No way is near enough, and 0 stands for none.
    EXPECT_EQ(index.Nearest(2.05, 41.075, 50.0), 0);
}

// A rectangle holds the ways lying wholly inside it, edges included; one that crosses its edge
// or has no points is left out.
TEST(WayIndexTest, ARectangleHoldsTheWaysWhollyInsideIt)
{
    CWayIndex index;
    // The ways are assigned out of id order, while the expected lists below are ascending, so
    // Within has to return sorted ids. Way 4 has no points and appears in none of the results.
    index.Assign({{3, true, true, {{2.01, 41.01}, {2.02, 41.02}}},
                  {1, true, true, {{2.02, 41.01}, {2.03, 41.01}, {2.03, 41.03}}},
                  {2, true, false, {{2.015, 41.015}, {2.06, 41.015}}},
                  {4, true, true, {}},
                  {5, true, true, {{2.10, 41.10}, {2.11, 41.10}}}});
    struct Case
    {
        double west, south, east, north;
        // Way 2 runs east to 2.06, so it drops out when the rectangle ends at 2.04 and joins when
        // it ends at 2.07. Way 3 starts at 2.01 and is lost as soon as the western edge moves to
        // 2.011.
        std::vector<long long> ways;
    } cases[] = {
        {2.00, 41.00, 2.04, 41.04, {1, 3}},
        {2.01, 41.01, 2.02, 41.02, {3}}, // on the edges
        {2.00, 41.00, 2.07, 41.04, {1, 2, 3}},
        {2.011, 41.00, 2.07, 41.04, {1, 2}},
        {2.04, 41.04, 2.09, 41.09, {}},
        {2.03, 41.03, 2.00, 41.00, {}}, // west of east: nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(index.Within(c.west, c.south, c.east, c.north), c.ways)
            << c.west << " " << c.east;
}

TEST(WayIndexTest, TheIndexFileReadsBackAndSkipsBadLines)
{
    const std::vector<TWayEntry> ways = FixtureWays();
    // Fixes the size of the fixture, so that the comparison below cannot pass on two empty lists.
    ASSERT_EQ(ways.size(), 40u);
    std::stringstream file;
    WriteWayIndex(file, ways);
    // A line is the id, the two direction flags and the points as pairs of longitude and latitude,
    // with semicolons between the fields. Each line added here breaks one rule of that form.
    file << "x;1;1;2 41\n"   // id not a number
         << "7;2;1;2 41\n"   // direction not 0 or 1
         << "8;1;1;2 41 3\n" // a coordinate without its pair
         << "9;1;1;2 nan\n"  // not a number
         << "10;1;1\n";      // fields missing
    const std::vector<TWayEntry> read = ReadWayIndex(file);
    // Equal sizes mean that all five bad lines were dropped and the good ones before them kept.
    ASSERT_EQ(read.size(), ways.size());
    for (std::size_t i = 0; i < ways.size(); ++i) {
        EXPECT_EQ(read[i].id, ways[i].id);
        EXPECT_EQ(read[i].firstOpen, ways[i].firstOpen);
        EXPECT_EQ(read[i].secondOpen, ways[i].secondOpen);
        ASSERT_EQ(read[i].points.size(), ways[i].points.size()) << ways[i].id;
        // Coordinates pass through text, so a difference of up to 1e-7 degrees, about a
        // centimetre, is allowed.
        EXPECT_NEAR(read[i].points[0].first, ways[i].points[0].first, 1e-7);
    }
}

TEST(WayIndexTest, ClosedWaysAreRetaggedAndTheRestIsCopiedAsItWas)
{
    // Each pair says whether the first and the second direction are closed. The one-way street is
    // open and then closed in the extract; {true, false} turns that round to closed and then open,
    // so a closure replaces the way's own directions and is not added to them.
    const TWayClosures closures = {
        {kMotorwayMiddle, {true, true}}, {kOneWayStreet, {true, false}}, {1, {false, true}}};
    std::ifstream extract(trv::test::RoadFixture::Extract());
    std::ostringstream closed;
    ASSERT_TRUE(WriteClosedExtract(extract, closed, closures));
    std::istringstream copy(closed.str());
    std::vector<TWayEntry> ways;
    // The copy is still a readable extract, so the closures can be checked through the same reader
    // and index as the original.
    ASSERT_TRUE(ReadExtractWays(copy, ways));
    CWayIndex index;
    index.Assign(ways);
    struct Case
    {
        long long way;
        bool firstClosed, secondClosed;
    } cases[] = {{kMotorwayMiddle, true, true},
                 {kOneWayStreet, true, false}, // its own one-way gives way to the closure
                 {1, false, true},
                 {2, false, false}};
    for (const Case& c : cases) {
        bool firstClosed = false, secondClosed = false;
        ASSERT_TRUE(index.Describe(static_cast<int>(c.way), 0, firstClosed, secondClosed));
        EXPECT_EQ(firstClosed, c.firstClosed) << c.way;
        EXPECT_EQ(secondClosed, c.secondClosed) << c.way;
    }
    // Without closures the copy is the extract.
    std::ifstream again(trv::test::RoadFixture::Extract());
    std::ostringstream same;
    ASSERT_TRUE(WriteClosedExtract(again, same, {}));
    std::ifstream original(trv::test::RoadFixture::Extract());
    EXPECT_EQ(same.str(), std::string(std::istreambuf_iterator<char>(original), {}));
    std::istringstream notOsm("<html></html>");
    std::ostringstream out;
    // Input that is not an OSM document is refused, whatever closures are given.
    EXPECT_FALSE(WriteClosedExtract(notOsm, out, closures));
}

TEST(WayIndexTest, AClosureStoredInTheRoadEditorMakesTheNextRouteTakeTheDetour)
{
    trv::test::TempFolder folder;
    const std::string roads = folder.File("roads");
    std::string error;
    ASSERT_TRUE(PrepareRoadData(trv::test::RoadFixture::Extract(), roads, true, error)) << error;
    // The index holds the extract's own directions.
    CWayIndex index;
    ASSERT_TRUE(index.Load(roads));
    // Starting from true, both flags must be set to false by Describe for the next check to hold.
    bool firstClosed = true, secondClosed = true;
    ASSERT_TRUE(index.Describe(kPrimaryMiddle, 0, firstClosed, secondClosed));
    EXPECT_FALSE(firstClosed || secondClosed);
    const double direct = RouteKm(roads, kWest[0], kWest[1], kEast[0], kEast[1]);
    // The end points are about 3.2 km apart in a straight line, so a length below 3.5 km shows
    // that the route stays on the primary road before anything is closed.
    EXPECT_LT(direct, 3.5);

    ResetUserParameters();
    CRoutingMapAndGuide provider;
    ASSERT_TRUE(provider.EspabilaMatriz(roads));
    CRoadEditorDb& store = provider.RoadEditorDb();
    // The provider's store is released and opened again on a file in the temporary folder, so the
    // entries written here stay within this test.
    store.Release();
    ASSERT_TRUE(store.Open(folder.File("closures.sqlite")));
    const long long author = store.AddAuthor(CRoadEditor::kAuthorName, "");
    // Each direction has an entry of its own, so closing the way entirely takes two, both under
    // the author's id from AddAuthor.
    ASSERT_TRUE(store.WriteEntry(static_cast<int>(kPrimaryMiddle), 0, CRoadEditor::kFirstKind, true,
                                 true, author));
    ASSERT_TRUE(store.WriteEntry(static_cast<int>(kPrimaryMiddle), 0, CRoadEditor::kSecondKind,
                                 true, true, author));
    const std::vector<TRoutingPoint> stations = {RoutingPointFromDegrees(kWest[0], kWest[1]),
                                                 RoutingPointFromDegrees(kEast[0], kEast[1])};
    // Nothing between storing the entries and this call rebuilds the road data; the calculation
    // itself has to notice the closures.
    ASSERT_TRUE(provider.CalcRouteAndWait(stations, "ruta")) << provider.LastError();
    EXPECT_GT(provider.m_fRouteKm, direct + 0.8);
    // The road data record which closures they were built with: way 15, closed in both directions.
    EXPECT_EQ(ReadRoadDataInfo(roads).closures, "15:1:1");
    // The way index keeps the extract's own directions; the closure lives in the store.
    ASSERT_TRUE(index.Load(roads));
    ASSERT_TRUE(index.Describe(kPrimaryMiddle, 0, firstClosed, secondClosed));
    EXPECT_FALSE(firstClosed || secondClosed);

    // Released again: the next route is the direct one.
    TRoadSegmentEntry entry;
    // Each pass deletes the entry just described, so the loop ends when the segment has none left.
    // A failed delete ends the test, as the same entry would otherwise be found again and again.
    while (store.DescribeSegment(static_cast<int>(kPrimaryMiddle), 0, author, entry))
        ASSERT_TRUE(store.DeleteEntry(entry.id));
    ASSERT_TRUE(provider.CalcRouteAndWait(stations, "ruta")) << provider.LastError();
    // Being back within 10 m of the first length shows that the closures were taken out of the
    // road data again.
    EXPECT_NEAR(provider.m_fRouteKm, direct, 0.01);
    EXPECT_EQ(ReadRoadDataInfo(roads).closures, "");
}
