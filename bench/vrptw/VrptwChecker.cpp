/*
 * Replays each planned route on a clock and a load counter and records the first rule it breaks.
 * CheckRoutes adds up exact legs customer by customer, closes the route at the depot, then tests
 * the return time and the load. Fleet size and unserved customers are settled last, because they
 * depend on all the routes. A broken rule does not end the check, so the distance and vehicle
 * count still cover the remaining routes.
 */
#include "VrptwChecker.h"

#include "platform/Text.h"

namespace vrptw {

namespace {

// Times and loads are sums of a hundred doubles: a rounding error is no violation.
constexpr double kTolerance = 1e-6;

std::string Customer(int id)
{
    return "customer " + std::to_string(id);
}

} // namespace

CheckResult CheckRoutes(const VrptwInstance& instance, const std::vector<Route>& routes)
{
    CheckResult result;
    // Later calls leave the first message in place, so the order of the tests decides which
    // violation is reported.
    auto violate = [&](const std::string& text) {
        if (result.violation.empty())
            result.violation = text;
    };
    const int nodeCount = static_cast<int>(instance.nodes.size());
    const VrptwNode& depot = instance.Depot();
    std::vector<int> visits(static_cast<std::size_t>(nodeCount), 0);

    for (const Route& route : routes) {
        if (route.empty())
            continue;
        ++result.vehicles;
        const std::string routeName = "route " + std::to_string(result.vehicles);
        double time = depot.ready;
        double load = 0;
        int at = 0;
        for (const int id : route) {
            // The depot, number 0, is refused as a stop too. A refused number is skipped, and the
            // next leg starts from the last accepted stop.
            if (id <= 0 || id >= nodeCount) {
                violate(routeName + ": no customer " + std::to_string(id));
                continue;
            }
            const VrptwNode& node = instance.nodes[static_cast<std::size_t>(id)];
            if (++visits[static_cast<std::size_t>(id)] == 2)
                violate(Customer(id) + " served twice");
            const double leg = instance.Distance(at, id);
            result.distance += leg;
            // An early vehicle waits: arriving at 30 for a ready time of 50 with a service of 10,
            // it starts at 50 and leaves at 60.
            const double start = std::max(time + leg, node.ready);
            if (start > node.due + kTolerance)
                violate(Customer(id) + " late: starts " + trv::FormatDouble(start, 2) + ", due " +
                        trv::FormatDouble(node.due, 2));
            time = start + node.service;
            load += node.demand;
            at = id;
        }
        const double back = time + instance.Distance(at, 0);
        result.distance += instance.Distance(at, 0);
        if (back > depot.due + kTolerance)
            violate(routeName + " back late: " + trv::FormatDouble(back, 2) + ", depot due " +
                    trv::FormatDouble(depot.due, 2));
        if (load > instance.capacity + kTolerance)
            violate(routeName + " overloaded: " + trv::FormatDouble(load, 2) + " > " +
                    trv::FormatDouble(instance.capacity, 2));
    }
    if (result.vehicles > instance.vehicles)
        violate(std::to_string(result.vehicles) + " routes for " +
                std::to_string(instance.vehicles) + " vehicles");
    // Unserved customers are listed but raise no violation, so Feasible() can hold for a plan that
    // misses some.
    for (int id = 1; id < nodeCount; ++id)
        if (visits[static_cast<std::size_t>(id)] == 0)
            result.unassigned.push_back(id);
    return result;
}

} // namespace vrptw
