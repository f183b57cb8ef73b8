/*
 * Types coordinates or an address into the search dialog and checks the result list, the map
 * centre, the locator assignment and the page opened for the web map. The map, the page opener and
 * the locator are replaced by recorders or callbacks, so nothing leaves the process. Coordinates
 * are typed latitude first, but the map and the locator receive longitude first.
 */
#include "dialogs/DlgSearchAddress.h"

#include "KLV/Translate.h"
#include "QtTestApplication.h"
#include "RecordingMapSink.h"
#include "ShippedDictionaries.h"
#include "controls/GeneralListCtrl.h"
#include "model/LookupTables.h"
#include "params/Parameters.h"
#include "platform/UserPrompt.h"
#include "routing/LocatorReview.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

namespace {

class SearchAddressTest : public ::testing::Test
{
  protected:
    // The translations, the country table and the form are set up before Create, so the dialog
    // finds them when it is built.
    void SetUp() override
    {
        trv::ResetDictionary();
        // This text later appears in the street column of a row found by coordinates.
        SetTranslation("CoordinateLocated", "Coordenada");
        BuildCountryTable();
        RegisterSearchAddressForm();
        dialog.SetMap(&map);
        dialog.webMapEndpoint = "https://maps.example";
        // Collects the page addresses and opens no browser.
        dialog.openPage = [this](const std::string& page) { pages.push_back(page); };
        ASSERT_TRUE(dialog.Create());
        list = qobject_cast<CGeneralListCtrl*>(dialog.GetDlgItem(CDlgSearchAddress::kResultsId));
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override { trv::ResetDictionary(); }
    void Type(int id, const char* text)
    {
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(id))->setText(text);
    }

    // The application exists before the dialog member is built.
    struct ApplicationFirst
    {
        ApplicationFirst() { trv::test::EnsureApplication(); }
    } application;
    CDlgSearchAddress dialog;
    RecordingMapSink map;
    std::vector<std::string> pages;
    CGeneralListCtrl* list = nullptr;
};

TEST_F(SearchAddressTest, TypedCoordinatesGiveOneSelectedCentredRow)
{
    EXPECT_EQ(list->GetColumnCount(), 8);
    dialog.show();
    Type(CDlgSearchAddress::kCoordinatesId, "40.4168,-3.7038");
    static_cast<QPushButton*>(dialog.GetDlgItem(IDOK))->click();
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetFirstSelectedRow(), 0);
    EXPECT_EQ(list->GetItemText(0, kSearchStreet), "Coordenada");
    ASSERT_EQ(map.centres.size(), 1u);
    // The pair is swapped on its way to the map: first is the longitude, second the latitude.
    EXPECT_DOUBLE_EQ(map.centres[0].first, -3.7038);
    EXPECT_DOUBLE_EQ(map.centres[0].second, 40.4168);

    dialog.OnWebMap();
    EXPECT_EQ(pages, std::vector<std::string>{"https://maps.example/maps?q=40.4168,+-3.7038&t=h"});
}

TEST_F(SearchAddressTest, ShowingResetsTheCountryAndAssignWaitsForTheLocator)
{
    // Showing the dialog turns the country number 34 into its code "E" through the country table.
    UserParameters().CountryIDC = 34;
    dialog.show();
    EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.GetDlgItem(CDlgSearchAddress::kCountryId))->text(),
              "E");
    std::vector<std::pair<double, double>> assigned;
    bool paneVisible = false;
    // Reads the flag by reference, so changing it later changes the answer without setting the
    // callback again.
    dialog.locatorReady = [&] { return paneVisible; };
    dialog.assignToLocator = [&](double x, double y) { assigned.emplace_back(x, y); };
    dialog.SetAddress("E", "", "", "", "");
    Type(CDlgSearchAddress::kCoordinatesId, "40.5,-3.5");
    dialog.OnSearch();
    EXPECT_FALSE(dialog.GetDlgItem(CDlgSearchAddress::kAssignId)->isEnabled());
    // Calls the handler directly, past the disabled button, to show that it checks the locator
    // itself.
    dialog.OnAssignNode();
    EXPECT_TRUE(assigned.empty());

    paneVisible = true;
    // The button takes on the new state when the controls are updated.
    dialog.UpdateControls();
    EXPECT_TRUE(dialog.GetDlgItem(CDlgSearchAddress::kAssignId)->isEnabled());
    dialog.OnAssignNode();
    EXPECT_EQ(assigned, (std::vector<std::pair<double, double>>{{-3.5, 40.5}}));
}

// Coordinates that are no pair of degrees are refused with a message and nothing is searched;
// a good pair stays whole in its field, also after the dialog is hidden and shown again.
TEST_F(SearchAddressTest, BadCoordinatesAreRefusedAndAGoodPairIsKeptOnReopening)
{
    SetTranslation("InvalidCoordinates", "Not a latitude,longitude pair: %s");
    dialog.show();
    // The values cover text, a missing longitude, a latitude above 90, a longitude below -180, a
    // wrong separator and "nan", which number parsers may accept although it is no degree.
    for (const char* bad : {"abc,xyz", "40.4,", "91,3", "40,-181", "40.4;-3.7", "nan,1"}) {
        // A new recorder for each value, so exactly one message is expected each time.
        trv::RecordingUserPrompt prompt;
        Type(CDlgSearchAddress::kCoordinatesId, bad);
        static_cast<QPushButton*>(dialog.GetDlgItem(IDOK))->click();
        EXPECT_EQ(list->GetItemCount(), 0) << bad;
        ASSERT_EQ(prompt.calls.size(), 1u) << bad;
        EXPECT_EQ(prompt.calls[0].key, "InvalidCoordinates");
        EXPECT_EQ(prompt.calls[0].text, std::string("Not a latitude,longitude pair: ") + bad);
    }
    EXPECT_TRUE(map.centres.empty());

    auto* field = qobject_cast<QLineEdit*>(dialog.GetDlgItem(CDlgSearchAddress::kCoordinatesId));
    // The second round starts with a row already in the list and must still end with one, so a
    // search replaces the old results.
    for (int search = 0; search < 2; ++search) {
        Type(CDlgSearchAddress::kCoordinatesId, "40.4168,-3.7038");
        dialog.OnSearch();
        dialog.hide();
        dialog.show();
        EXPECT_EQ(field->text().toStdString(), "40.4168,-3.7038");
        dialog.OnSearch();
        ASSERT_EQ(list->GetItemCount(), 1);
        EXPECT_DOUBLE_EQ(CellNumber(list->GetItemText(0, kSearchLatitude)), 40.4168);
        EXPECT_DOUBLE_EQ(CellNumber(list->GetItemText(0, kSearchLongitude)), -3.7038);
    }
    // The test sets its own translation above and would not notice a missing entry, so the shipped
    // dictionaries are checked separately.
    EXPECT_TRUE(trv::test::KeysMissingFromShippedDictionaries({"InvalidCoordinates"}).empty());
}

TEST_F(SearchAddressTest, AnAddressReachesTheWebMapEncoded)
{
    dialog.show();
    Type(CDlgSearchAddress::kAddressId, "Tom & Jerry");
    Type(CDlgSearchAddress::kCityId, "Madrid");
    dialog.OnWebMap();
    // Inside a field a blank becomes %20 and the ampersand %26, since a bare ampersand would end
    // the query value. Plus signs join the fields, and two in a row mean that nothing stands
    // between them.
    EXPECT_EQ(pages, std::vector<std::string>{
                         "https://maps.example/maps?q=Tom%20%26%20Jerry++Madrid&t=h"});

    // Without an endpoint there is no page to open, so the button is disabled at the next update.
    dialog.webMapEndpoint.clear();
    dialog.UpdateControls();
    EXPECT_FALSE(dialog.GetDlgItem(CDlgSearchAddress::kWebMapId)->isEnabled());
}

} // namespace
