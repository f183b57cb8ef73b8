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
    int minutes = static_cast<int>(
        static_cast<float>(travel.minutes) / ratio / HourSpeedFactor(departureMinute) + 0.5f);
    if (rules.flights && travel.km > rules.flightBeyondKm)
        minutes = rules.flightMinutes;
    minutes += rules.legStartStopMinutes;
    if (travel.km == 0.0f)
        minutes = rules.zeroKmLegMinutes;
    else if (rules.shortestLegMinutes > 0)
        minutes = std::max(minutes, rules.shortestLegMinutes);
    travel.minutes = minutes;
    return travel;
}

void PrefetchMatrixLeg(int fromNode, int toNode)
{
    if (const CModelDistances* distances = ModelContext().distances)
        distances->PrefetchLeg(fromNode, toNode);
}
