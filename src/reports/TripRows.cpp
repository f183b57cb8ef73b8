// The walk over the reported rows' trips and stops, and the rows of the orders outside them.

#include "KLV/Trace.h"
#include "document/PlanSnapshot.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/StopPoint.h"
#include "model/Trailer.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Profile.h"
#include "reports/Reports.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

bool IsServiceStopType(int type)
{
    switch (type) {
    case STOP_LOAD:
    case STOP_UNLOAD:
    case STOP_DELIVERY:
    case STOP_COLLECTION:
    case STOP_PLATFORM_COLLECTION:
    case STOP_PLATFORM_DELIVERY:
        return true;
    default:
        return false;
    }
}

// The stops whose place joins the directions of the driver's mail.
bool IsRoutePointType(int type)
{
    switch (type) {
    case STOP_DEPOT:
    case STOP_LOAD:
    case STOP_UNLOAD:
    case STOP_DELIVERY:
    case STOP_COLLECTION:
    case STOP_DEACTIVATED:
    case STOP_PLATFORM_COLLECTION:
    case STOP_PLATFORM_DELIVERY:
    case STOP_PARKING:
        return true;
    default:
        return false;
    }
}

const TSnapshotStop* FirstStopOfType(std::span<const TSnapshotStop> stops, int type)
{
    for (const TSnapshotStop& stop : stops)
        if (stop.kind == type)
            return &stop;
    return nullptr;
}

const TSnapshotStop* LastOrderStopOf(std::span<const TSnapshotStop> stops)
{
    for (auto stop = stops.rbegin(); stop != stops.rend(); ++stop)
        if (IsOrderStopType(stop->kind))
            return &*stop;
    return nullptr;
}

// More than one trip, or one trip with more than two stops, or (pairs not returning to base)
// any one trip.
bool RowHasReportedTrips(const TPlanSnapshot& plan, int row)
{
    const std::span<const TSnapshotTrip> trips = plan.PairTrips(row);
    return trips.size() > 1 || (trips.size() == 1 && (trips.front().stopCount > 2 ||
                                                      UserParameters().ResourcesReturnToBase == 0));
}

// Each trailer's position in the trailer list.
std::unordered_map<const CTrailer*, int> TrailerIndexes()
{
    std::unordered_map<const CTrailer*, int> indexes;
    const auto& trailers = Resources().trailers;
    for (int index = 0; index < trailers.GetSize(); ++index)
        indexes.emplace(trailers[index], index);
    return indexes;
}

// The trailer a stop is served with: its own lorry's, else its pair's (the decoding leaves the
// lorry of a stop its pair serves unset).
const CTrailer* TrailerOfStop(const TSnapshotStop& stop, int row)
{
    return stop.lorry ? stop.lorry->trailer : Resources().pairs[row]->GetTrailer();
}

// What stays from one trip of a row to the next.
struct TRowWalk
{
    int tripNumberBase = 0;
    int previousLeaving = 0;
    std::vector<std::pair<double, double>> routePoints; // latitude, longitude
};

void AddRoutePoint(const TSnapshotStop& stop, TRowWalk& walk)
{
    if (!IsRoutePointType(stop.kind) || stop.place == nullptr)
        return;
    const std::pair<double, double> point{stop.place->coordinates.latitude,
                                          stop.place->coordinates.longitude};
    if (walk.routePoints.empty() || walk.routePoints.back() != point)
        walk.routePoints.push_back(point);
}

// The trip-level inputs of every stop row of trip `trip` of the row.
TStopRowInputs TripInputs(const TPlanSnapshot& plan, int row, int trip, const TRowWalk& walk)
{
    const TSnapshotPair& pair = plan.pairs[static_cast<std::size_t>(row)];
    const std::span<const TSnapshotTrip> trips = plan.PairTrips(row);
    const TSnapshotTrip& current = trips[static_cast<std::size_t>(trip)];
    const std::span<const TSnapshotStop> stops = plan.TripStops(current);
    TStopRowInputs inputs;
    inputs.row = row;
    inputs.trip = trip;
    inputs.loadStop = FirstStopOfType(stops, STOP_LOAD);
    inputs.unloadStop = FirstStopOfType(stops, STOP_UNLOAD);
    if (inputs.unloadStop == nullptr)
        inputs.unloadStop = FirstStopOfType(stops, STOP_CLEANING);
    inputs.startStop = plan.StopAt(current.startStop);
    inputs.endStop = plan.StopAt(current.endStop);
    inputs.lastOrderStop = LastOrderStopOf(stops);
    inputs.tripNumber = walk.tripNumberBase + 1;
    inputs.subtrip = 1;
    inputs.absoluteSubtrip = 1;
    inputs.tripKm = current.totalKm;
    inputs.tripFareCost = current.fareCost;
    inputs.moreThanOneZone = current.mixedZones;
    inputs.completeAndSafe = current.bigEnough;
    inputs.serviceKm = current.km;
    inputs.serviceMinutes = current.minutes;
    inputs.serviceStart = current.startMinute;
    inputs.serviceEnd = current.endMinute;
    inputs.goodFirstTrip = trip == 0 && pair.firstTripWithinLimits;
    inputs.lastTrip = trip == pair.tripCount - 1;
    const auto firstService =
        std::find_if(stops.begin(), stops.end(),
                     [](const TSnapshotStop& stop) { return IsServiceStopType(stop.kind); });
    if (firstService != stops.end()) {
        const int since =
            trip == 0 && stops.size() >= 2 ? stops.front().endMinute : walk.previousLeaving;
        inputs.positioningMinutes = firstService->startMinute - since;
        inputs.positioningKm = firstService->km;
    }
    return inputs;
}

// The kilometres to the last stop of the row's last trip; -1 without one.
float LorryKm(const TPlanSnapshot& plan, int row)
{
    const std::span<const TSnapshotTrip> trips = plan.PairTrips(row);
    if (trips.empty() || trips.back().stopCount == 0)
        return -1.0f;
    return plan.TripStops(trips.back()).back().km;
}

} // namespace

bool CReports::GenerateTrips(TReportOutput& scheduling, TReportOutput& outputFile,
                             TReportOutput& driverSummary, TReportOutput& tripSummary,
                             const TPlanSnapshot& plan, TReportProgress& progress, int row)
{
    m_reportsWithStops =
        trv::GetProfileInt("Parameters", "ReportsWithStops", 0, ConfigurationFile()) != 0;
    CalculateVehicleDayNumbers(plan);
    CalculateTrailerTripNumbers(plan);
    m_absoluteTrip = 0;
    const int rows = Resources().pairs.GetSize();
    for (int current = 0; current < rows && !progress.IsCancelled(); ++current) {
        const CLorryDriver& pair = *Resources().pairs[current];
        if ((row >= 0 && current != row) || pair.driver == nullptr || current >= plan.PairCount())
            continue;
        TRV_TRACE(2, "CReports::GenerateTrips", "Truck %d/%d", current, rows);
        const std::span<const TSnapshotTrip> trips = plan.PairTrips(current);
        const TSnapshotPair& published = plan.pairs[static_cast<std::size_t>(current)];
        const int dayStart = trips.empty() ? -1 : published.startMinute;
        const int dayEnd = trips.empty() ? -1 : published.endMinute;
        const float lorryKm = LorryKm(plan, current);
        if (RowHasReportedTrips(plan, current)) {
            TRowWalk walk;
            walk.previousLeaving =
                trips.front().stopCount == 0 ? 0 : plan.TripStops(trips.front()).front().endMinute;
            for (int trip = 0; trip < static_cast<int>(trips.size()) && !progress.IsCancelled();
                 ++trip) {
                TStopRowInputs inputs = TripInputs(plan, current, trip, walk);
                inputs.absoluteTrip = ++m_absoluteTrip;
                inputs.lorryKm = lorryKm;
                inputs.dayStart = dayStart;
                inputs.dayEnd = dayEnd;
                const std::span<const TSnapshotStop> stops =
                    plan.TripStops(trips[static_cast<std::size_t>(trip)]);
                bool collectionSeen = false;
                for (const TSnapshotStop& stop : stops) {
                    collectionSeen = collectionSeen || stop.kind == STOP_COLLECTION;
                    if (stop.kind == STOP_DELIVERY ||
                        (collectionSeen &&
                         (stop.kind == STOP_COLLECTION || stop.kind == STOP_UNLOAD)))
                        inputs.partialServiceKm += stop.km;
                    if (!m_reportsWithStops && IsPauseStopType(stop.kind))
                        continue;
                    AddRoutePoint(stop, walk);
                    inputs.stop = &stop;
                    WriteStopRows(scheduling, outputFile, tripSummary, plan, inputs);
                }
                progress.Advance();
                walk.tripNumberBase += inputs.tripHasOrder ? 1 : 0;
                if (!stops.empty())
                    walk.previousLeaving = stops.back().endMinute;
            }
            if (!pair.driver->email.empty())
                CollectTripMail(pair, walk.routePoints);
        }
        WriteDriverSummary(driverSummary, plan, current, dayStart, dayEnd, lorryKm);
    }
    return true;
}

void CReports::WriteUnplannedOrders(TReportOutput& scheduling, TReportOutput& outputFile,
                                    TReportOutput& tripSummary, const TPlanSnapshot& plan,
                                    const std::vector<int>& orders, int stopType,
                                    TReportProgress& progress)
{
    const auto& list = ModelContext().orders;
    for (std::size_t k = 0; k < orders.size() && !progress.IsCancelled(); ++k) {
        const COrder& order = *list[orders[k]];
        TSnapshotStop stop;
        stop.kind = stopType;
        stop.order = orders[k];
        stop.startMinute = kUnsetTime;
        stop.endMinute = kUnsetTime;
        stop.quantity = order.lines.header.totalQuantity;
        stop.volume = order.lines.header.totalVolume;
        stop.surface = order.lines.header.totalSurface;
        TStopRowInputs inputs;
        inputs.stop = &stop;
        inputs.subtrip = 0;
        WriteStopRows(scheduling, outputFile, tripSummary, plan, inputs);
        progress.Advance();
    }
}

// ---- Numberings -------------------------------------------------------------------------------

void CReports::CalculateTrailerTripNumbers(const TPlanSnapshot& plan)
{
    struct TTrailerKey
    {
        int trailer;
        int arrival;
        std::size_t trip;
    };
    const std::unordered_map<const CTrailer*, int> trailerIndexes = TrailerIndexes();
    std::vector<TTrailerKey> keys;
    for (int row = 0; row < Resources().pairs.GetSize(); ++row)
        for (const TSnapshotTrip& trip : plan.PairTrips(row)) {
            const std::span<const TSnapshotStop> stops = plan.TripStops(trip);
            const auto first =
                std::find_if(stops.begin(), stops.end(), [row](const TSnapshotStop& stop) {
                    return (stop.kind == STOP_DELIVERY || stop.kind == STOP_COLLECTION) &&
                           !stop.copied && stop.place && TrailerOfStop(stop, row);
                });
            if (first == stops.end())
                continue;
            const auto trailer = trailerIndexes.find(TrailerOfStop(*first, row));
            if (trailer != trailerIndexes.end())
                keys.push_back({trailer->second, first->startMinute,
                                static_cast<std::size_t>(&trip - plan.trips.data())});
        }
    // Trips of a trailer in order of their first service arrival; ties by the walk's order.
    std::stable_sort(keys.begin(), keys.end(), [](const TTrailerKey& a, const TTrailerKey& b) {
        return a.trailer != b.trailer ? a.trailer < b.trailer : a.arrival < b.arrival;
    });
    m_tripTrailerNumbers.assign(plan.trips.size(), 0);
    int number = 0;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        number = k > 0 && keys[k].trailer == keys[k - 1].trailer ? number + 1 : 1;
        m_tripTrailerNumbers[keys[k].trip] = number;
    }
}

int CReports::TripTrailerNumber(int trip) const
{
    return trip >= 0 && trip < static_cast<int>(m_tripTrailerNumbers.size())
               ? m_tripTrailerNumbers[static_cast<std::size_t>(trip)]
               : 0;
}

void CReports::CalculateVehicleDayNumbers(const TPlanSnapshot& plan)
{
    const CLorriesDrivers& pairs = Resources().pairs;
    m_vehicleDayBase.assign(static_cast<std::size_t>(pairs.GetSize()) + 1, 0);
    std::vector<std::pair<int, int>> ordered; // working-window start, row
    for (int row = 0; row < pairs.GetSize(); ++row)
        if (pairs[row]->driver)
            ordered.emplace_back(pairs[row]->driver->workingWindow.start, row);
    std::sort(ordered.begin(), ordered.end());
    const std::unordered_map<const CTrailer*, int> trailerIndexes = TrailerIndexes();
    std::vector<int> trailerCounters(trailerIndexes.size(), -1);
    for (const auto& [windowStart, row] : ordered) {
        if (!RowHasReportedTrips(plan, row))
            continue;
        int entry = row;
        int trailer = -1;
        int count = 0;
        bool reload = false;
        for (const TSnapshotTrip& trip : plan.PairTrips(row)) {
            ++count;
            for (const TSnapshotStop& stop : plan.TripStops(trip)) {
                if (stop.kind == STOP_LOAD && stop.startMinute < 0) {
                    reload = true;
                } else if (stop.kind == STOP_LOAD && stop.startMinute != kUnsetTime && reload) {
                    m_vehicleDayBase[static_cast<std::size_t>(entry)] =
                        static_cast<unsigned>(-count);
                    count = 0;
                    reload = false;
                }
                const CTrailer* stopTrailer = TrailerOfStop(stop, row);
                const auto known =
                    stopTrailer ? trailerIndexes.find(stopTrailer) : trailerIndexes.end();
                if (known != trailerIndexes.end() && known->second != trailer && trailer < 0) {
                    trailer = known->second;
                    const int counter = trailerCounters[static_cast<std::size_t>(trailer)];
                    count = reload ? 0 : (counter < 0 ? 0 : counter + 1);
                    m_vehicleDayBase[static_cast<std::size_t>(entry)] =
                        static_cast<unsigned>(count);
                }
                if (trailer >= 0)
                    trailerCounters[static_cast<std::size_t>(trailer)] = reload ? 0 : count;
            }
        }
    }
}
