// Days-off calendars: a fuzzed days-off file read through its definition, merged for a
// planning date and asked for delays.

#include "FetchFuzz.h"
#include "FuzzTarget.h"
#include "model/DateTable.h"
#include "params/FetchFieldRecord.h"

namespace {

// The definition stays fixed, with four fields numbered by their column in a semicolon-separated
// record; only the days-off file is fuzzed.
constexpr std::string_view kDaysOffDefinitions =
    "[DAYS_OFF_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\n"
    "[DAYS_OFF]\nOFF_DAY_CODE=1\nSTART_DATE=2\nEND_DATE=3\nDESCRIPTION=4\n";

} // namespace

TRV_FUZZ_TARGET(calendar)
{
    const std::string& definitions = trv::fuzz::Definitions(kDaysOffDefinitions);
    const std::string input = trv::fuzz::WriteFile("daysoff.csv", trv::fuzz::AsText(data, size));
    CDateTable table;
    CFetchRecordSource source(definitions);
    if (!table.ReadDaysOff(source, "DAYS_OFF", input, 0, "", true)) {
        trv::fuzz::Outcome("refused: the definition could not be opened");
        return 0;
    }
    trv::fuzz::Outcome("read the days off");
    const trv::OleDate planningDate(2024, 1, 1);
    // Merged first, so that the queries below run on the merged windows.
    table.MergeWindows(planningDate);
    table.FindFirstWindowFrom(planningDate);
    // The minutes lie on both sides of zero: zero itself, 10 days on (14400), 200 days on
    // (288000), one day back, and the largest 32-bit int, to which not even one minute can be
    // added without overflow.
    for (const int minute : {0, 1440 * 10, 1440 * 200, -1440, 2147483647}) {
        int delay = 0;
        int window = 0;
        int next = 0;
        table.DelayToAvailable(minute, 0, delay, window, next);
        table.DelayToEndOfCoverage(minute, delay, window);
    }
    return 0;
}
