#include "optimiser/TravelMinutes.h"

#include "model/ModelContext.h"
#include "optimiser/PlanningProblem.h"

#include <algorithm>

TTravel GetTravelMinutes(const TDecodeRules& rules, int fromNode, int toNode, int departureMinute,
                         float speedRatio)
{
    return AdjustTravel(rules, GetMatrixLeg(fromNode, toNode), departureMinute, speedRatio);
}

TTravel GetMatrixLeg(int fromNode, int toNode)
{
    const CModelDistances* distances = ModelContext().distances;
    if (!distances)
        return {};
    if (const TFlatLeg* legs = distances->FlatLegs()) {
        const std::size_t count = distances->FlatNodeCount();
        const auto from = static_cast<std::size_t>(fromNode);
        const auto to = static_cast<std::size_t>(toNode);
        // A negative node wraps past count: no leg, as the matrices say.
        if (from >= count || to >= count)
            return {};
        const TFlatLeg& leg = legs[from * count + to];
        return {leg.minutes, leg.km};
    }
    // The figures come back through locals, not the returned record: the record is returned in
    // one register, and reading it whole right after two separate stores into it stalls.
    float km = 0;
    int minutes = 0;
    if (distances->GetKmAndMinutes(fromNode, toNode, km, minutes))
        return {minutes, km};
    return {};
}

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

bool TravelAdjusted(const TDecodeRules& rules, float speedRatio)
{
    return rules.travelAdjusted || (speedRatio != 1.0f && speedRatio != 0.0f);
}

float GetMatrixKm(int fromNode, int toNode)
{
    return GetMatrixLeg(fromNode, toNode).km;
}

void PrefetchMatrixLeg(int fromNode, int toNode)
{
    if (const CModelDistances* distances = ModelContext().distances)
        distances->PrefetchLeg(fromNode, toNode);
}
