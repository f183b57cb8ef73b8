// The start-up splash as the start-up writes it (with the update check's red error line), and the
// update question collapsed and with its news.

#include "QtTestApplication.h"
#include "ScreenshotCheck.h"
#include "TempFolder.h"
#include "dialogs/DlgInfoActualizacion.h"
#include "dialogs/SplashScreenEx.h"

#include <gtest/gtest.h>

#include <QPushButton>

TEST(DialogsScreenshot, StartupSplashWithAnUpdateError)
{
    trv::test::EnsureApplication();
    TRV_REQUIRE_SCREENSHOT_DISPLAY();
    CSplashScreenEx splash;
    splash.CreateSplashWindow();
    ASSERT_EQ(splash.LoadSplashBitmap(), 1);
    // The format is set before the first text is drawn, so all four lines share it.
    splash.SetTextFormat(CSplashScreenEx::kFormatVCentre | CSplashScreenEx::kFormatSingleLine);
    const struct
    {
        // QRect built from two points includes both corners: (30, 130) to (249, 163) is 220 pixels
        // wide and 34 high.
        QRect rect;
        int size;
        unsigned style;
        const char* text;
    } lines[] = {
        {QRect(QPoint(30, 130), QPoint(249, 163)), 90, CSplashScreenEx::kItalic,
         "Inicializando..."},
        {QRect(QPoint(30, 224), QPoint(269, 257)), 100, CSplashScreenEx::kBold,
         "Transportes Hermanos del Norte"},
        {QRect(QPoint(30, 290), QPoint(99, 323)), 100, 0, "5.2.0.17"},
        {QRect(QPoint(30, 175), QPoint(249, 214)), 100, 0,
         "Error conexi\xc3\xb3n actualizaciones!"},
    };
    // The position in the table is also the line number of the splash. Font and rectangle are set
    // before RedrawSplash, which draws the text with them.
    for (int line = 0; line < 4; ++line) {
        splash.SetCaptionFont(line, lines[line].size, lines[line].style);
        splash.SetTextRect(line, lines[line].rect);
        splash.RedrawSplash(line, QString::fromUtf8(lines[line].text).left(line == 1 ? 27 : -1));
    }
    splash.SetTextColor(3, QColor(255, 0, 0));
    splash.ShowSplash();
    const QImage captured = trv::test::CaptureWindow(splash);
    ASSERT_FALSE(captured.isNull());
    trv::test::ExpectMatchesReference(captured, "dialogs/StartupSplash.png");
    splash.HideSplash(true);
}

TEST(DialogsScreenshot, UpdateQuestionCollapsedAndWithItsNews)
{
    trv::test::EnsureApplication();
    TRV_REQUIRE_SCREENSHOT_DISPLAY();
    RegisterUpdateInfoForm();
    // Declared before the dialog, so the folder with the news file is removed only after the
    // dialog is gone.
    trv::test::TempFolder folder("trv_update_shot");
    const std::string news = folder.Write(
        "news.txt", "Version 5.2\n- Faster planning of large fleets\n- Route files per driver\n");
    CDlgInfoActualizacion dialog;
    dialog.SetUpdateText("A newer version is published##OKMaps 2024.1##KOPlanner 5.2");
    dialog.SetNewsFile(news);
    ASSERT_TRUE(dialog.Create());
    QImage captured = trv::test::CaptureWindow(dialog);
    ASSERT_FALSE(captured.isNull());
    trv::test::ExpectMatchesReference(captured, "dialogs/UpdateQuestionCollapsed.png");
    // The handler is called directly on the dialog already captured, so the two pictures differ
    // only by what the details add.
    dialog.OnDetails();
    captured = trv::test::CaptureWindow(dialog);
    ASSERT_FALSE(captured.isNull());
    trv::test::ExpectMatchesReference(captured, "dialogs/UpdateQuestionExpanded.png");
}
