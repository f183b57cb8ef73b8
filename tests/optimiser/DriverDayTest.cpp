/*
 * Checks what a driver's day costs and counts: pay, penalties for passing limits, equalisation,
 * meals and nights, compulsory rests and the number of trips. The tests on TDriverPlan write a
 * day's state by hand, call one step and read the cost totals, the clock or the stops. The others
 * evaluate whole sequences, several of them in cost-only mode 1 and detailed mode 0, which have to
 * agree. Where a test changes user parameters itself, it rebuilds the planning problem before the
 * step or evaluation that depends on them.
 */
#include "optimiser/DriverDay.h"

#include "OptimiserFixture.h"
#include "optimiser/TrevantorGen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>

namespace {
// One pair whose driver earns 1 a minute (2 beyond 480 minutes), in a loaded workspace.
struct TDriverPlan
{
    COptimiserFixture fixture;
    int row = -1;
    CTrevantorGen gene;

    TDriverPlan()
    {
        row = fixture.AddPair();
        fixture.Finish();
        // The penalty tables are made linear with a factor of 1, so a penalty expected below
        // equals its minutes: 60 minutes too many cost 60.
        COptimiserFixture::SetLinearPenaltyRows(9, 1.0f);
        CDriver& driver = Driver();
        driver.hourlyCost = 60.0f;
        driver.extraHourlyCost = 120.0f;
        driver.maximumWorkingMinutes = 480;
        driver.maximumWorkingMinutesWithCuts = 600;
        gene.Workspace().Prepare();
        gene.Workspace().LoadPlanState(1);
    }
    CDriver& Driver() { return *Resources().pairs[row]->driver; }
    CTruckTrips& Trips() { return gene.Workspace().Trips(row); }
    TVehicleDay& Day() { return gene.Day(Trips()); }
    TCostTotals& Totals() { return gene.Workspace().costTotals; }
    // The rule scope as the gene's evaluation mode stands now.
    TCheckScope& Scope()
    {
        // Built anew at each call, so a test may change evaluationMode after the constructor and
        // the next scope follows it. The scope before it is gone by then.
        scope.emplace(gene.RuleScope(Trips(), row));
        return *scope;
    }
    std::optional<TCheckScope> scope;
    CGeneSteps steps{gene};
    // A day worked from start to end, on a trip that served someone.
    void Work(int start, int end)
    {
        Day().dayStart = start;
        // With 0 the trip no longer counts as one that has yet to serve somebody. The end of the
        // day has no field of its own here: it is the vehicle's clock.
        Day().freshTrip = 0;
        Trips().loadState.currentTime = end;
    }
};
} // namespace

TEST(DriverDayTest, DayCosts)
{
    struct Case
    {
        const char* name;
        int workMinutes;
        int trips;           // of the vehicle; at most 2 allowed
        int resourceAsFloor; // "UsarCosteForResourceUsedComoMinimo"
        float expectMoney;   // pay, then the resource cost of 500
        float expectWorkPenalty;
        float expectExtraPenalties; // trips beyond the limit at 100 each
    };
    // The first 480 minutes are paid at 1 and those beyond at 2, so 540 minutes earn 480 + 60 * 2
    // = 600. Normally the resource cost of 500 is added to the pay. As a floor it replaces a lower
    // pay, 300 becoming 500, and leaves a higher one alone, 600 staying 600. Four trips are two
    // over the limit and cost 2 * 100.
    const Case cases[] = {
        {"exactly the working limit", 480, 1, 0, 480.0f + 500.0f, 0.0f, 0.0f},
        {"an hour beyond it", 540, 1, 0, 480.0f + 120.0f + 500.0f, 60.0f, 0.0f},
        {"two trips beyond the limit", 300, 4, 0, 300.0f + 500.0f, 0.0f, 200.0f},
        {"resource cost raises the vehicle cost", 300, 1, 1, 500.0f, 0.0f, 0.0f},
        {"resource cost below the vehicle cost", 540, 1, 1, 600.0f, 60.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDriverPlan plan;
        plan.Driver().maximumTrips = 2;
        UserParameters().CastigoMaxViajes = 100;
        UserParameters().UsarCosteForResourceUsedComoMinimo = c.resourceAsFloor;
        RebuildPlanningProblem();
        Resources().pairs[plan.row]->costForResourceUsed = 500.0f;
        plan.Trips().loadState.numberOfTrips = c.trips;
        plan.Trips().loadState.numberOfCustomers = 1;
        plan.Work(480, 480 + c.workMinutes);

        CloseVehicleDay(plan.Scope(), false);
        EXPECT_FLOAT_EQ(plan.Totals().Float(COST_MONEY), c.expectMoney);
        // There is a single vehicle, so its own cost and the money total of the plan have to be
        // the same.
        EXPECT_FLOAT_EQ(plan.Trips().totals.vehicleCost, c.expectMoney);
        EXPECT_FLOAT_EQ(plan.Totals().Float(COST_EXTRA_WORKING_PENALTY), c.expectWorkPenalty);
        EXPECT_EQ(plan.Totals().Int(COST_WORKING_MINUTES), c.workMinutes);
        EXPECT_FLOAT_EQ(plan.Totals().Float(COST_EXTRA_PENALTIES), c.expectExtraPenalties);
        // The driver's cost holds his pay only.
        const float pay = c.workMinutes <= 480 ? c.workMinutes : 480.0f + 2 * (c.workMinutes - 480);
        EXPECT_FLOAT_EQ(plan.Trips().loadState.driverCost, pay);
    }
}

// From 480 to 960 are 480 minutes. The breaks of 30 + 45 = 75 are cut to 40 and then raised to the
// 45 of the lunch, which leaves 435 of work. The window ends at 900, 60 minutes before the clock,
// and 330 minutes of driving pass the limit of 300 by 30. ComputeWorkingTimes yields these figures
// and DriverDayCosts then charges them.
TEST(DriverDayTest, LimitsPastTheWindowAndBreaks)
{
    TDriverPlan plan;
    CDriver& driver = plan.Driver();
    driver.workingWindow = CTimeWindow(480, 900);
    driver.maximumWorkingMinutes = 0; // no limit
    driver.maximumDrivingMinutes = 300;
    driver.maximumMinutesToConsiderRest = 40;
    driver.lunchMinutes = 45;
    plan.Day().drivingMinutes = 330;
    plan.Day().breakMinutes = 30;
    // Without this mark the 45 minutes of lunch would not be among the breaks.
    plan.Day().lunchTaken = 1;
    plan.Work(480, 960);
    RebuildPlanningProblem();

    const TWorkingTimes times = ComputeWorkingTimes(plan.Scope());
    // Breaks 30 + 45 are capped at 40 but never below the lunch.
    EXPECT_EQ(times.breaks, 45);
    EXPECT_EQ(times.work, 480 - 45);
    EXPECT_EQ(times.pastEnd, 60);
    EXPECT_EQ(times.extraDriving, 30);
    EXPECT_LE(times.extraWork, 0);

    DriverDayCosts(plan.Scope(), EDayClose::Final);
    EXPECT_EQ(plan.Totals().Int(COST_EXTRA_WORKING_END), 60);
    EXPECT_EQ(plan.Totals().Int(COST_EXTRA_DRIVING_MINUTES), 30);
    EXPECT_FLOAT_EQ(plan.Totals().Float(COST_EXTRA_DRIVING_PENALTY), 30.0f);
    // Without a working limit every minute is paid at the hourly cost.
    EXPECT_FLOAT_EQ(plan.Totals().Float(COST_MONEY), 435.0f);
}

// Ending on day 3 is two days after the second day, day 1, and costs 2 * 960 = 1920. Ending on day
// 0 is a day early; the charge stops at 0 there instead of turning into a credit of 960.
TEST(DriverDayTest, LaterDaysAreChargedAndAnEarlyEndEarnsNothing)
{
    struct Case
    {
        int endDay;
        float expect; // (1440 - 480) per day after the second
    };
    const Case cases[] = {{0, 0.0f}, {1, 0.0f}, {3, 2 * 960.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endDay);
        TDriverPlan plan;
        UserParameters().SchedulingTime = 1;
        UserParameters().WorkingFactor = 1;
        RebuildPlanningProblem();
        Resources().pairs[plan.row]->availableDays = 7;
        plan.Work(c.endDay * 1440 + 480, c.endDay * 1440 + 600);
        DriverDayCosts(plan.Scope(), EDayClose::Final);
        EXPECT_FLOAT_EQ(plan.Totals().Float(COST_EXTRA_PENALTIES), c.expect);
    }
}

// With no references in the group, just the table row for the 300 minutes is charged. With one,
// the differences from the group's averages are added. They divide by 2 because the one
// accumulated day is joined by the day being closed, and 300 is the money as well as the minutes,
// since a minute is paid at 1.
TEST(DriverDayTest, EqualisationNeedsTheReferenceAverages)
{
    for (int references : {0, 1}) {
        SCOPED_TRACE(references);
        TDriverPlan plan;
        UserParameters().EqualizeAcumulatedHours = 1;
        UserParameters().EqualizeAcumulatedCost = 1;
        RebuildPlanningProblem();
        CDriver& driver = plan.Driver();
        driver.equalWorkTable = 5;
        driver.equalGroupCount = references;
        driver.equalGroupWorkingMinutesPerDay = 400.0f;
        driver.equalGroupCostPerDay = 0.0f;
        driver.accumulatedDays = 1;
        driver.accumulatedWorkingMinutes = 400;
        plan.Work(480, 780);
        DriverDayCosts(plan.Scope(), EDayClose::Final);
        // Row 5 of the 300 minutes worked, then |400 - (400 + 300) / 2| and 100 x |0 - 300 / 2|.
        const float expect = references ? 300.0f + 50.0f + 15000.0f : 300.0f;
        EXPECT_FLOAT_EQ(plan.Totals().Float(COST_EQUALISATION), expect);
    }
}

TEST(DriverDayTest, MealsAndNights)
{
    struct Case
    {
        const char* name;
        int start;
        int end;
        int breakStart; // -1 none
        int breakEnd;
        float expectMoney; // lunch 10, night 100
    };
    // The lunch is paid if the day covers the whole gap from 780 to 840: ending at 830 is too
    // early, and a break from 770 to 850 takes the gap out. The night gap runs over midnight, from
    // 1320 to 360. A day from 300 to 1400 touches it at both ends and pays two nights, while one
    // from 480 touches it in the evening alone.
    const Case cases[] = {
        {"lunch gap spanned", 480, 1000, -1, -1, 10.0f},
        {"lunch gap inside the break", 480, 1000, 770, 850, 0.0f},
        {"day ends inside the gap", 480, 830, -1, -1, 0.0f},
        {"two nights", 300, 1400, -1, -1, 10.0f + 200.0f},
        {"one night at the end", 480, 1400, -1, -1, 10.0f + 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDriverPlan plan;
        CUserParameters& p = UserParameters();
        p.LunchGapStart = 780;
        p.LunchGapEnd = 840;
        p.NightGapStart = 1320;
        p.NightGapEnd = 360;
        RebuildPlanningProblem();
        plan.Driver().lunchCost = 10.0f;
        plan.Driver().nightCost = 100.0f;
        plan.Trips().loadState.numberOfCustomers = 1;
        plan.Work(c.start, c.end);
        if (c.breakStart >= 0) {
            plan.Day().breakStart = c.breakStart;
            plan.Day().breakEnd = c.breakEnd;
        }
        MealAndNightCosts(plan.Scope(), false);
        EXPECT_FLOAT_EQ(plan.Totals().Float(COST_MONEY), c.expectMoney);
        EXPECT_FLOAT_EQ(plan.Trips().loadState.driverCost, c.expectMoney);
    }
}

// The day starts and ends at 480, so distance, deliveries and working time are all zero. A ratio
// divided by them regardless would be infinite or not a number, and neither compares equal to 0.
TEST(DriverDayTest, SummaryRatiosWithNothingDrivenAreZero)
{
    TDriverPlan plan;
    plan.gene.evaluationMode = 0;
    plan.Work(480, 480);
    CloseVehicleDay(plan.Scope(), false);
    const TTripTotals& summary = plan.Trips().totals;
    for (float ratio : {summary.averageSpeed, summary.kmPerDelivery, summary.customersPerTrip,
                        summary.quantity1PerKm, summary.quantity1PerWorkingTime,
                        summary.emptyKmPercent, summary.efficiencyPercent})
        EXPECT_EQ(ratio, 0.0f);
}

TEST(DriverDayTest, LongLegGetsItsCompulsoryRest)
{
    struct Case
    {
        const char* name;
        int drivenBefore;
        int restTaken;
        int expectRest;
        int expectRestAt; // minutes into the leg
    };
    // The leg takes 300 minutes and at most 270 may be driven without a rest of 45. After 100
    // minutes the limit is reached 170 into the leg, and 15 minutes already rested leave 45 - 15 =
    // 30. A full 45 rested before makes the 100 minutes count no more, so the rest falls at 270
    // again, as for a fresh driver.
    const Case cases[] = {
        {"a fresh driver rests at 270", 0, 0, 45, 270},
        {"part of the rest already taken", 100, 15, 30, 170},
        {"a rest completed earlier restarts the count", 100, 45, 45, 270},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDriverPlan plan;
        const int node = plan.fixture.distances.AddNode(300, 0);
        UserParameters().MaxDrivingNoStops = 270;
        UserParameters().MinutesToRest = 45;
        RebuildPlanningProblem();
        // The detailed mode is needed because the test reads the recorded stops. It has to be set
        // before Scope() is called.
        plan.gene.evaluationMode = 0;
        plan.Day().drivingSinceRest = c.drivenBefore;
        plan.Day().restTaken = c.restTaken;
        plan.Trips().loadState.currentTime = 600;
        TLocationData place;
        place.nodeIndex = node;

        const int minutes = TravelTo(plan.Scope(), plan.steps, place, {.noRules = true}).minutes;
        EXPECT_EQ(minutes, 300 + c.expectRest);
        EXPECT_EQ(plan.Trips().loadState.currentTime, 600 + 300 + c.expectRest);
        // The rest stop comes before the arrival's.
        const std::vector<CStopPoint>& stops = plan.Trips().GetLastTrip()->stops;
        ASSERT_GE(stops.size(), 2u);
        const CStopPoint& rest = stops[stops.size() - 2];
        EXPECT_EQ(rest.type, STOP_DRIVING_REST);
        EXPECT_EQ(rest.start, 600 + c.expectRestAt);
        EXPECT_EQ(rest.end, 600 + c.expectRestAt + c.expectRest);
        EXPECT_EQ(stops.back().start, 600 + 300 + c.expectRest);
        // The count restarts at the rest and holds what is driven after it: 300 - 270 = 30, or 300
        // - 170 = 130 in the second case.
        EXPECT_EQ(plan.Day().drivingSinceRest, 300 - c.expectRestAt);
    }
}

// A truck with mustRest at 0 gets no rest: nothing is inserted and the leg keeps its 300 minutes.
// The driving count goes on all the same and takes in the whole leg.
TEST(DriverDayTest, NoRestForATruckThatNeedsNone)
{
    TDriverPlan plan;
    Resources().pairs[plan.row]->GetTruck()->mustRest = 0;
    // The problem holds what its pairs' trucks ask.
    RebuildPlanningProblem();
    int minutes = 300;
    EXPECT_EQ(InsertRest(plan.Scope(), minutes, false), 0);
    EXPECT_EQ(minutes, 300);
    EXPECT_EQ(plan.Day().drivingSinceRest, 300);
}

// The legs to the two lines add 100 + 10 = 110 minutes. After 200 minutes of driving that makes
// 310, over the limit of 270, so the rest of 45 is taken beforehand and the clock goes from 600 to
// 645. After 100 it makes 210 and none is needed. A customer who opens at 1000 leaves enough
// waiting time, so no separate rest is inserted.
TEST(DriverDayTest, RestBeforeAnOrderOfLineCustomers)
{
    struct Case
    {
        const char* name;
        int drivenBefore;
        int windowStart; // of the order's customer; -1 none
        int expectRest;
    };
    // The lines' customers are 100 minutes away from the depot and 10 apart.
    const Case cases[] = {
        {"the legs reach the driving limit", 200, -1, 45},
        {"they stay below it", 100, -1, 0},
        {"the customer opens after the rest anyway", 200, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDriverPlan plan;
        const int order = plan.fixture.AddOrder(100, 0, plan.row);
        COrder& served = *ModelContext().orders[order];
        for (double x : {100.0, 110.0}) {
            auto line = std::make_unique<COrderLine>();
            line->customer.location.nodeIndex = plan.fixture.distances.AddNode(x, 0);
            // The order takes ownership of the line, so the pointer must not be used after this.
            served.lines.InsertLine(std::move(line));
        }
        if (c.windowStart >= 0)
            served.customer.location.openingHours.InsertWindow(c.windowStart, c.windowStart + 60);
        UserParameters().CustomerInOrderLines = 1;
        UserParameters().MaxDrivingNoStops = 270;
        UserParameters().MinutesToRest = 45;
        RebuildPlanningProblem();
        plan.Day().drivingSinceRest = c.drivenBefore;
        plan.Trips().loadState.currentTime = 600;

        RestBeforeLineCustomers(plan.Scope(), served);
        EXPECT_EQ(plan.Trips().loadState.currentTime, 600 + c.expectRest);
        if (c.expectRest) {
            // The rest comes before the legs and their driving is not added here, so the count is
            // 0 afterwards and not 110.
            EXPECT_EQ(plan.Day().drivingSinceRest, 0);
        }
    }
}

TEST(DriverDayTest, UnlimitedDrivingByDaysEvaluates)
{
    COptimiserFixture fixture;
    fixture.BuildRandom(12, 3, 400.0);
    fixture.EnableDriverRules();
    // A maximum of 0 means no limit. Read as a real limit, it would turn all driving into extra
    // minutes, which the last check of this test excludes.
    for (CLorryDriver* pair : Resources().pairs)
        pair->driver->maximumDrivingMinutes = 0;
    RebuildPlanningProblem();
    CTrevantorGen gene;
    std::vector<unsigned short> items;
    // One item for each pair and each of the 12 orders, in ascending order and without repeats.
    for (int i = 0; i < fixture.PairCount() + 12; ++i)
        items.push_back(static_cast<unsigned short>(i));
    gene.SetItems(items.data(), static_cast<int>(items.size()));
    const float cost = gene.Evaluate(1);
    EXPECT_TRUE(std::isfinite(cost));
    EXPECT_EQ(gene.Workspace().costTotals.Int(COST_EXTRA_DRIVING_MINUTES), 0);
}

// The accumulated hours are equalised on the minutes of the evaluation at hand: evaluating the
// same sequence again in the same workspace costs the same, and so does the detail evaluation.
TEST(DriverDayTest, EqualisedHoursCostTheSameAtEveryEvaluation)
{
    COptimiserFixture fixture;
    fixture.BuildRandom(40, 5, 300.0);
    fixture.EnableDriverRules();
    UserParameters().EqualizeHours = 1;
    RebuildPlanningProblem();
    CTrevantorGen gene;
    std::vector<unsigned short> items;
    for (int i = 0; i < fixture.PairCount() + 40; ++i)
        items.push_back(static_cast<unsigned short>(i));
    gene.SetItems(items.data(), static_cast<int>(items.size()));
    const float first = gene.Evaluate(1);
    const float equalisation = gene.Workspace().costTotals.Float(COST_EQUALISATION);
    EXPECT_GT(equalisation, 0.0f);
    for (int again = 0; again < 3; ++again) {
        // Compared exactly, not within a tolerance: minutes left over in the workspace from the
        // evaluation before would change the equalisation and show up here. The check above that
        // it is greater than 0 makes sure the rule is at work at all.
        EXPECT_EQ(gene.Evaluate(1), first);
        EXPECT_EQ(gene.Workspace().costTotals.Float(COST_EQUALISATION), equalisation);
    }
    EXPECT_EQ(gene.Evaluate(0), first);
}

TEST(DriverDayTest, DetailAndCostOnlyAgreeOverSeveralDays)
{
    COptimiserFixture fixture;
    fixture.BuildRandom(40, 5, 300.0);
    fixture.EnableDriverRules();
    CTrevantorGen gene;
    std::vector<unsigned short> items;
    for (int i = 0; i < fixture.PairCount() + 40; ++i)
        items.push_back(static_cast<unsigned short>(i));
    gene.SetItems(items.data(), static_cast<int>(items.size()));
    const float costOnly = gene.Evaluate(1);
    // A copy, because the detailed evaluation that follows overwrites the totals in the workspace.
    const TCostTotals costOnlyTotals = gene.Workspace().costTotals;
    const float detail = gene.Evaluate(0);
    EXPECT_FLOAT_EQ(detail, costOnly);
    EXPECT_EQ(gene.Workspace().costTotals, costOnlyTotals);
    // The plan runs over several days and the rules charged something.
    int lastClock = 0;
    for (int row = 0; row < fixture.PairCount(); ++row)
        lastClock = std::max(lastClock, gene.Workspace().Trips(row).loadState.currentTime);
    // Without these checks the two modes could agree simply because the plan fitted into one day
    // and no rule applied.
    EXPECT_GE(lastClock, 2 * 1440);
    EXPECT_GT(gene.Workspace().costTotals.Float(COST_EQUALISATION), 0.0f);
    // Rests, lunches and a customer's day off took place (the day ends before the driver's).
    std::map<int, int> stopTypes;
    for (int row = 0; row < fixture.PairCount(); ++row) {
        const CTruckTrips& trips = gene.Workspace().Trips(row);
        for (int t = 0; t < trips.GetTripCount(); ++t)
            for (const CStopPoint& stop : trips.GetTrip(t)->stops)
                ++stopTypes[stop.type];
    }
    // A type that never occurred reads as 0 from the map and fails. The stops come from the
    // detailed evaluation, which ran last.
    for (int type : {STOP_DRIVING_REST, STOP_LUNCHING, STOP_DAY_OFF_CUSTOMER})
        EXPECT_GT(stopTypes[type], 0) << type;
}

TEST(DriverDayTest, TripsAreCountedAlikeInBothModes)
{
    // Three blocks of one driver: three trips, one beyond the limit of two.
    COptimiserFixture fixture;
    const int row = fixture.AddPair();
    std::vector<unsigned short> items;
    for (int i = 0; i < 3; ++i) {
        // Naming the row again before each order starts another block for the same driver, and
        // each block becomes a trip of its own. Three trips against a limit of two cost 1 * 100.
        items.push_back(static_cast<unsigned short>(row));
        items.push_back(fixture.OrderItem(fixture.AddOrder(10.0 * (i + 1), 0, row)));
    }
    fixture.Finish();
    Resources().pairs[row]->driver->maximumTrips = 2;
    UserParameters().CastigoMaxViajes = 100;
    RebuildPlanningProblem();
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        CTrevantorGen gene;
        gene.SetItems(items.data(), static_cast<int>(items.size()));
        gene.Evaluate(mode);
        EXPECT_EQ(gene.Workspace().Trips(row).loadState.numberOfTrips, 3);
        EXPECT_FLOAT_EQ(gene.Workspace().costTotals.Float(COST_EXTRA_PENALTIES), 100.0f);
    }
}

TEST(DriverDayTest, AnEmptyLastTripIsUndoneAtTheFinalClose)
{
    // The driver serves one order on his lorry, then takes a lorry without driver and serves
    // nothing on it: the day ends as if the change never happened, with the way home driven.
    struct Case
    {
        const char* name;
        bool trailingChange; // the gene ends with the driverless lorry
        int serveOrder;      // the driver serves the order at all
        int expectTrips;
    };
    // With the order served, the clock ends at 610 after 130 minutes of work, whether or not the
    // change follows. If the change to the spare lorry stayed in, its 30 minutes would show in the
    // clock and the empty trip in the count. With nothing served the driver never leaves: clock
    // 480, no trips, no minutes.
    const Case cases[] = {
        {"one trip", false, 1, 1},
        {"one trip and a change to nothing", true, 1, 1},
        {"nothing served", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptimiserFixture fixture;
        const int row = fixture.AddPair();
        const int spare = fixture.AddPair(false, true);
        const int order = fixture.AddOrder(60.0, 0.0, row);
        fixture.Finish();
        UserParameters().TimeForChangeVehicle = 30;
        RebuildPlanningProblem();
        std::vector<unsigned short> items{static_cast<unsigned short>(row)};
        if (c.serveOrder)
            items.push_back(fixture.OrderItem(order));
        if (c.trailingChange)
            items.push_back(static_cast<unsigned short>(spare));
        for (int mode : {1, 0}) {
            SCOPED_TRACE(mode);
            CTrevantorGen gene;
            gene.SetItems(items.data(), static_cast<int>(items.size()));
            gene.Evaluate(mode);
            // Read from the driver's own row, not the spare lorry's, because the day has to end on
            // the vehicle that served the order.
            const TVehicleLoadState& state = gene.Workspace().Trips(row).loadState;
            // Out 60, served 10, back 60 from the driver's start at 480.
            EXPECT_EQ(state.currentTime, c.serveOrder ? 480 + 60 + 10 + 60 : 480);
            EXPECT_EQ(state.numberOfTrips, c.expectTrips);
            EXPECT_EQ(gene.Workspace().costTotals.Int(COST_WORKING_MINUTES),
                      c.serveOrder ? 130 : 0);
        }
    }
}

TEST(DriverDayTest, TheSummaryWeighsWhatTheTripsMoved)
{
    COptimiserFixture fixture;
    const int row = fixture.AddPair();
    const int order = fixture.AddOrder(60.0, 0.0, row, 20.0f);
    ModelContext().orders[order]->lines.header.totalVolume = 5.0f;
    fixture.Finish();
    UserParameters().QuantitiesControl = 1;
    RebuildPlanningProblem();
    CTrevantorGen gene;
    fixture.SetBlock(gene, row, {order});
    // Evaluated twice: the second starts from the plan again, not from the first's totals.
    for (int run = 0; run < 2; ++run) {
        // The order weighs 20 and measures 5 in volume, and the vehicle drives 60 km out and 60
        // back. Amounts carried over from the first run would make the second show 40 and 10.
        gene.Evaluate(0);
        const TTripTotals& summary = gene.Workspace().Trips(row).totals;
        EXPECT_FLOAT_EQ(summary.quantity1Trips, 20.0f);
        EXPECT_FLOAT_EQ(summary.quantity2Trips, 5.0f);
        // 120 km driven in 130 working minutes.
        EXPECT_FLOAT_EQ(summary.quantity1PerKm, 20.0f / 120.0f);
        EXPECT_FLOAT_EQ(summary.quantity2PerWorkingTime, 5.0f / 130.0f);
    }
}
