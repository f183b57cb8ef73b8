/*
 * Checks the drawing helpers pixel by pixel and number by number: the sort arrow is painted into a
 * small image and compared as text, and colours and text sizes are compared with what Qt itself
 * gives. The tests use no fixture, so each one makes sure that an application object exists before
 * it touches palettes or fonts.
 */
#include "controls/DrawingUtils.h"

#include "QtTestApplication.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <string>
#include <vector>

namespace {

// The picture of the image as rows of '#' (the colour) and '.' (anything else).
std::vector<std::string> Picture(const QImage& image, QColor colour)
{
    // The comparison includes alpha. An RGB32 image reports opaque pixels and rgb() returns an
    // opaque value, so equal colours match exactly.
    std::vector<std::string> rows;
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x)
            row += image.pixel(x, y) == colour.rgb() ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> DrawArrow(bool pointsDown)
{
    QImage image(17, 6, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawSortArrow(painter, QRect(1, 1, 16, 5), pointsDown); // centre x = 1 + 16 / 2 = 9
    // The painter must be finished before the image is read.
    painter.end();
    return Picture(image, QGuiApplication::palette().color(QPalette::Dark));
}

} // namespace

TEST(DrawingUtils, SortArrowPixels)
{
    trv::test::EnsureApplication();
    const std::vector<std::string> down = {
        ".................", //
        ".....#########...", // the base on the area's top, x - 4 to x + 4
        "......#.....#....", //
        ".......##.##.....", //
        ".........#.......", // the tip 3 below, at x
        ".................", //
    };
    // The up arrow is the down arrow mirrored within the same four rows: the tip moves to row 1
    // and the base to row 4, still from x = 5 to x = 13.
    const std::vector<std::string> up = {
        ".................", //
        ".........#.......", //
        ".......##.##.....", //
        "......#.....#....", //
        ".....#########...", //
        ".................", //
    };
    EXPECT_EQ(DrawArrow(true), down);
    EXPECT_EQ(DrawArrow(false), up);
}

TEST(DrawingUtils, ColoursAndTextExtent)
{
    trv::test::EnsureApplication();
    EXPECT_EQ(ToQColor(MakeRgb(10, 20, 30)), QColor(10, 20, 30));
    // The default colour stands for no colour of its own. It becomes the given fallback, or an
    // invalid QColor when there is none.
    EXPECT_EQ(ToQColor(kDefaultColor, Qt::blue), QColor(Qt::blue));
    EXPECT_FALSE(ToQColor(kDefaultColor).isValid());

    const QFontMetrics metrics(QFont("DejaVu Sans", 10));
    // The text has nine characters in ten bytes, so a width measured byte by byte would not match
    // the decoded string.
    const QSize wide = GetTextExtentSize(metrics, "Camión 12");
    EXPECT_EQ(wide.width(), metrics.horizontalAdvance(QString::fromUtf8("Camión 12")));
    EXPECT_EQ(wide.height(), metrics.height());
    EXPECT_EQ(GetTextExtentSize(metrics, "").width(), 0);
}
