#pragma once

#include <cstdint>
#include <limits>
#include <vector>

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
