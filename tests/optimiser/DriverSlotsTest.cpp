/*
 * Checks the quarter-hour slots that record when each driver is busy: the conversion from minutes,
 * the searches for free time, the marking of a trip and the crew decisions that read the slots.
 * The plain queries run on a hand-made table. The other tests add pairs and orders to a TSlotPlan,
 * set the parameters and call Load, then put times into a row's trips and run the function under
 * test. Its results show in the driver's slots or day pairs, the sweeper's crew or the trip clock.
 */
#include "optimiser/DriverSlots.h"

#include "OptimiserFixture.h"
#include "optimiser/TrevantorGen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace driver_slots;

namespace {
CBoolTable BusyTable(std::initializer_list<int> busy)
{
    CBoolTable slots;
    // One row of 288 quarter hours is three days, from minute -1440 up to 2879, so the last slot
    // is 287.
    slots.Create(288, 1);
    for (int slot : busy)
        slots.SetBit(slot, 0);
    return slots;
}

// Pairs at the depot with sweepers on; the workspace's driver slots in place.
struct TSlotPlan
{
    // Declared first, so it is built before the gene and destroyed after it.
    COptimiserFixture fixture;
    CTrevantorGen gene;

    // Call it once the pairs, orders and other parameters are in place. Anything set on trips,
    // slots or crews comes after it, because it prepares the workspace and, with sweepers on,
    // resets the crews.
    void Load(int sweepers)
    {
        CDrivers& drivers = Resources().drivers;
        // Each driver's index becomes its position in the list; Slots uses it to find the same
        // driver in the workspace.
        for (int i = 0; i < drivers.GetSize(); ++i)
            drivers[i]->index = i;
        UserParameters().HayEscobas = sweepers;
        fixture.Finish();
        gene.Workspace().Prepare();
        gene.Workspace().LoadPlanState(1);
        if (sweepers)
            ResetSweeperCrews(gene.Workspace());
    }
    CTruckTrips& Trips(int row) { return gene.Workspace().Trips(row); }
    // The scope lives in the member below, so a second call destroys the first one and any
    // reference to it.
    TCheckScope& Scope(CTruckTrips& trips, int vehicle)
    {
        scope.emplace(gene.RuleScope(trips, vehicle));
        return *scope;
    }
    TSweeperCrew& Crew(const CTruckTrips& trips) { return CrewOf(gene.Workspace(), trips); }
    // The crew step through the gene's own vehicle start.
    bool CrewStep(int order, int homeRow, CTruckTrips& trips, int vehicle, int& decision, int code)
    {
        CGeneSteps steps{gene};
        return SweeperCrewStep(Scope(trips, vehicle), steps, *ModelContext().orders[order], homeRow,
                               decision, code);
    }
    std::optional<TCheckScope> scope;
    // Reached through the pair's driver, so pairs that share a driver share one table.
    CBoolTable& Slots(int row)
    {
        return gene.Workspace().drivers[Resources().pairs[row]->driver->index]->slots;
    }
};
} // namespace

TEST(DriverSlotsTest, SlotsOfMinutes)
{
    // Minute 0 is slot 96 because a full day of 96 quarter hours lies before it. Division rounds
    // down, not towards zero: -1441 gives -1, just outside the table.
    EXPECT_EQ(SlotOf(0), 96);
    EXPECT_EQ(SlotOf(-1440), 0);
    EXPECT_EQ(SlotOf(-1441), -1);
    EXPECT_EQ(SlotOf(14), 96);
    EXPECT_EQ(SlotStart(96), 0);
}

TEST(DriverSlotsTest, Queries)
{
    // The free runs are 0 to 9, 12 to 19 and 21 to 286.
    const CBoolTable slots = BusyTable({10, 11, 20, 287});
    struct Case
    {
        int slot;
        int nextFree;
        int freeRunStart;
    };
    // NextFreeSlot looks forward and FreeRunStart back. From busy slot 10 the next free one is 12,
    // past 11, while the run behind it reaches back to 0.
    const Case cases[] = {
        {-5, 0, -5},    // below the table
        {10, 12, 0},    // the run before the first busy slot
        {12, 12, 12},   // just after a busy slot
        {15, 15, 12},   //
        {287, 287, 21}, // every later slot busy: the last one
        {400, 400, 21}, // past the table: as its last slot
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(NextFreeSlot(slots, c.slot), c.nextFree);
        EXPECT_EQ(FreeRunStart(slots, c.slot), c.freeRunStart);
    }
    EXPECT_EQ(FreeRunStart(slots, 25), 21);
    // Both ends count: 0 to 9 stops short of busy slot 10, and 9 to 10 includes it. Ranges are cut
    // to the table, and one that ends before it begins holds nothing, even when it begins at a
    // busy slot.
    EXPECT_FALSE(AnyBusySlot(slots, 0, 9));
    EXPECT_TRUE(AnyBusySlot(slots, 9, 10));
    EXPECT_TRUE(AnyBusySlot(slots, -50, 10));
    EXPECT_FALSE(AnyBusySlot(slots, 21, 286));
    EXPECT_TRUE(AnyBusySlot(slots, 280, 1000));
    EXPECT_FALSE(AnyBusySlot(slots, 300, 400));
    EXPECT_FALSE(AnyBusySlot(slots, 20, -1));
}

TEST(DriverSlotsTest, MarkingATripStaysInsideTheTable)
{
    struct Case
    {
        const char* name;
        int start;
        int end;
        int firstBusy; // -1 none
        int lastBusy;
    };
    // The slot of the end minute is marked too: 480 to 600 gives 96 + 32 = 128 up to 96 + 40 =
    // 136. A start at 2800 falls in slot 96 + 186 = 282.
    const Case cases[] = {
        {"a day", 480, 600, 128, 136},
        {"from before the table", -2000, 0, 0, 96},
        {"running past its end", 2800, 5000, 282, 287},
        {"wholly after it", 4000, 5000, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSlotPlan plan;
        const int row = plan.fixture.AddPair();
        plan.Load(1);
        // The trip's end is taken from its clock; only the start is passed in.
        plan.Trips(row).loadState.currentTime = c.end;
        MarkDriverOccupancy(plan.Scope(plan.Trips(row), row), c.start);
        const CBoolTable& slots = plan.Slots(row);
        for (int s = 0; s < slots.GetColumns(); ++s) {
            const bool busy = c.firstBusy >= 0 && s >= c.firstBusy && s <= c.lastBusy;
            ASSERT_EQ(slots.GetBit(s, 0), busy ? 1 : 0) << s;
        }
    }
}

TEST(DriverSlotsTest, ABusyDriverIsNoCrew)
{
    TSlotPlan plan;
    const int sweeper = plan.fixture.AddPair();
    const int busy = plan.fixture.AddPair();
    const int free = plan.fixture.AddPair();
    Resources().pairs[sweeper]->GetTrailer()->sweeper = 1;
    plan.Load(1);
    // Slots 128 to 136 cover both the trip start at 500 (slot 129) and the need from 540 (slot
    // 132).
    MarkBusy(plan.Slots(busy), SlotOf(480), SlotOf(600));
    CTruckTrips& trips = plan.Trips(sweeper);
    trips.loadState.indexes[VEHICLE_TRIP_START] = 500;
    plan.Crew(trips).neededFrom = 540;

    const int freeDriver = Resources().pairs[free]->driver->index;
    // A successful search also enters the driver in the crew, which is why the same search below
    // finds nobody.
    EXPECT_EQ(FindCrewDriver(plan.Scope(trips, sweeper)), freeDriver);
    EXPECT_EQ(plan.Crew(trips).members, std::vector<int32_t>{freeDriver});
    // Nobody else is left.
    EXPECT_EQ(FindCrewDriver(plan.Scope(trips, sweeper)), -1);
}

TEST(DriverSlotsTest, ADriverBusyElsewhereStartsAfterwards)
{
    TSlotPlan plan;
    const int row = plan.fixture.AddPair();
    const int order = plan.fixture.AddOrder(10, 0, row);
    plan.Load(1);
    // Minute 700 lies in slot 142, which runs until 705, so the driver is free five minutes later
    // than the minutes alone suggest.
    MarkBusy(plan.Slots(row), SlotOf(600), SlotOf(700));
    CTruckTrips& trips = plan.Trips(row);
    trips.loadState.currentTime = 590;
    int decision = 0;
    plan.CrewStep(order, row, trips, row, decision, 0);
    // Arriving at 600 would be inside the busy time: the clock goes to its end, slot 143.
    EXPECT_EQ(trips.loadState.currentTime, 705);
}

TEST(DriverSlotsTest, ByDaysTheFirstPairDrivingADriverIsRecorded)
{
    TSlotPlan plan;
    const int row = plan.fixture.AddPair();
    const int lorry = plan.fixture.AddPair(false, true);
    UserParameters().SchedulingTime = 1;
    UserParameters().DayOff = 1;
    plan.Load(0);
    CTruckTrips& trips = plan.Trips(row);
    const CDriver& driver = *Resources().pairs[row]->driver;
    auto dayPair = [&](int day) {
        return plan.gene.Workspace().drivers[driver.index]->dayPairs[day];
    };

    trips.loadState.currentTime = 1440 + 600;
    MarkDriverOccupancy(plan.Scope(trips, row), 1440 + 480);
    // The same trips are scoped to the second pair, which has the same driver. On day 1 it comes
    // second and leaves the record alone; on day 2 it comes first and is recorded.
    MarkDriverOccupancy(plan.Scope(trips, lorry), 1440 + 480);
    trips.loadState.currentTime = 2 * 1440 + 600;
    MarkDriverOccupancy(plan.Scope(trips, lorry), 2 * 1440 + 480);
    MarkDriverOccupancy(plan.Scope(trips, row), 2 * 1440 + 480);
    EXPECT_EQ(dayPair(1), row);
    EXPECT_EQ(dayPair(2), lorry);
    EXPECT_EQ(dayPair(0), kNoDayPair);
}

TEST(DriverSlotsTest, TheWarehouseDecisionCodeChoosesTheCrewOrLetsItLeave)
{
    // A platform sweeper carrying one crew member: a joining order lets the member off at this
    // stop, a new trip restarts the crew, and the upper platform level (2) or a sweeper marked
    // as not fitting (3) makes it choose its crew again.
    struct Case
    {
        int code;
        bool expectLeaving;
        bool expectCrew;
    };
    const Case cases[] = {{0, true, true}, {1, false, false}, {2, false, true}, {3, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TSlotPlan plan;
        const int sweeper = plan.fixture.AddPair();
        const int other = plan.fixture.AddPair();
        plan.fixture.AddPair(); // a driver free to join
        const int order = plan.fixture.AddOrder(10, 0, sweeper);
        CTrailer& trailer = *Resources().pairs[sweeper]->GetTrailer();
        trailer.sweeper = 1;
        trailer.lowerDeckLength = 1000;
        plan.Load(1);
        CTruckTrips& trips = plan.Trips(sweeper);
        const int32_t member = Resources().pairs[other]->driver->index;
        // A member about to leave shows as a negative entry, which an index of 0 could not do.
        ASSERT_GT(member, 0);
        plan.Crew(trips).members = {member};
        int decision = c.code == 1 || c.code == 3 ? 1 : 0;
        plan.CrewStep(order, sweeper, trips, sweeper, decision, c.code);
        const std::vector<int32_t>& crew = plan.Crew(trips).members;
        EXPECT_EQ(!crew.empty(), c.expectCrew);
        // An empty crew has nobody leaving, so code 1 expects false here as well.
        EXPECT_EQ(std::any_of(crew.begin(), crew.end(), [](int32_t m) { return m < 0; }),
                  c.expectLeaving);
    }
}
