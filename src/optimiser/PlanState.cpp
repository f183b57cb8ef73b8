/*
 * Makes the program-wide plan state on first use and replaces it whole on reset, which ends
 * references taken before it.
 */
#include "optimiser/PlanState.h"

#include "optimiser/PlanningProblem.h"

#include <memory>

namespace {
std::unique_ptr<COptimiserPlanState> g_planState;
}

COptimiserPlanState& OptimiserPlanState()
{
    if (!g_planState)
        g_planState = std::make_unique<COptimiserPlanState>();
    return *g_planState;
}

void ResetOptimiserPlanState()
{
    g_planState = std::make_unique<COptimiserPlanState>();
    ResetPlanningProblem();
}
