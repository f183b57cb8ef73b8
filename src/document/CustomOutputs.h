#pragma once

#include <string>

// The condition that selects the output records of released trips: every pair's (`row` -1) or
// one pair's, trip index `trip`. For one pair, `trailerPlate` is the plate of the trip's trailer
// and `fixedTrip` the trip number the planner fixed one of its orders to (0: none). The plate is
// written as a literal of the filter language, so any plate selects only its own rows.
std::string CustomOutputFilter(int row, int trip, const std::string& trailerPlate, int fixedTrip);
