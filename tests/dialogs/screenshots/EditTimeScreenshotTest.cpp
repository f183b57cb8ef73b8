// The time-window editor on a window that opens on the day before: the start's "DiaAntes"
// ticked beside 22:00, the end at 08:00.

#include "QtTestApplication.h"
#include "ScreenshotCheck.h"
#include "dialogs/DlgEditTime.h"
#include "dialogs/EditorForms.h"

#include <gtest/gtest.h>

TEST(DialogsScreenshot, TimeWindowEditorFromTheDayBefore)
{
    trv::test::EnsureApplication();
    TRV_REQUIRE_SCREENSHOT_DISPLAY();
    RegisterEditorForms();
    CTimeTable table;
    table.InsertWindow(-120, 480);
    CDlgEditTime dialog;
    dialog.SetTable(table, 0);
    ASSERT_TRUE(dialog.Create());
    const QImage captured = trv::test::CaptureWindow(dialog);
    ASSERT_FALSE(captured.isNull());
    trv::test::ExpectMatchesReference(captured, "dialogs/EditTimeFromTheDayBefore.png");
}
