#pragma once

#include "model/Resources.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class CFieldRecordSource;
class CRouting;
class CStopPoint;
class CTruckTrips;
struct TOrderScope;

// Where a vehicle whose position is reported from outside should be now: its last report, the
// stop it was last at, and the road leg to the next stop with a planned minute at every point,
// kept by the document, one per pair row, for the map's vehicle icon.

// A point of the tracked route, in degrees, with the planned minute the vehicle passes it.
struct TTrackPoint
{
    double x = 0; // longitude
    double y = 0; // latitude
    int32_t minute = 0;
};

// Where one pair's vehicle is tracked.
struct TVehicleTrack
{
    // The route from the last reached stop to the next one; empty when not tracked.
    std::vector<TTrackPoint> trackedRoute;
    int32_t trackedStop = -1;  // position of the next stop in its trip
    int32_t trackingTime = 0;  // minute the vehicle is considered to be at
    int32_t currentPoint = -1; // index into trackedRoute for the tracking time
};

// The last report of a vehicle, the first record of "HORARIO_REAL" for its trailer's plate.
struct TVehicleReport
{
    int minute = 0;        // "HORA", minutes from midnight
    double longitude = 0;  // "LONGITUD", degrees
    double latitude = 0;   // "LATITUD", degrees
    std::string placeText; // "COD_LOCALIZACION": a location code, name or text, or an order code
};

// Reads the report of the plate ("TRUCK" equal to it); none when the definition does not open or
// holds no record for it.
std::optional<TVehicleReport> ReadVehicleReport(CFieldRecordSource& source,
                                                const std::string& trailerPlate);

// The stop of the pair's plan nearest to a point in degrees; false when none competes.
using NearestStopSearch =
    std::function<bool(double longitude, double latitude, int& trip, int& stop)>;
// The road leg between two stops, from the first's departure to the second's arrival, appended
// to `points` in degrees.
using TrackingLegCalculation =
    std::function<void(const CStopPoint& from, const CStopPoint& to, const std::string& routeName,
                       std::vector<TTrackPoint>& points)>;

struct TTrackingRequest
{
    int referenceMinute = 0; // below 1: none; else the orders loaded and not served lead
    int nowMinute = 0;       // the local clock, hour x 60 + minute
    std::optional<TVehicleReport> report;
};

// Fills the pair's track from its plan. Without a reference minute and without a report the
// route stays empty.
void TrackVehicle(const CLorryDriver& pair, TVehicleTrack& track, const CTruckTrips& plan,
                  const TOrderScope& scope, const TTrackingRequest& request,
                  const NearestStopSearch& nearest, const TrackingLegCalculation& leg);

// The leg through the routing provider; without one, or when it finds no road, the straight leg
// from the first stop at its departure to the second at its arrival.
void RoutingTrackingLeg(CRouting* provider, const CStopPoint& from, const CStopPoint& to,
                        const std::string& routeName, std::vector<TTrackPoint>& points);

// The index of the first point not earlier than `minute`; the last when all are earlier; -1 for
// an empty route.
int TrackPointAt(const std::vector<TTrackPoint>& route, int minute);
