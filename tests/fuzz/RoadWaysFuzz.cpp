// OpenStreetMap XML extracts read for their roads and copied with closed roads re-tagged, and the
// way index read back.

#include "FuzzSupport.h"
#include "routing/WayIndex.h"

#include <sstream>

TRV_FUZZ_TARGET(road_ways)
{
    const std::string text(trv::fuzz::AsText(data, size));
    std::istringstream extract(text);
    std::vector<TWayEntry> ways;
    ReadExtractWays(extract, ways);
    CWayIndex index;
    index.Assign(ways);
    index.Nearest(2.05, 41.02, 100.0);

    TWayClosures closures;
    for (const TWayEntry& way : ways)
        closures[way.id] = {way.id % 2 == 0, way.id % 3 == 0};
    std::istringstream again(text);
    std::ostringstream closed;
    WriteClosedExtract(again, closed, closures);

    std::istringstream file(text);
    index.Assign(ReadWayIndex(file));
    bool firstClosed = false;
    bool secondClosed = false;
    index.Describe(1, 0, firstClosed, secondClosed);
    return 0;
}
