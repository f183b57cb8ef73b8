#include "KLV/Gen.h"
#include "document/TrevantorDoc.h"
#include "document/VehicleTracking.h"
#include "document/WebExport.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "optimiser/TrevantorEngine.h"

bool CTrevantorDoc::PublishPlanSnapshot()
{
    CTrevantorEngine* engine = pEngine.load();
    if (engine == nullptr || bEngineRebuilding)
        return false;
    std::shared_ptr<TGen> decoded =
        EvaluatedIncumbentCopy(*engine, "CTrevantorDoc::PublishPlanSnapshot");
    m_planSnapshot.store(BuildPlanSnapshot(std::move(decoded), ++m_snapshotGeneration));
    return true;
}

TPlanSnapshotPtr CTrevantorDoc::CurrentPlanSnapshot()
{
    if (TPlanSnapshotPtr published = PlanSnapshot())
        return published;
    PublishPlanSnapshot();
    return PlanSnapshot();
}

TSnapshotNearest CTrevantorDoc::NearestPlanStop(double x, double y, double& maxDistance,
                                                int row) const
{
    const TPlanSnapshotPtr snapshot = PlanSnapshot();
    return snapshot ? ::NearestStop(*snapshot, x, y, maxDistance, row) : TSnapshotNearest{};
}

int CTrevantorDoc::NearestDeactivatedOrder(double x, double y) const
{
    const TPlanSnapshotPtr snapshot = PlanSnapshot();
    return snapshot ? ::NearestDeactivatedOrder(*snapshot, x, y) : -1;
}

std::vector<int> CTrevantorDoc::PairPlanOrders(int row) const
{
    const TPlanSnapshotPtr snapshot = PlanSnapshot();
    return snapshot ? SnapshotPairOrders(*snapshot, row, ModelContext().orders.GetSize())
                    : std::vector<int>{};
}

int CTrevantorDoc::TrackedPoint(int row) const
{
    const CLorriesDrivers& pairs = Resources().pairs;
    if (row < 0 || row >= pairs.GetSize() || pairs[row] == nullptr)
        return -1;
    const TClockReading clock = ModelContext().clock();
    return TrackPointAt(pairs[row]->trackedRoute, clock.hour * 60 + clock.minute);
}
