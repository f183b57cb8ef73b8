// Pinning an order to the day and times the incumbent loads or serves it at.

#include "document/FixedTimes.h"

#include "PlanRulesFixture.h"
#include "document/IncumbentTrips.h"
#include "model/StopPoint.h"
#include "model/TruckTrips.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// Checks how a stop's times travel to the dialog that fixes them and back. FixTimesOfStop fills
// the dialog values from a stop, and LoadingTimesFromDialog or DeliveryTimesFromDialog turns the
// confirmed values into a time window. A stop counts minutes from midnight of the planning date
// and may be negative or run past a day, while the dialog holds a date and a minute of that day.
// The later tests send the commands through the document and use trips decoded from the incumbent
// as reference, reading them under the engine's readers lock.
const trv::OleDate kPlanningDate(2025, 3, 12);

CStopPoint StopAt(int start, int end)
{
    CStopPoint stop;
    stop.start = start;
    stop.end = end;
    return stop;
}

TEST(FixedTimes, LoadTimesShowTheStopsDayAndStoreOnIt)
{
    struct TCase
    {
        const char* name;
        int start;
        int end;
        int shownDay;
        int shownStart;
        int shownEnd;
        bool startFixed;
        bool endFixed;
        CTimeWindow stored;
    };
    // The day is the start divided by 1440, rounded down: 2910 = 2 * 1440 + 30 shows day 2 at
    // minute 30, and -30 shows day -1 at 1410. Its end, 20, already lies on day 0, yet it must
    // come back as 20 and not as a minute of day -1. The start at -1440 is exactly day -1 at
    // minute 0, where subtracting a day for any negative value would give day -2.
    const TCase cases[] = {
        {"day 2", 2910, 2955, 2, 30, 75, true, true, {2910, 2955}},
        {"start left free", 2910, 2955, 2, 30, 75, false, true, {kUnsetTime, 2955}},
        {"both free", 100, 200, 0, 100, 200, false, false, {}},
        {"the evening before", -30, 20, -1, 1410, 20, true, true, {-30, 20}},
        {"midnight of the day before", -1440, -1400, -1, 0, 40, true, true, {-1440, -1400}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        const CStopPoint stop = StopAt(test.start, test.end);
        // The assigned window decides only which boxes are ticked: its start is set and its end is
        // not. Its value 5 is not shown, because the times come from the stop.
        TFixOrderTimesValues values =
            FixTimesOfStop(stop, kPlanningDate, CTimeWindow(5, kUnsetTime));
        EXPECT_EQ(values.date, kPlanningDate + test.shownDay);
        EXPECT_EQ(values.startMinute, test.shownStart);
        EXPECT_EQ(values.endMinute, test.shownEnd);
        EXPECT_TRUE(values.startFixed);
        EXPECT_FALSE(values.endFixed);
        // Only the ticks change, as when the user confirms the times as shown. An unticked time is
        // stored as kUnsetTime.
        values.startFixed = test.startFixed;
        values.endFixed = test.endFixed;
        EXPECT_EQ(LoadingTimesFromDialog(values, stop), test.stored);
    }
}

TEST(FixedTimes, DeliveryTimesTakeTheCandidateNearestTheStop)
{
    struct TCase
    {
        const char* name;
        int stopStart;
        int dialogStart;
        bool fixed;
        int stored;
    };
    // The dialog gives a minute without a day, so the day is chosen by distance to the stop. For a
    // stop at 1450, minute 1430 may mean 1430 or 2870, and 1430 is 20 away. For a stop at 1430,
    // minute 10 becomes 1450. For a stop at 720, minute 0 may mean 0 or 1440, both 720 away, and
    // the stop's own day wins.
    const TCase cases[] = {
        {"as shown", 1450, 10, true, 1450},
        {"the evening before", 1450, 1430, true, 1430},
        {"the morning after", 1430, 10, true, 1450},
        // Planned over several days the stop keeps its own day.
        {"day 3", 4920, 600, true, 4920},
        {"a tie keeps the stop's day", 720, 0, true, 0},
        {"left free", 1450, 10, false, kUnsetTime},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        const CStopPoint stop = StopAt(test.stopStart, test.stopStart + 30);
        TFixOrderTimesValues values = FixTimesOfStop(stop, kPlanningDate, CTimeWindow());
        values.startFixed = test.fixed;
        values.startMinute = test.dialogStart;
        // The end is ticked and left as shown, so it must return to the stop's end whatever
        // happens to the start.
        values.endFixed = true;
        const CTimeWindow stored = DeliveryTimesFromDialog(values, stop);
        EXPECT_EQ(stored.start, test.stored);
        EXPECT_EQ(stored.end, test.stopStart + 30);
    }
}

TEST_F(PlanRulesTest, TheTimeCommandsNeedAFocusedOrder)
{
    auto document = OpenPlan(8);
    Selection().SelectPair(0);
    Selection().SelectOrder(-1);
    // The focused row belongs to a trip but is not an order row, which is not enough for either
    // command.
    Selection().FocusTrip(0, 0, false);
    for (unsigned id : {33101u, 32979u}) {
        EXPECT_FALSE(document->UpdateCommandUi(id).enabled) << id;
        // Sent although it is disabled: the command itself must refuse, without relying on the
        // menu state.
        document->OnCmdMsg(id);
    }
    EXPECT_TRUE(ruleViews.fixTimes.shown.empty());

    // On an order row of a trip, loading times may be fixed once an order of the trip is
    // assigned.
    int busy = -1;
    std::vector<int> served;
    {
        CTrevantorEngine& engine = *document->Engine();
        // The decoded trips belong to the incumbent, so the lock covers the whole search; only the
        // row and a copy of the order list leave this block.
        const std::lock_guard<std::recursive_mutex> readers(engine.GetReadersLock());
        const TGen& incumbent = DecodedIncumbent(engine, "test");
        for (int row = 0; row < Resources().pairs.GetSize() && busy < 0; ++row)
            if (const CTruckTrips* trips = PairTripsOf(incumbent, row);
                trips && trips->GetTripCount() > 0 && !TripOrders(*trips->GetTrip(0)).empty()) {
                busy = row;
                served = TripOrders(*trips->GetTrip(0));
            }
    }
    ASSERT_GE(busy, 0);
    Selection().FocusTrip(busy, 0, true);
    EXPECT_FALSE(document->UpdateCommandUi(33101).enabled);
    // The last order of the trip is marked, to show that it need not be the first.
    OrderAt(served.back()).plan.assigned = 1;
    EXPECT_TRUE(document->UpdateCommandUi(33101).enabled);
}

TEST_F(PlanRulesTest, AnOrdersDeliveryIsFixedWhereTheIncumbentServesIt)
{
    auto document = OpenPlan(12);
    CTrevantorEngine& engine = *document->Engine();
    int pair = -1;
    int order = -1;
    CStopPoint stop;
    {
        const std::lock_guard<std::recursive_mutex> readers(engine.GetReadersLock());
        const TGen& incumbent = DecodedIncumbent(engine, "test");
        for (int row = 0; row < Resources().pairs.GetSize() && order < 0; ++row) {
            const CTruckTrips* trips = PairTripsOf(incumbent, row);
            const std::vector<int> orders = trips ? PairOrders(*trips) : std::vector<int>{};
            if (orders.empty())
                continue;
            pair = row;
            order = orders.front();
            int trip = -1;
            int at = -1;
            // The stop is copied, so that it can still be used once the lock is released. The
            // order comes from these same trips, so the search finds it.
            stop = *trips->FindOrderStopIndex(order, trip, at);
        }
    }
    ASSERT_GE(order, 0);
    Selection().SelectPair(pair);
    Selection().SelectOrder(order);
    EXPECT_FALSE(document->UpdateCommandUi(32979).enabled);
    OrderAt(order).plan.assigned = 1;
    EXPECT_TRUE(document->UpdateCommandUi(32979).enabled);

    // Plays the user: one day later and 15 minutes later. The remainder keeps the minute inside
    // the day, so 1430 would become 5.
    ruleViews.fixTimes.answer = [](TFixOrderTimesValues& values) {
        values.date = values.date + 1.0;
        values.startFixed = true;
        values.startMinute = (values.startMinute + 15) % MinutesPerDay;
    };
    document->OnCmdMsg(32979);
    ASSERT_EQ(ruleViews.fixTimes.shown.size(), 1u);
    // The list holds the values as first shown, so the same answer is applied to a copy to rebuild
    // what the user confirmed.
    TFixOrderTimesValues confirmed = ruleViews.fixTimes.shown.front();
    ruleViews.fixTimes.answer(confirmed);
    EXPECT_EQ(OrderAt(order).customer.assignedWindow, DeliveryTimesFromDialog(confirmed, stop));
    // Both ends of the order's day range take the one date of the dialog.
    EXPECT_EQ(OrderAt(order).plan.fromDay, confirmed.date);
    EXPECT_EQ(OrderAt(order).plan.toDay, confirmed.date);
    EXPECT_NE(std::find(ruleViews.calls.begin(), ruleViews.calls.end(), "FillInfoPanel"),
              ruleViews.calls.end());

    // Cancelled, nothing changes.
    ruleViews.fixTimes.accept = false;
    // Cleared first, so that a window written despite the cancel would be seen.
    OrderAt(order).customer.assignedWindow = CTimeWindow();
    document->OnCmdMsg(32979);
    EXPECT_TRUE(OrderAt(order).customer.assignedWindow.IsUnset());
}

} // namespace
