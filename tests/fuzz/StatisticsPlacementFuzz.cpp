// The statistics window's placement record, as "Pos.bin" holds it after its header: refused
// unless 48 bytes, and a record read is written back to a record read the same.

#include "FuzzSupport.h"
#include "reports/StatisticsPlacement.h"

#include <span>
#include <string>

TRV_FUZZ_TARGET(statistics_placement)
{
    const auto placement = ReadStatisticsPlacement(std::span(data, size));
    if (!placement) {
        TRV_FUZZ_CHECK(size != TStatisticsPlacement::kBytes);
        trv::fuzz::Outcome("refused");
        return 0;
    }
    const std::vector<unsigned char> bytes = WriteStatisticsPlacement(*placement);
    TRV_FUZZ_CHECK(bytes.size() == TStatisticsPlacement::kBytes);
    const auto again = ReadStatisticsPlacement(bytes);
    TRV_FUZZ_CHECK(again && *again == *placement);
    if (placement->Applies())
        TRV_FUZZ_CHECK(placement->Width() > 0 && placement->Height() > 0);
    trv::fuzz::Outcome(placement->Applies() ? "applied" : "not applied");
    return 0;
}
