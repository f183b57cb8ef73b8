// A refill of the info panel's trucks list through the real list control: rows written in place
// keep the user's sort, selection and scroll position.

#include "views/InfoLists.h"

#include "WidgetTest.h"
#include "controls/GeneralListCtrl.h"

#include <gtest/gtest.h>

#include <QScrollBar>

using namespace info_rows;

namespace {

// Builds trucks rows from made-up plans and applies them repeatedly to one shown list, checking
// after each pass what the user had set. The constructor prepares columns and sorting, Plan
// supplies input that depends only on the refill number, and the test sorts, selects and scrolls
// once before the refills begin. The list keeps its state from one refill to the next, so a loss
// in an early pass shows in later ones too.
class InfoListsTest : public trv::test::WidgetTest
{
  protected:
    InfoListsTest()
    {
        list.resize(400, 300);
        for (const char* caption : {"Pair", "Depot", "Km"})
            list.AddColumn(false, 90, 0, 0, caption);
        list.EnableGroupView(true);
        list.EnableSorting(true);
        list.SetTypedSort(true);
        list.show();
    }

    // 200 pairs whose kilometres change with each refill.
    static TTrucksInput Plan(int refill)
    {
        TTrucksInput input;
        input.columnCount = 3;
        for (int pair = 0; pair < 200; ++pair) {
            TInfoPair p;
            // Pair 123 gets 51 km at refill 0 and 62 at refill 1. As 37 and 500 share no factor,
            // no two pairs tie within a refill; values passing 499 wrap round, which changes the
            // order.
            const float km = static_cast<float>((pair * 37 + refill * 11) % 500);
            p.texts = {"T" + std::to_string(pair), "D", std::to_string(static_cast<int>(km))};
            p.values = {0, 0, km};
            p.numeric = {0, 0, 1};
            input.pairs.push_back(std::move(p));
        }
        return input;
    }

    CGeneralListCtrl list;
};

TEST_F(InfoListsTest, RefillsKeepSortSelectionAndScroll)
{
    ApplyInfoRows(list, BuildTrucksRows(Plan(0)));
    const int rowCount = list.GetItemCount();
    ASSERT_EQ(rowCount, 200 + 1 + 3);
    list.SetSortState(2, -1);
    list.Resort();
    int chosen = -1;
    // Sorting has moved the rows, so the pair is found by its row data, not its position.
    for (int row = 0; row < rowCount; ++row)
        if (list.GetRowData(row) == 123)
            chosen = row;
    list.SelectOnlyRow(chosen);
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum() / 2);
    const int scroll = list.verticalScrollBar()->value();
    // At zero, a refill that jumped back to the top would go unnoticed.
    ASSERT_GT(scroll, 0);

    for (int refill = 1; refill <= 10; ++refill) {
        SCOPED_TRACE(refill);
        ApplyInfoRows(list, BuildTrucksRows(Plan(refill)));
        ASSERT_EQ(list.GetItemCount(), rowCount);
        EXPECT_EQ(list.GetSortColumn(), 2);
        EXPECT_EQ(list.GetSortDirection(), -1);
        for (int row = 1; row < 200; ++row)
            ASSERT_GE(list.GetRowValue(row - 1, 2).ToReal(), list.GetRowValue(row, 2).ToReal())
                << "row " << row;
        EXPECT_EQ(list.GetItemText(200, 0), "Rpt_Totals") << "the totals stay below the pairs";
        const int selected = list.GetFirstSelectedRow();
        ASSERT_GE(selected, 0);
        EXPECT_EQ(list.GetRowData(selected), 123);
        EXPECT_EQ(list.verticalScrollBar()->value(), scroll);
    }

    // A smaller plan deletes the surplus rows.
    TTrucksInput smaller = Plan(0);
    smaller.pairs.resize(5);
    ApplyInfoRows(list, BuildTrucksRows(smaller));
    EXPECT_EQ(list.GetItemCount(), 5 + 1 + 3);
    // The rows after the totals carry numbers counted from the pair count, so the last one changes
    // from 203 to 8.
    EXPECT_EQ(list.GetRowData(list.GetItemCount() - 1), 5 + 3);
}

} // namespace
