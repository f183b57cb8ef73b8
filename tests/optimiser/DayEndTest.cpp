#include "optimiser/DayEnd.h"

#include "OptimiserFixture.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TrevantorGen.h"

#include <gtest/gtest.h>

#include <memory>

// Planned by days, a vehicle at the depot at 600 (left at 480, driven 60 minutes) is about to
// serve a customer 50 minutes away for 10 minutes: the service would end at 660.
class DayEndTest : public ::testing::Test
{
  protected:
    CTruckTrips& Prepare()
    {
        fixture.Clear();
        row = fixture.AddPair();
        order = fixture.AddOrder(30, 40, row);
        fixture.Finish();
        UserParameters().SchedulingTime = 1;
        gene = std::make_unique<CTrevantorGen>();
        fixture.SetBlock(*gene, row, {order});
        gene->Evaluate(1);
        CTruckTrips& trips = gene->Workspace().Trips(row);
        trips.loadState.currentTime = 600;
        trips.loadState.dayOfWeek = 1; // day 0 is a Monday
        TVehicleDay& day = gene->Day(trips);
        day.departureMinute = 480;
        day.drivingMinutes = 60;
        day.servedInDay = 1;
        return trips;
    }
    CDriver& Driver() const { return *Resources().pairs[row]->driver; }
    int EndDayBeforeOrder(CTruckTrips& trips) const
    {
        TCheckScope scope = gene->RuleScope(trips, row);
        CGeneSteps steps = gene->Steps();
        return NextDayStart(scope, steps, &OrderAt(order));
    }

    COptimiserFixture fixture;
    std::unique_ptr<CTrevantorGen> gene;
    int row = 0;
    int order = 0;
};

TEST_F(DayEndTest, EachReasonEndsTheDayOnItsOwn)
{
    struct Case
    {
        const char* name;
        void (*set)(CTruckTrips&, CDriver&, COrder&);
        int expectEnded;
    };
    const Case cases[] = {
        {"the day goes on", [](CTruckTrips&, CDriver&, COrder&) {}, 0},
        {"past the driver's window",
         [](CTruckTrips& trips, CDriver&, COrder&) { trips.loadState.currentTime = 1150; }, 1},
        {"past the working maximum",
         [](CTruckTrips&, CDriver& driver, COrder&) { driver.maximumWorkingMinutes = 150; }, 1},
        {"past the driving maximum",
         [](CTruckTrips&, CDriver& driver, COrder&) { driver.maximumDrivingMinutes = 100; }, 1},
        {"into the week's rest",
         [](CTruckTrips&, CDriver&, COrder&) {
             UserParameters().HorasDescansoSemanal = 7 * 1440 - 600;
         },
         1},
        {"past the order's last day by serving it now",
         [](CTruckTrips& trips, CDriver& driver, COrder& o) {
             driver.workingWindow = CTimeWindow(480, 2000);
             trips.loadState.currentTime = 1300;
             o.customer.location.serviceMinutes = 200;
             o.customer.location.openingHours.lastDay = 0;
         },
         1},
        {"the order's last day gone by already",
         [](CTruckTrips&, CDriver&, COrder& o) { o.customer.location.openingHours.lastDay = -1; },
         0},
        {"the customer closed for the day",
         [](CTruckTrips&, CDriver&, COrder& o) {
             o.customer.location.openingHours.InsertWindow(480, 600);
         },
         1},
        {"closed within the day's margin",
         [](CTruckTrips&, CDriver&, COrder& o) {
             o.customer.location.openingHours.InsertWindow(480, 600);
             UserParameters().MargenTiempoMultidia = 60;
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTruckTrips& trips = Prepare();
        c.set(trips, Driver(), OrderAt(order));
        RebuildPlanningProblem();
        const int32_t before = trips.loadState.currentTime;
        EXPECT_EQ(EndDayBeforeOrder(trips), c.expectEnded);
        EXPECT_EQ(trips.loadState.currentTime, c.expectEnded ? 1440 + 480 : before);
    }
}

TEST_F(DayEndTest, WithDaysOffTheNextDayIsOneBothCalendarsAllow)
{
    CTruckTrips& trips = Prepare();
    UserParameters().DayOff = 1;
    RebuildPlanningProblem();
    trips.loadState.currentTime = 1150;
    COptimiserFixture::AddDaysOff(Driver().daysOff, 1, 1);
    COptimiserFixture::AddDaysOff(OrderAt(order).customer.daysOff, 2, 2);
    EXPECT_EQ(EndDayBeforeOrder(trips), 1);
    EXPECT_EQ(trips.loadState.currentTime, 3 * 1440 + 480);
}

// A service longer than any working day: the day is ended once for it, and the fresh day that
// still cannot hold it keeps it rather than leaving it to the next one, and the next.
TEST_F(DayEndTest, AnOrderThatNeverFitsADayIsLeftToTheNextDayOnce)
{
    CTruckTrips& trips = Prepare();
    OrderAt(order).customer.location.serviceMinutes = 2000;
    EXPECT_EQ(EndDayBeforeOrder(trips), 1);
    EXPECT_EQ(trips.loadState.currentTime, 1440 + 480);
    EXPECT_EQ(EndDayBeforeOrder(trips), 0);
    EXPECT_EQ(trips.loadState.currentTime, 1440 + 480);
}

// Orders whose last day went by before the plan starts are late whatever the day: the vehicle
// serves them one after another on its first day instead of a day for each.
TEST_F(DayEndTest, OrdersPastTheirLastDayDoNotEndADayEach)
{
    fixture.Clear();
    row = fixture.AddPair();
    std::vector<int> orders;
    for (int i = 0; i < 4; ++i)
        orders.push_back(fixture.AddOrder(30 + i, 40, row));
    fixture.Finish();
    UserParameters().SchedulingTime = 1;
    UserParameters().DayOff = 1; // the day-change step runs before each order
    for (int o : orders)
        OrderAt(o).customer.location.openingHours.lastDay = -1;
    RebuildPlanningProblem();
    gene = std::make_unique<CTrevantorGen>();
    fixture.SetBlock(*gene, row, orders);
    gene->Evaluate(1);
    EXPECT_LT(gene->Workspace().Trips(row).loadState.currentTime, 1440);
}
