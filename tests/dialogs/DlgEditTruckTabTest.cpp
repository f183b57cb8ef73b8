// The resource editor over the fleet's pairs with a recording plan: the pages it holds, the
// delete button's rule, a new record becoming a pair of its own with one gene item, and a
// refusal on any page creating nothing.

#include "dialogs/DlgEditTruckTab.h"

#include "KLV/Translate.h"
#include "TruckEditorFixture.h"
#include "dialogs/TrucksTabDetails.h"
#include "dialogs/TrucksTabTimes.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTimeEdit>

#include <string>
#include <vector>

namespace {

using trv::test::Item;
using trv::test::Type;
using TruckEditor = CDlgEditTruckTab;
using TruckDetails = CTrucksTabDetails;

// Records are counted from 1 and -1 stands for a new one, while the fleet's lists count from 0:
// Open(1) edits pairs[0], and a save that lands in pairs[1] leaves the editor on record 2.
class DlgEditTruckTabTest : public trv::test::TruckEditorTest
{
  protected:
    // Plates and driver typed on a new record's details page.
    void TypeNewPair(const std::string& truck, const std::string& trailer,
                     const std::string& driver)
    {
        CTab& details = Page(TruckEditor::kDetailsPage);
        Type(details, TruckDetails::kTruckPlateId, truck);
        Type(details, TruckDetails::kTrailerPlateId, trailer);
        Type(details, TruckDetails::kDriverNameId, driver);
        // The page is marked as changed by hand, so the helper does not depend on the typing
        // itself raising that flag.
        details.SetModified(true);
    }
    std::vector<std::string> Inserts() const
    {
        std::vector<std::string> inserts;
        // A match at position 0 is a prefix test, so lock and other recorded calls drop out and
        // the inserts keep their order.
        for (const std::string& call : calls)
            if (call.rfind("insert", 0) == 0)
                inserts.push_back(call);
        return inserts;
    }
    void InitRejections()
    {
        // The rows are sized from the pairs present at this moment, so the pairs must be added
        // first. With one pair the table starts with one row.
        ModelContext().rejectionModel.InitRejections(0, Resources().pairs.GetSize(), 0, false,
                                                     false, true);
    }
};

TEST_F(DlgEditTruckTabTest, PagesFollowTheProfile)
{
    struct Case
    {
        int quantities, tanks, card;
        int tanksPage, cardPage;
    };
    // An absent page has index -1. Tanks without quantities give no tanks page, as the first case
    // shows. Optional pages follow the costs page at 2, so the card page is 3 on its own and moves
    // to 4 when the tanks page is there.
    const Case cases[] = {{0, 1, 0, -1, -1}, {1, 1, 0, 3, -1}, {1, 0, 1, -1, 3}, {1, 1, 1, 3, 4}};
    for (const Case& c : cases) {
        UserParameters().QuantitiesControl = c.quantities;
        UserParameters().Tanks = c.tanks;
        UserParameters().TransportCard = c.card;
        Open(1);
        EXPECT_EQ(editor->GetPageIndex(TruckEditor::kDetailsPage), 0);
        EXPECT_EQ(editor->GetPageIndex(TruckEditor::kCostsPage), 2);
        EXPECT_EQ(editor->GetPageIndex(TruckEditor::kTanksPage), c.tanksPage);
        EXPECT_EQ(editor->GetPageIndex(TruckEditor::kTransportCardPage), c.cardPage);
        EXPECT_EQ(editor->GetPageIndex(TruckEditor::kRequirementsPage), -1);
    }
}

TEST_F(DlgEditTruckTabTest, DeleteStaysOffWhileASearchHoldsThePairsOrWithShifts)
{
    AddPair("1234ABC", "R-1", "D1", "ANA");
    struct Case
    {
        bool engine, paused;
        int shifts;
        bool enabled;
    };
    // The third case matters most: pausing the search does not free the pairs, so the button stays
    // off. One shift setting is enough to disable it with no search at all.
    const Case cases[] = {{false, false, 0, true},
                          {true, false, 0, false},
                          {true, true, 0, false},
                          {false, false, 1, false}};
    for (const Case& c : cases) {
        UserParameters().PermitirTurnos = c.shifts;
        Open(1, c.engine);
        // The pause is set on the plan after the editor has opened, so the controls have to be
        // updated again before the button is read.
        recording->paused = c.paused;
        editor->UpdateControls();
        EXPECT_EQ(editor->GetDlgItem(CGeneralPageContainerDlg::kDeleteId)->isEnabled(), c.enabled)
            << c.engine << c.paused << c.shifts;
    }
}

TEST_F(DlgEditTruckTabTest, NewRecordsBecomePairsOfTheirOwnWithOneGeneItemEach)
{
    CLorryDriver& listed = AddPair("1234ABC", "R-1", "D1", "ANA");
    InitRejections();
    Open(-1);
    ASSERT_TRUE(editor->IsNewRecord());
    EXPECT_EQ(editor->windowTitle().toStdString(), "---");
    // The listed truck's plate is reused; the trailer and driver are new.
    TypeNewPair("1234abc", "R-2", "pedro");
    ASSERT_TRUE(Apply());
    CResources& fleet = Resources();
    ASSERT_EQ(fleet.pairs.GetSize(), 2);
    // The list hands out pointers to its pairs, so this reference and the one to the listed pair
    // are still used after later saves make the list grow.
    const CLorryDriver& first = *fleet.pairs[1];
    // The plate was typed as "1234abc" and still finds the truck listed as "1234ABC", so the match
    // ignores case and no second truck is made.
    EXPECT_EQ(first.GetTruck(), listed.GetTruck());
    EXPECT_EQ(first.GetTrailerPlate(), "R-2");
    EXPECT_NE(first.GetTrailer(), listed.GetTrailer());
    EXPECT_EQ(first.GetDriverName(), "PEDRO");
    EXPECT_EQ(fleet.drivers.GetSize(), 2);
    // One item at the new row, under the save's lock, before the rejection row was added.
    EXPECT_EQ(Inserts(), std::vector<std::string>{"insert 1 of 2 rejection rows 1 locked 1"});
    // The insert was recorded with one rejection row and there are two now, which fixes the order:
    // genes first, then the table.
    EXPECT_EQ(ModelContext().rejectionModel.GetRowCount(), 2);
    EXPECT_EQ(editor->GetCurrentRecord(), 2);

    // Another new record with other plates gets a truck and a trailer of its own.
    editor->OnCommand(CGeneralPageContainerDlg::kNewId);
    ASSERT_TRUE(editor->IsNewRecord());
    EXPECT_EQ(Item<QLineEdit>(Page(TruckEditor::kDetailsPage), TruckDetails::kDriverNameId)->text(),
              "");
    TypeNewPair("5555XYZ", "R-3", "LUIS");
    ASSERT_TRUE(Apply());
    ASSERT_EQ(fleet.pairs.GetSize(), 3);
    EXPECT_NE(fleet.pairs[2]->GetTruck(), first.GetTruck());
    EXPECT_EQ(fleet.pairs[2]->GetTruckPlate(), "5555XYZ");
    // Three pairs share two trucks, because the first new pair reused the listed one and only
    // "5555XYZ" was added.
    EXPECT_EQ(fleet.trucks.GetSize(), 2);
    EXPECT_EQ(Inserts(), std::vector<std::string>{"insert 2 of 3 rejection rows 2 locked 1"});
}

TEST_F(DlgEditTruckTabTest, ARefusalOnAnyPageCreatesNothing)
{
    AddPair("1234ABC", "R-1", "D1", "ANA");
    // The unary plus turns each captureless lambda into a plain function pointer. Without it the
    // three closures have different types and the braced list cannot be deduced. Each function
    // spoils the record in one way and returns the message key it expects.
    const auto refusals = {
        // An end before its start on the times page.
        +[](CDlgEditTruckTab& editor) {
            CTab& times = *editor.GetPage(editor.GetPageIndex(TruckEditor::kTimesPage));
            Item<QTimeEdit>(times, CTrucksTabTimes::kStartId)->setTime(QTime(10, 0));
            Item<QTimeEdit>(times, CTrucksTabTimes::kEndId)->setTime(QTime(9, 59));
            return "InvalidFromToTimeFormat";
        },
        // A lunch ending before it starts.
        +[](CDlgEditTruckTab& editor) {
            CTab& times = *editor.GetPage(editor.GetPageIndex(TruckEditor::kTimesPage));
            Item<QTimeEdit>(times, CTrucksTabTimes::kLunchStartId)->setTime(QTime(13, 0));
            Item<QTimeEdit>(times, CTrucksTabTimes::kLunchEndId)->setTime(QTime(12, 0));
            return "InvalidFromToTimeFormat";
        },
        // The plates and driver of a listed pair: saving would overwrite it.
        +[](CDlgEditTruckTab& editor) {
            // The truck plate stays "1234ABC" from TypeNewPair, so replacing "R-9" and "NEW
            // DRIVER" makes all three values match the listed pair, with "ana" matching "ANA"
            // whatever its case.
            Type(*editor.GetPage(0), TruckDetails::kTrailerPlateId, "R-1");
            Type(*editor.GetPage(0), TruckDetails::kDriverNameId, "ana");
            return "ResourceAlreadyExists";
        },
    };
    for (auto refuse : refusals) {
        Open(-1);
        prompt.calls.clear();
        // The valid record is typed before the refusal is applied, since the third refusal
        // overwrites two of its fields.
        TypeNewPair("1234ABC", "R-9", "NEW DRIVER");
        const std::string key = refuse(*editor);
        SCOPED_TRACE(key);
        EXPECT_FALSE(Apply());
        EXPECT_EQ(MessageKeys(), std::vector<std::string>{key});
        CResources& fleet = Resources();
        EXPECT_EQ(fleet.pairs.GetSize(), 1);
        EXPECT_EQ(fleet.trucks.GetSize(), 1);
        // Trailers and drivers are the telling counts: "R-9" and "NEW DRIVER" would each add one
        // if anything were created before all pages had accepted. The truck is a listed one and
        // would add nothing either way.
        EXPECT_EQ(fleet.trailers.GetSize(), 1);
        EXPECT_EQ(fleet.drivers.GetSize(), 1);
        EXPECT_TRUE(Inserts().empty());
        EXPECT_TRUE(editor->IsNewRecord());
    }
}

TEST_F(DlgEditTruckTabTest, AStoredPairIsTitledByItsPlatesAndDriver)
{
    AddPair("1234ABC", "R-1", "D1", "ANA");
    Open(1);
    // The trailer's plate comes before the truck's, and the save question uses the same text.
    EXPECT_EQ(editor->windowTitle().toStdString(), "R-1-1234ABC (ANA)");
    EXPECT_EQ(editor->GetSavePrompt(),
              TranslateFormat("QuestionSaveResource", "R-1-1234ABC (ANA)"));
}

} // namespace
