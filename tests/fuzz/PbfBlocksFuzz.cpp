// The block framing of an OSM PBF extract, checked before the road-network tools read it.

#include "FuzzSupport.h"
#include "routing/RoadData.h"

#include <sstream>
#include <string>

TRV_FUZZ_TARGET(pbf_blocks)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream stream(bytes);
    std::string reason;
    const bool whole = CheckPbfBlocks(stream, bytes.size(), reason);
    TRV_FUZZ_CHECK(whole || !reason.empty());
    // A whole file cut by one byte is never whole.
    if (whole && size > 0) {
        std::istringstream cut(bytes.substr(0, size - 1));
        TRV_FUZZ_CHECK(!CheckPbfBlocks(cut, size - 1, reason));
    }
    return 0;
}
