// In-place editing of list cells through the popup editors, offscreen; the popup's place on the
// screen; the header's menu posting the column chooser to the document.

#include "controls/Popup.h"

#include "DocumentProcess.h"
#include "TempFolder.h"
#include "WidgetTest.h"
#include "controls/ControlsForms.h"
#include "controls/GeneralListCtrl.h"
#include "controls/WindowUtils.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <string>
#include <thread>
#include <vector>

namespace {

// Each test gets a new list with two rows and only two editable cells: (0, 1) opens the list box
// and (1, 0) opens the edit box. The dictionary texts match the cell texts on purpose: "Yes" reads
// "Si", which is what column 1 holds, so the list box can preselect it.
class PopupTest : public trv::test::WidgetTest
{
  protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        SetTexts({{"Yes", "Si"}, {"No", "Non"}});
        list.AddColumn(false, 80, 0, 0, "Name");
        list.AddColumn(false, 80, 0, 0, "Active");
        list.AddRow({"Lorry 1", "Si"});
        list.AddRow({"Lorry 2", "Si"});
        // Cell data decides the editor. Cells without it, such as (0, 0), open none, and one test
        // below depends on that.
        list.SetCellData(0, 1, 1);
        list.SetCellData(1, 0, 3);
        list.resize(300, 200);
        list.show();
        // Qt gives keyboard focus to widgets of the active window, so the list is activated and
        // the pending events are run before a test clicks.
        QApplication::setActiveWindow(&list);
        PumpMessages();
    }

    // Sends the double click to the viewport, whose coordinates the cell rectangles use, then runs
    // the pending events so that a popup is open when this returns.
    void DoubleClick(int row, int column)
    {
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {},
                           list.GetCellRect(row, column).center());
        PumpMessages();
    }

    // The Notify signals of one code, as (row, column, text).
    std::vector<std::tuple<int, int, std::string>> Notified(const QSignalSpy& spy, int code) const
    {
        // The spy keeps each signal as a list of variants: the code, two numbers and the text.
        // Calls with another code are skipped and the order of emission is kept.
        std::vector<std::tuple<int, int, std::string>> found;
        for (const QList<QVariant>& call : spy)
            if (call[0].toInt() == code)
                found.emplace_back(call[1].toInt(), call[2].toInt(),
                                   call[3].toString().toStdString());
        return found;
    }

    CGeneralListCtrl list;
};

// Follows a whole edit by mouse: open, choose the second entry, then see the cell changed, the
// popup gone and the parent told.
TEST_F(PopupTest, AYesNoCellTakesTheClickedChoiceAndTellsTheParent)
{
    // The spy must exist before the double click, since the double-click signal is checked at the
    // end along with the one for the end of the edit.
    QSignalSpy notify(&list, &CGeneralListCtrl::Notify);
    DoubleClick(0, 1);
    // ASSERT leaves the test here, so the lines below do not work on an editor that was never
    // opened.
    ASSERT_NE(list.GetOpenPopup(), nullptr);
    CPopUpListBox* choices = list.GetPopupListBox();
    ASSERT_TRUE(choices->isVisible());
    ASSERT_EQ(choices->count(), 2);
    EXPECT_EQ(choices->item(0)->text().toStdString(), "Si");
    EXPECT_EQ(choices->currentRow(), 0); // the cell's text
    QTest::mouseClick(choices->viewport(), Qt::LeftButton, {},
                      choices->visualItemRect(choices->item(1)).center());
    PumpMessages();
    EXPECT_EQ(list.GetItemText(0, 1), "Non");
    EXPECT_EQ(list.GetOpenPopup(), nullptr);
    EXPECT_FALSE(choices->isVisible());
    // The popup only borrows the editor: afterwards the list box is hidden and is a child of the
    // list again, ready for the next edit.
    EXPECT_EQ(choices->parentWidget(), &list);
    // The first number of this signal is not the row: cell (0, 1) gives 1 here, the index of
    // "Non", and 0 when "Si" stays selected. The double-click signal below does carry row and
    // column.
    EXPECT_EQ(Notified(notify, CGeneralListCtrl::kEndEditCode),
              (std::vector<std::tuple<int, int, std::string>>{{1, 0, "Non"}}));
    EXPECT_EQ(Notified(notify, CGeneralListCtrl::kDoubleClickCode),
              (std::vector<std::tuple<int, int, std::string>>{{0, 1, "Si"}}));
}

// Runs three edits on the same list, one for each row of the table, covering both keys in the edit
// box and Escape in the list box.
TEST_F(PopupTest, EnterAcceptsTheEditAndEscapeLeavesTheCell)
{
    struct Case
    {
        int row;
        int column;
        Qt::Key key;
        std::string cell;
        std::vector<std::tuple<int, int, std::string>> endOfEdit;
    };
    // Escape in the list box still tells its selection, without changing the cell.
    const std::vector<Case> cases{
        {1, 0, Qt::Key_Return, "Trailer", {{0, 0, "Trailer"}}},
        {1, 0, Qt::Key_Escape, "Lorry 2", {}},
        {0, 1, Qt::Key_Escape, "Si", {{0, 0, "Si"}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.key == Qt::Key_Return ? "Enter" : "Escape");
        // The cases share one list, and the first leaves "Trailer" in this cell, so it is set back
        // before every case.
        list.SetItemText(1, 0, "Lorry 2");
        // A new spy for each case keeps the signals of the case before out of the comparison.
        QSignalSpy notify(&list, &CGeneralListCtrl::Notify);
        DoubleClick(test.row, test.column);
        ASSERT_NE(list.GetOpenPopup(), nullptr);
        QWidget* editor =
            test.column == 0 ? static_cast<QWidget*>(list.GetPopupEdit()) : list.GetPopupListBox();
        if (test.column == 0) {
            EXPECT_EQ(list.GetPopupEdit()->text().toStdString(), "Lorry 2");
            // The whole text is selected on opening, so typing replaces it: "Lorry 2" becomes
            // "Trailer" and not "Lorry 2Trailer".
            EXPECT_EQ(list.GetPopupEdit()->selectedText().toStdString(), "Lorry 2");
            QTest::keyClicks(editor, "Trailer");
        }
        QTest::keyClick(editor, test.key);
        PumpMessages();
        EXPECT_EQ(list.GetOpenPopup(), nullptr);
        EXPECT_EQ(list.GetItemText(test.row, test.column), test.cell);
        EXPECT_EQ(Notified(notify, CGeneralListCtrl::kEndEditCode), test.endOfEdit);
    }
}

// A click elsewhere in the window ends the popup and accepts the edit.
TEST_F(PopupTest, AClickElsewhereAcceptsTheEdit)
{
    QSignalSpy notify(&list, &CGeneralListCtrl::Notify);
    DoubleClick(1, 0);
    ASSERT_NE(list.GetOpenPopup(), nullptr);
    // Nothing confirms this text by key; only the click that follows ends the edit.
    QTest::keyClicks(list.GetPopupEdit(), "Trailer");
    // Through the window, where the popup sees a press outside itself.
    QTest::mouseClick(list.windowHandle(), Qt::LeftButton, {},
                      list.viewport()->mapTo(&list, list.GetCellRect(0, 1).center()));
    PumpMessages();
    EXPECT_EQ(list.GetOpenPopup(), nullptr);
    EXPECT_EQ(list.GetItemText(1, 0), "Trailer");
    EXPECT_EQ(Notified(notify, CGeneralListCtrl::kEndEditCode),
              (std::vector<std::tuple<int, int, std::string>>{{0, 0, "Trailer"}}));
}

// The owner going away cancels the edit: the editor comes back and nobody is told.
TEST_F(PopupTest, AnEditEndsCancelledWhenItsListIsHidden)
{
    QSignalSpy notify(&list, &CGeneralListCtrl::Notify);
    DoubleClick(0, 1);
    ASSERT_NE(list.GetOpenPopup(), nullptr);
    // Hiding the list stands for the owner going away while the popup is still open.
    list.hide();
    PumpMessages();
    EXPECT_EQ(list.GetOpenPopup(), nullptr);
    EXPECT_EQ(list.GetPopupListBox()->parentWidget(), &list);
    EXPECT_EQ(list.GetItemText(0, 1), "Si");
    // This differs from Escape in the same list box, which still sends an end-of-edit signal with
    // the selection.
    EXPECT_TRUE(Notified(notify, CGeneralListCtrl::kEndEditCode).empty());
}

TEST_F(PopupTest, ADoubleClickNotifiesEvenWhereNothingIsEdited)
{
    QSignalSpy notify(&list, &CGeneralListCtrl::Notify);
    DoubleClick(0, 0);
    EXPECT_EQ(list.GetOpenPopup(), nullptr);
    EXPECT_EQ(Notified(notify, CGeneralListCtrl::kDoubleClickCode),
              (std::vector<std::tuple<int, int, std::string>>{{0, 0, "Lorry 1"}}));
}

// First checks the placing rule as plain arithmetic on a made-up screen of 800 by 600, then checks
// that a real popup follows it.
TEST_F(PopupTest, ThePopupStaysOnTheScreen)
{
    const QSize screen(800, 600);
    struct Case
    {
        QRect cell;
        bool overCell;
        QPoint expected;
    };
    // The popup is as wide as its cell and normally starts at the cell's lower edge: 100 + 18 =
    // 118. With overCell it starts one pixel above the cell's top, at 99. At x = 760 the right
    // edge would be 840, so x becomes 800 - 80 = 720.
    const std::vector<Case> cases{
        {QRect(100, 100, 80, 18), false, QPoint(100, 118)},
        {QRect(100, 100, 80, 18), true, QPoint(100, 99)},
        // Past the right edge: moved left until its right edge lies on the screen's.
        {QRect(760, 100, 80, 18), false, QPoint(720, 118)},
        // Near the bottom: above the cell.
        {QRect(100, 590, 80, 8), false, QPoint(100, 590 - 40)},
        // Taller than the screen at the top left: never negative.
        {QRect(-20, -30, 80, 18), false, QPoint(0, 0)},
    };
    for (const Case& test : cases) {
        // Only the last case has a negative top, and it gets a height of 700. Below the cell the
        // popup would end at -12 + 700 = 688, past 600, and above it would start at -730, so y is
        // held at 0.
        const int height = test.cell.top() < 0 ? 700 : 40;
        EXPECT_EQ(CPopup::FitOnScreen(test.cell, height, test.overCell, screen), test.expected)
            << test.cell.x() << "," << test.cell.y();
    }
    // ShowAt places the window by that rule on the primary screen.
    const QRect available = QGuiApplication::primaryScreen()->geometry();
    QLineEdit editor(&list);
    editor.resize(80, 40);
    auto* popup = new CPopup;
    // This cell overruns both edges: its right side lies 50 pixels beyond the screen, and a popup
    // of height 40 below it would end 38 pixels too low. The popup therefore moves left and goes
    // above the cell.
    const QRect cell(available.width() - 30, available.height() - 10, 80, 8);
    ASSERT_TRUE(popup->ShowAt(&editor, &list, cell, nullptr, "", 0, false));
    EXPECT_EQ(popup->geometry(), QRect(available.width() - 80, cell.top() - 40, 80, 40));
    EXPECT_EQ(editor.parentWidget(), popup);
    // The editor is a local variable, and a Qt parent deletes its children, so it has to leave the
    // popup before the popup is destroyed. The popup pointer is not used after this call.
    popup->EndPopup(true, false);
    EXPECT_EQ(editor.parentWidget(), &list);
}

// The header's right-click menu posts the column chooser to the document; it runs once the
// event loop turns.
TEST_F(PopupTest, TheHeaderMenuPostsTheColumnChooserToTheDocument)
{
    trv::test::ProgramFolder folder;
    // The desktop folders are redirected into the temporary folder and PATH names a folder in it,
    // so the test neither reads nor changes the user's own settings and finds no installed tools.
    trv::test::EnvironmentOverride desktop("XDG_DATA_HOME", folder.File("desktop/share"));
    trv::test::EnvironmentOverride settings("XDG_CONFIG_HOME", folder.File("desktop/config"));
    trv::test::EnvironmentOverride tools("PATH", folder.File("no-tools"));
    ResetProgramState();
    SetTexts({{"MenuSelColumns", "Columnas..."}});
    {
        // The inner block ends the document's life before the last reset of the program state. The
        // global pointer refers to this local object, so it is valid only inside the block.
        CTrevantorDoc document;
        g_pDoc.store(&document);
        std::vector<unsigned> ran;
        document.SetCommandHandler(CGeneralListCtrl::kSelectColumnsCommand,
                                   {[&](unsigned id) { ran.push_back(id); }, {}});
        RegisterControlsForms();
        CArrowHeaderCtrl* header = list.GetArrowHeader();
        const QPoint point(10, header->height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, point,
                                header->viewport()->mapToGlobal(point));
        // The event is sent directly and the menu is still open when the call returns, so it can
        // be read as the active popup.
        QApplication::sendEvent(header->viewport(), &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 1);
        QAction* chooser = menu->actions().front();
        EXPECT_EQ(chooser->text().toStdString(), "Columnas...");
        chooser->trigger();
        menu->close();
        // Still empty after the trigger: the command was queued and not run from inside the menu.
        // Both the Qt events and the dispatcher are then pumped before the handler's record is
        // checked.
        EXPECT_TRUE(ran.empty());
        PumpMessages();
        trv::GetDispatcher().Pump();
        EXPECT_EQ(ran, std::vector<unsigned>{CGeneralListCtrl::kSelectColumnsCommand});
    }
    ResetProgramState();
}

} // namespace
