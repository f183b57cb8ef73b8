// The address search's typed coordinates: a fuzzed text is either refused or read as a pair of
// degrees within range.

#include "FuzzSupport.h"
#include "routing/LocatorReview.h"

#include <cmath>

TRV_FUZZ_TARGET(coordinates)
{
    const std::string text(trv::fuzz::AsText(data, size));
    const std::optional<TLocatorData> typed = ParseCoordinateCandidate(text);
    if (!typed) {
        trv::fuzz::Outcome("refused");
        return 0;
    }
    TRV_FUZZ_CHECK(std::isfinite(typed->latitude) && std::fabs(typed->latitude) <= 90.0);
    TRV_FUZZ_CHECK(std::isfinite(typed->longitude) && std::fabs(typed->longitude) <= 180.0);
    trv::fuzz::Outcome("read");
    return 0;
}
