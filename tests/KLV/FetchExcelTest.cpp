// EXCEL definitions: a worksheet of an .xlsx workbook read and written as a table.

#include "KLV/Fetch.h"
#include "KLV/XlsxReader.h"
#include "KLV/XlsxWriter.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "TraceCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

// Gives each test a temporary folder with a Data.ini whose sections map field names to column
// headers of the sheet Orders. SHEET filters and sorts, while COPY, TYPED and ORDERS take the rows
// as they stand. Tests write through a CFetch and then check the workbook with ReadAll, with the
// reader class or with openpyxl.
class FetchExcelTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Must come before the definitions are written, because File() takes its folder from this
        // object.
        m_trace = std::make_unique<TraceCapture>(3);
        // The temporary stream closes at the end of the statement, so Data.ini is complete on disk
        // before a test calls Init. "QTY <" in ORDER_BY sorts from the largest quantity down.
        std::ofstream(File("Data.ini"))
            << "[BOOL]\nDEFAULT=S,N\n[TIME]\nDEFAULT=hh:mm\n[DATE]\nDEFAULT=DD/MM/YYYY\n"
               "[DECIMALS]\nDEFAULT=2\n"
               "[SHEET_FORMAT]\nTYPE=EXCEL\nTABLENAME=[Orders$]\nKEY=CODE\n"
               "WHERE=QTY>1\nORDER_BY=QTY <,CODE\n"
               "[SHEET]\nCODE=Code\nNAME=Name\nQTY=Qty\n"
               "[COPY_FORMAT]\nTYPE=EXCEL\nTABLENAME=Orders\nKEY=CODE\n"
               "[COPY]\nCODE=Code\nNAME=Name\nQTY=Qty\n"
               "[TYPED_FORMAT]\nTYPE=EXCEL\nTABLENAME=Orders\nKEY=CODE\n"
               "[TYPED]\nCODE=Code\nPRICE=Price\nRATE=Rate\nDUE=Due\nSTART=Start\n"
               "LOADED=Loaded\nPAID=Paid\nQTY=Qty\n"
               "[ORDERS_FORMAT]\nTYPE=EXCEL\nTABLENAME=Orders\nKEY=CODE\n"
               "[ORDERS]\nCODE=Code\nDUE=Due\nSTART=Start\nPAID=Paid\nQTY=Qty\nPRICE=Price\n"
               "NOTE=Note\nTOTAL=Total\n";
    }

    std::string File(const std::string& name) const { return (m_trace->Folder() / name).string(); }

    int Open(CFetch& fetch, const std::string& name, int mode, const std::string& workbook)
    {
        return fetch.Init(name, "", "", mode, workbook, "", "", 1, nullptr, "", File("Data.ini"));
    }

    // Gives each record as "CODE|NAME|QTY" in the order the definition yields them. A MoveNext
    // that returns false adds no row, so reaching the end cannot leave an empty one in the list.
    std::vector<std::string> ReadAll(const std::string& name, const std::string& workbook)
    {
        CFetch fetch;
        EXPECT_TRUE(Open(fetch, name, FETCH_MODE_READ, workbook)) << fetch.m_strLastError;
        std::vector<std::string> rows;
        while (!fetch.IsEOF()) {
            if (fetch.MoveNext())
                rows.push_back(fetch.GetFieldString("CODE") + "|" + fetch.GetFieldString("NAME") +
                               "|" + fetch.GetFieldString("QTY"));
        }
        return rows;
    }

    // Every filled cell of the workbook as openpyxl reads it: "Sheet!A1|type|value|format",
    // formulas as their text.
    std::vector<std::string> OpenpyxlCells(const std::string& workbook)
    {
        // openpyxl serves as a second reader, so an error shared by the program's own writer and
        // reader still shows. Without data_only it returns a formula's text and not its last
        // result.
        std::ofstream(File("cells.py"))
            << "import sys, openpyxl\n"
               "for ws in openpyxl.load_workbook(sys.argv[1]).worksheets:\n"
               "    for row in ws.iter_rows():\n"
               "        for c in row:\n"
               "            if c.value is not None:\n"
               "                print(f'{ws.title}!{c.coordinate}|{type(c.value).__name__}|'\n"
               "                      f'{c.value}|{c.number_format}')\n";
        // The single quotes keep a path with spaces together as one argument for the shell.
        const std::string command = "/usr/bin/python3 '" + File("cells.py") + "' '" + workbook +
                                    "' > '" + File("cells.txt") + "'";
        // Needs /usr/bin/python3 with openpyxl installed; a script that fails ends with a non-zero
        // status and is reported here with its command.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::vector<std::string> cells;
        std::ifstream in(File("cells.txt"));
        for (std::string line; std::getline(in, line);)
            cells.push_back(line);
        return cells;
    }

    std::unique_ptr<TraceCapture> m_trace;
};

} // namespace

// Follows the same rows through the whole cycle: read with filter and order, written to a new
// workbook, read back, then one of them updated by its key.
TEST_F(FetchExcelTest, ReadsAWorkbookAndWritesOneThatReadsBackEqual)
{
    // A workbook as the spreadsheet library writes it, with a second sheet that must not be
    // taken for the orders.
    trv::CXlsxWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(File("in.xlsx"), "Orders", error)) << error;
    // The rows hold texts that are easily damaged on the way: an apostrophe, an ampersand, UTF-8
    // letters, SQL inside a name, a blank row and a code with leading zeros.
    for (const std::vector<std::string>& row :
         std::vector<std::vector<std::string>>{{"Code", "Name", "Qty"},
                                               {"A1", "O'Brien & Sons", "3"},
                                               {"A2", "M\xC3\xBCller", "1"},
                                               {"", "", ""},
                                               {"A3", "x'; DROP TABLE t; --", "7"},
                                               {"00A4", "Zero", "3"}})
        ASSERT_TRUE(writer.WriteTexts(row, error)) << error;
    // The workbook is read by its file name next, so it has to be finished and closed first.
    ASSERT_TRUE(writer.Close(error)) << error;

    // A2 fails QTY>1 and the blank row yields no record. Quantity 7 comes first, and the two rows
    // with 3 are ordered by code, "00A4" before "A1".
    const std::vector<std::string> read = ReadAll("SHEET", File("in.xlsx"));
    EXPECT_EQ(read, (std::vector<std::string>{"A3|x'; DROP TABLE t; --|7", "00A4|Zero|3",
                                              "A1|O'Brien & Sons|3"}));

    // Written by key: a code written twice is one row, its last values.
    {
        CFetch fetch;
        ASSERT_TRUE(Open(fetch, "COPY", FETCH_MODE_WRITE, File("out.xlsx")))
            << fetch.m_strLastError;
        for (const std::string& row : read) {
            fetch.ClearRecord();
            // The first and the last bar enclose the name. In "A1|O'Brien & Sons|3" they stand at
            // 2 and 17, so the name starts at 3 and has 17 - 2 - 1 = 14 characters.
            const std::size_t first = row.find('|');
            const std::size_t second = row.rfind('|');
            fetch.SetFieldString("CODE", row.substr(0, first));
            fetch.SetFieldString("NAME", row.substr(first + 1, second - first - 1));
            fetch.SetFieldString("QTY", row.substr(second + 1));
            ASSERT_TRUE(fetch.WriteRecord()) << fetch.m_strLastError;
        }
        // A record with an empty key is refused, yet Close still succeeds and the rows written
        // before it are kept.
        fetch.ClearRecord();
        fetch.SetFieldString("CODE", "");
        fetch.SetFieldString("NAME", "no key");
        EXPECT_FALSE(fetch.WriteRecord());
        EXPECT_TRUE(fetch.Close());
    }
    // COPY has neither WHERE nor ORDER_BY, so this also proves that rows are stored in the order
    // they were written.
    EXPECT_EQ(ReadAll("COPY", File("out.xlsx")), read);

    // Written again: found by key, updated in place.
    {
        CFetch fetch;
        ASSERT_TRUE(Open(fetch, "COPY", FETCH_MODE_WRITE, File("out.xlsx")));
        // NAME is not set here, so the row found must keep "Zero".
        fetch.SetFieldString("CODE", "00A4");
        fetch.SetFieldString("QTY", "4");
        ASSERT_TRUE(fetch.WriteRecord());
        EXPECT_TRUE(fetch.Close());
    }
    trv::XlsxTable table;
    // Read with the reader class itself, because a CFetch would give texts and hide the kind of
    // each cell.
    ASSERT_TRUE(trv::CXlsxReader::Read(File("out.xlsx"), "Orders", table, error)) << error;
    EXPECT_EQ(table.headers, (std::vector<std::string>{"Code", "Name", "Qty"}));
    // Still three rows, with 00A4 in its second place: the update did not append. The size is
    // asserted first because the lines below index into the rows.
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[1][0].text, "00A4");
    EXPECT_EQ(table.rows[1][1].text, "Zero");
    EXPECT_EQ(table.rows[1][2].kind, trv::XlsxCellKind::Text); // set as a text
    EXPECT_EQ(table.rows[1][2].text, "4");
}

// A compound document as a spreadsheet program saves a workbook with a password: a header
// sector, then a directory sector whose entries name the encrypted package.
std::string EncryptedWorkbookBytes()
{
    // Two sectors of 512 bytes, the header at 0 and the directory at 512.
    std::string bytes(1024, '\0');
    bytes.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // Directory entries are 128 bytes apart. The name is UTF-16 with the low byte first, so its
    // letters go to every second byte and the zeros between them are the high bytes. Offset 64
    // holds the name's size in bytes with its end mark: "Root Entry" has 10 letters, so (10 + 1) *
    // 2 = 22.
    const auto entry = [&](std::size_t at, const std::string& name) {
        for (std::size_t index = 0; index < name.size(); ++index)
            bytes[at + index * 2] = name[index];
        bytes[at + 64] = static_cast<char>((name.size() + 1) * 2);
    };
    entry(512, "Root Entry");
    entry(640, "EncryptionInfo");
    entry(768, "EncryptedPackage");
    return bytes;
}

// For each file Init must fail, the error must name the reason, and the file must be left byte for
// byte as it was, in write mode too.
TEST_F(FetchExcelTest, RefusesWhatItCannotReadOrKeep)
{
    // The old binary format, by its name and by its contents; an encrypted workbook.
    std::ofstream(File("old.xls")) << "not read";
    // Just the start of a compound document's signature and no directory, so Init reports the old
    // format here and "encrypted" for locked.xlsx.
    const char magic[] = {'\xD0', '\xCF', '\x11', '\xE0', 0, 0, 0, 0};
    std::ofstream(File("disguised.xlsx"), std::ios::binary).write(magic, sizeof magic);
    std::ofstream(File("locked.xlsx"), std::ios::binary) << EncryptedWorkbookBytes();
    // A workbook without the sheet written.
    trv::CXlsxWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(File("other.xlsx"), "Prices", error)) << error;
    ASSERT_TRUE(writer.Close(error)) << error;

    struct Case
    {
        const char* file;
        int mode;
        // A piece of text that the error must contain, not the whole message.
        const char* says;
    };
    const Case cases[] = {
        {"old.xls", FETCH_MODE_READ, ".xls"},
        {"old.xls", FETCH_MODE_WRITE, ".xls"},
        {"disguised.xlsx", FETCH_MODE_READ, ".xls"},
        {"locked.xlsx", FETCH_MODE_READ, "encrypted"},
        {"locked.xlsx", FETCH_MODE_WRITE, "encrypted"},
        {"other.xlsx", FETCH_MODE_WRITE, "no sheet \"Orders\""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.file);
        const std::string bytes = trv::test::ReadFileBytes(File(test.file));
        {
            // The object is destroyed at the end of this block, so a change made while it is torn
            // down would show in the comparison after it.
            CFetch fetch;
            EXPECT_FALSE(Open(fetch, "COPY", test.mode, File(test.file)));
            EXPECT_NE(fetch.m_strLastError.find(test.says), std::string::npos)
                << fetch.m_strLastError;
        }
        EXPECT_EQ(trv::test::ReadFileBytes(File(test.file)), bytes);
    }
}

// Each setter must leave a cell of the matching type, with a number format where a date or time
// needs one. The cells are read by openpyxl after Close, when the workbook is on disk.
TEST_F(FetchExcelTest, WrittenValuesAreCellsOfTheirTypes)
{
    {
        CFetch fetch;
        ASSERT_TRUE(Open(fetch, "TYPED", FETCH_MODE_WRITE, File("typed.xlsx")))
            << fetch.m_strLastError;
        fetch.SetFieldString("CODE", "0042"); // looks like a number, stays a text
        fetch.SetFieldDouble("PRICE", 12.5);
        fetch.SetFieldFloat("RATE", 0, 2.25f); // written "2,25" with the decimal comma
        fetch.SetFieldDate("DUE", trv::OleDate(2024, 3, 31));
        // Minutes since midnight: 465 = 7 * 60 + 45, expected as 07:45.
        fetch.SetFieldTime("START", 465);
        fetch.SetFieldDateTime("LOADED", trv::OleDate(2024, 3, 31, 7, 45, 30), 1);
        fetch.SetFieldBool("PAID", true);
        fetch.SetFieldInt("QTY", -3);
        ASSERT_TRUE(fetch.WriteRecord()) << fetch.m_strLastError;
        EXPECT_TRUE(fetch.Close());
    }
    const std::vector<std::string> cells = OpenpyxlCells(File("typed.xlsx"));
    // Eight headers and eight values. The script goes row by row, so the first eight lines are the
    // headers and the comparison starts after them.
    ASSERT_EQ(cells.size(), 16u);
    EXPECT_EQ(std::vector<std::string>(cells.begin() + 8, cells.end()),
              (std::vector<std::string>{
                  "Orders!A2|str|0042|General",
                  "Orders!B2|float|12.5|General",
                  "Orders!C2|float|2.25|General",
                  "Orders!D2|datetime|2024-03-31 00:00:00|mm-dd-yy",
                  "Orders!E2|time|07:45:00|h:mm",
                  "Orders!F2|datetime|2024-03-31 07:45:30|m/d/yy h:mm",
                  "Orders!G2|bool|True|General",
                  "Orders!H2|int|-3|General",
              }));
}

// Each filled cell by its place: "Sheet!A1" -> "type|value|format".
std::map<std::string, std::string> ByPlace(const std::vector<std::string>& cells)
{
    // The place ends at the first bar; the rest is kept whole, bars included.
    std::map<std::string, std::string> places;
    for (const std::string& cell : cells)
        places[cell.substr(0, cell.find('|'))] = cell.substr(cell.find('|') + 1);
    return places;
}

// Takes every filled cell before the update, changes the expected map just where a write should
// show, and compares the whole workbook. A cell, formula or format altered anywhere else therefore
// fails the test.
TEST_F(FetchExcelTest, UpdatingARecordChangesOnlyTheCellsWritten)
{
    const std::string path = File("orders.xlsx");
    // The test works on a copy, which leaves the shared test data unchanged.
    std::filesystem::copy_file(trv::test::TestDataDir() + "/xlsx/orders-libreoffice.xlsx", path);
    std::map<std::string, std::string> expected = ByPlace(OpenpyxlCells(path));
    // The test depends on these formulas being in the workbook. Subscripting adds an empty entry
    // for a missing place, but then the assertion fails and ends the test.
    ASSERT_EQ(expected["Orders!I3"], "str|=F3*G3|0.00");
    ASSERT_EQ(expected["Fares!B2"], "str|=SUM(Orders!I2:I4)|General");
    {
        CFetch fetch;
        ASSERT_TRUE(Open(fetch, "ORDERS", FETCH_MODE_WRITE, path)) << fetch.m_strLastError;
        fetch.SetFieldString("CODE", "0042");
        fetch.SetFieldInt("QTY", 12);
        fetch.SetFieldBool("PAID", true);
        fetch.SetFieldDate("DUE", trv::OleDate(2025, 1, 15));
        fetch.SetFieldString("NOTE", "late");
        fetch.SetFieldTime("START", 1110);  // the value it holds: the cell stays as it is
        fetch.SetFieldDouble("TOTAL", 2.5); // the formula's result: the formula stays
        ASSERT_TRUE(fetch.WriteRecord()) << fetch.m_strLastError;
        fetch.ClearRecord();
        // C9 is a new key, so it becomes row 5. NOTE, PAID and TOTAL are not set for it, and the
        // expected map has no cells for them.
        fetch.SetFieldString("CODE", "C9");
        fetch.SetFieldDate("DUE", trv::OleDate(2025, 2, 1));
        fetch.SetFieldTime("START", 600);
        fetch.SetFieldInt("QTY", 1);
        fetch.SetFieldDouble("PRICE", 4.5);
        ASSERT_TRUE(fetch.WriteRecord()) << fetch.m_strLastError;
        // A value over a formula is refused, the rest of the record too.
        fetch.ClearRecord();
        fetch.SetFieldString("CODE", "A1");
        // The expected map has no change for the row of A1, so this note would fail the final
        // comparison if it reached the file.
        fetch.SetFieldString("NOTE", "lost");
        fetch.SetFieldDouble("TOTAL", 99);
        EXPECT_FALSE(fetch.WriteRecord());
        EXPECT_NE(fetch.m_strLastError.find("formula"), std::string::npos) << fetch.m_strLastError;
        ASSERT_TRUE(fetch.Close()) << fetch.m_strLastError;
    }
    // The record's cells keep their formats; the new row takes its column's.
    expected["Orders!B3"] = "datetime|2025-01-15 00:00:00|dd/mm/yyyy";
    // The cell is a boolean again and keeps its own three-part format.
    expected["Orders!E3"] = "bool|True|\"TRUE\";\"TRUE\";\"FALSE\"";
    expected["Orders!F3"] = "int|12|General";
    expected["Orders!H3"] = "str|late|General";
    expected["Orders!A5"] = "str|C9|General";
    expected["Orders!B5"] = "datetime|2025-02-01 00:00:00|dd/mm/yyyy";
    expected["Orders!D5"] = "time|10:00:00|hh:mm";
    expected["Orders!F5"] = "int|1|General";
    expected["Orders!G5"] = "float|4.5|0.00";
    EXPECT_EQ(ByPlace(OpenpyxlCells(path)), expected);

    // Read back through the definition, the row updated is typed as before.
    CFetch fetch;
    ASSERT_TRUE(Open(fetch, "ORDERS", FETCH_MODE_READ, path)) << fetch.m_strLastError;
    std::vector<std::string> rows;
    while (!fetch.IsEOF())
        if (fetch.MoveNext())
            rows.push_back(fetch.GetFieldString("CODE") + "|" +
                           fetch.GetFieldDate("DUE", trv::OleDate()).Format("%Y-%m-%d") + "|" +
                           std::to_string(fetch.GetFieldTime("START")) + "|" +
                           std::to_string(fetch.GetFieldBool("PAID")));
    // C9 has no PAID cell and reads as 0. 1899-12-30 is day zero of OLE dates. START comes back in
    // minutes: 1110 is 18:30.
    EXPECT_EQ(rows, (std::vector<std::string>{"A1|2024-03-31|465|1", "0042|2025-01-15|1110|1",
                                              "B7|1899-12-30|5|1", "C9|2025-02-01|600|0"}));
}
