// The "SchedulingTime" page through its widgets: what it shows of the stored values, the date
// question only for one day, and what its store puts into the parameters.

#include "dialogs/MultiDayParams.h"

#include "ShippedDictionaries.h"
#include "WidgetTest.h"
#include "controls/ControlsForms.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

#include <QAbstractButton>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Horizon = CMultiDayParams;

class MultiDayParamsTest : public trv::test::WidgetTest
{
  protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        RegisterControlsForms();
        RegisterMultiDayParamsForm();
        ResetUserParameters();
    }
    void TearDown() override
    {
        ResetUserParameters();
        WidgetTest::TearDown();
    }
    std::unique_ptr<Horizon> Open()
    {
        auto page = std::make_unique<Horizon>();
        EXPECT_TRUE(page->Create());
        page->show();
        return page;
    }
    static QAbstractButton& Button(const Horizon& page, int id)
    {
        return *qobject_cast<QAbstractButton*>(page.GetDlgItem(id));
    }
};

// Stored values shown, and stored back untouched: any horizon but 1 is daily and stores 0
// without counting as a switch; "OutOfDate" 0 is "Yes".
TEST_F(MultiDayParamsTest, ShownAndStoredUntouched)
{
    struct Case
    {
        int schedulingTime;
        int outOfDate;
        bool multiDayShown;
        bool outOfDateNoShown;
        int storedSchedulingTime;
    };
    for (const Case& c :
         {Case{2, 0, false, false, 0}, Case{1, 1, true, true, 1}, Case{0, 5, false, true, 0}}) {
        SCOPED_TRACE(c.schedulingTime);
        ResetUserParameters();
        UserParameters().SchedulingTime = c.schedulingTime;
        UserParameters().OutOfDate = c.outOfDate;
        auto page = Open();
        EXPECT_EQ(Button(*page, Horizon::kMultiDayId).isChecked(), c.multiDayShown);
        EXPECT_EQ(Button(*page, Horizon::kDailyId).isChecked(), !c.multiDayShown);
        EXPECT_EQ(Button(*page, Horizon::kOutOfDateNoId).isChecked(), c.outOfDateNoShown);
        EXPECT_EQ(Button(*page, Horizon::kOutOfDateYesId).isChecked(), !c.outOfDateNoShown);
        EXPECT_FALSE(page->StoreOptions());
        EXPECT_EQ(UserParameters().SchedulingTime, c.storedSchedulingTime);
        EXPECT_EQ(UserParameters().OutOfDate, c.outOfDateNoShown ? 1 : 0);
    }
}

// Choosing several days disables the date question at once, yet its state is stored, and the
// store reports the switch.
TEST_F(MultiDayParamsTest, MultiDayDisablesTheDateQuestionAndSwitches)
{
    UserParameters().AskForDate = 0;
    auto page = Open();
    QAbstractButton& ask = Button(*page, Horizon::kAskForDateId);
    EXPECT_TRUE(ask.isEnabled());
    ask.click();
    Button(*page, Horizon::kMultiDayId).click();
    EXPECT_FALSE(ask.isEnabled());
    EXPECT_TRUE(page->StoreOptions());
    EXPECT_EQ(UserParameters().SchedulingTime, 1);
    EXPECT_EQ(UserParameters().AskForDate, 1);
    Button(*page, Horizon::kDailyId).click();
    EXPECT_TRUE(ask.isEnabled());
    EXPECT_TRUE(page->StoreOptions());
    EXPECT_EQ(UserParameters().SchedulingTime, 0);
}

TEST(MultiDayParamsTextsTest, KeysAreShipped)
{
    const std::set<std::string> keys = {
        "SchedulingTime", "Daily", "MultiDay", "OutOfDateOrders", "No", "Yes", "AskForDate"};
    EXPECT_EQ(trv::test::KeysMissingFromShippedDictionaries(keys), std::vector<std::string>{});
}

} // namespace
