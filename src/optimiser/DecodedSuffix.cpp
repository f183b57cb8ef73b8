#include "optimiser/DecodedSuffix.h"

#include <algorithm>

int TDecodedSuffix::FirstOpenAfter(int position) const
{
    const auto found =
        std::upper_bound(opens.begin(), opens.end(), position,
                         [](int p, const TBlockOpen& open) { return p < open.position; });
    return found == opens.end() ? -1 : static_cast<int>(found - opens.begin());
}

std::span<const int32_t> TDecodedSuffix::DayPlacesAt(int open) const
{
    const auto days = static_cast<std::size_t>(daysAtEnd.days);
    if (days == 0 || dayPlacesAtOpen.size() < (static_cast<std::size_t>(open) + 1) * days)
        return {};
    return {dayPlacesAtOpen.data() + static_cast<std::size_t>(open) * days, days};
}

bool TDecodedSuffix::LaterBookingsKept(int pairRow, const TDayAvailability& held) const
{
    for (int day = 0; day < daysAtEnd.days; ++day)
        if ((held.Holder(pairRow, day) >= 0) != (daysAtEnd.Holder(pairRow, day) >= 0) &&
            daysAtEnd.places[static_cast<std::size_t>(day)] <= 0)
            return false;
    return true;
}
