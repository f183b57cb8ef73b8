// The comparison of the screenshot checks (tests/support/ScreenshotCheck.h).

#include "ScreenshotCheck.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// A 100 x 100 grey picture with its first `count` pixels changed by `delta` in green.
QImage Changed(int count, int delta, QSize size = QSize(100, 100))
{
    // Pixels are filled row by row, so with a width of 100 index 109 lands at x 9, y 1.
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(100, 100, 100));
    for (int index = 0; index < count; ++index)
        image.setPixelColor(index % size.width(), index / size.width(),
                            QColor(100, 100 + delta, 100));
    return image;
}

} // namespace

TEST(ScreenshotCheck, AtMostOnePercentOfPixelsOffByMoreThan32)
{
    const QImage reference = Changed(0, 0);
    struct Case
    {
        const char* name;
        QImage actual;
        bool matches;
    };
    // The picture has 10,000 pixels, so 100 changed ones are exactly 1.0 % and still match, while
    // 110 are 1.1 % and fail. A difference of 32 does not count as off even on every pixel; 33
    // does. The -40 case shows that darker pixels count like brighter ones, and one extra row is
    // enough to refuse the picture.
    const Case cases[] = {
        {"identical", Changed(0, 0), true},
        {"0.9 % off by 40", Changed(90, 40), true},
        {"1.0 % off by 40", Changed(100, 40), true},
        {"1.1 % off by 40", Changed(110, 40), false},
        {"1.1 % off by -40", Changed(110, -40), false},
        {"every pixel off by 32", Changed(10000, 32), true},
        {"every pixel off by 33", Changed(10000, 33), false},
        {"another size", Changed(0, 0, QSize(100, 101)), false},
    };
    for (const Case& test : cases)
        EXPECT_EQ(trv::test::ImagesMatch(test.actual, reference), test.matches) << test.name;
    const trv::test::ImageComparison comparison =
        trv::test::CompareImages(Changed(110, 40), reference);
    // All 110 changed pixels are counted, and 110 / 10,000 gives the share 0.011.
    EXPECT_EQ(comparison.pixelsOff, 110);
    EXPECT_DOUBLE_EQ(comparison.ShareOff(), 0.011);
}
