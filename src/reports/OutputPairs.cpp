// The lorry-driver pairs of the published plan as the stop-level outputs walk them.

#include "reports/OutputPairs.h"

#include "document/PlanSnapshot.h"
#include "document/TrevantorDoc.h"
#include "model/Resources.h"
#include "model/Trip.h"
#include "model/TruckTrips.h"
#include "params/Parameters.h"

bool PairHasOutputWork(const CTruckTrips& trips)
{
    if (trips.GetTripCount() == 0)
        return false;
    return UserParameters().ResourcesReturnToBase == 0 || trips.HasWork();
}

void ForEachOutputPair(
    CTrevantorDoc& document,
    const std::function<void(CLorryDriver& pair, const CTruckTrips& trips)>& visit)
{
    // Held for the whole walk: the trips belong to the snapshot.
    const TPlanSnapshotPtr plan = document.CurrentPlanSnapshot();
    if (!plan)
        return;
    const CLorriesDrivers& pairs = Resources().pairs;
    for (int row = 0; row < pairs.GetSize(); ++row) {
        // Read-only: the publishing completed each pair's summary.
        const CTruckTrips* trips = PublishedPairTrips(plan.get(), row);
        if (!trips)
            continue;
        if (PairHasOutputWork(*trips))
            visit(*pairs[row], *trips);
    }
}
