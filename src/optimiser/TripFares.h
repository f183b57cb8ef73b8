#pragma once

// What the fares charge to the vehicle of a rule scope.

#include "optimiser/TripChecks.h"

class COrder;

// The segment's weight by tonne and its fare (by fareOrder's fare table), and what a full
// trailer or the time it takes earns; carried is the segment's whole quantity.
void ChargeSegmentFare(TCheckScope& scope, const COrder* fareOrder, float carried);
// After a service: the order's fare with fares, else with cost per quantity the price of serving
// it by a return trip of its own.
void ChargeOrderFare(TCheckScope& scope, const COrder& order);
