// The tabbed order-line editor through its widgets: its pages by the profile, OK that checks
// every page before any writes, the details page's per-day and split edits and the line
// customer's place and windows.

#include "dialogs/DlgEditOrderLineTab.h"

#include "OrderEditorFixture.h"
#include "TestPaths.h"
#include "controls/ControlsForms.h"
#include "controls/GeneralListCtrl.h"
#include "controls/GeneralTabCtrl.h"
#include "dialogs/DlgLocationTab.h"
#include "dialogs/DlgOrderLineTabDetails.h"
#include "model/OrderLine.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using trv::test::Item;
using trv::test::Shown;
using trv::test::Type;
using LineTab = CDlgOrderLineTabDetails;
using CustomerTab = CDlgLocationTab;

// type;code;name;id;city;cp;suburb;street;nr;country;lon;lat;node;time;park;fb;phone;s;e
constexpr const char* kLineLocations =
    "TYPE;CODE;NAME;ID;CITY;CP;SUBURB;STREET;NR;COUNTRY;LON;LAT;NODE;TIME;PARK;FB;PHONE;S;E\n"
    "0;ABC;ALPHA STORE;11;TOLEDO;45001;;REAL;9;34;-4.0;39.8;N11;20;0;;;08:00;14:00\n";

// Each test edits the one COrderLine held here: the editor gets its address, so what OK wrote, or
// left alone, is read straight from `line`. SetUp builds the profile files, variables and starting
// values; a test then sets its own parameters and calls Open, which may be repeated and replaces
// the earlier editor.
class DlgEditOrderLineTabTest : public trv::test::OrderEditorTest
{
  protected:
    void SetUp() override
    {
        OrderEditorTest::SetUp();
        std::ifstream in(trv::test::ProgramDir() + "/Data.ini", std::ios::binary);
        std::stringstream shipped;
        shipped << in.rdbuf();
        // The limits are appended to the shipped Data.ini instead of replacing it, so the rest of
        // the profile stays as it is. LOCATION_NAME=12 is what makes the 15 characters of "A NAME
        // TOO LONG" a refusal later on.
        program.Write("Data.ini",
                      shipped.str() + "\n[MAXIMUM_CHARACTERS]\nORDER_CODE=8\nLOCATION_NAME=12\n");
        program.Write("Locations.csv", kLineLocations);
        // This has to follow both writes: the definitions are reset and the variables built and
        // initialised again so that the limits and the location above are what the editor works
        // with.
        CFetch::ResetDefinitionFiles();
        ResetTrevantorVariables();
        InstallVariableBuilders(TrevantorVariables());
        TrevantorVariables().Init();
        RegisterControlsForms();
        UserParameters().TimesInOrderLines = 1;
        line.productCode = "MILK";
        line.productName = "Milk";
        line.quantity = 12;
        line.volume = 6;
        line.items = 4;
        // Consistent with the two values above it: a volume of 6 over 4 items gives 1.5 per item.
        line.volumeFactor = 1.5f;
        line.minutesAtCustomer = 40;
        line.minutesAtWarehouse = 20;
        line.customer.location.code = "C1";
        line.customer.location.name = "CORNER";
        line.customer.location.street = "HIGH";
        line.customer.location.nodeCode = "N1";
        line.customer.location.coordinates.longitude = -3.5;
    }

    void Open(int collection = 0, bool split = false)
    {
        // The flag values a test puts into UserParameters must be set before this point, since the
        // pages are made for the profile. Split mode and the finished handler are likewise in
        // place before Create.
        editor = std::make_unique<CDlgEditOrderLineTab>("EditOrdertLine", &line, collection);
        editor->SetSplitMode(split);
        QObject::connect(editor.get(), &QDialog::finished,
                         [this](int result) { finished = result; });
        ASSERT_TRUE(editor->Create());
        editor->show();
    }
    std::vector<std::string> Tabs() const
    {
        std::vector<std::string> captions;
        for (int k = 0; k < editor->GetTabCtrl()->GetTabCount(); ++k)
            captions.push_back(editor->GetTabCtrl()->tabText(k).toStdString());
        return captions;
    }
    LineTab& Details() { return *editor->GetDetailsPage(); }
    bool Visible(const CGeneralDlg& page, int id)
    {
        // A page on a tab that is not current is hidden, so isVisible would be false for its
        // controls. isVisibleTo asks whether the control would show if its page did. A control
        // that does not exist counts as not visible.
        return page.GetDlgItem(id) != nullptr && page.GetDlgItem(id)->isVisibleTo(&page);
    }

    // Declared before the editor, which holds its address, so that it is destroyed after it.
    COrderLine line;
    std::unique_ptr<CDlgEditOrderLineTab> editor;
    // -1 is neither QDialog::Rejected (0) nor QDialog::Accepted (1), so it means that no editor
    // has closed yet. Open does not put it back to -1.
    int finished = -1;
};

TEST_F(DlgEditOrderLineTabTest, PagesFollowTheLineCustomerFlagAndTheOrderKind)
{
    struct Case
    {
        int customerInLines;
        int collection;
        std::vector<std::string> tabs;
    };
    // The last caption of each row serves twice: as the trace name and as the caption expected on
    // the times page. The collection flag changes that page's caption and nothing else in the tab
    // list.
    const Case cases[] = {
        {0, 0, {"Details"}},
        {1, 0, {"Details", "Customer", "DeliveryTimes"}},
        {1, 1, {"Details", "Customer", "CollectionTimes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tabs.back());
        UserParameters().CustomerInOrderLines = c.customerInLines;
        Open(c.collection);
        EXPECT_EQ(editor->windowTitle().toStdString(), "EditOrdertLine");
        EXPECT_EQ(Tabs(), c.tabs);
        // With the line customer switched off there is no times page to look at, so the caption is
        // compared in the other two cases.
        if (CDlgLocationTabTimes* times = editor->GetTimesPage()) {
            EXPECT_EQ(Item<QLabel>(*times, CDlgLocationTabTimes::kCaptionId)->text().toStdString(),
                      c.tabs.back());
        }
    }
}

TEST_F(DlgEditOrderLineTabTest, ARefusingPageIsShownAndNothingIsWritten)
{
    UserParameters().CustomerInOrderLines = 1;
    Open();
    // The starting tab is pinned down first, so that tab 1 after OK proves that the editor moved
    // to the refusing page.
    ASSERT_EQ(editor->GetTabCtrl()->GetCurrentTab(), 0);
    // A valid change on the first page is paired with a bad one on the second. If the pages wrote
    // as they were checked, the quantity would already be 99 when the name is refused; it has to
    // stay 12.
    Type(Details(), LineTab::kQuantityId, "99");
    Type(*editor->GetLocationPage(), CustomerTab::kNameId, "A NAME TOO LONG");
    editor->OnOK();
    EXPECT_EQ(MessageKeys(), std::vector<std::string>{"InvalidCharsNumber"});
    EXPECT_EQ(finished, -1);
    EXPECT_EQ(editor->GetTabCtrl()->GetCurrentTab(), 1);
    EXPECT_FLOAT_EQ(line.quantity, 12);
    EXPECT_EQ(line.customer.location.name, "CORNER");

    editor->OnCancel();
    EXPECT_EQ(finished, QDialog::Rejected);
    EXPECT_FLOAT_EQ(line.quantity, 12);

    // The new editor reads the name from the untouched line, so the same quantity change now goes
    // through.
    Open();
    Type(Details(), LineTab::kQuantityId, "99");
    editor->OnOK();
    EXPECT_EQ(finished, QDialog::Accepted);
    EXPECT_FLOAT_EQ(line.quantity, 99);
    EXPECT_TRUE(editor->AnyPageModifiedOnOK());
}

TEST_F(DlgEditOrderLineTabTest, AKnownCodeBringsItsPlaceAndWindows)
{
    UserParameters().CustomerInOrderLines = 1;
    // Places bring their windows for a planning day.
    ModelContext().locations.SetSchedulingDate(trv::OleDate(2026, 3, 2));
    Open();
    CustomerTab& customer = *editor->GetLocationPage();
    Type(customer, CustomerTab::kCodeId, "ABC");
    customer.LookUpLocation(true);
    EXPECT_EQ(Shown(customer, CustomerTab::kNameId), "ALPHA STORE");
    EXPECT_EQ(Shown(customer, CustomerTab::kTownId), "TOLEDO");
    // The S and E columns of the ABC row, 08:00 and 14:00, come back as a single window with its
    // start in column 0.
    auto* windows = Item<CGeneralListCtrl>(*editor->GetTimesPage(), CDlgLocationTabTimes::kListId);
    ASSERT_EQ(windows->GetItemCount(), 1);
    EXPECT_EQ(windows->GetItemText(0, 0), "08:00");
    // The row has no phone number, so this value can come from the typing alone. After OK the line
    // must hold both the looked-up place and the typed edit.
    Type(customer, CustomerTab::kPhoneId, "555 01");
    editor->OnOK();
    EXPECT_EQ(finished, QDialog::Accepted);
    EXPECT_TRUE(editor->AnyRelevantChangeOnOK());
    EXPECT_EQ(line.customer.location.code, "ABC");
    EXPECT_EQ(line.customer.location.phoneNumber, "555 01");
    EXPECT_EQ(line.customer.location.openingHours.GetSize(), 1);
}

TEST_F(DlgEditOrderLineTabTest, AChangedStreetLosesTheCoordinates)
{
    UserParameters().CustomerInOrderLines = 1;
    Open();
    // Node N1 and longitude -3.5 were set for the street HIGH. With another street they no longer
    // describe the place, so OK must drop both. The test checks that the longitude is no longer
    // -3.5, not which value takes its place.
    Type(*editor->GetLocationPage(), CustomerTab::kStreetId, "LOW");
    editor->OnOK();
    ASSERT_EQ(finished, QDialog::Accepted);
    EXPECT_EQ(line.customer.location.street, "LOW");
    EXPECT_TRUE(line.customer.location.nodeCode.empty());
    EXPECT_NE(line.customer.location.coordinates.longitude, -3.5);
}

TEST_F(DlgEditOrderLineTabTest, PerDayQuantitiesShowAsDaysAndSaveTheFirstAsItems)
{
    // One entry per day: 5 and 7 give two rows, with the quantity in column 1 written with two
    // decimals.
    for (float quantity : {5.0f, 7.0f})
        line.quantitiesPerDay.Add(quantity);
    Open();
    auto* days = Item<QTableWidget>(Details(), LineTab::kDayListId);
    ASSERT_TRUE(days->isVisibleTo(&Details()));
    ASSERT_EQ(days->rowCount(), 2);
    EXPECT_EQ(days->item(1, 1)->text().toStdString(), "7.00");
    for (int id : {LineTab::kQuantityId, LineTab::kVolumeId, LineTab::kItemsId})
        EXPECT_FALSE(Visible(Details(), id)) << id;
    days->item(0, 1)->setText("9");
    EXPECT_TRUE(Details().IsModified());
    editor->OnOK();
    ASSERT_EQ(finished, QDialog::Accepted);
    // The 9 typed for the first day replaces both the 4 items and the quantity of 12 that the line
    // started with, while the second day keeps its 7.
    EXPECT_FLOAT_EQ(line.items, 9);
    EXPECT_FLOAT_EQ(line.quantity, 9);
    EXPECT_FLOAT_EQ(line.quantitiesPerDay[1], 7);
}

TEST_F(DlgEditOrderLineTabTest, InSplitModeSlicesAndItemsClearEachOther)
{
    Open(0, true);
    EXPECT_TRUE(Visible(Details(), LineTab::kSlicesId));
    auto* items = Item<QLineEdit>(Details(), LineTab::kItemsId);
    auto* slices = Item<QLineEdit>(Details(), LineTab::kSlicesId);
    // Real key presses make QLineEdit emit textEdited as well as textChanged; setText would emit
    // textChanged alone.
    QTest::keyClicks(slices, "3");
    EXPECT_TRUE(items->text().isEmpty());
    EXPECT_FALSE(Item<QLabel>(Details(), LineTab::kSplitInfoId)->text().isEmpty());
    QTest::keyClicks(items, "2");
    EXPECT_TRUE(slices->text().isEmpty());
    editor->OnOK();
    // The items were typed last and emptied the slices, so no slice count is left to report.
    EXPECT_EQ(editor->GetSliceCount(), 0);

    Open(0, true);
    QTest::keyClicks(Item<QLineEdit>(Details(), LineTab::kSlicesId), "3");
    editor->OnOK();
    EXPECT_EQ(editor->GetSliceCount(), 3);
}

TEST_F(DlgEditOrderLineTabTest, LeavingTheItemsRescalesTimesOnlyForALineWithItems)
{
    struct Case
    {
        float items;
        std::string customerMinutes;
    };
    // Going from 4 items to 2 halves the 40 minutes: 40 * 2 / 4 = 20. With 0 items there is no
    // ratio to scale by, so the 40 stays. Neither round presses OK, so the second one starts from
    // the line's 40 minutes again.
    for (const Case& c : {Case{4, "20"}, Case{0, "40"}}) {
        line.items = c.items;
        Open();
        Type(Details(), LineTab::kItemsId, "2");
        Details().OnItemsLeft();
        EXPECT_EQ(Shown(Details(), LineTab::kCustomerMinutesId), c.customerMinutes);
    }
}

} // namespace
