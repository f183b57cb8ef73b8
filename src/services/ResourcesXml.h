#pragma once

// The day's resources as one XML document for a remote client: each selected lorry-driver with
// its truck, trailer and driver, its planned totals and, when asked, its trips and stops.

#include <string>

class TPlanSnapshot;

// Every lorry-driver for an empty plate, else those whose truck has the plate (any case); the
// trips with `withTrips`. Read from the published plan; without one the Resources element is
// empty. The document is UTF-8 and printed compactly.
std::string GeneraXMLVehiculos(const std::string& truckPlate, bool withTrips,
                               const TPlanSnapshot* plan);
