// The screenshot harness itself: a window of fixed colours and text, shown under the fixture's
// Xvfb, matches its reviewed reference picture.

#include "QtTestApplication.h"
#include "ScreenshotCheck.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QPainter>
#include <QWidget>

namespace {

class FixtureWindow : public QWidget
{
  public:
    FixtureWindow()
    {
        // Without a frame and with a fixed size, the capture holds just the window's own 240 x 90
        // pixels.
        setWindowFlag(Qt::FramelessWindowHint);
        setFixedSize(240, 90);
        // A size in pixels keeps the text's height independent of the screen's resolution in dots
        // per inch.
        font_.setPixelSize(16);
    }

    QFont font_{"DejaVu Sans"};

  protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.fillRect(QRect(10, 10, 60, 30), QColor(200, 30, 30));
        painter.fillRect(QRect(80, 10, 60, 30), QColor(30, 160, 60));
        painter.fillRect(QRect(150, 10, 60, 30), QColor(40, 60, 200));
        painter.setPen(Qt::black);
        // A one pixel pen draws the right edge at 5 + 229 = 234 and the bottom edge at 5 + 79 =
        // 84, which leaves a margin of five pixels on every side.
        painter.drawRect(QRect(5, 5, 229, 79));
        painter.setFont(font_);
        painter.drawText(QRect(10, 50, 220, 30), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromUtf8("Trevantor 1234 Camión"));
    }
};

} // namespace

TEST(Screenshot, FixtureWindowMatchesItsReference)
{
    trv::test::EnsureApplication();
    TRV_REQUIRE_SCREENSHOT_DISPLAY();
    FixtureWindow window;
    // Qt silently substitutes a missing font. QFontInfo names the font really used, so a missing
    // one fails here with a clear reason instead of as a picture difference.
    ASSERT_EQ(QFontInfo(window.font_).family(), "DejaVu Sans")
        << "the pictures are drawn with fonts-dejavu-core";
    const QImage captured = trv::test::CaptureWindow(window);
    ASSERT_FALSE(captured.isNull());
    EXPECT_EQ(captured.size(), QSize(240, 90));
    trv::test::ExpectMatchesReference(captured, "controls/FixtureWindow.png");
}
