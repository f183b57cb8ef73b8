#pragma once

#include "routing/RoutingEngine.h"
#include "routing/RoutinoEngine.h"

#include <cstdio>
#include <sstream>
#include <string>

namespace trv::test {

// Total km and minutes of a route by the road library's own command-line router.
struct ReferenceRoute
{
    double km = -1.0;
    double minutes = -1.0;
};

// The router's command on `folder` with the package's profile of the vehicle and the route
// options our engine gives it: the profile's speeds, every open road class preferred alike and
// the properties the profile only likes or dislikes made neutral (with `packageLikings`, the
// package profile's own preferences instead). The waypoints follow.
inline std::string LibraryRouterCommand(const std::string& folder, const TEngineProfile& profile,
                                        bool packageLikings = false)
{
    static const char* const classes[ROAD_CLASS_COUNT] = {"motorway",    "trunk",    "primary",
                                                          "secondary",   "tertiary", "unclassified",
                                                          "residential", "service",  "track"};
    std::ostringstream command;
    command << "routino-router --dir='" << folder << "' --profiles=" << RoutinoEngine::DataFolder()
            << "/profiles.xml --translations=" << RoutinoEngine::DataFolder()
            << "/translations.xml --profile=" << profile.vehicle
            << (profile.quickest ? " --quickest" : " --shortest")
            << " --oneway=1 --turns=1 --output-text-all --output-stdout";
    // The package's goods vehicles avoid tracks and nothing else among these.
    for (int road = 0; road < ROAD_CLASS_COUNT; ++road) {
        command << " --speed-" << classes[road] << "=" << profile.speeds[road];
        if (!packageLikings && (road != ROAD_TRACK || profile.allClasses))
            command << " --highway-" << classes[road] << "=100";
    }
    if (!packageLikings)
        command << " --highway-ferry=100 --property-multilane=50 --property-footroute=50"
                   " --property-bicycleroute=50";
    return command.str();
}

// The router's total km and minutes from one point to another; -1 both when it finds no route.
inline ReferenceRoute RouteByTheLibrarysRouter(const std::string& folder,
                                               const TEngineProfile& profile, double lon1,
                                               double lat1, double lon2, double lat2,
                                               bool packageLikings = false)
{
    std::ostringstream command;
    command << LibraryRouterCommand(folder, profile, packageLikings);
    command.precision(10);
    command << " --lon1=" << lon1 << " --lat1=" << lat1 << " --lon2=" << lon2 << " --lat2=" << lat2
            << " 2>/dev/null";
    ReferenceRoute reference;
    FILE* pipe = ::popen(command.str().c_str(), "r");
    if (pipe == nullptr)
        return reference;
    char line[512];
    std::string last;
    while (std::fgets(line, sizeof line, pipe) != nullptr)
        if (line[0] != '#')
            last = line;
    ::pclose(pipe);
    // Latitude, longitude, node, type, section km, section minutes, total km, total minutes.
    std::istringstream fields(last);
    std::string skip;
    fields >> skip >> skip >> skip >> skip >> skip >> skip >> reference.km >> reference.minutes;
    return reference;
}

} // namespace trv::test
