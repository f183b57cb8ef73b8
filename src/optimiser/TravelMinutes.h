#pragma once

#include "model/ModelContext.h"
#include "optimiser/PlanningProblem.h"

// One leg between two planning nodes: driving minutes and kilometres.
struct TTravel
{
    int minutes = 0;
    float km = 0;
};

// GetTravelMinutes in its two steps: the matrix cell (0 minutes and 0 km where the matrices have
// none), then the adjustments of its minutes. Always inline, as a decoding reads a few legs per
// order.
[[gnu::always_inline]] inline TTravel GetMatrixLeg(const CModelDistances* distances, int fromNode,
                                                   int toNode)
{
    // The figures come back through locals, not the returned record: the record is returned in
    // one register, and reading it whole right after two separate stores into it stalls.
    float km = 0;
    int minutes = 0;
    if (distances && distances->GetKmAndMinutes(fromNode, toNode, km, minutes))
        return {minutes, km};
    return {};
}

// The model's matrices as the decoding running on this thread reads them (CDecodingLegs); null
// outside a decoding, or where they can't be read so.
extern constinit thread_local const TLegView* t_decodingLegs;

// Points this thread's leg reads at view, filled from the model's matrices, while it lives: a
// leg is then a few loads instead of a call. The matrices must not change meanwhile, as they
// don't while the engine decodes.
class CDecodingLegs
{
  public:
    explicit CDecodingLegs(TLegView& view);
    ~CDecodingLegs() { t_decodingLegs = m_previous; }
    CDecodingLegs(const CDecodingLegs&) = delete;
    CDecodingLegs& operator=(const CDecodingLegs&) = delete;

  private:
    const TLegView* m_previous;
};

// The same in the model's matrices: through the decoding's view of them while one stands.
[[gnu::always_inline]] inline TTravel GetMatrixLeg(int fromNode, int toNode)
{
    if (const TLegView* legs = t_decodingLegs) [[likely]] {
        const TDistanceCell* cell = legs->Find(fromNode, toNode);
        return cell ? TTravel{cell->minutes, cell->km} : TTravel{};
    }
    return GetMatrixLeg(ModelContext().distances, fromNode, toNode);
}
TTravel AdjustTravel(const TDecodeRules& rules, TTravel leg, int departureMinute, float speedRatio);
// Whether AdjustTravel may change a leg's minutes at the truck's speed ratio; without hour
// speeds, fly-distance rule, fixed or minimum leg times and at ratio 1 (or 0) it keeps them.
inline bool TravelAdjusted(const TDecodeRules& rules, float speedRatio)
{
    return rules.travelAdjusted || (speedRatio != 1.0f && speedRatio != 0.0f);
}
// The leg from one node to another leaving at departureMinute, with the truck's speed ratio
// (0 counts as 1): the matrix cell, adjusted by the hour speeds, the fly-distance rule and the
// fixed and minimum leg times when any is configured. Without matrices, or for a node without a
// place in them, the leg is 0 minutes and 0 km before the adjustments.
// Always inline: every leg asks for it, and called it costs more than its usual path.
[[gnu::always_inline]] inline TTravel GetTravelMinutes(const TDecodeRules& rules, int fromNode,
                                                       int toNode, int departureMinute,
                                                       float speedRatio)
{
    if (TravelAdjusted(rules, speedRatio)) [[unlikely]]
        return AdjustTravel(rules, GetMatrixLeg(fromNode, toNode), departureMinute, speedRatio);
    return GetMatrixLeg(fromNode, toNode);
}
// The matrix kilometres from one node to another: GetTravelMinutes's km, which no time
// adjustment changes, without the minutes' adjustments. 0 where the matrices have no cell.
[[gnu::always_inline]] inline float GetMatrixKm(int fromNode, int toNode)
{
    return GetMatrixLeg(fromNode, toNode).km;
}
// GetMatrixKm, 0 for a missing node or the same node.
inline float KmBetween(int fromNode, int toNode)
{
    return fromNode < 0 || toNode < 0 || fromNode == toNode ? 0.0f : GetMatrixKm(fromNode, toNode);
}
// A hint that the leg is asked for soon (the matrices' PrefetchLeg); nothing is read.
inline void PrefetchMatrixLeg(int fromNode, int toNode)
{
    if (const TLegView* legs = t_decodingLegs)
        __builtin_prefetch(legs->Find(fromNode, toNode));
    else if (const CModelDistances* distances = ModelContext().distances)
        distances->PrefetchLeg(fromNode, toNode);
}
