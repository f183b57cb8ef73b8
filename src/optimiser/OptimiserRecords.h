#pragma once

#include "KLV/Utils.h"
#include "containers/BoolTable.h"
#include "containers/SmartArray.h"
#include "model/Orders.h"
#include "model/Resources.h"

#include <cstdint>
#include <limits>
#include <vector>

// A minute no step has recorded yet.

// The evaluation's state of one truck.
struct CTruckGen
{
    int32_t freeFrom = -1;      // the minute from which the truck is free; -1 none
    int32_t savedFreeFrom = -1; // restored when a vehicle change turns out to serve nothing
    int32_t lastUserRow = -1;   // the pair that used the truck last; -1 none
    int32_t busyUntil = std::numeric_limits<int32_t>::max();

    bool operator==(const CTruckGen&) const = default;
};

// Positions the decoding keeps in a vehicle load state's free index slots: they travel with the
// state when the plan state is copied.
enum VehicleIndex : int
{
    VEHICLE_NODE = 0,         // the node the vehicle stands at
    VEHICLE_PREVIOUS_NODE,    //
    VEHICLE_LAST_PAIR,        // the pair row driven last; -1 none
    VEHICLE_LAST_ORDER,       // the order served last; -1 none
    VEHICLE_TRIP_FIRST_ORDER, // the order that opened the current trip
    VEHICLE_CHANGE_MINUTE,    // the clock at the last vehicle change
    VEHICLE_CUSTOMERS_AT_CHANGE,
    VEHICLE_TRIP_OPEN,      // 1 while a trip has served orders and is not closed
    VEHICLE_TRIP_START,     // the clock when the current trip opened
    VEHICLE_TRIP_WAREHOUSE, // -1 none
};

// The evaluation's state of one relation group.
struct TRelationGroupState
{
    const CLorryDriver* pair = nullptr; // the pair that served the group's first order; null none
    int32_t referenceMinute = -1;       // the group's first day or minute; -1 unset
    int32_t nextMember = 0;             // the cursor of the next member to serve
    int32_t memberCount = 0;            //
    int32_t servedCount = 0;            // members served so far
    int32_t trip = std::numeric_limits<int32_t>::max(); // the trip serving the group; max unset
    int32_t stillToServe = -1; // members bound to the same trip not yet served; -1 unset
    int32_t consecutive = 0;   // set once a member that must follow its companions is served
    CBoolTable slots;          // five-minute slots taken by the group, slots x 1
    std::vector<int32_t> list; // per slot, the minute recorded in it; kUnsetTime none

    bool operator==(const TRelationGroupState&) const = default;
};

// A relation group's record in a workspace, and its program-wide counterpart in the baseline.
struct COrderData : TRelationGroupState
{
};
struct TPlanStateEntry : TRelationGroupState
{
};

// The evaluation's state of one indivisible group: the window its members are served in.
struct COrderIndivisibleData
{
    int32_t earliestStart = kUnsetTime;
    int32_t latestStart = kUnsetTime;
    int32_t earliestEnd = kUnsetTime;
    int32_t latestEnd = kUnsetTime;
    int32_t counter = 0;
    std::vector<int32_t> members; // one entry per order

    bool operator==(const COrderIndivisibleData&) const = default;
};
