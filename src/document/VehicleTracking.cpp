/*
 * Works out where a pair's vehicle is on its planned trips and which leg it is driving. A report
 * is read for the trailer's plate and matched to a stop of the plan; without a match the first
 * located stop of the first trip is the start. From there the stops are scanned in plan order for
 * the next one, and the leg between them fills the track with timed points. When no stop
 * qualifies, the track shrinks to a single point. Positions are in degrees and times in minutes,
 * while the routing provider uses scaled coordinates that are converted here.
 */
#include "document/VehicleTracking.h"

#include "KLV/FetchFilter.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "model/Orders.h"
#include "model/StopPoint.h"
#include "model/TruckTrips.h"
#include "params/FieldRecord.h"
#include "routing/Routing.h"

namespace {

// Routing coordinates are degrees x 100000.
constexpr double kRoutingUnitsPerDegree = 100000.0;

// Guards every later use of `place->coordinates`: a stop may have no place, or a place that was
// never located.
bool HasLocation(const CStopPoint& stop)
{
    return stop.place != nullptr && stop.place->IsLocated();
}

// Gives null for an unknown trip or a position outside its stops. The pointer leads into the
// plan's own stops, so it lasts only as long as the plan is left unchanged.
const CStopPoint* StopAt(const CTruckTrips& plan, int trip, int stop)
{
    const CTrip* found = plan.GetTrip(trip);
    if (found == nullptr || stop < 0 || stop >= found->GetStopCount())
        return nullptr;
    return &found->stops[static_cast<std::size_t>(stop)];
}

// The report's stop: by its place text, else the stop nearest to the reported position.
bool FindReportedStop(const CLorryDriver& pair, const CTruckTrips& plan, const TOrderScope& scope,
                      const TVehicleReport& report, const NearestStopSearch& nearest, int& trip,
                      int& stop)
{
    // A place text decides alone: when it matches no stop the report counts as not found, and the
    // coordinates are not tried.
    if (!report.placeText.empty())
        return plan.FindStopByCode(report.placeText, &pair, trip, stop, scope) != nullptr;
    // The search is tested first because calling an empty std::function throws. Its answer is then
    // checked against the plan before it is used as a position.
    return nearest && nearest(report.longitude, report.latitude, trip, stop) &&
           StopAt(plan, trip, stop) != nullptr;
}

bool LoadedAndNotServed(const CStopPoint& stop, const TOrderScope& scope)
{
    // -1 marks a stop without an order.
    if (stop.order == -1)
        return false;
    const COrder* order = scope.Resolve(stop.order);
    return order != nullptr && order->plan.realTimeLoaded != 0 && order->plan.realTimeServed == 0;
}

} // namespace

std::optional<TVehicleReport> ReadVehicleReport(CFieldRecordSource& source,
                                                const std::string& trailerPlate)
{
    TFieldRecordOpen how;
    how.filter = "TRUCK=" + QuoteFilterValue(trailerPlate);
    const std::unique_ptr<CFieldRecord> record = source.Open("HORARIO_REAL", how);
    if (!record)
        return std::nullopt;
    std::optional<TVehicleReport> report;
    // Only the first record delivered is kept. When MoveNext delivers none, the loop goes back to
    // the end test, and a source without records leaves the report empty.
    while (!record->IsEOF()) {
        if (!record->MoveNext())
            continue;
        const TFieldRead read;
        report.emplace();
        report->minute = record->GetFieldInt("HORA", 0, -1, -1, read);
        report->longitude = record->GetFieldDouble("LONGITUD", 0.0, read);
        report->latitude = record->GetFieldDouble("LATITUD", 0.0, read);
        report->placeText = record->GetFieldString("COD_LOCALIZACION", "", 0, read);
        break;
    }
    record->Close();
    return report;
}

// With points at 600, 615 and 630, minute 610 gives index 1 and minute 640 gives 2. The size is
// cast before 1 is subtracted, so an empty route yields -1 and not a wrapped unsigned value.
int TrackPointAt(const std::vector<TTrackPoint>& route, int minute)
{
    for (std::size_t index = 0; index < route.size(); ++index)
        if (route[index].minute >= minute)
            return static_cast<int>(index);
    return static_cast<int>(route.size()) - 1;
}

void RoutingTrackingLeg(CRouting* provider, const CStopPoint& from, const CStopPoint& to,
                        const std::string& routeName, std::vector<TTrackPoint>& points)
{
    // Both stops must have a place; TrackVehicle checks this before it asks for a leg.
    const TGeoCoordinate& origin = from.place->coordinates;
    const TGeoCoordinate& destination = to.place->coordinates;
    // `points` may already hold other legs, so the size on entry tells whether the provider added
    // anything.
    const std::size_t first = points.size();
    if (provider != nullptr) {
        std::vector<TRoutingPoint> stations(2);
        provider->GeoToRouting(origin.longitude, origin.latitude, stations[0].x, stations[0].y);
        provider->GeoToRouting(destination.longitude, destination.latitude, stations[1].x,
                               stations[1].y);
        std::vector<TTimedPoint> route;
        provider->CalcularTramoDosNodos(stations, route, from.end, to.start, routeName);
        // Points without a location are dropped; if that drops them all, the straight line below
        // takes over. An x of 250000 becomes 2.5 degrees.
        for (const TTimedPoint& point : route)
            if (point.x != kNotLocatedCoordinate && point.y != kNotLocatedCoordinate)
                points.push_back({point.x / kRoutingUnitsPerDegree,
                                  point.y / kRoutingUnitsPerDegree, point.minute});
    }
    if (points.size() > first)
        return;
    // No road data: the vehicle is placed along the straight line between the two stops.
    points.push_back({origin.longitude, origin.latitude, from.end});
    points.push_back({destination.longitude, destination.latitude, to.start});
}

void TrackVehicle(const CLorryDriver& pair, TVehicleTrack& track, const CTruckTrips& plan,
                  const TOrderScope& scope, const TTrackingRequest& request,
                  const NearestStopSearch& nearest, const TrackingLegCalculation& leg)
{
    // The early returns below leave trackedStop and trackingTime as they were, so an empty route
    // is the sign that nothing is tracked.
    track.trackedRoute.clear();
    track.currentPoint = -1;
    if (plan.GetTripCount() == 0)
        return;
    const bool reference = request.referenceMinute >= 1;
    if (!reference && !request.report)
        return;

    int startTrip = 0;
    int startStop = 0;
    const bool reported = request.report && FindReportedStop(pair, plan, scope, *request.report,
                                                             nearest, startTrip, startStop);
    int delay = 0;
    if (reported) {
        const int arrival = StopAt(plan, startTrip, startStop)->start;
        delay = arrival == kUnsetTime ? 0 : arrival - request.report->minute;
    } else {
        // The first located stop of the first trip stands for the last reached one.
        const CTrip& first = *plan.GetTrip(0);
        startTrip = 0;
        startStop = -1;
        // Stops without a location are passed over; if the first trip has no located stop there is
        // nowhere to start from.
        for (int s = 0; s < first.GetStopCount() && startStop < 0; ++s)
            if (HasLocation(first.stops[static_cast<std::size_t>(s)]))
                startStop = s;
        if (startStop < 0)
            return;
    }
    const int foundPosition = startStop;
    const int trackingTime = (reference ? request.referenceMinute : request.nowMinute) - delay;

    const CStopPoint* start = StopAt(plan, startTrip, startStop);
    // The first trip is scanned from the start stop itself, which can therefore be chosen too, and
    // later trips from their first stop.
    for (int t = startTrip; t < plan.GetTripCount(); ++t) {
        const CTrip& trip = *plan.GetTrip(t);
        for (int s = t == startTrip ? startStop : 0; s < trip.GetStopCount(); ++s) {
            const CStopPoint& stop = trip.stops[static_cast<std::size_t>(s)];
            // With a reference minute the state of the order decides, otherwise the planned
            // arrival: at tracking time 610, located stops at 600 and 640 give the one at 640.
            const bool next = reference ? LoadedAndNotServed(stop, scope)
                                        : HasLocation(stop) && stop.start > trackingTime;
            // A reported stop may lack a location. The candidate is then not taken but becomes the
            // new start below, and the scan goes on.
            if (next && HasLocation(*start) && HasLocation(stop)) {
                track.trackedStop = s;
                leg(*start, stop, TranslateFormat("RutaVehiculoX", pair.GetDriverName()),
                    track.trackedRoute);
                track.trackingTime = trackingTime;
                track.currentPoint = TrackPointAt(track.trackedRoute, trackingTime);
                return;
            }
            // Moves the start along, so the leg leaves from the last located stop before the next
            // one, even across trips.
            if (HasLocation(stop))
                start = &stop;
        }
    }
    if (!track.trackedRoute.empty() || !HasLocation(*start))
        return;
    // Past its last stop: the vehicle waits there.
    const TGeoCoordinate& at = start->place->coordinates;
    track.trackedRoute.push_back({at.longitude, at.latitude, request.nowMinute});
    track.trackedStop = foundPosition;
    track.trackingTime = request.nowMinute - delay;
    track.currentPoint = 0;
}
