// The order delivery times page through its widgets: the order's window with day offsets, its
// dates and its opening days, and what it refuses.

#include "dialogs/OrdersTabTimes.h"

#include "OrderEditorFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDateEdit>
#include <QTimeEdit>

#include <functional>

namespace {

using TimesPage = COrdersTabTimes;
using trv::test::Item;

// Each test gets its own fixture object with a freshly created page, so widget state carries over
// only between the cases of one test. The helpers find widgets by id and drive them as a user's
// input would.
class OrdersTabTimesTest : public trv::test::OrderEditorTest
{
  protected:
    void SetUp() override
    {
        OrderEditorTest::SetUp();
        // Both parameters are set before the page is created, on top of whatever the base SetUp
        // prepared.
        UserParameters().SchedulingTime = 1;
        UserParameters().ControlDiasApertura = 1;
        // With no dates in an order, the date pickers open on this day.
        ModelContext().planningDate = trv::OleDate(2026, 3, 2);
        ASSERT_TRUE(page.Create());
    }

    // setChecked() emits toggled() when the state changes but does not emit clicked(), so a
    // handler tied to clicked() needs a real click(), as in the last test.
    void Tick(int id, bool on) { Item<QAbstractButton>(page, id)->setChecked(on); }
    bool Ticked(int id) { return Item<QAbstractButton>(page, id)->isChecked(); }
    void SetTime(int id, int hour, int minute)
    {
        Item<QTimeEdit>(page, id)->setTime(QTime(hour, minute));
    }
    void SetDate(int id, int year, int month, int day)
    {
        Item<QDateEdit>(page, id)->setDate(QDate(year, month, day));
    }

    TimesPage page;
};

TEST_F(OrdersTabTimesTest, StoresTheWindowDatesAndDaysOrRefusesThem)
{
    struct Case
    {
        const char* name;
        // Runs before Load and may change parameters as well as the order, as the last case does.
        std::function<void(COrder&)> stored; // the order before loading
        std::function<void()> edit;          // through the widgets
        const char* message;                 // "" when accepted
        // Runs after refused saves too, which shows what a refusal leaves in the order.
        std::function<void(const COrder&)> check;
    };
    // Sets all seven boxes, ticking the listed ones and clearing the rest, so the result does not
    // depend on what was loaded. Index 0 is Monday and stands for bit 0 of the mask.
    auto days = [this](std::initializer_list<int> ticked) {
        for (int day = 0; day < 7; ++day)
            Tick(TimesPage::kDayIds[day],
                 std::find(ticked.begin(), ticked.end(), day) != ticked.end());
    };
    const Case cases[] = {
        {"23:00 the day before", [](COrder&) {},
         [&] {
             Tick(TimesPage::kStartEnabledId, true);
             // 23:00 is minute 1380; the day-before box takes off 1440, which gives the -60
             // checked below.
             SetTime(TimesPage::kStartId, 23, 0);
             Tick(TimesPage::kStartBeforeId, true);
         },
         "",
         [](const COrder& o) {
             EXPECT_EQ(o.customer.location.deliveryWindow.start, -60);
             // The end box is left alone, so the window stays open at that side.
             EXPECT_EQ(o.customer.location.deliveryWindow.end, kUnsetTime);
         }},
        {"20:00 without end after a table closing at 18:00",
         [](COrder& o) { o.customer.location.openingHours.InsertWindow(480, 1080); },
         [&] {
             Tick(TimesPage::kStartEnabledId, true);
             // 20:00 is minute 1200, past the table's end at 1080, so no opening window remains
             // for this start.
             SetTime(TimesPage::kStartId, 20, 0);
             Tick(TimesPage::kNoFirstDateId, false);
             // A valid date goes in along with the bad time, to show that the refusal holds back
             // the whole page and not just the window.
             SetDate(TimesPage::kFirstDateId, 2026, 3, 5);
         },
         "NotCongruentTime",
         [](const COrder& o) {
             // Nothing is written: neither the window nor the dates read before the refusal.
             EXPECT_TRUE(o.customer.location.deliveryWindow.IsUnset());
             EXPECT_EQ(o.plan.fromDay.GetValue(), 0.0);
             EXPECT_EQ(o.customer.location.openingHours.GetSize(), 1);
         }},
        {"Monday and Friday", [](COrder&) {},
         [&] {
             // Days 0 and 4 set bits 1 and 16, hence the mask 17.
             days({0, 4});
         },
         "", [](const COrder& o) { EXPECT_EQ(o.customer.location.openingHours.weekDayMask, 17); }},
        {"every day", [](COrder&) {},
         [&] {
             // All seven bits together: 1+2+4+8+16+32+64 = 127.
             days({0, 1, 2, 3, 4, 5, 6});
         },
         "", [](const COrder& o) { EXPECT_EQ(o.customer.location.openingHours.weekDayMask, 127); }},
        {"no day", [](COrder& o) { o.customer.location.openingHours.weekDayMask = 17; },
         [&] { days({}); }, "",
         [](const COrder& o) { EXPECT_EQ(o.customer.location.openingHours.weekDayMask, 0); }},
        {"no dates stay no dates", [](COrder&) {}, [] {}, "",
         [](const COrder& o) {
             // 0.0 is the value of a date that is not set; the date shown in a picker must not be
             // stored while its box says there is none.
             EXPECT_EQ(o.plan.fromDay.GetValue(), 0.0);
             EXPECT_EQ(o.plan.toDay.GetValue(), 0.0);
         }},
        {"last date before the first", [](COrder&) {},
         [&] {
             // These boxes work in the negative: a date counts only once its box is unticked.
             Tick(TimesPage::kNoFirstDateId, false);
             Tick(TimesPage::kNoLastDateId, false);
             SetDate(TimesPage::kFirstDateId, 2026, 3, 5);
             SetDate(TimesPage::kLastDateId, 2026, 3, 4);
         },
         "InvalidFromToDateFormat",
         [](const COrder& o) { EXPECT_EQ(o.plan.toDay.GetValue(), 0.0); }},
        {"opening days not controlled",
         [](COrder& o) {
             // The loop sets the parameter to 1 before calling this, so the 0 set here is in force
             // for the Load and Save of this case. The stored mask must then survive untouched.
             UserParameters().ControlDiasApertura = 0;
             o.customer.location.openingHours.weekDayMask = 17;
         },
         [] {}, "",
         [](const COrder& o) { EXPECT_EQ(o.customer.location.openingHours.weekDayMask, 17); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restored for each case, because a case may switch it off while preparing its order.
        UserParameters().ControlDiasApertura = 1;
        COrder order;
        c.stored(order);
        // Emptied per case, so the keys compared below are only those of this case.
        prompt.calls.clear();
        page.Load(&order);
        c.edit();
        // Save runs only when Check passes. The expected message may come from either step, and
        // the case counts as accepted only if both succeed.
        const bool accepted = page.Check() && page.Save(&order);
        EXPECT_EQ(accepted, std::string(c.message).empty());
        // A refusal must show exactly one message, and an accepted save none.
        const std::vector<std::string> expected =
            accepted ? std::vector<std::string>{} : std::vector<std::string>{c.message};
        EXPECT_EQ(MessageKeys(), expected);
        c.check(order);
    }
}

TEST_F(OrdersTabTimesTest, OpensOnTheDayAfterAndAtThePlanningDate)
{
    COrder order;
    // 1500 is 1440 + 60: 01:00 on the day after. The page has to split it into the day-after box
    // and the time 1:00.
    order.customer.location.deliveryWindow = CTimeWindow(1500, kUnsetTime);
    page.Load(&order);
    EXPECT_TRUE(Ticked(TimesPage::kStartEnabledId));
    EXPECT_TRUE(Ticked(TimesPage::kStartAfterId));
    EXPECT_FALSE(Ticked(TimesPage::kEndEnabledId));
    EXPECT_EQ(Item<QTimeEdit>(page, TimesPage::kStartId)->time(), QTime(1, 0));
    EXPECT_TRUE(Ticked(TimesPage::kNoFirstDateId));
    EXPECT_TRUE(Ticked(TimesPage::kNoLastDateId));
    // The box says there is no first date, yet its picker already holds the planning date as a
    // starting point.
    EXPECT_EQ(Item<QDateEdit>(page, TimesPage::kFirstDateId)->date(), QDate(2026, 3, 2));
    // Saved untouched, the window comes back as it was.
    ASSERT_TRUE(page.Check() && page.Save(&order));
    // The reverse of loading: 1:00 plus the day-after box gives 60 + 1440 again.
    EXPECT_EQ(order.customer.location.deliveryWindow.start, 1500);

    // Without a planning date the pickers show today.
    ModelContext().planningDate = trv::OleDate();
    // Loading again on the same page must replace the dates the pickers held from the first load.
    page.Load(&order);
    EXPECT_EQ(Item<QDateEdit>(page, TimesPage::kLastDateId)->date(), QDate::currentDate());
}

TEST_F(OrdersTabTimesTest, TheNoDateBoxesKeepWhatWasTypedOnThePage)
{
    COrder order;
    // Mask 17 is Monday and Friday, so Tuesday's box loads unticked.
    order.customer.location.openingHours.weekDayMask = 17;
    page.Load(&order);
    Tick(TimesPage::kStartEnabledId, true);
    SetTime(TimesPage::kStartId, 9, 30);
    // Typed on the page only; the order still has this bit clear. If the click below reloaded the
    // page from the order, this tick and the 9:30 would be lost.
    Tick(TimesPage::kDayIds[1], true);
    // The box is ticked after loading an order without dates, so one click unticks it. click()
    // also emits clicked(), unlike the Tick helper.
    Item<QAbstractButton>(page, TimesPage::kNoFirstDateId)->click();
    // Only the first date's picker follows the box: nothing typed goes back to the stored order.
    EXPECT_FALSE(Ticked(TimesPage::kNoFirstDateId));
    EXPECT_TRUE(Item<QDateEdit>(page, TimesPage::kFirstDateId)->isEnabled());
    EXPECT_EQ(Item<QTimeEdit>(page, TimesPage::kStartId)->time(), QTime(9, 30));
    EXPECT_TRUE(Ticked(TimesPage::kDayIds[1]));
    EXPECT_TRUE(page.IsModified());
}

} // namespace
