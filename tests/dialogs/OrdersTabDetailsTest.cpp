// The order details page through its widgets: what it refuses, what it stores.

#include "dialogs/OrdersTabDetails.h"

#include "OrderEditorFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using trv::test::Shown;
using trv::test::Type;
using DetailsTabPage = COrdersTabDetails;

class OrdersTabDetailsTest : public trv::test::OrderEditorTest
{
  protected:
    void SetUp() override
    {
        OrderEditorTest::SetUp();
        UserParameters().LoadingProblem = 3;
        AddWarehouse("W1", "Central");
        AddOrder("A1", 1);
        AddOrder("B2", 1);
        host.ownIndex = 0;
        page.SetHost(&host);
        ASSERT_TRUE(page.Create());
    }

    trv::test::RecordingOrderHost host;
    DetailsTabPage page;
};

TEST_F(OrdersTabDetailsTest, RefusesBadInputAndStoresTheRest)
{
    struct Case
    {
        const char* name;
        int control; // typed into, 0 for none
        const char* typed;
        int warehouseItem;   // chosen in the warehouse list, -1 none
        const char* message; // "" when accepted
        const char* code;    // stored afterwards
        int partition;
        int priority;
        const char* warehouse;
    };
    const Case cases[] = {
        {"unchanged", 0, "", -1, "", "A1", 1, 0, ""},
        {"empty code", DetailsTabPage::kCodeId, "", -1, "FieldRequired", "A1", 1, 0, ""},
        {"blank code", DetailsTabPage::kCodeId, "   ", -1, "FieldRequired", "A1", 1, 0, ""},
        {"code in blanks", DetailsTabPage::kCodeId, " A1 ", -1, "", "A1", 1, 0, ""},
        {"another order's code", DetailsTabPage::kCodeId, "B2", -1, "ErrorDuplicateOrder", "A1", 1,
         0, ""},
        {"another code", DetailsTabPage::kCodeId, "C3", -1, "", "C3", 1, 0, ""},
        {"priority above the spin", DetailsTabPage::kPriorityId, "50", -1, "", "A1", 1, 50, ""},
        {"priority too high", DetailsTabPage::kPriorityId, "101", -1, "IntegerOutOfRange", "A1", 1,
         0, ""},
        {"partition too high", DetailsTabPage::kPartitionId, "10000", -1, "IntegerOutOfRange", "A1",
         1, 0, ""},
        {"code wider than its field", DetailsTabPage::kCodeId, "ABCDEFGHI", -1,
         "InvalidCharsNumber", "A1", 1, 0, ""},
        {"a warehouse of the list", 0, "", 0, "", "A1", 1, 0, "W1"},
        {"a typed warehouse", DetailsTabPage::kWarehouseId, "W9", -1, "", "A1", 1, 0, "W9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COrder& order = *ModelContext().orders[0];
        order.EditText(ORDER_CODE) = "A1";
        order.plan.partitionNumber = 1;
        order.plan.priority = 0;
        order.wareHouse.Edit().location.code.clear();
        ModelContext().orders.CodesChanged();
        prompt.calls.clear();
        page.Load(&order);
        if (c.control != 0)
            Type(page, c.control, c.typed);
        if (c.warehouseItem >= 0)
            trv::test::Item<QComboBox>(page, DetailsTabPage::kWarehouseId)
                ->setCurrentIndex(c.warehouseItem);
        const bool accepted = page.Check() && page.Save(&order);
        EXPECT_EQ(accepted, std::string(c.message).empty());
        const std::vector<std::string> expected =
            accepted ? std::vector<std::string>{} : std::vector<std::string>{c.message};
        EXPECT_EQ(MessageKeys(), expected);
        EXPECT_EQ(order.Text(ORDER_CODE), c.code);
        EXPECT_EQ(order.plan.partitionNumber, c.partition);
        EXPECT_EQ(order.plan.priority, c.priority);
        EXPECT_EQ(order.wareHouse->location.code, c.warehouse);
        if (accepted) {
            EXPECT_EQ(Shown(page, DetailsTabPage::kCodeId), c.code);
        }
    }
}

TEST_F(OrdersTabDetailsTest, AStoredCodeWiderThanItsFieldIsShownWhole)
{
    COrder& order = *ModelContext().orders[0];
    order.EditText(ORDER_CODE) = "ABCDEFGHIJ";
    page.Load(&order);
    EXPECT_EQ(Shown(page, DetailsTabPage::kCodeId), "ABCDEFGHIJ");
    EXPECT_FALSE(page.Check());
    EXPECT_EQ(MessageKeys(), std::vector<std::string>{"InvalidCharsNumber"});
    EXPECT_EQ(order.Text(ORDER_CODE), "ABCDEFGHIJ");
}

TEST_F(OrdersTabDetailsTest, ANewOrderMayNotTakeAStoredCode)
{
    // New-record mode: no order of the list is the page's own.
    host.ownIndex = -1;
    COrder scratch;
    page.Load(&scratch);
    Type(page, DetailsTabPage::kCodeId, "a1");
    Type(page, DetailsTabPage::kPartitionId, "1");
    EXPECT_FALSE(page.Check());
    EXPECT_EQ(MessageKeys(), std::vector<std::string>{"ErrorDuplicateOrder"});
}

TEST_F(OrdersTabDetailsTest, ChangedAddressLosesItsPoint)
{
    COrder& order = *ModelContext().orders[0];
    order.customer.location.street = "OLD STREET";
    order.customer.location.reference = 77;
    order.customer.location.nodeCode = "N77";
    order.customer.location.coordinates.longitude = -3.5;
    order.customer.location.coordinates.latitude = 40.1;
    page.Load(&order);
    Type(page, 1647, "NEW STREET");
    EXPECT_TRUE(page.HasRelevantChange());
    ASSERT_TRUE(page.Check() && page.Save(&order));
    EXPECT_EQ(order.customer.location.street, "NEW STREET");
    EXPECT_EQ(order.customer.location.reference, -1);
    EXPECT_EQ(order.customer.location.nodeCode, "");
    EXPECT_FALSE(order.customer.location.IsLocated());
}

TEST_F(OrdersTabDetailsTest, TheNotServedFlagShowsOnCompanyInstallationsPlanningWithDates)
{
    struct Case
    {
        bool companyFile;
        int schedulingTime;
        bool hidden;
    };
    for (const Case& c : {Case{false, 0, false}, Case{true, 1, false}, Case{true, 0, true}}) {
        SCOPED_TRACE(std::to_string(c.companyFile) + " " + std::to_string(c.schedulingTime));
        std::filesystem::remove(program.File("Empresa.ini"));
        if (c.companyFile)
            program.Write("Empresa.ini", "");
        UserParameters().SchedulingTime = c.schedulingTime;
        DetailsTabPage shown;
        ASSERT_TRUE(shown.Create());
        EXPECT_EQ(shown.GetDlgItem(DetailsTabPage::kNotServedAllowedId)->isHidden(), c.hidden);
    }
}

TEST_F(OrdersTabDetailsTest, TheCheckButtonRunsTheAddressCheckOfTheTypedPoint)
{
    page.Load(ModelContext().orders[0]);
    Type(page, 1005, "");
    page.ClearFlags();
    prompt.calls.clear();
    trv::test::Item<QAbstractButton>(page, 1287)->click();
    EXPECT_EQ(MessageKeys(), std::vector<std::string>{"NotAbleToCheckWithoutACustomerCode"});
    EXPECT_FALSE(page.HasRelevantChange());
}

} // namespace
