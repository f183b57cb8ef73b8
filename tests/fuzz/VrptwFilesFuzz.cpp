// The runner's benchmark files: an instance in the classic text format, a best-known table and
// a peer solver's table.

#include "FuzzSupport.h"
#include "vrptw/VrptwChecker.h"
#include "vrptw/VrptwInstance.h"

TRV_FUZZ_TARGET(vrptw_files)
{
    const std::string_view text = trv::fuzz::AsText(data, size);
    std::string outcome;
    try {
        const vrptw::VrptwInstance instance = vrptw::ParseVrptwInstance(text, "fuzz.txt");
        TRV_FUZZ_CHECK(instance.nodes.size() >= 2 && instance.vehicles > 0);
        // Every customer alone on a route: each served once, whatever the times and loads.
        std::vector<vrptw::Route> routes;
        for (const vrptw::VrptwNode& node : instance.nodes) {
            TRV_FUZZ_CHECK(node.id == static_cast<int>(routes.size()));
            routes.push_back({node.id == 0 ? -1 : node.id});
        }
        const vrptw::CheckResult check = vrptw::CheckRoutes(instance, routes);
        TRV_FUZZ_CHECK(check.unassigned.empty() && !check.Feasible());
        outcome = "read " + std::to_string(instance.CustomerCount()) + " customers";
    } catch (const vrptw::VrptwFormatError& error) {
        outcome = std::string("refused: ") + error.what();
    }
    try {
        outcome += "; table of " + std::to_string(vrptw::ParseBestKnown(text, "BKS.csv").size());
    } catch (const vrptw::VrptwFormatError& error) {
        outcome += std::string("; table refused: ") + error.what();
    }
    try {
        const auto peers = vrptw::ParsePeerDistances(text, "vroom-fuzz.csv");
        outcome += "; peers " + std::to_string(peers.size());
    } catch (const vrptw::VrptwFormatError& error) {
        outcome += std::string("; peers refused: ") + error.what();
    }
    trv::fuzz::Outcome(outcome);
    return 0;
}
