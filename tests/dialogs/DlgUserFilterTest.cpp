// The user and simple filter windows through their widgets, over a company's field set, a
// filters file and its temporary copy in the test's own folder.

#include "dialogs/DlgUserFilter.h"

#include "KLV/AppGlobals.h"
#include "KLV/Fetch.h"
#include "KLV/Translate.h"
#include "QtTestApplication.h"
#include "ShippedDictionaries.h"
#include "TempFolder.h"
#include "controls/WindowUtils.h"
#include "params/ParameterFiles.h"
#include "platform/Profile.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <string>
#include <vector>

namespace {

using UF = DlgUserFilter;
using FilterRows = std::vector<TFilterRow>;

// Section for the orders kind. Each saved filter is a key named after it, and the key "Last" holds
// the last accepted condition, so "Last" is not a saved name. The temporary copy uses the same
// section name.
constexpr const char* kOrdersSection = "KEEP_CUSTOMER_FILTERS_ORDERS";

// Every test gets its own program folder, with the kept filters file in it and the temporary copy
// below it. Paths, alias, dictionary and definition files are process-wide, so SetUp sets them and
// TearDown puts them back.
class DlgUserFilterTest : public ::testing::Test
{
  protected:
    DlgUserFilterTest() { trv::test::EnsureApplication(); }
    void SetUp() override
    {
        trv::ResetDictionary();
        trv::SetCompanyAlias("ACME");
        CFetch::ResetDefinitionFiles();
        RegisterFilterForms();
        program.Write("Data.ini", "[NOTHING]\nA=1\n");
        // The alias ACME leads to this folder. The order of the keys gives the rows of the field
        // list, ZONE 0 and WEIGHT 1, and the type decides quoting in the result: TEXT values are
        // quoted, DOUBLE values are not.
        program.Write("ACME/Configuration/CustomData.ini",
                      "[CUSTOMER_FILTERS_ORDERS]\nZONE=TEXT\nWEIGHT=DOUBLE\n");
        KeptFiltersFilePath = program.File("Filters.ini");
    }
    // Clears the path and the caches so that the next test does not read values belonging to this
    // test's folder.
    void TearDown() override
    {
        KeptFiltersFilePath.clear();
        CFetch::ResetDefinitionFiles();
        trv::ClearProfileCache();
        trv::ResetAppGlobals();
        trv::ResetDictionary();
    }

    std::string Filters(const std::string& section, const std::string& key) const
    {
        return trv::GetProfileString(section, key, "<none>", KeptFiltersFilePath);
    }
    // Same lookup in the temporary copy, which remembers the last choices.
    std::string Copy(const std::string& section, const std::string& key) const
    {
        return trv::GetProfileString(section, key, "<none>", FiltersFilePath());
    }

    trv::test::ProgramFolder program{"trv_user_filter"};
    // Its initialiser calls program.File, so it must stay declared after program. The override
    // places the temporary copy inside the test's folder.
    trv::test::EnvironmentOverride temporary{"TMPDIR", program.File("tmp")};
    trv::RecordingUserPrompt prompt;
};

// Gives null when the window has no tree view with that id; CancelWritesNothing uses this to tell
// the simple window from the full one.
QTreeView* FilterView(UF& window, int id)
{
    return qobject_cast<QTreeView*>(window.GetDlgItem(id));
}

// Making the row current also selects it, as a click would; the pump then lets queued handlers run
// before the caller checks anything.
void SelectFilterRow(UF& window, int id, int row)
{
    QTreeView* view = FilterView(window, id);
    view->setCurrentIndex(view->model()->index(row, 0));
    PumpMessages();
}

// QAbstractButton::click does nothing on a disabled button, so clicking one leaves the window as
// it was.
void Click(UF& window, int id)
{
    qobject_cast<QAbstractButton*>(window.GetDlgItem(id))->click();
    PumpMessages();
}

// Replaces the whole text. setText emits textChanged but not textEdited.
void Type(UF& window, int id, const char* text)
{
    qobject_cast<QLineEdit*>(window.GetDlgItem(id))->setText(text);
    PumpMessages();
}

bool Enabled(UF& window, int id)
{
    return window.GetDlgItem(id)->isEnabled();
}

// Field row, value, condition index and the three boxes, then Apply.
void ApplyRow(UF& window, int field, const char* value, int condition, bool orUnion = false)
{
    SelectFilterRow(window, UF::kFieldsId, field);
    Type(window, UF::kValueId, value);
    Click(window, UF::kConditionIds[condition]);
    // A click flips the box, so it is clicked only when its state differs from the wanted one.
    if (qobject_cast<QAbstractButton*>(window.GetDlgItem(UF::kOrId))->isChecked() != orUnion)
        Click(window, UF::kOrId);
    Click(window, UF::kApplyId);
}

TEST_F(DlgUserFilterTest, RowsAreBuiltThroughTheWidgets)
{
    UF window(FILTER_ORDERS);
    ASSERT_TRUE(window.LoadFilterFields());
    ASSERT_TRUE(window.Create());
    // Apply needs a field, a value and a condition together; the next steps supply them one at a
    // time and check the button after each.
    EXPECT_FALSE(Enabled(window, UF::kApplyId));
    SelectFilterRow(window, UF::kFieldsId, 0);
    EXPECT_FALSE(Enabled(window, UF::kApplyId));
    Type(window, UF::kValueId, "N1");
    EXPECT_FALSE(Enabled(window, UF::kApplyId)); // no condition chosen yet
    Click(window, UF::kConditionIds[0]);
    EXPECT_TRUE(Enabled(window, UF::kApplyId));

    // The first row never carries a union, OR ticked or not, applied anew or again.
    Click(window, UF::kOrId);
    Click(window, UF::kApplyId);
    // The parts of a row are union, field, operator and value.
    EXPECT_EQ(window.Rows(), (FilterRows{{"", "ZONE", "=", "N1"}}));
    // With a row selected, Apply replaces it: N1 becomes N0 and there is still one row.
    SelectFilterRow(window, UF::kRowsId, 0);
    ApplyRow(window, 0, "N0", 0, true);
    EXPECT_EQ(window.Rows(), (FilterRows{{"", "ZONE", "=", "N0"}}));

    window.GetDlgItem(UF::kRowsId)->setFocus();
    // Without a selected row Apply appends. Left selected, row 0 would be overwritten by the
    // WEIGHT condition.
    FilterView(window, UF::kRowsId)->clearSelection();
    PumpMessages();
    // Field row 1 is WEIGHT and condition index 4 is ">=", while index 0 is "=".
    ApplyRow(window, 1, "5", 4, true);
    // Add appends a row whose four parts are all empty.
    Click(window, UF::kAddId);
    EXPECT_EQ(window.Rows(),
              (FilterRows{{"", "ZONE", "=", "N0"}, {"OR", "WEIGHT", ">=", "5"}, {"", "", "", ""}}));
    EXPECT_TRUE(Enabled(window, UF::kDeleteId)); // the added row is selected

    // Clicking a row shows it in the controls.
    SelectFilterRow(window, UF::kRowsId, 1);
    Click(window, UF::kEditId);
    EXPECT_EQ(qobject_cast<QLineEdit*>(window.GetDlgItem(UF::kValueId))->text(), "5");
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(window.GetDlgItem(UF::kOrId))->isChecked());

    Click(window, IDOK);
    // The blank third row still takes part: a later row without a union is joined by AND, and its
    // three empty parts leave only the spaces between them. N0 is quoted because ZONE is text, 5
    // is not because WEIGHT is a number.
    EXPECT_EQ(window.GetResult(), "ZONE = \"N0\" OR WEIGHT >= 5 AND   ");
    // The stored form differs from the result: it starts with "##", leaves values unquoted and
    // joins rows with FILTER_OR and FILTER_AND.
    EXPECT_EQ(Filters(kOrdersSection, "Last"), "##ZONE = N0 FILTER_OR WEIGHT >= 5 FILTER_AND");
}

TEST_F(DlgUserFilterTest, ARefusedValueKeepsTheRowAsTyped)
{
    UF window(FILTER_ORDERS);
    window.LoadFilterFields();
    ASSERT_TRUE(window.Create());
    // FILTER_OR is the joiner of the stored form, so a value holding it could not be told from two
    // rows when read back.
    ApplyRow(window, 0, "A FILTER_OR B", 0);
    EXPECT_TRUE(window.Rows().empty());
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "FilterValueNotAllowed");
    EXPECT_EQ(qobject_cast<QLineEdit*>(window.GetDlgItem(UF::kValueId))->text(), "A FILTER_OR B");
}

TEST_F(DlgUserFilterTest, SavedFiltersAndTheLastAcceptedComeBack)
{
    {
        // The block ends this window's life before the next one opens, so what comes back later
        // can only come from the files.
        UF window(FILTER_ORDERS);
        window.LoadFilterFields();
        ASSERT_TRUE(window.Create());
        ApplyRow(window, 0, "N1", 0);
        Click(window, UF::kSaveId); // no name
        ASSERT_EQ(prompt.calls.size(), 1u);
        EXPECT_EQ(prompt.calls[0].key, "FillSaveNameBeforeSave");
        EXPECT_EQ(Filters(kOrdersSection, "North"), "<none>");

        Type(window, UF::kSaveNameId, "North");
        Click(window, UF::kSaveId);
        EXPECT_EQ(Filters(kOrdersSection, "North"), "##ZONE = N1");
        // Still one call: a save that succeeds prompts nothing.
        ASSERT_EQ(prompt.calls.size(), 1u);

        // The file cannot keep a name holding "=": said, not passed for saved.
        Type(window, UF::kSaveNameId, "A=B");
        Click(window, UF::kSaveId);
        ASSERT_EQ(prompt.calls.size(), 2u);
        EXPECT_EQ(prompt.calls[1].key, "FileCannotWrite");
        // Written as a plain line, the name "A=B" would read back as key "A", so that is the key
        // to look for.
        EXPECT_EQ(Filters(kOrdersSection, "A"), "<none>");
    }
    // A kept filter edited by hand: its unknown field is shown red and still used.
    trv::WriteProfileString(kOrdersSection, "Odd", "##GONE = 3 FILTER_OR ZONE = S",
                            KeptFiltersFilePath);
    {
        UF window(FILTER_ORDERS);
        window.LoadFilterFields();
        ASSERT_TRUE(window.Create());
        auto* names = qobject_cast<QComboBox*>(window.GetDlgItem(UF::kSavedNamesId));
        // North and Odd. This window's predecessor was never accepted, so no "Last" has been
        // written yet.
        ASSERT_EQ(names->count(), 2);
        names->setCurrentIndex(1);
        // Setting the index in code does not emit activated, which Qt keeps for a user's choice,
        // so the test emits it to load the filter.
        Q_EMIT names->activated(1);
        PumpMessages();
        ASSERT_EQ(window.Rows(), (FilterRows{{"", "GONE", "=", "3"}, {"OR", "ZONE", "=", "S"}}));
        QAbstractItemModel* rows = FilterView(window, UF::kRowsId)->model();
        // Column 1 of the first row holds the unknown field GONE. The known ZONE in the second row
        // supplies no colour of its own, so the view's default applies.
        EXPECT_EQ(rows->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
        EXPECT_FALSE(rows->index(1, 1).data(Qt::ForegroundRole).isValid());
        Click(window, IDOK);
        // GONE has no known type and its value stays unquoted, while ZONE is still treated as
        // text.
        EXPECT_EQ(window.GetResult(), "GONE = 3 OR ZONE = \"S\"");
    }
    EXPECT_EQ(Filters(kOrdersSection, "Last"), "##GONE = 3 FILTER_OR ZONE = S");
    // Accepting also notes the name of the chosen saved filter in the temporary copy, once for the
    // kind and once under the general section.
    EXPECT_EQ(Copy("KEEP_SAVED_CUSTOMER_FILTERS_ORDERS", "Last"), "Odd");
    EXPECT_EQ(Copy("KEEP_SAVED_GENERAL", "Last"), "Odd");

    UF again(FILTER_ORDERS);
    again.LoadFilterFields();
    ASSERT_TRUE(again.Create());
    // The rows come back from the kept file's "Last", and the name in the combo box from the
    // temporary copy.
    EXPECT_EQ(again.Rows(), (FilterRows{{"", "GONE", "=", "3"}, {"OR", "ZONE", "=", "S"}}));
    EXPECT_EQ(qobject_cast<QComboBox*>(again.GetDlgItem(UF::kSavedNamesId))->currentText(), "Odd");
}

// Runs `act` on the modal window once it shows (then Cancel when it is still open); counts it.
void WhenFilterWindowShows(int& shown, std::function<void(UF&)> act)
{
    // Ask blocks in its own event loop, so this must be armed before the call; the zero timer then
    // fires inside that loop. The counter is captured by reference and has to outlive the timer,
    // whereas act is copied.
    QTimer::singleShot(0, [&shown, act] {
        auto* window = qobject_cast<UF*>(QApplication::activeModalWidget());
        // With no filter window open the call is not counted, so an unchanged counter means the
        // condition was accepted unseen.
        if (window == nullptr)
            return;
        ++shown;
        act(*window);
        // Rejecting ends the modal loop; without it Ask would never return when act leaves the
        // window open.
        if (window->isVisible())
            static_cast<QDialog*>(window)->reject();
    });
}

TEST_F(DlgUserFilterTest, TheSimpleFilterChoosesASavedFilter)
{
    CQtFilterDialogFactory factory;
    // Builds a new dialog for each question, so one answer influences the next only through the
    // files.
    const auto ask = [&factory](std::string& condition) {
        auto dialog = factory.Create(FILTER_ORDERS, true);
        EXPECT_TRUE(dialog->HasFilterableFields());
        return dialog->Ask(condition);
    };
    int shown = 0;
    std::string condition = "unset";

    // Nothing saved for the kind: accepted unseen, no filter.
    WhenFilterWindowShows(shown, [](UF&) {});
    EXPECT_TRUE(ask(condition));
    // Ask returned without running an event loop, so the timer is still pending. It is used up
    // here while no window is open; otherwise it would fire in the next one.
    PumpMessages();
    EXPECT_EQ(condition, "");
    EXPECT_EQ(shown, 0);

    trv::WriteProfileString(kOrdersSection, "Last", "##ZONE = L", KeptFiltersFilePath);
    trv::WriteProfileString(kOrdersSection, "North", "##(ZONE = N1 FILTER_OR ZONE = O\"B)",
                            KeptFiltersFilePath);
    trv::WriteProfileString(kOrdersSection, "Heavy", "##WEIGHT > 9", KeptFiltersFilePath);

    // No last choice for the kind: the planner chooses, by a double click.
    WhenFilterWindowShows(shown, [](UF& window) {
        QTreeView* list = FilterView(window, CDlgSimpleFilter::kListId);
        // Three keys are in the section but only North and Heavy are listed, since "Last" is not a
        // saved name.
        ASSERT_EQ(list->model()->rowCount(), 2);
        Q_EMIT list->doubleClicked(list->model()->index(0, 0));
    });
    EXPECT_TRUE(ask(condition));
    EXPECT_EQ(shown, 1);
    // A quote inside a text value is doubled, so O"B becomes "O""B". The brackets of the stored
    // form stay outside the quotes.
    EXPECT_EQ(condition, "(ZONE = \"N1\" OR ZONE = \"O\"\"B\")");
    EXPECT_EQ(Copy(kOrdersSection, "Last"), "##(ZONE = N1 FILTER_OR ZONE = O\"B)");
    EXPECT_EQ(Copy("KEEP_SAVED_CUSTOMER_FILTERS_ORDERS", "Last"), "North");

    // Both last choices name a saved filter: accepted unseen.
    trv::WriteProfileString("KEEP_SAVED_GENERAL", "Last", "heavy", FiltersFilePath());
    // The kind's last choice is still North from the step before, yet the general one, heavy,
    // decides the result. It finds the key "Heavy", so letter case is ignored.
    EXPECT_TRUE(ask(condition));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(condition, "WEIGHT > 9");

    // The kind's last choice missing from the list: the planner is asked; OK without a row.
    trv::WriteProfileString("KEEP_SAVED_CUSTOMER_FILTERS_ORDERS", "Last", "Gone",
                            FiltersFilePath());
    // The general choice is a valid name here, which shows that it alone is not enough to skip the
    // window.
    trv::WriteProfileString("KEEP_SAVED_GENERAL", "Last", "North", FiltersFilePath());
    WhenFilterWindowShows(shown, [](UF& window) {
        FilterView(window, CDlgSimpleFilter::kListId)->clearSelection();
        Click(window, IDOK);
    });
    EXPECT_TRUE(ask(condition));
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(condition, "");
    // Accepting without a row means no filter. Both last choices are then stored empty, not left
    // at Gone and North.
    EXPECT_EQ(Copy("KEEP_SAVED_CUSTOMER_FILTERS_ORDERS", "Last"), "");
    EXPECT_EQ(Copy("KEEP_SAVED_GENERAL", "Last"), "");
}

TEST_F(DlgUserFilterTest, CancelWritesNothing)
{
    trv::WriteProfileString(kOrdersSection, "Last", "##ZONE = L", KeptFiltersFilePath);
    // Taken after "Last" is written, so the later comparison covers only what the windows do.
    const std::string before = trv::test::ReadFileBytes(KeptFiltersFilePath);
    CQtFilterDialogFactory factory;
    for (bool simple : {false, true}) {
        int shown = 0;
        WhenFilterWindowShows(shown, [](UF& window) {
            // The simple window has no field list and is left alone. In the full one a row is
            // applied first, so that Cancel has work to discard; the helper then rejects either
            // window.
            if (FilterView(window, UF::kFieldsId) != nullptr)
                ApplyRow(window, 0, "X", 0);
        });
        std::string condition = "unset";
        EXPECT_FALSE(factory.Create(FILTER_ORDERS, simple)->Ask(condition));
        EXPECT_EQ(shown, 1);
        // Ask returns false and leaves the caller's string untouched, unlike acceptance without a
        // filter, which empties it.
        EXPECT_EQ(condition, "unset");
    }
    EXPECT_EQ(trv::test::ReadFileBytes(KeptFiltersFilePath), before);
    // Opening and cancelling must not even create the temporary copy.
    EXPECT_FALSE(std::filesystem::exists(FiltersFilePath()));
}

TEST_F(DlgUserFilterTest, TheWindowsTextsAreInTheShippedDictionaries)
{
    // The call returns the keys that are missing, so a failure names them. A new text in either
    // window needs its key added here.
    EXPECT_EQ(trv::test::KeysMissingFromShippedDictionaries({"UserFilters",
                                                             "Field",
                                                             "Union",
                                                             "Filter",
                                                             "Condition",
                                                             "Value",
                                                             "Igual",
                                                             "Desigual",
                                                             "MayorQue",
                                                             "MenorQue",
                                                             "MayorIgualQue",
                                                             "MenorIgualQue",
                                                             "Como",
                                                             "ORCondition",
                                                             "AbreParentesis",
                                                             "CierraParentesis",
                                                             "ButtonAdd",
                                                             "ButtonEdit",
                                                             "ButtonDel",
                                                             "Apply",
                                                             "FileCannotWrite",
                                                             "Load",
                                                             "Save",
                                                             "ButtonOK",
                                                             "ButtonCancel",
                                                             "FillSaveNameBeforeSave",
                                                             "FilterValueNotAllowed"}),
              std::vector<std::string>{});
}

} // namespace
