// Dumps of prepared road data (OSM XML elements a line) read for the anchor point and for the
// roads the map draws.

#include "FuzzSupport.h"
#include "routing/RoadData.h"
#include "routing/RoadMap.h"

#include <sstream>

TRV_FUZZ_TARGET(road_dump)
{
    std::istringstream dump{std::string(trv::fuzz::AsText(data, size))};
    double longitude = 0.0;
    double latitude = 0.0;
    FindRoadDataAnchor(dump, longitude, latitude);
    std::istringstream again{std::string(trv::fuzz::AsText(data, size))};
    CRoadMap roads;
    std::string error;
    roads.ReadDump(again, error);
    return 0;
}
