/*
 * Runs single travel steps, such as a leg, a night or the start of a day, on one vehicle and
 * compares the clock, costs and day counters they leave behind. A TTravelPlan joins the fixture
 * with a gene whose workspace holds that state, and Prepare must run before its vehicle is used. A
 * test then writes the starting clock or counters by hand, calls the step and reads the results
 * back from the same workspace. Pairs and parameters are program-wide and are set before the step
 * runs.
 */
#include "OptimiserFixture.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TrevantorGen.h"

#include <gtest/gtest.h>

#include <optional>

namespace {
// A gene whose workspace holds the fixture's vehicles, in cost-only mode.
struct TTravelPlan
{
    COptimiserFixture fixture;
    // Stays -1 until Prepare adds the pair; Trips() and what builds on it need a real row.
    int row = -1;
    CTrevantorGen gene;

    CTruckTrips& Trips() { return gene.Workspace().Trips(row); }
    TVehicleDay& Day() { return gene.Day(Trips()); }
    TLocationData& Place(int node)
    {
        // Each place is allocated on its own, so references already handed out stay valid when the
        // vector grows.
        places.push_back(std::make_unique<TLocationData>());
        places.back()->nodeIndex = node;
        return *places.back();
    }
    float Money() { return gene.Workspace().costTotals.Float(COST_MONEY); }
    // The rule scope as the gene's evaluation mode stands now.
    TCheckScope& Scope()
    {
        // Built afresh at each call in place of the former scope, so a reference to one is not to
        // be kept across calls.
        scope.emplace(gene.RuleScope(Trips(), row));
        return *scope;
    }
    std::optional<TCheckScope> scope;
    // Members are built in declaration order, so the gene exists before the steps are made from
    // it.
    CGeneSteps steps{gene};

    std::vector<std::unique_ptr<TLocationData>> places;
};

// Nodes are added before this call; a test that adds one afterwards has to build the distance
// table itself.
void Prepare(TTravelPlan& plan)
{
    plan.row = plan.fixture.AddPair();
    plan.fixture.Finish();
    plan.gene.Workspace().Prepare();
    plan.gene.Workspace().LoadPlanState(1);
}
} // namespace

TEST(TravelTest, WalkingParkingAndFlyingLegs)
{
    struct Case
    {
        const char* name;
        double x;            // the destination, km east of the depot
        float maxNoDrive;    // the pair's distance without driving
        float walkSpeed;     // km/h
        float distanceToFly; // -1 none
        int expectMinutes;
        float expectKm;
        // Parking is expected only where the pair has a distance without driving and the leg is
        // driven after all.
        int expectParked;   // the destination (1) or none (0)
        bool lunch = false; // a 30-minute lunch due from 600 to 650
    };
    // Walking 0.4 km at 6 km/h takes 4 minutes and counts no km. The walking limit is exclusive:
    // 0.5 km at a limit of 0.5 is driven. The fixture drives a km a minute, so 0.5 km are expected
    // as 1 minute and 0.4 km as 0.
    const Case cases[] = {
        {"walked", 0.4, 0.5f, 6.0f, -1.0f, 4, 0.0f, 0},
        {"at the limit drives and parks", 0.5, 0.5f, 6.0f, -1.0f, 1, 0.5f, 1},
        {"nobody walks at speed 0", 0.4, 0.5f, 0.0f, -1.0f, 0, 0.4f, 1},
        {"flies", 600.0, -1.0f, 5.0f, 500.0f, 90, 600.0f, 0},
        // Flying past the lunch's end, the lunch is not offered but counts as taken.
        {"flies through the lunch", 600.0, -1.0f, 5.0f, 500.0f, 90, 600.0f, 0, true},
        {"just below the fly distance drives", 499.0, -1.0f, 5.0f, 500.0f, 499, 499.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTravelPlan plan;
        const int node = plan.fixture.distances.AddNode(c.x, 0);
        Prepare(plan);
        Resources().pairs[plan.row]->maximumDistanceWithoutDriving = c.maxNoDrive;
        UserParameters().WalkSpeed = c.walkSpeed;
        UserParameters().DistanceToFly = c.distanceToFly;
        UserParameters().TimeForDistanceToFly = c.distanceToFly > 0 ? 90 : -1;
        UserParameters().MaxDrivingNoStops = 0; // the legs' own minutes, without rests
        if (c.lunch) {
            CDriver& driver = *Resources().pairs[plan.row]->driver;
            // The flight lasts from 600 to 690 and so ends after the window closes at 650.
            driver.lunchWindow = CTimeWindow(600, 650);
            driver.lunchMinutes = 30;
        }
        RebuildPlanningProblem();
        plan.Trips().loadState.currentTime = 600;

        const auto [minutes, km] = TravelTo(plan.Scope(), plan.steps, plan.Place(node));
        EXPECT_EQ(minutes, c.expectMinutes);
        EXPECT_FLOAT_EQ(km, c.expectKm);
        EXPECT_EQ(plan.Trips().loadState.currentTime, 600 + c.expectMinutes);
        EXPECT_FLOAT_EQ(plan.gene.Workspace().costTotals.Float(COST_KM), c.expectKm);
        EXPECT_EQ(plan.Day().parkedNode, c.expectParked ? node : -1);
        // A flying leg adds nothing to the driving since the last rest.
        EXPECT_EQ(plan.Day().drivingSinceRest, c.distanceToFly > 0 && c.x > 500 ? 0 : minutes);
        EXPECT_EQ(plan.Trips().loadState.indexes[VEHICLE_NODE], node);
        EXPECT_EQ(plan.Day().lunchTaken, c.lunch ? 1 : 0);
    }
}

TEST(TravelTest, ParkingTimeKmCostAndFictitiousPairs)
{
    TTravelPlan plan;
    const int node = plan.fixture.distances.AddNode(30, 40);
    Prepare(plan);
    CLorryDriver& pair = *Resources().pairs[plan.row];
    pair.GetTruck()->kmCost = 2.0f;
    pair.GetTrailer()->kmCost = 0.5f;
    pair.GetTruck()->firstAndLastKmCost = 0.1f;
    UserParameters().FactorPrimerDesplazamiento = 1.0f;
    RebuildPlanningProblem();
    TLocationData& place = plan.Place(node);
    place.parkingMinutes = 7;

    EXPECT_EQ(TravelTo(plan.Scope(), plan.steps, place).minutes, 50 + 7);
    // 50 km at 2.5, and the first leg of a vehicle that served nobody at 0.1 more.
    EXPECT_FLOAT_EQ(plan.Money(), 50 * 2.5f + 50 * 0.1f);
    // 130 in all: 125 for the truck's and trailer's km costs together and 5 for the first leg's
    // extra.
    EXPECT_FLOAT_EQ(plan.Trips().totals.vehicleCost, 50 * 2.5f + 50 * 0.1f);

    // The leg back counts twice for a fictitious pair, once with its empty km counted.
    for (int countEmpty : {0, 1}) {
        SCOPED_TRACE(countEmpty);
        pair.fictitious = 1;
        UserParameters().ContarKmEnVacioDeVirtual = countEmpty;
        RebuildPlanningProblem();
        // The totals run on from the earlier legs, so each pass compares differences.
        const float kmBefore = plan.gene.Workspace().costTotals.Float(COST_KM);
        const float moneyBefore = plan.Money();
        // The first pass returns from the node to the depot and the second goes out again, so the
        // order of the passes keeps both legs at 50 km. TravelTo returns those km once, while the
        // totals grow by 100 km in the first pass and by 50 in the second.
        const float km =
            TravelTo(plan.Scope(), plan.steps, plan.Place(countEmpty ? node : plan.fixture.depot),
                     {.noRules = true})
                .km;
        const float factor = countEmpty ? 1.0f : 2.0f;
        EXPECT_FLOAT_EQ(plan.gene.Workspace().costTotals.Float(COST_KM) - kmBefore, factor * km);
        EXPECT_FLOAT_EQ(plan.Money() - moneyBefore, factor * km * 2.5f);
    }
}

// With limits, 60 of the 600 minutes fit before 960, the next day takes 480, and 60 remain for day
// 2, which starts at 3360 after two nights. Without limits, the 540 minutes left after the first
// 60 stay in one piece on day 1, after one night.
TEST(TravelTest, LegBeyondTheDayIsCutOverChargedNights)
{
    struct Case
    {
        const char* name;
        int maxWork;
        int maxDrive;
        int expectLeg;   // minutes driven on the day of arrival
        int expectClock; // when they start
        int expectNights;
    };
    // Window 480 .. 960; the leg of 600 minutes starts at 900, 420 minutes after departure.
    const Case cases[] = {
        {"one full day covered", 480, 540, 60, 2 * 1440 + 480, 2},
        {"limits of 0 are none", 0, 0, 540, 1440 + 480, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTravelPlan plan;
        Prepare(plan);
        CDriver& driver = *Resources().pairs[plan.row]->driver;
        driver.workingWindow = CTimeWindow(480, 960);
        driver.maximumWorkingMinutes = c.maxWork;
        driver.maximumDrivingMinutes = c.maxDrive;
        driver.nightCost = 50;
        UserParameters().SchedulingTime = 1;
        RebuildPlanningProblem();
        plan.Trips().loadState.currentTime = 900;
        plan.Day().departureMinute = 480;
        // Starts above zero so that the check at the end shows the nights clearing it.
        plan.Day().drivingSinceRest = 100;

        int leg = 600;
        // The leg is changed in place to the minutes driven on the last day, and the clock is left
        // where they begin, not where they end.
        ApplyDrivingRules(plan.Scope(), plan.steps, leg, -1, nullptr);
        EXPECT_EQ(leg, c.expectLeg);
        EXPECT_EQ(plan.Trips().loadState.currentTime, c.expectClock);
        EXPECT_EQ(plan.Day().nights, c.expectNights);
        EXPECT_EQ(plan.Day().nightsOutOfHome, c.expectNights);
        EXPECT_FLOAT_EQ(plan.Money(), 50.0f * static_cast<float>(c.expectNights));
        EXPECT_EQ(plan.Day().drivingSinceRest, 0);
    }
}

// A leg that does not fit a driver's day off: the vehicle sleeps to the next working day and
// drives the whole leg then, from where it slept to the destination.
TEST(TravelTest, ALegAfterTheDriversDayOffIsTimedToItsDestination)
{
    TTravelPlan plan;
    Prepare(plan);
    const int node = plan.fixture.distances.AddNode(50, 0);
    // The node was added after Prepare, so its distances need the table built again.
    plan.fixture.distances.BuildTable();
    CDriver& driver = *Resources().pairs[plan.row]->driver;
    driver.workingWindow = CTimeWindow(480, 960);
    COptimiserFixture::AddDaysOff(driver.daysOff, 0, 0);
    UserParameters().SchedulingTime = 1;
    UserParameters().DayOff = 1;
    RebuildPlanningProblem();
    plan.Trips().loadState.currentTime = 900;
    plan.Day().departureMinute = 480;

    // Deliberately not the real 50 minutes to the node: getting 50 back shows that the leg was
    // timed anew from the depot, where the vehicle slept.
    int leg = 600;
    ApplyDrivingRules(plan.Scope(), plan.steps, leg, node, nullptr);
    EXPECT_EQ(plan.Trips().loadState.currentTime, 1440 + 480);
    EXPECT_EQ(leg, 50);
}

TEST(TravelTest, NightsAreChargedOnlyWhenAskedFor)
{
    for (bool charge : {true, false}) {
        SCOPED_TRACE(charge);
        TTravelPlan plan;
        Prepare(plan);
        CDriver& driver = *Resources().pairs[plan.row]->driver;
        driver.workingWindow = CTimeWindow(480, 960);
        driver.nightCost = 50;
        RebuildPlanningProblem();
        plan.Trips().loadState.currentTime = 1000;
        plan.Day().drivingMinutes = 300;

        // Day 3 opens at 3 * 1440 + 480 = 4800, so from 1000 the sleep lasts 3800 minutes. The
        // three nights are counted either way; the charge of 3 * 50 and the sleptOut mark depend
        // on outOfHome.
        const int slept = SleepUntilDay(plan.Scope(), plan.steps, 3, {.outOfHome = charge});
        EXPECT_EQ(slept, 3 * 1440 + 480 - 1000);
        EXPECT_EQ(plan.Day().nights, 3);
        EXPECT_FLOAT_EQ(plan.Money(), charge ? 150.0f : 0.0f);
        EXPECT_FLOAT_EQ(plan.Trips().totals.vehicleCost, charge ? 150.0f : 0.0f);
        EXPECT_EQ(plan.Day().sleptOut, charge ? 1 : 0);
        EXPECT_EQ(plan.Day().drivingMinutes, 0);
        // Waking starts a new working day, so its departure is the new clock.
        EXPECT_EQ(plan.Day().departureMinute, plan.Trips().loadState.currentTime);
    }
}

TEST(TravelTest, ShortNightsLastTheMinimumSleep)
{
    TTravelPlan plan;
    Prepare(plan);
    Resources().pairs[plan.row]->driver->workingWindow = CTimeWindow(120, 960);
    UserParameters().MinimumSleep = 540;
    // The next window opens at 1440 + 120 = 1560, only 160 minutes away, so the minimum of 540
    // decides.
    plan.Trips().loadState.currentTime = 1400;
    EXPECT_EQ(SleepUntilDay(plan.Scope(), plan.steps, 1), 540);
}

TEST(TravelTest, BreaksCountTowardsTheRest)
{
    TTravelPlan plan;
    Prepare(plan);
    UserParameters().MinMinutesToBeRest = 15;
    UserParameters().MinutesToRest = 45;
    plan.Day().drivingSinceRest = 200;

    // Breaks under 15 minutes are dropped, not saved up: the 10 here do not help to reach 45.
    CountDrivingRest(plan.Day(), 10);
    EXPECT_EQ(plan.Day().restTaken, 0) << "too short to be a rest";
    // The minimum itself is enough to count, but the driving total stays until the whole rest is
    // taken.
    CountDrivingRest(plan.Day(), 15);
    EXPECT_EQ(plan.Day().restTaken, 15);
    EXPECT_EQ(plan.Day().drivingSinceRest, 200);
    // 15 + 30 reaches the 45 needed, which clears both the rest taken and the driving since.
    CountDrivingRest(plan.Day(), 30);
    EXPECT_EQ(plan.Day().restTaken, 0);
    EXPECT_EQ(plan.Day().drivingSinceRest, 0) << "the rest is complete";
}

TEST(TravelTest, DayStartsAtTheDriversWindow)
{
    TTravelPlan plan;
    Prepare(plan);
    Resources().pairs[plan.row]->driver->workingWindow = CTimeWindow(420, 960);
    UserParameters().PuedeRetrasarSalida = 1;
    RebuildPlanningProblem();
    // The offset counts whole days, so the start is 2 * 1440 + 420 = 3300.
    plan.Day().dayOffset = 2;
    plan.Day().drivingMinutes = 99;
    StartDay(plan.Scope());
    EXPECT_EQ(plan.Trips().loadState.currentTime, 2 * 1440 + 420);
    EXPECT_EQ(plan.Day().drivingMinutes, 0);
    // With PuedeRetrasarSalida at 1 and nothing served yet, no limit is set on the slack.
    EXPECT_EQ(plan.Day().departureSlack, TVehicleDay::kUnbounded);
    EXPECT_EQ(plan.Day().departureMinute, 2 * 1440 + 420);
}
