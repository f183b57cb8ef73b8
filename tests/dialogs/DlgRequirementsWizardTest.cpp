// The requirements wizard through its widgets, offscreen: the value editor, the change list the
// document follows, the checks and the store on OK, and Cancel leaving everything as it was.

#include "dialogs/DlgRequirementsWizard.h"

#include "KLV/Fetch.h"
#include "TempFolder.h"
#include "WidgetTest.h"
#include "controls/CondicionantesListCtrl.h"
#include "controls/Popup.h"
#include "controls/WindowUtils.h"
#include "model/ModelContext.h"
#include "params/FetchFieldRecord.h"
#include "platform/Profile.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using WizardStrings = std::vector<std::string>;

// Reads the bytes unconverted, so two results compare equal when the file is unchanged down to its
// line ends. A file that cannot be opened gives an empty string, not an error.
std::string ReadWizardFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Holds the program's three definitions, the files behind them and the open wizard. Open() builds
// the dialog from the definitions as they stand at that moment, so a test changes them first and
// then opens. The helpers act by mouse, keys and focus, and the tests read the outcome from the
// dialog's edited copy, the model or the file.
class DlgRequirementsWizardTest : public trv::test::WidgetTest
{
  protected:
    DlgRequirementsWizardTest()
    {
        ResetModelContext();
        RegisterRequirementsWizardForm();
        // The tests address these rows by position: 0 is FRIDGE, 1 is AXLES and 2 is SIZE.
        WriteDefinitions("FRIDGE;BOOL\nAXLES;>\nSIZE;=\n", requirementsFile);
        LoadProgramDefinitions();
        // The file holds just names and types, so SIZE gets its values in memory, after the load.
        for (const char* value : {"S", "M", "L"})
            ModelContext().requirementDefinitions[2]->listValues.Add(value);
    }
    ~DlgRequirementsWizardTest() override
    {
        // Members are destroyed after this body runs, so without this line the dialog would still
        // exist while the model is being reset.
        dialog.reset();
        ResetModelContext();
        CFetch::ResetDefinitionFiles();
    }

    // The definitions file and the "REQUIREMENTS" definition that reads and writes it.
    void WriteDefinitions(const std::string& rows, const std::string& file)
    {
        // The first line is a heading, matched by HEADERSIZE=1 below; REQ_NAME=1 and REQ_TYPE=2
        // give the two columns.
        folder.Write("requirements.txt", "NAME;TYPE\n" + rows);
        folder.Write("Data.ini",
                     "[BOOL]\nDEFAULT=YES,NO\n[TIME]\nDEFAULT=HH:MM\n[DATE]\nDEFAULT=DD/MM/"
                     "YYYY\n[REQUIREMENTS_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\nHEADERSIZE=1\n"
                     "FILENAME=" +
                         file +
                         "\n\n[REQUIREMENTS]\nREQ_NAME=1\nREQ_TYPE=2\n"
                         "");
        // Both resets come after the writes, so that the next load works from the new Data.ini and
        // not from one read earlier.
        CFetch::ResetDefinitionFiles();
        trv::ClearProfileCache();
    }

    static void LoadInto(CListaCondicionantes& definitions)
    {
        trv::ClearProfileCache();
        CFetchRecordSource source;
        definitions.LoadDefinitions(source, true, nullptr, false);
    }
    void LoadProgramDefinitions() { LoadInto(ModelContext().requirementDefinitions); }

    static WizardStrings Names(const CListaCondicionantes& definitions)
    {
        // Keeps the order of the list, so comparing the result checks the positions as well as the
        // names.
        WizardStrings names;
        for (const CCondicionante* definition : definitions)
            names.push_back(definition->name);
        return names;
    }
    static WizardStrings Values(const CCondicionante& definition)
    {
        return {definition.listValues.begin(), definition.listValues.end()};
    }

    void Open(bool editable = true)
    {
        // The texts must be in place before the dialog is created. "Close" reads "Shut" here so
        // that a test can tell the dictionary's text from a built-in one.
        SetTexts({{"AddNew", "New..."},
                  {"Undefined", "Undefined"},
                  {"Close", "Shut"},
                  {"NotRequirementName", "Requirement %d has no name"},
                  {"NotRequirementType", "Requirement %d has no type"}});
        dialog = std::make_unique<CDlgRequirementsWizard>(editable);
        // A failed assertion here leaves Open() but not the test that called it.
        ASSERT_TRUE(dialog->Create());
        dialog->show();
        // Qt gives keyboard focus to widgets of the active window, and EnterValues() depends on
        // the editor gaining and losing it.
        QApplication::setActiveWindow(dialog.get());
        PumpMessages();
    }

    CCondicionantesListCtrl& List() const { return *dialog->List(); }
    QPlainTextEdit& Editor() const { return *dialog->ValueEditor(); }

    void Select(int row)
    {
        // The click goes to the viewport because that is the widget of a scrolling list that
        // receives the mouse and whose coordinates the cell rectangles use.
        QTest::mouseClick(List().viewport(), Qt::LeftButton, {},
                          List().GetCellRect(row, 0).center());
        PumpMessages();
    }
    void Press(int id)
    {
        QTest::mouseClick(qobject_cast<QPushButton*>(dialog->GetDlgItem(id)), Qt::LeftButton);
        PumpMessages();
    }
    // Types the text into the editor and leaves it, as a click elsewhere does.
    void EnterValues(const QString& text)
    {
        // Setting the text alone would not hand it over: the wizard takes the lines when focus
        // goes from the editor to the list, so the editor must have the focus first.
        Editor().setFocus();
        Editor().setPlainText(text);
        List().setFocus();
        PumpMessages();
    }
    // A definition typed into the "AddNew" row; the type and strict lists it opens are closed
    // unanswered.
    void AddDefinition(const QString& name)
    {
        // The row for a new definition is the last one, so this needs a wizard opened as editable.
        const int row = List().GetItemCount() - 1;
        QTest::mouseDClick(List().viewport(), Qt::LeftButton, {},
                           List().GetCellRect(row, 0).center());
        PumpMessages();
        CPopUpEdit* edit = List().GetEdit();
        // The row starts with its own caption, which has to be cleared or the name would be added
        // to it.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
        PumpMessages();
        // Either list may not have been opened, in which case its pointer is null.
        for (CPopup* popup : {List().GetStrictPopup(), List().GetEditorPopup()})
            if (popup != nullptr)
                popup->EndPopup(true, false);
        PumpMessages();
    }

    // Declared ahead of requirementsFile, whose initializer calls it; members are initialized in
    // the order they are declared.
    trv::test::ProgramFolder folder;
    const std::string requirementsFile = folder.File("requirements.txt");
    trv::RecordingUserPrompt prompt;
    std::unique_ptr<CDlgRequirementsWizard> dialog;
};

TEST_F(DlgRequirementsWizardTest, TheEditorsLinesBecomeTheDefinitionsValues)
{
    Open();
    const struct
    {
        // The cases fix how text is split: outer blanks go, a final line break adds no value,
        // "\r\n" counts as one break, and an empty line between two others stays as an empty
        // value.
        const char* text;
        WizardStrings values;
    } cases[] = {
        {" word ", {"word"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.text);
        // EnterValues() leaves the focus in the list, so the row is chosen anew for the next text.
        Select(2);
        ASSERT_TRUE(Editor().isEnabled());
        EnterValues(entry.text);
        EXPECT_EQ(Values(*dialog->Edited()[2]), entry.values);
    }
    // An empty list is refused with a message and the previous values stay, shown again.
    EnterValues("");
    EXPECT_EQ(Values(*dialog->Edited()[2]), (WizardStrings{"a", "", "b"}));
    // The values are written back with a line break after each, so "a", "" and "b" show as
    // "a\n\nb\n" although the text typed had no final break.
    EXPECT_EQ(Editor().toPlainText(), "a\n\nb\n");
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "ValueListCanNotBeEmpty");
    // A yes/no definition has no values to edit.
    Select(0);
    EXPECT_FALSE(Editor().isEnabled());
    // Nothing reaches the program's definitions while the wizard is open.
    EXPECT_EQ(Values(*ModelContext().requirementDefinitions[2]), (WizardStrings{"S", "M", "L"}));
}

TEST_F(DlgRequirementsWizardTest, TheEditorRefusesMoreThanItsLimit)
{
    Open();
    Select(2);
    Editor().setFocus();
    // Fills the editor exactly to its limit, so the first key typed afterwards is already one too
    // many.
    const QString full(CDlgRequirementsWizard::kMaxValueText, QChar('x'));
    Editor().setPlainText(full);
    Editor().moveCursor(QTextCursor::End);
    QTest::keyClicks(&Editor(), "yz");
    EXPECT_EQ(Editor().toPlainText(), full);
    // Removing one character makes room for one, which shows that typing is refused because of the
    // length and is not blocked for good.
    QTest::keyClick(&Editor(), Qt::Key_Backspace);
    QTest::keyClicks(&Editor(), "q");
    EXPECT_EQ(Editor().toPlainText().size(), CDlgRequirementsWizard::kMaxValueText);
    EXPECT_TRUE(Editor().toPlainText().endsWith('q'));
}

TEST_F(DlgRequirementsWizardTest, DeletesAndAddsAreRecordedInOrder)
{
    Open();
    Select(1);
    Press(CDlgRequirementsWizard::kDeleteId);
    // A delete is recorded as the negated position counted from one: AXLES is at index 1, hence
    // -2.
    EXPECT_EQ(dialog->Changes().Changes(), (std::vector<int>{-2}));
    EXPECT_EQ(Names(dialog->Edited()), (WizardStrings{"FRIDGE", "SIZE"}));
    EXPECT_EQ(List().GetItemCount(), 3); // and the "AddNew" row
    // One entry for each definition the program had, giving its index in the edited copy or -1 if
    // deleted: FRIDGE stays at 0, AXLES is gone and SIZE moves from 2 to 1.
    EXPECT_EQ(dialog->NewPositions(), (std::vector<int>{0, -1, 1}));

    // Dropping the dialog drops its edited copy, so the second wizard starts from all three
    // definitions again.
    dialog.reset();
    Open();
    AddDefinition("TAIL LIFT");
    Select(0);
    Press(CDlgRequirementsWizard::kDeleteId);
    // An addition is recorded as its positive position counted from one, here 4, and the later
    // delete of the first row as -1.
    EXPECT_EQ(dialog->Changes().Changes(), (std::vector<int>{4, -1}));
    EXPECT_EQ(Names(dialog->Edited()), (WizardStrings{"AXLES", "SIZE", "TAIL LIFT"}));
    // TAIL LIFT has no entry, since the positions describe the definitions that existed before the
    // wizard opened.
    EXPECT_EQ(dialog->NewPositions(), (std::vector<int>{-1, 0, 1}));
    EXPECT_EQ(Names(ModelContext().requirementDefinitions),
              (WizardStrings{"FRIDGE", "AXLES", "SIZE"}));
}

TEST_F(DlgRequirementsWizardTest, OkRefusesInvalidDefinitionsAndStoresNothing)
{
    const std::string before = ReadWizardFile(requirementsFile);
    // The faults are put into the program's definitions before Open(), because the wizard checks
    // the copy it takes from them.
    ModelContext().requirementDefinitions[1]->name.clear();
    ModelContext().requirementDefinitions[2]->type = REQ_TYPE_NONE;
    Open();
    Press(IDOK);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(prompt.calls.size(), 1u);
    // Both faults come in a single message and are numbered from one, so indexes 1 and 2 are
    // reported as 2 and 3.
    EXPECT_EQ(prompt.calls[0].text, "Requirement 2 has no name\nRequirement 3 has no type\n");
    EXPECT_EQ(ReadWizardFile(requirementsFile), before);
}

TEST_F(DlgRequirementsWizardTest, OkStoresTheCopyWithTheValuesStillBeingTyped)
{
    Open();
    Select(1);
    Press(CDlgRequirementsWizard::kDeleteId);
    // With AXLES deleted, row 1 is now SIZE.
    Select(1);
    Editor().setFocus();
    // The focus stays in the editor on purpose: the press on OK itself has to bring these lines
    // into the copy.
    Editor().setPlainText("XS\nS");
    Press(IDOK);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(prompt.calls.empty());
    EXPECT_EQ(Values(*dialog->Edited()[1]), (WizardStrings{"XS", "S"}));
    // The document reloads the program's definitions itself, with the entities' values.
    EXPECT_EQ(ModelContext().requirementDefinitions.GetSize(), 3);

    // What the file keeps: the definitions without the deleted one.
    ModelContext().requirementDefinitions[2]->listValues.SetSize(0);
    // The first OK left the program's three definitions alone, so AXLES is back in this wizard and
    // deleting row 0 leaves AXLES and SIZE to be stored.
    Open();
    Select(0);
    Press(CDlgRequirementsWizard::kDeleteId);
    Press(IDOK);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // A separate list is loaded from the file, so the result cannot come from definitions already
    // in memory.
    CListaCondicionantes stored;
    LoadInto(stored);
    EXPECT_EQ(Names(stored), (WizardStrings{"AXLES", "SIZE"}));
}

TEST_F(DlgRequirementsWizardTest, CancelAndAFailedStoreWriteNothing)
{
    const std::string before = ReadWizardFile(requirementsFile);
    Open();
    AddDefinition("TAIL LIFT");
    Select(2);
    EnterValues("XL");
    Select(0);
    Press(CDlgRequirementsWizard::kDeleteId);
    Press(IDCANCEL);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(ReadWizardFile(requirementsFile), before);
    EXPECT_EQ(Names(ModelContext().requirementDefinitions),
              (WizardStrings{"FRIDGE", "AXLES", "SIZE"}));
    EXPECT_EQ(Values(*ModelContext().requirementDefinitions[2]), (WizardStrings{"S", "M", "L"}));

    // A file that cannot be written: the message, and the dialog stays.
    WriteDefinitions("", folder.File("missing/requirements.txt"));
    Open();
    Select(1);
    Press(CDlgRequirementsWizard::kDeleteId);
    Press(IDOK);
    EXPECT_TRUE(dialog->isVisible());
    // Guards the call to back() below, which must not be made on an empty vector.
    ASSERT_FALSE(prompt.calls.empty());
    EXPECT_EQ(prompt.calls.back().key, "RequirementsNotSaved");
    EXPECT_EQ(ModelContext().requirementDefinitions.GetSize(), 3);
}

TEST_F(DlgRequirementsWizardTest, ReadOnlyShowsTheDefinitionsOnly)
{
    Open(false);
    EXPECT_FALSE(dialog->GetDlgItem(IDOK)->isVisible());
    EXPECT_FALSE(dialog->GetDlgItem(CDlgRequirementsWizard::kDeleteId)->isVisible());
    EXPECT_EQ(qobject_cast<QPushButton*>(dialog->GetDlgItem(IDCANCEL))->text(), "Shut");
    EXPECT_EQ(List().GetItemCount(), 3); // no "AddNew" row
    Select(2);
    // The values are still filled in for reading, though the editor takes no input.
    EXPECT_FALSE(Editor().isEnabled());
    EXPECT_EQ(Editor().toPlainText(), "S\nM\nL\n");
}

} // namespace
