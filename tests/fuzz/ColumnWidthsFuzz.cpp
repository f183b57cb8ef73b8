// The list control's column-width record: the records after the count, read for a column count
// taken from the first byte, and the widths read written back to the same widths.

#include "FuzzSupport.h"
#include "controls/ColumnWidthRecord.h"

#include <span>
#include <string>

TRV_FUZZ_TARGET(column_widths)
{
    if (size == 0)
        return 0;
    const int columnCount = data[0] % 16;
    const auto widths = ParseColumnWidths(std::span(data + 1, size - 1), columnCount);
    if (!widths) {
        trv::fuzz::Outcome("refused");
        return 0;
    }
    TRV_FUZZ_CHECK(static_cast<int>(widths->size()) == columnCount);
    const std::vector<std::uint8_t> bytes = WriteColumnWidths(*widths);
    TRV_FUZZ_CHECK(bytes.size() == 4 + widths->size() * kColumnWidthRecordSize);
    const auto again = ParseColumnWidths(std::span(bytes).subspan(4), columnCount);
    TRV_FUZZ_CHECK(again && *again == *widths);
    trv::fuzz::Outcome(std::to_string(columnCount) + " widths");
    return 0;
}
