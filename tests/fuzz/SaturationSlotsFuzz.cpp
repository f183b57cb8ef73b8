// The saturation file's time slots: a fuzzed file read as the computation reads it, and its slots
// run through a small plan of two centres and two pairs of one driver.

#include "FuzzSupport.h"
#include "model/StopPoint.h"
#include "platform/Profile.h"
#include "reports/SaturationIndex.h"

#include <string>

namespace {

TSaturationPlan SaturationFuzzPlan(std::vector<TSaturationSlot> slots)
{
    TSaturationPlan plan;
    plan.slots = std::move(slots);
    plan.warehouses = {{0, -1, "A"}, {1, -1, "B"}};
    plan.orders = {{-1, -1440, 14400}, {-1, 500, 700}};
    // The stops of both trips lie in one array, the first four for trip 0 and the last two for
    // trip 1. The second trip has no return stop and its delivery has one time unset, so the slots
    // also meet an incomplete trip.
    plan.stops = {{STOP_LOAD, 480, 500, -1, 0},     {STOP_DELIVERY, 530, 540, 0, -1},
                  {STOP_DELIVERY, 570, 580, 1, -1}, {STOP_RETURN, 610, 610, -1, -1},
                  {STOP_LOAD, 700, 720, -1, 1},     {STOP_DELIVERY, kUnsetTime, 800, 1, -1}};
    // Each trip is its first stop's index and its number of stops, so {4, 2} covers stops 4 and 5.
    plan.trips = {{0, 4}, {4, 2}};
    TSaturationPair first;
    first.driver = 0;
    first.driverStart = 360;
    first.driverEnd = 1200;
    first.tripCount = 1;
    // Copied after the driver and hours are set, so both pairs share them and differ only in their
    // first trip.
    TSaturationPair second = first;
    second.firstTrip = 1;
    plan.pairs = {first, second};
    plan.rejected.assign(4, 0);
    return plan;
}

} // namespace

TRV_FUZZ_TARGET(saturation_slots)
{
    const std::string path = trv::fuzz::WriteFile("acme_IS.ini", trv::fuzz::AsText(data, size));
    // Each run rewrites the same file name, so text cached from an earlier input must not answer
    // the reads below.
    trv::ClearProfileCache();
    const TSaturationPlan plan = SaturationFuzzPlan(
        ReadSaturationSlots(trv::GetProfileString("TramosHorarios", "Inicio", "", path),
                            trv::GetProfileString("TramosHorarios", "Fin", "", path)));
    CSaturationIndex index;
    index.Compute(plan);
    // The bounds match the fixed plan's two pairs and two warehouses; without slots nothing is
    // checked.
    for (int row = 0; row < 2; ++row)
        for (int slot = 0; slot < static_cast<int>(plan.slots.size()); ++slot)
            for (int warehouse = 0; warehouse < 2; ++warehouse) {
                const int availability = index.Availability(row, slot, warehouse);
                TRV_FUZZ_CHECK(availability >= 0);
                TRV_FUZZ_CHECK(index.RecalculatedAvailability(row, slot, warehouse) >=
                               availability);
            }
    trv::fuzz::Outcome(std::to_string(plan.slots.size()) + " slots");
    return 0;
}
