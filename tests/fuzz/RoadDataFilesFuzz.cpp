// The headers of a road-data folder's files, checked before the road library maps them: the first
// byte picks the file, the rest is its content.

#include "FuzzSupport.h"
#include "routing/RoadData.h"

#include <iterator>
#include <string_view>

TRV_FUZZ_TARGET(road_data_files)
{
    if (size == 0)
        return 0;
    const char* name = kRoadDataFiles[data[0] % std::size(kRoadDataFiles)];
    const std::string_view content(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string error;
    const bool whole = CheckRoadDataFile(name, content.substr(0, 16), content.size(), error);
    TRV_FUZZ_CHECK(whole == error.empty());
    // Every file holds at least its header: a whole one is never shorter than 4 bytes.
    if (whole)
        TRV_FUZZ_CHECK(content.size() >= 4);
    // One byte more or less than a whole file is never whole, but for the ways' names.
    if (whole && std::string_view(name) != "ways.mem")
        TRV_FUZZ_CHECK(!CheckRoadDataFile(name, content.substr(0, 16), content.size() + 1, error));
    return 0;
}
