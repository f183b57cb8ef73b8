// The start-up splash and the update information dialog, driven through their widgets.

#include "QtTestApplication.h"
#include "TempFolder.h"
#include "dialogs/DlgInfoActualizacion.h"
#include "dialogs/SplashScreenEx.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <string>

namespace {

class SplashScreenExTest : public ::testing::Test
{
  protected:
    // Qt needs an application object before any widget is created.
    SplashScreenExTest() { trv::test::EnsureApplication(); }
};

TEST_F(SplashScreenExTest, LineOperationsIgnoreIndexesOutsideTheLinesInUse)
{
    CSplashScreenEx splash;
    ASSERT_EQ(splash.CreateSplashWindow(), 1);
    ASSERT_EQ(splash.LoadSplashBitmap(), 1);
    EXPECT_EQ(splash.size(), QSize(443, 320));
    // Every line in use covers the picture until the start-up places it.
    EXPECT_EQ(splash.LineRect(3), QRect(0, 0, 443, 320));
    splash.RedrawSplash(3, "last");
    splash.RedrawSplash(4, "fifth");
    splash.SetTextColor(4, Qt::red);
    splash.SetTextRect(-1, QRect(1, 1, 5, 5));
    EXPECT_EQ(splash.LineText(3), "last");
    EXPECT_TRUE(splash.LineText(4).isEmpty());
    EXPECT_EQ(splash.LineColour(4), QColor(Qt::black));

    // Fonts are kept for all ten lines, whatever the count in use; 10 is outside.
    splash.SetCaptionFont(9, 120, CSplashScreenEx::kBold | CSplashScreenEx::kUnderline);
    // Kept to show that the call for index 10 does not end up on the first line instead.
    const QFont before = splash.LineFont(0);
    splash.SetCaptionFont(10, 300, CSplashScreenEx::kItalic);
    EXPECT_EQ(splash.LineFont(9).family(), "Verdana");
    EXPECT_DOUBLE_EQ(splash.LineFont(9).pointSizeF(), 12.0);
    EXPECT_TRUE(splash.LineFont(9).bold());
    EXPECT_TRUE(splash.LineFont(9).underline());
    EXPECT_FALSE(splash.LineFont(9).italic());
    EXPECT_EQ(splash.LineFont(0), before);
}

TEST_F(SplashScreenExTest, CentredInTheScreenInIntegerHalvesNegativeWhenLarger)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    trv::test::TempFolder folder("trv_splash");
    struct Case
    {
        int width;
        int height;
    };
    // The second picture is larger than the screen area by 101 and 3 pixels. Integer division cuts
    // toward zero, so its position is -101 / 2 = -50 and -3 / 2 = -1.
    for (const Case size : {Case{443, 320}, Case{area.width() + 101, area.height() + 3}}) {
        QImage picture(size.width, size.height, QImage::Format_RGB32);
        picture.fill(Qt::white);
        // The same file is overwritten in each round.
        const std::string path = folder.File("picture.png");
        ASSERT_TRUE(picture.save(QString::fromStdString(path)));
        CSplashScreenEx splash;
        splash.CreateSplashWindow();
        ASSERT_EQ(splash.LoadSplashBitmap(QString::fromStdString(path)), 1);
        EXPECT_EQ(splash.SplashPosition(),
                  QPoint((area.width() - size.width) / 2, (area.height() - size.height) / 2));
    }
}

TEST_F(SplashScreenExTest, WithoutItsPictureTheWindowHasNoSizeAndShowsAgain)
{
    // The second round repeats everything with a new object, so a destroyed window of the first
    // must not hinder it.
    for (int round = 0; round < 2; ++round) {
        CSplashScreenEx splash;
        ASSERT_EQ(splash.CreateSplashWindow(), 1);
        // Loading reports 0 for a missing file, but the text, show and hide calls that follow must
        // still work.
        EXPECT_EQ(splash.LoadSplashBitmap("/nonexistent/Splash.png"), 0);
        EXPECT_EQ(splash.size(), QSize(0, 0));
        splash.RedrawSplash(0, "Initialising...");
        splash.ShowSplash();
        // True destroys the window along with hiding it; the false further down only hides it.
        splash.HideSplash(true);
        EXPECT_FALSE(splash.isVisible());
        // A window destroyed by the hide is made again by the next show.
        splash.ShowSplash();
        EXPECT_TRUE(splash.isVisible());
        splash.HideSplash(false);
    }
}

TEST_F(SplashScreenExTest, TheHideTimerHidesWithoutDestroying)
{
    CSplashScreenEx splash;
    splash.LoadSplashBitmap();
    // The delay is given before showing, in milliseconds.
    splash.SetHideTimer(10);
    splash.ShowSplash();
    EXPECT_TRUE(splash.isVisible());
    // Runs the event loop so the timer can fire, and returns as soon as the splash is hidden; 2000
    // ms is only the upper limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !splash.isVisible(); }, 2000));
}

class UpdateInfoTest : public ::testing::Test
{
  protected:
    UpdateInfoTest()
    {
        trv::test::EnsureApplication();
        RegisterUpdateInfoForm();
    }

    // This helper and the two below return null when the control is missing or of another type.
    static QLabel* Label(const CDlgInfoActualizacion& dialog, int id)
    {
        return qobject_cast<QLabel*>(dialog.GetDlgItem(id));
    }
    static QPlainTextEdit* News(const CDlgInfoActualizacion& dialog)
    {
        return qobject_cast<QPlainTextEdit*>(dialog.GetDlgItem(CDlgInfoActualizacion::kNewsId));
    }
    static QPushButton* Details(const CDlgInfoActualizacion& dialog)
    {
        return qobject_cast<QPushButton*>(dialog.GetDlgItem(CDlgInfoActualizacion::kDetailsId));
    }

    trv::test::TempFolder folder{"trv_update_info"};
};

TEST_F(UpdateInfoTest, HeadingAndLinesWithTheirMarks)
{
    using D = CDlgInfoActualizacion;
    struct Case
    {
        const char* text;
        std::string heading;
        // Shown text per line; null for a hidden line.
        const char* lines[4];
        int marks[4];
    };
    // The text is split at "##". The first part is the heading; each further part starts with OK
    // or KO, which picks the mark and is cut from the shown text. "##OKPlanner 5.1" thus gives
    // "Planner 5.1" with the up-to-date mark. A fifth line is dropped, as there are only four
    // places.
    const Case cases[] = {
        {"Versions##OKPlanner 5.1##KOMaps 2024",
         "Versions",
         {"Planner 5.1", "Maps 2024"},
         {D::kUpToDateMark, D::kOutdatedMark}},
        {"H##KOa##KOb##OKc##KOd##OKfifth",
         "H",
         {"a", "b", "c", "d"},
         {D::kOutdatedMark, D::kOutdatedMark, D::kUpToDateMark, D::kOutdatedMark}},
        {"Only a heading", "Only a heading", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        D dialog;
        dialog.SetUpdateText(c.text);
        ASSERT_TRUE(dialog.Create());
        // isVisible() is true only inside a shown window, so the dialog is shown before the lines
        // are checked.
        dialog.show();
        EXPECT_EQ(Label(dialog, D::kHeadingId)->text().toStdString(), c.heading);
        for (int line = 0; line < 4; ++line) {
            QLabel* text = Label(dialog, D::kLineTextIds[line]);
            QLabel* mark = Label(dialog, D::kLineMarkIds[line]);
            EXPECT_EQ(text->isVisible(), c.lines[line] != nullptr) << line;
            EXPECT_EQ(mark->isVisible(), c.lines[line] != nullptr) << line;
            // A hidden line has no expected text, and the null pointer must not reach the
            // comparison below.
            if (!c.lines[line])
                continue;
            EXPECT_EQ(text->text().toStdString(), c.lines[line]);
            EXPECT_EQ(mark->property("markId").toInt(), c.marks[line]);
            EXPECT_FALSE(mark->pixmap().isNull());
        }
        dialog.hide();
    }
}

TEST_F(UpdateInfoTest, DetailsShowTheWholeNewsAndTwicePressedCollapseAgain)
{
    // Windows-1252 bytes, as an older news file holds them, and a line far longer than a read.
    const std::string longLine(3000, 'x');
    // Byte F3 is an accented o in Windows-1252. The dialog must convert it, so the expected text
    // holds the same letter as the UTF-8 bytes C3 B3.
    folder.Write("news.txt", "Versi\xf3n 5\r\n" + longLine + "\r\nend\r\n");
    CDlgInfoActualizacion dialog;
    dialog.SetUpdateText("New##KOPlanner");
    dialog.SetNewsFile(folder.File("news.txt"));
    ASSERT_TRUE(dialog.Create());
    dialog.show();
    const int collapsed = dialog.height();
    // The reference height is that of the expanded dialog; it opens collapsed and so lower.
    EXPECT_LT(collapsed, dialog.Reference().height());
    EXPECT_EQ(Details(dialog)->text(), "Details>>");
    const QStringList lines = News(dialog)->toPlainText().split('\n');
    ASSERT_GE(lines.size(), 3);
    // trimmed() takes off any carriage return left by the file's line ends.
    EXPECT_EQ(lines[0].trimmed(), QString::fromUtf8("Versi\xc3\xb3n 5"));
    EXPECT_EQ(lines[1].trimmed().toStdString(), longLine);

    QTest::mouseClick(Details(dialog), Qt::LeftButton);
    EXPECT_TRUE(dialog.IsExpanded());
    EXPECT_EQ(dialog.height(), dialog.Reference().height());
    EXPECT_EQ(Details(dialog)->text(), "<<Hide");
    QTest::mouseClick(Details(dialog), Qt::LeftButton);
    EXPECT_FALSE(dialog.IsExpanded());
    // The height must return exactly to the first one, so repeated presses do not let it drift.
    EXPECT_EQ(dialog.height(), collapsed);
    EXPECT_EQ(Details(dialog)->text(), "Details>>");
}

TEST_F(UpdateInfoTest, AnUnreadableNewsFileStillOffersTheUpdate)
{
    for (const int button : {IDOK, IDCANCEL}) {
        CDlgInfoActualizacion dialog;
        dialog.SetUpdateText("New##KOPlanner");
        dialog.SetNewsFile(folder.File("missing/news.txt"));
        // Queued before DoModal, which blocks; its event loop then runs this, and the click ends
        // the dialog.
        QTimer::singleShot(0, [&dialog, button] {
            EXPECT_TRUE(News(dialog)->toPlainText().isEmpty());
            QTest::mouseClick(qobject_cast<QPushButton*>(dialog.GetDlgItem(button)),
                              Qt::LeftButton);
        });
        // The result is the id of the pressed button, so both accepting and declining work without
        // the news.
        EXPECT_EQ(dialog.DoModal(), button);
    }
}

} // namespace
