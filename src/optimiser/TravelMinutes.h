#pragma once

struct TDecodeRules;

// One leg between two planning nodes: driving minutes and kilometres.
struct TTravel
{
    int minutes = 0;
    float km = 0;
};

// The leg from one node to another leaving at departureMinute, with the truck's speed ratio
// (0 counts as 1): the matrix cell, adjusted by the hour speeds, the fly-distance rule and the
// fixed and minimum leg times when any is configured. Without matrices, or for a node without a
// place in them, the leg is 0 minutes and 0 km before the adjustments.
TTravel GetTravelMinutes(const TDecodeRules& rules, int fromNode, int toNode, int departureMinute,
                         float speedRatio);
// GetTravelMinutes in its two steps: the matrix cell (0 minutes and 0 km where the matrices have
// none), then the adjustments of its minutes.
TTravel GetMatrixLeg(int fromNode, int toNode);
TTravel AdjustTravel(const TDecodeRules& rules, TTravel leg, int departureMinute, float speedRatio);
// Whether AdjustTravel may change a leg's minutes at the truck's speed ratio; without hour
// speeds, fly-distance rule, fixed or minimum leg times and at ratio 1 (or 0) it keeps them.
bool TravelAdjusted(const TDecodeRules& rules, float speedRatio);
// The matrix kilometres from one node to another: GetTravelMinutes's km, which no time
// adjustment changes, without the minutes' adjustments. 0 where the matrices have no cell.
float GetMatrixKm(int fromNode, int toNode);
// GetMatrixKm, 0 for a missing node or the same node.
inline float KmBetween(int fromNode, int toNode)
{
    return fromNode < 0 || toNode < 0 || fromNode == toNode ? 0.0f : GetMatrixKm(fromNode, toNode);
}
// A hint that the leg is asked for soon (the matrices' PrefetchLeg); nothing is read.
void PrefetchMatrixLeg(int fromNode, int toNode);
