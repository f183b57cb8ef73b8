// The map's coordinates, fit, configured extent, plan box and print mapping, without widgets.

#include "views/MapGeometry.h"

#include "ViewsFixture.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

using namespace trv::map;

namespace {

// Each zoom level halves the metres per pixel, so zoom 2 gives a quarter of the zoom 0 constant.
double MetresPerPixelAtZoom(int zoom)
{
    return kZoom0MetresPerPixel / std::pow(2.0, zoom);
}

// Shared edges count as held. Map y grows northwards, so the outer top has to be the larger value
// and the outer bottom the smaller one.
bool Holds(const TMapRect& outer, const TMapRect& inner)
{
    return outer.left <= inner.left && outer.right >= inner.right && outer.top >= inner.top &&
           outer.bottom <= inner.bottom;
}

} // namespace

TEST(MapGeometry, DegreesMapUnitsAndPixelsRoundTripWithinOnePixel)
{
    struct Place
    {
        const char* name;
        double longitude;
        double latitude;
    };
    const Place places[] = {{"Madrid", -3.703799, 40.416775},
                            {"Lisboa", -9.139337, 38.722252},
                            {"Sydney", 151.209296, -33.868820},
                            {"Reykjavik", -21.942400, 64.146600}};
    for (int zoom : {5, 10, 15}) {
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(place.name) + " at zoom " + std::to_string(zoom));
            CMapViewport viewport(800, 600);
            const trv::map::TMapPoint units = GeoToMapUnits({place.longitude, place.latitude});
            // The centre is shifted off the place by a fractional amount, so the round trip does
            // not run through the middle pixel, where an error of scale would not show.
            viewport.SetCentre(units.x + 1234.5, units.y - 987.0);
            viewport.SetMetresPerPixel(MetresPerPixelAtZoom(zoom));
            // This system holds degrees times 100000 as integers, so a step is about 1.1 m of
            // latitude. That is finer than a pixel even at zoom 15, which is why the pixels may
            // differ by one at most further down.
            const int x4 = DegreesToSystem4(place.longitude);
            const int y4 = DegreesToSystem4(place.latitude);
            int mx = 0, my = 0, px = 0, py = 0;
            ASSERT_TRUE(viewport.Convert(kDegrees100000, x4, y4, kMapUnits, mx, my));
            ASSERT_TRUE(viewport.Convert(kMapUnits, mx, my, kPixels, px, py));
            // And back: pixels to degrees, then degrees to pixels again.
            int bx4 = 0, by4 = 0, bpx = 0, bpy = 0;
            ASSERT_TRUE(viewport.Convert(kPixels, px, py, kDegrees100000, bx4, by4));
            ASSERT_TRUE(viewport.Convert(kDegrees100000, bx4, by4, kPixels, bpx, bpy));
            EXPECT_LE(std::abs(bpx - px), 1);
            EXPECT_LE(std::abs(bpy - py), 1);
            // Degrees from pixels land within one pixel's width of the place.
            const double pixelDegrees = MetresPerPixelAtZoom(zoom) / 111319.49;
            // Mercator x is linear in longitude, so a pixel has the same width in degrees at every
            // latitude; the extra 1e-5 is one integer step of the degree system. Latitude is not
            // linear, so the next check inverts its formula directly, without pixels.
            EXPECT_NEAR(bx4 / 100000.0, place.longitude, pixelDegrees + 1e-5);
            EXPECT_NEAR(MapYToLatitude(LatitudeToMapY(place.latitude)), place.latitude, 1e-9);
            int mx2 = 0, my2 = 0;
            ASSERT_TRUE(viewport.Convert(kPixels, px, py, kMapUnits, mx2, my2));
            // Going back from a pixel can lose up to a pixel's width in map units, plus one unit
            // for the conversion to integers.
            EXPECT_LE(std::abs(mx2 - mx), MetresPerPixelAtZoom(zoom) + 1);
            EXPECT_LE(std::abs(my2 - my), MetresPerPixelAtZoom(zoom) + 1);
        }
    }
    // Truncated towards zero, not rounded.
    EXPECT_EQ(DegreesToSystem4(-3.703799), -370379);
    // 4041677.5 loses its half here, where rounding would give 4041678. The negative case above
    // tells truncation from flooring, which would give -370380.
    EXPECT_EQ(DegreesToSystem4(40.416775), 4041677);
    // Unlocated points saturate instead of overflowing.
    EXPECT_EQ(DegreesToSystem4(kNotLocatedCoordinate), INT_MAX);
    int x = 0, y = 0;
    // Convert reports a source system it does not handle through its return value, so callers have
    // to check that before using x and y.
    EXPECT_FALSE(CMapViewport(10, 10).Convert(2, 0, 0, kPixels, x, y));
}

TEST(MapGeometry, TheMapViewDefaultsShowTheIberianPeninsula)
{
    // Left and top make the north-west corner because y grows northwards. The corners are turned
    // back into degrees so that the expected values can be read off an ordinary map.
    const CDoublePoint northWest =
        MapUnitsToGeo(kDefaultMapViewExtent.left, kDefaultMapViewExtent.top);
    const CDoublePoint southEast =
        MapUnitsToGeo(kDefaultMapViewExtent.right, kDefaultMapViewExtent.bottom);
    EXPECT_NEAR(northWest.x, -10.15, 0.05);
    EXPECT_NEAR(northWest.y, 43.9, 0.1);
    EXPECT_NEAR(southEast.x, 4.0, 0.05);
    EXPECT_NEAR(southEast.y, 35.2, 0.1);
}

TEST(MapGeometry, AFitAddsTheMarginsAndTheViewportHoldsThemCentred)
{
    // The left and top margins are a fifth of the original size, and the right and bottom ones a
    // fifth of the size already enlarged: 100 gives 20, then 120 gives 24. The rectangle is
    // therefore not widened evenly.
    EXPECT_EQ(AddFitMargins({0, 100, 100, 0}), (TMapRect{-20, 120, 124, -24}));
    EXPECT_EQ(AddFitMargins({-1000, 500, 1000, -500}), (TMapRect{-1400, 700, 1480, -740}));
    // The asked area is a square of 144 units, so the shorter window side decides the scale and
    // the other side shows more than was asked. The centre is that of the enlarged rectangle, (-20
    // + 124) / 2 = 52, not the 50 of the original.
    for (const auto& [width, height] : {std::pair{400, 300}, {300, 400}, {1, 1}}) {
        CMapViewport viewport(width, height);
        const TMapRect asked = AddFitMargins({0, 100, 100, 0});
        viewport.SetExtent(asked);
        EXPECT_TRUE(Holds(viewport.VisibleArea(), asked)) << width << "x" << height;
        EXPECT_DOUBLE_EQ(viewport.CentreX(), 52.0);
        EXPECT_DOUBLE_EQ(viewport.CentreY(), 48.0);
    }
}

class MapViewExtentTest : public ViewsTest
{
};

TEST_F(MapViewExtentTest, TheConfiguredExtentComesFromConfigThenTheParametersFilePerKey)
{
    struct Case
    {
        const char* name;
        // Null means that the file is not written at all.
        const char* config;
        const char* parameters;
        TMapRect expected;
    };
    const Case cases[] = {
        {"no file", nullptr, nullptr, {-1130419, 5459356, 444813, 4191195}},
        {"Config.ini only",
         "[MapView]\nLeft=-100\nTop=900\nRight=800\nBottom=-50\n",
         nullptr,
         {-100, 900, 800, -50}},
        {"parameters win per key",
         "[MapView]\nLeft=-100\nTop=900\nRight=800\nBottom=-50\n",
         "[MapView]\nTop=777\nBottom=-5\n",
         {-100, 777, 800, -5}},
        {"parameters over the defaults",
         nullptr,
         "[MapView]\nRight=1\n",
         {-1130419, 5459356, 1, 4191195}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files of the previous case must go: the last case has no Config.ini and would otherwise
        // read the one before it instead of the defaults.
        std::filesystem::remove(folder.File("Config.ini"));
        std::filesystem::remove(folder.File("Params.ini"));
        if (c.config)
            folder.Write("Config.ini", c.config);
        if (c.parameters)
            folder.Write("Params.ini", c.parameters);
        // The files change under the same names, so contents cached for one case must not answer
        // the next.
        trv::ClearProfileCache();
        EXPECT_EQ(ReadMapViewExtent(ConfigurationFile(), folder.File("Params.ini")), c.expected);
    }
}

TEST_F(MapViewExtentTest, FitAllWidensTheBoxWithOrdersLinesLoadingPlacesAndBases)
{
    const auto toUnits = [](const CDoublePoint& point) { return GeoToMapUnits(point); };
    // Node index 0 does not keep a customer out of the box; the coordinates are enough.
    const auto place = [](TLocationData& location, double longitude, double latitude) {
        location.coordinates.longitude = longitude;
        location.coordinates.latitude = latitude;
        location.nodeIndex = 0;
        location.reference = 0;
    };
    // Nothing located: the configured extent.
    WriteConfig("[MapView]\nLeft=-10\nTop=20\nRight=30\nBottom=-40\n");
    EXPECT_EQ(CollectPlanBox(toUnits, ConfigurationFile()), (TMapRect{-10, 20, 30, -40}));

    COrder& order = *ModelContext().orders.AddOrder();
    place(order.customer.location, -3.0, 40.0);
    place(order.wareHouse.Edit().location, 2.0, 41.0);
    auto newLine = std::make_unique<COrderLine>();
    place(newLine->customer.location, -8.0, 43.0);
    // The list takes ownership of the line and returns its index, through which the test reaches
    // it again after the move.
    COrderLine& line = *order.lines[order.lines.InsertLine(std::move(newLine))];
    COrder& unlocated = *ModelContext().orders.AddOrder();
    // Only the longitude is set, and such a half-located order must add nothing: 50 degrees would
    // push the right side far east.
    unlocated.customer.location.coordinates.longitude = 50.0;

    const trv::map::TMapPoint customer = GeoToMapUnits({-3.0, 40.0});
    const trv::map::TMapPoint loading = GeoToMapUnits({2.0, 41.0});
    const trv::map::TMapPoint linePlace = GeoToMapUnits({-8.0, 43.0});
    // Only the order's own customer counts so far, so the box shrinks to a point. The loading
    // place and the line's place wait for the parameters below.
    EXPECT_EQ(CollectPlanBox(toUnits, ConfigurationFile()),
              (TMapRect{customer.x, customer.y, customer.x, customer.y}));

    UserParameters().LoadingProblem = 2;
    // The sides come from different points: left and bottom from the customer, right and top from
    // the loading place.
    EXPECT_EQ(CollectPlanBox(toUnits, ConfigurationFile()),
              (TMapRect{customer.x, loading.y, loading.x, customer.y}));

    UserParameters().LoadingProblem = 0;
    UserParameters().CustomerInOrderLines = 1;
    line.customer.location.nodeIndex = 3;
    // The line's customer replaces the order's customer instead of joining it, or the box would
    // reach east to -3 degrees.
    EXPECT_EQ(CollectPlanBox(toUnits, ConfigurationFile()),
              (TMapRect{linePlace.x, linePlace.y, linePlace.x, linePlace.y}));

    // A base alone, and one beyond the guards, which moves no side it would spoil.
    UserParameters().CustomerInOrderLines = 0;
    // With the orders gone, the box can come from the base alone.
    ModelContext().orders.RemoveAllOrders();
    CTruck* truck = Resources().trucks.GetOrAdd("T1");
    truck->base.coordinates.longitude = 1.0;
    truck->base.coordinates.latitude = 39.0;
    int existed = 0;
    // The pair's second member is null, and the truck's base still counts. Its end base has no
    // coordinates and adds nothing.
    Resources().pairs.Add(Resources().lorries.Add(truck, Resources().trailers.GetOrAdd("R1")),
                          nullptr, existed);
    const trv::map::TMapPoint base = GeoToMapUnits({1.0, 39.0});
    EXPECT_EQ(CollectPlanBox(toUnits, ConfigurationFile()),
              (TMapRect{base.x, base.y, base.x, base.y}));
}

TEST(MapGeometry, TheBoxGuardsKeepFarPointsFromTheSidesTheyWouldSpoil)
{
    TMapBox box;
    box.Add({100, 200});
    // The first point set all four sides. This one lies east and south of it, so without the
    // guards it would move right to 20000000 and bottom to -20000000.
    box.Add({20000000, -20000000});
    EXPECT_EQ(box.Rect(), (TMapRect{100, 200, 100, 200}));
    box.Add({-50, -60});
    EXPECT_EQ(box.Rect(), (TMapRect{-50, 200, 100, -60}));
}

TEST(MapGeometry, ThePrintMappingKeepsTheAspectAndTheQuality)
{
    // The longer page side gets the quality value and the shorter follows the device's
    // proportions, truncated: 4960 * 12000 / 7016 = 8483.4 gives 8483.
    struct Case
    {
        const char* name;
        int deviceWidth;
        int deviceHeight;
        int quality;
        TPageWindow expected;
    };
    const Case cases[] = {
        {"portrait A4 at 600 dpi", 4960, 7016, 12000, {8483, 12000}},
        {"landscape A4 at 600 dpi", 7016, 4960, 12000, {12000, 8483}},
        {"square", 1000, 1000, 12000, {12000, 12000}},
        {"another quality", 7016, 4960, 6000, {6000, 4241}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrintPageWindow(c.deviceWidth, c.deviceHeight, c.quality), c.expected) << c.name;

    // A wide map on a portrait page: scaled by the width, centred vertically.
    const CPrintMapping wide(800, 400, {8483, 12000});
    // Asserted, because the lines below dereference the optional that Map returns.
    ASSERT_TRUE(wide.Maps());
    // The scale is 8483 / 800 = 10.6, so the map is 4241 high and leaves (12000 - 4241) / 2 = 3879
    // above it. Its lower edge falls at 3879 + 4241 = 8120.
    EXPECT_EQ(*wide.Map(0, 0), (trv::map::TMapPoint{0, 3879}));
    EXPECT_EQ(*wide.Map(800, 400), (trv::map::TMapPoint{8483, 8120}));
    // A tall map on a landscape page: scaled by the height, centred horizontally.
    const CPrintMapping tall(400, 800, {12000, 8483});
    EXPECT_EQ(*tall.Map(0, 0), (trv::map::TMapPoint{3879, 0}));
    EXPECT_EQ(*tall.Map(400, 800), (trv::map::TMapPoint{8120, 8483}));
    // A map of no size maps nothing instead of dividing by zero.
    EXPECT_FALSE(CPrintMapping(0, 400, {12000, 8483}).Maps());
    EXPECT_FALSE(CPrintMapping(800, 0, {12000, 8483}).Map(1, 1).has_value());
}
