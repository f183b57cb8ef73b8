// The geocoding review's marks on the route map: centring, the labelled mark and its removal.

#include "ViewsFixture.h"
#include "views/MapGuideView.h"
#include "views/MapViewFrame.h"
#include "views/MapWidget.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

namespace {

// Reports no info pane and ignores the mouse, so the view changes only through the test's own
// calls.
class QuietFrame : public CMapViewFrame
{
  public:
    bool InfoPaneExists() const override { return false; }
    void MapMousePressed(Qt::MouseButton, const QPoint&) override {}
    void MapMouseReleased(Qt::MouseButton, const QPoint&) override {}
    void MapMouseMoved(Qt::MouseButtons, const QPoint&) override {}
};

class MapMarksTest : public ViewsTest
{
  protected:
    // A fixture member, so it outlives the view that each test body creates with its address.
    QuietFrame frame;
};

TEST_F(MapMarksTest, TheReviewCentresMarksAndClearsThroughTheSink)
{
    CMapGuideView view(nullptr, &frame, TTileSettings{});
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.FitToRect({});
    // The calls go through the interface, so the test needs nothing of the view's own to place or
    // clear a mark.
    MapMarkerSink& sink = view;
    const CDoublePoint madrid{-3.7038, 40.4168};
    sink.CenterOn(madrid.x, madrid.y);
    const trv::map::TMapRect area = VisibleAreaOf(view);
    const trv::map::TMapPoint at = view.GeoToMapUnits(madrid);
    // The visible area has integer edges, so its middle may miss the point by a unit or so.
    EXPECT_NEAR((area.left + area.right) / 2, at.x, 2);
    EXPECT_NEAR((area.top + area.bottom) / 2, at.y, 2);

    sink.ShowTextMark(madrid.x, madrid.y, "Gran Via 7,28013 Madrid");
    ASSERT_TRUE(view.Map()->TextMark().has_value());
    // The mark is kept in map units and must equal the view's own conversion exactly.
    EXPECT_EQ(*view.Map()->TextMark(), at);
    EXPECT_EQ(view.Map()->TextMarkLabel(), "Gran Via 7,28013 Madrid");
    // The label's box is drawn beside the point, up and to the right.
    QImage picture(view.Map()->size(), QImage::Format_RGB32);
    // The picture has the widget's size, so the screen position of the point can index it
    // directly.
    view.Map()->render(&picture);
    const QPoint pixel = view.GeoToScreen(madrid);
    // Screen y grows downwards, so -14 looks above the point.
    EXPECT_EQ(picture.pixelColor(pixel + QPoint(10, -14)), QColor(255, 255, 225));
    // A not-located point leaves the mark as it was.
    sink.ShowTextMark(kNotLocatedCoordinate, kNotLocatedCoordinate, "none");
    EXPECT_EQ(view.Map()->TextMarkLabel(), "Gran Via 7,28013 Madrid");

    // Unlike a point without a location, this call removes both the mark and its label.
    sink.ShowNoPosition();
    EXPECT_FALSE(view.Map()->TextMark().has_value());
    EXPECT_TRUE(view.Map()->TextMarkLabel().isEmpty());
}

} // namespace
