// The requirements wizard run by the document's command over a running search: OK moves every
// order's and pair's values with the definitions, Cancel leaves definitions, file and values as
// they were.

#include "KLV/CriticalSection.h"
#include "KLV/Fetch.h"
#include "RunningFrameTest.h"
#include "WindowWatch.h"
#include "controls/CondicionantesListCtrl.h"
#include "controls/Popup.h"
#include "controls/WindowUtils.h"
#include "dialogs/DlgRequirementsWizard.h"
#include "model/ModelContext.h"
#include "params/FetchFieldRecord.h"

#include <gtest/gtest.h>

#include <QTest>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Works the requirements wizard as a user would, while a search runs, and compares the model
// before and after. The fixture loads three definitions from a text file and gives each order and
// pair a different number per definition, so a value that lands in the wrong slot shows. RunWizard
// sends the document's command and hands the modal wizard to a callback, which deletes or adds
// definitions and then closes it with OK or Cancel. The tests then compare snapshots of the names,
// the values and the file's bytes.
constexpr unsigned kRequirementsWizardCommand = 32818;

class FrameRequirementsWizardTest : public RunningFrameTest
{
  protected:
    FrameRequirementsWizardTest()
    {
        // HEADERSIZE=1 in the definitions below skips the NAME;TYPE row, and columns 1 and 2 give
        // name and type, so three requirements are loaded.
        folder.Write("requirements.txt", "NAME;TYPE\nHEIGHT;>\nAXLES;>\nWEIGHT;<\n");
        folder.Write("Data.ini", "[BOOL]\nDEFAULT=YES,NO\n[TIME]\nDEFAULT=HH:MM\n[DATE]\n"
                                 "DEFAULT=DD/MM/YYYY\n[REQUIREMENTS_FORMAT]\nTYPE=ASCII\n"
                                 "SEPARATOR=;\nHEADERSIZE=1\nFILENAME=" +
                                     folder.File("requirements.txt") +
                                     "\n\n[REQUIREMENTS]\nREQ_NAME=1\nREQ_TYPE=2\n");
        // Both resets come after the files are written and before the load, so that nothing read
        // earlier is used in place of this folder's definitions.
        CFetch::ResetDefinitionFiles();
        trv::ClearProfileCache();
        // Every entity holds 10 + its position at each requirement; the search follows.
        const CStepLock step("FrameRequirementsWizardTest");
        CFetchRecordSource source;
        ModelContext().requirementDefinitions.LoadDefinitions(source, true, nullptr, false);
        ForEachValues([](TRequirementValues& values) {
            values.Init(3);
            // Slots 0, 1 and 2 get 10, 11 and 12. The step lock is held to the end of the
            // constructor, so the search takes no step between these changes and the engine
            // update.
            for (int slot = 0; slot < 3; ++slot)
                values.SetValue(slot, 10 + slot);
        });
        document->UpdateEngineData(true, 0, 1);
    }
    // The definition files are kept outside the fixture, so they are reset here or the next test
    // could still find those of this folder.
    ~FrameRequirementsWizardTest() override { CFetch::ResetDefinitionFiles(); }

    // Visits the orders first and then the pairs, by index, so two snapshots of the same plan line
    // up entity by entity. The values are passed by reference, which lets the constructor fill
    // them and AllValues read them.
    template <typename Act> static void ForEachValues(Act act)
    {
        COrders& orders = ModelContext().orders;
        for (int order = 0; order < orders.GetSize(); ++order)
            act(orders[order]->requirements);
        CLorriesDrivers& pairs = Resources().pairs;
        for (int pair = 0; pair < pairs.GetSize(); ++pair)
            act(pairs[pair]->requirements);
    }

    // Every entity's values as integers ("any value" as -1), one list per entity.
    static std::vector<std::vector<int>> AllValues()
    {
        std::vector<std::vector<int>> all;
        ForEachValues([&all](TRequirementValues& values) {
            std::vector<int> slots;
            for (int slot = 0; slot < values.GetCount(); ++slot)
                slots.push_back(IsAnyValue(values.GetSlot(slot)) ? -1 : values.GetInt(slot));
            all.push_back(slots);
        });
        return all;
    }

    // Reads the model's own definitions, not the list in the wizard, so it also shows whether an
    // open wizard has touched them.
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const CCondicionante* definition : ModelContext().requirementDefinitions)
            names.push_back(definition->name);
        return names;
    }

    std::string DefinitionsFile() const
    {
        // Binary mode keeps line endings as they are, so the Cancel test compares the file byte
        // for byte.
        std::ifstream in(folder.File("requirements.txt"), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Runs the command; `act` works the wizard while it is shown.
    void RunWizard(const std::function<void(CDlgRequirementsWizard&)>& act)
    {
        bool seen = false;
        // The watch is set before the command is sent, because OnCmdMsg stays in the modal loop
        // until the wizard closes.
        const auto watch = WhenShown(ShownWindow::Modal, [&](QWidget* shown) {
            auto* wizard = qobject_cast<CDlgRequirementsWizard*>(shown);
            seen = wizard != nullptr;
            if (wizard != nullptr)
                act(*wizard);
            // A window that the callback left open, or one that is not the wizard, is closed here;
            // otherwise the command would not return.
            if (shown->isVisible())
                shown->close();
        });
        document->OnCmdMsg(kRequirementsWizardCommand);
        EXPECT_TRUE(seen);
    }

    static void DeleteRow(CDlgRequirementsWizard& wizard, int row)
    {
        wizard.List()->SelectRow(row);
        // The selection handler is called directly so that the wizard has taken the row as its
        // current definition before OnDelete runs.
        wizard.OnSelectDefinition();
        wizard.OnDelete();
    }

    // A "Greater than" definition typed into the "AddNew" row, through the list's editors.
    static void AddDefinition(CDlgRequirementsWizard& wizard, const QString& name)
    {
        CCondicionantesListCtrl& list = *wizard.List();
        // The "AddNew" row is the last one: with three definitions there are 4 rows and this is
        // row 3.
        const int row = list.GetItemCount() - 1;
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.GetCellRect(row, 0).center());
        PumpMessages();
        CPopUpEdit* edit = list.GetEdit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
        PumpMessages();
        // After the name is entered the two choice lists are answered in turn, entry 0 of the
        // strict list and entry 2 of the value list. Messages are pumped after each click so that
        // the list has acted on it before the next one.
        for (CPopUpListBox* choices : {list.GetStrictList(), list.GetValueList()}) {
            const int entry = choices == list.GetValueList() ? 2 : 0;
            QTest::mouseClick(choices->viewport(), Qt::LeftButton, {},
                              choices->visualItemRect(choices->item(entry)).center());
            PumpMessages();
        }
    }
};

} // namespace

TEST_F(FrameRequirementsWizardTest, OkMovesEveryEntitysValuesWithTheDefinitions)
{
    ASSERT_NE(document->Engine(), nullptr);
    ASSERT_EQ(Names(), (std::vector<std::string>{"HEIGHT", "AXLES", "WEIGHT"}));
    const std::size_t entities = AllValues().size();
    // With no entities the comparisons below would hold between empty lists and prove nothing.
    ASSERT_GT(entities, 0u);

    RunWizard([](CDlgRequirementsWizard& wizard) {
        DeleteRow(wizard, 1);
        wizard.OnOK();
    });
    EXPECT_EQ(Names(), (std::vector<std::string>{"HEIGHT", "WEIGHT"}));
    // AXLES was row 1, so its 11 goes and WEIGHT's 12 moves from slot 2 to slot 1. Had only the
    // last slot been cut off, the result would be 10, 11.
    EXPECT_EQ(AllValues(), std::vector<std::vector<int>>(entities, {10, 12}));

    RunWizard([](CDlgRequirementsWizard& wizard) {
        AddDefinition(wizard, "LENGTH");
        wizard.OnOK();
    });
    EXPECT_EQ(Names(), (std::vector<std::string>{"HEIGHT", "WEIGHT", "LENGTH"}));
    // The second run starts from the result of the first; the added LENGTH gets a slot at the end
    // that holds "any value", shown as -1.
    EXPECT_EQ(AllValues(), std::vector<std::vector<int>>(entities, {10, 12, -1}));
}

TEST_F(FrameRequirementsWizardTest, CancelLeavesDefinitionsFileAndValuesAsTheyWere)
{
    const std::string file = DefinitionsFile();
    const std::vector<std::vector<int>> values = AllValues();
    RunWizard([&](CDlgRequirementsWizard& wizard) {
        // Both an addition and a deletion are pending when Cancel comes, so either one leaking
        // into the model or the file would be noticed.
        AddDefinition(wizard, "LENGTH");
        DeleteRow(wizard, 0);
        EXPECT_EQ(Names(), (std::vector<std::string>{"HEIGHT", "AXLES", "WEIGHT"}))
            << "the open wizard edits its copy only";
        wizard.OnCancel();
    });
    EXPECT_EQ(Names(), (std::vector<std::string>{"HEIGHT", "AXLES", "WEIGHT"}));
    EXPECT_EQ(AllValues(), values);
    EXPECT_EQ(DefinitionsFile(), file);
}
