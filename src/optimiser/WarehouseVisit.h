#pragma once

// Between customers a vehicle goes to warehouses: the decision whether an order needs a visit,
// the visit itself with its wait and loading time, and the start of a trip. Sites are the
// problem's.

#include <cstdint>

class COrder;
class IDecodingSteps;
struct TCheckScope;

// How VisitWarehouse visits. dayCheck lets the order change the driver's day first (not with
// noRules); untimed and noRules pass to the leg; load stops to load even for a collection;
// unloadOnly only unloads: no loading minutes or dock, the day's capacity left as it is, and
// never skipped as a preloaded first load.
struct TWarehouseVisit
{
    bool dayCheck = false;
    bool untimed = false;
    bool noRules = false;
    bool load = false;
    bool unloadOnly = false;
};

// How LoadingMinutes times the stop: unload times a collection at its unload speed; skip takes
// no minutes at all (the stop's end and the loading start are still set).
struct TLoadingTime
{
    bool unload = false;
    bool skip = false;
};

// The new-trip decision for order: 0 it joins the current trip, 1 a new trip with a warehouse
// visit, 3 the same on a sweeper platform that does not fit it, 2 and 4 from the capacity check.
int NeedsWarehouseVisit(TCheckScope& scope, IDecodingSteps& steps, const COrder& order);
// The same decision asked again, once the trip closed for a night: it counts, charges and warns
// of nothing and puts nothing on board (the quantities alone answer for the load).
int NewTripDecision(TCheckScope& scope, IDecodingSteps& steps, const COrder& order);
// Unloads a pending collection, then loads for order at its warehouse; the problem's site
// visited, -1 when stocks leave the order unserved.
int32_t GoToWarehouseAndLoad(TCheckScope& scope, IDecodingSteps& steps, const COrder& order);
// The collection still on board is unloaded at the warehouse that serves it (the truck's base
// without one), late when it had to be unloaded the day it was collected, and a round trip
// drives back to its customer. closing (a trip's close or a night's) makes the unload the point
// a later vehicle change starts from.
void UnloadLastCollection(TCheckScope& scope, IDecodingSteps& steps, bool closing);
// The visit to the problem's site: a trip start, the leg, a Load or Unload stop, the wait and
// the loading time.
void VisitWarehouse(TCheckScope& scope, IDecodingSteps& steps, int32_t site, const COrder& order,
                    const TWarehouseVisit& how);
// The minutes of the load (or unload) at the site, added to the clock.
int LoadingMinutes(TCheckScope& scope, int32_t site, const COrder& order,
                   const TLoadingTime& how = {});
// Closes the segment before a new trip; a fictitious vehicle restarts from its base.
void StartTrip(TCheckScope& scope, IDecodingSteps& steps, const COrder* order);
// Books a dock of the order's warehouse for a loading of duration from start plus wait; wait
// grows by the delay until one is free, which is returned.
int BookDock(TCheckScope& scope, int32_t start, int32_t& wait, const COrder& order, float quantity,
             int duration);
// Closes the trip, sleeps until day and loads for order then; false when the visit found no
// warehouse with stock for it.
bool SleepThenLoad(TCheckScope& scope, IDecodingSteps& steps, const COrder& order, int dayNumber);
// Once the trip closed for a night or a lunch at the base: the order's warehouse visit, when a
// warehouse of its own or the new-trip decision asked again asks for one; false when the visit
// found no warehouse with stock for it.
bool LoadAgain(TCheckScope& scope, IDecodingSteps& steps, const COrder& order);
