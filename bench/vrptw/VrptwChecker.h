#pragma once

// Checks a plan against the benchmark's own rules, with exact distances and nothing of the
// engine: what the engine says of its plan is checked, not believed.

#include "VrptwInstance.h"

#include <string>
#include <vector>

namespace vrptw {

// A route: the customers a vehicle serves from the depot and back, in order.
using Route = std::vector<int>;

struct CheckResult
{
    double distance = 0;
    int vehicles = 0;
    // The first broken rule; empty when every route keeps them all.
    std::string violation;
    // Customers no route serves, in number order.
    std::vector<int> unassigned;

    bool Feasible() const { return violation.empty(); }
};

// Travel time is the distance; service starts at max(arrival, ready) and no later than the
// due date; each route is back at the depot by its due date and carries at most the capacity;
// at most the fleet's routes; each customer served at most once. Empty routes are no routes.
CheckResult CheckRoutes(const VrptwInstance& instance, const std::vector<Route>& routes);

} // namespace vrptw
