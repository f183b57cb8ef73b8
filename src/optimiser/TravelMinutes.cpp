#include "optimiser/TravelMinutes.h"

#include "model/ModelContext.h"
#include "params/Parameters.h"

#include <algorithm>

namespace {
bool TimeAdjustmentConfigured(const CUserParameters& p)
{
    const bool fly = p.DistanceToFly != -1.0f && p.TimeForDistanceToFly != -1;
    return ModelContext().hourSpeeds.loaded || fly || p.FixTimeStartStop != 0 ||
           p.FixTimeStartStopDistance0 != 0 || p.MinimoTiempoTrayecto != 0;
}
} // namespace

TTravel GetTravelMinutes(int fromNode, int toNode, int departureMinute, float speedRatio)
{
    return AdjustTravel(GetMatrixLeg(fromNode, toNode), departureMinute, speedRatio);
}

TTravel GetMatrixLeg(int fromNode, int toNode)
{
    TTravel travel;
    if (const CModelDistances* distances = ModelContext().distances)
        if (!distances->GetKmAndMinutes(fromNode, toNode, travel.km, travel.minutes))
            travel = {};
    return travel;
}

TTravel AdjustTravel(TTravel travel, int departureMinute, float speedRatio)
{
    if (!TravelAdjusted(speedRatio))
        return travel;
    const CUserParameters& p = UserParameters();

    const float ratio = speedRatio == 0.0f ? 1.0f : speedRatio;
    int minutes = static_cast<int>(
        static_cast<float>(travel.minutes) / ratio / HourSpeedFactor(departureMinute) + 0.5f);
    if (p.DistanceToFly != -1.0f && p.TimeForDistanceToFly != -1 && travel.km > p.DistanceToFly)
        minutes = p.TimeForDistanceToFly;
    minutes += p.FixTimeStartStop;
    if (travel.km == 0.0f)
        minutes = p.FixTimeStartStopDistance0;
    else if (p.MinimoTiempoTrayecto > 0)
        minutes = std::max(minutes, p.MinimoTiempoTrayecto);
    travel.minutes = minutes;
    return travel;
}

bool TravelAdjusted(float speedRatio)
{
    return TimeAdjustmentConfigured(UserParameters()) || (speedRatio != 1.0f && speedRatio != 0.0f);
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
