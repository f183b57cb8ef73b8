/*
 * Opens the palette of a colour button on a small dialog and checks the colour picked, the shared
 * recency ranks, the placement, the stored form and the drawing. The click on the button does not
 * return until the palette closes, so a test's actions are queued on a timer first and run inside
 * the palette's own event loop. The colours and ranks are global to all buttons, hence the reset
 * before and after a test. The system colour dialog is replaced by a callback that returns a
 * colour prepared by the test.
 */
#include "controls/ColorBtn.h"

#include "ControlsFixture.h"
#include "controls/ControlsForms.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QDataStream>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <array>
#include <functional>

using namespace trv::test;

namespace {

constexpr unsigned kLegendTemplate = 9202;
constexpr int kColourButtonId = 1182;
using Ranks = std::array<std::uint8_t, kPaletteSize>;
// Rank 1 is the most recently used entry and 20 the least. Each rank occurs once, and entry 10
// starts with rank 20, which makes it the first to be replaced.
constexpr Ranks kInitialRanks{1,  3,  5,  7,  9,  11, 13, 15, 17, 19,
                              20, 18, 16, 14, 12, 10, 8,  6,  4,  2};

class LegendDialog : public CGeneralDlg
{
  public:
    LegendDialog() : CGeneralDlg(kLegendTemplate) {}
    // Notes the id and passes it on, so the dialog behaves as usual while tests can show that no
    // command reached it.
    bool OnCommand(int id) override
    {
        commands.push_back(id);
        return CGeneralDlg::OnCommand(id);
    }
    std::vector<int> commands;
};

class ColorBtnTest : public ControlsTest
{
  protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // The forms must be registered before a dialog is created from them.
        RegisterControlsForms();
        ResetColorPalette();
        RegisterDialogForm(kLegendTemplate, [](QDialog& dialog) {
            dialog.resize(300, 200);
            AddControl(dialog, kColourButtonId, QRect(10, 10, 60, 22), new CColorBtn);
            AddControl(dialog, kColourButtonId + 1, QRect(10, 40, 60, 22), new CColorBtn);
        });
        legend.Create();
        legend.move(100, 100);
        legend.show();
        // The controls are found by object name, which is their id in decimal.
        button = legend.findChild<CColorBtn*>(QString::number(kColourButtonId));
        other = legend.findChild<CColorBtn*>(QString::number(kColourButtonId + 1));
        // Stands in for the system dialog: an empty `chosen` acts as a cancel. The previous
        // chooser is kept so that it can be put back.
        previousChooser = SetSystemColorChooser([this](QWidget*, ColorRef) {
            ++chooserCalls;
            // No active popup at this point means that the palette stepped aside before the
            // chooser was called.
            paletteHiddenWhileChoosing = QApplication::activePopupWidget() == nullptr;
            return chosen;
        });
    }

    void TearDown() override
    {
        // The callback captures this fixture, so it must be gone before the fixture is.
        SetSystemColorChooser(previousChooser);
        ResetColorPalette();
        ControlsTest::TearDown();
    }

    // Clicks the colour button; `act` runs on the palette once it is up.
    void WithPalette(CColorBtn* owner, std::function<void(CColorBtnDlg&)> act)
    {
        bool ran = false;
        // Queued before the click, because the click blocks. The palette's event loop then runs
        // it.
        QTimer::singleShot(0, [&] {
            auto* palette = qobject_cast<CColorBtnDlg*>(QApplication::activePopupWidget());
            if (palette == nullptr) {
                ADD_FAILURE() << "no palette is up";
                // Something modal other than the palette may hold the click, so it is closed to
                // let the test end.
                if (QWidget* modal = QApplication::activeModalWidget())
                    modal->close();
                return;
            }
            ran = true;
            // The follow-up timer has the palette as its context, so Qt drops it if the palette
            // has been destroyed by then.
            act(*palette);
            // A palette the case left open would hold the test for ever.
            QTimer::singleShot(0, palette, [palette] {
                ADD_FAILURE() << "the palette stayed open";
                palette->show();
                palette->OnCommand(IDCANCEL);
            });
        });
        owner->click();
        EXPECT_TRUE(ran);
    }

    static void ClickChild(CColorBtnDlg& palette, int id)
    {
        // A missing child ends this helper only, and the caller goes on.
        QWidget* child = palette.GetDlgItem(id);
        ASSERT_NE(child, nullptr);
        QTest::mouseClick(child, Qt::LeftButton);
    }

    LegendDialog legend;
    CColorBtn* button = nullptr;
    CColorBtn* other = nullptr;
    SystemColorChooser previousChooser;
    std::optional<ColorRef> chosen;
    int chooserCalls = 0;
    bool paletteHiddenWhileChoosing = false;
};

TEST_F(ColorBtnTest, PickingASwatchSetsTheColourAndMakesItMostRecent)
{
    WithPalette(button, [](CColorBtnDlg& palette) {
        // Swatch ids are consecutive: entry n has the id kFirstSwatchId + n.
        ClickChild(palette, CColorBtnDlg::kFirstSwatchId + 3);
    });
    EXPECT_EQ(button->GetColor(), MakeRgb(255, 0, 255));
    // Entry 3 had rank 7: the six more recent move one down.
    EXPECT_EQ(GetColorPalette().ranks,
              (Ranks{2, 4, 6, 1, 9, 11, 13, 15, 17, 19, 20, 18, 16, 14, 12, 10, 8, 7, 5, 3}));
    // The click is the button's own.
    EXPECT_TRUE(legend.commands.empty());
}

TEST_F(ColorBtnTest, OthersSelectsAKnownColourOrReplacesTheLeastRecent)
{
    struct Case
    {
        ColorRef colour;
        int entry;
    };
    // Blue is already entry 15, which only becomes the most recent. The second colour is unknown
    // and takes over entry 10.
    const Case cases[] = {{MakeRgb(0, 0, 255), 15}, {MakeRgb(1, 2, 3), 10}};
    for (const Case& current : cases) {
        SCOPED_TRACE(current.entry);
        // The case before has changed the shared palette.
        ResetColorPalette();
        ColorPalette expected = GetColorPalette();
        // For a colour already there this writes the same value, so one expectation serves both
        // cases.
        expected.colours[current.entry] = current.colour;
        expected.MarkUsed(current.entry);
        chosen = current.colour;
        chooserCalls = 0;
        WithPalette(button,
                    [](CColorBtnDlg& palette) { ClickChild(palette, CColorBtnDlg::kOthersId); });
        EXPECT_EQ(chooserCalls, 1);
        EXPECT_TRUE(paletteHiddenWhileChoosing);
        EXPECT_EQ(button->GetColor(), current.colour);
        EXPECT_EQ(GetColorPalette(), expected);
    }
}

TEST_F(ColorBtnTest, SystemColourDialogIsUsableWhileThePaletteWaits)
{
    // An empty chooser brings up the real QColorDialog.
    SetSystemColorChooser({});
    bool dialogSeen = false;
    WithPalette(button, [&](CColorBtnDlg& palette) {
        // Queued before the click on the child, which does not return until the dialog closes. The
        // dialog's own loop runs it.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // The palette no longer takes the mouse from the dialog.
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            dialogSeen = true;
            dialog->setCurrentColor(QColor(1, 2, 3));
            dialog->accept();
        });
        ClickChild(palette, CColorBtnDlg::kOthersId);
    });
    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(button->GetColor(), MakeRgb(1, 2, 3));
    EXPECT_EQ(GetColorPalette().colours[10], MakeRgb(1, 2, 3));
}

TEST_F(ColorBtnTest, CancelledSystemDialogLeavesThePaletteOpen)
{
    // Makes the chooser report a cancel.
    chosen.reset();
    WithPalette(button, [this](CColorBtnDlg& palette) {
        ClickChild(palette, CColorBtnDlg::kOthersId);
        EXPECT_EQ(chooserCalls, 1);
        EXPECT_TRUE(palette.isVisible());
        EXPECT_EQ(QApplication::activePopupWidget(), &palette);
        // The palette still works after the cancel, and picking the first swatch closes it.
        ClickChild(palette, CColorBtnDlg::kFirstSwatchId);
    });
    EXPECT_EQ(button->GetColor(), MakeRgb(255, 127, 0));
}

TEST_F(ColorBtnTest, ClickOutsideChangesNothing)
{
    WithPalette(button, [](CColorBtnDlg& palette) {
        // The point lies above and to the left of the palette. As the open popup, the palette is
        // the widget that receives such a click.
        QTest::mouseClick(&palette, Qt::LeftButton, {}, QPoint(-20, -20));
    });
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(button->GetColor(), 0xFFFFFFu);
    EXPECT_EQ(GetColorPalette().ranks, kInitialRanks);
    EXPECT_TRUE(legend.commands.empty());
}

TEST_F(ColorBtnTest, ColourAddedThroughOneButtonShowsInAnothersPalette)
{
    chosen = MakeRgb(10, 20, 30);
    WithPalette(button,
                [](CColorBtnDlg& palette) { ClickChild(palette, CColorBtnDlg::kOthersId); });
    WithPalette(other, [](CColorBtnDlg& palette) {
        // The new colour replaced entry 10, so that swatch is looked at, in the middle and away
        // from its outline.
        const QImage swatch =
            palette.GetDlgItem(CColorBtnDlg::kFirstSwatchId + 10)->grab().toImage();
        EXPECT_EQ(swatch.pixelColor(swatch.width() / 2, swatch.height() / 2), QColor(10, 20, 30));
        palette.OnCommand(IDCANCEL);
    });
    // The palette is shared, but a button's own colour is not.
    EXPECT_EQ(other->GetColor(), 0xFFFFFFu);
}

TEST_F(ColorBtnTest, PaletteOpensUnderTheButtonOrAboveNearTheBottom)
{
    const QRect screen = button->screen()->geometry();
    struct Case
    {
        QPoint windowPosition;
        bool above;
        bool atRightEdge;
    };
    // Positions are computed from the screen, so the cases hold for different sizes. The second
    // leaves too little room below the button, the third too little to its right.
    const Case cases[] = {
        {QPoint(100, 100), false, false},
        {QPoint(100, screen.bottom() - 40), true, false},
        {QPoint(screen.right() - 80, 100), false, true},
    };
    for (const Case& current : cases) {
        legend.move(current.windowPosition);
        WithPalette(button, [&](CColorBtnDlg& palette) {
            // Measured anew in each case, since the window has moved.
            const QRect global(button->mapToGlobal(QPoint(0, 0)), button->size());
            SCOPED_TRACE(testing::Message()
                         << "button at " << global.left() << "," << global.top());
            const QRect placed = palette.geometry();
            // QRect::bottom() is the last row inside, so the palette starts one row further down;
            // right() needs the same correction below.
            EXPECT_EQ(placed.top(),
                      current.above ? global.top() - placed.height() : global.bottom() + 1);
            EXPECT_EQ(placed.left(),
                      current.atRightEdge ? screen.right() + 1 - placed.width() : global.left());
            palette.OnCommand(IDCANCEL);
        });
    }
}

TEST_F(ColorBtnTest, SerializeWritesColoursAndRanksAndReadsThemBack)
{
    GetColorPalette().colours[10] = MakeRgb(1, 2, 3);
    GetColorPalette().MarkUsed(10);
    const ColorPalette written = GetColorPalette();
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        ASSERT_TRUE(CColorBtn::Serialize(out, true));
    }
    // Twenty colours of four bytes and twenty ranks of one byte make 100.
    ASSERT_EQ(bytes.size(), 100);
    // A colour is stored as red, green, blue and a zero byte.
    EXPECT_EQ(bytes.left(4), QByteArray("\xFF\x7F\x00\x00", 4));
    // Entry 10 starts at 10 * 4 = 40. The ranks follow at 80, so its rank is byte 90.
    EXPECT_EQ(bytes.mid(40, 4), QByteArray("\x01\x02\x03\x00", 4));
    EXPECT_EQ(static_cast<int>(bytes[80 + 10]), 1);

    // Reset first, so that the match below can only come from the bytes read.
    ResetColorPalette();
    QDataStream in(bytes);
    ASSERT_TRUE(CColorBtn::Serialize(in, false));
    EXPECT_EQ(GetColorPalette(), written);

    // A short record or ranks that are no permutation are refused and change nothing.
    ResetColorPalette();
    QByteArray corrupt = bytes;
    // Gives entries 0 and 1 the same rank, which leaves another rank missing.
    corrupt[80] = corrupt[81];
    for (const QByteArray& bad : {bytes.left(99), corrupt}) {
        QDataStream badIn(bad);
        EXPECT_FALSE(CColorBtn::Serialize(badIn, false));
        EXPECT_EQ(GetColorPalette().ranks, kInitialRanks);
    }
}

TEST_F(ColorBtnTest, ButtonDrawsItsColourAndGreysItsArrowWhenDisabled)
{
    // Red is the low byte; the bits above the three colour bytes do not change what is drawn.
    button->SetColor(0x020000FF);
    QImage image = button->grab().toImage();
    const int right = button->width();
    const int arrowY = button->height() / 2;
    EXPECT_EQ(image.pixelColor(10, button->height() / 2), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(5, 4), QColor(0, 0, 0)); // swatch outline
    EXPECT_EQ(image.pixelColor(right - 6, arrowY + 1), QColor(0, 0, 0));
    // The right edge is black while the button is up and turns white when it is pushed.
    EXPECT_EQ(image.pixelColor(right - 1, 0), QColor(0, 0, 0));

    // Pushed, the contents move one pixel right and down.
    button->setDown(true);
    image = button->grab().toImage();
    EXPECT_EQ(image.pixelColor(6, 5), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(right - 5, arrowY + 2), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(right - 1, 0), QColor(255, 255, 255));
    button->setDown(false);

    button->setEnabled(false);
    image = button->grab().toImage();
    // When disabled, the swatch area shows the button's face instead of the colour.
    EXPECT_EQ(image.pixel(10, button->height() / 2),
              button->palette().color(QPalette::Button).rgb());
    // The grey arrow has a white copy one pixel to the right and below, so the point that was
    // black is now white.
    EXPECT_EQ(image.pixelColor(right - 6, arrowY + 1), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(right - 7, arrowY), QColor(128, 128, 128));
}

} // namespace
