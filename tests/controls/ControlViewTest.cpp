/*
 * Checks a label control by painting it offscreen and reading pixels back, and by asking it for
 * the font it would use. The fixture puts the label over a green parent, so a pixel shows whether
 * the label or its parent painted it. Styles are set first and take effect in the next grab; font
 * sizes of -1 also depend on an earlier paint, so the order of grabs and style calls matters in
 * those tests.
 */
#include "controls/ControlView.h"

#include "ControlsFixture.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QWidget>

using namespace trv::test;

namespace {

const QColor kParentColour(0, 160, 0);

// A caption label over a parent that paints itself green, grabbed whole.
class ControlViewTest : public ControlsTest
{
  protected:
    ControlViewTest()
    {
        parent.resize(320, 80);
        parent.setAutoFillBackground(true);
        QPalette colours = parent.palette();
        colours.setColor(QPalette::Window, kParentColour);
        parent.setPalette(colours);
        label = new CControlView(&parent);
        label->setGeometry(0, 0, 300, 60);
    }

    QImage Grab() { return parent.grab().toImage(); }

    // The box of the pixels darker than mid-grey inside the label.
    QRect InkBox()
    {
        // Needs a label with a light background: the parent's green has a grey value of 80 and
        // would count as ink. A label without dark pixels gives a null rectangle.
        const QImage image = label->grab().toImage();
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    box |= QRect(x, y, 1, 1);
        return box;
    }

    QWidget parent;
    // Owned by parent through the Qt parent link, so the fixture doesn't delete it.
    CControlView* label;
};

TEST_F(ControlViewTest, NoBackgroundLeavesTheParentAndAnyOtherFillsTheControl)
{
    label->setText("Orders");
    QImage image = Grab();
    EXPECT_EQ(image.pixelColor(1, 1), kParentColour);
    EXPECT_EQ(image.pixelColor(299, 59), kParentColour);

    label->SetBkColor(MakeRgb(0, 0, 255));
    image = Grab();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 255));
    // The label is 300 by 60, so (299, 59) is its last pixel and (300, 0) the first one outside.
    EXPECT_EQ(image.pixelColor(299, 59), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(300, 0), kParentColour);
}

TEST_F(ControlViewTest, PaletteRelativeTextColourDrawsItsRgb)
{
    // The low byte is red and the high byte 0x02 only marks the colour as palette-relative, so
    // pure red must come out. Large bold letters give pixels that are fully covered and not
    // blended with the white.
    label->SetLabelStyle(0x020000FF, MakeRgb(255, 255, 255), "", 20, 0, 700);
    label->setText("WWWW");
    const QImage image = label->grab().toImage();
    bool red = false;
    for (int y = 0; y < image.height() && !red; ++y)
        for (int x = 0; x < image.width() && !red; ++x)
            red = image.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_TRUE(red);
}

TEST_F(ControlViewTest, SizeOfMinusOneTakesTheLastPaintedRectangle)
{
    // Nothing has been painted yet, so both sizes become 0 and the font keeps the widget's own
    // pixel size.
    label->SetLabelStyle(0, CControlView::kNoBackground, "", -1, -1, 700);
    EXPECT_EQ(label->GetFontHeight(), 0);
    EXPECT_EQ(label->GetFontWidth(), 0);
    EXPECT_EQ(label->CreateLabelFont().pixelSize(), label->font().pixelSize());

    label->setGeometry(0, 0, 160, 24);
    // Grab paints the label at 160 by 24. The style has to be set again after it, since -1 is
    // resolved in that call.
    Grab();
    label->SetLabelStyle(0, CControlView::kNoBackground, "", -1, -1, 700);
    EXPECT_EQ(label->GetFontHeight(), 24);
    EXPECT_EQ(label->GetFontWidth(), 160);
    const QFontMetrics metrics(label->CreateLabelFont());
    EXPECT_NEAR(metrics.height(), 24, 1);
    EXPECT_NEAR(metrics.averageCharWidth(), 160, 16);

    // Only both at -1 stand for the rectangle.
    label->SetFontSize(-1, 7);
    EXPECT_EQ(label->GetFontHeight(), -1);
    EXPECT_EQ(label->GetFontWidth(), 7);
}

TEST_F(ControlViewTest, EmptyFaceKeepsTheFormerOneAndStyleResetsTheRest)
{
    const QString systemFamily = label->CreateLabelFont().family();
    label->SetLabelStyle(0, 0, "", 14, 0, 400);
    EXPECT_EQ(label->CreateLabelFont().family(), systemFamily);

    label->SetLabelStyle(0, 0, "DejaVu Serif", 14, 0, 400);
    // The empty face leaves "DejaVu Serif" in place, while the weight of the same call is applied.
    label->SetLabelStyle(0, 0, "", 14, 0, 700);
    EXPECT_EQ(label->GetFaceName(), "DejaVu Serif");
    EXPECT_EQ(label->CreateLabelFont().family(), "DejaVu Serif");

    FontDescription description;
    description.weight = 700;
    description.italic = 0x101;    // narrowed to a byte: 1
    description.underline = 0x100; // narrowed: 0
    label->SetFontDescription(description);
    QFont font = label->CreateLabelFont();
    EXPECT_EQ(font.family(), "DejaVu Serif");
    EXPECT_TRUE(font.italic());
    EXPECT_FALSE(font.underline());
    EXPECT_EQ(font.weight(), QFont::Bold);

    label->SetLabelStyle(0, 0, "", 14, 0, 400);
    font = label->CreateLabelFont();
    EXPECT_FALSE(font.italic());
    EXPECT_EQ(font.weight(), QFont::Normal);
}

TEST_F(ControlViewTest, NarrowTextIsIndentedAndCentredWideTextWraps)
{
    label->SetLabelStyle(MakeRgb(0, 0, 0), MakeRgb(255, 255, 255), "", 14, 0, 400);
    label->setText("Ab");
    QRect ink = InkBox();
    // The short text starts after an indent of about 20 pixels and is centred on y = 30, half the
    // label's height. The long text below loses the indent.
    EXPECT_GE(ink.left(), 20);
    EXPECT_LE(ink.left(), 24);
    EXPECT_NEAR(ink.center().y(), 30, 4);

    label->setText("Customers orders trucks drivers warehouses routes trips loads plans days");
    ink = InkBox();
    EXPECT_LE(ink.left(), 3);
    // Two lines of a 14-pixel font.
    EXPECT_GT(ink.height(), 16);
}

} // namespace
