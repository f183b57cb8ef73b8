/*
 * Fills in the tracked route of one lorry and trailer pair. The view finds the pair, picks the set
 * of trips to follow, either a given candidate solution or the document's published plan, and
 * hands both to TrackPair. That gathers the clock time, the vehicle's report and two callbacks,
 * one for the nearest stop and one for routing a leg, and leaves the tracking itself to
 * TrackVehicle.
 */
#include "document/IncumbentTrips.h"
#include "document/TrevantorDoc.h"
#include "document/VehicleTracking.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "model/TruckTrips.h"
#include "params/FetchFieldRecord.h"
#include "routing/RoutingContext.h"
#include "views/MapEvents.h"
#include "views/TrevantorView.h"

#include <limits>
#include <optional>

namespace {

// The document may be null: legs are then routed with a null provider.
void TrackPair(CTrevantorDoc* document, CLorryDriver& pair, int row, int referenceMinute,
               const CWorkspaceTrips& trips)
{
    // The row was checked against the pair list, not against these trips, which may hold fewer
    // pairs.
    const CTruckTrips* plan = row < trips.GetPairCount() ? trips.GetPairPlan(row) : nullptr;
    if (plan == nullptr || plan->GetTripCount() == 0)
        return;
    const TClockReading clock = ModelContext().clock();
    TTrackingRequest request;
    request.referenceMinute = referenceMinute;
    // Minutes since midnight: 14:05 gives 14 * 60 + 5 = 845.
    request.nowMinute = clock.hour * 60 + clock.minute;
    pair.trackedRoute.clear();
    CFetchRecordSource definitions;
    request.report = ReadVehicleReport(definitions, pair.GetTrailerPlate());

    const CSchNodesList& nodes = RoutingContext().nodes;
    // Trip and stop are written even when nothing is found, so only the returned bool tells
    // whether they mean anything.
    const auto nearest = [&](double longitude, double latitude, int& trip, int& stop) {
        double maxDistance = std::numeric_limits<double>::max();
        const trv::map::TNearestStop found = trv::map::FindNearestStopOfPair(
            *plan, row, {longitude, latitude}, maxDistance, nodes.GetSize(), [&nodes](int index) {
                const CNode* node = nodes.GetNode(index);
                return node ? CDoublePoint{node->x, node->y} : CDoublePoint{};
            });
        trip = found.trip;
        stop = found.stop;
        return found.row >= 0;
    };
    CRouting* provider = document ? document->RoutingProvider() : nullptr;
    const auto leg = [provider](const CStopPoint& from, const CStopPoint& to,
                                const std::string& name,
                                std::vector<CLorryDriver::TTrackPoint>& points) {
        RoutingTrackingLeg(provider, from, to, name, points);
    };
    TrackVehicle(pair, *plan, trips.scope, request, nearest, leg);
}

} // namespace

void CTrevantorView::CalcVehicleTracking(int row, int referenceMinute, const CTrevantorGen* gene)
{
    CLorriesDrivers& pairs = Resources().pairs;
    if (row < 0 || row >= pairs.GetSize() || pairs[row] == nullptr)
        return;
    // A given solution is tracked directly, with no need for a document engine or a snapshot.
    if (gene != nullptr) {
        TrackPair(m_document, *pairs[row], row, referenceMinute, WorkspaceTripsOf(*gene));
        return;
    }
    if (m_document == nullptr || m_document->Engine() == nullptr)
        return;
    // The published plan holds still while the route is calculated over it.
    const TPlanSnapshotPtr snapshot = m_document->CurrentPlanSnapshot();
    if (snapshot && snapshot->DecodedTrips())
        TrackPair(m_document, *pairs[row], row, referenceMinute, *snapshot->DecodedTrips());
}
