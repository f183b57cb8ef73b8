#pragma once

// The runner's output: one line per instance, the summaries overall and per class, and the
// per-instance rows as CSV.

#include "VrptwChecker.h"
#include "VrptwInstance.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vrptw {

struct InstanceResult
{
    std::string instance;
    // The file could not be read or planned: error says why, and the figures mean nothing.
    std::string error;
    int vehicles = 0;
    double distance = 0;
    BestKnown best;
    // Percent over the distance-only best known; none where no such value is tabled.
    std::optional<double> gapPercent;
    // The distance over the peer solver's on the same instance; none where no peer is listed.
    std::optional<double> peerRatio;
    // "yes" or the first broken rule.
    std::string feasible;
    int unassigned = 0;
    double seconds = 0;
    std::vector<Route> routes;

    bool Failed() const { return !error.empty(); }
    bool Succeeded() const { return !Failed() && feasible == "yes" && unassigned == 0; }
};

// The result of a checked plan, its gap taken to the best known.
InstanceResult MakeResult(const std::string& instance, const CheckResult& check,
                          const BestKnown& best, double seconds, std::vector<Route> routes);

// The class an instance belongs to: its leading letters and first digit, upper case ("R1" for
// "R101" and "r1_2_1").
std::string ClassOf(const std::string& instance);

// `instance vehicles distance gap% feasible unassigned seconds`, then `peer R` (the distance
// over the peer's) when a peer is listed, and the best known when only the vehicles-first value
// is tabled.
std::string InstanceLine(const InstanceResult& result);
// Each route's customers, one line per route.
void WriteRoutes(std::ostream& out, const InstanceResult& result);
// The summary overall, then per class in name order.
void WriteSummaries(std::ostream& out, const std::vector<InstanceResult>& results);
// The per-instance rows with a header.
void WriteCsv(std::ostream& out, const std::vector<InstanceResult>& results);

} // namespace vrptw
