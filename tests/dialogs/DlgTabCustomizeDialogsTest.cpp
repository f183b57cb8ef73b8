// The column customisation page through its widgets over the program's catalogue: the dialog
// rows and the preset row, the refusal of a dialog left with one column, the moves, the
// defaults flag, the group-by column, the search, and Cancel leaving everything as it was.

#include "dialogs/DlgTabCustomizeDialogs.h"

#include "KLV/Translate.h"
#include "QtTestApplication.h"
#include "ShippedDictionaries.h"
#include "TempFolder.h"
#include "controls/CheckListCtrl.h"
#include "controls/ControlsForms.h"
#include "model/ModelContext.h"
#include "model/VariableBuilders.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/Profile.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using CustomizePageUnderTest = CDlgTabCustomizeDialogs;

class DlgTabCustomizeDialogsTest : public ::testing::Test
{
  protected:
    DlgTabCustomizeDialogsTest() { trv::test::EnsureApplication(); }
    void SetUp() override
    {
        ResetUserParameters();
        ResetModelContext();
        ColumnsFilePath = folder.File("Columns.ini");
        trv::ClearProfileCache();
        ResetTrevantorVariables();
        InstallVariableBuilders(TrevantorVariables());
        TrevantorVariables().Init();
        RegisterControlsForms();
        RegisterCustomizeDialogsForm();
    }
    void TearDown() override
    {
        ResetTrevantorVariables();
        ResetModelContext();
        ColumnsFilePath.clear();
        trv::ClearProfileCache();
    }

    std::unique_ptr<CustomizePageUnderTest> Open(int presetRow = -1)
    {
        auto page = std::make_unique<CustomizePageUnderTest>();
        page->SetPresetRow(presetRow);
        EXPECT_TRUE(page->Create());
        page->show();
        return page;
    }
    template <typename Widget> static Widget& Control(const CustomizePageUnderTest& page, int id)
    {
        auto* widget = qobject_cast<Widget*>(page.GetDlgItem(id));
        EXPECT_NE(widget, nullptr) << id;
        return *widget;
    }
    static void Click(const CustomizePageUnderTest& page, int id)
    {
        Control<QPushButton>(page, id).click();
    }
    static std::vector<std::string> Captions(const CustomizePageUnderTest& page)
    {
        std::vector<std::string> captions;
        const CChkGeneralListCtrl& list = *page.ColumnList();
        for (int row = 0; row < list.GetItemCount(); ++row)
            captions.push_back(list.GetItemText(row, 1));
        return captions;
    }
    std::string Saved(const std::string& key) const
    {
        trv::ClearProfileCache();
        return trv::GetProfileString("Customizable dialogs", key, "<missing>",
                                     folder.File("Columns.ini"));
    }

    trv::test::TempFolder folder{"trv_columns_page"};
};

// The factories row comes first only with loading problem 3; the preset row of the opener is
// the row selected, "ScheduledResources" for 5 (6 with the factories row).
TEST_F(DlgTabCustomizeDialogsTest, DialogRowsAndThePresetRow)
{
    for (const int loadingProblem : {0, 3}) {
        SCOPED_TRACE(loadingProblem);
        UserParameters().LoadingProblem = loadingProblem;
        const int resourcesRow = loadingProblem == 3 ? 6 : 5;
        auto page = Open(resourcesRow);
        EXPECT_EQ(page->DialogRows().size(), loadingProblem == 3 ? 8u : 7u);
        EXPECT_EQ(page->DialogRows().front(), loadingProblem == 3 ? DIALOG_WAREHOUSES : 0);
        EXPECT_EQ(page->GetDialogRow(), resourcesRow);
        EXPECT_EQ(Control<QListWidget>(*page, CustomizePageUnderTest::kDialogListId).currentRow(),
                  resourcesRow);
        EXPECT_EQ(page->DialogRows()[resourcesRow], DIALOG_SCHEDULED_RESOURCES);
        EXPECT_TRUE(Control<QCheckBox>(*page, CustomizePageUnderTest::kGroupById).isVisible());
        page->SelectDialogRow(resourcesRow + 1);
        EXPECT_FALSE(Control<QCheckBox>(*page, CustomizePageUnderTest::kGroupById).isVisible());
        page->OnCancel();
    }
    auto unset = Open();
    EXPECT_EQ(unset->GetDialogRow(), 0);
}

// A dialog left with one shown column refuses with its caption and nothing is stored; the
// columns file is byte-identical after Cancel and the catalogue's options as they were.
TEST_F(DlgTabCustomizeDialogsTest, RefusalAndCancelStoreNothing)
{
    const std::string file = trv::test::ReadFileBytes(folder.File("Columns.ini"));
    auto page = Open(3);
    ASSERT_EQ(page->DialogRows()[3], DIALOG_RESOURCES);
    const TVarsShowed before = *TrevantorVariables().GetDialogOptions(DIALOG_RESOURCES);
    CChkGeneralListCtrl& list = *page->ColumnList();
    for (int row = 0; row < list.GetItemCount(); ++row) {
        if (list.IsChecked(row) && (list.GetRowFlags(row) & CChkGeneralListCtrl::kMayChange))
            list.ToggleCheck(row);
    }
    // Only the always-shown columns are left; with one of them the dialog shows too few.
    TVarsShowed& options = *TrevantorVariables().GetDialogOptions(DIALOG_RESOURCES);
    page->SelectDialogRow(0);
    for (int column = 1; column < options.GetCount(); ++column)
        options.states[column] = kColumnHidden;
    trv::RecordingUserPrompt prompt;
    EXPECT_FALSE(page->SaveOptions());
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "MoreThanOneColumnNeeded");
    EXPECT_NE(prompt.calls[0].text.find(Translate("Resources")), std::string::npos);
    EXPECT_EQ(trv::test::ReadFileBytes(folder.File("Columns.ini")), file);

    page->OnCancel();
    EXPECT_TRUE(SameColumns(*TrevantorVariables().GetDialogOptions(DIALOG_RESOURCES), before));
    EXPECT_EQ(trv::test::ReadFileBytes(folder.File("Columns.ini")), file);
}

// The move buttons: the first row up and the last row down change nothing; top stops below the
// always-shown rows; the moved row stays selected.
TEST_F(DlgTabCustomizeDialogsTest, MovesThroughTheButtons)
{
    auto page = Open(3);
    CChkGeneralListCtrl& list = *page->ColumnList();
    const std::vector<std::string> start = Captions(*page);
    ASSERT_GE(start.size(), 4u);
    list.SelectOnlyRow(0);
    Click(*page, CustomizePageUnderTest::kUpId);
    EXPECT_EQ(Captions(*page), start);
    list.SelectOnlyRow(list.GetItemCount() - 1);
    Click(*page, CustomizePageUnderTest::kDownId);
    EXPECT_EQ(Captions(*page), start);

    const TVarsShowed& options = *TrevantorVariables().GetDialogOptions(DIALOG_RESOURCES);
    const int firstFree = LastLockedRow(options, ColumnRowsByPosition(options)) + 1;
    const int last = list.GetItemCount() - 1;
    list.SelectOnlyRow(last);
    Click(*page, CustomizePageUnderTest::kTopId);
    EXPECT_EQ(Captions(*page)[firstFree], start[last]);
    EXPECT_EQ(list.GetFirstSelectedRow(), firstFree);
    Click(*page, CustomizePageUnderTest::kBottomId);
    EXPECT_EQ(Captions(*page), start);
    page->OnCancel();
}

// "DefaultValues" for one dialog, a change by hand, OK: "YES"; a change by hand alone: "NO".
TEST_F(DlgTabCustomizeDialogsTest, TheDefaultsButtonDecidesTheDefaultFlag)
{
    for (const bool pressDefaults : {false, true}) {
        SCOPED_TRACE(pressDefaults);
        auto page = Open(3);
        if (pressDefaults)
            Click(*page, CustomizePageUnderTest::kDefaultsId);
        CChkGeneralListCtrl& list = *page->ColumnList();
        list.SelectOnlyRow(list.GetItemCount() - 1);
        Click(*page, CustomizePageUnderTest::kUpId);
        ASSERT_TRUE(page->SaveOptions());
        EXPECT_EQ(Saved("2_DEFAULT"), pressDefaults ? "YES" : "NO");
    }
}

// Group-by on dialog 4: the box without a selected row unchecks itself; with a row it takes the
// column, which unchecked is stored hidden with state 3 and its key as the totals filter.
TEST_F(DlgTabCustomizeDialogsTest, TheGroupByColumn)
{
    auto page = Open(5);
    auto& box = Control<QCheckBox>(*page, CustomizePageUnderTest::kGroupById);
    CChkGeneralListCtrl& list = *page->ColumnList();
    list.clearSelection();
    box.click();
    EXPECT_FALSE(box.isChecked());

    const TVarsShowed& options = *TrevantorVariables().GetDialogOptions(DIALOG_SCHEDULED_RESOURCES);
    const std::vector<int> rows = ColumnRowsByPosition(options);
    const int row = LastLockedRow(options, rows) + 1;
    ASSERT_LT(row, list.GetItemCount());
    const std::string key = options.keyNames[rows[row]];
    list.SelectOnlyRow(row);
    box.click();
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(TrevantorVariables().m_strGroupByKey, key);
    if (list.IsChecked(row))
        list.ToggleCheck(row);
    ASSERT_TRUE(page->SaveOptions());
    EXPECT_EQ(options.states[rows[row]], kColumnGroupBy);
    EXPECT_EQ(Saved("4_TOTALS_FILTER"), key);
}

// The search over the captions ignores case and "next" goes on after the last hit.
TEST_F(DlgTabCustomizeDialogsTest, TheSearch)
{
    auto page = Open(3);
    const std::vector<std::string> captions = Captions(*page);
    ASSERT_GE(captions.size(), 2u);
    const std::string wanted = captions[1];
    Control<QLineEdit>(*page, CustomizePageUnderTest::kSearchId)
        .setText(QString::fromStdString(wanted).toLower());
    Click(*page, CustomizePageUnderTest::kFindFirstId);
    const int first = page->ColumnList()->GetFirstSelectedRow();
    EXPECT_GE(first, 0);
    EXPECT_LE(first, 1);
    Click(*page, CustomizePageUnderTest::kFindNextId);
    const int next = page->ColumnList()->GetFirstSelectedRow();
    EXPECT_TRUE(next > first || page->GetFound() == false);
    page->OnCancel();
}

TEST(ColumnsPageTextsTest, KeysAreShipped)
{
    const std::set<std::string> keys = {"ShowingColumns",
                                        "CustomizableDialogs:",
                                        "Columns:",
                                        "Columns",
                                        "Factories",
                                        "Services",
                                        "InWizard",
                                        "OrderLines",
                                        "Resources",
                                        "ScheduledResources",
                                        "ScheduledTrips",
                                        "WarehousesExpla",
                                        "OrdersExpla",
                                        "ThisDialog",
                                        "ThisWizardPage",
                                        "OrderLinesExpla",
                                        "ResourcesExpla",
                                        "SchDetailsResExpla",
                                        "SchDetailsTripsExpla",
                                        "ButtonUndo",
                                        "DefaultValues",
                                        "AllDialogs",
                                        "ThisList",
                                        "Group by field",
                                        "Select to group by field",
                                        "MoreThanOneColumnNeeded",
                                        "Description:"};
    EXPECT_EQ(trv::test::KeysMissingFromShippedDictionaries(keys), std::vector<std::string>{});
}

} // namespace
