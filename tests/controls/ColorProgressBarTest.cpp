/*
 * Renders a progress bar into images and checks its pixels, along with the arithmetic behind
 * range, position and step. The bar is 100 pixels wide, so a column corresponds to one percent.
 * Taking a picture paints the bar, and in marquee mode painting also moves the block, so the tests
 * use it to drive the animation.
 */
#include "controls/ColorProgressBar.h"

#include "WidgetTest.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

class ColorProgressBarTest : public trv::test::WidgetTest
{
  protected:
    ColorProgressBarTest() { bar.resize(100, 20); }

    QImage Picture() { return bar.grab().toImage(); }

    CColorProgressBar bar;
};

// Red is the low byte and blue the high one.
constexpr ColorRef kRed = 0x0000FF;
constexpr ColorRef kBlue = 0xFF0000;

// Half the range fills the first 50 columns; the gradient spans the whole width, so the last
// filled column has the middle colour: red 255 - 255 * 49 / 100 = 131, blue 255 * 49 / 100 = 124.
TEST_F(ColorProgressBarTest, HalfTheRangeFillsHalfTheWidthUpToTheMiddleColour)
{
    bar.SetColors(kRed, kBlue);
    // The unfilled colour is sampled before the position is set, as a reference for the first
    // column past the fill.
    const QColor empty = Picture().pixelColor(50, 10);
    bar.SetPos(50);
    const QImage picture = Picture();
    EXPECT_EQ(picture.pixelColor(49, 10), QColor(131, 0, 124));
    EXPECT_EQ(picture.pixelColor(1, 10), QColor(253, 0, 2)); // 255 - 255 / 100, 255 / 100
    EXPECT_EQ(picture.pixelColor(50, 10), empty);
}

TEST_F(ColorProgressBarTest, AnEmptyBarDrawsOnlyItsFrame)
{
    bar.SetColors(kRed, kBlue);
    bar.SetFraction(0.0f);
    const QImage picture = Picture();
    const QColor inside = picture.pixelColor(50, 10);
    // Leaves out the one-pixel frame, which is checked separately below.
    for (int x = 1; x < 99; ++x)
        for (int y = 1; y < 19; ++y)
            ASSERT_EQ(picture.pixelColor(x, y), inside) << x << "," << y;
    EXPECT_NE(picture.pixelColor(0, 10), inside);
}

TEST_F(ColorProgressBarTest, PositionsStepsAndEmptyRanges)
{
    struct Case
    {
        const char* name;
        int lower, upper, position, step;
        float fraction, stepFraction;
    };
    // The fraction is (position - lower) / (upper - lower): (150 - 100) / 100 = 0.5. With equal
    // bounds, both results are 0.
    const Case cases[] = {
        {"0..100", 0, 100, 50, 10, 0.5f, 0.1f},
        {"lower bound subtracted", 100, 200, 150, 10, 0.5f, 0.1f},
        {"equal bounds divide nothing", 5, 5, 7, 1, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar.SetRange(c.lower, c.upper);
        bar.SetPos(c.position);
        bar.SetStep(c.step);
        EXPECT_FLOAT_EQ(bar.GetFraction(), c.fraction);
        EXPECT_FLOAT_EQ(bar.GetStep(), c.stepFraction);
    }
    // The lower bound has to keep its sign.
    bar.SetRange16(-1, 1);
    EXPECT_EQ(bar.GetLower(), -1);
}

// A bar exactly at its end takes one more step; only one past its end starts again.
TEST_F(ColorProgressBarTest, StepItRestartsOnlyPastTheEnd)
{
    bar.SetRange(0, 4);
    bar.SetStep(1);
    // A step is 1 / 4 = 0.25. From 1.25 the bar goes back to 0 and then takes its step, which
    // gives 0.25.
    const std::pair<float, float> cases[] = {{0.5f, 0.75f}, {1.0f, 1.25f}, {1.25f, 0.25f}};
    for (const auto& [before, after] : cases) {
        bar.SetFraction(before);
        bar.StepIt();
        EXPECT_FLOAT_EQ(bar.GetFraction(), after) << before;
    }
}

// Each paint moves the block ten pixels; it turns at the right edge and again at the left.
TEST_F(ColorProgressBarTest, TheMarqueeBlockTurnsAtBothEnds)
{
    // With two equal colours the block is the same red wherever it stands.
    bar.SetColors(kRed, kRed);
    bar.StartMarquee();
    EXPECT_EQ(bar.GetBlockEnd() - bar.GetBlockStart(), 10);
    int turns = 0;
    bool right = bar.IsMovingRight();
    // Nine steps cross the 90 free columns, so 25 paints hold two turns.
    for (int paint = 0; paint < 25; ++paint) {
        Picture();
        ASSERT_GE(bar.GetBlockStart(), 0);
        ASSERT_LE(bar.GetBlockEnd(), 100);
        if (bar.IsMovingRight() != right) {
            ++turns;
            right = bar.IsMovingRight();
            // When the new direction is seen, the block has already moved ten pixels away from the
            // edge.
            EXPECT_EQ(right ? bar.GetBlockStart() : bar.GetBlockEnd(), right ? 10 : 90);
        }
    }
    EXPECT_EQ(turns, 2);
    const QImage picture = Picture();
    // The paint has moved the block on by ten, so five pixels before its start is the middle of
    // the block just drawn.
    EXPECT_EQ(picture.pixelColor(bar.GetBlockStart() - 5, 10), QColor(255, 0, 0));
}

} // namespace
