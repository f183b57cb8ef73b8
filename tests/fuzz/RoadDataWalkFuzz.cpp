// The walk over a routing database's four files that decides whether they are damaged: the first
// twelve bytes give the sizes of the nodes, segments and ways files, the rest follows in that
// order, the turn relations last.

#include "FuzzSupport.h"
#include "routing/RoadDataCheck.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

TRV_FUZZ_TARGET(road_data_walk)
{
    if (size < 12)
        return 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 12, size - 12);
    std::string_view files[4];
    for (int file = 0; file < 3; ++file) {
        std::uint32_t length = 0;
        std::memcpy(&length, data + 4 * file, 4);
        files[file] = rest.substr(0, std::min<std::size_t>(length, rest.size()));
        rest.remove_prefix(files[file].size());
    }
    files[3] = rest;
    std::string reason;
    const bool sound = WalkRoadData(files[0], files[1], files[2], files[3], reason);
    TRV_FUZZ_CHECK(sound || !reason.empty());
    return 0;
}
