// The route map through its widgets: commands, zoom and fit, rectangle zoom, recentring, the
// first set-up and printing.

#include "MapOnlyViews.h"
#include "ViewsFixture.h"
#include "routing/RoutingContext.h"
#include "views/MapDocumentViews.h"
#include "views/MapGuideView.h"
#include "views/MapViewFrame.h"
#include "views/MapWidget.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTest>

#include <fstream>
#include <sstream>

using namespace trv::map;

namespace {

// Drives a shown map view with simulated keys and mouse, document commands and its sink
// interfaces, then reads back the visible area, scale, flags, selection or painted pixels to judge
// the outcome. NewView gives each view the fixture's frame, which records the presses it hears.
// Showing a view does not set up its map, so tests that compare areas first call OnInitialUpdate,
// FitAll or FitToRect and keep the result as a baseline. Flags that a gesture should raise are
// lowered beforehand, so that only the gesture can account for them.
class PressRecordingFrame : public CMapViewFrame
{
  public:
    bool InfoPaneExists() const override { return infoPane; }
    // Keeps the position and drops the button, so a press of any button counts as one entry.
    void MapMousePressed(Qt::MouseButton, const QPoint& at) override { pressed.push_back(at); }
    // Releases and moves leave no trace, which makes pressed.size() a count of presses alone.
    void MapMouseReleased(Qt::MouseButton, const QPoint&) override {}
    void MapMouseMoved(Qt::MouseButtons, const QPoint&) override {}

    bool infoPane = false;
    // Grows for the whole test and is not cleared between gestures, so a size check has to count
    // every press made so far.
    std::vector<QPoint> pressed;
};

// True when inner lies within outer, shared edges included. Map units grow northwards, so top is
// the larger value: an outer top of 120 holds an inner top of 120, while 119 does not. Members are
// given in the order left, top, right, bottom.
bool ViewHolds(const TMapRect& outer, const TMapRect& inner)
{
    return outer.left <= inner.left && outer.right >= inner.right && outer.top >= inner.top &&
           outer.bottom <= inner.bottom;
}

class MapViewTest : public ViewsTest
{
  protected:
    // A shown view of 400 x 300 with the graticule.
    std::unique_ptr<CMapGuideView> NewView(CTrevantorDoc* document = nullptr)
    {
        // Tests that send commands have to pass a document; those that call the view directly can
        // leave it null.
        auto view = std::make_unique<CMapGuideView>(document, &frame, TTileSettings{});
        // Sized before it is shown, so the first layout already has 400 x 300. Later numbers, such
        // as the printed page's margins and the window rectangle, are worked out from this size.
        view->resize(400, 300);
        view->show();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }

    // Views hold a pointer to it. As a fixture member it outlives the views that tests keep as
    // locals.
    PressRecordingFrame frame;
};

} // namespace

TEST_F(MapViewTest, CommandsFollowTheEngineTheFrameAndTheView)
{
    // Declared outside the block that holds the view, so it is still there to be asked for
    // commands after the view has been destroyed.
    auto document = NewDocument();
    {
        auto view = NewView(document.get());
        // Without an engine the modes and switches are disabled and show no mark.
        for (unsigned id :
             {ID_NORMAL_VIEW, ID_TRUCK_VIEW, ID_TRIP_VIEW, ID_SHOW_NOT_LINES, ID_SHOW_NOT_NAMES})
            EXPECT_EQ(document->UpdateCommandUi(id), (TCommandUi{false, false})) << id;
        // The zoom commands need only the map.
        for (unsigned id : {ID_ZOOM_IN, ID_ZOOM_OUT, ID_FIT, ID_ZOOM_BY1, ID_ZOOM_BY2, ID_ZOOM_BY4,
                            ID_ZOOM_BY5, ID_MENU_SELECTOR, ID_SELECTOR, ID_FILE_PRINT_PREVIEW})
            EXPECT_TRUE(document->UpdateCommandUi(id).enabled) << id;
        // The pair reads enabled, then marked. The command is a toggle: the first call sets the
        // mark and the second clears it, which the view's own mode confirms.
        EXPECT_EQ(document->UpdateCommandUi(ID_ZOOM_SEL), (TCommandUi{true, false}));
        EXPECT_TRUE(document->OnCmdMsg(ID_ZOOM_SEL));
        EXPECT_EQ(document->UpdateCommandUi(ID_ZOOM_SEL), (TCommandUi{true, true}));
        EXPECT_TRUE(document->OnCmdMsg(ID_ZOOM_SEL));
        EXPECT_FALSE(view->ZoomSelectionMode());

        // The command takes effect although UpdateCommandUi reported it disabled above: the state
        // shown for a command does not stop OnCmdMsg from carrying it out. The same holds for the
        // truck view below.
        EXPECT_TRUE(document->OnCmdMsg(ID_SHOW_NOT_LINES));
        EXPECT_FALSE(view->LinesShown());
        // Raises the keep-extent flag first, so that the change of view mode has something to
        // clear.
        EXPECT_TRUE(document->OnCmdMsg(ID_MENU_SELECTOR));
        EXPECT_TRUE(view->KeepExtent());
        EXPECT_TRUE(document->OnCmdMsg(ID_TRUCK_VIEW));
        EXPECT_EQ(view->ViewMode(), CTrevantorView::kSelectedResource);
        EXPECT_FALSE(view->KeepExtent());
    }
    // The handlers go with the view: nothing is left pointing at it.
    EXPECT_FALSE(document->UpdateCommandUi(ID_ZOOM_IN).enabled);
    // False means that no handler took the command, where the same call returned true while the
    // view lived.
    EXPECT_FALSE(document->OnCmdMsg(ID_ZOOM_IN));
}

TEST_F(MapViewTest, ZoomCommandsAndTheKeypadFitAndZoom)
{
    auto document = NewDocument();
    auto view = NewView(document.get());
    // The fitted area and its scale are the baseline that every later step in this test is
    // measured against.
    view->FitAll();
    const TMapRect fitted = VisibleAreaOf(*view);
    const double fittedScale = view->GetMapScale();

    EXPECT_TRUE(document->OnCmdMsg(ID_ZOOM_BY5));
    EXPECT_DOUBLE_EQ(view->GetMapScale(), fittedScale / 2);
    EXPECT_TRUE(view->KeepExtent());
    // The scale stands at half the fitted one here, and the two calls multiply it by four between
    // them: 0.5 becomes 2 times the fitted scale.
    EXPECT_TRUE(document->OnCmdMsg(ID_ZOOM_BY4));
    EXPECT_TRUE(document->OnCmdMsg(ID_ZOOM_BY4));
    EXPECT_DOUBLE_EQ(view->GetMapScale(), fittedScale * 2);
    // Started from twice the fitted scale, so getting exactly the fitted rectangle back shows a
    // new fit and not a step relative to the current zoom.
    EXPECT_TRUE(document->OnCmdMsg(ID_ZOOM_BY1));
    EXPECT_EQ(VisibleAreaOf(*view), fitted);

    // "ZoomBy2" keeps the extent; keypad minus at 2.0 falls to 1.0 and fits all.
    EXPECT_TRUE(document->OnCmdMsg(ID_ZOOM_BY2));
    EXPECT_FLOAT_EQ(view->ZoomFactor(), 2.0f);
    EXPECT_TRUE(view->KeepExtent());
    // Moves the view off the fitted area. Without this, and the check after it, the comparison
    // following the key press would hold even if the key fitted nothing.
    view->ZoomIn();
    ASSERT_NE(VisibleAreaOf(*view), fitted);
    QTest::keyClick(view.get(), Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_FLOAT_EQ(view->ZoomFactor(), 1.0f);
    EXPECT_EQ(VisibleAreaOf(*view), fitted);
    // Keypad plus raises it and keeps the extent; the main keyboard's minus does nothing.
    view->SetKeepExtent(false);
    // The factor was left at 1.0 by the minus key and the flag was lowered just above, so both
    // changes can come only from this key.
    QTest::keyClick(view.get(), Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_FLOAT_EQ(view->ZoomFactor(), 2.0f);
    EXPECT_TRUE(view->KeepExtent());
    // The same key code as before but without the keypad modifier, which is what tells the two
    // keys apart.
    QTest::keyClick(view.get(), Qt::Key_Minus);
    EXPECT_FLOAT_EQ(view->ZoomFactor(), 2.0f);
}

TEST_F(MapViewTest, RectangleZoomOnlyWhileCtrlIsHeldAndDragsAndResizesKeepTheExtent)
{
    auto view = NewView();
    // Sets the map up before the drags; the visible area taken below is the baseline for the first
    // one.
    view->OnInitialUpdate();
    MapWidget* map = view->Map();
    view->SetKeepExtent(false);
    const TMapRect before = VisibleAreaOf(*view);

    // A drag without Ctrl moves the map and keeps the extent from then on.
    QTest::mousePress(map, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(map, QPoint(150, 120));
    QTest::mouseRelease(map, Qt::LeftButton, {}, QPoint(150, 120));
    const TMapRect moved = VisibleAreaOf(*view);
    // The map follows the pointer 50 pixels right and 20 down, so the area in view shifts the
    // other way: its left edge falls and its top edge rises.
    EXPECT_LT(moved.left, before.left);
    EXPECT_GT(moved.top, before.top);
    // An unchanged width tells a pan from a zoom; the 2 units allow for rounding.
    EXPECT_NEAR(moved.right - moved.left, before.right - before.left, 2);
    EXPECT_TRUE(view->KeepExtent());
    // The frame hears the map's buttons.
    ASSERT_EQ(frame.pressed.size(), 1u);
    EXPECT_EQ(frame.pressed[0], QPoint(100, 100));

    // Ctrl held: a drag selects the rectangle to show.
    view->SetKeepExtent(false);
    // Pressed without a release, so the mode lasts over the whole drag until the keyRelease below.
    QTest::keyPress(map, Qt::Key_Control);
    EXPECT_TRUE(view->ZoomSelectionMode());
    // The mouse events carry no modifier, so the rectangle mode has to come from the key press
    // already handled and not from the state of the button event.
    QTest::mousePress(map, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(map, QPoint(200, 175));
    QTest::mouseRelease(map, Qt::LeftButton, {}, QPoint(200, 175));
    const TMapRect zoomed = VisibleAreaOf(*view);
    // The drag covers 100 of 400 pixels across and 75 of 300 down, the same shape as the window.
    // The new width should be about a quarter of the old one; the limit of a third leaves room for
    // rounding.
    EXPECT_LT(zoomed.right - zoomed.left, (moved.right - moved.left) / 3);
    EXPECT_TRUE(view->KeepExtent());
    QTest::keyRelease(map, Qt::Key_Control);
    EXPECT_FALSE(view->ZoomSelectionMode());
    // Released: the same drag moves again.
    QTest::mousePress(map, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(map, QPoint(200, 175));
    QTest::mouseRelease(map, Qt::LeftButton, {}, QPoint(200, 175));
    const TMapRect dragged = VisibleAreaOf(*view);
    // The width is compared with the zoomed one, since the map stays at that scale after the key
    // is released.
    EXPECT_NEAR(dragged.right - dragged.left, zoomed.right - zoomed.left, 2);

    view->SetKeepExtent(false);
    view->resize(500, 350);
    // Lets the event loop run so that a pending resize is delivered before the flag and the map's
    // size are read.
    QTest::qWait(1);
    EXPECT_TRUE(view->KeepExtent());
    EXPECT_EQ(map->size(), QSize(500, 350));
}

TEST_F(MapViewTest, FitToRectAsksTheMarginsOrTheConfiguredExtent)
{
    // Written before any view exists, so the values are in place whenever a view reads them.
    WriteConfig("[MapView]\nLeft=-500000\nTop=5000000\nRight=500000\nBottom=4000000\n");
    auto view = NewView();
    view->FitToRect({0, 100, 100, 0});
    const TMapRect shown = VisibleAreaOf(*view);
    // The 100-unit square gains 20 at the left and top and 24 at the right and bottom. That gives
    // -20 to 124 across and -24 to 120 up, 144 each way, centred on 52 and 48.
    EXPECT_TRUE(ViewHolds(shown, {-20, 120, 124, -24}));
    EXPECT_NEAR((shown.left + shown.right) / 2.0, 52.0, 1.0);
    EXPECT_NEAR((shown.top + shown.bottom) / 2.0, 48.0, 1.0);
    // Shown whole but not much more: the square fills the window's height.
    EXPECT_LE(shown.top - shown.bottom, 144 + 2);

    // An empty rectangle asks for the configured extent in place of a fit with margins.
    view->FitToRect({});
    const TMapRect configured = VisibleAreaOf(*view);
    EXPECT_TRUE(ViewHolds(configured, {-500000, 5000000, 500000, 4000000}));
    // The extent is 1000000 units high over 300 pixels, about 3333 units a pixel, so the allowance
    // of 4000 is a little more than one pixel.
    EXPECT_LE(configured.top - configured.bottom, 1000000 + 4000);

    // A view not shown yet (Qt defers its resizes) fits at the size it will show.
    CMapGuideView hidden(nullptr, &frame, TTileSettings{});
    hidden.resize(400, 300);
    // The set-up runs while the window is hidden and must still end at the same area as the shown
    // view's empty fit above.
    hidden.OnInitialUpdate();
    hidden.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hidden));
    EXPECT_EQ(VisibleAreaOf(hidden), configured);

    // A plan fitted before its window has a size (opened from the command line) is fitted
    // again at the size the window shows with, not kept at the default size's scale.
    CMapGuideView early(nullptr, &frame, TTileSettings{});
    // Set-up and fit both come before the resize, so the scale worked out at this moment belongs
    // to another window size.
    early.OnInitialUpdate();
    early.FitToRect({0, 100, 100, 0});
    early.resize(400, 300);
    early.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&early));
    // Exact equality is possible because the first view was fitted to the same rectangle while
    // shown at 400 x 300.
    EXPECT_EQ(VisibleAreaOf(early), shown);
}

TEST_F(MapViewTest, TheFirstSetUpFitsTheNodesOrTheConfiguredExtent)
{
    WriteConfig("[MapView]\nLeft=-500000\nTop=5000000\nRight=500000\nBottom=4000000\n");
    const TMapRect configured{-500000, 5000000, 500000, 4000000};
    struct Case
    {
        const char* name;
        // Longitude in x and latitude in y. A default-constructed point counts as not located and
        // must not stretch the fit, which is why the last case puts one between two located nodes.
        std::vector<CDoublePoint> nodes;
        std::optional<TMapRect> expected; // empty: the configured extent
    };
    // This point is the western and southern one, the next the eastern and northern one. The
    // expected rectangle therefore takes left and bottom from a, and top and right from b.
    const trv::map::TMapPoint a = GeoToMapUnits({-3.7, 40.4});
    const trv::map::TMapPoint b = GeoToMapUnits({2.1, 41.4});
    const Case cases[] = {
        {"no nodes", {}, std::nullopt},
        {"nodes without location", {CDoublePoint{}, CDoublePoint{}}, std::nullopt},
        {"located nodes",
         {{-3.7, 40.4}, CDoublePoint{}, {2.1, 41.4}},
         AddFitMargins({a.x, b.y, b.x, a.y})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The routing context is shared between cases, so nodes left from the previous one would
        // widen this fit.
        ResetRoutingContext();
        for (const CDoublePoint& point : c.nodes) {
            CNode* node = RoutingContext().nodes.AddNewNode();
            node->x = point.x;
            node->y = point.y;
        }
        auto view = NewView();
        // Showing the window is not enough to make the map ready; that happens in OnInitialUpdate.
        EXPECT_FALSE(view->MapReady());
        view->OnInitialUpdate();
        EXPECT_TRUE(view->MapReady());
        const TMapRect shown = VisibleAreaOf(*view);
        const TMapRect expected = c.expected.value_or(configured);
        EXPECT_TRUE(ViewHolds(shown, expected));
        // Only the direction that limits the fit has to be tight, hence the smaller of the two
        // surpluses: a 4:3 window leaves spare room in the other. For the configured extent the
        // limit is 1000000 / 100 + 4000 = 14000 units.
        EXPECT_LE(std::min(shown.right - shown.left - (expected.right - expected.left),
                           shown.top - shown.bottom - (expected.top - expected.bottom)),
                  (expected.right - expected.left) / 100 + 4000);
        EXPECT_EQ(view->MapServerMajorVersion(), 5);
    }
}

TEST_F(MapViewTest, EnsureVisibleRecentresOnlyOutsideTheVisibleAreaOrWhenForced)
{
    auto view = NewView();
    // The test relies on the extent shown here holding Madrid and leaving Paris outside.
    view->FitToRect({});
    const CDoublePoint madrid{-3.703799, 40.416775};
    const CDoublePoint paris{2.352222, 48.856613};
    const auto centre = [&] {
        const TMapRect area = VisibleAreaOf(*view);
        return trv::map::TMapPoint{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    };
    const trv::map::TMapPoint start = centre();

    // Unforced and already in view, so the centre has to stay exactly where it was.
    view->EnsureVisible(madrid, "", 0, false, false);
    EXPECT_EQ(centre(), start);
    // Even a forced call ignores a point without a location. The second one has a usable
    // longitude, which shows that one missing coordinate is enough.
    view->EnsureVisible(CDoublePoint{}, "", 0, true, true);
    view->EnsureVisible(CDoublePoint{2.0, kNotLocatedCoordinate}, "", 0, true, true);
    EXPECT_EQ(centre(), start);
    EXPECT_TRUE(view->Map()->Pins().empty());

    // Nothing is forced here: lying outside the visible area is reason enough to recentre.
    view->EnsureVisible(paris, "", 0, false, false);
    const trv::map::TMapPoint parisUnits = view->GeoToMapUnits(paris);
    EXPECT_NEAR(centre().x, parisUnits.x, 2);
    EXPECT_NEAR(centre().y, parisUnits.y, 2);

    view->EnsureVisible(madrid, "", 2.0, true, true);
    const trv::map::TMapPoint madridUnits = view->GeoToMapUnits(madrid);
    EXPECT_NEAR(centre().x, madridUnits.x, 2);
    EXPECT_NEAR(centre().y, madridUnits.y, 2);
    EXPECT_DOUBLE_EQ(view->GetMapScale(), 2.0);
    // One pin in all: the unforced calls before left none, and neither did the points without a
    // location.
    ASSERT_EQ(view->Map()->Pins().size(), 1u);
    EXPECT_EQ(view->Map()->Pins()[0], madridUnits);
    // The pixel the point lands on converts back to it within a pixel.
    const QPoint pixel = view->GeoToScreen(madrid);
    const CDoublePoint back = view->ScreenToGeo(pixel.x(), pixel.y());
    EXPECT_NEAR(back.x, madrid.x, 0.001);
    EXPECT_NEAR(back.y, madrid.y, 0.001);
    // This conversion does not pass through whole pixels, so its tolerance can be ten times
    // tighter than that of the screen round trip.
    const CDoublePoint fromUnits = view->MapPointToGeo(madridUnits);
    EXPECT_NEAR(fromUnits.x, madrid.x, 0.0001);
    EXPECT_NEAR(fromUnits.y, madrid.y, 0.0001);
}

TEST_F(MapViewTest, TheReviewCentresMarksAndClearsThroughTheMarkerSink)
{
    auto view = NewView();
    view->FitToRect({});
    // Marks and centring go through the interface alone; the view itself is used only to read the
    // results.
    MapMarkerSink& sink = *view;
    const CDoublePoint madrid{-3.7038, 40.4168};
    sink.CenterOn(madrid.x, madrid.y);
    const TMapRect area = VisibleAreaOf(*view);
    const trv::map::TMapPoint at = view->GeoToMapUnits(madrid);
    EXPECT_NEAR((area.left + area.right) / 2, at.x, 2);
    EXPECT_NEAR((area.top + area.bottom) / 2, at.y, 2);

    sink.ShowTextMark(madrid.x, madrid.y, "Gran Via 7,28013 Madrid");
    ASSERT_TRUE(view->Map()->TextMark().has_value());
    EXPECT_EQ(*view->Map()->TextMark(), at);
    EXPECT_EQ(view->Map()->TextMarkLabel(), "Gran Via 7,28013 Madrid");
    // The label's box is drawn beside the point, up and to the right.
    QImage picture(view->Map()->size(), QImage::Format_RGB32);
    view->Map()->render(&picture);
    // Screen y grows downwards, so -14 is up. CenterOn put the point in the middle of the map,
    // which keeps the sampled pixel inside the picture; it must fall on the box's fill and not on
    // its text.
    EXPECT_EQ(picture.pixelColor(view->GeoToScreen(madrid) + QPoint(10, -14)),
              QColor(255, 255, 225));
    // A not-located point leaves the mark as it was.
    sink.ShowTextMark(kNotLocatedCoordinate, kNotLocatedCoordinate, "none");
    EXPECT_EQ(view->Map()->TextMarkLabel(), "Gran Via 7,28013 Madrid");

    // Clears both the mark and its label, unlike the mark at an unusable position just before,
    // which changed nothing.
    sink.ShowNoPosition();
    EXPECT_FALSE(view->Map()->TextMark().has_value());
    EXPECT_TRUE(view->Map()->TextMarkLabel().isEmpty());
}

TEST_F(MapViewTest, APrintedPageHoldsTheBackgroundAndANoSizeMapPrintsOnlyThat)
{
    auto view = NewView();
    view->FitToRect({});
    UserParameters().ImpresionMapaBN = 0;
    // Paints one page onto a white image without a printer. Whatever is still white afterwards was
    // not painted, which the checks of the margins depend on.
    const auto page = [&] {
        QImage image(700, 500, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        view->PaintPage(painter, image.size());
        return image;
    };
    const QColor background(233, 238, 229);
    QImage printed = page();
    // The 400 x 300 map scaled to the 700 x 500 page by its height, centred across.
    EXPECT_EQ(printed.pixelColor(350, 250), background);
    // The scale is 500 / 300, so the map is about 667 pixels wide and leaves some 16 on each side.
    // Column 5 is bare paper and column 40 already map.
    EXPECT_EQ(printed.pixelColor(5, 250), QColor(Qt::white));
    EXPECT_EQ(printed.pixelColor(40, 250), background);
    // The printing state must not outlast the page.
    EXPECT_FALSE(view->Printing());

    UserParameters().ImpresionMapaBN = 1;
    printed = page();
    // Only equal channels are asked for, not a particular shade.
    const QColor grey = printed.pixelColor(350, 250);
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.green(), grey.blue());

    view->PlaceMapControl(QRect(0, 0, 0, 0));
    printed = page();
    // This column was paper beside the map before. With a map of no size the background reaches
    // it, and since grey printing is still on, the check asks only for something other than white.
    EXPECT_NE(printed.pixelColor(5, 250), QColor(Qt::white));

    // Gives the map its size back, so that the document printed next has a picture to hold.
    view->PlaceMapControl(QRect(0, 0, 400, 300));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageOrientation(QPageLayout::Landscape);
    const std::string pdf = folder.File("map.pdf");
    printer.setOutputFileName(QString::fromStdString(pdf));
    view->PrintTo(printer);
    std::ifstream file(pdf, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    // Looks for the dictionary entry of an embedded picture, which shows that the map went into
    // the PDF as an image. The file is read in binary so that its bytes arrive unchanged.
    EXPECT_NE(bytes.str().find("/Subtype /Image"), std::string::npos);
}

TEST_F(MapViewTest, TheDocumentReachesTheMapThroughItsWindows)
{
    MapOnlyViews views;
    // With no view attached the answer is a plain false; attaching one that is not set up does not
    // change it.
    EXPECT_FALSE(views.MapReady());
    auto view = NewView();
    views.SetMapView(view.get());
    EXPECT_FALSE(views.MapReady());
    view->OnInitialUpdate();
    EXPECT_TRUE(views.MapReady());

    views.SetMapViewMode(CTrevantorView::kTripRoute);
    EXPECT_EQ(view->ViewMode(), CTrevantorView::kTripRoute);
    // A value outside the known modes is ignored and the trip route stays.
    views.SetMapViewMode(9);
    EXPECT_EQ(views.MapViewMode(), CTrevantorView::kTripRoute);

    view->FitAll();
    const TMapRect fitted = VisibleAreaOf(*view);
    view->ZoomIn();
    // A pending fit request and the zoom before it are the two things the layout reset has to
    // undo.
    view->RequestFitToShape(true);
    views.ResetMapViewLayout();
    EXPECT_FALSE(view->FitToShapeRequested());
    EXPECT_EQ(VisibleAreaOf(*view), fitted);
    const TWindowRect rect = views.MapViewRect();
    // Only the sizes are compared, because the window's position is up to the window system. The
    // right and bottom edges are exclusive here, so the difference is the full 400.
    EXPECT_EQ(rect.right - rect.left, 400);
    EXPECT_EQ(rect.bottom - rect.top, 300);
}

TEST_F(MapViewTest, TheRouteDialogsRouteIsDrawnShownWholeAndRemoved)
{
    auto view = NewView();
    MapRouteSink& sink = *view;
    // Routing coordinates: degrees x 100000.
    const std::vector<TRoutingPoint> points = {{200000, 4100000}, {210000, 4110000}};
    sink.DrawRoute(points);
    // Left, top, right and bottom in the same units as the points, 4000 (0.04 degree) beyond them
    // on each side: 200000 - 4000 gives 196000, or 1.96 degrees.
    sink.SetExtent(196000, 4114000, 214000, 4096000);
    sink.Refresh(1);
    const std::vector<trv::map::TMapPoint>& route = view->Map()->Route();
    ASSERT_EQ(route.size(), 2u);
    EXPECT_EQ(route[0], view->GeoToMapUnits({2.0, 41.0}));
    EXPECT_EQ(route[1], view->GeoToMapUnits({2.1, 41.1}));
    const trv::map::TMapPoint topLeft = view->GeoToMapUnits({1.96, 41.14});
    const trv::map::TMapPoint bottomRight = view->GeoToMapUnits({2.14, 40.96});
    const TMapRect shown = VisibleAreaOf(*view);
    EXPECT_TRUE(ViewHolds(shown, {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y}));
    // The area may be at most a tenth higher than asked for, so the route is shown whole without
    // being lost in a wide view.
    EXPECT_LE(shown.top - shown.bottom, (topLeft.y - bottomRight.y) * 11 / 10);

    // The line is painted between its two ends.
    const CMapViewport& viewport = view->Map()->Viewport();
    // Worked out while the route still exists and used again after its removal, so both pictures
    // are sampled at the same pixel.
    const QPoint middle(static_cast<int>(viewport.MapToPixelX((route[0].x + route[1].x) / 2)),
                        static_cast<int>(viewport.MapToPixelY((route[0].y + route[1].y) / 2)));
    const QColor drawn = view->Map()->grab().toImage().pixelColor(middle);
    // The map's background has slightly less blue than red, so a surplus of more than 60 can be
    // told from it.
    EXPECT_GT(drawn.blue(), drawn.red() + 60) << drawn.name().toStdString();

    sink.RemoveRoute();
    EXPECT_TRUE(view->Map()->Route().empty());
    const QColor cleared = view->Map()->grab().toImage().pixelColor(middle);
    EXPECT_LT(cleared.blue(), cleared.red() + 60) << cleared.name().toStdString();
}

TEST_F(MapViewTest, ALeftClickSelectsTheRoadNearestItForTheRoadEditor)
{
    auto view = NewView();
    CWayIndex ways;
    // Way 7 runs west to east along latitude 41.00 and way 8 south to north along longitude 2.05;
    // they cross in the middle.
    ways.Assign({{7, true, true, {{2.00, 41.00}, {2.10, 41.00}}},
                 {8, true, false, {{2.05, 40.95}, {2.05, 41.05}}}});
    SelectedRoadSource& selection = *view;
    int first = -1, second = -1;
    EXPECT_FALSE(selection.SelectedSegment(first, second));
    // FitToRect takes map units, so the north-western and south-eastern corners are converted
    // first. The rectangle holds both roads.
    view->FitToRect({view->GeoToMapUnits({2.0, 41.06}).x, view->GeoToMapUnits({2.0, 41.06}).y,
                     view->GeoToMapUnits({2.1, 40.94}).x, view->GeoToMapUnits({2.1, 40.94}).y});
    // At least 0.12 degree of latitude is spread over 300 pixels, 0.0004 or more a pixel, so this
    // point lies less than one pixel from way 7.
    const QPoint onRoad = view->GeoToScreen({2.02, 41.0002});
    // Without the index a click selects nothing.
    QTest::mouseClick(view->Map(), Qt::LeftButton, {}, onRoad);
    EXPECT_FALSE(selection.SelectedSegment(first, second));

    view->SetWayIndex(&ways);
    QTest::mouseClick(view->Map(), Qt::LeftButton, {}, onRoad);
    ASSERT_TRUE(selection.SelectedSegment(first, second));
    EXPECT_EQ(first, 7);
    // The second number is the segment within the way; a way of two points has just segment 0.
    EXPECT_EQ(second, 0);
    // Next to way 8 and 0.03 degree north of way 7, so the nearest road is now the other one.
    QTest::mouseClick(view->Map(), Qt::LeftButton, {}, view->GeoToScreen({2.0502, 41.03}));
    ASSERT_TRUE(selection.SelectedSegment(first, second));
    EXPECT_EQ(first, 8);
    // Far from every road the selection stays.
    QTest::mouseClick(view->Map(), Qt::LeftButton, {}, view->GeoToScreen({2.09, 41.05}));
    ASSERT_TRUE(selection.SelectedSegment(first, second));
    EXPECT_EQ(first, 8);
}

// With the road data's ways, a drag with Shift held frames the roads lying wholly inside the
// rectangle, drawn in the selected style; without Shift the drag pans and selects nothing new.
TEST_F(MapViewTest, ARectangleFramedWithShiftSelectsTheRoadsInsideIt)
{
    auto document = NewDocument();
    auto view = NewView(document.get());
    CWayIndex ways;
    // The rectangle framed below spans longitudes 2.015 to 2.04 and latitudes 41.005 to 41.035.
    // Ways 9 and 10 fit inside it; way 7 at 41.00 passes south of it and way 8 at 2.05 east of it.
    ways.Assign({{7, true, true, {{2.00, 41.00}, {2.10, 41.00}}},
                 {8, true, false, {{2.05, 40.95}, {2.05, 41.05}}},
                 {9, true, true, {{2.02, 41.02}, {2.03, 41.03}}},
                 {10, true, true, {{2.025, 41.01}, {2.035, 41.01}}}});
    view->SetWayIndex(&ways);
    view->FitToRect({view->GeoToMapUnits({2.0, 41.06}).x, view->GeoToMapUnits({2.0, 41.06}).y,
                     view->GeoToMapUnits({2.1, 40.94}).x, view->GeoToMapUnits({2.1, 40.94}).y});
    MapWidget* map = view->Map();
    // Hides the fixture's frame inside this test. The move takes no modifiers, so Shift reaches
    // the map only with the press and the release.
    const auto frame = [&](Qt::KeyboardModifiers keys, const QPoint& from, const QPoint& to) {
        QTest::mousePress(map, Qt::LeftButton, keys, from);
        QTest::mouseMove(map, to);
        QTest::mouseRelease(map, Qt::LeftButton, keys, to);
    };
    const QPoint northWest = view->GeoToScreen({2.015, 41.035});
    const QPoint southEast = view->GeoToScreen({2.04, 41.005});
    // Framing roads must leave the area untouched, while the later drag without Shift must change
    // it.
    const TMapRect shown = VisibleAreaOf(*view);
    const QImage before = map->grab().toImage();

    frame(Qt::ShiftModifier, northWest, southEast);
    EXPECT_EQ(view->SelectedWays(), (std::vector<long long>{9, 10}));
    EXPECT_EQ(view->SelectedSegments(), (std::vector<TRoadSegment>{{9, 0}, {10, 0}}));
    EXPECT_EQ(VisibleAreaOf(*view), shown);
    // The selected style over the short street's middle.
    const QPoint middle = view->GeoToScreen({2.025, 41.025});
    // The pixel is halfway along way 9. It has to differ from the picture taken before the
    // selection as well as be blue, so an already blue map could not pass.
    const QColor drawn = map->grab().toImage().pixelColor(middle);
    EXPECT_NE(drawn, before.pixelColor(middle));
    EXPECT_GT(drawn.blue(), drawn.red() + 60) << drawn.name().toStdString();

    // A rectangle holding no whole road keeps the selection, as a far click does.
    frame(Qt::ShiftModifier, view->GeoToScreen({2.06, 41.05}), view->GeoToScreen({2.09, 41.03}));
    EXPECT_EQ(view->SelectedWays(), (std::vector<long long>{9, 10}));
    // A click selects the one road again.
    QTest::mouseClick(map, Qt::LeftButton, {}, view->GeoToScreen({2.07, 41.0002}));
    // The click replaces the framed pair and does not add to it.
    EXPECT_EQ(view->SelectedWays(), (std::vector<long long>{7}));
    // Without Shift the drag pans.
    frame({}, northWest, southEast);
    EXPECT_NE(VisibleAreaOf(*view), shown);
    EXPECT_EQ(view->SelectedWays(), (std::vector<long long>{7}));

    // Without the road data, Shift and a drag pan like any drag.
    view->SetWayIndex(nullptr);
    const TMapRect panned = VisibleAreaOf(*view);
    frame(Qt::ShiftModifier, southEast, northWest);
    EXPECT_NE(VisibleAreaOf(*view), panned);
    // Way 7 was selected until the index was taken away; after that no segment is reported.
    EXPECT_TRUE(view->SelectedSegments().empty());
}
