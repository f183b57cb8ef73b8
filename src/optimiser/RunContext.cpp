/*
 * Gives each run phase its caption key, and lets a run without a document settle its thread count
 * and answer warnings.
 */
#include "optimiser/RunContext.h"

#include "platform/UserPrompt.h"

#include <algorithm>
#include <thread>

const char* RunPhaseKey(ERunPhase phase)
{
    switch (phase) {
    case ERunPhase::ImportOrders:
        return "RunPhaseImportOrders";
    case ERunPhase::ImportFleet:
        return "RunPhaseImportFleet";
    case ERunPhase::Distances:
        return "RunPhaseDistances";
    case ERunPhase::OrderTables:
        return "RunPhaseOrderTables";
    case ERunPhase::Problem:
        return "RunPhaseProblem";
    case ERunPhase::FirstPlan:
        return "RunPhaseFirstPlan";
    case ERunPhase::Search:
        return "RunPhaseSearch";
    }
    // Reached only by a value outside the enumeration, as every phase has its case.
    return "";
}

// Zero or a negative count takes the hardware's: 0 on eight hardware threads gives 8.
// hardware_concurrency may return 0 when unknown, hence the floor of 1.
HeadlessRunContext::HeadlessRunContext(trv::OleDate date, int threads)
    : planningDate(date),
      threadCount(threads > 0 ? threads
                              : static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
{
}

bool HeadlessRunContext::ConfirmWarnings(const std::string& titleKey, const std::string& heading,
                                         const std::vector<std::string>& lines)
{
    trv::GetUserPrompt().ShowMessageList(titleKey, heading, lines);
    // Fixed beforehand by the flag; showing the list does not change it.
    return warningsAccepted;
}
