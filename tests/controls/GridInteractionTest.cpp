// Working in the grid offscreen: selection and focus by mouse and keyboard, sizing columns,
// editing in place and the notifications the owner follows.

#include "GridNote.h"
#include "WidgetTest.h"
#include "controls/GridCtrl.h"
#include "controls/GridInPlaceEdit.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <string>
#include <vector>

namespace {

// A grid that counts what its hooks receive.
class HookedGrid : public CGridCtrl
{
  public:
    using CGridCtrl::CGridCtrl;
    // The hooks only record and do not call the base class, so a test sees that a hook was reached
    // without its effects.
    bool OnCellDoubleClick(int row, int col) override
    {
        doubleClicked.emplace_back(row, col);
        return true;
    }
    // Nothing is reordered, so cell texts stay where Build put them even after a sort click.
    void ResortCurrentColumn() override { ++resorts; }
    void OpenColumnFilter(int col) override { filters.push_back(col); }
    void StartDrag() override { ++drags; }
    void OnEditCopy() override { commands += 'C'; }
    void OnEditCut() override { commands += 'X'; }
    void OnEditPaste() override { commands += 'V'; }
    std::vector<CCellID> doubleClicked;
    int resorts = 0;
    std::vector<int> filters;
    int drags = 0;
    // One string for all three commands also keeps the order in which they arrived.
    std::string commands;
};

constexpr int kWidth = 60;
constexpr int kHeight = 20;

// Tests send synthetic events through Send, Click, Move and Key, then compare the grid's state
// with what the signals left in notes and clicks.
class GridInteractionTest : public trv::test::WidgetTest
{
  protected:
    // A dialog with the grid (one fixed row and column, cells "r<row>c<col>") and an edit after
    // it, active, so that the keyboard focus really moves.
    void Build(int rows = 6, int cols = 4)
    {
        host.resize(400, 300);
        grid = new HookedGrid(&host);
        // The object name doubles as the control's id: the clicked signal reports 1614.
        grid->setObjectName("1614");
        grid->setGeometry(0, 0, 320, 200);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QFont font("DejaVu Sans");
        font.setPixelSize(12);
        grid->SetFont(font);
        grid->SetColumnCount(cols);
        grid->SetRowCount(rows);
        grid->SetFixedRowCount(1);
        grid->SetFixedColumnCount(1);
        for (int col = 0; col < cols; ++col)
            grid->SetColumnWidth(col, kWidth);
        // Only the first 50 rows get text, which spares the test with 100000 rows several hundred
        // thousand strings. Rows further down stay empty.
        for (int row = 0; row < std::min(rows, 50); ++row)
            for (int col = 0; col < cols; ++col)
                grid->SetItemText(row, col, "r" + std::to_string(row) + "c" + std::to_string(col));
        for (int row = 0; row < rows; ++row)
            grid->SetRowHeight(row, kHeight);
        // Qt's tab order follows the order of creation, so this edit comes right after the grid.
        next = new QLineEdit(&host);
        next->setGeometry(0, 220, 100, 22);
        // Connected only after the cells are filled, so the setup leaves nothing in notes.
        QObject::connect(grid, &CGridCtrl::notification, grid, [this](int code, int row, int col) {
            notes.push_back({code, row, col});
        });
        QObject::connect(grid, &CGridCtrl::clicked, grid, [this](int id) { clicks.push_back(id); });
        host.show();
        QApplication::setActiveWindow(&host);
        // Qt gives keyboard focus only within the active window. Without this wait, focusWidget()
        // could be null when Key uses it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        grid->ResetScrollBars();
        grid->setFocus();
    }

    // For a cell that is partly scrolled away this is the centre of the visible part. A hidden
    // cell fails the test here, at its cause.
    QPoint Centre(int row, int col) const
    {
        QRect rect;
        EXPECT_TRUE(grid->GetCellRect(row, col, rect)) << row << ", " << col;
        return rect.center();
    }
    // The point is in viewport coordinates and the event is handled before the call returns. The
    // held buttons are those down after the event, so a release passes Qt::NoButton.
    void Send(QEvent::Type type, QPoint point, Qt::KeyboardModifiers modifiers = {},
              Qt::MouseButtons held = Qt::LeftButton)
    {
        QMouseEvent event(type, point, grid->viewport()->mapToGlobal(point), Qt::LeftButton, held,
                          modifiers);
        QApplication::sendEvent(grid->viewport(), &event);
    }
    void Click(QPoint point, Qt::KeyboardModifiers modifiers = {})
    {
        Send(QEvent::MouseButtonPress, point, modifiers);
        Send(QEvent::MouseButtonRelease, point, modifiers, Qt::NoButton);
    }
    void Click(int row, int col, Qt::KeyboardModifiers modifiers = {})
    {
        Click(Centre(row, col), modifiers);
    }
    void Move(QPoint point, Qt::MouseButtons held = Qt::NoButton)
    {
        Send(QEvent::MouseMove, point, {}, held);
    }
    // The key goes to whatever has the focus: the grid at first, then the in-place editor once one
    // is open. The same helper thus starts, continues and ends an edit.
    void Key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
    }
    CInPlaceEdit* Editor() const { return grid->GetInPlaceEdit(); }
    bool Modified(int row, int col) const
    {
        return (grid->GetItemState(row, col) & kGridStateModified) != 0;
    }

    // Declared before the dialog: closing it ends an open edit, which notifies.
    std::vector<Note> notes;
    std::vector<int> clicks;
    QDialog host;
    // Owned by the dialog as its parent, like the edit below; both pointers are set by Build.
    HookedGrid* grid = nullptr;
    QLineEdit* next = nullptr;
};

} // namespace

TEST_F(GridInteractionTest, ClicksMoveTheFocusAndSelectAsShiftAndCtrlSay)
{
    Build();
    // No cell had the focus before, so there is a note for gaining it (-101) but none for losing
    // it (-100).
    Click(1, 1);
    EXPECT_EQ(notes, (std::vector<Note>{{-101, 1, 1}}));
    EXPECT_EQ(clicks, std::vector<int>{1614});
    notes.clear();

    Click(3, 2, Qt::ShiftModifier);
    // The old cell's note comes before the new cell's.
    EXPECT_EQ(notes, (std::vector<Note>{{-100, 1, 1}, {-101, 3, 2}}));
    EXPECT_EQ(grid->GetSelectedCellRange(), (CCellRange{1, 1, 3, 2})) << "from the former focus";
    EXPECT_EQ(grid->GetFocusCell(), CCellID(3, 2));

    // The range from (1, 1) to (3, 2) holds 3 x 2 = 6 cells, and Ctrl adds a seventh.
    Click(5, 3, Qt::ControlModifier);
    EXPECT_EQ(grid->GetSelectedCount(), 7) << "the earlier six cells stay";
    EXPECT_TRUE(grid->IsCellSelected(5, 3));
    Click(4, 3);
    EXPECT_EQ(grid->GetSelectedCount(), 1);

    // List mode selects whole rows; single-row selection forgets the earlier ones under Ctrl.
    grid->SetListMode(true);
    // A row's selection covers columns 1 to 3; the fixed column 0 is not part of it.
    Click(2, 2);
    EXPECT_EQ(grid->GetSelectedCellRange(), (CCellRange{2, 1, 2, 3}));
    // Two rows of three cells make 6.
    Click(4, 1, Qt::ControlModifier);
    EXPECT_EQ(grid->GetSelectedCount(), 6);
    grid->SetSingleRowSelection(true);
    Click(5, 1, Qt::ControlModifier);
    EXPECT_EQ(grid->GetSelectedCellRange(), (CCellRange{5, 1, 5, 3}));
}

TEST_F(GridInteractionTest, HeaderClicksSelectColumnsRowsOrAllAndSortInListMode)
{
    Build();
    // The column's selection runs over rows 1 to 5 and leaves the header out.
    Click(0, 2);
    EXPECT_EQ(grid->GetSelectedCellRange(), (CCellRange{1, 2, 5, 2}));
    EXPECT_EQ(grid->GetFocusCell(), CCellID(1, 2)) << "the first data cell below";
    Click(3, 0);
    EXPECT_EQ(grid->GetSelectedCellRange(), (CCellRange{3, 1, 3, 3}));
    // The corner cell takes all data cells: 5 rows by 3 columns.
    Click(0, 0);
    EXPECT_EQ(grid->GetSelectedCount(), 15);
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid->GetSelectedCount(), 15);

    grid->SetListMode(true);
    // Starting from an empty selection gives the later count of 0 its meaning: the sort clicks
    // added nothing.
    grid->ResetSelectedRange();
    // Clear of the funnel: the sort is clicked, not the column filter.
    const QPoint header = Centre(0, 2) - QPoint(20, 0);
    Click(header);
    EXPECT_EQ(grid->GetSortColumn(), 2);
    EXPECT_TRUE(grid->GetSortAscending());
    // The first click sorts ascending, a second one on the same column reverses the order, and
    // each calls the resort hook.
    Click(header);
    EXPECT_FALSE(grid->GetSortAscending()) << "the sorted column turns round";
    EXPECT_EQ(grid->resorts, 2);
    EXPECT_EQ(grid->GetSelectedCount(), 0) << "sorting selects nothing";
    QRect funnel;
    ASSERT_TRUE(grid->GetCellRect(0, 3, funnel));
    Click(QPoint(funnel.right() - 8, funnel.center().y()));
    EXPECT_EQ(grid->filters, std::vector<int>{3});
    EXPECT_EQ(grid->resorts, 2) << "the funnel filters, it does not sort";
}

TEST_F(GridInteractionTest, PressOnASelectedCellPreparesADragWhenDragIsAllowed)
{
    Build();
    grid->SetAllowDragAndDrop(true);
    Click(2, 1);
    Click(3, 3, Qt::ShiftModifier);
    // The press lands inside the selected block of rows 2 to 3 and columns 1 to 3. The grid then
    // waits for a move before it decides on a drag.
    Send(QEvent::MouseButtonPress, Centre(2, 2));
    EXPECT_EQ(grid->GetMouseMode(), CGridCtrl::kMousePrepareDrag);
    Move(Centre(4, 2), Qt::LeftButton);
    EXPECT_EQ(grid->drags, 1);
    Send(QEvent::MouseButtonRelease, Centre(4, 2), {}, Qt::NoButton);
    // The hook starts no real drag, so the release reaches the grid as usual and leaves nothing
    // selected.
    EXPECT_EQ(grid->GetSelectedCount(), 0);

    grid->SetAllowDragAndDrop(false);
    Click(2, 1);
    Click(3, 3, Qt::ShiftModifier);
    // The same press with dragging off begins a new selection instead.
    Send(QEvent::MouseButtonPress, Centre(2, 2));
    EXPECT_EQ(grid->GetMouseMode(), CGridCtrl::kMouseSelectCells);
}

TEST_F(GridInteractionTest, EditorsStartWithTheWholeTextOrTheTypedCharacter)
{
    Build();
    Click(2, 2);
    EXPECT_EQ(Editor(), nullptr) << "the first click only focuses";
    notes.clear();
    // The cell already has the focus, so this click opens the editor with the whole text and the
    // caret at its end, after the fourth character.
    Click(2, 2);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), "r2c2");
    EXPECT_EQ(Editor()->cursorPosition(), 4);
    EXPECT_FALSE(Editor()->hasSelectedText());
    EXPECT_FALSE(Editor()->GetExitOnArrows()) << "the arrows move the caret";
    EXPECT_EQ(notes, (std::vector<Note>{{-105, 2, 2}}));

    Key(Qt::Key_Escape);
    EXPECT_EQ(Editor(), nullptr);
    // Typing on a focused cell opens the editor with that character in place of the old text. The
    // arrows then leave the cell instead of moving the caret.
    Key(Qt::Key_X);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), "x");
    EXPECT_TRUE(Editor()->GetExitOnArrows());
    Key(Qt::Key_Escape);
    // Characters the navigation keys share codes with are typed like any other.
    Key(Qt::Key_NumberSign, Qt::ShiftModifier);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), "#");
    // The editor widens with its text up to the window's edge.
    const int startWidth = Editor()->width();
    // Sixty wide letters need far more room than the 320-pixel grid has, so the editor must stop
    // at the viewport's edge.
    for (int i = 0; i < 60; ++i)
        Key(Qt::Key_M);
    EXPECT_GT(Editor()->width(), startWidth);
    EXPECT_EQ(Editor()->geometry().right(), grid->viewport()->rect().right());
    Key(Qt::Key_Escape);

    // A pointer resting on a column divider does not stop the keyboard.
    const QPoint divider(grid->GetBorderWidth() + 2 * kWidth, grid->GetBorderWidth() + 5);
    Move(divider);
    ASSERT_EQ(grid->GetMouseMode(), CGridCtrl::kMouseOverColumnDivider);
    Key(Qt::Key_Down);
    EXPECT_EQ(grid->GetSelectedCellRange(), (CCellRange{3, 2, 3, 2}));
    Key(Qt::Key_Y);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), "y");
}

TEST_F(GridInteractionTest, KeysThatEndAnEdit)
{
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        // The text of cell (2, 1) after the key, where the edit took place.
        const char* stored;
        bool modified;
        // Escape and Return leave the focus on the edited cell. Backtab goes from column 1, the
        // first data column, to the last column of the row above.
        CCellID focusAfter;
        const char* nextEditorText; // selected whole; null: no editor
    };
    const Case cases[] = {
        {Qt::Key_Tab, {}, "abc", true, {2, 2}, "r2c2"},
        {Qt::Key_Backtab, Qt::ShiftModifier, "abc", true, {1, 3}, "r1c3"}, // wraps up a row
        {Qt::Key_Down, {}, "abc", true, {3, 1}, "r3c1"},
        {Qt::Key_Return, {}, "abc", true, {2, 1}, nullptr},
        {Qt::Key_Escape, {}, "r2c1", false, {2, 1}, nullptr},
    };
    Build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // All cases share one grid, so the text and both modified marks, the cell's and the
        // grid's, are put back before each.
        grid->SetItemState(2, 1, 0);
        grid->SetItemText(2, 1, "r2c1");
        grid->SetModified(false);
        grid->SetFocusCell(2, 1);
        // The case before may have left an editor open with the focus. The grid has to take it
        // back, or the letters would go to that editor.
        grid->setFocus();
        Key(Qt::Key_A); // replaces the text
        Key(Qt::Key_B);
        Key(Qt::Key_C);
        ASSERT_NE(Editor(), nullptr);
        ASSERT_EQ(Editor()->text(), "abc");
        // Drops the note of the edit's start, so the end of the edit comes first in the list.
        notes.clear();
        Key(c.key, c.modifiers);
        EXPECT_EQ(grid->GetItemText(2, 1), c.stored);
        EXPECT_EQ(Modified(2, 1), c.modified);
        EXPECT_EQ(grid->GetModified(), c.modified);
        ASSERT_FALSE(notes.empty());
        // Only the first note is compared, since a key that moves on adds further notes for the
        // focus and the next editor.
        EXPECT_EQ(notes.front(), (Note{-106, 2, 1}));
        EXPECT_EQ(grid->GetFocusCell(), c.focusAfter);
        if (c.nextEditorText == nullptr) {
            EXPECT_EQ(Editor(), nullptr);
            EXPECT_TRUE(grid->hasFocus());
            continue;
        }
        ASSERT_NE(Editor(), nullptr);
        EXPECT_EQ(Editor()->GetRow(), c.focusAfter.row);
        EXPECT_EQ(Editor()->GetColumn(), c.focusAfter.col);
        // The next editor opens with its text selected, so typing replaces it.
        EXPECT_EQ(Editor()->selectedText(), c.nextEditorText);
        EXPECT_TRUE(Editor()->hasFocus());
    }
}

TEST_F(GridInteractionTest, EditsLeftOpenAreStoredWhenTheGridScrollsOrAnotherCellIsClicked)
{
    // Forty rows of 20 pixels make 800, more than the 200 of the grid, so there is something to
    // scroll.
    Build(40);
    Click(2, 1);
    Key(Qt::Key_Q);
    // The click goes to the viewport and not to the editor. The open text must be stored in (2, 1)
    // before the focus moves on.
    Click(4, 3);
    EXPECT_EQ(grid->GetItemText(2, 1), "q");
    EXPECT_TRUE(Modified(2, 1));
    EXPECT_EQ(grid->GetFocusCell(), CCellID(4, 3));

    Key(Qt::Key_W);
    ASSERT_NE(Editor(), nullptr);
    // The bar is moved without any key reaching the editor; the scroll itself ends the edit and
    // stores its text.
    grid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(grid->GetItemText(4, 3), "w");
    EXPECT_TRUE(grid->hasFocus());
}

TEST_F(GridInteractionTest, TabWrapsAndLeavesTheGridAfterTheLastCell)
{
    // With one fixed row and column this leaves four data cells: rows 1 and 2, columns 1 and 2.
    Build(3, 3);
    Click(1, 2);
    Key(Qt::Key_Tab);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(2, 1)) << "first non-fixed column of the next row";
    EXPECT_EQ(grid->GetSelectedCellRange(), (CCellRange{2, 1, 2, 1}));
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(1, 2));
    // Two tabs from (1, 2) go to (2, 1) and then to (2, 2), the last cell.
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(2, 2));
    EXPECT_TRUE(grid->hasFocus());
    Key(Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus()) << "the last cell hands on to the next control";
    // The grid remembers its focus cell though the keyboard has moved on.
    EXPECT_EQ(grid->GetFocusCell(), CCellID(2, 2));
}

TEST_F(GridInteractionTest, ArrowsAndPagesStayInsideTheDataCells)
{
    Build(40);
    Click(1, 1);
    struct Case
    {
        int key;
        CCellID expected;
    };
    // The keys form one sequence, each starting where the last one ended. A repeated key, such as
    // the third Right, shows that the edge holds the focus.
    for (const Case& c :
         {Case{Qt::Key_Up, {1, 1}}, Case{Qt::Key_Left, {1, 1}}, Case{Qt::Key_Right, {1, 2}},
          Case{Qt::Key_Right, {1, 3}}, Case{Qt::Key_Right, {1, 3}}, Case{Qt::Key_Down, {2, 3}},
          Case{Qt::Key_End, {39, 3}}, Case{Qt::Key_Down, {39, 3}}, Case{Qt::Key_PageDown, {39, 3}},
          Case{Qt::Key_Home, {1, 3}}, Case{Qt::Key_PageUp, {1, 3}}}) {
        Key(c.key);
        EXPECT_EQ(grid->GetFocusCell(), c.expected) << "key " << c.key;
        // The view has to follow the focus, as after End, which jumps 37 rows to the last one.
        EXPECT_TRUE(grid->IsCellVisible(c.expected.row, c.expected.col));
    }
    // Page down moves the focus by the rows the page moved, then ends on the last row.
    Key(Qt::Key_PageDown);
    // The top row was 1 before the key, so the difference is the number of rows the page moved.
    const int moved = grid->GetFirstVisibleCell().row - 1;
    EXPECT_GT(moved, 0);
    EXPECT_EQ(grid->GetFocusCell().row, 1 + moved);
    // A page is nine rows at most, 180 pixels below the fixed row. Any presses left over must stay
    // on row 39.
    for (int i = 0; i < 5; ++i)
        Key(Qt::Key_PageDown);
    EXPECT_EQ(grid->GetFocusCell().row, 39);
}

TEST_F(GridInteractionTest, DeleteEmptiesOnlyEditableCells)
{
    Build();
    grid->SetItemState(2, 2, kGridStateReadOnly);
    Click(2, 2);
    notes.clear();
    Key(Qt::Key_Delete);
    EXPECT_EQ(grid->GetItemText(2, 2), "r2c2");
    EXPECT_TRUE(notes.empty());
    EXPECT_FALSE(grid->GetModified());

    // Moving to the editable neighbour sends focus notes, which are cleared before Delete is tried
    // again.
    Key(Qt::Key_Right);
    notes.clear();
    Key(Qt::Key_Delete);
    EXPECT_EQ(grid->GetItemText(2, 3), "");
    // Emptying a cell is reported like an edit, with a start and an end, although no editor opens.
    EXPECT_EQ(notes, (std::vector<Note>{{-105, 2, 3}, {-106, 2, 3}}));
    EXPECT_TRUE(Modified(2, 3));
    EXPECT_EQ(grid->GetFocusCell(), CCellID(2, 3));
}

TEST_F(GridInteractionTest, DraggingAColumnDividerStopsAtTheLimits)
{
    Build();
    grid->SetColumnMinWidth(1, 40);
    grid->SetColumnMaxWidth(1, 90);
    const int border = grid->GetBorderWidth();
    const int divider = border + 2 * kWidth; // column 1's right edge
    const int y = border + kHeight / 2;
    struct Case
    {
        int releaseX;
        int width;
    };
    // Column 1 starts at 60. Moving its edge by -35 would give 25 and is held at 40, +50 would
    // give 110 and is held at 90, and +10 gives 70.
    for (const Case& c : {Case{divider - 35, 40}, Case{divider + 50, 90}, Case{divider + 10, 70}}) {
        // The divider's position is worked out for a width of 60, so each case has to restore it.
        grid->SetColumnWidth(1, kWidth);
        grid->SetUserResizedColumns(false);
        // Hovering comes first because it puts the grid in the divider mode, from which the press
        // starts the sizing.
        Move(QPoint(divider, y));
        ASSERT_EQ(grid->GetMouseMode(), CGridCtrl::kMouseOverColumnDivider);
        Send(QEvent::MouseButtonPress, QPoint(divider, y));
        EXPECT_EQ(grid->GetMouseMode(), CGridCtrl::kMouseSizingColumn);
        Move(QPoint(c.releaseX, y), Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, QPoint(c.releaseX, y), {}, Qt::NoButton);
        EXPECT_EQ(grid->GetColumnWidth(1), c.width) << "released at " << c.releaseX;
        EXPECT_TRUE(grid->GetUserResizedColumns());
    }
    EXPECT_EQ(grid->GetFocusCell(), CCellID()) << "sizing moves no focus";

    // Rows size the same way in the fixed column; the columns' flag stays as it was.
    grid->SetUserResizedColumns(false);
    // Rows 0 to 2 are 20 high each, so row 2 ends 60 pixels below the border.
    const int rowDivider = border + 3 * kHeight; // row 2's bottom edge
    Move(QPoint(border + 5, rowDivider));
    ASSERT_EQ(grid->GetMouseMode(), CGridCtrl::kMouseOverRowDivider);
    Send(QEvent::MouseButtonPress, QPoint(border + 5, rowDivider));
    // No move comes in between: the release point alone sets the height, 20 + 15.
    Send(QEvent::MouseButtonRelease, QPoint(border + 5, rowDivider + 15), {}, Qt::NoButton);
    EXPECT_EQ(grid->GetRowHeight(2), kHeight + 15);
    EXPECT_FALSE(grid->GetUserResizedColumns());

    // A column partly scrolled away keeps its hidden part in the new width.
    grid->SetColumnCount(12);
    for (int col = 4; col < 12; ++col)
        grid->SetColumnWidth(col, kWidth);
    grid->SetColumnMinWidth(1, -1);
    grid->SetColumnMaxWidth(1, -1);
    grid->SetColumnWidth(1, kWidth);
    grid->ResetScrollBars();
    grid->horizontalScrollBar()->setValue(20);
    // After scrolling by 20, column 1 shows 40 of its 60 pixels next to the fixed column.
    const int shownEdge = border + kWidth + 40;
    Move(QPoint(shownEdge, y));
    ASSERT_EQ(grid->GetMouseMode(), CGridCtrl::kMouseOverColumnDivider);
    Send(QEvent::MouseButtonPress, QPoint(shownEdge, y));
    Send(QEvent::MouseButtonRelease, QPoint(shownEdge + 10, y), {}, Qt::NoButton);
    // The result is 70. Counting only the visible 40 pixels would give 50.
    EXPECT_EQ(grid->GetColumnWidth(1), kWidth + 10);
    // The edge worked out below assumes that no part of column 1 is scrolled away.
    grid->horizontalScrollBar()->setValue(0);

    // A double click on the divider fits the column to its widest text.
    grid->SetItemText(3, 1, "a much longer text than the column holds");
    grid->SetUserResizedColumns(false);
    const int edge = border + kWidth + grid->GetColumnWidth(1);
    // One pixel before the edge is still column 1 and also counts as its divider.
    Move(QPoint(edge - 1, y));
    // A real double click arrives as press, release and then the double click event, so a plain
    // click goes first.
    Click(QPoint(edge - 1, y));
    Send(QEvent::MouseButtonDblClick, QPoint(edge - 1, y));
    EXPECT_EQ(grid->GetColumnWidth(1), grid->MeasureCell(3, 1).cx);
    EXPECT_GT(grid->GetColumnWidth(1), 90) << "auto-size is not held to the drag limit";
    EXPECT_TRUE(grid->GetUserResizedColumns());
}

TEST_F(GridInteractionTest, DoubleClickOnAReadOnlyGridCallsTheHookAndNeverEdits)
{
    Build();
    grid->SetEditable(false);
    Click(2, 2);
    // With editing off the hook receives the cell. Once editing is on again, the editor opens and
    // the hook's count stays at 1.
    Send(QEvent::MouseButtonDblClick, Centre(2, 2));
    EXPECT_EQ(grid->doubleClicked, std::vector<CCellID>{CCellID(2, 2)});
    EXPECT_EQ(Editor(), nullptr);

    grid->SetEditable(true);
    Send(QEvent::MouseButtonDblClick, Centre(2, 2));
    ASSERT_NE(Editor(), nullptr) << "an editable grid edits on a double click";
    EXPECT_EQ(grid->doubleClicked.size(), 1u);
}

TEST_F(GridInteractionTest, AutoScrollExtendsTheSelectionWhileThePointerIsBelow)
{
    Build(40);
    // Pressing on a cell starts both the selection and the timer that scrolls while the button is
    // held.
    Send(QEvent::MouseButtonPress, Centre(2, 1));
    EXPECT_EQ(grid->GetTimerId(), CGridCtrl::kAutoScrollTimerId);
    Move(Centre(8, 1), Qt::LeftButton);
    EXPECT_EQ(grid->GetFocusCell(), CCellID(8, 1));
    // This point is 15 pixels below the viewport, where no cell lies, so only the timer can carry
    // the selection further.
    const QPoint below(Centre(2, 1).x(), grid->viewport()->height() + 15);
    Move(below, Qt::LeftButton);
    const int top = grid->GetFirstVisibleCell().row;
    // Calling the timer's handler directly makes two steps certain without waiting for real time.
    grid->OnTimer(CGridCtrl::kAutoScrollTimerId);
    grid->OnTimer(CGridCtrl::kAutoScrollTimerId);
    EXPECT_GT(grid->GetFirstVisibleCell().row, top) << "the grid scrolled";
    const CCellRange range = grid->GetSelectedCellRange();
    EXPECT_EQ(range.minRow, 2);
    EXPECT_EQ(range.minCol, 1);
    EXPECT_EQ(range.maxCol, 1);
    // Before scrolling, the window has room for data rows 1 to 9 at most.
    EXPECT_GT(grid->GetFocusCell().row, 9) << "the focus went on past the window's last row";
    EXPECT_GE(range.maxRow, grid->GetFocusCell().row);
    Send(QEvent::MouseButtonRelease, below, {}, Qt::NoButton);
    // The release must stop the timer, or the grid would go on scrolling with no button held.
    EXPECT_EQ(grid->GetTimerId(), 0);
}

TEST_F(GridInteractionTest, ShiftUpFromTheEndOfAHundredThousandRowsSelectsTheLastTwo)
{
    Build(100000, 3);
    Click(1, 1);
    Key(Qt::Key_End);
    // The selection reaches from the former focus, row 99999, up to the new one, so it must hold
    // two rows and not everything from the first click on.
    Key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(grid->GetSelectedCellRange(), (CCellRange{99998, 1, 99999, 1}));
    EXPECT_EQ(grid->GetFocusCell(), CCellID(99998, 1));
    Key(Qt::Key_Z);
    ASSERT_NE(Editor(), nullptr);
    // Down stores the text, moves to the last row and opens the editor there.
    Key(Qt::Key_Down);
    EXPECT_EQ(grid->GetItemText(99998, 1), "z");
    EXPECT_EQ(Editor()->GetRow(), 99999);
}

TEST_F(GridInteractionTest, EditCommandsAreEnabledByTheSelectionAndTheClipboard)
{
    Build();
    EXPECT_TRUE(grid->CanSelectAll());
    // Nothing is selected yet, so there is nothing to copy, while selecting everything is already
    // possible.
    EXPECT_FALSE(grid->CanCopy());
    Click(2, 2);
    EXPECT_TRUE(grid->CanCopy());
    EXPECT_TRUE(grid->CanCut());
    // Pasting depends on the clipboard too, so the test puts text there itself.
    QGuiApplication::clipboard()->setText("x");
    EXPECT_TRUE(grid->CanPaste());
    // The state is replaced as a whole, so the selected flag is passed along to keep the cell
    // selected.
    grid->SetItemState(2, 2, kGridStateReadOnly | kGridStateSelected);
    EXPECT_FALSE(grid->CanPaste()) << "a read-only focus cell";
    grid->SetEditable(false);
    // Copying changes nothing and stays allowed in a grid that can't be edited; cutting does not.
    EXPECT_TRUE(grid->CanCopy());
    EXPECT_FALSE(grid->CanCut());
    grid->EnableSelection(false);
    EXPECT_FALSE(grid->CanSelectAll());
    // The keys reach the hooks even now, with CanCut false: the shortcuts do not ask the Can
    // functions first.
    for (int key : {Qt::Key_C, Qt::Key_X, Qt::Key_V})
        Key(key, Qt::ControlModifier);
    EXPECT_EQ(grid->commands, "CXV");
}
