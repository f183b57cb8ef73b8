/*
 * Copies the trips of one pair from the engine's incumbent into a plain TPairRoute, stop by stop,
 * so that the caller can work on it without going back to the engine.
 */
#include "document/PairRoute.h"

#include "KLV/Gen.h"
#include "document/IncumbentTrips.h"
#include "model/Resources.h"
#include "model/TruckTrips.h"
#include "optimiser/TrevantorEngine.h"

#include <mutex>

TPairRoute ReadPairRoute(CTrevantorEngine* engine, int pair, const trv::OleDate& planDate)
{
    TPairRoute route;
    route.date = planDate;
    const CLorriesDrivers& pairs = Resources().pairs;
    if (pair >= 0 && pair < pairs.GetSize())
        route.plate = pairs[pair]->GetTruckPlate();
    if (engine == nullptr)
        return route;
    // Held until the return, because `incumbent` and `plan` refer to decoded data that the loops
    // below still read.
    const std::lock_guard<std::recursive_mutex> readers(engine->GetReadersLock());
    const TGen& incumbent =
        DecodedIncumbent(*engine, "CDlgRoutingTabMapGuide::SetStationsFromDlgInfo");
    const CTruckTrips* plan = PairTripsOf(incumbent, pair);
    if (plan == nullptr)
        return route;
    route.trips.resize(static_cast<std::size_t>(plan->GetTripCount()));
    for (int index = 0; index < plan->GetTripCount(); ++index) {
        std::vector<TPlanStop>& stops = route.trips[static_cast<std::size_t>(index)];
        for (const CStopPoint& stop : plan->GetTrip(index)->stops) {
            TPlanStop planStop;
            planStop.type = stop.type;
            // A stop without a place keeps the default position and name but is still added, so
            // stop indexes match those of the plan's trip.
            if (stop.place != nullptr) {
                planStop.longitude = stop.place->coordinates.longitude;
                planStop.latitude = stop.place->coordinates.latitude;
                planStop.name = stop.place->name;
            }
            stops.push_back(std::move(planStop));
        }
    }
    return route;
}
