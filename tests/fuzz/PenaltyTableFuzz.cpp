// Time-penalty files (fixed-width rows of 48 periods), loaded anew and merged.

#include "FuzzSupport.h"
#include "params/PenaltyTable.h"

// Loads the same fuzzed file twice into one table, so the second load meets the rows left by the
// first, then looks up penalties whose values are ignored.
TRV_FUZZ_TARGET(penalty_table)
{
    const std::string path = trv::fuzz::WriteFile("TablaPen.txt", trv::fuzz::AsText(data, size));
    TPenaltyTable table;
    const int result = table.Load(path, false);
    trv::fuzz::Outcome(result == 0 ? "read " + std::to_string(table.GetCount()) + " rows"
                                   : "refused: load result " + std::to_string(result));
    table.Load(path, true);
    // Goes one past the row count, so three rows give lookups 0 to 4.
    for (int row = 0; row <= table.GetCount() + 1 && row < 64; ++row)
        for (const int minutes : {0, 1, -7, 59, 1440, 100000, -2147483647 - 1, 2147483647})
            table.GetPenalty(row, minutes);
    return 0;
}
