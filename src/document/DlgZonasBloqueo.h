#pragma once

#include "model/NoCombinable.h"

// A non-combinable rule as the planner draws it: two places with their radii, the kind of
// rejection and whether the company keeps it beyond this plan.
struct TBlockingZoneRule
{
    TMapPoint point1;
    TMapPoint point2;
    double radius1Km = 0;
    double radius2Km = 0;
    int rejectionType = 0;
    // "ForeverNonCombinable": kept in the company's rules table; otherwise the plan's only.
    bool foreverNonCombinable = false;
};

// The rule editor of two places that may not share a trip. The entity editors supply the
// window; tests install a fake.
class CDlgZonasBloqueo
{
  public:
    virtual ~CDlgZonasBloqueo() = default;

    // Shows `rule` (its two points proposed); false when cancelled, else `rule` holds the answer.
    virtual bool DoModal(TBlockingZoneRule& rule) = 0;
};
