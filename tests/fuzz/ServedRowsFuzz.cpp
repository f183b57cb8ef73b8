// The web service's table texts as the outputs checker reads them back: any text gives rows of
// members, and a row written from them reads back the same.

#include "FuzzSupport.h"
#include "reports/ServedRows.h"

TRV_FUZZ_TARGET(served_rows)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<TServedRow> rows = ParseServedRows(text);
    trv::fuzz::Outcome("read " + std::to_string(rows.size()) + " rows");
    std::string written = "data:[";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        written += r ? ",{" : "{";
        for (std::size_t m = 0; m < rows[r].size(); ++m) {
            written += m ? "," : "";
            for (const std::string* part : {&rows[r][m].first, &rows[r][m].second}) {
                written += '"';
                for (const char c : *part) {
                    if (c == '"' || c == '\\')
                        written += '\\';
                    written += c;
                }
                written += part == &rows[r][m].first ? "\":" : "\"";
            }
        }
        written += '}';
    }
    TRV_FUZZ_CHECK(ParseServedRows(written + "]") == rows);
    return 0;
}
