// The scheduling result written to a workbook reads back, through an independent reader, as the
// same header and rows its ';' twin holds.

#include "GenePlan.h"
#include "PlanReportsFixture.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kWorkbookColumns = {
    "DATE",           "ORDER_CODE",     "STOP_POINT_TYPE",        "TRIP_NUMBER",
    "SUBTRIP_NUMBER", "KM_TO_CUSTOMER", "CUSTOMER_CODE",          "DRIVER_ID",
    "VEHICLE_ID",     "SERVICE_TIME",   "STOP_POINT_DESCRIPTION", "ARRIVAL_TIME_TO_CUSTOMER"};

// Equal as text, or as numbers: a number cell keeps the value, not the text's trailing zeros.
bool SameWorkbookValue(const std::string& text, const std::string& cell)
{
    if (text == cell)
        return true;
    double left = 0;
    double right = 0;
    return trv::TryParseDouble(text, left) && trv::TryParseDouble(cell, right) &&
           std::fabs(left - right) < 1e-9;
}

class SchedulingWorkbookTest : public PlanReportsTest
{
  protected:
    // An EXCEL definition of `name` writing sheet "Result" of "out/<name>.xlsx"; rows of a sheet
    // are never deleted, so a row of the same date and order is updated instead.
    std::string WorkbookDefinition(const std::string& name) const
    {
        std::string fields;
        for (const std::string& column : kWorkbookColumns)
            fields += column + "=" + column + "\n";
        return "[" + name +
               "_FORMAT]\nTYPE=EXCEL\nTABLENAME=Result\nKEY=DATE,ORDER_CODE\nFILENAME=" +
               folder.File("out/" + name + ".xlsx") + "\n[" + name + "]\n" + fields;
    }

    bool Generate(CTrevantorDoc& document, TGen& gene)
    {
        const TPlanSnapshotPtr plan = PlanOfGene(gene);
        TReportRequest request;
        request.date = trv::OleDate(2025, 3, 12);
        request.plan = plan.get();
        return CReports(document).Generate(0x08, request);
    }

    // The first sheet as openpyxl reads it, one ';' line a row: dates and times in the
    // definitions' formats (DD/MM/YYYY, HHH:MM), whole numbers without a fraction.
    std::vector<std::string> OpenpyxlLines(const std::string& workbook)
    {
        std::ofstream(folder.File("rows.py"))
            << "import sys, datetime, openpyxl\n"
               "def text(v):\n"
               "    if v is None: return ''\n"
               "    if isinstance(v, datetime.datetime):\n"
               "        return v.strftime('%d/%m/%Y') if v.time() == datetime.time() else "
               "v.strftime('%d/%m/%Y %H:%M')\n"
               "    if isinstance(v, datetime.time): return f'{v.hour:03}:{v.minute:02}'\n"
               "    if isinstance(v, float) and v.is_integer(): return str(int(v))\n"
               "    return str(v)\n"
               "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
               "for row in ws.iter_rows(values_only=True):\n"
               "    print(';'.join(text(v) for v in row))\n";
        const std::string command = "/usr/bin/python3 '" + folder.File("rows.py") + "' '" +
                                    workbook + "' > '" + folder.File("rows.txt") + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(folder.File("rows.txt"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

TEST_F(SchedulingWorkbookTest, TheWorkbookReadsBackAsItsTextTwin)
{
    if (std::system("/usr/bin/python3 -c 'import openpyxl' 2>/dev/null") != 0)
        GTEST_SKIP() << "/usr/bin/python3 needs the openpyxl module";
    auto document = OpenPlan(12, true, {3});
    const std::unique_ptr<TGen> gene = IncumbentCopy(*document);

    WriteDataIni(ColumnsDefinition("SCHEDULING_RESULT", kWorkbookColumns));
    ASSERT_TRUE(Generate(*document, *gene));
    const std::vector<std::string> text = OutputLines("SCHEDULING_RESULT");
    ASSERT_EQ(text.size(), 13u) << "the header and one row per order";

    WriteDataIni(WorkbookDefinition("SCHEDULING_RESULT"));
    ASSERT_TRUE(Generate(*document, *gene));
    const std::vector<std::string> sheet = OpenpyxlLines(folder.File("out/SCHEDULING_RESULT.xlsx"));
    ASSERT_EQ(sheet.size(), text.size());
    EXPECT_EQ(sheet[0], text[0]) << "the definition's columns in order";
    for (std::size_t line = 1; line < text.size(); ++line) {
        // A text line stops after its last value; a sheet row holds every column.
        std::vector<std::string> expected = ReportLineFields(text[line]);
        expected.resize(kWorkbookColumns.size());
        const std::vector<std::string> read = ReportLineFields(sheet[line]);
        ASSERT_EQ(read.size(), expected.size()) << sheet[line];
        for (std::size_t field = 0; field < expected.size(); ++field)
            EXPECT_PRED2(SameWorkbookValue, expected[field], read[field])
                << "row " << line << " column " << kWorkbookColumns[field];
    }

    // A second generation of the same day updates its rows instead of adding to them.
    ASSERT_TRUE(Generate(*document, *gene));
    EXPECT_EQ(OpenpyxlLines(folder.File("out/SCHEDULING_RESULT.xlsx")).size(), text.size());
}

} // namespace
