/*
 * Checks what the optimiser does with the time between reaching a customer and being allowed to
 * serve him: waiting, lunching, sleeping, going back to the base, leaving later or paying for
 * early or late service. Orders and drivers are prepared before Finish, and parameters take effect
 * through a following RebuildPlanningProblem. Some tests evaluate a whole gene and compare its
 * stops and costs. Others evaluate only to fill the workspace, then overwrite the clock and call
 * WaitForWindow or WaitForWindowDays directly, so that one waiting step is seen alone.
 */
#include "OptimiserFixture.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TrevantorGen.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Returns a pointer into the trip's own stop vector, or null when no stop has the type. The
// pointer must not be kept across another evaluation of the gene, which may rebuild the stops.
const CStopPoint* FirstOfType(const CTrip& trip, int type)
{
    for (const CStopPoint& stop : trip.stops)
        if (stop.type == type)
            return &stop;
    return nullptr;
}
} // namespace

// GoogleTest builds a new object for each test, but the cases looped over inside one test share
// its fixture. Those loops therefore call fixture.Clear() before they build the next case.
class WaitTest : public ::testing::Test
{
  protected:
    // Planned by days, an order 50 minutes away whose customer opens 480-600 from day 1 on.
    int AddOrderOpeningTomorrow(int row)
    {
        // The helper calls Finish itself, so the pair and its driver must be set up before it is
        // called. Parameters that a caller changes afterwards need another RebuildPlanningProblem.
        // On the running clock the first opening is minute 1440 + 480 = 1920.
        const int order = fixture.AddOrder(30, 40, row);
        CTimeTable& table = OrderAt(order).customer.location.openingHours;
        table.InsertWindow(480, 600);
        table.firstDay = 1;
        fixture.Finish();
        UserParameters().SchedulingTime = 1;
        RebuildPlanningProblem();
        return order;
    }

    COptimiserFixture fixture;
};

// The day starts at 480 and the customer is 50 minutes away: every case arrives at 530.
TEST_F(WaitTest, HowAWaitBeforeTheWindowIsSpent)
{
    // With an opening at 650 the wait is 120 minutes. It is waited out, shared with a 60-minute
    // lunch, or avoided by leaving at 480 + 120 = 600. With an opening at 570 the wait is only 40
    // minutes, so a lunch from 530 to 590 replaces it and the service starts 20 minutes after the
    // opening. A vehicle that never waits serves at 530, 20 minutes before 550, and keeps its
    // departure at 480 although it could be moved.
    struct Case
    {
        const char* name;
        int mayDelayDeparture;
        int neverWait;
        CTimeWindow lunch; // the driver's; 60 minutes
        int opening;
        int expectServiceStart;
        int expectDeparture;
        std::vector<int> expectTypes;
        float expectLateness;
    };
    // A default window stands for a driver with no lunch to place; lunchMinutes stays 60 in these
    // cases too, so the window alone makes the difference.
    const CTimeWindow noLunch;
    const Case cases[] = {
        {"plain wait",
         0,
         0,
         noLunch,
         650,
         650,
         480,
         {STOP_DEPOT, STOP_WAITING_FOR_OPEN, STOP_DELIVERY, STOP_DEPOT},
         0},
        {"lunch inside a 120-minute wait",
         0,
         0,
         {560, 700},
         650,
         650,
         480,
         {STOP_DEPOT, STOP_WAITING_FOR_OPEN, STOP_LUNCHING, STOP_DELIVERY, STOP_DEPOT},
         0},
        {"a wait shorter than lunch is the lunch",
         0,
         0,
         {500, 700},
         570,
         590,
         480,
         {STOP_DEPOT, STOP_LUNCHING, STOP_DELIVERY, STOP_DEPOT},
         0},
        {"the departure moves instead",
         1,
         0,
         noLunch,
         650,
         650,
         600,
         {STOP_DEPOT, STOP_DELIVERY, STOP_DEPOT},
         0},
        // Early service is charged at the order's row times priority 1 + 1.
        {"never waiting serves at once",
         1,
         1,
         noLunch,
         550,
         530,
         480,
         {STOP_DEPOT, STOP_DELIVERY, STOP_DEPOT},
         2 * 20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.Clear();
        COptimiserFixture::SetLinearPenaltyRows(1, 1.0f);
        const int row = fixture.AddPair();
        CDriver& driver = *Resources().pairs[row]->driver;
        driver.lunchWindow = c.lunch;
        driver.lunchMinutes = 60;
        const int order = fixture.AddOrder(30, 40, row);
        OrderAt(order).plan.priority = 1;
        OrderAt(order).plan.penaltyEarlyService = 1;
        OrderAt(order).customer.location.openingHours.InsertWindow(c.opening, 900);
        fixture.Finish();
        // Both parameters are global and are written in each case, so no value is left over from
        // the case before.
        UserParameters().PuedeRetrasarSalida = c.mayDelayDeparture;
        UserParameters().NoEsperarNunca = c.neverWait;
        RebuildPlanningProblem();
        CTrevantorGen gene;
        fixture.SetBlock(gene, row, {order});
        RebuildPlanningProblem();
        const float costOnly = gene.Evaluate(1);
        // Read before the second evaluation. Early service is booked under the lateness total as
        // well: 20 minutes at 1 per minute, times 1 + 1 for the priority, give 40.
        const float lateness = gene.Workspace().costTotals.Float(COST_LATENESS_PENALTY);
        EXPECT_FLOAT_EQ(gene.Evaluate(0), costOnly);
        CTruckTrips& trips = gene.Workspace().Trips(row);
        const CTrip& trip = *trips.GetTrip(0);
        EXPECT_EQ(StopTypes(trip), c.expectTypes);
        ASSERT_NE(FirstOfType(trip, STOP_DELIVERY), nullptr);
        EXPECT_EQ(FirstOfType(trip, STOP_DELIVERY)->start, c.expectServiceStart);
        EXPECT_EQ(trip.stops.front().start, c.expectDeparture);
        EXPECT_FLOAT_EQ(lateness, c.expectLateness);
        // Only two of the cases have a lunch stop. Whether one is present was already settled by
        // the comparison of the types, so here only its length is checked.
        if (const CStopPoint* lunch = FirstOfType(trip, STOP_LUNCHING)) {
            EXPECT_EQ(lunch->end - lunch->start, 60);
        }
    }
}

// The second customer alone would let the departure move by the full 100 minutes of waiting. The
// first customer allows only 560 - 530 = 30, so the departure moves from 480 to 510 and the
// remaining 70 minutes are waited out from 620 to 690.
TEST_F(WaitTest, TheDepartureMovesOnlyAsFarAsTheEarlierStopsAllow)
{
    const int row = fixture.AddPair();
    // The first customer's window closes 30 minutes after the arrival at 530; the second
    // (arrival 590) opens 100 minutes late.
    const int first = fixture.AddOrder(30, 40, row);
    const int second = fixture.AddOrder(60, 80, row);
    // A service that starts exactly at the closing minute is still in time: the expected start of
    // the first delivery is 560 itself.
    OrderAt(first).customer.location.openingHours.InsertWindow(0, 560);
    OrderAt(second).customer.location.openingHours.InsertWindow(690, 900);
    fixture.Finish();
    UserParameters().PuedeRetrasarSalida = 1;
    RebuildPlanningProblem();
    CTrevantorGen gene;
    fixture.SetBlock(gene, row, {first, second});
    gene.Evaluate(0);
    const CTrip& trip = *gene.Workspace().Trips(row).GetTrip(0);
    EXPECT_EQ(StopTypes(trip), (std::vector<int>{STOP_DEPOT, STOP_DELIVERY, STOP_WAITING_FOR_OPEN,
                                                 STOP_DELIVERY, STOP_DEPOT}));
    EXPECT_EQ(trip.stops[0].start, 510);
    EXPECT_EQ(trip.stops[1].start, 560);
    EXPECT_EQ(trip.stops[2].start, 620);
    EXPECT_EQ(trip.stops[2].end, 690);
    EXPECT_EQ(trip.stops[3].start, 690);
}

TEST_F(WaitTest, ARefusedLunchLeavesAPlainWait)
{
    // The lunch window of 560 to 700 and the length of 60 would fit into the wait from 540 to 660.
    // Only the shared place speaks against a lunch there.
    const int row = fixture.AddPair();
    CDriver& driver = *Resources().pairs[row]->driver;
    driver.lunchWindow = CTimeWindow(560, 700);
    driver.lunchMinutes = 60;
    // Two orders at one place: no lunch between them; the second opens 120 minutes after the
    // first is served (530 + 10).
    const int first = fixture.AddOrder(30, 40, row);
    const int second = fixture.AddOrder(30, 40, row);
    TLocationData& place = OrderAt(second).customer.location;
    // The location is copied before either window is inserted, so that each order then gets its
    // own opening hours. Copying later would give the second order the first one's window and lose
    // the 660.
    place = OrderAt(first).customer.location;
    place.openingHours.InsertWindow(660, 900);
    OrderAt(first).customer.location.openingHours.InsertWindow(0, 900);
    // Both orders carry the same id as well as the same position, so they count as one place.
    place.id = OrderAt(first).customer.location.id = "SHOP";
    fixture.Finish();
    UserParameters().PuedeRetrasarSalida = 0;
    RebuildPlanningProblem();
    CTrevantorGen gene;
    fixture.SetBlock(gene, row, {first, second});
    gene.Evaluate(0);
    const CTrip& trip = *gene.Workspace().Trips(row).GetTrip(0);
    // The driver may still eat on the way home; not inside this wait.
    ASSERT_GE(trip.GetStopCount(), 4);
    std::vector<int> types = StopTypes(trip);
    types.resize(4);
    EXPECT_EQ(types,
              (std::vector<int>{STOP_DEPOT, STOP_DELIVERY, STOP_WAITING_FOR_OPEN, STOP_DELIVERY}));
    EXPECT_EQ(trip.stops[3].start, 660);
}

TEST_F(WaitTest, AWindowOnALaterDaySleepsUntilItOpens)
{
    struct Case
    {
        bool dayChanged;
        float expectNightCost;
    };
    // The clock must reach 1920 in both cases. The night's cost of 50 is charged only when the
    // call is not told that the day has already changed.
    for (const Case& c : {Case{false, 50.0f}, Case{true, 0.0f}}) {
        SCOPED_TRACE(c.dayChanged);
        fixture.Clear();
        const int row = fixture.AddPair();
        // The cost must be set before AddOrderOpeningTomorrow, which finishes the fixture and
        // builds the planning problem.
        Resources().pairs[row]->driver->nightCost = 50;
        const int order = AddOrderOpeningTomorrow(row);
        UserParameters().MinimumSleep = 0;
        // The helper has already built the problem, so the MinimumSleep changed since then needs
        // this second build.
        RebuildPlanningProblem();
        CTrevantorGen gene;
        fixture.SetBlock(gene, row, {order});
        RebuildPlanningProblem();
        gene.Evaluate(0);
        CTruckTrips& trips = gene.Workspace().Trips(row);
        // The evaluation has already moved the clock through the whole plan. It is put back to 530
        // on day 0, the arrival at the customer, so that the wait can be run once more by itself.
        trips.loadState.currentTime = 530;
        // The evaluation has already added its own money to the total, so only the difference
        // across the direct call is compared.
        const float money = gene.Workspace().costTotals.Float(COST_MONEY);
        TCheckScope scope = gene.RuleScope(trips, row);
        CGeneSteps steps{gene};
        WaitForWindow(scope, steps, OrderAt(order), OrderAt(order).customer.location,
                      WindowTableOf(scope.problem, scope.problem.Order(order)), CTimeWindow(),
                      {.dayChanged = c.dayChanged});
        EXPECT_EQ(trips.loadState.currentTime, 1440 + 480);
        EXPECT_FLOAT_EQ(gene.Workspace().costTotals.Float(COST_MONEY) - money, c.expectNightCost);
    }
}

// The second customer is reached at 590 and opens at 630, a wait of 40 minutes. Moving the stops
// takes up 10 of them, as the first window closes at 540. The remaining 30 are charged at 1 per
// minute times 1 + 1 for the priority, which gives 60.
TEST_F(WaitTest, UnabsorbedPartOfAWaitIsLateWhenTheFactoryHurries)
{
    COptimiserFixture::SetLinearPenaltyRows(1, 1.0f);
    const int row = fixture.AddPair();
    // The first window closes 10 minutes after the arrival at 530: the stops may move 10
    // minutes. The second customer (arrival 590) opens 40 minutes later.
    const int first = fixture.AddOrder(30, 40, row);
    const int second = fixture.AddOrder(60, 80, row);
    OrderAt(first).customer.location.openingHours.InsertWindow(0, 540);
    OrderAt(second).customer.location.openingHours.InsertWindow(630, 900);
    OrderAt(second).plan.priority = 1;
    fixture.Finish();
    UserParameters().PuedeRetrasarSalida = 1;
    UserParameters().ApuraHorarioFactoriaHastaElFinal = 3;
    RebuildPlanningProblem();
    CTrevantorGen gene;
    fixture.SetBlock(gene, row, {first, second});
    RebuildPlanningProblem();
    gene.Evaluate(1);
    EXPECT_FLOAT_EQ(gene.Workspace().costTotals.Float(COST_LATENESS_PENALTY), 30.0f * 2);
}

TEST_F(WaitTest, AWindowOnTheDriversDayOffIsServedOnHisNextWorkingDay)
{
    struct Case
    {
        int dayOff;
        int expectServiceDay;
    };
    // The window first opens on day 1. A day off on day 1 pushes the service to day 2, while a day
    // off on day 3 comes too late to matter and the service stays on day 1.
    for (const Case& c : {Case{1, 2}, Case{3, 1}}) {
        SCOPED_TRACE(c.dayOff);
        fixture.Clear();
        const int row = fixture.AddPair();
        // The first and the last day off are the same, so the driver is off for a single day.
        COptimiserFixture::AddDaysOff(Resources().pairs[row]->driver->daysOff, c.dayOff, c.dayOff);
        const int order = AddOrderOpeningTomorrow(row);
        UserParameters().DayOff = 1;
        UserParameters().MinimumSleep = 0;
        RebuildPlanningProblem();
        CTrevantorGen gene;
        fixture.SetBlock(gene, row, {order});
        RebuildPlanningProblem();
        gene.Evaluate(0);
        const CTrip* trip = gene.Workspace().Trips(row).GetTrip(0);
        const CStopPoint* delivery = nullptr;
        // The delivery is looked for in each trip of the vehicle and not just in the first, since
        // the plan runs over several days. There is only one order, so at most one delivery is
        // expected.
        for (int t = 0; t < gene.Workspace().Trips(row).GetTripCount(); ++t)
            for (const CStopPoint& stop : gene.Workspace().Trips(row).GetTrip(t)->stops)
                if (stop.type == STOP_DELIVERY)
                    delivery = &stop;
        ASSERT_NE(trip, nullptr);
        ASSERT_NE(delivery, nullptr);
        // Days are counted from 0 on the running minute clock: minute 1920 falls on day 1, and day
        // 2 begins at 2880.
        EXPECT_EQ(DayOf(delivery->start), c.expectServiceDay);
    }
}

TEST_F(WaitTest, AFixedStartAlreadyPassedIsLateNotAStepBack)
{
    struct Case
    {
        int fixedStart; // the vehicle arrives at 530
        int expectServiceStart;
        float expectLateness;
    };
    // A fixed start of 500 has passed when the vehicle arrives at 530: it is served at 530 and
    // charged for 30 minutes, and the clock does not go back to 500. A fixed start of 560 is still
    // ahead, so the vehicle waits 30 minutes and pays nothing.
    for (const Case& c : {Case{500, 530, 30}, Case{560, 560, 0}}) {
        SCOPED_TRACE(c.fixedStart);
        fixture.Clear();
        COptimiserFixture::SetLinearPenaltyRows(1, 1.0f);
        const int row = fixture.AddPair();
        const int order = fixture.AddOrder(30, 40, row);
        OrderAt(order).plan.assigned = 1;
        OrderAt(order).customer.assignedWindow = CTimeWindow(c.fixedStart, c.fixedStart + 60);
        fixture.Finish();
        // The departure is held at 480, so the arrival stays at 530 and the vehicle cannot meet
        // the later start by leaving later.
        UserParameters().PuedeRetrasarSalida = 0;
        RebuildPlanningProblem();
        CTrevantorGen gene;
        fixture.SetBlock(gene, row, {order});
        gene.Evaluate(0);
        const CTrip& trip = *gene.Workspace().Trips(row).GetTrip(0);
        EXPECT_EQ(FirstOfType(trip, STOP_DELIVERY)->start, c.expectServiceStart);
        EXPECT_FLOAT_EQ(gene.Workspace().costTotals.Float(COST_LATENESS_PENALTY), c.expectLateness);
    }
}

// Reported beside the cost, as the driver's row rates the delay of his departure.
TEST_F(WaitTest, ADelayedDepartureAddsItsWaitingPenaltyToTheVehicleAndTheWorkspace)
{
    struct Case
    {
        int waitingRow;
        float expectPenalty; // the departure moves 120 minutes
    };
    float plainCost = 0;
    // Row 0 has to come first, because its cost is the reference for the other case. Row 1 rates
    // the 650 - 530 = 120 minutes of delay at 1 each.
    for (const Case& c : {Case{0, 0.0f}, Case{1, 120.0f}}) {
        SCOPED_TRACE(c.waitingRow);
        fixture.Clear();
        COptimiserFixture::SetLinearPenaltyRows(1, 1.0f);
        const int row = fixture.AddPair();
        Resources().pairs[row]->driver->waitingStartTable = c.waitingRow;
        const int order = fixture.AddOrder(30, 40, row);
        OrderAt(order).customer.location.openingHours.InsertWindow(650, 900);
        fixture.Finish();
        UserParameters().PuedeRetrasarSalida = 1;
        RebuildPlanningProblem();
        CTrevantorGen gene;
        fixture.SetBlock(gene, row, {order});
        const float cost = gene.Evaluate(1);
        if (c.waitingRow == 0)
            plainCost = cost;
        // The penalty is kept outside the returned cost, so a plan's cost is the same with and
        // without a rated delay. In the first case the cost is compared with itself.
        EXPECT_FLOAT_EQ(cost, plainCost);
        EXPECT_FLOAT_EQ(gene.Workspace().waitingPenalty, c.expectPenalty);
        EXPECT_FLOAT_EQ(gene.Day(gene.Workspace().Trips(row)).waitingPenalty, c.expectPenalty);
        // A second evaluation must report the same penalty again. If the sum were not reset
        // between runs, it would be 240 here.
        gene.Evaluate(1);
        EXPECT_FLOAT_EQ(gene.Workspace().waitingPenalty, c.expectPenalty);
    }
}

// An order of an obligatory relation group reached at 530 is held until the group's minute,
// then for its own window; a minute already passed holds nothing.
TEST_F(WaitTest, ARelatedOrderWaitsForItsGroupsMinute)
{
    struct Case
    {
        const char* name;
        int32_t groupMinute; // -1 not served yet
        int opening;         // of the order's window
        int32_t expectClock;
        bool expectFrozen; // the departure may no longer move
    };
    // The vehicle stands at the customer at 530. A group minute of 600 holds it for 70 minutes,
    // and a window opening at 650 then adds 50 more. A group minute of 500, or -1, leaves the
    // clock at 530, since a window open from 0 holds nothing either. The departure is frozen only
    // in the cases where the group really caused a wait.
    const Case cases[] = {
        {"held until the group's minute", 600, 0, 600, true},
        {"and then until its window opens", 600, 650, 650, true},
        {"the group's minute already passed", 500, 0, 530, false},
        {"the group not served yet", -1, 0, 530, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.Clear();
        COptimiserFixture::SetLinearPenaltyRows(1, 1.0f);
        const int row = fixture.AddPair();
        const int a = fixture.AddOrder(60, 80, row);
        const int b = fixture.AddOrder(30, 40, row);
        // Both orders name a as the head of their group, and a lists b as related. That makes a's
        // index the key of the group in relationGroups further down.
        for (int order : {a, b}) {
            OrderAt(order).plan.relatedOrderIndex = a;
            OrderAt(order).plan.sameVehicleType = 1;
            OrderAt(order).plan.penaltyLateService = 1;
        }
        OrderAt(a).relatedOrders.Add(static_cast<unsigned>(b));
        OrderAt(b).customer.location.openingHours.InsertWindow(c.opening, 1200);
        fixture.Finish();
        UserParameters().PuedeRetrasarSalida = 1;
        RebuildPlanningProblem();
        CTrevantorGen gene;
        // Only b is put into the block. The minute at which the group was served therefore does
        // not come from a's service but is written by hand below.
        fixture.SetBlock(gene, row, {b});
        gene.Evaluate(1);
        TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
        // The order matters: the groups are rebuilt first, then the reference minute is written
        // into the new data, and the day and the clock are reset last, so that the step starts
        // from a known state.
        workspace.ordersData.Rebuild();
        workspace.ordersData.relationGroups[static_cast<std::size_t>(a)].referenceMinute =
            c.groupMinute;
        workspace.costTotals.Clear();
        CTruckTrips& trips = workspace.Trips(row);
        TVehicleDay& day = gene.Day(trips);
        day.Begin(480, true);
        trips.loadState.currentTime = 530;
        const COrder& order = OrderAt(b);
        TCheckScope scope = gene.RuleScope(trips, row);
        CGeneSteps steps{gene};
        WaitForWindow(scope, steps, order, order.customer.location,
                      WindowTableOf(scope.problem, scope.problem.Order(b)),
                      order.customer.assignedWindow, {});
        EXPECT_EQ(trips.loadState.currentTime, c.expectClock);
        EXPECT_EQ(day.mayDelayDeparture == 0, c.expectFrozen);
    }
}

// Planning by days with days off, a relation that allows days 2 and 3 only: the order is
// slept to day 2 by the days-off step, which hands a day the driver is off to his next
// working day, instead of being served on his day off.
TEST_F(WaitTest, TheRelationsDaysAreLookedForWithTheDaysOff)
{
    struct Case
    {
        int dayOff;
        int expectServiceDay;
    };
    // The relation allows days 2 and 3. With the driver off on day 2 the service moves to day 3,
    // still within the limit. A day off on day 5 lies beyond it, so the service takes place on day
    // 2, the first day allowed.
    for (const Case& c : {Case{2, 3}, Case{5, 2}}) {
        SCOPED_TRACE(c.dayOff);
        fixture.Clear();
        const int row = fixture.AddPair();
        COptimiserFixture::AddDaysOff(Resources().pairs[row]->driver->daysOff, c.dayOff, c.dayOff);
        const int a = fixture.AddOrder(60, 80, row);
        const int b = fixture.AddOrder(30, 40, row);
        for (int order : {a, b}) {
            OrderAt(order).plan.relatedOrderIndex = a;
            OrderAt(order).plan.sameVehicleType = 1;
            OrderAt(order).plan.minimumDaysBetweenRelated = 2;
            OrderAt(order).plan.maximumDaysBetweenRelated = 3;
        }
        OrderAt(a).relatedOrders.Add(static_cast<unsigned>(b));
        OrderAt(b).customer.location.openingHours.InsertWindow(480, 600);
        fixture.Finish();
        UserParameters().SchedulingTime = 1;
        UserParameters().DayOff = 1;
        UserParameters().MinimumSleep = 0;
        RebuildPlanningProblem();
        CTrevantorGen gene;
        fixture.SetBlock(gene, row, {b});
        RebuildPlanningProblem();
        gene.Evaluate(1);
        TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
        workspace.ordersData.Rebuild();
        // A reference minute of 0 puts the group's service on day 0, so the minimum of 2 and the
        // maximum of 3 days between related orders mean days 2 and 3.
        workspace.ordersData.relationGroups[static_cast<std::size_t>(a)].referenceMinute = 0;
        CTruckTrips& trips = workspace.Trips(row);
        gene.Day(trips).Begin(480, true);
        // At 530 the order's own hours of 480 to 600 would be open, so it is the relation's day
        // limits that send the order to a later day.
        trips.loadState.currentTime = 530;
        const COrder& order = OrderAt(b);
        TCheckScope scope = gene.RuleScope(trips, row);
        CGeneSteps steps{gene};
        WaitForWindowDays(scope, steps, order, order.customer.location,
                          WindowTableOf(scope.problem, scope.problem.Order(b)),
                          order.customer.assignedWindow, {});
        EXPECT_EQ(DayOf(trips.loadState.currentTime), c.expectServiceDay);
    }
}

// The second customer (from the first at 540: 40 minutes; from the base: 30) opens at 900.
// Early in the day, a wait that long is spent at the base when the base cut is on.
TEST_F(WaitTest, ALongWaitEarlyInTheDayIsSpentAtTheBaseWhenCutsAreTakenThere)
{
    struct Case
    {
        int cutAtBase;
        std::vector<int> expectTypes;
        float expectKm;
        int expectWaitFrom;
    };
    // Without the base cut the vehicle drives on, arrives at 580 and waits 320 minutes there, for
    // 120 km in all. With the cut it drives 50 km home and 30 km out again instead of the direct
    // 40, for 160 km in all, and the wait that is left at the customer starts at 620.
    const Case cases[] = {
        {0,
         {STOP_DEPOT, STOP_DELIVERY, STOP_WAITING_FOR_OPEN, STOP_DELIVERY, STOP_DEPOT},
         50 + 40 + 30,
         580},
        // Home at 590, back at the customer at 620.
        {1,
         {STOP_DEPOT, STOP_DELIVERY, STOP_DEPOT, STOP_WAITING_FOR_OPEN, STOP_DELIVERY, STOP_DEPOT},
         50 + 50 + 30 + 30,
         620},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cutAtBase);
        fixture.Clear();
        const int row = fixture.AddPair();
        Resources().pairs[row]->GetTruck()->kmCost = 1.0f;
        const int first = fixture.AddOrder(30, 40, row);
        const int second = fixture.AddOrder(30, 0, row);
        OrderAt(second).customer.location.openingHours.InsertWindow(900, 1000);
        fixture.Finish();
        CUserParameters& p = UserParameters();
        // The departure may not move; otherwise part of the long wait could be absorbed by leaving
        // later and the expected times would shift.
        p.PuedeRetrasarSalida = 0;
        // Both limits are the same in the two cases, so CortesEnLaBase alone decides where the
        // wait is spent.
        p.MaxFirstTimeToApplyRest = 600;
        p.MinTimeToConsiderRest = 120;
        p.CortesEnLaBase = c.cutAtBase;
        RebuildPlanningProblem();
        CTrevantorGen gene;
        fixture.SetBlock(gene, row, {first, second});
        RebuildPlanningProblem();
        const float costOnly = gene.Evaluate(1);
        EXPECT_FLOAT_EQ(gene.Evaluate(0), costOnly);
        CTruckTrips& trips = gene.Workspace().Trips(row);
        // The stop at the base in the middle of the day belongs to the same trip and does not
        // start a new one, which is why the expected types show a depot between the two
        // deliveries.
        ASSERT_EQ(trips.GetTripCount(), 1);
        const CTrip& trip = *trips.GetTrip(0);
        EXPECT_EQ(StopTypes(trip), c.expectTypes);
        // The last stop is the return to the depot, so the one before it is the second delivery.
        // It starts at the opening minute wherever the wait was spent.
        EXPECT_EQ(trip.stops[trip.stops.size() - 2].start, 900);
        EXPECT_FLOAT_EQ(trips.loadState.totalKm, c.expectKm);
        ASSERT_NE(FirstOfType(trip, STOP_WAITING_FOR_OPEN), nullptr);
        EXPECT_EQ(FirstOfType(trip, STOP_WAITING_FOR_OPEN)->start, c.expectWaitFrom);
    }
}
