// The dates of an import's periodic copies and the plan's date taken from the orders.

#include "model/OrderPeriods.h"

#include "CleanModelTest.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using trv::OleDate;

// Tests count days from this fixed date, so no result depends on the day they run. They cover the
// dates SetPeriodDates gives each periodic copy of an order, and the planning date taken from the
// orders' earliest from day.
const OleDate kPlanning(2026, 2, 3);

class OrderPeriodsTest : public CleanModelTest
{
};

TEST_F(OrderPeriodsTest, CopiesOfARecordShareTheAvailableDays)
{
    struct Case
    {
        const char* name;
        int frequency;
        TPeriodRecord record;
        OleDate orderFrom, orderTo;
        // For copies frequency, frequency - 1 ... 1: days after the planning date.
        std::vector<int> fromOffsets;
        int period, minimum, maximum;
    };
    const OleDate unset = OleDate::Null();
    const Case cases[] = {
        // 7 days over 3 copies: 2 each; 0.7 x 2 and 1.3 x 2 + 0.5, truncated.
        {"ThreeCopies", 3, {}, unset, unset, {0, 2, 4}, 2, 1, 3},
        {"OneCopy", 1, {}, unset, unset, {0}, 7, 4, 9},
        {"Margin", 3, {.margin = 2}, unset, unset, {0, 2, 4}, 2, 1, 4},
        {"RecordDaysBetween",
         3,
         {.minimumDays = 5, .maximumDays = 9},
         unset,
         unset,
         {0, 2, 4},
         2,
         5,
         9},
        {"MaximumOutOfRange", 3, {.maximumDays = 10000}, unset, unset, {0, 2, 4}, 2, 1, 3},
        // The order's own 4 days are fewer than the 7 available: 2 days each of 2 copies (the
        // second copy keeps the order's to day, which ends before its period).
        {"OrderSpanIsShorter", 2, {}, kPlanning, kPlanning + 3, {0}, 2, 1, 3},
    };
    // One copy over 7 days gives 0.7 x 7 = 4.9 and 1.3 x 7 + 0.5 = 9.6, cut to 4 and 9. A margin
    // of 2 raises only the maximum, from 3 to 4. Limits in the record replace the calculated ones,
    // but a maximum of 10000 is ignored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < c.fromOffsets.size(); ++i) {
            // Each copy starts from a new order; otherwise it would take the previous copy's dates
            // for the order's own.
            COrder order;
            order.plan.fromDay = c.orderFrom;
            order.plan.toDay = c.orderTo;
            // The copy number counts down: with three copies, 3, 2 and 1 start at days 0, 2 and 4.
            SetPeriodDates(order, c.frequency, c.frequency - static_cast<int>(i), kPlanning,
                           c.record);
            EXPECT_EQ(order.plan.fromDay, kPlanning + c.fromOffsets[i]);
            EXPECT_EQ(order.plan.toDay, order.plan.fromDay + c.period);
            EXPECT_EQ(order.plan.minimumDaysBetweenRelated, c.minimum);
            EXPECT_EQ(order.plan.maximumDaysBetweenRelated, c.maximum);
        }
    }
}

TEST_F(OrderPeriodsTest, RecordDatesAndAnEarlierToDayStand)
{
    COrder order;
    // The first of three copies would end on day 2, but the order's own earlier day 1 must stand.
    order.plan.toDay = kPlanning + 1;
    SetPeriodDates(order, 3, 3, kPlanning, {});
    EXPECT_EQ(order.plan.toDay, kPlanning + 1);

    TPeriodRecord record;
    record.fromDay = kPlanning + 10;
    record.toDay = kPlanning + 12;
    // The order still has its earlier dates, and the record's explicit days 10 and 12 replace
    // them.
    SetPeriodDates(order, 3, 2, kPlanning, record);
    EXPECT_EQ(order.plan.fromDay, kPlanning + 10);
    EXPECT_EQ(order.plan.toDay, kPlanning + 12);
}

TEST_F(OrderPeriodsTest, PlanningDateComesFromTheEarliestFromDay)
{
    COrders& orders = ModelContext().orders;
    for (int offset : {3, 1, 2})
        orders.AddOrder()->plan.fromDay = kPlanning + offset;
    std::vector<OleDate> set;
    // The hook collects its calls, which shows both the date and how often it was set.
    auto hook = [&](const OleDate& date) { set.push_back(date); };

    SetPlanningDateFromOrders(orders, hook);
    EXPECT_TRUE(set.empty()); // "SchedulingTime" 0

    UserParameters().SchedulingTime = 1;
    SetPlanningDateFromOrders(orders, hook);
    ASSERT_EQ(set.size(), 1u);
    // The offsets are 3, 1 and 2, so the earliest date is neither the first nor the last order's.
    EXPECT_EQ(set[0], kPlanning + 1);

    // A single invalid from day stops the update, even though the other two orders have valid
    // dates.
    orders[0]->plan.fromDay = OleDate::Invalid();
    SetPlanningDateFromOrders(orders, hook);
    EXPECT_EQ(set.size(), 1u);
}

} // namespace
