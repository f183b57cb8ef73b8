// Workbooks (.xlsx): the sheet names, then the first sheet and each named one.

#include "FuzzSupport.h"
#include "KLV/XlsxReader.h"

#include <vector>

TRV_FUZZ_TARGET(xlsx_workbook)
{
    const std::string path = trv::fuzz::WriteFile("book.xlsx", trv::fuzz::AsText(data, size));
    std::string error;
    std::vector<std::string> names;
    if (!trv::CXlsxReader::SheetNames(path, names, error))
        trv::fuzz::Outcome("refused: " + error);
    else
        trv::fuzz::Outcome("read " + std::to_string(names.size()) + " sheet names");
    // The first sheet is read even when the names were refused, and the result is ignored: the
    // lookup below works on whatever the table holds.
    trv::XlsxTable table;
    trv::CXlsxReader::Read(path, "", table, error);
    if (!table.rows.empty() && !table.rows.front().empty())
        table.ColumnIndex(table.rows.front().back().text);
    // Four sheets at most bound the work for one input. The same table is reused, so Read also
    // meets one that an earlier sheet has filled.
    for (std::size_t index = 0; index < names.size() && index < 4; ++index)
        trv::CXlsxReader::Read(path, names[index], table, error);
    return 0;
}
