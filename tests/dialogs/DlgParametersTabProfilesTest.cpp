// The profiles page and the new-profile dialog through their widgets, over profile folders of the
// test's own: listing, adding, deleting, choosing the profile in force and OK or Cancel.

#include "dialogs/DlgParametersTabProfiles.h"

#include "ProfilesFixture.h"
#include "ShippedDictionaries.h"
#include "controls/GeneralListCtrl.h"
#include "dialogs/DlgNewProfile.h"
#include "dialogs/DlgProfileEditor.h"
#include "params/Profiles.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include <filesystem>
#include <set>

namespace {

using Tab = CDlgParametersTabProfiles;
namespace fs = std::filesystem;

// Gives each test two system profiles and one user profile, listed as rows 0 Standard, 1 Cisternas
// and 2 Palets. The tests address profiles by these row numbers, so a file added here would shift
// them.
class ProfilesPageTest : public ProfilesFixture
{
  protected:
    void SetUp() override
    {
        ProfilesFixture::SetUp();
        SetTexts({{"SureDelete", "Delete %s?"}});
        Write("Profiles/System/STANDARD.INI",
              "[Names]\n1=Standard\n[Parameters]\nLoadingProblem=0\n");
        // The number before a name or description is the language it belongs to. With language 2
        // this profile is listed as Cisternas, while STANDARD, which has only a name 1, falls back
        // to that one.
        Write("Profiles/System/TANKS.INI", "[Names]\n1=Tanks\n2=Cisternas\n[Descriptions]\n"
                                           "2=A granel\n[Parameters]\nLoadingProblem=1\n"
                                           "DeliveryProblem=1\nTanks=1\nQuantitiesControl=1\n");
        Write("Profiles/User/PALLETS.INI", "[Names]\n2=Palets\n[Parameters]\nLoadingProblem=3\n");
    }

    // The page alone, shown and filled.
    std::unique_ptr<Tab> OpenPage()
    {
        auto page = std::make_unique<Tab>();
        // EXPECT and not ASSERT, since ASSERT can be used only in functions that return void.
        EXPECT_TRUE(page->Create());
        page->show();
        return page;
    }
    static CGeneralListCtrl& List(const Tab& page) { return *page.List(); }
    static std::vector<std::string> Rows(const Tab& page)
    {
        std::vector<std::string> rows;
        for (int row = 0; row < List(page).GetItemCount(); ++row)
            rows.push_back(List(page).GetItemText(row, 0));
        return rows;
    }
    static void Select(Tab& page, int row) { List(page).SelectOnlyRow(row); }
    // Returns the row that carries the in-force picture, or -1 when there is none. It also fails
    // the test when a second row carries it, so each caller checks that the mark is unique.
    static int MarkedRow(const Tab& page)
    {
        int marked = -1;
        for (int row = 0; row < List(page).GetItemCount(); ++row)
            if (List(page).GetItemStateImage(row) == Tab::kInForcePicture) {
                EXPECT_EQ(marked, -1) << "two rows marked";
                marked = row;
            }
        return marked;
    }
};

TEST_F(ProfilesPageTest, ListsSystemProfilesInGreyThenTheUserOnesAndMarksTheOneInForce)
{
    // Clears the profiles written by SetUp, so the list consists only of the files below.
    fs::remove_all(program.File("Profiles"));
    Write("Profiles/System/A.INI", "[Names]\n1=Alpha\n");
    // The lower-case extension must be listed as well, while Profile.def in the same folder must
    // not.
    Write("Profiles/System/b.ini", "[Names]\n2=Beta\n[Descriptions]\n2=About beta\n");
    Write("Profiles/System/Profile.def", "[Captions]\nOrder\n");
    // A profile without any name still gets its row, with an empty text.
    Write("Profiles/User/C.INI", "[Parameters]\nTanks=1\n");
    Write("Profiles/User/D.INI", "[Names]\n2=Beta\n");
    Write("Profiles/User/E.INI", "[Names]\n2=Beta\n");
    // "d" has to find D.INI whatever the case. D and E show the same name, so the mark on row 3
    // alone proves that the profile in force is matched by its file and not by the shown name.
    Write("Params.ini", "[Parameters]\nLanguageID=2\nProfile=d\n");
    UserParameters().LoadProfileName();
    const auto page = OpenPage();

    EXPECT_EQ(Rows(*page), (std::vector<std::string>{"Alpha", "Beta", "", "Beta", "Beta"}));
    const ColorRef grey = List(*page).GetRowColor(0);
    EXPECT_EQ(List(*page).GetRowColor(1), grey);
    for (int row = 2; row < 5; ++row)
        EXPECT_NE(List(*page).GetRowColor(row), grey) << row;
    EXPECT_EQ(MarkedRow(*page), 3);
    EXPECT_EQ(page->GetCurrentRow(), 3);

    Select(*page, 1);
    auto* panel = page->GetDlgItem(Tab::kDescriptionId);
    EXPECT_EQ(qobject_cast<QAbstractButton*>(panel)->text().toStdString(), "About beta");
}

TEST_F(ProfilesPageTest, DeletingIsForUserProfilesNotInForceAndOnlyAfterYes)
{
    Write("Profiles/User/OWN.INI", "[Names]\n2=Propio\n");
    Write("Params.ini", "[Parameters]\nLanguageID=2\nProfile=PALLETS\n");
    UserParameters().LoadProfileName();
    const auto page = OpenPage();
    // The user profiles follow their file names here, not the shown names: OWN comes before
    // PALLETS although Propio sorts after Palets.
    ASSERT_EQ(Rows(*page), (std::vector<std::string>{"Standard", "Cisternas", "Propio", "Palets"}));

    // Rows 0 and 1 are system profiles and row 3 is the user profile in force, so only row 2 may
    // be deleted. It is tried last on purpose: it has to be the selected row when Delete is
    // clicked below.
    const std::pair<int, bool> deletable[] = {{0, false}, {1, false}, {3, false}, {2, true}};
    for (const auto& [row, enabled] : deletable) {
        Select(*page, row);
        EXPECT_EQ(IsEnabled(*page, Tab::kDeleteId), enabled) << row;
    }

    // The answers are used in order: the first click is refused and must leave the file, the
    // second is confirmed and removes it.
    prompt.questionAnswers = {trv::PromptAnswer::No, trv::PromptAnswer::Yes};
    Click(*page, Tab::kDeleteId);
    EXPECT_TRUE(fs::exists(ProfileFile("User/OWN.INI")));
    Click(*page, Tab::kDeleteId);
    EXPECT_FALSE(fs::exists(ProfileFile("User/OWN.INI")));
    ASSERT_EQ(prompt.calls.size(), 2u);
    // The question names the profile as it is listed, not its file OWN.
    EXPECT_EQ(prompt.calls[1].text, "Delete Propio?");
    EXPECT_EQ(Rows(*page), (std::vector<std::string>{"Standard", "Cisternas", "Palets"}));
    // The mark was on row 3 and moves up with Palets when the row above it goes.
    EXPECT_EQ(MarkedRow(*page), 2);
}

TEST_F(ProfilesPageTest, ANewNameIsRefusedWhenBlankOrListedAndTheDialogStaysOpen)
{
    const auto page = OpenPage();
    Select(*page, 1);
    // Names are compared without regard to case or outer spaces: "CISTERNAS" meets Cisternas, "
    // palets" meets Palets, and three spaces count as blank.
    const struct
    {
        const char* typed;
        const char* key;
    } refused[] = {
        {"   ", "ErrorProfileNameBlank"},
        {"CISTERNAS", "ErrorProfileAlreadyExists"},
        {" palets", "ErrorProfileAlreadyExists"},
    };
    // The expectations sit in a callback that runs only if the dialog appears. Without this flag
    // the test would pass unnoticed when it never does.
    bool checked = false;
    const auto watch = WhenModal<CDlgNewProfile>([&](CDlgNewProfile& dialog) {
        auto* copyFrom = qobject_cast<QComboBox*>(dialog.GetDlgItem(CDlgNewProfile::kCopyFromId));
        EXPECT_EQ(copyFrom->count(), 3);
        // The row selected on the page is offered as the profile to copy from.
        EXPECT_EQ(copyFrom->currentIndex(), 1);
        for (const auto& c : refused) {
            // Each refused name must give exactly one message, so those of the case before are
            // dropped first.
            prompt.calls.clear();
            qobject_cast<QLineEdit*>(dialog.GetDlgItem(CDlgNewProfile::kNameId))->setText(c.typed);
            Click(dialog, IDOK);
            EXPECT_EQ(ShownKeys(), std::vector<std::string>{c.key}) << c.typed;
            EXPECT_TRUE(dialog.isVisible()) << c.typed;
        }
        checked = true;
        Click(dialog, IDCANCEL);
    });
    Click(*page, Tab::kAddId);
    EXPECT_TRUE(checked);
    EXPECT_EQ(Rows(*page).size(), 3u);
    // Counts the files in the user folder: only PALLETS.INI from SetUp may be there, so no refused
    // name left a file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(program.File("Profiles/User")),
                            fs::directory_iterator()),
              1);
}

TEST_F(ProfilesPageTest, CopyingASystemProfileMakesAWritableUserFileAndOpensTheEditor)
{
    // The source is made read-only, since a plain file copy could carry that permission over. The
    // new profile must be writable all the same, and its editor must not open read-only.
    fs::permissions(ProfileFile("System/TANKS.INI"), fs::perms::owner_read,
                    fs::perm_options::replace);
    const auto page = OpenPage();
    Select(*page, 1);
    std::string editorTitle;
    std::unique_ptr<QTimer> editorWatch;
    const auto watch = WhenModal<CDlgNewProfile>([&](CDlgNewProfile& dialog) {
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(CDlgNewProfile::kNameId))->setText(" Mine ");
        // The editor opens while OK of the new-profile dialog is still being handled, so its watch
        // must exist before that click. The variable lives outside the callback to keep the watch
        // alive until then.
        editorWatch = WhenModal<CDlgProfileEditor>([&](CDlgProfileEditor& editor) {
            editorTitle = editor.windowTitle().toStdString();
            EXPECT_FALSE(editor.IsReadOnly());
            Click(editor, IDCANCEL);
        });
        Click(dialog, IDOK);
    });
    Click(*page, Tab::kAddId);

    const std::string created = ProfileFile("User/Mine.INI");
    ASSERT_TRUE(fs::exists(created));
    EXPECT_NE(fs::status(created).permissions() & fs::perms::owner_write, fs::perms::none);
    std::vector<std::string> names;
    trv::GetProfileSection("Names", created, names);
    // The names of the source, 1=Tanks and 2=Cisternas, are replaced by the typed name alone,
    // without its outer spaces, under the current language. The parameters are carried over, as
    // the next check shows.
    EXPECT_EQ(names, std::vector<std::string>{"2=Mine"});
    EXPECT_EQ(GetProfileFlag(created, "Tanks"), 1);
    EXPECT_EQ(editorTitle, "ProfileEditor: Mine");
    EXPECT_EQ(Rows(*page), (std::vector<std::string>{"Standard", "Cisternas", "Mine", "Palets"}));
}

TEST_F(ProfilesPageTest, AnExistingTargetIsReportedAndLeftAsItWas)
{
    // Listed under another name, so the dialog lets the name through.
    const std::string existing = "[Names]\n2=Otro\n[Parameters]\nTanks=0\n";
    Write("Profiles/User/mine.ini", existing);
    const auto page = OpenPage();
    bool editorOpened = false;
    // Should an editor open after all, this notes it and closes it, so the test fails on the flag
    // instead of hanging in a modal window.
    std::unique_ptr<QTimer> editorWatch =
        WhenModal<CDlgProfileEditor>([&](CDlgProfileEditor& editor) {
            editorOpened = true;
            Click(editor, IDCANCEL);
        });
    const auto watch = WhenModal<CDlgNewProfile>([&](CDlgNewProfile& dialog) {
        // The file on disk is mine.ini: a target that differs only in case counts as existing.
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(CDlgNewProfile::kNameId))->setText("MINE");
        Click(dialog, IDOK);
    });
    Click(*page, Tab::kAddId);
    EXPECT_EQ(ShownKeys(), std::vector<std::string>{"ErrorCreatingProfile"});
    EXPECT_FALSE(editorOpened);
    EXPECT_EQ(Read("Profiles/User/mine.ini"), existing);
    // The three profiles of SetUp and Otro; the failed attempt adds no row.
    EXPECT_EQ(Rows(*page).size(), 4u);
}

TEST_F(ProfilesPageTest, SetAsDefaultAndOKStoreTheProfileAndAskForARestart)
{
    UserParameters().LoadProfileName();
    const auto page = OpenPage();
    EXPECT_EQ(MarkedRow(*page), 0);
    Select(*page, 1);
    Click(*page, Tab::kSetAsDefaultId);
    // The mark moves at once, but the choice reaches the parameters file only with OK.
    EXPECT_EQ(MarkedRow(*page), 1);
    Click(*page, IDOK);

    // The profile is stored by its file name without the extension, not by the shown name
    // Cisternas.
    EXPECT_EQ(trv::GetProfileString("Parameters", "Profile", "", ParamsFilePath), "TANKS");
    EXPECT_EQ(ShownKeys(), std::vector<std::string>{"YouMustRestartForCaptions"});
    // Acts like a new start of the program: parameters and cached files are dropped, so the values
    // below can come only from disk. All four are 1 as in TANKS.INI, whereas the former profile
    // has a LoadingProblem of 0.
    ResetUserParameters();
    trv::ClearProfileCache();
    CUserParameters& fresh = UserParameters();
    fresh.LoadProfileName();
    EXPECT_EQ(fresh.Profile, "TANKS");
    EXPECT_EQ(fresh.LoadingProblem, 1);
    EXPECT_EQ(fresh.DeliveryProblem, 1);
    EXPECT_EQ(fresh.Tanks, 1);
    EXPECT_EQ(fresh.QuantitiesControl, 1);
}

TEST_F(ProfilesPageTest, CancelLeavesTheParametersFileAndTheProfileInForce)
{
    UserParameters().LoadProfileName();
    const std::string before = Read("Params.ini");
    const auto page = OpenPage();
    Select(*page, 2);
    // A real change of the choice, from row 0 to row 2, so that Cancel has something to discard.
    Click(*page, Tab::kSetAsDefaultId);
    Click(*page, IDCANCEL);
    EXPECT_EQ(Read("Params.ini"), before);
    EXPECT_EQ(UserParameters().Profile, "STANDARD");
    EXPECT_EQ(UserParameters().LoadingProblem, 0);
    // Nothing took effect, so no restart is asked for either.
    EXPECT_TRUE(prompt.calls.empty());
}

// Rows move when a profile is added or deleted above the chosen one: the choice stays with the
// profile, not with the row number.
TEST_F(ProfilesPageTest, TheChosenProfileStaysChosenWhenRowsMove)
{
    Write("Profiles/User/ZED.INI", "[Names]\n2=Zed\n");
    UserParameters().LoadProfileName();
    const auto page = OpenPage();
    Select(*page, 3);
    Click(*page, Tab::kSetAsDefaultId);

    const auto watch = WhenModal<CDlgNewProfile>([&](CDlgNewProfile& dialog) {
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(CDlgNewProfile::kNameId))->setText("Aaa");
        // Index 2 of the copy list is Palets, in the same order as the rows of the page.
        qobject_cast<QComboBox*>(dialog.GetDlgItem(CDlgNewProfile::kCopyFromId))
            ->setCurrentIndex(2);
        Click(dialog, IDOK);
    });
    // Set before the click that opens the first dialog. It reacts only to the editor, so the
    // new-profile dialog passes it by.
    std::unique_ptr<QTimer> editorWatch =
        WhenModal<CDlgProfileEditor>([](CDlgProfileEditor& editor) { Click(editor, IDCANCEL); });
    Click(*page, Tab::kAddId);
    ASSERT_EQ(Rows(*page),
              (std::vector<std::string>{"Standard", "Cisternas", "Aaa", "Palets", "Zed"}));
    // Zed was chosen on row 3. Aaa is inserted at row 2 and pushes it to 4; deleting Aaa below
    // brings it back to 3, and OK must still store ZED.
    EXPECT_EQ(MarkedRow(*page), 4);

    prompt.questionAnswers = {trv::PromptAnswer::Yes};
    Select(*page, 2);
    Click(*page, Tab::kDeleteId);
    EXPECT_EQ(MarkedRow(*page), 3);
    Click(*page, IDOK);
    EXPECT_EQ(trv::GetProfileString("Parameters", "Profile", "", ParamsFilePath), "ZED");
}

TEST_F(ProfilesPageTest, EditedCaptionsOfTheProfileInForceAskForARestartEvenOnCancel)
{
    Write("Params.ini", "[Parameters]\nLanguageID=2\nProfile=PALLETS\n");
    UserParameters().LoadProfileName();
    const auto page = OpenPage();
    Select(*page, 2);
    const auto watch = WhenModal<CDlgProfileEditor>([](CDlgProfileEditor& editor) {
        CDlgProfileEditorTabCaptions* captions = editor.CaptionsPage();
        auto* view = qobject_cast<QAbstractItemView*>(
            captions->GetDlgItem(CDlgProfileEditorTabCaptions::kListId));
        // Writes the second column of the first caption through the list's model, as an edit in
        // the cell would. It is the caption stored under "Customer".
        view->model()->setData(view->model()->index(0, 1), "Cuenta");
        Click(editor, IDOK);
    });
    Click(*page, Tab::kEditId);
    EXPECT_EQ(trv::GetProfileString("Captions 2", "Customer", "", ProfileFile("User/PALLETS.INI")),
              "Cuenta");
    // The editor's own OK has already written the caption to the profile file, so cancelling the
    // page cannot take it back. The profile is the one in force, hence the request to restart.
    Click(*page, IDCANCEL);
    EXPECT_EQ(ShownKeys(), std::vector<std::string>{"YouMustRestartForCaptions"});
}

TEST_F(ProfilesPageTest, TheKeysOfTheProfileWindowsAreInTheShippedDictionaries)
{
    const std::set<std::string> keys = {
        "Profiles",
        "ProfileName",
        "ButtonAdd",
        "ButtonEdit",
        "ButtonDelete",
        "ButtonSetAsDefault",
        "Description",
        "SureDelete",
        "ErrorProfileNameBlank",
        "ErrorProfileAlreadyExists",
        "ErrorCreatingProfile",
        "ErrorWritingProfile",
        "YouMustRestartForCaptions",
        "NewProfile",
        "CopyFrom",
        "ProfileEditor",
        "EnviromentOptions",
        "DistributionType",
        "ParametersExtended",
        "Captions",
        "ServiceType",
        "NoLoading",
        "VehicleDepotAsWarehouse",
        "LoadingPointDefinedInEachOrder",
        "LoadingPointSelectedFromAList",
        "MixNoLoadingAndLoadingPointDefinedInEachOrder",
        "OnlyDeliveries",
        "OnlyCollections",
        "DeliveriesOrCollections",
        "DeliveriesAndCollections",
        "ProfileDescription",
        "NoLoadingDescription",
        "VehicleDepotAsWarehouseDescriptionDeliveries",
        "VehicleDepotAsWarehouseDescriptionCollections",
        "VehicleDepotAsWarehouseDescription",
        "LoadingPointDefinedInEachOrderDescription",
        "LoadingPointSelectedFromAListDescription",
        "LoadingPointDefinedInEachOrderAndNoLoadDescription",
        "OnlyDeliveriesExplanation",
        "OnlyCollectionsExplanation",
        "DeliveriesOrCollectionsExplanation",
        "DeliveriesAndCollectionsExplanation",
        "ControlCapacities",
        "ControlTanks",
        "PointToPoint",
        "NoDistanceFromOriginToDestination",
        "TimesInOrderLine",
        "MultiplicativeFactors",
        "CustomerInOrderLine",
        "AutomaticSorting",
        "NoSort",
        "SortAllServices",
        "Deliveries",
        "Collections",
        "ResorcesReturnToBase",
        "UseTransportCards",
        "NoServeNonTodayOrders",
        "TimeWindowIsArrivalAndLeave",
        "VehTypeForRouting",
        "Car",
        "Lorry",
        "StandardWord",
        "NewWord",
    };
    // An empty list is expected, so a failure prints the keys that a dictionary lacks.
    EXPECT_EQ(trv::test::KeysMissingFromShippedDictionaries(keys), std::vector<std::string>{});
}

} // namespace
