/*
 * Checks how the load state of a vehicle is cleared, started on a new trip and copied. Reset takes
 * a set of sizes and gives the whole state start values, whereas StartTrip takes a lorry and the
 * same sizes and renews what belongs to one trip. The sizes also carry switches that change the
 * outcome, such as whether customer flags outlive a trip. CopyFrom is tried with the second
 * on-board lines present or absent on either side.
 */
#include "model/VehicleLoadState.h"

#include "CleanModelTest.h"
#include "KLV/Utils.h"
#include "model/Resources.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

class VehicleLoadStateTest : public CleanModelTest
{
};

TEST_F(VehicleLoadStateTest, ResetSetsStartValuesAndSizesTheListsZeroed)
{
    // The fields written here get values other than their start values, so the checks after Reset
    // show that it overwrote them and not that they were never touched.
    TVehicleLoadState state;
    state.pairRow = 4;
    state.accumulatedMinutes = 300;
    state.currentTime = 12;
    state.indexes[3] = 7;
    state.tripLimits[2] = 5;
    state.customerFlags.assign(3, 1);
    state.onBoardLines.totalVolume = 9;
    state.onBoardLines.volumes.Add(9);
    state.intValues.push_back(1);

    TLoadStateSizes sizes;
    sizes.fareCounters = 4;
    sizes.productGroups = 2;
    sizes.perDayIncompatibilities = true;
    sizes.mayDelayDeparture = true;
    state.Reset(sizes);

    EXPECT_EQ(state.pairRow, 4); // the row stays with its pair
    EXPECT_EQ(state.accumulatedMinutes, 0);
    EXPECT_EQ(state.currentTime, kUnsetTime);
    EXPECT_EQ(state.earliestTime, kUnsetTime);
    EXPECT_EQ(state.latestTime, kLoadStateNoLimit);
    EXPECT_EQ(state.baseNode, -1);
    EXPECT_EQ(state.indexes[3], -1);
    EXPECT_EQ(state.tripLimits[2], kLoadStateNoLimit);
    EXPECT_EQ(state.bestTripValue, std::numeric_limits<float>::max());
    EXPECT_EQ(state.threshold, 1000000);
    EXPECT_EQ(state.allowedDepartureDelay, kLoadStateNoLimit);
    EXPECT_EQ(state.mayDelayDeparture, 1);
    EXPECT_EQ(state.fareCounters, std::vector<int32_t>(4, 0));
    EXPECT_TRUE(state.customerFlags.empty()); // sized when first written
    EXPECT_TRUE(state.driverCounters.empty());
    // With productGroups at 2 the list has 3 entries, one more than the number of groups.
    EXPECT_EQ(state.orderGroupCounters.size(), 3u);
    EXPECT_EQ(state.perDayList.size(), 100u);
    EXPECT_EQ(state.onBoardLines.volumes.GetSize(), 0);
    EXPECT_EQ(state.onBoardLines.totalVolume, 0);
    EXPECT_TRUE(state.intValues.empty());

    // A second Reset on the same state must follow the new sizes: the allowed delay falls from no
    // limit to 0 once departure may not be delayed.
    sizes.mayDelayDeparture = false;
    state.Reset(sizes);
    EXPECT_EQ(state.allowedDepartureDelay, 0);
    EXPECT_EQ(state.mayDelayDeparture, 0);
}

// The second lines are held apart: a copy brings the source's lines or none, deep, and reuses the
// lines the target already holds.
TEST_F(VehicleLoadStateTest, CopyFromTakesTheHeldSecondLinesDeep)
{
    struct Case
    {
        bool sourceHolds;
        bool targetHolds;
    };
    for (const Case c :
         {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << c.sourceHolds << c.targetHolds);
        TVehicleLoadState source;
        TVehicleLoadState target;
        if (c.sourceHolds)
            source.secondOnBoardLines.Edit().volumes.Add(7);
        if (c.targetHolds)
            target.secondOnBoardLines.Edit().volumes.Add(3);
        // Read gives a reference even when no lines are held, so the address can be taken in all
        // four cases; it is compared only where both sides hold lines.
        const CTruckOrderLines* held = &target.secondOnBoardLines.Read();

        target.CopyFrom(source);
        EXPECT_EQ(target.secondOnBoardLines.Any(), c.sourceHolds);
        ASSERT_EQ(target.secondOnBoardLines.Read().volumes.GetSize(), c.sourceHolds ? 1 : 0);
        if (c.sourceHolds && c.targetHolds)
            EXPECT_EQ(&target.secondOnBoardLines.Read(), held);
        // Adding to the target shows the copy is deep: the source would count 2 volumes instead of
        // 1 if both used the same lines.
        if (c.sourceHolds) {
            target.secondOnBoardLines.Edit().volumes.Add(1);
            EXPECT_EQ(source.secondOnBoardLines.Read().volumes.GetSize(), 1);
        }
    }
}

TEST_F(VehicleLoadStateTest, TripStartPassesKilometresOnOnlyFromATripWithoutUnloads)
{
    CTrailer trailer;
    trailer.overloadedCapacity[0] = 20000;
    trailer.overloadedCapacity[2] = 30;
    trailer.notInBulkCapacity1 = 5;
    CLorry lorry(nullptr, &trailer);
    TLoadStateSizes sizes;
    TVehicleLoadState state;
    state.Reset(sizes);

    state.tripKm = 40;
    state.customerFlags.assign(2, 1);
    state.StartTrip(&lorry, sizes);
    EXPECT_EQ(state.tripKm, 40); // no unload yet: the km go on
    EXPECT_EQ(state.capacities[0], 20000);
    EXPECT_EQ(state.capacityCopies[2], 30);
    EXPECT_EQ(state.notInBulkCapacity, 5);
    EXPECT_TRUE(state.customerFlags.empty()); // every flag reads 0 again

    // With unloads counted, the next start clears both the 40 km and the count. A null lorry is
    // accepted and leaves capacity 0, not the 20000 of the trip before.
    state.tripUnloads = 2;
    state.StartTrip(nullptr, sizes);
    EXPECT_EQ(state.tripKm, 0);
    EXPECT_EQ(state.tripUnloads, 0);
    EXPECT_EQ(state.capacities[0], 0);

    sizes.keepCustomerFlagsBetweenTrips = true;
    state.customerFlags.assign(1, 1);
    state.StartTrip(nullptr, sizes);
    EXPECT_EQ(state.customerFlags, std::vector<uint8_t>(1, 1));
}

} // namespace
