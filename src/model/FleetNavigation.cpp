/*
 * Each step names the class it expects the entity to be and hands Part a small function that picks
 * the related object.
 */
#include "model/FleetNavigation.h"

#include "model/Resources.h"
#include "model/TruckTrips.h"

TEntityRef CModelNavigation::GetPairTruck(const TEntityRef& pair) const
{
    return pair.Part<CLorryDriver>([](auto& found) { return found.GetTruck(); });
}

TEntityRef CModelNavigation::GetPairTrailer(const TEntityRef& pair) const
{
    return pair.Part<CLorryDriver>([](auto& found) { return found.GetTrailer(); });
}

TEntityRef CModelNavigation::GetPairDriver(const TEntityRef& pair) const
{
    return pair.Part<CLorryDriver>([](auto& found) { return found.driver; });
}

TEntityRef CModelNavigation::GetVehicleTotals(const TEntityRef& vehicle) const
{
    // Points into the plan itself, so the totals last no longer than the plan.
    return vehicle.Part<CTruckTrips>([](auto& plan) { return &plan.totals; });
}
