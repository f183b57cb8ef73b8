// The colour legend through its widgets: its rows with and without trip incompatibilities, a
// row's colour changed or left as it was, and Apply storing the colours and refilling the panel.

#include "ViewsFixture.h"
#include "controls/ColorBtn.h"
#include "controls/GeneralListCtrl.h"
#include "controls/WindowUtils.h"
#include "model/ModelContext.h"
#include "platform/Profile.h"
#include "views/DlgLegend.h"
#include "views/PlanDialogForms.h"

#include <QAbstractButton>
#include <QLabel>

#include <string>
#include <vector>

namespace {

// Stands in for the document behind the legend. UserColors hands out a reference to `colors`, so
// whatever the dialog stores on Apply is read straight from this object, and `refills` keeps the
// caller name of each panel refill in order.
class RecordingLegendHost : public LegendHost
{
  public:
    TStateColors& UserColors() override { return colors; }
    void RefillInfoPanel(const char* caller) override { refills.emplace_back(caller); }

    TStateColors colors;
    std::vector<std::string> refills;
};

class LegendTest : public ViewsTest
{
  protected:
    void SetUp() override
    {
        // The base fixture is set up first, since the forms, texts and configuration below build
        // on it.
        ViewsTest::SetUp();
        RegisterPlanDialogForms();
        SetTexts({{"Overload", "Overloaded"}, {"OverloadExplanation", "Above the capacity"}});
        // The section starts without keys, so the colours the Apply test reads back were not there
        // beforehand.
        WriteConfig("[Colors]\n");
    }

    // Gives null when the id belongs to no button. The tests use the result unchecked, so the
    // dialog must be open and the id must be a button's.
    QAbstractButton* Button(CDlgLegend& dialog, int id)
    {
        return qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
    }

    // A failed ASSERT here leaves only Open, not the test that called it. The messages are pumped
    // so that pending events are handled before the first check.
    void Open(CDlgLegend& dialog)
    {
        ASSERT_TRUE(dialog.Create());
        dialog.show();
        PumpMessages();
    }

    RecordingLegendHost host;
};

} // namespace

TEST_F(LegendTest, TheOptionalCleaningRowComesWithTripIncompatibilities)
{
    struct Case
    {
        bool incompatibilities;
        int rows;
        int cleaningRow;
        int overloadRow;
    };
    // -1 marks an absent row. The cleaning row is inserted at 21, so the overload row moves from
    // 21 to 22 and the count from 23 to 24.
    for (const Case& c : {Case{false, 23, -1, 21}, Case{true, 24, 21, 22}}) {
        SCOPED_TRACE(c.incompatibilities);
        // The table lives in the shared context, so it is emptied before each case, and filled
        // where needed before the dialog is created.
        ModelContext().tripsIncompatibilities.table = CBoolTable();
        if (c.incompatibilities)
            ModelContext().tripsIncompatibilities.table.Create(2, 2);
        CDlgLegend dialog(host);
        Open(dialog);
        CGeneralListCtrl* list = dialog.List();
        // The row indices used below hold only with this count, so a mismatch ends the test here.
        ASSERT_EQ(list->GetItemCount(), c.rows);
        EXPECT_EQ(dialog.OptionalRow(0), c.cleaningRow);
        EXPECT_EQ(dialog.OptionalRow(1), c.overloadRow);
        EXPECT_EQ(list->GetItemText(c.overloadRow, 0), "Overloaded");
        // Each row is written in the colour of its slot: "Overload" is slot 13.
        EXPECT_EQ(list->GetRowColor(c.overloadRow), host.colors.colors[13]);
        // "AssignedOrder" (row 4) shows slot 5, "DeactivatedLorry" (row 5) slot 4.
        EXPECT_EQ(list->GetRowColor(4), host.colors.colors[5]);
        EXPECT_EQ(list->GetRowColor(5), host.colors.colors[4]);
        // One selection must reach three widgets: the colour button, the explanation and the name.
        list->SelectOnlyRow(c.overloadRow);
        PumpMessages();
        EXPECT_EQ(dialog.ColorButton()->GetColor(), host.colors.colors[13]);
        EXPECT_EQ(qobject_cast<QLabel*>(dialog.GetDlgItem(CDlgLegend::kExplanationId))->text(),
                  "Above the capacity");
        EXPECT_EQ(Button(dialog, CDlgLegend::kNameId)->text(), "Overloaded");
    }
}

TEST_F(LegendTest, OnlyANewColourMarksTheRowChanged)
{
    CDlgLegend dialog(host);
    Open(dialog);
    QAbstractButton* change = Button(dialog, CDlgLegend::kChangeId);
    QAbstractButton* apply = Button(dialog, CDlgLegend::kApplyId);
    EXPECT_FALSE(change->isEnabled()); // no row selected
    EXPECT_FALSE(apply->isEnabled());

    dialog.List()->SelectOnlyRow(2);
    PumpMessages();
    EXPECT_TRUE(change->isEnabled());
    // The button holds the row's own colour: choosing it changes nothing.
    change->click();
    PumpMessages();
    EXPECT_FALSE(dialog.IsModified());
    EXPECT_FALSE(apply->isEnabled());

    // This only loads the button with a new colour; the click on the change button carries it to
    // the selected row.
    dialog.ColorButton()->SetColor(MakeRgb(1, 2, 3));
    change->click();
    PumpMessages();
    EXPECT_TRUE(dialog.IsModified());
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_EQ(dialog.List()->GetRowColor(2), MakeRgb(1, 2, 3));
    // Recolouring must keep the selection, because the change button works on the selected row.
    EXPECT_EQ(dialog.List()->GetFirstSelectedRow(), 2);
    // Nothing reaches the document before Apply; Cancel drops the edit.
    EXPECT_NE(host.colors.colors[2], MakeRgb(1, 2, 3));
    Button(dialog, IDCANCEL)->click();
    EXPECT_EQ(dialog.WorkingColors().colors, host.colors.colors);
    EXPECT_TRUE(host.refills.empty());
}

TEST_F(LegendTest, ApplyAfterDefaultsStoresThemAndRefillsThePanel)
{
    // One uniform colour in every slot makes the defaults a real change, without which Apply would
    // have nothing to store.
    host.colors.colors.fill(MakeRgb(9, 9, 9));
    CDlgLegend dialog(host);
    Open(dialog);
    Button(dialog, CDlgLegend::kDefaultsId)->click();
    PumpMessages();
    QAbstractButton* apply = Button(dialog, CDlgLegend::kApplyId);
    ASSERT_TRUE(apply->isEnabled());
    apply->click();
    PumpMessages();

    // A default-constructed set is the reference for what the defaults button must produce.
    const TStateColors defaults;
    EXPECT_EQ(host.colors.colors, defaults.colors);
    // Comparing the whole list also proves that the panel was refilled exactly once.
    EXPECT_EQ(host.refills, std::vector<std::string>{"CDlgLegend::UpdateUserColors"});
    EXPECT_FALSE(apply->isEnabled());
    // Without this the reads below could be answered from memory instead of from the stored file.
    trv::ClearProfileCache();
    const std::string config = folder.File("Config.ini");
    // The fallback of -1 shows up if the key was not written. Slots 0 and 13 are checked as
    // samples.
    EXPECT_EQ(trv::GetProfileInt("Colors", "Work", -1, config),
              static_cast<int>(defaults.colors[0]));
    EXPECT_EQ(trv::GetProfileInt("Colors", "Overload", -1, config),
              static_cast<int>(defaults.colors[13]));
}
