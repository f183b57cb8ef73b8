// The requirements list control through its widgets, offscreen: the value editors a double click
// opens, what an edit writes back and saves, and the wizard's rows of definitions.

#include "controls/CondicionantesListCtrl.h"

#include "WidgetTest.h"
#include "controls/Popup.h"
#include "controls/WindowUtils.h"
#include "model/ModelContext.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <string>
#include <vector>

namespace {

// Fixture with one definition of each editor kind: a bool, a numeric bound and a choice from
// listed values. The row in the control, the index in definitions and the slot in values are the
// same number, so row 0 shows "Sí" because slot 0 holds 1.
class CondicionantesListCtrlTest : public trv::test::WidgetTest
{
  protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The model context is shared by the whole program, so it is reset here and again in
        // TearDown to keep one test's definitions out of the next.
        ResetModelContext();
        SetTexts({{"Yes", "Sí"}, {"No", "Non"}, {"Undefined", "Indefinido"}, {"AddNew", "Añadir"}});
        Add(definitions, "FRIDGE", REQ_TYPE_BOOL);
        Add(definitions, "AXLES", REQ_TYPE_MORE_THAN);
        Add(definitions, "SIZE", REQ_TYPE_EQUAL, {"S", "M", "L"});
        // Init takes one slot per definition, so it has to follow the Add calls. Slot 1 gets no
        // value of its own here.
        values.Init(definitions.GetSize());
        values.SetValue(0, 1);
        values.SetValue(2, 1);
        list.resize(400, 300);
        // The clicks below are aimed at cell rectangles and the keys at popup editors, so the
        // control is sized, shown and made the active window before it is filled.
        list.show();
        QApplication::setActiveWindow(&list);
        list.InitColumns(&definitions, "Requirement");
        list.ShowInformativeValues(definitions, CSmartStringArray(), values);
        PumpMessages();
    }
    void TearDown() override
    {
        ResetModelContext();
        WidgetTest::TearDown();
    }

    // Fills the element that NewElement has already appended, so the order of the Add calls fixes
    // the row numbers the tests use.
    static void Add(CListaCondicionantes& target, const char* name, int type,
                    std::initializer_list<const char*> listValues = {}, int weight = 0)
    {
        CCondicionante* definition = target.NewElement();
        definition->name = name;
        definition->type = static_cast<uint8_t>(type);
        definition->weight = weight;
        for (const char* value : listValues)
            definition->listValues.Add(value);
    }

    // The cell rectangle is in viewport coordinates, so the event goes to the viewport and not to
    // the list itself. Pumping afterwards lets queued events run before the test looks for an
    // editor.
    void DoubleClick(int row, int column)
    {
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {},
                           list.GetCellRect(row, column).center());
        PumpMessages();
    }

    // Picks an entry by its zero-based position, with a single click at the centre of its
    // rectangle.
    static void ClickEntry(CPopUpListBox* choices, int entry)
    {
        QTest::mouseClick(choices->viewport(), Qt::LeftButton, {},
                          choices->visualItemRect(choices->item(entry)).center());
        PumpMessages();
    }

    static std::vector<std::string> Entries(const CPopUpListBox* choices)
    {
        std::vector<std::string> entries;
        for (int i = 0; i < choices->count(); ++i)
            entries.push_back(choices->item(i)->text().toStdString());
        return entries;
    }

    // Replaces the text of the open edit box and accepts it.
    void TypeAndAccept(const QString& text)
    {
        CPopUpEdit* edit = list.GetEdit();
        edit->selectAll();
        // Backspace is what empties the box when the text is "", because keyClicks then sends no
        // key at all.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        PumpMessages();
    }

    // The control is given the address of this list in InitColumns. Declared before the control,
    // it is also destroyed after it.
    CListaCondicionantes definitions;
    TRequirementValues values;
    CCondicionantesListCtrl list;
};

// Each case sets the mode, writes the cell, double-clicks it and checks which editor came up. All
// cases run on the same control, so each one has to leave it without an open popup.
TEST_F(CondicionantesListCtrlTest, ADoubleClickOpensTheEditorOfTheCellsDefinition)
{
    enum Editor
    {
        kNone,
        kEdit,
        kList
    };
    struct Case
    {
        const char* name;
        int row;
        int column;
        // Ignored for a case on column 0, whose caption stays as it is.
        std::string cell; // written before the click
        int mode;
        Editor editor;
        std::vector<std::string> entries;
    };
    // The editor depends on the cell's text as well as on the definition: row 2 opens its list on
    // "M" but an edit box when the cell is empty. The list of a definition with values starts with
    // the word for undefined, followed by the values in their own order.
    const std::vector<Case> cases{
        {"BOOL", 0, 1, "Sí", 0, kList, {"Sí", "Non"}},
        {"numeric", 1, 1, "Indefinido", 0, kEdit, {}},
        {"list values", 2, 1, "M", 0, kList, {"Indefinido", "S", "M", "L"}},
        {"list values, empty cell", 2, 1, "", 0, kEdit, {}},
        {"caption column", 1, 0, "", 0, kNone, {}},
        {"read-only", 0, 1, "Sí", 2, kNone, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        list.SetMode(test.mode);
        if (test.column == 1)
            list.SetItemText(test.row, 1, test.cell);
        DoubleClick(test.row, test.column);
        CPopup* popup = list.GetEditorPopup();
        EXPECT_EQ(popup != nullptr, test.editor != kNone);
        if (test.editor == kList) {
            EXPECT_TRUE(list.GetValueList()->isVisible());
            EXPECT_EQ(Entries(list.GetValueList()), test.entries);
        }
        if (test.editor == kEdit) {
            EXPECT_TRUE(list.GetEdit()->isVisible());
        }
        // Closes what this case opened, so that the next case's GetEditorPopup can't return a
        // leftover.
        if (popup != nullptr)
            popup->EndPopup(true, false);
        PumpMessages();
    }
}

// Thirteen digits are typed one key at a time and the first nine stay. Nine digits fit a 32-bit
// int, whose maximum is 2147483647, so the saved number equals the text.
TEST_F(CondicionantesListCtrlTest, ANumericCellTakesAtMostNineCharacters)
{
    DoubleClick(1, 1);
    ASSERT_NE(list.GetEditorPopup(), nullptr);
    TypeAndAccept("1234567890123");
    EXPECT_EQ(list.GetItemText(1, 1), "123456789");
    CSmartStringArray texts;
    list.SaveInformativeValues(definitions, texts, values);
    EXPECT_EQ(values.GetInt(1), 123456789);
}

// Follows one choice all the way: slot value 1 is shown as "Sí", entry 1 of the list is "Non", the
// click closes the popup and writes the cell, and saving turns the word back into 0.
TEST_F(CondicionantesListCtrlTest, ChoosingNoInABoolCellWritesItAndSavesZero)
{
    EXPECT_EQ(list.GetItemText(0, 1), "Sí");
    DoubleClick(0, 1);
    ASSERT_NE(list.GetEditorPopup(), nullptr);
    ClickEntry(list.GetValueList(), 1);
    EXPECT_EQ(list.GetEditorPopup(), nullptr);
    EXPECT_EQ(list.GetItemText(0, 1), "Non");
    CSmartStringArray texts;
    list.SaveInformativeValues(definitions, texts, values);
    EXPECT_EQ(values.GetInt(0), 0);
}

// An emptied cell reads "Undefined" on a requirements page and stays empty where the page keeps
// empty cells (additional information, whose texts have no slots).
TEST_F(CondicionantesListCtrlTest, AnEmptiedCellIsUndefinedUnlessThePageKeepsItEmpty)
{
    // Row 1 is the numeric definition, so this goes through the edit box. The word put in the
    // emptied cell is saved as kAnyRequirementValue, not as 0.
    DoubleClick(1, 1);
    TypeAndAccept("");
    EXPECT_EQ(list.GetItemText(1, 1), "Indefinido");
    CSmartStringArray texts;
    list.SaveInformativeValues(definitions, texts, values);
    EXPECT_EQ(values.GetInt(1), kAnyRequirementValue);

    CSmartStringArray information;
    information.Add("cold");
    information.Add("two axles");
    // Left without Init, so it has no slots and the cells take their text from information
    // instead.
    TRequirementValues noSlots;
    list.SetKeepEmpty(true);
    list.ShowInformativeValues(definitions, information, noSlots);
    EXPECT_EQ(list.GetItemText(1, 1), "two axles");
    DoubleClick(1, 1);
    TypeAndAccept("");
    EXPECT_EQ(list.GetItemText(1, 1), "");
    list.SaveInformativeValues(definitions, information, noSlots);
    // Only two texts went in for three definitions; saving brings the array to one text per row.
    // The assertion also protects the indexing below.
    ASSERT_EQ(information.GetSize(), 3);
    EXPECT_EQ(information[0], "cold");
    EXPECT_EQ(information[1], "");
}

// Reuses the base control but switches it to editing definitions, with a second list as the
// target. The rows now have three columns: name, type and strictness.
class CondicionantesWizardTest : public CondicionantesListCtrlTest
{
  protected:
    void SetUp() override
    {
        CondicionantesListCtrlTest::SetUp();
        // Neither this type nor weight 3 can be chosen from the wizard's lists, so a rename that
        // took its values from a list would show up as a change.
        Add(edited, "PALLETS", REQ_TYPE_MORE_PLUS, {}, 3);
        Add(edited, "PERMITS", REQ_TYPE_IN_LIST);
        Add(edited, "FRIDGE", REQ_TYPE_BOOL);
        list.SetMode(CCondicionantesListCtrl::kDefinitionMode);
        // The control works on this very list: the tests read edits back from it without any save
        // call.
        list.FillDefinitions(edited, true);
        PumpMessages();
    }

    std::vector<std::string> Row(int row) const
    {
        return {list.GetItemText(row, 0), list.GetItemText(row, 1), list.GetItemText(row, 2)};
    }

    // Closes the type and strict lists that a new definition opens.
    void CancelOpenLists()
    {
        for (CPopup* popup : {list.GetStrictPopup(), list.GetEditorPopup()})
            if (popup != nullptr)
                popup->EndPopup(true, false);
        PumpMessages();
    }

    // The list the wizard hands over: what the rows show and every edit changes.
    CListaCondicionantes& Edited() { return edited; }

    CListaCondicionantes edited;
};

TEST_F(CondicionantesWizardTest, ShowsEachDefinitionWithItsTypeWordAndAnAddNewRow)
{
    ASSERT_EQ(list.GetItemCount(), 4);
    // The strict column reads "Sí" for weight 0 and "Non" for another weight, here 3.
    EXPECT_EQ(Row(0), (std::vector<std::string>{"PALLETS", "Greater than >+", "Non"}));
    // A type without a word in the wizard leaves its cell blank.
    EXPECT_EQ(Row(1), (std::vector<std::string>{"PERMITS", "", "Sí"}));
    EXPECT_EQ(Row(2), (std::vector<std::string>{"FRIDGE", "BOOL", "Sí"}));
    EXPECT_EQ(Row(3), (std::vector<std::string>{"Añadir", "", ""}));
}

TEST_F(CondicionantesWizardTest, TheTypeListStoresTheTypeOfEachPosition)
{
    QSignalSpy commands(&list, &CCondicionantesListCtrl::Command);
    // The type expected for each position of the list, since position and stored type are separate
    // numbers.
    const int types[] = {REQ_TYPE_BOOL, REQ_TYPE_LESS_THAN, REQ_TYPE_MORE_THAN, REQ_TYPE_EQUAL};
    for (int position = 0; position < 4; ++position) {
        SCOPED_TRACE(position);
        DoubleClick(1, 1);
        ASSERT_NE(list.GetEditorPopup(), nullptr);
        EXPECT_EQ(Entries(list.GetValueList()),
                  (std::vector<std::string>{"BOOL", "Less than <", "Greater than >", "Equal"}));
        ClickEntry(list.GetValueList(), position);
        EXPECT_EQ(Edited()[1]->type, types[position]);
        EXPECT_EQ(list.GetItemText(1, 1), kWizardTypeWords[static_cast<std::size_t>(position)]);
        // Choosing a type must leave the strictness alone.
        EXPECT_EQ(Edited()[1]->weight, 0);
    }
    // The strict list sets the weight.
    DoubleClick(1, 2);
    ClickEntry(list.GetStrictList(), 1);
    EXPECT_EQ(Edited()[1]->weight, 1);
    // Four type choices and one strict choice, one command each.
    EXPECT_EQ(commands.count(), 5);
    for (const QList<QVariant>& command : commands)
        EXPECT_EQ(command[0].toUInt(), CCondicionantesListCtrl::kDefinitionEditedCommand);
}

// Renaming a definition keeps its own type and strictness, whatever the lists last chose for
// another row.
TEST_F(CondicionantesWizardTest, RenamingKeepsTheDefinitionsTypeAndStrictness)
{
    // Sets both lists to values that differ from those of row 0, then renames row 0. A rename that
    // reused the last chosen entries would give PALLETS type "Equal" and weight 1.
    DoubleClick(2, 1);
    ClickEntry(list.GetValueList(), 3); // FRIDGE becomes "Equal"
    DoubleClick(2, 2);
    ClickEntry(list.GetStrictList(), 1);
    DoubleClick(0, 0);
    TypeAndAccept("PALETS");
    EXPECT_EQ(Edited()[0]->name, "PALETS");
    EXPECT_EQ(Edited()[0]->type, REQ_TYPE_MORE_PLUS);
    EXPECT_EQ(Edited()[0]->weight, 3);
    EXPECT_EQ(Edited()[2]->type, REQ_TYPE_EQUAL);
    EXPECT_EQ(Edited()[2]->weight, 1);
}

TEST_F(CondicionantesWizardTest, ANameTypedIntoTheAddNewRowAppendsADefinition)
{
    QSignalSpy commands(&list, &CCondicionantesListCtrl::Command);
    // A strict cell edited first does not keep the new row from being added.
    DoubleClick(0, 2);
    ClickEntry(list.GetStrictList(), 0);
    DoubleClick(3, 0);
    TypeAndAccept("TAIL LIFT");
    ASSERT_EQ(Edited().GetSize(), 4);
    EXPECT_EQ(Edited()[3]->name, "TAIL LIFT");
    // Gives the index of the new definition once; the next call returns -1 until another one is
    // added.
    EXPECT_EQ(list.TakeAddedDefinition(), 3);
    EXPECT_EQ(list.TakeAddedDefinition(), -1); // read once
    ASSERT_EQ(list.GetItemCount(), 5);
    EXPECT_EQ(Row(4), (std::vector<std::string>{"Añadir", "", ""}));
    // Its type and strictness are asked over its own cells.
    ASSERT_NE(list.GetStrictPopup(), nullptr);
    ClickEntry(list.GetStrictList(), 0);
    ASSERT_NE(list.GetEditorPopup(), nullptr);
    ClickEntry(list.GetValueList(), 0);
    EXPECT_EQ(Edited()[3]->type, REQ_TYPE_BOOL);
    EXPECT_EQ(Edited()[3]->weight, 0);
    EXPECT_EQ(Row(3)[1], "BOOL");
    CancelOpenLists();

    // The "AddNew" text itself appends nothing.
    DoubleClick(4, 0);
    // Accepts the box with the text it opened with, so the name handed back is still the caption
    // of the add row.
    QTest::keyClick(list.GetEdit(), Qt::Key_Return);
    PumpMessages();
    EXPECT_EQ(Edited().GetSize(), 4);
    EXPECT_EQ(list.GetItemCount(), 5);
    EXPECT_EQ(list.GetItemText(4, 0), "Añadir");
    EXPECT_EQ(list.TakeAddedDefinition(), -1);
    EXPECT_EQ(commands.count(), 5);
    // The program-wide definitions are not the ones edited.
    EXPECT_EQ(ModelContext().requirementDefinitions.GetSize(), 0);
}

} // namespace
