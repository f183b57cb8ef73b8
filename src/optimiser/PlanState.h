#pragma once

#include "optimiser/CostTotals.h"
#include "optimiser/DayAvailability.h"
#include "optimiser/OptimiserRecords.h"
#include "optimiser/WorkingTables.h"

#include <atomic>
#include <vector>

// The program-wide baseline every evaluation starts from (work already fixed), beside the pair
// plans of PlanTripsCopy(), and the lists a detail evaluation rebuilds for the views. A group
// table shorter than a workspace's leaves the rest of the workspace's records at their start
// values.
struct COptimiserPlanState : TPlanStateTables<TOrdersData<TPlanStateEntry>>
{
    // The distinct relation-group heads: the records a workspace restores.
    CSmartNoRepeatIntArray relationGroupList;
    TCostTotals costTotals;
    std::vector<CTruckGen> trucks; // one per truck of the fleet
    // Orders a detail evaluation could not serve (not deactivated), in decoding order.
    std::vector<int> unassignedOrders;
    // Written by the baseline: the deactivated orders, and those no pair can carry or whose
    // pre-assigned stop cannot be placed.
    std::vector<int> deactivatedOrders;
    std::vector<int> unplaceableOrders;
    // On, every pre-assigned order opens a trip unless it shares the load pool of the order
    // before it; no setting turns it on yet.
    int newTripForAssignedOrders = 0;
    // Places per day of a plan scheduled by days with days off (BuildDayAvailability).
    TDayAvailability dayAvailability;
    // The minute of the plan's first day its vehicles start from once the plan follows the
    // real clock; none outside 1 to 1439.
    int32_t startMinute = 0;
    // Whether the plan has said that a warehouse lacks a product's loading speed.
    std::atomic<bool> productSpeedFallbackTraced{false};
};

COptimiserPlanState& OptimiserPlanState();
// The plan state and the planning problem back to empty.
void ResetOptimiserPlanState();
