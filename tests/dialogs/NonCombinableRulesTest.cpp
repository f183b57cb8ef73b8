// The non-combinable rules window and its rule editor through their widgets: modifying a rule
// with centres picked on the map, the editor's questions, switching and deleting rules.

#include "EmbeddedZonesTable.h"
#include "KLV/AppGlobals.h"
#include "KLV/Fetch.h"
#include "KLV/Translate.h"
#include "TempFolder.h"
#include "WidgetTest.h"
#include "WindowWatch.h"
#include "controls/GeneralListCtrl.h"
#include "controls/WindowUtils.h"
#include "dialogs/BlockingZoneEditor.h"
#include "dialogs/DlgBorrarZonaIncompatible.h"
#include "dialogs/DlgNoCombinable.h"
#include "model/ModelContext.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include <iterator>
#include <memory>
#include <string>

namespace {

class NonCombinableRulesTest : public trv::test::WidgetTest
{
  protected:
    NonCombinableRulesTest()
    {
        ResetModelContext();
        RegisterNonCombinableForms();
        // The company's rules table cannot be reached: a write or delete fails.
        rules().SetDefinitionFile(folder.Write("Data.ini", "[DEFAULT]\n"));
    }
    ~NonCombinableRulesTest() override
    {
        window.reset();
        ResetModelContext();
        trv::ResetAppGlobals();
        CFetch::ResetDefinitionFiles();
    }
    static CNoCombinable& rules() { return ModelContext().noCombinable; }

    // A rule of the type around (2, 40) and (2.1, 40).
    static TNoCombinableRule& AddRule(int type, int saved = 0, int id = 0)
    {
        rules().AddRule({2.0, 40.0}, {2.1, 40.0}, 1.0, 2.0, type);
        TNoCombinableRule& rule = *rules().GetLastRule();
        rule.saved = saved;
        rule.id = id;
        return rule;
    }
    static const TNoCombinableRule& Rule(int position)
    {
        return *std::next(rules().GetRules().begin(), position);
    }
    CDlgNoCombinable& Open()
    {
        window = std::make_unique<CDlgNoCombinable>(nullptr);
        EXPECT_TRUE(window->Create());
        window->show();
        PumpMessages();
        return *window;
    }
    CGeneralListCtrl& List() { return *window->List(); }
    void Click(QWidget* dialog, int id)
    {
        qobject_cast<QAbstractButton*>(static_cast<CGeneralDlg*>(dialog)->GetDlgItem(id))->click();
        PumpMessages();
    }
    // Modifies the first rule: its editor shows.
    CBlockingZoneEditor& Modify()
    {
        List().SelectOnlyRow(0);
        Click(window.get(), CDlgNoCombinable::kModifyId);
        EXPECT_NE(window->Editor(), nullptr);
        return *window->Editor();
    }
    static void SetEdit(CBlockingZoneEditor& editor, int id, const char* text)
    {
        qobject_cast<QLineEdit*>(editor.GetDlgItem(id))->setText(text);
    }

    trv::test::TempFolder folder;
    std::unique_ptr<CDlgNoCombinable> window;
};

} // namespace

TEST_F(NonCombinableRulesTest, APickedCentreIsUndoneByCancelAndKeptByTheCloseBox)
{
    const TNoCombinableRule original = AddRule(0);
    Open();
    for (const bool closeBox : {false, true}) {
        CBlockingZoneEditor& editor = Modify();
        EXPECT_TRUE(window->RuleEditorShown());
        EXPECT_FALSE(List().isEnabled());
        Click(&editor, CBlockingZoneEditor::kChange1Id);
        EXPECT_FALSE(editor.GetDlgItem(CBlockingZoneEditor::kChange1Id)->isEnabled());
        window->RuleEditorClick({3.5, 41.5});
        // The rule takes the point at once, so the map shows it.
        EXPECT_DOUBLE_EQ(Rule(0).longitude1, 3.5);
        EXPECT_TRUE(editor.GetDlgItem(CBlockingZoneEditor::kChange1Id)->isEnabled());
        if (closeBox)
            editor.close();
        else
            Click(&editor, IDCANCEL);
        PumpMessages();
        EXPECT_EQ(window->Editor(), nullptr);
        EXPECT_TRUE(List().isEnabled());
        const TNoCombinableRule& rule = Rule(0);
        EXPECT_DOUBLE_EQ(rule.longitude1, closeBox ? 3.5 : original.longitude1) << closeBox;
        EXPECT_DOUBLE_EQ(rule.latitude1, closeBox ? 41.5 : original.latitude1) << closeBox;
    }
}

TEST_F(NonCombinableRulesTest, OkAsksWhatTheValuesSayAndAppliesThemOnYes)
{
    AddRule(0);
    Open();
    trv::RecordingUserPrompt prompt;
    CBlockingZoneEditor& editor = Modify();
    prompt.questionAnswers = {trv::PromptAnswer::No};
    Click(&editor, IDOK);
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "NoModificadoNada");
    EXPECT_TRUE(editor.isVisible()) << "No keeps the editor open";

    SetEdit(editor, CBlockingZoneEditor::kRadius2Id, "3.25");
    Click(&editor, IDOK);
    ASSERT_EQ(prompt.calls.size(), 2u);
    EXPECT_EQ(prompt.calls[1].key, "ModificarZonaIncompatible");
    PumpMessages();
    EXPECT_EQ(window->Editor(), nullptr);
    EXPECT_DOUBLE_EQ(Rule(0).radius2Km, 3.25);
    EXPECT_EQ(List().GetItemText(0, 6), "3.25");
}

TEST_F(NonCombinableRulesTest, TheModalEditorCannotPickAndAsksAboutAZeroRadius)
{
    RegisterBlockingZoneEditorForm();
    trv::RecordingUserPrompt prompt;
    CBlockingZoneDialog dialog;
    TBlockingZoneRule rule;
    rule.point1 = {2.0, 40.0};
    rule.point2 = {2.2, 40.1};
    bool pickDisabled = false;
    const auto watch = WhenShown(ShownWindow::Modal, [&](QWidget* shown) {
        auto* editor = static_cast<CBlockingZoneEditor*>(shown);
        pickDisabled = !editor->GetDlgItem(CBlockingZoneEditor::kChange1Id)->isEnabled() &&
                       !editor->GetDlgItem(CBlockingZoneEditor::kChange2Id)->isEnabled();
        SetEdit(*editor, CBlockingZoneEditor::kRadius1Id, "1.5");
        qobject_cast<QCheckBox*>(editor->GetDlgItem(CBlockingZoneEditor::kForeverId))->click();
        Click(editor, IDOK);
    });
    ASSERT_TRUE(dialog.DoModal(rule));
    EXPECT_TRUE(pickDisabled);
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "ErrorRadioCero") << "the second radius is still 0";
    EXPECT_DOUBLE_EQ(rule.radius1Km, 1.5);
    EXPECT_DOUBLE_EQ(rule.point2.latitude, 40.1);
    EXPECT_TRUE(rule.foreverNonCombinable);
}

TEST_F(NonCombinableRulesTest, SwitchingARuleOffRecolorsItAndRecomputesTheMatrix)
{
    AddRule(1);
    Open();
    EXPECT_EQ(List().GetRowColor(0), NonCombinableRuleColour(1, true));
    List().SelectOnlyRow(0);
    Click(window.get(), CDlgNoCombinable::kSwitchId);
    EXPECT_EQ(Rule(0).active, 0);
    EXPECT_EQ(List().GetRowColor(0), NonCombinableRuleColour(1, false));
    EXPECT_EQ(NonCombinableRuleColour(1, false), MakeRgb(176, 196, 120));
    EXPECT_EQ(NonCombinableRuleColour(0, false), MakeRgb(255, 165, 0));
}

TEST_F(NonCombinableRulesTest, DeletingAsksForTheTableOnlyForAStoredRule)
{
    AddRule(0, 0);
    AddRule(0, 1, 7);
    Open();
    trv::RecordingUserPrompt prompt;
    struct Seen
    {
        bool enabled = false;
        bool checked = false;
    };
    const auto answer = [this](Seen& seen) {
        return WhenShown(ShownWindow::Modal, [this, &seen](QWidget* shown) {
            QWidget* box = static_cast<CGeneralDlg*>(shown)->GetDlgItem(
                CDlgBorrarZonaIncompatible::kDatabaseId);
            seen.enabled = box->isEnabled();
            seen.checked = qobject_cast<QCheckBox*>(box)->isChecked();
            Click(shown, IDOK);
        });
    };
    // The stored rule: its box is ticked; the table cannot be reached, so it stays.
    Seen stored;
    {
        const auto watch = answer(stored);
        List().SelectOnlyRow(1);
        Click(window.get(), CDlgNoCombinable::kDeleteId);
    }
    EXPECT_TRUE(stored.enabled);
    EXPECT_TRUE(stored.checked);
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "ErrorBorrarNoCombinable");
    EXPECT_EQ(rules().GetRules().size(), 2u);

    // The plan's own rule: the box cannot be ticked and the table is never asked.
    Seen planOnly;
    {
        const auto watch = answer(planOnly);
        List().SelectOnlyRow(0);
        Click(window.get(), CDlgNoCombinable::kDeleteId);
    }
    EXPECT_FALSE(planOnly.enabled);
    EXPECT_FALSE(planOnly.checked);
    EXPECT_EQ(prompt.calls.size(), 1u);
    ASSERT_EQ(rules().GetRules().size(), 1u);
    EXPECT_EQ(Rule(0).saved, 1);
    EXPECT_EQ(List().GetItemCount(), 1);
}

TEST_F(NonCombinableRulesTest, TheCompanysTableTakesAForeverRuleAndLosesADeletedOne)
{
    const std::string database = folder.File("Company.db");
    if (!trv::test::MakeCompanyDatabase(database, folder.File("Company.ini")))
        GTEST_SKIP() << "the SQLite ODBC driver and sqlite3 come with tools/install-deps.sh";
    rules().SetDefinitionFile(folder.File("Company.ini"));
    trv::SetCompanyName("Demo");
    AddRule(0);
    Open();
    trv::RecordingUserPrompt prompt;
    // Modified with "ForeverNonCombinable": written to the table, the rule becomes permanent.
    CBlockingZoneEditor& editor = Modify();
    qobject_cast<QCheckBox*>(editor.GetDlgItem(CBlockingZoneEditor::kForeverId))->click();
    Click(&editor, IDOK);
    PumpMessages();
    EXPECT_EQ(prompt.calls.size(), 1u) << "only the editor's question";
    ASSERT_EQ(Rule(0).saved, 1);
    EXPECT_GT(Rule(0).id, 0);
    EXPECT_EQ(trv::test::RunSqlite(database, "SELECT COUNT(*) FROM NoCombinaCoords"), "1\n");
    EXPECT_EQ(List().GetItemText(0, 7), Translate("Yes"));

    // Deleted with its box ticked: gone from the table too.
    bool ticked = false;
    {
        const auto watch = WhenShown(ShownWindow::Modal, [this, &ticked](QWidget* shown) {
            auto* box = qobject_cast<QCheckBox*>(static_cast<CGeneralDlg*>(shown)->GetDlgItem(
                CDlgBorrarZonaIncompatible::kDatabaseId));
            ticked = box->isChecked() && box->isEnabled();
            Click(shown, IDOK);
        });
        List().SelectOnlyRow(0);
        Click(window.get(), CDlgNoCombinable::kDeleteId);
    }
    EXPECT_TRUE(ticked);
    EXPECT_TRUE(rules().GetRules().empty());
    EXPECT_EQ(trv::test::RunSqlite(database, "SELECT COUNT(*) FROM NoCombinaCoords"), "0\n");
}
