// A custom report's SQL, written by whoever installs the report: whatever its text, the program's
// condition is added once, and nothing of the report's text is lost.

#include "FuzzSupport.h"
#include "reports/ReportSql.h"

#include <string>

TRV_FUZZ_TARGET(report_condition)
{
    const std::string sql(reinterpret_cast<const char*>(data), size);
    const std::string condition = "CRT.Empresa=?";
    const std::string result = AddReportCondition(sql, condition);
    TRV_FUZZ_CHECK(result.find(condition) != std::string::npos);
    std::size_t kept = 0;
    for (char character : sql)
        kept += character != ' ' && character != '\t' && character != '\n' && character != '\r';
    std::size_t shown = 0;
    for (char character : result)
        shown += character != ' ' && character != '\t' && character != '\n' && character != '\r';
    // The report's characters, "WHERE" or "WHERE ( )", "AND" and the condition.
    TRV_FUZZ_CHECK(shown >= kept + condition.size() + 5);
    TRV_FUZZ_CHECK(shown <= kept + condition.size() + 5 + 5);
    trv::fuzz::Outcome(sql.empty() ? "empty" : "sql");
    return 0;
}
