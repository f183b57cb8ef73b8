// The lorry-driver pairs of the published plan as the stop-level outputs walk them.

#include "reports/OutputPairs.h"

#include "document/PlanSnapshot.h"
#include "document/TrevantorDoc.h"
#include "model/Resources.h"
#include "params/Parameters.h"

#include <span>

bool PairHasWork(const TPlanSnapshot& plan, int row)
{
    const std::span<const TSnapshotTrip> trips = plan.PairTrips(row);
    // The stop count is read only when there is exactly one trip, so an empty pair answers false.
    return trips.size() > 1 || (trips.size() == 1 && trips.front().stopCount > 2);
}

bool PairHasOutputWork(const TPlanSnapshot& plan, int row)
{
    if (plan.PairTrips(row).empty())
        return false;
    // When this parameter is 0 a single trip counts however few stops it has.
    return UserParameters().ResourcesReturnToBase == 0 || PairHasWork(plan, row);
}

void ForEachOutputPair(
    CTrevantorDoc& document,
    const std::function<void(CLorryDriver& pair, const TPlanSnapshot& plan, int row)>& visit)
{
    // Held for the whole walk.
    const TPlanSnapshotPtr plan = document.CurrentPlanSnapshot();
    if (!plan)
        return;
    const CLorriesDrivers& pairs = Resources().pairs;
    // One row number indexes both the pair list and the plan's trips, so the two must stand in the
    // same order.
    for (int row = 0; row < pairs.GetSize(); ++row)
        if (PairHasOutputWork(*plan, row))
            visit(*pairs[row], *plan, row);
}
