// Sorting the grid's rows by text and by typed values with the history of sorted columns, and
// the column filters with their dialog.

#include "WidgetTest.h"
#include "controls/ColumnFilterDialog.h"
#include "controls/GridCtrl.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<trv::Variant>>;

// One fixed row; column 0 names the row ("r1" ...), the other columns hold the given values.
class SortedStore : public CGridStore
{
  public:
    // Each cell gets both a value and its text, so the same rows can be sorted either way and
    // byValues picks which. The rows must not be empty, since the first one sets the number of
    // columns.
    explicit SortedStore(const Rows& rows, bool byValues = true)
    {
        SetColumnCount(static_cast<int>(rows.front().size()) + 1);
        SetRowCount(static_cast<int>(rows.size()) + 1);
        SetFixedRowCount(1);
        SetSortByValues(byValues);
        for (std::size_t row = 0; row < rows.size(); ++row) {
            const int at = static_cast<int>(row) + 1;
            SetItemText(at, 0, "r" + std::to_string(at));
            SetRowHeight(at, 10 + at); // the height travels with its row
            for (std::size_t col = 0; col < rows[row].size(); ++col) {
                SetItemValue(at, static_cast<int>(col) + 1, rows[row][col]);
                SetItemText(at, static_cast<int>(col) + 1, rows[row][col].ToText());
            }
        }
    }
    // The row names top to bottom.
    std::string Order() const
    {
        std::string order;
        for (int row = 1; row < GetRowCount(); ++row) {
            order += (row > 1 ? " " : "") + GetItemText(row, 0);
            // The name tells which height the row was built with: "r3" must still be 13 high. A
            // sort that moved the cells but not the heights fails here, so each call to Order also
            // checks the heights.
            EXPECT_EQ(GetRowHeight(row), 10 + std::stoi(GetItemText(row, 0).substr(1)));
        }
        return order;
    }
};

TEST(GridSort, TypedValuesSortNumericallyTheFirstTimeAndAgainWithAHistory)
{
    SortedStore integers(Rows{{3}, {-5}, {-10}});
    ASSERT_TRUE(integers.SortColumn(1, true));
    EXPECT_EQ(integers.Order(), "r3 r2 r1");
    ASSERT_TRUE(integers.SortColumn(1, true)) << "now with the column in the history";
    EXPECT_EQ(integers.Order(), "r3 r2 r1");
    integers.SortColumn(1, false);
    EXPECT_EQ(integers.Order(), "r1 r2 r3");

    // Compared as text, 123456.5 would come before 99999 because '1' is below '9'; as numbers it
    // comes last.
    SortedStore reals(Rows{{123456.5}, {99999.0}, {-2.25}});
    reals.SortColumn(1, true);
    reals.SortColumn(1, true);
    EXPECT_EQ(reals.Order(), "r3 r2 r1");
}

TEST(GridSort, LaterSortsBreakTiesByTheHistoryOrTheSecondaryColumn)
{
    // The rows are r1 = (1, b), r2 = (2, a), r3 = (1, a) and r4 = (2, b).
    const Rows rows{{1, "b"}, {2, "a"}, {1, "a"}, {2, "b"}};
    SortedStore store(rows);
    store.SortColumn(2, false);
    // Ties follow the direction of the new sort, not the one column 2 was sorted with. Rows r1 and
    // r3 tie on 1 and are ordered a, b, giving r3 r1, although the descending sort before had put
    // r1 ahead of r3.
    store.SortColumn(1, true);
    EXPECT_EQ(store.Order(), "r3 r1 r2 r4") << "ties of column 1 ordered by column 2";
    // The history lists the column sorted last first.
    EXPECT_EQ(store.GetSortHistory(), (std::vector<int>{1, 2}));

    SortedStore secondary(rows);
    // The secondary column breaks ties without having been sorted before. Among the 2s r4 (b)
    // precedes r2 (a), among the 1s r1 (b) precedes r3 (a).
    secondary.SetSecondarySortColumn(2);
    secondary.SortColumn(1, false);
    EXPECT_EQ(secondary.Order(), "r4 r2 r1 r3") << "descending on both columns";
}

TEST(GridSort, TextSortComparesExactBytesAndEqualKeysStayInPlace)
{
    // In byte order "B" is below "a" and "a" below "b", so case is not folded. The two "b" rows,
    // r1 and r4, keep their order.
    SortedStore store(Rows{{"b"}, {"B"}, {"a"}, {"b"}}, false);
    store.SortColumn(1, true);
    EXPECT_EQ(store.Order(), "r2 r3 r1 r4");

    SortedStore equal(Rows{{7}, {7}, {7}, {7}, {7}});
    equal.SortColumn(1, true);
    EXPECT_EQ(equal.Order(), "r1 r2 r3 r4 r5") << "equal keys are never exchanged";
}

TEST(GridSort, ManyRowsWithRepeatedKeysEndSortedBothWays)
{
    // The fixed seed gives the same rows on each run, so a failure can be repeated.
    std::mt19937 random(7);
    Rows rows;
    // The keys run from -25 to 24, so 3000 rows share 50 keys at most. The remainder is unsigned
    // and is cast before 25 is taken away, or it would wrap around for small values.
    for (int i = 0; i < 3000; ++i)
        rows.push_back({static_cast<int>(random() % 50) - 25});
    for (const bool ascending : {true, false}) {
        // A new store for each direction, so the descending sort also starts from the unsorted
        // rows.
        SortedStore store(rows);
        // The last argument is the first row to sort; 1 leaves the fixed row in its place.
        ASSERT_TRUE(store.SortRowsByValue(1, ascending, 1));
        std::vector<std::int64_t> values;
        for (int row = 1; row < store.GetRowCount(); ++row)
            values.push_back(store.GetItemValue(row, 1).ToSigned());
        // Read from the back, a descending list is ascending, and equal neighbours are accepted in
        // both directions.
        if (ascending)
            EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
        else
            EXPECT_TRUE(std::is_sorted(values.rbegin(), values.rend()));
        store.Order(); // every height followed its row
    }
}

TEST(GridSort, HistoryKeepsTheLastFourColumnsAndBadRangesSortNothing)
{
    SortedStore store(Rows{{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}});
    // Five sorts are one more than the history holds, so column 1, the oldest, drops out.
    for (int col = 1; col <= 5; ++col)
        store.SortColumn(col, true);
    EXPECT_EQ(store.GetSortHistory(), (std::vector<int>{5, 4, 3, 2}));
    // The store has columns 0 to 5. A refused column must not enter the history either.
    EXPECT_FALSE(store.SortColumn(9, true));
    EXPECT_FALSE(store.SortColumn(-1, true));
    EXPECT_EQ(store.GetSortHistory(), (std::vector<int>{5, 4, 3, 2}));
    const std::string order = store.Order();
    EXPECT_FALSE(store.SortRowsByText(1, true, 2, 1)) << "low above high";
    EXPECT_FALSE(store.SortRowsByText(1, true, 1, 7)) << "high past the last row";
    EXPECT_EQ(store.Order(), order);
    store.ClearSortHistory();
    EXPECT_TRUE(store.GetSortHistory().empty());
}

TEST(GridSort, SortingForgetsTheSelectionAndTheFocus)
{
    SortedStore store(Rows{{2}, {1}});
    store.SetSelectedRange(CCellRange{1, 0, 1, 1});
    store.SetFocusCell(1, 1);
    // The two rows change places, so a selection or focus kept by row index would now point at
    // other data.
    store.SortColumn(1, true);
    EXPECT_EQ(store.GetSelectedCount(), 0);
    EXPECT_FALSE(store.GetFocusCell().IsValid());
}

TEST(GridFilter, ASetIsActiveUntilEmptiedAndUnlistedTextsAreShown)
{
    CGridStore store;
    store.SetColumnCount(3);
    EXPECT_FALSE(store.HasActiveFilter());
    EXPECT_EQ(store.IsValueShown(1, "Madrid"), 1);
    // A set counts as active as soon as it has an entry, even if each entry is 1, which means
    // shown.
    store.ColumnFilterSet(1) = {{"Madrid", 1}, {"Sevilla", 1}};
    EXPECT_TRUE(store.HasActiveFilter()) << "every value shown is still a filter";
    store.ColumnFilterSet(2)["Lugo"] = 0;
    EXPECT_EQ(store.IsValueShown(2, "Lugo"), 0);
    EXPECT_EQ(store.IsValueShown(2, "Vigo"), 1);
    // Column 7 does not exist, and its values count as shown.
    EXPECT_EQ(store.IsValueShown(7, "Lugo"), 1);
    store.ClearColumnFilters();
    EXPECT_FALSE(store.HasActiveFilter());
}

// Answers as the test says and hides one value.
class FakeFilterDialog : public IColumnFilterDialog
{
  public:
    bool answer = true;
    int runs = 0;
    std::vector<std::string> valuesSeen;
    bool Run(QWidget*, const CSmartSortNoRepeatStringArray& values,
             std::map<std::string, int>& filterSet) override
    {
        ++runs;
        // Only the last run's values are kept, while runs counts them all.
        valuesSeen.clear();
        for (int i = 0; i < values.GetSize(); ++i)
            valuesSeen.push_back(values[i]);
        // The set is changed only when the answer is true, so a cancelled run leaves it as it was
        // handed over.
        if (answer)
            filterSet["Lugo"] = 0;
        return answer;
    }
};

class GridFilterDialogTest : public trv::test::WidgetTest
{
  protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        grid.SetColumnCount(3);
        grid.SetRowCount(2);
        grid.SetFixedRowCount(1);
        // The column count is set before the lists are built, as the loop below fills a list for
        // each of the three columns. Column 1 ends with two values, the others with one.
        grid.BuildColumnValueLists();
        for (int col = 0; col < 3; ++col)
            grid.ColumnValueList(col).AddSorted("v" + std::to_string(col));
        grid.ColumnValueList(1).AddSorted("Lugo");
        grid.SetColumnFilterDialog(dialog);
        QObject::connect(&grid, &CGridCtrl::command, &grid,
                         [this](int id) { commands.push_back(id); });
    }
    CGridCtrl grid;
    std::shared_ptr<FakeFilterDialog> dialog = std::make_shared<FakeFilterDialog>();
    std::vector<int> commands;
};

TEST_F(GridFilterDialogTest, OkEmptiesTheOtherValueListsAndPostsTheCommandOnce)
{
    grid.OpenColumnFilter(1);
    // The list is sorted, so "Lugo" comes first although it was added after "v1".
    EXPECT_EQ(dialog->valuesSeen, (std::vector<std::string>{"Lugo", "v1"}));
    EXPECT_EQ(grid.IsValueShown(1, "Lugo"), 0);
    EXPECT_EQ(grid.ColumnValueList(0).GetSize(), 0);
    EXPECT_EQ(grid.ColumnValueList(2).GetSize(), 0);
    EXPECT_EQ(grid.ColumnValueList(1).GetSize(), 2);
    EXPECT_TRUE(commands.empty()) << "posted, not sent";
    // The posted command is delivered only when events are processed: none is recorded before this
    // call and exactly one after it.
    QCoreApplication::processEvents();
    EXPECT_EQ(commands, (std::vector<int>{33350}));
}

TEST_F(GridFilterDialogTest, CancelChangesNothing)
{
    dialog->answer = false;
    grid.OpenColumnFilter(1);
    // Events are processed before the check, so a command posted by mistake would be seen.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->runs, 1);
    EXPECT_FALSE(grid.HasActiveFilter());
    EXPECT_EQ(grid.ColumnValueList(0).GetSize(), 1);
    EXPECT_TRUE(commands.empty());
    grid.OpenColumnFilter(5);
    EXPECT_EQ(dialog->runs, 1) << "no dialog for a column the grid does not have";
}

TEST_F(GridFilterDialogTest, HeaderClicksInListModeSortByTheClickedColumn)
{
    grid.SetListMode(true);
    grid.SetSortByValues(true);
    grid.SetRowCount(4);
    // Rows 1 to 3 hold 9, 8 and 7. The first click sorts ascending and brings 7 to the top, the
    // second brings back 9.
    for (int row = 1; row < 4; ++row)
        grid.SetItemValue(row, 1, trv::Variant(10 - row));
    grid.OnHeaderRowClick(CCellID(0, 1));
    EXPECT_TRUE(grid.HasSortMark());
    EXPECT_EQ(grid.GetItemValue(1, 1), trv::Variant(7));
    grid.OnHeaderRowClick(CCellID(0, 1));
    EXPECT_EQ(grid.GetItemValue(1, 1), trv::Variant(9)) << "a second click turns the order";
    // Sorting the same column again adds it again; the history does not drop repeats.
    EXPECT_EQ(grid.GetSortHistory(), (std::vector<int>{1, 1}));
}

} // namespace
