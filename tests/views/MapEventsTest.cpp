// The map's events through its widgets: the context menu and its entries, the nearest stop, the
// web map's address and the zones drawn with the mouse.

#include "views/MapEvents.h"

#include "ViewsFixture.h"
#include "document/MapZoneTools.h"
#include "model/Trip.h"
#include "model/TruckTrips.h"
#include "params/ParameterFiles.h"
#include "platform/Profile.h"
#include "views/MapGuideView.h"
#include "views/MapViewFrame.h"
#include "views/MapWidget.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>

#include <clocale>
#include <cmath>
#include <deque>

using namespace trv::map;

namespace {

// The view changes `editing` in place through the reference, so tests read the shape being drawn
// directly from here. `nextSteps` counts how often the view moved on after finishing a shape.
class FakeZoneDialog : public ZoneShapeDialog
{
  public:
    bool IsShown() const override { return shown; }
    TZoneShapeEditing& Editing() override { return editing; }
    void DrawSelectedZone(MapShapeCanvas&) override { ++drawnZones; }
    void ShowSetZoneStep() override { ++nextSteps; }

    bool shown = true;
    TZoneShapeEditing editing;
    int drawnZones = 0;
    int nextSteps = 0;
};

// Always shown; `editorShown` alone is switched by the test, and the clicks passed on are kept in
// order.
class FakeRulesDialog : public RuleShapeDialog
{
  public:
    bool IsShown() const override { return true; }
    void DrawSelectedRule(MapShapeCanvas&) override {}
    bool RuleEditorShown() const override { return editorShown; }
    void RuleEditorClick(const CDoublePoint& point) override { clicks.push_back(point); }

    bool editorShown = false;
    std::vector<CDoublePoint> clicks;
};

// Records what the view asks of its frame. Both dialogs are absent until a test points `zones` or
// `rules` at a fake, which the frame does not own.
class FakeFrame : public CMapViewFrame
{
  public:
    bool InfoPaneExists() const override { return true; }
    void MapMousePressed(Qt::MouseButton, const QPoint&) override {}
    void MapMouseReleased(Qt::MouseButton, const QPoint&) override {}
    void MapMouseMoved(Qt::MouseButtons, const QPoint&) override {}
    bool LocatorHasSelection() const override { return locatorSelection; }
    void AssignPointToLocation(const CDoublePoint& point) override { assigned.push_back(point); }
    void OpenWebAddress(const std::string& address) override { opened.push_back(address); }
    ZoneShapeDialog* ZoneDialog() override { return zones; }
    RuleShapeDialog* RulesDialog() override { return rules; }

    bool locatorSelection = false;
    std::vector<CDoublePoint> assigned;
    std::vector<std::string> opened;
    ZoneShapeDialog* zones = nullptr;
    RuleShapeDialog* rules = nullptr;
};

class MapEventsTest : public ViewsTest
{
  protected:
    MapEventsTest()
    {
        view = std::make_unique<CMapGuideView>(nullptr, &frame, TTileSettings{});
        view->resize(400, 300);
        view->show();
        // EXPECT rather than ASSERT, because a constructor cannot use the return that ASSERT
        // makes.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->AdviseMapEvents();
        // Around the equator, one degree on each side.
        view->SetMapExtent(GeoToMapUnits({-2, 1}).x, GeoToMapUnits({-2, 1}).y,
                           GeoToMapUnits({2, -1}).x, GeoToMapUnits({2, -1}).y);
    }

    // Rounds to a whole pixel, so a position read back from the map is only approximate. With 4
    // degrees across 400 pixels a pixel would be 0.01 degrees, which is why the tests allow 0.02.
    QPoint Pixel(double longitude, double latitude)
    {
        return view->GeoToScreen({longitude, latitude});
    }

    // The web map the configuration names.
    void ConfigureWebMap(const std::string& endpoint)
    {
        SchedulerIniFilePath = folder.File("web-map.ini");
        folder.Write("web-map.ini", "[Configuration]\nWebMapUrl=" + endpoint + "\n");
        // Must follow the write: a test may configure the same path twice, and a cached value
        // would hide the second endpoint.
        trv::ClearProfileCache();
    }

    // The zones dialog shown and waiting for a shape.
    void StartDrawingZone()
    {
        // Both parts are needed: the flag says a shape is awaited, and the frame must offer the
        // dialog. The fake counts as shown by default.
        zones.editing.drawingShape = true;
        frame.zones = &zones;
    }

    // Declared before `view`, and so destroyed after it, because the view holds a pointer to this
    // frame.
    FakeFrame frame;
    FakeZoneDialog zones;
    std::unique_ptr<CMapGuideView> view;
};

} // namespace

TEST_F(MapEventsTest, EachMenuHasFreshIdsAndAnEarlierIdDoesNothing)
{
    ConfigureWebMap("http://127.0.0.1:8/");
    QMenu menu;
    view->BuildContextMenu(menu, {10, 10});
    // A copy, so that building the second menu cannot change the ids kept from the first.
    const auto first = view->ContextMenuIds();
    ASSERT_EQ(menu.actions().size(), 5);
    view->BuildContextMenu(menu, Pixel(0, 0));
    const auto second = view->ContextMenuIds();
    for (int first_id : first)
        for (int second_id : second)
            EXPECT_NE(first_id, second_id);
    // Still five entries: building into the same menu replaces the old ones instead of adding to
    // them.
    EXPECT_EQ(menu.actions().size(), 5);

    // The web map entry of the first menu no longer opens anything.
    EXPECT_TRUE(view->RunContextMenuPick(first[CMapGuideView::kWebMap]));
    // The pick returned true for the outdated id as well, so only the recorded addresses tell
    // whether an entry acted.
    EXPECT_TRUE(frame.opened.empty());
    EXPECT_TRUE(view->RunContextMenuPick(second[CMapGuideView::kWebMap]));
    EXPECT_EQ(frame.opened.size(), 1u);
}

// The web map is the configured one; without one the entry opens nothing.
TEST_F(MapEventsTest, TheWebMapEntryOpensTheConfiguredWebMapOnly)
{
    QMenu menu;
    for (const std::string endpoint : {"", "http://127.0.0.1:8/"}) {
        ConfigureWebMap(endpoint);
        view->BuildContextMenu(menu, Pixel(1, 0.5));
        EXPECT_TRUE(view->RunContextMenuPick(view->ContextMenuIds()[CMapGuideView::kWebMap]));
    }
    ASSERT_EQ(frame.opened.size(), 1u);
    // rfind with position 0 tests only the start of the string, so this checks the prefix and
    // leaves the query free.
    EXPECT_EQ(frame.opened[0].rfind("http://127.0.0.1:8/maps?q=", 0), 0u) << frame.opened[0];
}

TEST_F(MapEventsTest, AssigningAPointNeedsTheLocatorsSelectionAndAlwaysAborts)
{
    QMenu menu;
    view->BuildContextMenu(menu, Pixel(0.5, 0.5));
    const int assign = view->ContextMenuIds()[CMapGuideView::kAssignPointToLocation];
    // False comes back with and without a selection, unlike the web map entry, which returns true.
    // The difference between the two cases shows only in `frame.assigned`.
    EXPECT_FALSE(view->RunContextMenuPick(assign));
    EXPECT_TRUE(frame.assigned.empty());

    frame.locatorSelection = true;
    EXPECT_FALSE(view->RunContextMenuPick(assign));
    ASSERT_EQ(frame.assigned.size(), 1u);
    EXPECT_NEAR(frame.assigned[0].x, 0.5, 0.02);
    EXPECT_NEAR(frame.assigned[0].y, 0.5, 0.02);
}

TEST_F(MapEventsTest, TheWebMapQueryIgnoresADecimalCommaLocale)
{
    ConfigureWebMap("http://127.0.0.1:8/");
    // Copied into a string, because the storage behind the returned pointer may be overwritten by
    // the next setlocale call.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // The second locale is tried only if the first is not installed. A failed call leaves the
    // current locale as it was.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr ||
                       std::setlocale(LC_NUMERIC, "es_ES.UTF-8") != nullptr;
    const std::string address = WebMapAddress({-3.7038, 40.4168});
    // The locale belongs to the whole process, so it is put back before anything else runs.
    std::setlocale(LC_NUMERIC, previous.c_str());
    // The point is given as longitude, latitude, but the query puts latitude first: {-3.7038,
    // 40.4168} becomes 40.416800,+-3.703800, with six decimals and a point as separator.
    EXPECT_NE(address.find("40.416800,+-3.703800&t=h"), std::string::npos) << address;
    EXPECT_EQ(address.rfind("http://127.0.0.1:8/maps?q=", 0), 0u) << address;
    if (!comma)
        GTEST_LOG_(INFO) << "no decimal-comma locale installed: checked in the C locale only";
}

TEST_F(MapEventsTest, ACircleTakesTheSecondClickForItsRadius)
{
    StartDrawingZone();
    MapWidget* map = view->Map();

    QTest::mouseClick(map, Qt::LeftButton, Qt::NoModifier, Pixel(0, 0));
    EXPECT_EQ(zones.editing.shapeKind, 0);
    EXPECT_TRUE(zones.editing.rubberBand);
    QTest::mouseMove(map, Pixel(0.5, 0));
    // This pointer is used again after the second click, so the view must go on editing the same
    // circle.
    const auto* circle = dynamic_cast<const CCirculo*>(zones.editing.shape.get());
    ASSERT_NE(circle, nullptr);
    // Half a degree along the equator is about 0.5 * 111.3 = 55.7 km; the 2 km leave room for
    // pixel rounding.
    EXPECT_NEAR(circle->radiusKm, 55.6, 2.0);

    // The second click lands on (0, 1) exactly, whatever pixel rounding did.
    view->EditZoneShapeClick(true, Qt::NoModifier, Pixel(0, 1));
    const CDoublePoint centre{circle->longitude, circle->latitude};
    // Converts the clicked pixel back the way the view does, so the radius can be compared to 1e-9
    // instead of within a pixel's error.
    const CDoublePoint second = view->ScreenToGeo(Pixel(0, 1).x(), Pixel(0, 1).y());
    EXPECT_NEAR(circle->radiusKm, GreatCircleDistanceKm(centre, second), 1e-9);
    // One degree of arc on a sphere of radius 6378 km is 6378 * pi / 180, or about 111.3 km.
    EXPECT_NEAR(GreatCircleDistanceKm({0, 0}, {0, 1}), 6378 * M_PI / 180, 1e-9);
    EXPECT_NEAR(GreatCircleDistanceKm({0, 0}, {0, 1}), 111.3, 0.05);
    EXPECT_NEAR(circle->radiusKm, 111.3, 1.5);
    EXPECT_FALSE(zones.editing.drawingShape);
    EXPECT_EQ(zones.nextSteps, 1);
}

TEST_F(MapEventsTest, APolygonTakesAVertexPerCtrlClickAndEndsWithoutCtrl)
{
    StartDrawingZone();
    MapWidget* map = view->Map();

    QTest::mouseClick(map, Qt::LeftButton, Qt::ControlModifier, Pixel(0, 0));
    EXPECT_EQ(zones.editing.shapeKind, 1);
    // Null if the click had started a circle. The same polygon is then watched through the later
    // clicks, so the view must not replace it.
    const auto* polygon = dynamic_cast<const CPoligono*>(zones.editing.shape.get());
    ASSERT_NE(polygon, nullptr);
    // The button going up adds the vertex that follows the mouse.
    EXPECT_EQ(polygon->vertices.GetSize(), 2);
    EXPECT_TRUE(zones.editing.rubberBand);
    QTest::mouseMove(map, Pixel(1, 0));
    // Vertex 0 stays where the first click put it, while vertex 1 moves with the mouse.
    EXPECT_NEAR(polygon->vertices[1].x, 1.0, 0.02);

    QTest::mouseClick(map, Qt::LeftButton, Qt::ControlModifier, Pixel(1, 0));
    QTest::mouseMove(map, Pixel(1, 1));
    // The second Ctrl click fixed vertex 1 at (1, 0) and added vertex 2, which now follows the
    // mouse.
    EXPECT_EQ(polygon->vertices.GetSize(), 3);
    EXPECT_NEAR(polygon->vertices[2].y, 1.0, 0.02);

    // Without Ctrl the click closes the drawing: the rubber band ends and the dialog is moved on
    // once.
    QTest::mouseClick(map, Qt::LeftButton, Qt::NoModifier, Pixel(1, 1));
    EXPECT_FALSE(zones.editing.drawingShape);
    EXPECT_FALSE(zones.editing.rubberBand);
    EXPECT_EQ(zones.nextSteps, 1);
}

TEST_F(MapEventsTest, AClickWithoutCtrlStartsACircleNotAPolygon)
{
    StartDrawingZone();
    QTest::mouseClick(view->Map(), Qt::LeftButton, Qt::NoModifier, Pixel(0, 0));
    EXPECT_NE(dynamic_cast<const CCirculo*>(zones.editing.shape.get()), nullptr);
}

TEST_F(MapEventsTest, TheRuleEditorGetsEachClickTwiceWhenNoZoneIsDrawn)
{
    FakeRulesDialog rules;
    frame.rules = &rules;
    QTest::mouseClick(view->Map(), Qt::LeftButton, Qt::NoModifier, Pixel(0.5, 0.5));
    // The rules dialog is shown but its editor is not, so the click is not passed on.
    EXPECT_TRUE(rules.clicks.empty());

    rules.editorShown = true;
    // The zones dialog exists but is hidden, so it leaves the click to the rule editor.
    zones.shown = false;
    frame.zones = &zones;
    QTest::mouseClick(view->Map(), Qt::LeftButton, Qt::NoModifier, Pixel(0.5, 0.5));
    // mouseClick sends a press and a release, and this one call must leave two entries. ASSERT
    // guards the indexing below.
    ASSERT_EQ(rules.clicks.size(), 2u);
    EXPECT_NEAR(rules.clicks[0].x, 0.5, 0.02);
}
