#include "optimiser/DecodedSuffix.h"

#include <algorithm>

int TDecodedSuffix::FirstOpenAfter(int position) const
{
    const auto found =
        std::upper_bound(opens.begin(), opens.end(), position,
                         [](int p, const TBlockOpen& open) { return p < open.position; });
    return found == opens.end() ? -1 : static_cast<int>(found - opens.begin());
}
