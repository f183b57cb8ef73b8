// The report list offscreen: sorting by header clicks, the colours of rows, refills, tooltips,
// the column-width record, fitting the columns and groups.

#include "controls/GeneralListCtrl.h"

#include "WidgetTest.h"
#include "controls/DrawingUtils.h"
#include "controls/WindowUtils.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QDataStream>
#include <QHelpEvent>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QtEndian>

#include <string>
#include <vector>

namespace {

// Red is the lowest byte of a ColorRef, the reverse of Qt's 0xRRGGBB; the drawing test expects
// this value to appear as Qt::red.
constexpr ColorRef kRowRed = 0x000000FF;

// Gives each test an empty list. Columns go in first, then rows, and Show() comes before anything
// that needs geometry, such as header clicks, cell rectangles or grabbed images.
class GeneralListTest : public trv::test::WidgetTest
{
  protected:
    void AddColumns(std::vector<int> widths)
    {
        for (std::size_t column = 0; column < widths.size(); ++column)
            list.AddColumn(false, widths[column], 0, 0, "Column " + std::to_string(column));
    }
    void Show(QSize size = QSize(300, 200))
    {
        // A fixed family and pixel size, so that text widths do not follow the desktop's settings.
        QFont font("DejaVu Sans");
        font.setPixelSize(12);
        list.setFont(font);
        list.resize(size);
        list.show();
        PumpMessages();
    }
    // Reads by flat row index, so the result is the present order of the rows, grouped or not.
    std::vector<std::string> Column(int column) const
    {
        std::vector<std::string> texts;
        for (int row = 0; row < list.GetItemCount(); ++row)
            texts.push_back(list.GetItemText(row, column));
        return texts;
    }
    // Sends a real click. The position is taken in viewport coordinates, as the header's viewport
    // receives the mouse events, and in the middle of the section, away from the edges where a
    // press would start resizing.
    void ClickHeader(int column)
    {
        CArrowHeaderCtrl* header = list.GetArrowHeader();
        const QPoint centre(header->sectionViewportPosition(column) +
                                header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
    }
    std::vector<int> SelectedRows() const
    {
        std::vector<int> rows;
        for (int row = 0; row < list.GetItemCount(); ++row)
            if (list.IsRowSelected(row))
                rows.push_back(row);
        return rows;
    }

    CGeneralListCtrl list;
};

// Header clicks cycle ascending, descending and adding order with the arrow following; the
// selected row stays selected. In typed mode the keys are the typed values and direction 0
// goes by the row data.
TEST_F(GeneralListTest, HeaderClicksCycleTheDirectionsAndTheThirdRestoresAddingOrder)
{
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed" : "texts");
        list.DeleteAllRows();
        // The same list serves both passes: its rows are deleted, but its columns remain and must
        // not be added twice.
        if (list.GetColumnCount() == 0)
            AddColumns({80, 80});
        list.EnableSorting(true);
        list.SetTypedSort(typed);
        // The previous pass ended sorted by column 1; this clears that state so the first click
        // counts as a new start.
        list.SetSortState(-1, 0);
        // Texts and typed values disagree, so the order shows which keys were used; "b10"
        // before "b9" shows that texts compare as bytes.
        const std::vector<std::pair<std::string, int>> rows{
            {"b9", 3}, {"a", 10}, {"b10", 2}, {"C", 1}};
        for (std::size_t row = 0; row < rows.size(); ++row) {
            list.AddRow({rows[row].first, "x"});
            list.SetRowValue(static_cast<int>(row), 0, rows[row].second);
            // The row data is the position of adding, which is what typed mode sorts by when the
            // direction returns to 0.
            list.SetRowData(static_cast<int>(row), static_cast<int>(row));
        }
        Show();
        list.SelectOnlyRow(1); // "a"
        using Texts = std::vector<std::string>;
        struct Step
        {
            // What the list should report after one more click on the first header.
            int direction;
            int arrowColumn;
            bool ascending;
            Texts text;
            Texts typedOrder;
        };
        // As bytes "C" comes before "a", and "b10" before "b9" because '1' is less than '9'. By
        // value the order is 1, 2, 3, 10, which puts "a" last although its text would come second.
        const std::vector<Step> steps{
            {1, 0, true, {"C", "a", "b10", "b9"}, {"C", "b10", "b9", "a"}},
            {-1, 0, false, {"b9", "b10", "a", "C"}, {"a", "b9", "b10", "C"}},
            {0, -1, false, {"b9", "a", "b10", "C"}, {"b9", "a", "b10", "C"}},
        };
        for (const Step& step : steps) {
            ClickHeader(0);
            EXPECT_EQ(list.GetSortDirection(), step.direction);
            EXPECT_EQ(list.GetArrowHeader()->GetSortColumn(), step.arrowColumn);
            // Without an arrow column the arrow's direction has no meaning, so it is not compared.
            if (step.arrowColumn >= 0) {
                EXPECT_EQ(list.GetArrowHeader()->IsAscending(), step.ascending);
            }
            EXPECT_EQ(Column(0), typed ? step.typedOrder : step.text);
            // The selection belongs to the row and not to its index: "a" is found selected
            // wherever the sort has put it.
            const std::vector<int> selected = SelectedRows();
            ASSERT_EQ(selected.size(), 1u);
            EXPECT_EQ(list.GetItemText(selected.front(), 0), "a");
        }
        // Another column starts ascending again.
        ClickHeader(1);
        EXPECT_EQ(list.GetSortColumn(), 1);
        EXPECT_EQ(list.GetSortDirection(), 1);
    }
}

TEST_F(GeneralListTest, ClicksDoNotSortWithSortingOff)
{
    AddColumns({80});
    for (const char* text : {"b", "a"})
        list.AddRow({text});
    Show();
    ClickHeader(0);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"b", "a"}));
    // The click is not even remembered as a sort column, so turning sorting on later would not
    // start from it.
    EXPECT_EQ(list.GetSortColumn(), -1);
}

TEST_F(GeneralListTest, SortByTwoColumnsOrdersEveryRunOfEqualFirstValues)
{
    AddColumns({60, 60});
    for (const auto& [first, second] : std::vector<std::pair<const char*, const char*>>{
             {"y", "2"}, {"x", "2"}, {"y", "1"}, {"x", "3"}, {"x", "1"}, {"y", "0"}})
        list.AddRow({first, second});
    Show();
    list.SelectOnlyRow(0); // y 2
    // The second column decides within equal first values, giving x1 x2 x3 y0 y1 y2. The selected
    // y2 therefore moves from row 0 to row 5.
    list.SortByTwoColumns(0, 1);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"x", "x", "x", "y", "y", "y"}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"1", "2", "3", "0", "1", "2"}));
    EXPECT_EQ(SelectedRows(), std::vector<int>{5});
    EXPECT_EQ(list.GetArrowHeader()->GetSortColumn(), 0);
    EXPECT_TRUE(list.GetArrowHeader()->IsAscending());
}

// Each recorded range is sorted apart, as the groups of a grouped list are.
TEST_F(GeneralListTest, ResortSortsEachRangeApart)
{
    AddColumns({60});
    for (const char* text : {"d", "b", "e", "a", "c"})
        list.AddRow({text});
    list.EnableSorting(true);
    // Both ends of a range are included: {0, 1} holds d and b, {2, 4} holds e, a and c. The a
    // stays behind the d because no row leaves its range.
    list.NewGroupRange() = {0, 1};
    list.NewGroupRange() = {2, 4};
    list.SetSortState(0, 1);
    list.Resort();
    EXPECT_EQ(Column(0), (std::vector<std::string>{"b", "d", "a", "c", "e"}));
    // Ranges that were kept would reach to row 4 of a list that now has three rows.
    list.DeleteAllRows(); // the ranges go with the rows
    for (const char* text : {"d", "b", "e"})
        list.AddRow({text});
    list.Resort();
    EXPECT_EQ(Column(0), (std::vector<std::string>{"b", "d", "e"}));
}

// The colours a row is drawn in, read from the grabbed widget.
TEST_F(GeneralListTest, RowsAreDrawnInTheirColoursSelectedOrNotAndGreyWhenDisabled)
{
    AddColumns({150, 100});
    // The wide letters have solid strokes, so some pixels carry the exact text colour and not a
    // blend from smoothing. The second cell is empty to show the bare background. 0xFFFFFFFF
    // stands for no background colour of its own.
    list.AddColoredRow(kDefaultColor, 0xFFFFFFFF, {"MMMMMMMM", ""});
    list.AddColoredRow(kRowRed, 0xFFFFFFFF, {"MMMMMMMM", ""});
    list.AddColoredRow(kDefaultColor, 0x0000FF00, {"MMMMMMMM", ""});
    Show();
    list.SelectRow(0);
    list.SelectRow(1);
    PumpMessages();
    const QPalette& colours = list.palette();
    const auto background = [&](const QImage& image, int row) {
        // The centre of the empty cell in column 1 has no glyphs over it.
        const QRect cell = list.GetCellRect(row, 1);
        return image.pixelColor(cell.center());
    };
    // Whether some pixel of the row's text has exactly the colour.
    const auto textHas = [&](const QImage& image, int row, const QColor& colour) {
        const QRect cell = list.GetCellRect(row, 0).adjusted(0, 1, 0, -2);
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (image.pixelColor(x, y) == colour)
                    return true;
        return false;
    };
    // Grabs the viewport rather than the whole list, so that the cell rectangles fit the image
    // without the header's offset.
    QImage image = list.viewport()->grab().toImage();
    EXPECT_EQ(background(image, 0), colours.color(QPalette::Active, QPalette::Highlight));
    EXPECT_TRUE(textHas(image, 0, colours.color(QPalette::Active, QPalette::HighlightedText)));
    // A selected row with its own text colour is drawn inverted: its colour becomes the background
    // and the text takes the palette's base colour.
    EXPECT_EQ(background(image, 1), QColor(Qt::red));
    EXPECT_TRUE(textHas(image, 1, colours.color(QPalette::Active, QPalette::Base)));
    EXPECT_EQ(background(image, 2), QColor(Qt::green));

    // Cleared first, otherwise the highlight could hide the background of a disabled row.
    list.selectionModel()->clearSelection();
    list.setEnabled(false);
    PumpMessages();
    image = list.viewport()->grab().toImage();
    EXPECT_EQ(background(image, 0), colours.color(QPalette::Active, QPalette::Button));
    // Row 1 has red as its own colour; the disabled text colour takes precedence over it.
    EXPECT_TRUE(textHas(image, 1, colours.color(QPalette::Disabled, QPalette::Text)));
}

TEST_F(GeneralListTest, RowsFromArraysFillMissingTextsAndRefillInPlace)
{
    AddColumns({50, 50, 50});
    // Four texts for three columns are refused as a whole: -1, and no row is added.
    EXPECT_EQ(list.AddRowFromArray({"a", "b", "c", "d"}, kDefaultColor, 0xFFFFFFFF), -1);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.AddRowFromArray({"a"}, kDefaultColor, 0xFFFFFFFF), 0);
    // A missing text is stored as a single space, which is why the refill below passes " " to
    // match this row.
    EXPECT_EQ(list.GetItemText(0, 1), " ");
    EXPECT_EQ(list.GetItemText(0, 2), " ");
    for (int row = 1; row < 5; ++row)
        list.AddRow({"row " + std::to_string(row), "b", "c"});
    Show();

    QSignalSpy changed(list.model(), &QAbstractItemModel::dataChanged);
    // Puts the fill position back to row 0. Each fill that follows compares its texts and colours
    // with the row there, and moves on by one.
    list.ResetFillCursor();
    list.FillRowFromArray({"a", " ", " "}, kDefaultColor, 0xFFFFFFFF);
    list.FillRowFromArray({"row 1", "b", "c"}, kDefaultColor, 0xFFFFFFFF);
    list.FillColoredRow(kRowRed, 0xFFFFFFFF, {"new", "b", "c"});
    // Only the third row changed, and only it is reported.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.front().front().value<QModelIndex>().row(), 2);
    // Removes what the refill did not reach: after three fills the rows 3 and 4 go.
    list.DeleteRowsFrom();
    EXPECT_EQ(Column(0), (std::vector<std::string>{"a", "row 1", "new"}));
    EXPECT_EQ(list.GetRowColor(2), kRowRed);
    // Past the last row a fill appends.
    list.FillRowFromArray({"more"}, kDefaultColor, 0xFFFFFFFF);
    EXPECT_EQ(list.GetItemCount(), 4);

    // The whole text has to match, so "row" does not find "row 1". The optional third argument is
    // the row to start from, and the "a" in row 0 is missed when starting at 1.
    EXPECT_EQ(list.FindRow("row 1", 0), 1);
    EXPECT_EQ(list.FindRow("row", 0), -1);
    EXPECT_EQ(list.FindRow("a", 0, 1), -1);

    list.SelectRow(1);
    EXPECT_EQ(list.GetFirstSelectedRow(), 1);
    // With four rows index 7 does not exist: the call returns 0, and afterwards the earlier
    // selection is gone too.
    EXPECT_EQ(list.SelectRow(7), 0);
    EXPECT_EQ(list.GetFirstSelectedRow(), -1);
}

TEST_F(GeneralListTest, RecordsKeepColoursValuesAndEditKinds)
{
    AddColumns({50, 50});
    // Inserted without colours or data, so no record is made for this row until a value is set.
    list.InsertRow("plain", 0);
    list.InsertRow("coloured", 1, 0, kRowRed, 0x00FF0000, 12);
    // No record: default colours, no data, empty values, not editable.
    EXPECT_EQ(list.GetRowColor(0), kDefaultColor);
    EXPECT_EQ(list.GetRowBkColor(0), 0xFFFFFFFFu);
    EXPECT_EQ(list.GetRowData(0), -1);
    EXPECT_TRUE(list.GetRowValue(0, 1).IsEmpty());
    EXPECT_EQ(list.GetCellData(0, 1), 0);
    EXPECT_EQ(list.GetRowColor(1), kRowRed);
    EXPECT_EQ(list.GetRowBkColor(1), 0x00FF0000u);
    EXPECT_EQ(list.GetRowData(1), 12);
    list.SetRowValue(0, 1, trv::Variant(4.5));
    // Kept per cell beside the value, in the same record.
    list.SetCellData(0, 1, 3);
    // A record made for a value starts black.
    EXPECT_EQ(list.GetRowColor(0), 0u);
    EXPECT_EQ(list.GetRowValue(0, 1), trv::Variant(4.5));
    EXPECT_EQ(list.GetCellData(0, 1), 3);
    // Drops the records but not the rows; a row then reads like one that had no record.
    list.GetPool().FreeAll();
    EXPECT_EQ(list.GetRowData(1), -1);
    EXPECT_EQ(list.GetRowColor(1), kDefaultColor);
}

// A tooltip joins two sources: the cell's text if the column cuts it off, and the row's note if
// there is one. Both together are separated by a line break.
TEST_F(GeneralListTest, ClippedCellsAndNotesShowTooltips)
{
    AddColumns({60, 60});
    const std::string longText = "A customer name far too long for the column";
    list.AddRow({longText, "x"});
    list.AddRow({"A", "x"});
    list.AddRow({"B", "x"});
    list.SetRowTip(0, "Closed on Mondays");
    list.SetRowTip(2, "Call first");
    Show();
    // Sends the tooltip event straight to the viewport instead of waiting for the mouse to rest.
    // The previous tip is hidden first so that its text cannot be taken for the new one, and an
    // event that is not accepted counts as no tooltip.
    const auto tooltip = [&](int row, int column) {
        QToolTip::hideText();
        const QPoint point = list.GetCellRect(row, column).center();
        QHelpEvent event(QEvent::ToolTip, point, list.viewport()->mapToGlobal(point));
        QApplication::sendEvent(list.viewport(), &event);
        return event.isAccepted() ? QToolTip::text().toStdString() : std::string();
    };
    EXPECT_EQ(tooltip(0, 0), longText + "\nClosed on Mondays");
    // The "x" fits its column, so just the note remains.
    EXPECT_EQ(tooltip(0, 1), "Closed on Mondays");
    EXPECT_EQ(tooltip(1, 0), "");
    EXPECT_EQ(tooltip(2, 0), "Call first");
    QToolTip::hideText();
}

// The record as the Windows program wrote it: a 32-bit count, then eight 32-bit fields per
// column with the width third.
TEST_F(GeneralListTest, TheColumnWidthRecordRoundTripsAndIgnoresOtherColumnCounts)
{
    AddColumns({50, 70, 90});
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        list.Serialize(out, true);
    }
    // Three columns take 4 + 3 * 32 = 100 bytes. The width of column c is at offset 4 + 32 * c +
    // 8, for instance 44 for the second.
    ASSERT_EQ(bytes.size(), 4 + 3 * 32);
    // Reads little-endian explicitly, so that the check holds on other machines too and does not
    // depend on the stream's byte order.
    const auto field = [&](int offset) {
        return qFromLittleEndian<qint32>(bytes.constData() + offset);
    };
    EXPECT_EQ(field(0), 3);
    EXPECT_EQ(field(4), 2);
    EXPECT_EQ(field(4 + 8), 50);
    EXPECT_EQ(field(4 + 32 + 8), 70);
    EXPECT_EQ(field(4 + 64 + 8), 90);

    for (int column = 0; column < 3; ++column)
        list.header()->resizeSection(column, 10);
    {
        QDataStream in(bytes);
        list.Serialize(in, false);
    }
    EXPECT_EQ(list.header()->sectionSize(2), 90);

    CGeneralListCtrl other;
    other.AddColumn(false, 30, 0, 0, "a");
    other.AddColumn(false, 40, 0, 0, "b");
    QDataStream in(bytes);
    // Three columns in the record against two in the list: reading stops behind the count, at
    // position 4, and both widths remain.
    other.Serialize(in, false);
    EXPECT_EQ(other.header()->sectionSize(0), 30);
    EXPECT_EQ(other.header()->sectionSize(1), 40);
    EXPECT_EQ(in.device()->pos(), 4);
    // A cut record changes nothing either.
    for (int column = 0; column < 3; ++column)
        list.header()->resizeSection(column, 10);
    // Holds the count, the first column complete and 8 bytes of the second. The first width must
    // not be applied on its own, so the record has to be read to the end before a column is
    // changed.
    QDataStream cut(bytes.left(4 + 40));
    list.Serialize(cut, false);
    EXPECT_EQ(list.header()->sectionSize(0), 10);
    // So does one with a negative width.
    QByteArray negative = bytes;
    // Overwrites the second column's width. The valid 50 in front of it is not applied either.
    qToLittleEndian<qint32>(-5, negative.data() + 4 + 32 + 8);
    QDataStream unusable(negative);
    list.Serialize(unusable, false);
    EXPECT_EQ(list.header()->sectionSize(0), 10);
}

TEST_F(GeneralListTest, FittingLeavesRoomForTheScrollBarAndKeepsProportions)
{
    AddColumns({50, 100});
    // Without this a horizontal bar could appear while the widths change.
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Show(QSize(300, 200));
    const auto left = [&] {
        return list.width() - list.header()->sectionSize(0) - list.header()->sectionSize(1);
    };
    // Returns the room that was free before fitting: the list's width less the old columns and a
    // reserve of 4 while no vertical bar is needed, here 146.
    EXPECT_EQ(list.FitColumnsToWidth(), 300 - 150 - 4);
    EXPECT_GE(left(), 4);
    // Whole pixels cannot split the width exactly, so up to one pixel per column may stay unused.
    EXPECT_LE(left(), 4 + 2);
    EXPECT_NEAR(list.header()->sectionSize(1), 2 * list.header()->sectionSize(0), 1);

    // Far more rows than fit into the height, so the vertical bar appears and the reserve grows
    // from 4 to 22.
    for (int row = 0; row < 100; ++row)
        list.AddRow({"row", "x"});
    // Back to the starting widths, so that the returned number differs from the first one by the
    // reserve alone.
    list.header()->resizeSection(0, 50);
    list.header()->resizeSection(1, 100);
    EXPECT_EQ(list.FitColumnsToWidth(), 300 - 150 - 22);
    EXPECT_GE(left(), 22);
    EXPECT_LE(left(), 22 + 2);

    // Hidden columns have no proportion to keep: they stay as they are.
    list.header()->resizeSection(0, 0);
    list.header()->resizeSection(1, 0);
    // The widths add up to 0, so there is no total to divide by; the free room, 278, is still
    // returned.
    EXPECT_EQ(list.FitColumnsToWidth(), 300 - 22);
    EXPECT_EQ(list.header()->sectionSize(0), 0);
    EXPECT_EQ(list.header()->sectionSize(1), 0);
}

TEST_F(GeneralListTest, GroupsGatherRowsUnderTheirHeaderWhileRowIndicesStayFlat)
{
    AddColumns({100});
    for (const char* text : {"a", "b", "c"})
        list.AddRow({text});
    // While the group view is off the group is not taken, so id 0 is still free for the next call.
    list.AddGroup(0, "Lorries");
    EXPECT_FALSE(list.HasGroup(0)); // group view is off
    list.EnableGroupView(true);
    // Longer than a title may be: 509 of the 600 letters are shown behind the "* ", 511 characters
    // together.
    list.AddGroup(0, std::string(600, 'x'));
    list.AddGroup(1, "Vans");
    EXPECT_TRUE(list.HasGroup(1));
    EXPECT_TRUE(list.RenameGroup(1, "Small vans"));
    EXPECT_FALSE(list.RenameGroup(5, "None"));
    // Puts a and c under group 1 and b under group 0. In the tree c is the second child of the
    // second group, while its flat index remains 2.
    list.SetRowGroup(0, 1);
    list.SetRowGroup(2, 1);
    list.SetRowGroup(1, 0);
    Show();
    QAbstractItemModel* model = list.model();
    // At the top level there are the two groups; no row is left outside them.
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0, 0).data().toString().toStdString(), "* " + std::string(509, 'x'));
    const QModelIndex vans = model->index(1, 0);
    EXPECT_EQ(vans.data().toString().toStdString(), "* Small vans");
    ASSERT_EQ(model->rowCount(vans), 2);
    EXPECT_EQ(model->index(1, 0, vans).data().toString().toStdString(), "c");
    // Flat rows keep their indices; selecting one selects it in its group.
    EXPECT_EQ(Column(0), (std::vector<std::string>{"a", "b", "c"}));
    list.SelectOnlyRow(2);
    EXPECT_EQ(list.GetFirstSelectedRow(), 2);
    // From a flat row to its rectangle in the tree and back again gives the same index.
    EXPECT_EQ(list.HitTestRow(list.GetCellRect(0, 0).center()), 0);
    // A group the planner collapsed stays collapsed through refills and sorts.
    list.collapse(vans);
    list.AddRow({"d"});
    // Gives the second group its third row, which changes the tree while that group is collapsed.
    list.SetRowGroup(3, 1);
    list.EnableSorting(true);
    list.SetSortState(0, -1);
    list.Resort();
    // The group is looked up again: the index held in vans may be stale after regrouping and
    // sorting.
    EXPECT_FALSE(list.isExpanded(model->index(1, 0)));
    EXPECT_TRUE(list.isExpanded(model->index(0, 0)));
    EXPECT_EQ(model->rowCount(model->index(1, 0)), 3);
    EXPECT_EQ(list.GetFirstSelectedRow(), 1); // "c" after sorting d, c, b, a
}

TEST_F(GeneralListTest, AppendsToAGroupedListKeepTheTreeWithoutRegroupingPerRow)
{
    AddColumns({100});
    list.EnableGroupView(true);
    list.AddGroup(0, "Lorries");
    list.AddGroup(1, "Vans");
    list.AddRow({"a"});
    list.SetRowGroup(0, 1);
    Show();
    // The collapsed group and the selection are set before the refill, as both have to outlast it.
    list.collapse(list.model()->index(1, 0));
    list.SelectOnlyRow(0);
    // Watches the model's signals and aborts at the first one that contradicts its structure, such
    // as an insertion reported at the wrong place.
    QAbstractItemModelTester tester(list.model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(list.model(), &QAbstractItemModel::modelReset);
    // A refill that appends rows and then places them in their groups in one go.
    list.ResetFillCursor();
    // The first fill meets the existing "a" and changes nothing; the other three append rows.
    for (const char* text : {"a", "b", "c", "d"})
        list.FillRowFromArray({text}, kDefaultColor, 0xFFFFFFFF);
    EXPECT_EQ(resets.count(), 0);
    QAbstractItemModel* model = list.model();
    // The "a" stays inside its group, so the top level holds the two groups at 0 and 1 and the new
    // b, c and d at 2 to 4.
    ASSERT_EQ(model->rowCount(), 2 + 3); // groups, then the new rows ungrouped
    EXPECT_EQ(model->index(4, 0).data().toString().toStdString(), "d");
    // Assigns groups to consecutive rows from row 0 on: a and d go to 1, b to 0, and -1 leaves c
    // without a group. Done in one call this costs a single reset instead of one for each row.
    list.SetRowGroups(0, {1, 0, -1, 1});
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(model->rowCount(), 3);
    // Taken anew, since a reset makes earlier indexes invalid.
    const QModelIndex vans = model->index(1, 0);
    ASSERT_EQ(model->rowCount(vans), 2);
    EXPECT_EQ(model->index(1, 0, vans).data().toString().toStdString(), "d");
    EXPECT_EQ(model->index(2, 0).data().toString().toStdString(), "c");
    // A reset makes a tree view forget what was expanded and selected, so the list has to restore
    // both afterwards.
    EXPECT_FALSE(list.isExpanded(vans));
    EXPECT_EQ(list.GetFirstSelectedRow(), 0);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"a", "b", "c", "d"}));
}

} // namespace
