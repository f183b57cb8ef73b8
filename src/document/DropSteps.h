#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The steps of dropping a dragged order into the info panel, on plain values: the document reads
// the pair's published trips and the orders' fixes into these and writes the result back to the
// orders under the engine's step lock. Nothing here knows Qt.

namespace drop_steps {

inline constexpr int kDepotStop = 1;
inline constexpr int kLoadStop = 2;
inline constexpr int kUnloadStop = 3;
inline constexpr std::uint32_t kAssignedElsewhere = 0x40000;

// A drop sooner than 200 ms after the drag started is a click that moved the mouse.
bool DropTooEarly(std::int64_t dragStartTicks, std::int64_t nowTicks);

enum class DropEffect
{
    None,
    Move,
    Copy
};

// The trucks list under a dragged order: a row past the pairs takes the drop (which then does
// nothing); a pair takes it when it rejects the order only for being assigned elsewhere, or
// always with Ctrl held.
DropEffect TrucksDragOverEffect(int rowData, int pairCount, std::uint32_t rejectionMask, bool ctrl);

// The order drop waits for the search's step, but never for itself: true, with a trace, when
// the calling thread already holds the step lock (a menu of the panel is open), so the drop is
// refused. Otherwise the caller takes the lock (CStepLock) and waits.
bool DropRefusedForStepLock(const char* name);

// Why an order may not go to a vehicle: served already, or loaded on another truck (or, on the
// orders list, another trailer).
enum class DropRefusal
{
    None,
    Served,
    LoadedElsewhere
};

DropRefusal CheckDropOrder(bool served, bool loaded, const std::string& assignedTruck,
                           const std::string& assignedTrailer, const std::string& truck,
                           const std::string& trailer, bool compareTrailer);

// Tells the planner why the order may not go there (the truck it is loaded on, for a load
// elsewhere); true when it may not.
bool TellDropRefusal(DropRefusal refusal, const std::string& assignedTruck);

struct TStop
{
    int kind = 0;
    int order = -1;
    bool realTimeServed = false;
    int assignedTrip = -1;
};

using TTrip = std::vector<TStop>;

// The stop that a list row stands for, counted over the pair's trips in shown order, where the
// list shows one line per trip: the number of stops before the order's Delivery or Collection
// stop; -1 when the pair does not serve it.
int CalculaPosicionReal(const std::vector<TTrip>& trips, int order);

struct TFix
{
    int order = -1;
    int trip = 0;     // 1-based
    int position = 0; // 1-based among the trip's order stops
};

// The walk of the pair's stops up to the target (a stop counted over all trips; past the last
// stop means the last): the order stops to fix, the target's trip and position, and a served
// order met on the way.
struct TDropWalk
{
    std::vector<TFix> fixes;
    int trip = 0;
    int position = 0;
    int tripIndex = -1; // 0-based trip of the target stop
    int stopIndex = -1; // within that trip
    int targetKind = 0;
    bool servedMet = false;
    int servedTrip = -1;
    bool recalculate = false; // the orders' derived data wants recomputing
};

TDropWalk AssignOrders(const std::vector<TTrip>& trips, int target);

// Where the dropped order goes: a trip's first stop, a Load or an Unload opens a new trip there
// (the later trips move up); another Depot sends it into the next trip.
struct TDropPlace
{
    int trip = 0;
    int position = 0;
    bool opensTrip = false;
};

TDropPlace PlaceDrop(const TDropWalk& walk);

// An order's fix to a pair as the moves read and change it.
struct TOrderFix
{
    int pair = -1;
    int trip = -1;
    int subtrip = -1;
};

// Every order fixed to `pair` in trip `trip` or later moves to the next trip.
void DesplazaViajes(std::vector<TOrderFix>& fixes, int pair, int trip);
// Every order fixed to `pair` in trip index `tripIndex` (trip number tripIndex + 1) at
// position `position` or later moves one position down.
void DesplazaSubViajes(std::vector<TOrderFix>& fixes, int pair, int tripIndex, int position);

// The whole move on the fixes: the walked stops fixed where they stand, the room made (a new trip,
// or one position in the target trip) and the order fixed to `pair` at the place, in the served
// order's trip when one was met. `fixes` holds every order, indexed by order.
TDropPlace ApplyDrop(std::vector<TOrderFix>& fixes, int order, int pair, const TDropWalk& walk);

} // namespace drop_steps
