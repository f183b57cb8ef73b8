// The choice among several locations and the question before a found position is assigned.

#include "dialogs/DlgChooseLocation.h"

#include "KLV/Translate.h"
#include "WidgetTest.h"
#include "WindowWatch.h"
#include "controls/GeneralListCtrl.h"
#include "controls/WindowUtils.h"
#include "dialogs/DlgLocator.h"
#include "dialogs/EditorForms.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

#include <string>
#include <vector>

namespace {

class ChooseLocationTest : public trv::test::WidgetTest
{
  protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        RegisterEditorForms();
        RegisterLocatorForms();
        // Texts are set here so the tests can compare whole sentences. The %s takes the location's
        // name, so C7-CENTRAL gives "Assign to C7-CENTRAL?".
        SetTexts({{"Undefined", "Unknown"},
                  {"LocsLoadingPoint", "Loading point"},
                  {"ChooseLocation", "Choose one"},
                  {"WannaAssignThisLocation", "Assign to %s?"},
                  {"WannaAssignLocation", "Assign to the selection?"}});
    }
    static CGeneralListCtrl* List(const CDlgChooseLocation& dialog)
    {
        return qobject_cast<CGeneralListCtrl*>(dialog.GetDlgItem(CDlgChooseLocation::kListId));
    }
    trv::RecordingUserPrompt prompt;
};

TEST_F(ChooseLocationTest, TheFirstRowIsOfferedAndAChoiceIsRequired)
{
    CDlgChooseLocation dialog;
    // The number chooses the text of the first column: 1 is shown as "Loading point", while 5
    // falls back to "Unknown".
    dialog.AddCandidate("W1", "NORTH", 1);
    dialog.AddCandidate("W1", "SOUTH", 5);
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Choose one");
    CGeneralListCtrl* list = List(dialog);
    ASSERT_EQ(list->GetItemCount(), 2);
    const std::vector<std::string> second = {list->GetItemText(1, 0), list->GetItemText(1, 1),
                                             list->GetItemText(1, 2)};
    EXPECT_EQ(second, (std::vector<std::string>{"Unknown", "W1", "SOUTH"}));
    EXPECT_EQ(list->GetItemText(0, 0), "Loading point");
    // Create already selects the first row, so the selection has to be taken away below to reach
    // the refusal.
    EXPECT_EQ(list->GetFirstSelectedRow(), 0);

    // The dialog is shown because the refusal is recognised by its still being visible after OK.
    dialog.show();
    list->DeselectFirstSelectedRow();
    dialog.OnOK();
    EXPECT_TRUE(dialog.isVisible());
    // The chosen position stays at -1 until OK is accepted with a row selected.
    EXPECT_EQ(dialog.GetChosen(), -1);
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "ErrorSelectOneLocation");

    list->SelectOnlyRow(1);
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetChosen(), 1);
}

TEST_F(ChooseLocationTest, TheChooserGivesThePositionOrCancels)
{
    const std::vector<TLocInfo> rows = {{"A", "FIRST", 0}, {"A", "SECOND", 0}, {"A", "THIRD", 2}};
    for (const int answer : {2, -1}) {
        SCOPED_TRACE(answer);
        auto watch = WhenShown(ShownWindow::Modal, [answer](QWidget* shown) {
            auto* dialog = dynamic_cast<CDlgChooseLocation*>(shown);
            ASSERT_NE(dialog, nullptr);
            if (answer < 0) {
                dialog->OnCancel();
                return;
            }
            List(*dialog)->SelectOnlyRow(answer);
            dialog->OnOK();
        });
        CQtLocationChooser chooser;
        // The start value is neither a row nor the -1 used for cancelling, so finding -7
        // afterwards proves that a cancelled choice leaves the caller's variable alone.
        int chosen = -7;
        EXPECT_EQ(chooser.Choose(rows, chosen), answer >= 0);
        EXPECT_EQ(chosen, answer >= 0 ? answer : -7);
    }
}

// The locator asks through the question window: its text, its box, and what each answer means.
TEST_F(ChooseLocationTest, TheAssignmentQuestionNamesTheLocationAndKeepsTheBox)
{
    struct Case
    {
        const char* text;
        int exportIn;
        bool clickBox;
        bool ok;
        const char* shown;
        bool assign;
        int exportOut;
    };
    // The second case ticks the box and confirms, so 0 becomes 1. The last unticks it and cancels,
    // so the flag keeps its 1: a click on the box counts only together with OK.
    const Case cases[] = {
        {"", 0, false, true, "Assign to the selection?", true, 0},
        {"C7-CENTRAL", 0, true, true, "Assign to C7-CENTRAL?", true, 1},
        {"C7-CENTRAL", 1, false, true, "Assign to C7-CENTRAL?", true, 1},
        {"C7-CENTRAL", 1, true, false, "Assign to C7-CENTRAL?", false, 1},
    };
    // One locator serves all cases, so the box must follow the flag passed in each time and not
    // what the previous question left behind.
    CDlgLocator locator;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string shown;
        bool boxShown = false;
        // The window is examined while askExportLocation is still waiting. The results go into
        // locals declared before the watch, which therefore outlive it.
        auto watch = WhenShown(ShownWindow::Modal, [&](QWidget* window) {
            auto* question = dynamic_cast<CDlgExportLocation*>(window);
            ASSERT_NE(question, nullptr);
            shown = qobject_cast<QLabel*>(question->GetDlgItem(CDlgExportLocation::kTextId))
                        ->text()
                        .toStdString();
            auto* box =
                qobject_cast<QCheckBox*>(question->GetDlgItem(CDlgExportLocation::kExportId));
            // Read before the click below, so this is the state the question opened with, which
            // must match the flag passed in.
            boxShown = box->isChecked();
            // No text is set for this key in SetUp, so the caption is compared with whatever
            // Translate returns for it.
            EXPECT_EQ(box->text().toStdString(), Translate("AutoExportCheck"));
            if (c.clickBox)
                box->click();
            c.ok ? question->OnOK() : question->OnCancel();
        });
        int exportAssigned = c.exportIn;
        EXPECT_EQ(locator.askExportLocation(c.text, exportAssigned), c.assign);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(boxShown, c.exportIn == 1);
        EXPECT_EQ(exportAssigned, c.exportOut);
    }
}

} // namespace
