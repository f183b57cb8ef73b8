#pragma once

#include "document/StatisticsTotals.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CLorry;
class CTrailer;
struct TLocationData;
struct TPlanDecoding;
// Only for the block kept until the report rows read the snapshot alone.

// One stop of a published plan.
struct TSnapshotStop
{
    std::int32_t order = -1; // order reference; -1 for a stop without order
    std::int32_t node = -1;  // node of its place; -1 unlocated or outside the node list
    std::int32_t kind = 0;   // the stop type
    // Reached at `startMinute` (after any wait) and left at `endMinute`.
    std::int32_t startMinute = 0;
    std::int32_t endMinute = 0;
    // Reached at `arrivalMinute`, waiting `waitMinutes` for the window to open before the start.
    std::int32_t arrivalMinute = 0;
    std::int32_t waitMinutes = 0;
    std::int32_t validFlags = 0; // the state flags (late, overloaded ...)
    std::int32_t message = -1;   // the reasons behind the flags, in TPlanSnapshot::messages
    std::int32_t orderTimeCost = 0;
    double x = 0; // the node's point, when it has one
    double y = 0;
    float km = 0; // driven to reach it
    float extraKm = 0;
    float quantity = 0;
    float volume = 0;
    float surface = 0;
    float fareCost = 0;
    float pureFareCost = 0;
    float orderFareCost = 0;
    const CLorry* lorry = nullptr;        // the vehicle that serves it (the fleet's); null for none
    const TLocationData* place = nullptr; // the program's place of it; null for none

    // ---- What the result rows read of a stop ----
    std::int32_t subtrip = 0;       // its visit's number within the trip
    std::int32_t offDayWindow = -1; // a day off's entry in the driver's or customer's calendar
    float efficiencyPercent = 0;
    bool copied = false; // a copy of another pair's stop; last, so that it pads nothing
};

struct TSnapshotTrip
{
    std::int32_t firstStop = 0;
    std::int32_t stopCount = 0;
    std::int32_t firstTankLoad = 0; // into the tank loads, one per compartment
    std::int32_t tankCount = 0;
    std::int32_t startMinute = 0;
    std::int32_t endMinute = 0;
    std::int32_t minutes = 0;
    std::int32_t lateStops = 0;
    std::int32_t assignmentState = 0; // how its orders are fixed to the pair and driver
    float km = 0;
    float fareCost = 0;
    // Delivered and collected over its order stops.
    float quantity = 0;
    float volume = 0;
    float surface = 0;

    // ---- What the result rows read of a trip ----
    // Where it is taken to start and to end, as indexes into the plan's stops; the end may be the
    // next trip's first load or depot. -1 for none.
    std::int32_t startStop = -1;
    std::int32_t endStop = -1;
    float totalKm = 0;       // every leg of it, the leg to the next trip's first stop included
    bool mixedZones = false; // its orders lie in more than one compatibility zone
    bool bigEnough = false;  // the pair's trailer is near the largest one an order allows
};

struct TSnapshotPair
{
    std::int32_t firstTrip = 0;
    std::int32_t tripCount = 0;
    std::int32_t workingMinutes = 0;
    std::int32_t drivingMinutes = 0;
    std::int32_t breachMinutes = 0;
    // From the first trip's start to the last trip's last stop; 0 without trips.
    std::int32_t startMinute = 0;
    std::int32_t endMinute = 0;
    std::int32_t stopCount = 0;
    std::int32_t assignmentState = 0; // its trips' states combined
    float km = 0;                     // driven over all its trips
    float vehicleCost = 0;
    float totalCost = 0;
    // After the windows of its customers and warehouses, summed over its days.
    std::int32_t lateMinutes = 0;
    // As the evaluation counted them for the pair.
    float evaluatedKm = 0;
    std::int32_t extraWorkingMinutes = 0;
    std::int32_t extraWorkingEndMinutes = 0;
    std::int32_t extraDrivingMinutes = 0;
    std::int32_t loads = 0;
    std::int32_t customers = 0;

    // ---- What the result rows read of a pair ----
    bool firstTripWithinLimits = false; // the first trip meets the good-first-trip rules
    float driverCost = 0;
    std::int32_t minutesOutOfWindows = 0;
    std::int32_t driverAccumulatedMinutes = 0;
};

// The plan's figures the status bar and the reports show.
struct TSnapshotTotals
{
    float cost = 0; // the plan's value: weighted as the search weighs it, penalties included
    float km = 0;
    // Every customer, warehouse or group reached after its window, summed over the vehicles.
    std::int32_t lateMinutes = 0;
    std::int32_t extraWorkingMinutes = 0;
    std::int32_t scheduledOrders = 0;
    std::int32_t usedLorries = 0;
    float moneyCost = 0; // what the plan costs in money, without the search's weights
    std::int32_t workingMinutes = 0;
};

// An order outside the trips, with its point for the map's searches.
struct TSnapshotOrder
{
    std::int32_t order = -1;
    std::int32_t node = -1;
    double x = 0;
    double y = 0;
};

// The stop nearest to a point: pair row, trip and stop indexes and the order it serves.
struct TSnapshotNearest
{
    int row = -1;
    int trip = -1;
    int stop = -1;
    int order = -1;
};

// One published plan: what windows, reports and services show of it, read without touching the
// running search. Immutable once published; flat arrays indexed by pair row, trip and stop.
class TPlanSnapshot
{
  public:
    std::int64_t generation = 0; // the publishing counter, rising with each snapshot
    std::vector<TSnapshotPair> pairs;
    std::vector<TSnapshotTrip> trips;
    std::vector<TSnapshotStop> stops;
    std::vector<float> tankLoads;
    TSnapshotTotals totals;
    std::vector<std::int32_t> unassignedOrders; // active, located and in no trip
    std::vector<TSnapshotOrder> deactivatedOrders;
    std::vector<std::int32_t> lateOrders; // served after their window
    std::vector<std::string> messages;    // the stops' reasons, each stop's once
    // The statistics window's figures, read once at publish; none for a snapshot built from
    // figures alone.
    std::optional<TStatisticsTotals> statistics;

    // ---- What the results outputs read besides the trips ----
    // What each tank of each trailer (by its place in the trailer list) last carried: the
    // product-group values per tank; empty for a trailer without a loading state.
    std::vector<std::vector<std::vector<int>>> trailerTankLastLoads;
    std::span<const std::vector<int>> TankLastLoads(const CTrailer& trailer) const;

    int PairCount() const { return static_cast<int>(pairs.size()); }
    // Empty outside the plan.
    std::span<const TSnapshotTrip> PairTrips(int row) const;
    std::span<const TSnapshotStop> TripStops(const TSnapshotTrip& trip) const;
    std::span<const float> TankLoads(const TSnapshotTrip& trip) const;
    // The stop at an index into `stops`, as a trip's start and end name it; null outside.
    const TSnapshotStop* StopAt(int index) const;
    // The stop's reasons behind its flags; empty without.
    const std::string& Message(const TSnapshotStop& stop) const;
    // The indexes of the deactivated orders, in the order list's order.
    std::vector<int> DeactivatedOrderIndexes() const;

    // ---- What the map and the lists draw beside the figures ----------------------------------
    // A pair row's look on the map, from the fleet at publish.
    struct TPairLook
    {
        std::uint32_t lineColour = 0;   // its routes' colour
        std::uint32_t markerColour = 0; // its numbered markers' own colour, when it has one
        bool ownMarkerColour = false;
        bool fictitious = false;
        bool drawable = false; // its truck's base is located
    };
    std::vector<TPairLook> pairLooks; // one per pair row
    // One per trip: it mixes orders served in real time with orders still to do.
    std::vector<std::uint8_t> tripMixesOrderKinds;
    // One per stop: a customer stop whose order is still to do in such a trip.
    std::vector<std::uint8_t> stopPending;
    // The trip's index in `trips` and the stop's in `stops`, for the arrays above.
    int TripIndex(const TSnapshotTrip& trip) const
    {
        return static_cast<int>(&trip - trips.data());
    }
    int StopIndex(const TSnapshotStop& stop) const
    {
        return static_cast<int>(&stop - stops.data());
    }
    bool TripMixesOrderKinds(const TSnapshotTrip& trip) const
    {
        const auto index = static_cast<std::size_t>(TripIndex(trip));
        return index < tripMixesOrderKinds.size() && tripMixesOrderKinds[index] != 0;
    }
    bool StopPending(const TSnapshotStop& stop) const
    {
        const auto index = static_cast<std::size_t>(StopIndex(stop));
        return index < stopPending.size() && stopPending[index] != 0;
    }
    // ---------------------------------------------------------------------------------------

  private:
    // What it was read from: the document's own (document/PlanDecoding.h), null for a snapshot
    // built from figures alone.
    friend const TPlanDecoding* PlanDecoding(const TPlanSnapshot& plan);
    friend void KeepPlanDecoding(TPlanSnapshot& plan, std::shared_ptr<const TPlanDecoding> kept);
    std::shared_ptr<const TPlanDecoding> m_decoding;
};

using TPlanSnapshotPtr = std::shared_ptr<const TPlanSnapshot>;

// ---- Queries --------------------------------------------------------------------------------

// Every stop but the depots with a node competes; the last of equal distances wins.
// `maxDistance` bounds the search and receives the distance found. A stop without an order takes
// the last order met before it. `row` -1 searches every pair, else that pair only.
TSnapshotNearest NearestStop(const TPlanSnapshot& snapshot, double x, double y, double& maxDistance,
                             int row = -1);
// The deactivated order nearest to the point (the last of equal distances); -1 without one.
int NearestDeactivatedOrder(const TPlanSnapshot& snapshot, double x, double y);
// The orders of the pair's trips that are the order list's own, each once, in visiting order.
std::vector<int> SnapshotPairOrders(const TPlanSnapshot& snapshot, int row, int orderCount);
// The first pair row whose trips serve the order at an order stop; -1 for none.
int OrderPairRow(const TPlanSnapshot& snapshot, int order);
// The first stop serving `order` in the pair's trips, as trip and stop indexes; false for none.
bool FindOrderStop(const TPlanSnapshot& snapshot, int row, int order, int& trip, int& stop);
// The first row of trip `trip` in a list of every stop of the pair (trips one after another).
int FirstStopRow(const TPlanSnapshot& snapshot, int row, int trip);
