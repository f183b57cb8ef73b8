#pragma once

#include "optimiser/CostTotals.h"
#include "optimiser/OptimiserRecords.h"
#include "optimiser/WorkingTables.h"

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
};

COptimiserPlanState& OptimiserPlanState();
void ResetOptimiserPlanState();
