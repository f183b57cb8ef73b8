// "Pos.bin", the statistics window's place: read from its file, its state taken when the header
// is ours, and written back to the same bytes.

#include "FuzzSupport.h"
#include "document/StatisticsPosition.h"

#include <algorithm>
#include <string_view>

TRV_FUZZ_TARGET(statistics_position)
{
    const std::string path = trv::fuzz::WriteFile(
        "Pos.bin", std::string_view(reinterpret_cast<const char*>(data), size));
    const auto file = ReadStatisticsPositionFile(path);
    TRV_FUZZ_CHECK(file && file->size() == size && std::equal(file->begin(), file->end(), data));
    const auto state = StatisticsStateOf(*file);
    if (!state) {
        trv::fuzz::Outcome("not ours");
        return 0;
    }
    TRV_FUZZ_CHECK(WriteStatisticsPositionFile(path, *state));
    const auto again = ReadStatisticsPositionFile(path);
    TRV_FUZZ_CHECK(again && *again == *file);
    trv::fuzz::Outcome("state of " + std::to_string(state->size()) + " bytes");
    return 0;
}
