// Text in and out of the grid: the selection's text, pasting tab-separated lines, cutting, the
// clipboard commands and dragging text between two grids offscreen.

#include "GridNote.h"
#include "WidgetTest.h"
#include "controls/GridCtrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include <string>
#include <vector>

namespace {

// 5 x 4 cells, each "o" (old) until written; the owner's notifications are kept.
class NotedStore : public CGridStore
{
  public:
    NotedStore()
    {
        SetColumnCount(4);
        SetRowCount(5);
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 4; ++col)
                SetItemText(row, col, "o");
    }
    // Notes are kept in the order of arrival. Writing by SetItemText adds none, so tests can
    // compare the whole list with what a paste or a clearing reported.
    void NotifyOwner(int code, int row, int col) override { notes.push_back({code, row, col}); }
    // Rows 1 to 4, columns 1 to 3: "o,o,o|..." with empty texts shown as "".
    std::string Cells() const
    {
        std::string text;
        // Row 0 and column 0 are left out. Commas inside a text are not escaped, so "Calle Mayor,
        // 5,12,5,o" stands for three cells.
        for (int row = 1; row < 5; ++row) {
            for (int col = 1; col < 4; ++col)
                text += GetItemText(row, col) + (col < 3 ? "," : "");
            text += row < 4 ? "|" : "";
        }
        return text;
    }
    std::vector<Note> notes;
};

TEST(GridClipboard, SelectionTextGivesABlankForEmptyCellsAndNothingForUnselectedOnes)
{
    NotedStore store;
    EXPECT_FALSE(store.GetSelectionText().has_value()) << "no selection";
    const char* texts[2][3] = {{"a", "", "c"}, {"d", "e", "f"}};
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            store.SetItemText(1 + row, 1 + col, texts[row][col]);
    store.SetSelectedRange(CCellRange{1, 1, 2, 3});
    // A selected empty cell is written as one blank, an unselected one as nothing between its
    // tabs. Pasting relies on the difference: a blank field empties its cell and an empty field
    // leaves it alone.
    EXPECT_EQ(store.GetSelectionText(), "a\t \tc\nd\te\tf");

    // Only the selection bit is removed; the other state bits of the cell are kept.
    store.SetItemState(2, 2, store.GetItemState(2, 2) & ~kGridStateSelected);
    EXPECT_EQ(store.GetSelectionText(), "a\t \tc\nd\t\tf");
}

TEST(GridClipboard, PasteWritesTabSeparatedLinesFromTheCell)
{
    struct Case
    {
        const char* name;
        int row, col;
        const char* text;
        const char* cells; // rows 1-4, columns 1-3 afterwards
    };
    // Pasting at (3, 2) puts p and q in columns 2 and 3; r would need column 4 and is dropped, as
    // is the third line, which would need row 5. In "\ty" the first field is empty, so y lands in
    // column 2: lines are split at tabs before the fields are trimmed. An empty line differs from
    // an empty field, as it does clear its first cell.
    const Case cases[] = {
        {"table, final newline adds no row", 2, 1, "1\t2\n3\t4\n", "o,o,o|1,2,o|3,4,o|o,o,o"},
        {"empty line is an empty text", 1, 1, "a\n\nb", "a,o,o|,o,o|b,o,o|o,o,o"},
        {"fields outside the grid are dropped", 3, 2, "p\tq\tr\ns\tt\tu\nv\tw",
         "o,o,o|o,o,o|o,p,q|o,s,t"},
        {"a comma belongs to the value", 1, 1, "Calle Mayor, 5\t12,5",
         "Calle Mayor, 5,12,5,o|o,o,o|o,o,o|o,o,o"},
        {"an empty field leaves its cell", 1, 1, "x\t\tz", "x,o,z|o,o,o|o,o,o|o,o,o"},
        {"fields are trimmed, CRLF lines too", 1, 1, "  x \r\n\ty\r\n", "x,o,o|o,y,o|o,o,o|o,o,o"},
        {"a blank field pastes an empty text", 1, 1, "a\t \tc", "a,,c|o,o,o|o,o,o|o,o,o"},
    };
    for (const Case& test : cases) {
        NotedStore store;
        EXPECT_TRUE(store.PasteText(test.row, test.col, test.text)) << test.name;
        EXPECT_EQ(store.Cells(), test.cells) << test.name;
    }
}

TEST(GridClipboard, PasteNotifiesEachCellMarksItModifiedAndUnselectsIt)
{
    NotedStore store;
    store.SetSelectedRange(CCellRange{1, 1, 1, 2});
    ASSERT_TRUE(store.PasteText(1, 1, "a\tb"));
    // Each cell reports -105 and then -106 before the next cell begins, so the owner sees a
    // finished cell each time.
    EXPECT_EQ(store.notes,
              (std::vector<Note>{{-105, 1, 1}, {-106, 1, 1}, {-105, 1, 2}, {-106, 1, 2}}));
    // Both bits are compared at once: the selection must be gone and the modified mark set.
    EXPECT_EQ(store.GetItemState(1, 2) & (kGridStateSelected | kGridStateModified),
              kGridStateModified);
    EXPECT_TRUE(store.GetModified());
}

TEST(GridClipboard, PasteRefusesBadAnchorsAndSkipsReadOnlyTargets)
{
    NotedStore store;
    store.SetItemState(1, 2, kGridStateReadOnly);
    // A read-only cell inside the pasted area does not fail the paste, and it still uses up its
    // field: b is lost and c goes to column 3, not column 2. Only a read-only anchor refuses the
    // whole text.
    EXPECT_TRUE(store.PasteText(1, 1, "a\tb\tc"));
    EXPECT_EQ(store.Cells(), "a,o,c|o,o,o|o,o,o|o,o,o") << "the read-only cell is skipped";

    NotedStore refused;
    refused.SetItemState(2, 2, kGridStateReadOnly);
    EXPECT_FALSE(refused.PasteText(2, 2, "x")) << "read-only anchor";
    EXPECT_FALSE(refused.PasteText(9, 1, "x")) << "anchor outside the grid";
    EXPECT_FALSE(refused.PasteText(-1, 1, "x")) << "invalid anchor";
    EXPECT_FALSE(refused.PasteText(1, 1, "")) << "no text";
    // The grid is made read-only last, because every refusal above would otherwise have this as
    // its reason.
    refused.SetEditable(false);
    EXPECT_FALSE(refused.PasteText(1, 1, "x")) << "read-only grid";
    EXPECT_EQ(refused.Cells(), "o,o,o|o,o,o|o,o,o|o,o,o");
    // A refused paste has no side effects: neither notes nor the modified mark may appear.
    EXPECT_TRUE(refused.notes.empty());
    EXPECT_FALSE(refused.GetModified());
}

TEST(GridClipboard, CopiedRangeWithUnselectedCellsPastesBackInItsShape)
{
    NotedStore store;
    store.SetItemText(1, 1, "a");
    store.SetItemText(1, 3, "c");
    store.SetItemText(2, 2, "");
    store.SetSelectedRange(CCellRange{1, 1, 2, 3});
    store.SetItemState(1, 2, store.GetItemState(1, 2) & ~kGridStateSelected);
    // The text is "a\t\tc\no\t \to". Pasted at (3, 1), the empty field leaves the old "o" in (3,
    // 2), while the blank empties (4, 2).
    const std::string text = store.GetSelectionText().value();
    store.ResetSelectedRange();
    ASSERT_TRUE(store.PasteText(3, 1, text));
    EXPECT_EQ(store.Cells(), "a,o,c|o,,o|a,o,c|o,,o");
}

TEST(GridClipboard, ClearingTheSelectionEmptiesOnlyEditableCells)
{
    NotedStore store;
    store.SetSelectedRange(CCellRange{1, 1, 1, 3});
    // The middle cell is selected and read-only, so it keeps its text and gives no note, while its
    // neighbours are emptied.
    store.SetItemState(1, 2, kGridStateSelected | kGridStateReadOnly);
    store.ClearSelectedCells();
    EXPECT_EQ(store.Cells(), ",o,|o,o,o|o,o,o|o,o,o");
    EXPECT_EQ(store.notes,
              (std::vector<Note>{{-105, 1, 1}, {-106, 1, 1}, {-105, 1, 3}, {-106, 1, 3}}));
    EXPECT_NE(store.GetItemState(1, 1) & kGridStateModified, 0u);

    NotedStore locked;
    locked.SetSelectedRange(CCellRange{1, 1, 1, 3});
    locked.SetEditable(false);
    locked.ClearSelectedCells();
    EXPECT_EQ(locked.Cells(), "o,o,o|o,o,o|o,o,o|o,o,o");
}

// A grid whose drags are dropped on another grid by events, with the keys the test holds.
class DraggingGrid : public CGridCtrl
{
  public:
    // Not owned, and to be set before StartDrag, since ExecDrag uses it without a check.
    CGridCtrl* target = nullptr;
    // In the coordinates of the target's viewport, not of this grid.
    QPoint at;
    Qt::KeyboardModifiers keys;
    bool sawHighlight = false;

  protected:
    // Stands in for the drag loop of the platform by sending enter, move and then drop or leave
    // straight to the target. The events only point to the data, which stays owned here until the
    // return. The result tells StartDrag what became of the drag: after a move the source cells
    // are cleared, after an ignored drag they are kept.
    Qt::DropAction ExecDrag(std::unique_ptr<QMimeData> data) override
    {
        QWidget* viewport = target->viewport();
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, offered, data.get(), Qt::LeftButton, keys);
        QApplication::sendEvent(viewport, &enter);
        // A refused enter ends the drag at once; no leave follows.
        if (!enter.isAccepted())
            return Qt::IgnoreAction;
        QDragMoveEvent move(at, offered, data.get(), Qt::LeftButton, keys);
        QApplication::sendEvent(viewport, &move);
        // The mark has to be read between move and drop, because the drop removes it and resets
        // the cell last dragged over.
        const CCellID over = target->GetLastDragOverCell();
        sawHighlight = (target->GetItemState(over.row, over.col) & kGridStateDropHighlighted) != 0;
        if (!move.isAccepted()) {
            // A refused move has already entered the target, so a leave ends the hover before the
            // drag is given up.
            QDragLeaveEvent leave;
            QApplication::sendEvent(viewport, &leave);
            return Qt::IgnoreAction;
        }
        QDropEvent drop(at, offered, data.get(), Qt::LeftButton, keys);
        QApplication::sendEvent(viewport, &drop);
        // The action is read back from the event, as the target has the last word on copy or move.
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }
};

class GridDragTest : public trv::test::WidgetTest
{
  protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The cast gives both pointers one type, which the braced list needs. With one fixed row
        // and column, the data cells are rows 1 to 3 and columns 1 to 2, and a text names its
        // place: "s21" is row 2, column 1.
        for (CGridCtrl* grid : {static_cast<CGridCtrl*>(&source), &target}) {
            grid->resize(300, 200);
            grid->SetAllowDragAndDrop(true);
            grid->SetColumnCount(3);
            grid->SetRowCount(4);
            grid->SetFixedRowCount(1);
            grid->SetFixedColumnCount(1);
            for (int row = 1; row < 4; ++row)
                for (int col = 1; col < 3; ++col)
                    grid->SetItemText(row, col, "s" + std::to_string(row) + std::to_string(col));
            grid->show();
        }
        source.target = &target;
        // Each test starts with this selection, so a drag or copy carries "s11\ns21".
        source.SetSelectedRange(CCellRange{1, 1, 2, 1});
        QObject::connect(&source, &CGridCtrl::notification, &source,
                         [this](int code, int row, int col) {
                             if (code == kGridNotifyDragStarting)
                                 starts.push_back({code, row, col});
                         });
    }
    QPoint Centre(CGridCtrl& grid, int row, int col)
    {
        QRect rect;
        EXPECT_TRUE(grid.GetCellRect(row, col, rect));
        return rect.center();
    }
    DraggingGrid source;
    CGridCtrl target;
    std::vector<Note> starts;
};

TEST_F(GridDragTest, DragCopiesWithCtrlAndOtherwiseMovesClearingTheSource)
{
    // The cell under the pointer is the anchor: "s11" lands in (2, 2) and "s21" below it in (3,
    // 2).
    source.at = Centre(target, 2, 2);
    source.keys = Qt::ControlModifier;
    source.StartDrag();
    EXPECT_EQ(starts, (std::vector<Note>{{-109, 1, 1}}));
    EXPECT_TRUE(source.sawHighlight) << "the hovered cell carries the drop mark";
    EXPECT_EQ(target.GetItemText(2, 2), "s11");
    EXPECT_EQ(target.GetItemText(3, 2), "s21");
    EXPECT_EQ(source.GetItemText(1, 1), "s11") << "a copy keeps the source";
    EXPECT_EQ(target.GetItemState(2, 2) & kGridStateDropHighlighted, 0u);
    EXPECT_FALSE(target.GetLastDragOverCell().IsValid());

    // The selection survives the copy, so the second drag carries the same two cells; without Ctrl
    // both are cleared afterwards, and row 3, which was not selected, is kept.
    source.keys = Qt::NoModifier;
    source.at = Centre(target, 1, 1);
    source.StartDrag();
    EXPECT_EQ(target.GetItemText(1, 1), "s11");
    EXPECT_EQ(source.GetItemText(1, 1), "") << "a move clears the source";
    EXPECT_EQ(source.GetItemText(2, 1), "");
    EXPECT_EQ(source.GetItemText(3, 1), "s31");
}

TEST_F(GridDragTest, DropOnAReadOnlyCellOrWithoutDragAndDropIsRefused)
{
    target.SetItemState(2, 2, kGridStateReadOnly);
    source.at = Centre(target, 2, 2);
    // No key is held, so an accepted drop would have been a move. The source may be cleared only
    // after the target has taken the text.
    source.StartDrag();
    EXPECT_EQ(target.GetItemText(2, 2), "s22");
    EXPECT_EQ(source.GetItemText(1, 1), "s11") << "a refused move clears nothing";

    target.SetAllowDragAndDrop(false);
    // This cell is writable, so the refusal can only come from drag and drop being switched off.
    source.at = Centre(target, 1, 2);
    source.StartDrag();
    EXPECT_EQ(target.GetItemText(1, 2), "s12");

    source.SetAllowDragAndDrop(false);
    // Starts noted by the two drags above are removed, so that only this attempt counts.
    starts.clear();
    source.StartDrag();
    EXPECT_TRUE(starts.empty()) << "no drag starts where dragging is not allowed";
}

TEST_F(GridDragTest, ClipboardCommandsCopyCutAndPasteAtTheFocusCell)
{
    source.OnEditCopy();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "s11\ns21");
    target.SetFocusCell(2, 2);
    target.OnEditPaste();
    EXPECT_EQ(target.GetItemText(2, 2), "s11");
    EXPECT_EQ(target.GetItemText(3, 2), "s21");

    // Without a focus cell the paste falls back to (1, 1), the first cell behind the fixed row and
    // column, and not to (0, 0).
    target.SetFocusCell(-1, -1);
    QGuiApplication::clipboard()->setText("first");
    target.OnEditPaste();
    EXPECT_EQ(target.GetItemText(1, 1), "first") << "without a focus cell: the first data cell";

    source.OnEditCut();
    // The clipboard held "first" until now, so the cut wrote it anew, and it took the texts before
    // emptying the cells.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "s11\ns21");
    EXPECT_EQ(source.GetItemText(1, 1), "");
    // The earlier cells are already empty and could not show a cut; row 3 still has its texts.
    source.SetSelectedRange(CCellRange{3, 1, 3, 2});
    source.SetEditable(false);
    source.OnEditCut();
    EXPECT_EQ(source.GetItemText(3, 1), "s31") << "a read-only grid does not cut";
}

} // namespace
