/*
 * Checks what interrupts or ends a vehicle's day: days off of drivers and customers, nights,
 * breakfast, lunch, cleaning and trips cut short. Tests built on TDayPlan load a workspace, set
 * the clock and the day's state by hand, call a planning step and read back the clock, the day
 * record or the last stop. One test evaluates a whole sequence in both modes, and the last checks
 * the conversion of minutes to days. Times count in minutes from the start of day 0, 1440 to a
 * day.
 */
#include "OptimiserFixture.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TrevantorGen.h"
#include "optimiser/VehicleDay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace {
// Pairs at the depot, planned by days with days off, in a loaded workspace.
struct TDayPlan
{
    COptimiserFixture fixture;
    CTrevantorGen gene;

    // Pairs, drivers and orders have to be added before this call, which finishes the fixture and
    // loads the plan into the workspace. Tests that read stops pass mode 0, the detailed
    // evaluation.
    void Load(int mode = 1)
    {
        fixture.Finish();
        UserParameters().SchedulingTime = 1;
        UserParameters().DayOff = 1;
        RebuildPlanningProblem();
        CDrivers& drivers = Resources().drivers;
        // DayPair finds a driver's record in the workspace by this index, so it has to be his
        // position in the list.
        for (int i = 0; i < drivers.GetSize(); ++i)
            drivers[i]->index = i;
        gene.evaluationMode = mode;
        gene.Workspace().Prepare();
        gene.Workspace().LoadPlanState(mode);
    }
    CTruckTrips& Trips(int row) { return gene.Workspace().Trips(row); }
    TVehicleDay& Day(int row) { return gene.Day(Trips(row)); }
    CDriver& Driver(int row) { return *Resources().pairs[row]->driver; }
    // The rule scope as the gene's evaluation mode stands now.
    TCheckScope& Scope(CTruckTrips& trips, int vehicle)
    {
        // The optional keeps the scope alive after the return, but the next call replaces it, so a
        // reference kept from an earlier call must not be used.
        scope.emplace(gene.RuleScope(trips, vehicle));
        return *scope;
    }
    std::optional<TCheckScope> scope;
    CGeneSteps steps{gene};
    uint16_t DayPair(const CDriver& driver, int day)
    {
        return gene.Workspace().drivers[driver.index]->dayPairs[day];
    }
};

// A second driver for the lorry of row; the new pair's row.
int AddSecondDriver(int row)
{
    // To be called before Load, which numbers the new driver too. The lorry then belongs to two
    // rows, one for each driver.
    CDriver* driver = Resources().drivers.AddNew();
    driver->code = "second";
    driver->workingWindow = CTimeWindow(480, 1200);
    int existed = 0;
    CLorryDriver* pair = Resources().pairs.Add(Resources().pairs[row]->lorry, driver, existed);
    driver->pairRow = pair->row;
    return pair->row;
}

const CStopPoint& LastStop(CTruckTrips& trips)
{
    return *trips.GetLastTrip()->GetLastStopPoint();
}
} // namespace

// The clock stands at 5 * 1440 + 600 = 7800, within the first driver's day off. A second driver
// who works takes the lorry over: his entry for that day names the first driver's row and the
// clock stays. With both off, the clock goes to 6 * 1440 + 480 = 9120 and a day-off stop is
// recorded.
TEST(DayChangesTest, ADriverOffHandsTheLorryToItsOtherDriver)
{
    constexpr int kSaturday = 5;
    for (int otherWorks : {1, 0}) {
        SCOPED_TRACE(otherWorks);
        TDayPlan plan;
        const int row = plan.fixture.AddPair();
        const int other = AddSecondDriver(row);
        plan.Load(0);
        COptimiserFixture::AddDaysOff(plan.Driver(row).daysOff, kSaturday, kSaturday);
        if (!otherWorks)
            COptimiserFixture::AddDaysOff(plan.Driver(other).daysOff, kSaturday, kSaturday);
        CTruckTrips& trips = plan.Trips(row);
        trips.loadState.currentTime = kSaturday * 1440 + 600;

        const bool changed = DriverDayOff(plan.Scope(trips, row), plan.steps);
        if (otherWorks) {
            EXPECT_FALSE(changed);
            EXPECT_EQ(plan.DayPair(plan.Driver(other), kSaturday), row);
            EXPECT_EQ(trips.loadState.currentTime, kSaturday * 1440 + 600);
        } else {
            // Nobody drives on Saturday: the driver is back on Sunday morning.
            EXPECT_TRUE(changed);
            EXPECT_EQ(trips.loadState.currentTime, (kSaturday + 1) * 1440 + 480);
            EXPECT_EQ(LastStop(trips).type, STOP_DAY_OFF);
        }
    }
}

// The customer is closed on days 0 and 1, both bounds included, so one stop covers the wait from
// 600 to the first minute of day 2, 2880. CustomerDayOff goes no further than that midnight, while
// DayChangeForOrder from the same start carries the driver on to his morning, 2880 + 480 = 3360.
TEST(DayChangesTest, CustomerDayOffMovesTheClockAndTheDay)
{
    TDayPlan plan;
    const int row = plan.fixture.AddPair();
    const int order = plan.fixture.AddOrder(3, 4, row);
    plan.Load(0);
    const COrder& served = *ModelContext().orders[order];
    COptimiserFixture::AddDaysOff(ModelContext().orders[order]->customer.daysOff, 0, 1);
    CTruckTrips& trips = plan.Trips(row);
    trips.loadState.currentTime = 600;

    EXPECT_TRUE(CustomerDayOff(plan.Scope(trips, row), served));
    EXPECT_EQ(trips.loadState.currentTime, 2 * 1440);
    EXPECT_EQ(LastStop(trips).type, STOP_DAY_OFF_CUSTOMER);
    EXPECT_EQ(LastStop(trips).start, 600);
    EXPECT_EQ(LastStop(trips).end, 2 * 1440);
    // The clock already stands in an open day, so a repeated call must find nothing to move.
    EXPECT_FALSE(CustomerDayOff(plan.Scope(trips, row), served));

    // Before an order the day change sleeps the driver into the open day.
    trips.loadState.currentTime = 600;
    EXPECT_EQ(DayChangeForOrder(plan.Scope(trips, row), plan.steps, &served) & 1, 1);
    EXPECT_EQ(trips.loadState.currentTime, 2 * 1440 + 480);
}

// The 60-minute leg from 400 runs past breakfast at 420, and TakeLunch moves the clock by the
// meal's 20 minutes, not by the leg. The next day repeats the leg at the same time of day, 1440 +
// 400 = 1840, and the clock stays, because the breakfast already taken still counts after the
// night.
TEST(DayChangesTest, BreakfastOncePerEvaluationOverDays)
{
    TDayPlan plan;
    const int row = plan.fixture.AddPair();
    plan.Load();
    plan.Driver(row).breakfastTime = 420;
    plan.Driver(row).breakfastMinutes = 20;
    CTruckTrips& trips = plan.Trips(row);
    trips.loadState.currentTime = 400;
    int minutes = 60;
    TakeLunch(plan.Scope(trips, row), plan.steps, minutes);
    EXPECT_EQ(trips.loadState.currentTime, 420);

    SleepUntilDay(plan.Scope(trips, row), plan.steps, 1);
    trips.loadState.currentTime = 1440 + 400;
    TakeLunch(plan.Scope(trips, row), plan.steps, minutes);
    EXPECT_EQ(trips.loadState.currentTime, 1440 + 400);
}

TEST(DayChangesTest, LunchOnTheWayButNotBetweenOrdersAtOnePlace)
{
    struct Case
    {
        const char* name;
        bool samePlace;
        int clock;
        int expectTaken;
    };
    // The window is 720 to 840 and the leg takes 60 minutes. From 800 it would end at 860, past
    // the window, so lunch is eaten on the way. From 700 it ends at 760, while lunch is still
    // possible on arrival. The same place gets no lunch although its times are those of the first
    // case.
    const Case cases[] = {
        {"a leg past the lunch window", false, 800, 1},
        {"the next order at the same place", true, 800, 0},
        {"a leg that ends inside the window", false, 700, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDayPlan plan;
        const int row = plan.fixture.AddPair();
        const int first = plan.fixture.AddOrder(3, 4, row);
        const int second = plan.fixture.AddOrder(6, 8, row);
        plan.Load(0);
        CDriver& driver = plan.Driver(row);
        driver.lunchWindow = CTimeWindow(720, 840);
        driver.lunchMinutes = 30;
        const COrder& next = *ModelContext().orders[c.samePlace ? first : second];
        CTruckTrips& trips = plan.Trips(row);
        TVehicleDay& day = plan.Day(row);
        const TProblemOrder& served = PlanningProblem().Order(first);
        day.lastServed = served.place;
        day.lastServedNode = served.node;
        trips.loadState.currentTime = c.clock;

        int minutes = 60;
        EXPECT_EQ(TakeLunch(plan.Scope(trips, row), plan.steps, minutes, {.order = &next}),
                  c.expectTaken);
        // The clock moves by the 30 minutes of the meal alone; the 60 minutes of the leg are not
        // in it yet.
        EXPECT_EQ(trips.loadState.currentTime, c.clock + 30 * c.expectTaken);
        EXPECT_EQ(day.lunchTaken, c.expectTaken);
        if (c.expectTaken) {
            EXPECT_EQ(LastStop(trips).type, STOP_LUNCHING);
            EXPECT_EQ(day.restTaken, 30);
        }
    }
}

TEST(DayChangesTest, LunchPlaceChoice)
{
    // The vehicle 100 km out, the place 10 km further; 1 a minute and 1 a km.
    struct Case
    {
        float stayAwayCost;
        int expect;
    };
    // The result 1 stands for lunch away, 2 for lunch at the base. At 399 the sums are 419 against
    // 420 and away wins; at 400 they are equal and the base is taken. A cost of 0 also gives 2,
    // although 20 would be the lower sum, so it does not mean a free lunch away.
    const Case cases[] = {{10.0f, 1}, {399.0f, 1}, {400.0f, 2}, {0.0f, 2}};
    TDayPlan plan;
    const int row = plan.fixture.AddPair();
    const int here = plan.fixture.distances.AddNode(100, 0);
    const int there = plan.fixture.distances.AddNode(110, 0);
    plan.Load();
    plan.Driver(row).hourlyCost = 60.0f;
    Resources().pairs[row]->GetTruck()->kmCost = 1.0f;
    RebuildPlanningProblem();
    TLocationData place;
    place.nodeIndex = there;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stayAwayCost);
        // Away: 10 + 10 + the cost; at the base: 210 + 210.
        EXPECT_EQ(LunchPlaceChoice(here, place, row, 600, c.stayAwayCost), c.expect);
    }
}

// Cleaning adds 30 to the extra penalties and 15 minutes to the clock, 600 + 15 = 615, with a stop
// of its own. Setting the fixed start then moves the clock and the last stop to 700, and the lunch
// is noted as taken within that step without adding its 30 minutes.
TEST(DayChangesTest, CleaningAndFixedStart)
{
    TDayPlan plan;
    const int row = plan.fixture.AddPair();
    plan.Load(0);
    UserParameters().CostForCleaning = 30.0f;
    UserParameters().TimeForCleaning = 15;
    RebuildPlanningProblem();
    CTruckTrips& trips = plan.Trips(row);
    trips.loadState.currentTime = 600;
    AddStopPoint(plan.Scope(trips, row), -1, STOP_LOAD, kUnsetTime);

    ChargeCleaning(plan.Scope(trips, row));
    EXPECT_FLOAT_EQ(plan.gene.Workspace().costTotals.Float(COST_EXTRA_PENALTIES), 30.0f);
    EXPECT_EQ(trips.loadState.currentTime, 615);
    EXPECT_EQ(LastStop(trips).type, STOP_CLEANING);
    EXPECT_EQ(LastStop(trips).end, 615);

    CDriver& driver = plan.Driver(row);
    driver.lunchWindow = CTimeWindow(720, 840);
    driver.lunchMinutes = 30;
    SetClockAndStop(plan.Scope(trips, row), 700);
    EXPECT_EQ(trips.loadState.currentTime, 700);
    EXPECT_EQ(LastStop(trips).start, 700);
    EXPECT_EQ(plan.Day(row).lunchTaken, 1);
}

// Two deliveries loaded 30 km north, the first served 80 km north; the second's customer is
// closed on the first day, or its 500-minute service would end past the driver's window. Its
// trip ends, the driver sleeps, loads again and drives home after serving.
TEST(DayChangesTest, ADayEndedBeforeAnOrderEndsTheTripWhichLoadsAgainTheNextDay)
{
    struct Case
    {
        const char* name;
        int loadingProblem;
        bool closedFirstDay;
        double secondKm;
        int secondService;
        std::vector<int> expectSecondDay; // the stop types of the second day's trip
        int expectClock;
    };
    // Day 1: up at 1920, load 1950-1970, drive, serve and drive home.
    const Case cases[] = {
        {"customer closed", 2, true, 80, 10, {STOP_LOAD, STOP_DELIVERY, STOP_DEPOT}, 2110},
        {"customer closed, no warehouse", 0, true, 80, 10, {STOP_DELIVERY, STOP_DEPOT}, 2090},
        {"past the window", 2, false, 100, 500, {STOP_LOAD, STOP_DELIVERY, STOP_DEPOT}, 2640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptimiserFixture fixture;
        const int row = fixture.AddPair();
        const int warehouse = fixture.distances.AddNode(0, 30);
        std::vector<int> orders;
        for (double km : {80.0, c.secondKm}) {
            orders.push_back(fixture.AddOrder(0, km, row));
            COrder& order = *ModelContext().orders[orders.back()];
            order.wareHouse.Edit().location.nodeIndex = warehouse;
            order.wareHouse.Edit().location.serviceMinutes = 20;
        }
        ModelContext().orders[orders[1]]->customer.location.serviceMinutes = c.secondService;
        if (c.closedFirstDay)
            COptimiserFixture::AddDaysOff(ModelContext().orders[orders[1]]->customer.daysOff, 0, 0);
        fixture.Finish();
        UserParameters().SchedulingTime = 1;
        UserParameters().DayOff = 1;
        UserParameters().LoadingProblem = c.loadingProblem;
        RebuildPlanningProblem();
        // Only the driver's window limits the day.
        Resources().pairs[row]->driver->maximumWorkingMinutes = 0;
        CTrevantorGen gene;
        fixture.SetBlock(gene, row, orders);
        const float costOnly = gene.Evaluate(1);
        // Both modes must cost the same. The detailed one runs last because the trips and stops
        // checked below are read from the workspace it leaves.
        EXPECT_FLOAT_EQ(gene.Evaluate(0), costOnly);
        const CTruckTrips& trips = gene.Workspace().Trips(row);
        // Customer closed: 1970 after loading, 50 to the customer, 10 of service and 80 home make
        // 2110. Without a warehouse it is 1920 + 80 + 10 + 80 = 2090. The long service gives 1970
        // + 70 + 500 + 100 = 2640.
        EXPECT_EQ(trips.loadState.currentTime, c.expectClock);
        EXPECT_EQ(trips.loadState.numberOfTrips, 2);
        ASSERT_EQ(trips.GetTripCount(), 2);
        std::vector<int> secondDay = StopTypes(*trips.GetTrip(1));
        // The trip opens with the night it follows.
        ASSERT_FALSE(secondDay.empty());
        EXPECT_EQ(secondDay.front(), STOP_SLEEPING);
        secondDay.erase(secondDay.begin());
        EXPECT_EQ(secondDay, c.expectSecondDay);
    }
}

// The vehicle 60 km north, on its way to a delivery 80 km north, eats at the base (a lunch away
// costs 1000): the trip ends at home and, with a warehouse 30 km north to load at, the leg goes
// on from there.
TEST(DayChangesTest, ALunchAtTheBaseLoadsAgainBeforeTheLegGoesOn)
{
    struct Case
    {
        int loadingProblem;
        int expectMinutes; // of the leg on
        int expectClock;   // home at 890, loaded at 940, then 30 minutes of lunch
        bool expectLoad;
    };
    // Home is 60 minutes away, so 830 becomes 890. With the warehouse come 30 of driving, 20 of
    // loading and 30 of lunch, which makes 970 and leaves 80 - 30 = 50 minutes to the customer.
    // Without it lunch ends at 920 and the full 80 minutes lie ahead.
    const Case cases[] = {{2, 50, 970, true}, {0, 80, 920, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loadingProblem);
        TDayPlan plan;
        const int row = plan.fixture.AddPair();
        const int order = plan.fixture.AddOrder(0, 80, row);
        const int here = plan.fixture.distances.AddNode(0, 60);
        const int warehouse = plan.fixture.distances.AddNode(0, 30);
        COrder& served = *ModelContext().orders[order];
        served.wareHouse.Edit().location.nodeIndex = warehouse;
        served.wareHouse.Edit().location.serviceMinutes = 20;
        plan.Load(0);
        // Within the day: no day change comes in between.
        UserParameters().SchedulingTime = 0;
        UserParameters().LoadingProblem = c.loadingProblem;
        RebuildPlanningProblem();
        CDriver& driver = plan.Driver(row);
        driver.lunchWindow = CTimeWindow(720, 840);
        driver.lunchMinutes = 30;
        driver.lunchCost = 1000.0f;
        driver.hourlyCost = 60.0f;
        CTruckTrips& trips = plan.Trips(row);
        trips.loadState.indexes[VEHICLE_NODE] = here;
        trips.loadState.indexes[VEHICLE_TRIP_OPEN] = 1;
        trips.loadState.numberOfCustomers = 1;
        trips.loadState.currentTime = 830;

        // The leg from 60 to 80 km north would end at 830 + 20 = 850, past the lunch window's end
        // at 840. TakeLunch gets the minutes by reference and replaces them with those of the leg
        // from where the vehicle then stands.
        int minutes = 20;
        EXPECT_EQ(TakeLunch(plan.Scope(trips, row), plan.steps, minutes,
                            {.place = &served.customer.location, .order = &served}),
                  1);
        EXPECT_EQ(minutes, c.expectMinutes);
        EXPECT_EQ(trips.loadState.currentTime, c.expectClock);
        EXPECT_EQ(trips.loadState.indexes[VEHICLE_TRIP_OPEN], 1);
        const std::vector<int> types = StopTypes(*trips.GetLastTrip());
        EXPECT_EQ(std::count(types.begin(), types.end(), STOP_LOAD), c.expectLoad ? 1 : 0);
        EXPECT_EQ(types.back(), STOP_LUNCHING);
    }
}

// Every minute has its day, rounding down before the planning day, without overflow at the
// ends of the range; the unset time (a stop not timed yet) has none.
TEST(DayChangesTest, DayOfEveryMinuteAndNoDayForTheUnsetTime)
{
    // Plain integer division would put -1 in day 0 and -1441 in day -1, so the negative cases pin
    // down the rounding. The largest minute is 1491308 * 1440 + 127. At the other end, subtracting
    // 1439 before dividing would overflow, which the case kUnsetTime + 1 covers.
    const std::pair<int32_t, int32_t> cases[] = {
        {0, 0},
        {1439, 0},
        {1440, 1},
        {-1, -1},
        {-1440, -1},
        {-1441, -2},
        {std::numeric_limits<int32_t>::max(), 1491308},
        {kUnsetTime + 1, -1491309},
        {kUnsetTime, UnsetDay},
    };
    for (const auto& [minute, day] : cases)
        EXPECT_EQ(DayOf(minute), day) << minute;
}
