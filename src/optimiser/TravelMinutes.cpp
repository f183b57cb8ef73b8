/*
 * Adjusts a matrix leg's minutes to the truck's speed, the hour and the configured leg times, and
 * lets a decoding thread read its legs through a view for as long as a CDecodingLegs lives.
 */
#include "optimiser/TravelMinutes.h"

#include "model/ModelContext.h"
#include "optimiser/PlanningProblem.h"

#include <algorithm>

TTravel AdjustTravel(const TDecodeRules& rules, TTravel travel, int departureMinute,
                     float speedRatio)
{
    if (!TravelAdjusted(rules, speedRatio))
        return travel;
    const float ratio = speedRatio == 0.0f ? 1.0f : speedRatio;
    // Adding a half before the cast rounds to the nearest minute: 50 minutes at ratio 0.75 and
    // hour factor 1 give 67.
    int minutes = static_cast<int>(
        static_cast<float>(travel.minutes) / ratio / HourSpeedFactor(departureMinute) + 0.5f);
    if (rules.flights && travel.km > rules.flightBeyondKm)
        minutes = rules.flightMinutes;
    minutes += rules.legStartStopMinutes;
    // A leg of 0 km drops all the minutes so far, start and stop included.
    if (travel.km == 0.0f)
        minutes = rules.zeroKmLegMinutes;
    else if (rules.shortestLegMinutes > 0)
        minutes = std::max(minutes, rules.shortestLegMinutes);
    travel.minutes = minutes;
    return travel;
}

constinit thread_local const TLegView* t_decodingLegs = nullptr;

CDecodingLegs::CDecodingLegs(TLegView& view) : m_previous(t_decodingLegs)
{
    // Within a decoding that reads the same view (a resumed decoding) it stands as it is.
    if (m_previous == &view)
        return;
    const CModelDistances* distances = ModelContext().distances;
    if (distances && distances->FillLegView(view)) {
        view.Index();
        t_decodingLegs = &view;
    } else {
        t_decodingLegs = nullptr;
    }
}
