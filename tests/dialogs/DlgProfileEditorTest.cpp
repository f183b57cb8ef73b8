// The profile editor through its widgets: its three pages loaded from a profile file, their
// enabling rules, and what OK and Cancel leave in the file.

#include "dialogs/DlgProfileEditor.h"

#include "KLV/Translate.h"
#include "ProfilesFixture.h"
#include "params/Profiles.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <filesystem>
#include <map>

namespace {

using Distribution = CDlgProfileEditorTabDistributionType;
using Params = CDlgProfileEditorTabParams;
namespace fs = std::filesystem;

// The flags page's controls.
constexpr int kQuantities = 1457;
constexpr int kTanks = 1474;
constexpr int kPointToPoint = 1460;
constexpr int kTeletransporting = 1828;
constexpr int kTimesInLines = 2049;
constexpr int kFactors = 1842;
constexpr int kCustomerInLines = 1563;
constexpr int kReturnToBase = 1472;
constexpr int kTransportCard = 1473;
constexpr int kNoServe = 1838;
constexpr int kArrivalAndLeave = 1905;
// The order matters: the tests collect ids by walking this array and compare the result as a
// vector. The sorting and vehicle type entries are combo boxes, so Tick and Ticked cannot be used
// on them.
constexpr int kFlagIds[] = {
    kQuantities, kTanks,           kPointToPoint,         kTeletransporting, kTimesInLines,
    kFactors,    kCustomerInLines, Params::kSortingId,    kReturnToBase,     kTransportCard,
    kNoServe,    kArrivalAndLeave, Params::kVehicleTypeId};

// Each test writes a profile file, opens the editor on it, works its controls by id and then looks
// at the widgets or at the file again. The static helpers take the page or editor they act on, so
// the fixture keeps no editor of its own.
class ProfileEditorTest : public ProfilesFixture
{
  protected:
    // The path is relative to the profiles folder, as in "User/P.INI". Creation is checked with
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<CDlgProfileEditor> Open(const std::string& profile, bool readOnly = false)
    {
        auto editor =
            std::make_unique<CDlgProfileEditor>(ProfileFile(profile), "Shown name", readOnly);
        EXPECT_TRUE(editor->Create());
        editor->show();
        return editor;
    }
    // Clicks instead of setting the state, so the page's click handling runs as it does for a
    // user. A box already in the wanted state is left alone, since a click would flip it. Qt
    // ignores click() on a disabled box, which then keeps its state.
    static void Tick(const CGeneralDlg& page, int id, bool on)
    {
        auto* box = qobject_cast<QCheckBox*>(page.GetDlgItem(id));
        if (box->isChecked() != on)
            box->click();
    }
    static bool Ticked(const CGeneralDlg& page, int id)
    {
        return qobject_cast<QCheckBox*>(page.GetDlgItem(id))->isChecked();
    }
    static bool RadioChecked(const CGeneralDlg& page, int id)
    {
        return qobject_cast<QRadioButton*>(page.GetDlgItem(id))->isChecked();
    }
    static std::string Explanation(const CDlgProfileEditor& editor)
    {
        return qobject_cast<QLabel*>(
                   editor.DistributionPage()->GetDlgItem(Distribution::kExplanationId))
            ->text()
            .toStdString();
    }
    std::string Key(const std::string& profile, const char* section, const char* key) const
    {
        return trv::GetProfileString(section, key, "<none>", ProfileFile(profile));
    }
};

TEST_F(ProfileEditorTest, OpensWithTheFilesValuesUnderItsTitleWithoutRecordControls)
{
    Write("Profiles/User/P.INI",
          "[Descriptions]\n1=English\n2=Propio\n[Parameters]\nLoadingProblem=2\nDeliveryProblem=3\n"
          "PointToPoint=1\nSortingOrderLines=2\nVehicleType=0\n");
    const auto editor = Open("User/P.INI");
    EXPECT_EQ(editor->windowTitle().toStdString(), "ProfileEditor: Shown name");
    EXPECT_EQ(editor->GetPageCount(), 3);
    // The editor has been shown by Open, so a control that is not visible here is really hidden
    // and not just waiting for its parent.
    for (int id : {CGeneralPageContainerDlg::kNewId, CGeneralPageContainerDlg::kSaveId,
                   CGeneralPageContainerDlg::kNumberId})
        EXPECT_FALSE(editor->GetDlgItem(id)->isVisible()) << id;

    const Distribution& distribution = *editor->DistributionPage();
    // LoadingProblem=2 selects radio 1455 and DeliveryProblem=3 selects radio 1600.
    EXPECT_TRUE(RadioChecked(distribution, 1455));
    EXPECT_TRUE(RadioChecked(distribution, 1600));
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(distribution.GetDlgItem(Distribution::kDescriptionId))
                  ->toPlainText()
                  .toStdString(),
              "Propio");
    const Params& params = *editor->ParamsPage();
    EXPECT_TRUE(Ticked(params, kPointToPoint));
    EXPECT_TRUE(Ticked(params, kReturnToBase)); // absent: 1
    // Also absent from the file, but this flag then starts cleared: the default differs from flag
    // to flag.
    EXPECT_FALSE(Ticked(params, kTanks));
    // The combo index is the stored number itself, 2 for SortingOrderLines and 0 for VehicleType.
    EXPECT_EQ(qobject_cast<QComboBox*>(params.GetDlgItem(Params::kSortingId))->currentIndex(), 2);
    EXPECT_EQ(qobject_cast<QComboBox*>(params.GetDlgItem(Params::kVehicleTypeId))->currentIndex(),
              0);
}

TEST_F(ProfileEditorTest, EnablingFollowsTheRadiosAndTheChecks)
{
    Write("Profiles/User/P.INI", "[Parameters]\nLoadingProblem=0\n");
    const auto editor = Open("User/P.INI");
    Distribution& distribution = *editor->DistributionPage();
    Params& params = *editor->ParamsPage();
    // The cases run one after another on the same editor, so each starts from the state the last
    // one left. With 1341 all delivery radios and five flags are disabled. Clearing the quantities
    // box disables the tanks box, which 1836 with 1600 does even when quantities are ticked.
    // Clearing the customer box disables the sorting list.
    const struct
    {
        int loadingRadio;
        int deliveryRadio;
        bool quantities;
        bool customer;
        std::vector<int> disabled; // of the delivery radios and the flags
    } cases[] = {
        {1341,
         1343,
         true,
         true,
         {1343, 1598, 1599, 1600, kQuantities, kTanks, kPointToPoint, kTeletransporting,
          kReturnToBase}},
        {1449, 1343, true, true, {}},
        {1449, 1343, false, true, {kTanks}},
        {1836, 1600, true, false, {kTanks, Params::kSortingId}},
        {1835, 1599, true, false, {Params::kSortingId}},
    };
    for (const auto& c : cases) {
        // Names the case by its loading radio when a check fails; 1449 stands for two cases that
        // differ in the quantities box.
        SCOPED_TRACE(c.loadingRadio);
        qobject_cast<QAbstractButton*>(distribution.GetDlgItem(c.loadingRadio))->click();
        // Under 1341 the delivery radios are disabled and a click would do nothing, so the
        // delivery value of that case goes unused.
        if (c.loadingRadio != 1341)
            qobject_cast<QAbstractButton*>(distribution.GetDlgItem(c.deliveryRadio))->click();
        Tick(params, kQuantities, c.quantities);
        Tick(params, kCustomerInLines, c.customer);
        // The states are read after this call, once the radios and both boxes stand as the case
        // wants them.
        editor->PagesChanged();
        // The loading radios stay enabled in every case, otherwise there would be no way back from
        // 1341.
        for (int id : Distribution::kLoadingIds)
            EXPECT_TRUE(IsEnabled(distribution, id)) << id;
        // Filled with delivery radios first and flags second, the order in which the cases list
        // their ids.
        std::vector<int> disabled;
        for (int id : Distribution::kDeliveryIds)
            if (!IsEnabled(distribution, id))
                disabled.push_back(id);
        for (int id : kFlagIds)
            if (!IsEnabled(params, id))
                disabled.push_back(id);
        EXPECT_EQ(disabled, c.disabled);
    }
}

TEST_F(ProfileEditorTest, TheExplanationFollowsTheRadios)
{
    Write("Profiles/User/P.INI", "[Parameters]\nLoadingProblem=5\nDeliveryProblem=1\n");
    const auto editor = Open("User/P.INI");
    Distribution& distribution = *editor->DistributionPage();
    // The value 5 has no radio of its own, so none is checked, yet the explanation below still
    // describes it.
    for (int id : Distribution::kLoadingIds)
        EXPECT_FALSE(RadioChecked(distribution, id)) << id;
    EXPECT_EQ(Explanation(*editor),
              "LoadingPointDefinedInEachOrderAndNoLoadDescription OnlyCollectionsExplanation");

    // The clicks build on each other. 1343 changes the delivery half alone, from collections to
    // deliveries. 1600 changes both halves, as the depot text has its own variant for deliveries.
    // 1341 drops the delivery half, and 1835 brings it back with the choice made by 1600, which
    // shows that the delivery radio was kept meanwhile.
    const struct
    {
        int radio;
        const char* text;
    } clicks[] = {
        {1343, "LoadingPointDefinedInEachOrderAndNoLoadDescription OnlyDeliveriesExplanation"},
        {1449, "VehicleDepotAsWarehouseDescriptionDeliveries OnlyDeliveriesExplanation"},
        {1600, "VehicleDepotAsWarehouseDescription DeliveriesAndCollectionsExplanation"},
        {1341, "NoLoadingDescription"},
        {1835, "LoadingPointSelectedFromAListDescription DeliveriesAndCollectionsExplanation"},
    };
    for (const auto& c : clicks) {
        qobject_cast<QAbstractButton*>(distribution.GetDlgItem(c.radio))->click();
        EXPECT_EQ(Explanation(*editor), c.text) << c.radio;
    }
}

TEST_F(ProfileEditorTest, OKWritesWhatThePagesHold)
{
    Write("Profiles/User/P.INI",
          "[Names]\n2=P\n[Parameters]\nLoadingProblem=5\nDeliveryProblem=2\nQuantitiesControl=1\n"
          "Tanks=1\nPointToPoint=1\nTeletransporting=1\nSortingOrderLines=7\n");
    const auto editor = Open("User/P.INI");
    auto* description = qobject_cast<QPlainTextEdit*>(
        editor->DistributionPage()->GetDlgItem(Distribution::kDescriptionId));
    // A profile value takes one line, so the line break has to reach the file as a space.
    description->setPlainText("First line\nsecond line");
    Params& params = *editor->ParamsPage();
    Tick(params, kTimesInLines, true);
    qobject_cast<QComboBox*>(params.GetDlgItem(Params::kVehicleTypeId))->setCurrentIndex(0);
    Click(*editor, IDOK);
    EXPECT_EQ(editor->result(), QDialog::Accepted);

    // Mixes three origins. Values such as LoadingProblem=5, which no radio shows, and
    // SortingOrderLines=7 must come through untouched. TimesInOrderLines and VehicleType come from
    // the edits above. ResourcesReturnToBase and TransportCard were absent from the file and are
    // written with their defaults, 1 and 0.
    const std::map<std::string, std::string> expected = {
        {"LoadingProblem", "5"},        {"DeliveryProblem", "2"},
        {"QuantitiesControl", "1"},     {"Tanks", "1"},
        {"PointToPoint", "1"},          {"Teletransporting", "1"},
        {"ResourcesReturnToBase", "1"}, {"TimesInOrderLines", "1"},
        {"SortingOrderLines", "7"},     {"VehicleType", "0"},
        {"TransportCard", "0"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(Key("User/P.INI", "Parameters", key.c_str()), value) << key;
    EXPECT_EQ(Key("User/P.INI", "Descriptions", "2"), "First line second line");
    // Accepting with OK is not enough to report changed captions; no caption was edited here.
    EXPECT_FALSE(editor->CaptionsChanged());
}

// LoadingProblem=0 disables the delivery radios and several flags, but disabled does not mean
// cleared: their loaded values go back to the file. DeliveryProblem stays 3, ResourcesReturnToBase
// stays 0 instead of falling back to its default of 1, and the absent PointToPoint is written as
// 0.
TEST_F(ProfileEditorTest, LoadingProblemZeroStillWritesTheDisabledFlagsAsLoaded)
{
    Write("Profiles/User/P.INI", "[Parameters]\nLoadingProblem=0\nDeliveryProblem=3\n"
                                 "QuantitiesControl=1\nTanks=1\nResourcesReturnToBase=0\n");
    const auto editor = Open("User/P.INI");
    Click(*editor, IDOK);
    const std::pair<const char*, const char*> expected[] = {
        {"DeliveryProblem", "3"},       {"QuantitiesControl", "1"}, {"Tanks", "1"},
        {"ResourcesReturnToBase", "0"}, {"PointToPoint", "0"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(Key("User/P.INI", "Parameters", key), value) << key;
}

TEST_F(ProfileEditorTest, EditedCaptionsReplaceTheDictionaryTextsWhenTheProfileLoads)
{
    // Gives the dictionary two words, from which the captions page builds its two rows.
    SetTexts({{"Order", "Pedido"}, {"Customer", "Cliente"}});
    Write("Profiles/User/P.INI", "[Captions 2]\nOrder=Encargo\n");
    const auto editor = Open("User/P.INI");
    CDlgProfileEditorTabCaptions& captions = *editor->CaptionsPage();
    ASSERT_EQ(captions.Rows().size(), 2u);
    // The rows follow the standard word and not the key order above: "Cliente" comes before
    // "Pedido", so Customer is row 0 and Order is row 1.
    EXPECT_EQ(captions.Rows()[0].standardWord, "Cliente");
    EXPECT_EQ(captions.Rows()[1].newWord, "Encargo");
    auto* view = qobject_cast<QAbstractItemView*>(
        captions.GetDlgItem(CDlgProfileEditorTabCaptions::kListId));
    // Column 1 holds the new word and can be edited; column 0 holds the standard word and cannot.
    EXPECT_TRUE(view->model()->flags(view->model()->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(view->model()->flags(view->model()->index(0, 0)) & Qt::ItemIsEditable);
    // Goes through the model, the same way an item view's cell editor hands over its text.
    view->model()->setData(view->model()->index(0, 1), "Cuenta");
    Click(*editor, IDOK);
    EXPECT_TRUE(editor->CaptionsChanged());

    // Loads by bare name, without folder or extension. Translate then has to give both the caption
    // edited here and the one that was already in the file, so saving must not lose the latter.
    UserParameters().LoadProfile("P");
    EXPECT_EQ(Translate("Customer"), "Cuenta");
    EXPECT_EQ(Translate("Order"), "Encargo");
}

TEST_F(ProfileEditorTest, ASystemProfileKeepsItsFileButForTheFlagsLeftEditable)
{
    // The [Parameters] section stands last and the text ends with a line break, so a key added to
    // that section shows up as plain appended text in the final comparison.
    const std::string original = "[Names]\n1=S\n[Descriptions]\n2=Sistema\n[Captions 2]\nOrder=X\n"
                                 "[Parameters]\nLoadingProblem=1\nQuantitiesControl=1\n";
    Write("Profiles/System/S.INI", original);
    {
        // The inner block destroys this editor before a second one is opened on the same file.
        const auto editor = Open("System/S.INI", true);
        Distribution& distribution = *editor->DistributionPage();
        for (int id : Distribution::kLoadingIds)
            EXPECT_FALSE(IsEnabled(distribution, id)) << id;
        EXPECT_TRUE(
            qobject_cast<QPlainTextEdit*>(distribution.GetDlgItem(Distribution::kDescriptionId))
                ->isReadOnly());
        std::vector<int> enabled;
        for (int id : kFlagIds)
            if (IsEnabled(*editor->ParamsPage(), id))
                enabled.push_back(id);
        // Four flags stay editable in a read-only profile; the rest of the array, quantities and
        // sorting included, is disabled.
        EXPECT_EQ(enabled, (std::vector<int>{kTransportCard, kNoServe, kArrivalAndLeave,
                                             Params::kVehicleTypeId}));
        auto* view = qobject_cast<QAbstractItemView*>(
            editor->CaptionsPage()->GetDlgItem(CDlgProfileEditorTabCaptions::kListId));
        EXPECT_FALSE(view->model()->flags(view->model()->index(0, 1)) & Qt::ItemIsEditable);
        Click(*editor, IDOK);
        EXPECT_EQ(editor->result(), QDialog::Accepted);
        // OK without a change leaves the text exactly as it was. No defaults are added, unlike for
        // a user profile, where absent flags are written out.
        EXPECT_EQ(Read("Profiles/System/S.INI"), original);
    }
    const auto editor = Open("System/S.INI", true);
    Tick(*editor->ParamsPage(), kTransportCard, true);
    Click(*editor, IDOK);
    // The ticked flag is the sole addition; the other three editable flags were left alone and are
    // not written.
    EXPECT_EQ(Read("Profiles/System/S.INI"), original + "TransportCard=1\n");
}

TEST_F(ProfileEditorTest, CancelWritesNothing)
{
    const std::string original = "[Parameters]\nLoadingProblem=1\n";
    Write("Profiles/User/P.INI", original);
    const auto editor = Open("User/P.INI");
    // Changes a radio and a flag on two pages first, so that Cancel has something to discard:
    // LoadingProblem is 1 in the file and 1455 stands for 2.
    qobject_cast<QAbstractButton*>(editor->DistributionPage()->GetDlgItem(1455))->click();
    Tick(*editor->ParamsPage(), kQuantities, true);
    Click(*editor, IDCANCEL);
    EXPECT_EQ(editor->result(), QDialog::Rejected);
    EXPECT_EQ(Read("Profiles/User/P.INI"), original);
    EXPECT_FALSE(editor->CaptionsChanged());
}

TEST_F(ProfileEditorTest, AFileThatCannotBeWrittenIsReportedAndTheEditorStaysOpen)
{
    Write("Profiles/User/P.INI", "[Parameters]\nLoadingProblem=1\n");
    const auto editor = Open("User/P.INI");
    // Whoever runs the test, a folder in the file's place cannot be replaced by a file.
    fs::remove(ProfileFile("User/P.INI"));
    // The swap has to come after Open, which needs a readable file; the failure is meant to happen
    // on saving.
    fs::create_directory(ProfileFile("User/P.INI"));
    // Without this, content remembered from the removed file could hide the change on disk.
    trv::ClearProfileCache();
    Tick(*editor->ParamsPage(), kQuantities, true);
    Click(*editor, IDOK);
    // Compares the whole list, so the error has to be shown exactly once and with no other
    // message.
    EXPECT_EQ(ShownKeys(), std::vector<std::string>{"ErrorWritingProfile"});
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(editor->CaptionsChanged());
    // Nothing may be left inside the folder standing in for the file.
    EXPECT_TRUE(fs::is_empty(ProfileFile("User/P.INI")));
    // The one entry is the P.INI folder itself, so the failed save must not leave a temporary file
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(ProfileFile("User")), fs::directory_iterator()),
              1);
}

} // namespace
