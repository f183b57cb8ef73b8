/*
 * Writes workbooks with CXlsxWriter or directly with libxlsxwriter, then reads them back with
 * CXlsxReader::Read and compares the resulting XlsxTable with what went in. The reader takes the
 * first row as headers and the rest as typed cells, with default cells where the sheet has gaps.
 * An empty sheet name picks the first sheet. A writer has to be closed before its file is read.
 * The tests cover the round trip, the process locale, the choice of sheet and files that must be
 * refused.
 */
#include "KLV/XlsxReader.h"

#include "KLV/XlsxWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <xlsxwriter.h>

namespace {

using trv::CXlsxReader;
using trv::XlsxCellKind;
using trv::XlsxTable;

class XlsxTest : public ::testing::Test
{
  protected:
    std::string File(const std::string& name) const { return m_folder.File(name); }

    // GoogleTest builds a new fixture object for each test, so no test sees the workbooks of
    // another.
    trv::test::TempFolder m_folder{"trv_xlsx"};
};

// Builds a cell to write or to expect. A {} in the tables below is a default cell, which stands
// for one left empty.
trv::XlsxCell Cell(XlsxCellKind kind, double number, const std::string& text = "")
{
    trv::XlsxCell cell;
    cell.kind = kind;
    cell.number = number;
    cell.text = text;
    return cell;
}

trv::XlsxCell Text(const std::string& text)
{
    return Cell(XlsxCellKind::Text, 0, text);
}

TEST_F(XlsxTest, WrittenTableReadsBackEqual)
{
    const std::vector<std::string> headers = {"CODE", "NAME", "QTY", "DUE", "AT", "LOADED", "PAID"};
    // Dates are serial day numbers with the time as a fraction of a day: 45382 is 2024-03-31, 465
    // / 1440 is 07:45 and 27930 / 86400 is 07:45:30. Texts such as "00123", "1e5" and "+3" look
    // like numbers and must come back as text. The third row starts with six empty cells and the
    // last one ends with two, so gaps at both ends have to be filled to the header's width.
    const std::vector<std::vector<trv::XlsxCell>> rows = {
        {Text("00123"), Text("O'Brien & Sons <Ltd>"), Cell(XlsxCellKind::Number, 3),
         Cell(XlsxCellKind::Date, 45382), Cell(XlsxCellKind::Time, 465 / 1440.0),
         Cell(XlsxCellKind::DateTime, 45382 + 27930 / 86400.0), Cell(XlsxCellKind::Boolean, 1)},
        {Text("A7"),
         Text("M\xC3\xBCller"),
         Cell(XlsxCellKind::Number, -0.25),
         {},
         {},
         {},
         Cell(XlsxCellKind::Boolean, 0)},
        {{}, {}, {}, {}, {}, {}, Text("  padded  ")},
        {Text("1e5"), Text("12.50"), Text("+3"), Text("x\"y"), Text("tab\there"), {}, {}},
    };
    trv::CXlsxWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(File("out.xlsx"), "Orders", error)) << error;
    ASSERT_TRUE(writer.WriteTexts(headers, error)) << error;
    // A failed ASSERT returns from the test at once, so a row that cannot be written is not
    // followed by a confusing mismatch on reading.
    for (const auto& row : rows)
        ASSERT_TRUE(writer.WriteRow(row, error)) << error;
    ASSERT_TRUE(writer.Close(error)) << error;

    XlsxTable table;
    ASSERT_TRUE(CXlsxReader::Read(File("out.xlsx"), "", table, error)) << error;
    EXPECT_EQ(table.headers, headers);
    EXPECT_EQ(table.rows, rows);
    // Row numbers are those of the sheet, counted from 1. The headers take row 1, so the four data
    // rows are 2 to 5.
    EXPECT_EQ(table.rowNumbers, (std::vector<unsigned>{2, 3, 4, 5}));
    // Column lookup ignores case and counts from 0: "qty" finds QTY, the third header, at index 2.
    // An unknown name gives -1.
    EXPECT_EQ(table.ColumnIndex("qty"), 2);
    EXPECT_EQ(table.ColumnIndex("missing"), -1);
}

// Qt sets the process locale from the environment: a German one must not turn the cells'
// numbers into "10,29".
TEST_F(XlsxTest, NumbersKeepTheirPointUnderAGermanLocale)
{
    // setlocale returns a pointer to storage that a later call may overwrite, so the name is
    // copied into a string before the locale changes.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A null result means the locale is not installed and nothing was changed, so the test can be
    // skipped without restoring anything.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no de_DE locale on this machine";
    const std::vector<trv::XlsxCell> row = {Cell(XlsxCellKind::Number, 10.29),
                                            Cell(XlsxCellKind::DateTime, 45382.5)};
    trv::CXlsxWriter writer;
    std::string error;
    // The outcome is kept in a variable and not asserted here, because a failing ASSERT would
    // leave the test with the German locale still set for the whole process. The && chain stops at
    // the first step that fails, so error holds that step's message.
    const bool written = writer.Open(File("de.xlsx"), "", error) &&
                         writer.WriteTexts({"QTY", "AT"}, error) && writer.WriteRow(row, error) &&
                         writer.Close(error);
    // The file is read under the previous locale, so a decimal comma in it could not be hidden by
    // a reader that expects commas too.
    std::setlocale(LC_ALL, previous.c_str());
    ASSERT_TRUE(written) << error;
    XlsxTable table;
    ASSERT_TRUE(CXlsxReader::Read(File("de.xlsx"), "", table, error)) << error;
    EXPECT_EQ(table.rows, (std::vector<std::vector<trv::XlsxCell>>{row}));
}

// A workbook of two sheets, the second written with inline strings, a date, a Boolean and
// cells left out in the middle of a row.
TEST_F(XlsxTest, NamedSheetInlineStringsAndDates)
{
    lxw_workbook_options options = {};
    // In this mode libxlsxwriter keeps just the current row in memory, so the cells of a sheet
    // have to be written in row order, as they are below.
    options.constant_memory = LXW_TRUE; // inline strings instead of the shared table
    lxw_workbook* workbook = workbook_new_opt(File("two.xlsx").c_str(), &options);
    lxw_worksheet* first = workbook_add_worksheet(workbook, "First");
    worksheet_write_string(first, 0, 0, "ONLY", nullptr);
    lxw_worksheet* second = workbook_add_worksheet(workbook, "Lines Of Orders");
    lxw_format* dateFormat = workbook_add_format(workbook);
    // A date in a sheet is a plain number whose format marks it as a date. With this format, which
    // has no time part, the reader gives the cell the kind Date.
    format_set_num_format(dateFormat, "dd/mm/yyyy");
    worksheet_write_string(second, 0, 0, "ID", nullptr);
    worksheet_write_string(second, 0, 1, "DUE", nullptr);
    worksheet_write_string(second, 0, 2, "PAID", nullptr);
    worksheet_write_string(second, 0, 3, "TEXT", nullptr);
    worksheet_write_number(second, 1, 0, 1, nullptr);
    // Midnight makes the serial a whole number, 45382.
    lxw_datetime due = {2024, 3, 31, 0, 0, 0};
    worksheet_write_datetime(second, 1, 1, &due, dateFormat);
    worksheet_write_boolean(second, 1, 2, 1, nullptr);
    worksheet_write_string(second, 1, 3, "inline", nullptr);
    // Columns 1 and 2 of this row are never written. The reader must place "gap" by its cell
    // reference in the fourth column and not straight after the 2.
    worksheet_write_number(second, 2, 0, 2, nullptr);
    worksheet_write_string(second, 2, 3, "gap", nullptr);
    // Closing writes the file and frees the workbook with its sheets and formats, so none of these
    // pointers may be used afterwards.
    ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);

    std::string error;
    XlsxTable table;
    // The sheet is found by its plain name and also in brackets, in lower case and with a trailing
    // $. Both passes fill the same table, so a read that appended to old contents would fail on
    // the row count.
    for (const char* name : {"Lines Of Orders", "[lines of orders$]"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(CXlsxReader::Read(File("two.xlsx"), name, table, error)) << error;
        EXPECT_EQ(table.headers, (std::vector<std::string>{"ID", "DUE", "PAID", "TEXT"}));
        ASSERT_EQ(table.rows.size(), 2u);
        EXPECT_EQ(table.rows[0], (std::vector<trv::XlsxCell>{
                                     Cell(XlsxCellKind::Number, 1), Cell(XlsxCellKind::Date, 45382),
                                     Cell(XlsxCellKind::Boolean, 1), Text("inline")}));
        EXPECT_EQ(table.rows[1],
                  (std::vector<trv::XlsxCell>{Cell(XlsxCellKind::Number, 2), {}, {}, Text("gap")}));
    }
    // The empty name picks the first sheet. It has just a header, so the rows left from the
    // previous read must be gone.
    ASSERT_TRUE(CXlsxReader::Read(File("two.xlsx"), "", table, error)) << error;
    EXPECT_EQ(table.headers, std::vector<std::string>{"ONLY"});
    EXPECT_TRUE(table.rows.empty());
}

TEST_F(XlsxTest, WhatIsNoWorkbookIsRefusedClearly)
{
    // An .xls workbook starts with the compound-document signature.
    std::ofstream(File("old.xls"), std::ios::binary)
        << std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) << std::string(512, '\0');
    // The extension is right but the content is not, so the refusal has to come from the content.
    // The temporary stream closes at the end of the statement, which completes the file before it
    // is read.
    std::ofstream(File("text.xlsx")) << "CODE;NAME\n1;A\n";
    trv::CXlsxWriter writer;
    std::string error;
    // This workbook is valid, so asking it for "Orders" can fail on the sheet's name alone.
    ASSERT_TRUE(writer.Open(File("one.xlsx"), "", error));
    ASSERT_TRUE(writer.WriteTexts({"A"}, error));
    ASSERT_TRUE(writer.Close(error));

    const struct
    {
        std::string file;
        std::string sheet;
        std::string says;
    } cases[] = {
        {"old.xls", "", ".xls workbook (the old binary format)"},
        {"text.xlsx", "", "not an .xlsx workbook"},
        {"missing.xlsx", "", "not an .xlsx workbook"},
        {"one.xlsx", "Orders", "no sheet \"Orders\""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.file);
        XlsxTable table;
        EXPECT_FALSE(CXlsxReader::Read(File(test.file), test.sheet, table, error));
        // The message may hold more than the expected part, such as a path, so it is searched and
        // not compared whole.
        EXPECT_NE(error.find(test.says), std::string::npos) << error;
        EXPECT_TRUE(table.headers.empty());
    }
}

} // namespace
