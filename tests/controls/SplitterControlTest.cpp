/*
 * Drives splitter bars with simulated mouse input and checks their geometry, the line that follows
 * the drag and the move they report. The fixture owns a visible parent window and creates bars in
 * it; a bar's Notify signal writes its delta into a shared optional, which a test clears before
 * each drag. A drag runs as press, move and release: the line follows the mouse within the range,
 * and the bar itself is expected at its new place after the release. The resizing helper for
 * neighbouring controls is checked separately, without a bar.
 */
#include "controls/SplitterControl.h"

#include "ControlsFixture.h"

#include <gtest/gtest.h>

#include <QTest>

#include <optional>

using namespace trv::test;

namespace {

constexpr int kSplitterId = 1964;

class SplitterControlTest : public ControlsTest
{
  protected:
    SplitterControlTest()
    {
        // The parent has to be shown, since a child of a hidden window never reports itself
        // visible. Its width of 1400 takes in the farthest drag target, x = 1300.
        parent.resize(1400, 300);
        parent.show();
    }

    // Creates a bar under the fixture's parent and connects its signal, so that each report is
    // checked for id and code before its delta is kept.
    CSplitterControl* MakeBar(const QRect& rect)
    {
        auto* bar = new CSplitterControl;
        bar->Create(rect, &parent, kSplitterId);
        QObject::connect(bar, &CSplitterControl::Notify, [this](int id, int code, int delta) {
            EXPECT_EQ(id, kSplitterId);
            EXPECT_EQ(code, CSplitterControl::kMovedCode);
            notified = delta;
        });
        return bar;
    }

    QWidget* TrackingLine() { return parent.findChild<QWidget*>("trackingLine"); }

    QWidget parent;
    // Empty means that no move was reported, which differs from a reported move of 0.
    std::optional<int> notified;
};

TEST_F(SplitterControlTest, RectangleGivesOrientationAndThickness)
{
    CSplitterControl* vertical = MakeBar(QRect(100, 10, 10, 200));
    EXPECT_EQ(vertical->GetType(), CSplitterControl::kVertical);
    // Only the longer side of the rectangle is kept: the thickness of 10 becomes 5.
    EXPECT_EQ(vertical->geometry(), QRect(100, 10, 5, 200));
    EXPECT_EQ(vertical->objectName(), QString::number(kSplitterId));
    EXPECT_TRUE(vertical->isVisible());
    // A raised frame around a grey outline and a pale fill.
    const QImage bar = vertical->grab().toImage();
    EXPECT_EQ(bar.pixel(0, 0), vertical->palette().color(QPalette::Light).rgb());
    EXPECT_EQ(bar.pixel(4, 199), vertical->palette().color(QPalette::Dark).rgb());
    EXPECT_EQ(bar.pixelColor(1, 100), QColor(200, 200, 200));
    EXPECT_EQ(bar.pixelColor(2, 100), QColor(200, 220, 220));

    CSplitterControl* horizontal = MakeBar(QRect(10, 100, 200, 10));
    EXPECT_EQ(horizontal->GetType(), CSplitterControl::kHorizontal);
    EXPECT_EQ(horizontal->geometry(), QRect(10, 100, 200, 5));
    // Without SetRange both limits equal the bar's own centre, 100 + 5 / 2 = 102, so the bar
    // cannot be moved.
    EXPECT_EQ(horizontal->GetMinimum(), 102);
    EXPECT_EQ(horizontal->GetMaximum(), 102);
}

TEST_F(SplitterControlTest, DragClampsTheLineAndNotifiesTheMove)
{
    // The delta is the line's final centre minus 102: a target of 1300 is clamped to 1200 and
    // gives 1098, a target of 10 is clamped to 50 and gives -52. Bars without a range stay at 102
    // and still report a move of 0.
    struct Case
    {
        bool ranged;
        int targetX;
        int lineCentre;
        int delta;
    };
    // The bar's centre starts at x = 102.
    const Case cases[] = {
        {false, 500, 102, 0},  {false, 20, 102, 0}, {true, 1300, 1200, 1098},
        {true, 400, 400, 298}, {true, 10, 50, -52},
    };
    for (const Case& current : cases) {
        SCOPED_TRACE(testing::Message() << current.ranged << " " << current.targetX);
        CSplitterControl* bar = MakeBar(QRect(100, 10, 10, 200));
        if (current.ranged)
            bar->SetRange(50, 1200);
        notified.reset();
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(2, 100));
        ASSERT_NE(TrackingLine(), nullptr);
        EXPECT_TRUE(TrackingLine()->isVisible());
        EXPECT_EQ(TrackingLine()->geometry().center().x(), 102);
        // Mouse events take positions relative to the bar, while the targets are in the parent's
        // coordinates; y = 110 there is 100 inside the bar.
        const QPoint target = bar->mapFromParent(QPoint(current.targetX, 110));
        QTest::mouseMove(bar, target);
        EXPECT_EQ(TrackingLine()->geometry(), QRect(current.lineCentre - 1, 10, 3, 200));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, target);
        EXPECT_FALSE(TrackingLine()->isVisible());
        EXPECT_EQ(notified, current.delta);
        // The bar is centred on the line: a centre of 1200 puts its left edge at 1198.
        EXPECT_EQ(bar->geometry(), QRect(current.lineCentre - 2, 10, 5, 200));
        delete bar;
    }
}

TEST_F(SplitterControlTest, ChangeWidthMovesTheEdgeOfTheSide)
{
    struct Case
    {
        int side;
        QRect expected;
    };
    // Side 1 moves the right edge, so the width grows from 200 to 230. Side 2 moves the left edge
    // from 100 to 70 and keeps the right one in place. Other values change nothing.
    const Case cases[] = {
        {1, QRect(100, 10, 230, 50)},
        {2, QRect(70, 10, 230, 50)},
        {0, QRect(100, 10, 200, 50)},
        {3, QRect(100, 10, 200, 50)},
    };
    for (const Case& current : cases) {
        SCOPED_TRACE(current.side);
        QWidget control(&parent);
        control.setGeometry(100, 10, 200, 50);
        CSplitterControl::ChangeWidth(&control, 30, current.side);
        EXPECT_EQ(control.geometry(), current.expected);
    }
    // A control without a parent keeps its geometry, and a null control is accepted.
    QWidget orphan;
    orphan.setGeometry(100, 10, 200, 50);
    CSplitterControl::ChangeWidth(&orphan, 30, 1);
    EXPECT_EQ(orphan.geometry(), QRect(100, 10, 200, 50));
    CSplitterControl::ChangeWidth(nullptr, 30, 1);
}

} // namespace
