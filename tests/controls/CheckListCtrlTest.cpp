// The check-box list offscreen: check images by state, clicks on the check image, the queued
// check-changed signal and flags that follow their rows.

#include "controls/CheckListCtrl.h"

#include "WidgetTest.h"
#include "controls/WindowUtils.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Hues 60 degrees apart make the images distinct. Hue stops at 359, so this works for up to six.
std::vector<QPixmap> CheckImages(int count)
{
    std::vector<QPixmap> images;
    for (int image = 0; image < count; ++image) {
        QPixmap pixmap(16, 16);
        pixmap.fill(QColor::fromHsv(image * 60, 255, 255));
        images.push_back(pixmap);
    }
    return images;
}

class CheckListTest : public trv::test::WidgetTest
{
  protected:
    void SetUp() override
    {
        // The base set-up runs first, then the two columns are added that the rows' texts go into.
        WidgetTest::SetUp();
        list.AddColumn(false, 120, 0, 0, "Product");
        list.AddColumn(false, 80, 0, 0, "Group");
    }
    // Cell positions and clicks need a list that has been laid out, so the pending events are
    // handled before returning.
    void Show()
    {
        list.resize(300, 200);
        list.show();
        PumpMessages();
    }
    void ClickCheck(int row)
    {
        // The rectangle is in viewport coordinates, so the click goes to the viewport and not to
        // the list. Five pixels from the left edge lies inside a 16-pixel check image.
        const QRect cell = list.GetCellRect(row, 0);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          QPoint(cell.left() + 5, cell.center().y()));
    }
    // Turns the recorded signals into pairs of row and new state, in the order they arrived: {0,
    // 1} means row 0 was checked.
    std::vector<std::pair<int, int>> Posted(const QSignalSpy& spy) const
    {
        std::vector<std::pair<int, int>> posted;
        for (const QList<QVariant>& call : spy)
            posted.emplace_back(call[0].toInt(), call[1].toInt());
        return posted;
    }

    CChkGeneralListCtrl list;
};

TEST_F(CheckListTest, TheCheckImageFollowsTheStateAndTheImagesLoaded)
{
    struct Case
    {
        bool checked;
        bool disabled;
        int images;
        int expected;
    };
    // The image number is 1, plus 1 if checked, plus 2 if disabled, but no higher than the number
    // of images loaded. Checked and disabled gives 4, or 3 when there are three images.
    const std::vector<Case> cases{
        {false, false, 4, 1}, {true, false, 4, 2}, {false, true, 4, 3},
        {true, true, 4, 4},   {true, true, 3, 3},
    };
    for (const Case& test : cases) {
        list.DeleteAllRows();
        list.SetStateImages(CheckImages(test.images));
        const int row = list.AddCheckRow(0, 0, "Diesel", true, test.checked, test.disabled, 7);
        EXPECT_EQ(list.GetItemStateImage(row), test.expected)
            << test.checked << test.disabled << test.images;
        // A disabled row reports 255 in place of the data it was given.
        EXPECT_EQ(list.GetRowData(row), test.disabled ? 255 : 7);
    }
    // Without a check box the checked argument has no effect: no flags are set, and image 0 stands
    // for none. The row lands at 1 because the last case left one row behind.
    const int plain = list.AddCheckRow(1, 0, "Water", false, true, false, 8);
    EXPECT_EQ(list.GetItemStateImage(plain), 0);
    EXPECT_EQ(list.GetRowFlags(plain), 0);
    // A column other than 0 fills a cell of the existing row and returns that row.
    EXPECT_EQ(list.AddCheckRow(plain, 1, "Liquids", false, false, false, 0), plain);
    EXPECT_EQ(list.GetItemText(plain, 1), "Liquids");
}

// Without images of its owner's the list draws the style's boxes: a toggle shows its mark.
TEST_F(CheckListTest, TheMarksAreDrawnWithoutImagesOfTheOwner)
{
    list.AddCheckRow(0, 0, "Diesel", true, false, false, 0);
    list.AddCheckRow(1, 0, "Petrol", true, false, false, 1);
    Show();
    // Grabs the 16 by 16 pixels at the cell's top left corner, where the box is drawn.
    const auto box = [this](int row) {
        const QRect cell = list.GetCellRect(row, 0);
        return list.viewport()->grab(QRect(cell.topLeft(), QSize(16, 16))).toImage();
    };
    const QImage unchecked = box(0);
    // Two unchecked boxes must match first; otherwise a later difference could come from the row's
    // position and not from the mark.
    EXPECT_EQ(box(1), unchecked);
    list.ToggleCheck(1);
    PumpMessages();
    EXPECT_NE(box(1), unchecked) << "the checked row looks as the unchecked one";
    EXPECT_EQ(box(0), unchecked);
}

TEST_F(CheckListTest, ClicksOnTheImageToggleAndPostTheChangeLater)
{
    list.SetStateImages(CheckImages(4));
    list.AddCheckRow(0, 0, "Diesel", true, false, false, 0);
    list.AddCheckRow(1, 0, "Locked", true, true, true, 1);
    Show();
    // Attached after the rows are added and before the first click, so it records clicks alone.
    QSignalSpy posted(&list, &CChkGeneralListCtrl::CheckChanged);

    ClickCheck(0);
    EXPECT_TRUE(list.IsChecked(0));
    EXPECT_EQ(list.GetItemStateImage(0), 2);
    // Holds the row after a toggle that checked it, and returns to -1 after one that unchecked it.
    EXPECT_EQ(list.GetLastToggledRow(), 0);
    EXPECT_EQ(posted.count(), 0); // posted, not sent
    PumpMessages();
    ClickCheck(0);
    PumpMessages();
    EXPECT_FALSE(list.IsChecked(0));
    EXPECT_EQ(list.GetItemStateImage(0), 1);
    EXPECT_EQ(list.GetLastToggledRow(), -1);
    // Both changes arrive in the order of the clicks, each with the state it produced.
    EXPECT_EQ(Posted(posted), (std::vector<std::pair<int, int>>{{0, 1}, {0, 0}}));

    // A locked row changes nothing and posts nothing.
    ClickCheck(1);
    PumpMessages();
    EXPECT_TRUE(list.IsChecked(1));
    EXPECT_EQ(list.GetItemStateImage(1), 4);
    EXPECT_EQ(posted.count(), 2);

    // A click on the text selects without toggling.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.GetCellRect(0, 1).center());
    EXPECT_FALSE(list.IsChecked(0));
    EXPECT_EQ(list.GetFirstSelectedRow(), 0);

    // Rows 0 and 1 exist, so 2 is the first index out of range.
    EXPECT_THROW(list.ToggleCheck(2), std::out_of_range);
}

// Flags live with their rows: after an insertion before them and a sort, a click toggles the
// row that was clicked.
TEST_F(CheckListTest, FlagsFollowTheirRowsThroughInsertionAndSorting)
{
    list.AddCheckRow(0, 0, "b", true, false, false, 0);
    list.AddCheckRow(1, 0, "c", true, true, true, 1);
    // Inserted at 0, so the order becomes a, b, c and the flags of the first two rows have to move
    // down with them.
    list.AddCheckRow(0, 0, "a", false, false, false, 2);
    EXPECT_EQ(list.GetRowFlags(0), 0);
    EXPECT_EQ(list.GetRowFlags(1),
              CChkGeneralListCtrl::kHasCheckBox | CChkGeneralListCtrl::kMayChange);
    list.EnableSorting(true);
    // Sorts the first column in descending order. The rows become c, b, a: the outer two change
    // places and "b" stays at 1.
    list.SetSortState(0, -1);
    list.Resort();
    ASSERT_EQ(list.GetItemText(1, 0), "b");
    Show();
    ClickCheck(1);
    EXPECT_TRUE(list.IsChecked(1));
    EXPECT_EQ(list.GetItemText(1, 0), "b");
    EXPECT_TRUE(list.IsChecked(0)); // "c", locked and checked
    // "a" was added without a check box and still has no flags at its new place.
    EXPECT_EQ(list.GetRowFlags(2), 0);
}

} // namespace
