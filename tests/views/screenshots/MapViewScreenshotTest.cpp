// The route map at the configured extent with its graticule and a pinned point, shown under the
// fixture's Xvfb, matches its reviewed reference picture.

#include "QtTestApplication.h"
#include "ScreenshotCheck.h"
#include "TempFolder.h"
#include "params/ParameterFiles.h"
#include "platform/Profile.h"
#include "views/MapGuideView.h"

#include <gtest/gtest.h>

TEST(Screenshot, MapViewAtTheConfiguredExtentWithAPinnedPoint)
{
    trv::test::EnsureApplication();
    TRV_REQUIRE_SCREENSHOT_DISPLAY();
    trv::test::ProgramFolder folder;
    ResetParameterFilePaths();
    trv::ClearProfileCache();
    CMapGuideView view(nullptr, nullptr, TTileSettings{});
    view.setWindowFlag(Qt::FramelessWindowHint);
    view.setFixedSize(480, 360);
    view.OnInitialUpdate();
    view.PinGeoPoint({-3.703799, 40.416775}, "Madrid");
    view.HighlightGeoPoint({-8.61099, 41.14961}, "Porto");
    const QImage picture = trv::test::CaptureWindow(view);
    ASSERT_FALSE(picture.isNull());
    trv::test::ExpectMatchesReference(picture, "views/map_view_configured_extent.png");
}
