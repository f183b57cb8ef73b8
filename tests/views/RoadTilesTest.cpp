// The map's background drawn from the program's road data when no tile source is configured:
// which roads a tile holds, what it looks like, the cache, and the sources' precedence.

#include "views/RoadTiles.h"

#include "EvalRoads.h"
#include "ViewsFixture.h"
#include "views/MapWidget.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <sstream>

using namespace trv::map;

namespace {

const QColor kLand(242, 239, 233);

// The tile of zoom `z` holding a point (degrees).
std::pair<int, int> TileOf(int z, double longitude, double latitude)
{
    const double tile = 2.0 * kWorldHalfMetres / (1 << z);
    return {static_cast<int>(std::floor((LongitudeToMapX(longitude) + kWorldHalfMetres) / tile)),
            static_cast<int>(std::floor((kWorldHalfMetres - LatitudeToMapY(latitude)) / tile))};
}

CRoadMap Roads(const std::string& dump)
{
    std::istringstream stream(dump);
    CRoadMap roads;
    std::string error;
    EXPECT_TRUE(roads.ReadDump(stream, error)) << error;
    return roads;
}

// A motorway and a residential street crossing near Monaco.
const std::string kCrossing = R"(<node id='1' lat='43.7300' lon='7.4000' />
<node id='2' lat='43.7300' lon='7.4400' />
<node id='3' lat='43.7200' lon='7.4200' />
<node id='4' lat='43.7400' lon='7.4200' />
<way id='1'>
<nd ref='1' />
<nd ref='2' />
<tag k='highway' v='motorway' />
</way>
<way id='2'>
<nd ref='3' />
<nd ref='4' />
<tag k='highway' v='residential' />
<tag k='name' v='Rue Grimaldi' />
</way>
)";

int CountNotLand(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) != kLand ? 1 : 0;
    return count;
}

} // namespace

class RoadMapBackgroundTest : public ViewsTest
{
};

TEST_F(RoadMapBackgroundTest, ATileHoldsTheRoadsOfItsZoomAndDrawsThem)
{
    const CRoadTileRenderer renderer(Roads(kCrossing));
    ASSERT_EQ(renderer.SegmentCount(), 2);
    struct Case
    {
        int z;
        std::size_t segments;
    };
    // The street shows from zoom 12; the motorway at every zoom.
    for (const Case& c : {Case{8, 1}, Case{11, 1}, Case{12, 2}, Case{16, 2}}) {
        const auto [x, y] = TileOf(c.z, 7.42, 43.73);
        EXPECT_EQ(renderer.SegmentsIn(c.z, x, y).size(), c.segments) << "zoom " << c.z;
    }
    const auto [x, y] = TileOf(16, 7.42, 43.73);
    const std::vector<int> order = renderer.SegmentsIn(16, x, y);
    // The narrower road first, so the motorway is drawn over it.
    EXPECT_GT(order.back(), order.front());
    const QImage tile = renderer.Render(16, x, y);
    EXPECT_EQ(tile.size(), QSize(kTileSize, kTileSize));
    EXPECT_GT(CountNotLand(tile), 2000);
    // A tile far from every road is bare land.
    const auto [farX, farY] = TileOf(16, 2.0, 41.0);
    EXPECT_TRUE(renderer.SegmentsIn(16, farX, farY).empty());
    EXPECT_EQ(CountNotLand(renderer.Render(16, farX, farY)), 0);
}

TEST_F(RoadMapBackgroundTest, ATileSourceWinsOverRoadDataAndWithoutBothTheGraticuleStays)
{
    folder.Write("roads/segments.mem", "x");
    WriteConfig("[MapView]\nTileFolder=" + folder.File("tiles") +
                "\n[Configuration]\nNodeGraphPath=" + folder.File("roads") + "\n");
    EXPECT_TRUE(TTileSettings::Read(ConfigurationFile()).roadData.empty());

    WriteConfig("[Configuration]\nNodeGraphPath=" + folder.File("roads") + "\n");
    const TTileSettings roads = TTileSettings::Read(ConfigurationFile());
    EXPECT_EQ(roads.roadData, folder.File("roads"));
    EXPECT_EQ(roads.attribution, "\u00a9 OpenStreetMap contributors");
    EXPECT_TRUE(roads.Enabled());

    WriteConfig("[Configuration]\nNodeGraphPath=" + folder.File("none") + "\n");
    EXPECT_FALSE(TTileSettings::Read(ConfigurationFile()).Enabled());
}

// Monaco's prepared roads under the map: the visible tiles list the data's segments, are drawn
// off the window's thread into the cache, and a second map draws from that cache at once.
TEST_F(RoadMapBackgroundTest, MonacosRoadsAreDrawnUnderTheMapAndCached)
{
    // The road-network tools prepare and dump the data.
    trv::test::EnvironmentOverride path("PATH", "/usr/bin:/bin");
    TRV_REQUIRE_EVAL_ROADS();
    WriteConfig("[Configuration]\nNodeGraphPath=" + trv::test::EvalRoads::Folder() + "\n");
    const TTileSettings settings = TTileSettings::Read(ConfigurationFile());
    ASSERT_EQ(settings.roadData, trv::test::EvalRoads::Folder());
    const auto x = [](double longitude) { return static_cast<int>(LongitudeToMapX(longitude)); };
    const auto y = [](double latitude) { return static_cast<int>(LatitudeToMapY(latitude)); };
    const TMapRect monaco{x(7.405), y(43.745), x(7.440), y(43.725)};
    QImage first;
    {
        MapWidget map(settings);
        map.resize(640, 480);
        map.SetExtent(monaco);
        map.show();
        map.grab();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return map.Tiles()->Roads() && map.Tiles()->PendingDownloads() == 0; }, 30000));
        const auto renderer = map.Tiles()->Roads();
        EXPECT_GT(renderer->SegmentCount(), 10000);
        const int z = map.Viewport().TileZoom();
        const auto [column, row] = TileOf(z, 7.4246, 43.7384);
        EXPECT_GT(renderer->SegmentsIn(z, column, row).size(), 50u) << "zoom " << z;
        first = map.grab().toImage();
        EXPECT_GT(CountNotLand(first), first.width() * first.height() / 20);
    }
    ASSERT_TRUE(std::filesystem::is_directory(settings.cacheFolder));

    MapWidget second(settings);
    second.resize(640, 480);
    second.SetExtent(monaco);
    second.show();
    const QImage cached = second.grab().toImage();
    EXPECT_EQ(second.Tiles()->PendingDownloads(), 0);
    EXPECT_EQ(cached, first);
}
