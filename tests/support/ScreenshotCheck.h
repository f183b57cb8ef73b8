#pragma once

// Screenshot checks of windows whose picture is their behaviour (the grid, the map, the info
// panel; each issue names its own). Everything else is tested offscreen through the widgets.
//
// How a check runs: the test binary is declared with trv_screenshot_tests() (tests/CMakeLists.txt),
// which runs its cases on Qt's X11 platform against the one Xvfb that the CTest fixture
// "trv_xvfb" starts for the whole test run (tests/support/xvfb.sh: 96 dpi, 24-bit screen, a
// display number Xvfb picks free itself, so parallel suites never collide; stopped even when a
// test fails). The cases of one run take turns on that screen (a CTest resource lock): each
// window is shown at the top-left corner, and one shown over another would be grabbed instead.
// Style, theme and scaling are pinned there too; the windows draw with the DejaVu fonts of
// fonts-dejavu-core, the map's labels with fonts-liberation2.
//
// A case shows the real window, captures it from the X server (CaptureWindow) and compares it
// with a reviewed PNG under tests/data (ExpectMatchesReference): at most 1 % of the pixels may
// differ by more than 32 levels in a channel, and the sizes must agree. On a mismatch the
// captured picture is written beside the test's temporary folder and the failure names it. To
// (re)make a reference, run the case with TRV_UPDATE_REFERENCES=1, look at the PNG and commit it.
// Run outside CTest (no display), a case is skipped; under CI=true it fails instead.

#include "TestPaths.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace trv::test {

struct ImageComparison
{
    bool sameSize = false;
    long long pixels = 0;
    long long pixelsOff = 0; // pixels with a channel off by more than the tolerance

    double ShareOff() const { return pixels == 0 ? 0.0 : double(pixelsOff) / double(pixels); }
};

inline ImageComparison CompareImages(const QImage& actual, const QImage& reference,
                                     int channelTolerance = 32)
{
    ImageComparison result;
    result.sameSize = actual.size() == reference.size();
    if (!result.sameSize)
        return result;
    const QImage left = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage right = reference.convertToFormat(QImage::Format_ARGB32);
    result.pixels = static_cast<long long>(left.width()) * left.height();
    for (int y = 0; y < left.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            const bool off = std::abs(qRed(a[x]) - qRed(b[x])) > channelTolerance ||
                             std::abs(qGreen(a[x]) - qGreen(b[x])) > channelTolerance ||
                             std::abs(qBlue(a[x]) - qBlue(b[x])) > channelTolerance ||
                             std::abs(qAlpha(a[x]) - qAlpha(b[x])) > channelTolerance;
            result.pixelsOff += off ? 1 : 0;
        }
    }
    return result;
}

// Same size and at most `maxShareOff` of the pixels off by more than the tolerance.
inline bool ImagesMatch(const QImage& actual, const QImage& reference, int channelTolerance = 32,
                        double maxShareOff = 0.01)
{
    const ImageComparison comparison = CompareImages(actual, reference, channelTolerance);
    return comparison.sameSize && comparison.ShareOff() <= maxShareOff;
}

// Skips (or under CI=true fails) a case that does not run on the fixture's X server.
#define TRV_REQUIRE_SCREENSHOT_DISPLAY()                                                           \
    do {                                                                                           \
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {                             \
            const char* ci = std::getenv("CI");                                                    \
            if (ci != nullptr && std::string(ci) == "true")                                        \
                FAIL() << "screenshot checks need the Xvfb of the CTest fixture";                  \
            GTEST_SKIP() << "no X display: screenshot checks run under CTest's Xvfb fixture";      \
        }                                                                                          \
    } while (false)

// Shows the window at the top-left of the screen, waits until the X server shows it and grabs
// what the server shows. Empty when the window never appeared.
inline QImage CaptureWindow(QWidget& window)
{
    window.move(0, 0);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return QImage();
    QTest::qWait(50); // the first paint after exposure
    QScreen* screen = window.screen();
    return screen->grabWindow(window.winId()).toImage();
}

// Compares the picture with the reference PNG `name` under tests/data; see the header comment.
inline void ExpectMatchesReference(const QImage& actual, const std::string& name)
{
    const std::filesystem::path reference = std::filesystem::path(trv::test::TestDataDir()) / name;
    const char* update = std::getenv("TRV_UPDATE_REFERENCES");
    if (update != nullptr && std::string(update) == "1") {
        std::filesystem::create_directories(reference.parent_path());
        ASSERT_TRUE(actual.save(QString::fromStdString(reference.string()), "PNG"));
        return;
    }
    const QImage expected(QString::fromStdString(reference.string()));
    ASSERT_FALSE(expected.isNull()) << "no reference picture " << reference;
    const ImageComparison comparison = CompareImages(actual, expected);
    if (comparison.sameSize && comparison.ShareOff() <= 0.01)
        return;
    const std::filesystem::path captured =
        std::filesystem::temp_directory_path() /
        (std::filesystem::path(name).stem().string() + ".actual.png");
    actual.save(QString::fromStdString(captured.string()), "PNG");
    ADD_FAILURE() << name << ": " << (comparison.sameSize ? "" : "another size; ")
                  << comparison.pixelsOff << " of " << comparison.pixels
                  << " pixels differ by more than 32; captured picture: " << captured;
}

} // namespace trv::test
