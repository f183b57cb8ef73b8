// The geocoding review in the main window: the locator dialog in its "LOCATOR" pane over the
// document's geocoder, the address search the document opens, their assignment, and the node
// error dialog the node check asks for.

#include "app/LocatorWindows.h"

#include "WidgetTest.h"
#include "app/MainFrm.h"
#include "controls/DockPane.h"
#include "controls/GeneralListCtrl.h"
#include "controls/WindowUtils.h"
#include "dialogs/DlgNodeErr.h"
#include "dialogs/DlgSearchAddress.h"
#include "document/TimerService.h"
#include "document/TrevantorDoc.h"
#include "model/LookupTables.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Profile.h"
#include "routing/LocatorMapGuide.h"
#include "routing/LocatorReview.h"
#include "routing/SchNodesList.h"
#include "views/MapGuideView.h"
#include "views/MapWidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Records the addresses asked and answers one place.
class OnePlaceBackend : public GeocoderBackend
{
  public:
    void Search(const std::string& countryCode, const std::string& postcode,
                const std::string& city, const std::string&, const std::string& street,
                std::vector<TGeocoderRow>& rows) override
    {
        // The country, postcode, city and street are joined with bars, as in "F|75001|PARIS|RUE
        // ...". The unnamed fourth argument is left out.
        asked.push_back(countryCode + "|" + postcode + "|" + city + "|" + street);
        TGeocoderRow row;
        // Whole hundred-thousandths of a degree: -370380 becomes -3.7038 and 4041680 becomes
        // 40.4168 once assigned to an entry.
        row.longitude = -370380;
        row.latitude = 4041680;
        row.postcode = "28013";
        row.city = "MADRID";
        row.street = "GRAN VIA";
        rows.push_back(row);
    }
    std::vector<std::string> asked;
};

// A shown main window over a document whose geocoder has two unlocated entries and one backend
// that always finds the same place. The tests act through the document or the frame, then read the
// dialogs and the geocoder's entries. The user's country and the configuration path are global, so
// TearDown puts back the first and clears the second.
class LocatorWindowsTest : public trv::test::WidgetTest
{
  protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        SetTexts({{"CoordinateLocated", "Coordenadas"}});
        BuildCountryTable();
        countryIdc = UserParameters().CountryIDC;
        // Differs from the entries' 33 on purpose of the checks: the search window shows "E" for
        // this one and "F" for an entry's, which tells the default from a filled-in country.
        UserParameters().CountryIDC = 34;
        document.SetTimerService(std::make_unique<CManualTimerService>());
        // The cast is unchecked and relies on the document's geocoder being a CLocatorMapGuide.
        // The fixture keeps ownership of the backend.
        static_cast<CLocatorMapGuide*>(document.Locator())->AddBackend(&backend);
        // L1 becomes entry 0 and L2 entry 1, which the tests rely on. Both have the same address,
        // so only the key and name tell them apart.
        for (const char* key : {"L1", "L2"}) {
            CLocatorPossibleLocations& entry = document.Locator()->AddEntry();
            entry.key = key;
            entry.name = std::string("Cliente ") + key;
            entry.country = 33;
            entry.postcode = "75001";
            entry.city = "PARIS";
            entry.street = "RUE DE RIVOLI 1";
            entry.status = kLocatorNotFound;
        }
        frame = std::make_unique<CMainFrame>(document, "Trevantor");
        frame->SetProcessTempFolder({});
        frame->OnCreate(document, false);
        frame->show();
    }
    void TearDown() override
    {
        // The window goes first, while the document it was built on still exists.
        frame.reset();
        UserParameters().CountryIDC = countryIdc;
        SchedulerIniFilePath.clear();
        WidgetTest::TearDown();
    }

    // The pane made and shown, as the node check leaves it after geocoding.
    CDlgLocator& ShownLocator()
    {
        // The dialog is fetched after this call, which is what makes sure that it exists.
        // EXPECT_NE is used below because an ASSERT cannot return from a function with a result.
        document.ShowLocatorPane(true);
        CDlgLocator* dialog = frame->LocatorWindows().LocatorDialog();
        EXPECT_NE(dialog, nullptr);
        // Stands in for the question to the person: the text is kept for the test and the answer
        // is yes.
        dialog->askExportLocation = [this](const std::string& text, int&) {
            questions.push_back(text);
            return true;
        };
        return *dialog;
    }
    // Valid only once the search window has been made, by OnSearchAddress or by a double click in
    // the locator.
    CDlgSearchAddress& Search() { return *frame->LocatorWindows().SearchAddressDialog(); }
    std::string Field(int id)
    {
        return qobject_cast<QLineEdit*>(Search().GetDlgItem(id))->text().toStdString();
    }

    // Declared before the document, so it is destroyed after it: the document's geocoder holds a
    // pointer to this backend.
    OnePlaceBackend backend;
    CTrevantorDoc document;
    std::unique_ptr<CMainFrame> frame;
    std::vector<std::string> questions;
    int countryIdc = 0;
};

TEST_F(LocatorWindowsTest, ThePaneHostsTheReviewOfTheDocumentsGeocoder)
{
    // Asking for the hidden state still makes the pane, so it can be examined before it is first
    // shown.
    document.ShowLocatorPane(false);
    auto* pane = qobject_cast<CGeneralDockablePane*>(frame->LocatorPane());
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isHidden());
    // QMainWindow identifies a dock by its object name when it saves and restores a layout.
    EXPECT_EQ(pane->objectName(), "33562");
    EXPECT_EQ(frame->dockWidgetArea(pane), Qt::BottomDockWidgetArea);
    CDlgLocator& dialog = ShownLocator();
    EXPECT_EQ(pane->widget(), &dialog);
    EXPECT_FALSE(pane->isHidden());
    ASSERT_EQ(dialog.Locations()->GetItemCount(), 2);
    // No optimiser yet: nothing to continue.
    EXPECT_TRUE(dialog.GetDlgItem(CDlgLocator::kContinueId)->isHidden());

    // The node check refills the list after geocoding; a new plan empties and hides it.
    document.Locator()->AddEntry().key = "L3";
    // The entry went straight into the geocoder, so the list shows it only after this refill: 2
    // rows become 3.
    frame->RefillLocatorList();
    EXPECT_EQ(dialog.Locations()->GetItemCount(), 3);
    frame->ResetLocatorPanel({});
    EXPECT_EQ(dialog.Locations()->GetItemCount(), 0);
    EXPECT_TRUE(pane->isHidden());
}

TEST_F(LocatorWindowsTest, TheSearchCommandTogglesTheWindowAndResetsTheCountry)
{
    // The first call makes and shows the window, the second hides it and the third shows it again.
    // The "F" typed in between must be gone by then, replaced by the user's own country.
    document.OnSearchAddress();
    ASSERT_NE(frame->LocatorWindows().SearchAddressDialog(), nullptr);
    EXPECT_TRUE(Search().isVisible());
    EXPECT_EQ(Field(CDlgSearchAddress::kCountryId), "E");
    qobject_cast<QLineEdit*>(Search().GetDlgItem(CDlgSearchAddress::kCountryId))->setText("F");
    document.OnSearchAddress();
    EXPECT_FALSE(Search().isVisible());
    document.OnSearchAddress();
    EXPECT_TRUE(Search().isVisible());
    EXPECT_EQ(Field(CDlgSearchAddress::kCountryId), "E");
    // No "WebMapUrl": no web map.
    EXPECT_FALSE(Search().GetDlgItem(CDlgSearchAddress::kWebMapId)->isEnabled());
}

TEST_F(LocatorWindowsTest, TheWebMapEndpointComesFromTheConfiguration)
{
    const fs::path config = fs::path(::testing::TempDir()) / "locator-config.ini";
    std::ofstream(config) << "[Configuration]\nWebMapUrl=http://127.0.0.1:8/\n";
    SchedulerIniFilePath = config.string();
    // Drops values cached from earlier reads, so that the file just written is the one consulted.
    trv::ClearProfileCache();
    EXPECT_EQ(ReadWebMapUrl(), "http://127.0.0.1:8/");
    document.OnSearchAddress();
    std::vector<std::string> pages;
    // Collects the page address in place of opening it, so the click can be checked without a
    // browser.
    Search().openPage = [&pages](const std::string& page) { pages.push_back(page); };
    qobject_cast<QLineEdit*>(Search().GetDlgItem(CDlgSearchAddress::kAddressId))
        ->setText("Tom & Jerry");
    auto* web = qobject_cast<QPushButton*>(Search().GetDlgItem(CDlgSearchAddress::kWebMapId));
    ASSERT_TRUE(web->isEnabled());
    web->click();
    // The spaces become %20 and the ampersand %26. Left as it is, the ampersand would end the q
    // parameter after "Tom".
    EXPECT_EQ(pages, std::vector<std::string>{"http://127.0.0.1:8/maps?q=Tom%20%26%20Jerry++&t=h"});
    fs::remove(config);
}

TEST_F(LocatorWindowsTest, ALocationSearchedFromTheLocatorTakesTheFoundPosition)
{
    CDlgLocator& locator = ShownLocator();
    CListCtrlLocations* list = locator.Locations();
    // The row is found by its key in column 0, so the test does not depend on the order of the
    // list.
    list->SelectOnlyRow(list->FindRow("L2", 0));
    locator.OnLocationDblClk();
    // Filled with the entry's address, its country's short code, and searched at once.
    EXPECT_TRUE(Search().isVisible());
    EXPECT_EQ(Field(CDlgSearchAddress::kCountryId), "F");
    // (The geocoder sends the street in its own normal form.)
    ASSERT_EQ(backend.asked.size(), 1u);
    // rfind with position 0 returns 0 only when the text starts with the prefix, so the rest of
    // the street is left open.
    EXPECT_EQ(backend.asked[0].rfind("F|75001|PARIS|RUE ", 0), 0u) << backend.asked[0];
    auto* results =
        qobject_cast<CGeneralListCtrl*>(Search().GetDlgItem(CDlgSearchAddress::kResultsId));
    ASSERT_EQ(results->GetItemCount(), 1);
    // The only result is already selected, so the assignment needs no further choice.
    EXPECT_EQ(results->GetFirstSelectedRow(), 0);

    // Lets pending events run, so that the Assign button's state is up to date before it is read.
    PumpMessages();
    auto* assign = qobject_cast<QPushButton*>(Search().GetDlgItem(CDlgSearchAddress::kAssignId));
    ASSERT_TRUE(assign->isEnabled());
    // Asks the recorded question, named by key and name, and on the yes gives the found position
    // to the selected entry. L1 must stay as it was.
    assign->click();
    EXPECT_EQ(questions, std::vector<std::string>{"L2-Cliente L2"});
    const CLocatorPossibleLocations& entry = document.Locator()->Entry(1);
    EXPECT_EQ(entry.status, kLocatorConfirmed);
    EXPECT_DOUBLE_EQ(entry.x, -3.7038);
    EXPECT_DOUBLE_EQ(entry.y, 40.4168);
    EXPECT_EQ(document.Locator()->Entry(0).status, kLocatorNotFound);
    EXPECT_TRUE(frame->LocatorWindows().AssignedNotExported());

    // The map's point goes to the selection only while the pane shows.
    list->SelectOnlyRow(list->FindRow("L1", 0));
    EXPECT_TRUE(frame->LocatorHasSelection());
    frame->AssignPointToLocation(CDoublePoint{2.35, 48.85});
    EXPECT_DOUBLE_EQ(document.Locator()->Entry(0).x, 2.35);
    // Row L1 is not deselected here; hiding the pane alone makes the frame report no selection.
    // The point (1.0, 1.0) is then ignored and x stays 2.35.
    document.ShowLocatorPane(false);
    EXPECT_FALSE(frame->LocatorHasSelection());
    PumpMessages();
    Search().UpdateControls();
    EXPECT_FALSE(assign->isEnabled());
    frame->AssignPointToLocation(CDoublePoint{1.0, 1.0});
    EXPECT_DOUBLE_EQ(document.Locator()->Entry(0).x, 2.35);
}

TEST_F(LocatorWindowsTest, ALocatedEntryCentresTheWindowsMap)
{
    // Gives the map a definite size, and the pump lets the layout settle before positions on it
    // are compared.
    frame->resize(900, 700);
    PumpMessages();
    CMapGuideView* map = frame->MapView();
    ASSERT_NE(map, nullptr);
    CLocatorPossibleLocations& entry = document.Locator()->Entry(1);
    // The position is set before the pane is shown and the row selected, because it is the
    // selection that moves the map.
    entry.x = 2.35;
    entry.y = 48.85;
    CDlgLocator& locator = ShownLocator();
    CListCtrlLocations* list = locator.Locations();
    list->SelectOnlyRow(list->FindRow("L2", 0));
    PumpMessages();
    const QPoint at = map->GeoToScreen({2.35, 48.85});
    const QPoint centre = map->Map()->rect().center();
    // Two pixels, counted across plus down, leave room for rounding between degrees and pixels.
    EXPECT_LE((at - centre).manhattanLength(), 2) << at.x() << "," << at.y();
}

TEST_F(LocatorWindowsTest, TheNodeCheckAsksTheNodeErrorDialog)
{
    CSchNodesList nodes;
    CNode& node = *nodes.AddNewNode();
    node.postcode = "28001";
    node.city = "MADRID";
    CCheckedNodesList checked;
    // False marks the node as unresolved, which is what makes the check ask. The candidates set
    // below under index 0 belong to this entry.
    checked.AppendChecked(nodes.GetNode(0), false);
    auto candidates = std::make_unique<CSchNodesList>();
    CNode& candidate = *candidates->AddNewNode();
    candidate.postcode = "28013";
    candidate.city = "MADRID, CENTRO";
    // The candidate is filled in first, because this hands ownership of the list to the checked
    // nodes.
    checked.SetCandidates(0, std::move(candidates));

    // The person picks the candidate and closes the dialog.
    bool seen = false;
    // Queued before ChoosePossibleNodes, which blocks while its dialog is open. The flag proves
    // that the dialog really appeared.
    QTimer::singleShot(0, [&seen] {
        auto* dialog = qobject_cast<CDlgNodeErr*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        // The row has to be current before Change is clicked, and Change comes before OK, so that
        // the dialog closes with the candidate taken.
        qobject_cast<QListWidget*>(dialog->GetDlgItem(CDlgNodeErr::kCandidatesId))
            ->setCurrentRow(0);
        qobject_cast<QPushButton*>(dialog->GetDlgItem(CDlgNodeErr::kChangeId))->click();
        qobject_cast<QPushButton*>(dialog->GetDlgItem(IDOK))->click();
    });
    std::string postcode;
    std::string city;
    CNodeCheckUi& ui = *document.NodeCheckUi();
    // The last two arguments are outputs and come back with the candidate's postcode and city, not
    // those of the node.
    EXPECT_TRUE(ui.ChoosePossibleNodes(checked, nodes, true, postcode, city));
    EXPECT_TRUE(seen);
    EXPECT_EQ(postcode, "28013");
    EXPECT_EQ(city, "MADRID, CENTRO");

    // Nothing unresolved: no dialog, every node resolved.
    CCheckedNodesList accepted;
    // True marks the node as resolved. No timer is queued this time, so a dialog opened by mistake
    // would leave the test waiting.
    accepted.AppendChecked(nodes.GetNode(0), true);
    EXPECT_TRUE(ui.ChoosePossibleNodes(accepted, nodes, false, postcode, city));
}

} // namespace
