// The map's tiles: a local folder, downloads from a loopback server into the cache, a withheld
// tile, and no connection without a tile key.

#include "LoopbackTileServer.h"
#include "ViewsFixture.h"
#include "views/MapWidget.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <filesystem>
#include <memory>

using namespace trv::map;

namespace {

const QColor kBackground(233, 238, 229);

std::string SolidPng(const QColor& colour)
{
    QImage tile(kTileSize, kTileSize, QImage::Format_RGB32);
    tile.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    return bytes.toStdString();
}

// The whole world at tile zoom 2 in a 300 x 200 window.
void ShowZoom2(MapWidget& map)
{
    map.resize(300, 200);
    map.SetCentre(0, 0);
    map.SetMetresPerPixel(kZoom0MetresPerPixel / 4);
}

QColor CentreColour(MapWidget& map)
{
    return map.grab().toImage().pixelColor(150, 100);
}

class MapTilesTest : public ViewsTest
{
  protected:
    bool WaitForDownloads(MapWidget& map)
    {
        return QTest::qWaitFor([&] { return map.Tiles()->PendingDownloads() == 0; }, 10000);
    }

    // A shown map whose server holds back its answers: painted once, its tiles asked for.
    std::unique_ptr<MapWidget> WithheldMap(LoopbackTileServer& server)
    {
        server.Withhold();
        TTileSettings settings;
        settings.server = server.Template();
        settings.cacheFolder = folder.File("cache");
        auto map = std::make_unique<MapWidget>(settings);
        ShowZoom2(*map);
        map->show();
        EXPECT_EQ(CentreColour(*map), kBackground);
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.Requests() >= 4; }, 10000));
        return map;
    }
};

} // namespace

TEST_F(MapTilesTest, ALocalFolderDrawsWithItsAttribution)
{
    const std::string png = SolidPng(QColor(200, 30, 30));
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            folder.Write("tiles/2/" + std::to_string(x) + "/" + std::to_string(y) + ".png", png);
    WriteConfig("[MapView]\nTileFolder=" + folder.File("tiles") + "\nTileAttribution=Test data\n");
    MapWidget map(TTileSettings::Read(ConfigurationFile()));
    ShowZoom2(map);
    const QImage picture = map.grab().toImage();
    EXPECT_EQ(picture.pixelColor(150, 100), QColor(200, 30, 30));
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(200, 30, 30));
    // The attribution's pale box in the corner.
    EXPECT_GT(picture.pixelColor(298, 198).green(), 150);
}

TEST_F(MapTilesTest, DownloadsFillTheCacheThatServesAfterTheServerStopped)
{
    LoopbackTileServer server(SolidPng(QColor(30, 160, 60)));
    WriteConfig("[MapView]\nTileServer=" + server.Template() + "\n");
    {
        MapWidget map(TTileSettings::Read(ConfigurationFile()));
        ShowZoom2(map);
        EXPECT_EQ(CentreColour(map), kBackground);
        ASSERT_TRUE(WaitForDownloads(map));
        EXPECT_EQ(CentreColour(map), QColor(30, 160, 60));
        EXPECT_GE(server.Requests(), 4);
    }
    const int requests = server.Requests();
    server.Stop();
    const std::string cache = folder.File("desktop/cache/Trevantor/tiles");
    ASSERT_TRUE(std::filesystem::is_directory(cache));

    MapWidget second(TTileSettings::Read(ConfigurationFile()));
    ShowZoom2(second);
    EXPECT_EQ(CentreColour(second), QColor(30, 160, 60));
    EXPECT_EQ(second.Tiles()->PendingDownloads(), 0);
    EXPECT_EQ(server.Requests(), requests);
}

TEST_F(MapTilesTest, AWithheldTileLeavesTheBackgroundUntilItsAnswerArrives)
{
    LoopbackTileServer server(SolidPng(QColor(40, 60, 200)));
    const std::unique_ptr<MapWidget> map = WithheldMap(server);
    EXPECT_GT(map->Tiles()->PendingDownloads(), 0);
    EXPECT_EQ(CentreColour(*map), kBackground);

    server.Release();
    ASSERT_TRUE(WaitForDownloads(*map));
    EXPECT_EQ(CentreColour(*map), QColor(40, 60, 200));
}

// A server that never answers must not hold the closing window: before, its destruction waited
// for the downloads for good.
TEST_F(MapTilesTest, AMapClosesWhileItsServerWithholdsTheTiles)
{
    LoopbackTileServer server(SolidPng(QColor(40, 60, 200)));
    WithheldMap(server).reset();
    // The answers come after the map went: nothing is told to it.
    server.Release();
    server.Stop();
    QTest::qWait(50);
}

TEST_F(MapTilesTest, WithoutATileKeyTheGraticuleIsDrawnAndNoConnectionMade)
{
    LoopbackTileServer server(SolidPng(Qt::black));
    WriteConfig("[MapView]\nLeft=-100\n");
    const TTileSettings settings = TTileSettings::Read(ConfigurationFile());
    EXPECT_FALSE(settings.Enabled());
    MapWidget map(settings);
    ShowZoom2(map);
    const QImage picture = map.grab().toImage();
    QTest::qWait(50);
    EXPECT_EQ(server.Requests(), 0);
    EXPECT_EQ(map.Tiles()->PendingDownloads(), 0);
    int lines = 0;
    for (int x = 0; x < picture.width(); ++x)
        lines += picture.pixelColor(x, 60) != kBackground ? 1 : 0;
    EXPECT_GT(lines, 2);
    EXPECT_LT(lines, 40);

    // The overlay hook draws over the background, after it.
    map.SetOverlay([](QPainter& painter) { painter.fillRect(QRect(0, 0, 10, 10), Qt::black); });
    const QImage overlaid = map.grab().toImage();
    EXPECT_EQ(overlaid.pixelColor(5, 5), QColor(Qt::black));
    EXPECT_EQ(overlaid.pixelColor(150, 60), picture.pixelColor(150, 60));
}
