// The value pages of the order and resource editors through their widgets: requirement values
// ("Undefined" for any value, the engine update of the pair's save), additional information
// round trips, the all-variables pages writing back only double-clicked rows, and the search
// edit with its two buttons.

#include "ShippedDictionaries.h"
#include "TruckEditorFixture.h"
#include "controls/CondicionantesListCtrl.h"
#include "dialogs/DlgEditOrderTab.h"
#include "dialogs/OrdersTabValues.h"
#include "dialogs/TrucksTabCosts.h"
#include "dialogs/TrucksTabValues.h"
#include "model/EditorDefinitions.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "params/TrevantorVariables.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

namespace {

using trv::test::Item;
using OrderEditor = CDlgEditOrderTab;
using PairEditor = CDlgEditTruckTab;

// Every test starts from one order, A1, with requirement 0 left unset and requirement 1 at 5, and
// one truck and driver pair. The order editor is opened by OpenOrder, the pair editor by the
// inherited Open, and the tests type into the list widgets and then read the model. The
// definitions must exist before an editor opens, because the rows the tests expect match them one
// for one.
class ValuesListTabsTest : public trv::test::TruckEditorTest
{
  protected:
    void SetUp() override
    {
        TruckEditorTest::SetUp();
        CModelContext& model = ModelContext();
        AddDefinition(model.requirementDefinitions, "FRIDGE", REQ_TYPE_BOOL);
        AddDefinition(model.requirementDefinitions, "AXLES", REQ_TYPE_MORE_THAN);
        CEditorDefinitions& editorLists = EditorDefinitions();
        AddDefinition(editorLists.orderInfoDefinitions, "GATE", REQ_TYPE_FREE_TEXT);
        AddDefinition(editorLists.orderInfoDefinitions, "FLOOR", REQ_TYPE_FREE_TEXT);
        AddDefinition(editorLists.resourceInfoDefinitions, "RADIO", REQ_TYPE_FREE_TEXT);
        COrder& order = AddOrder("A1", 1);
        // One slot per requirement definition. Only slot 1 gets a value, so slot 0 is the one the
        // page has to show as "Undefined".
        order.requirements.Init(2);
        order.requirements.SetValue(1, 5);
        pair = &AddPair("1234ABC", "R-1", "D1", "ANA");
        pair->requirements.Init(2);
    }
    void TearDown() override
    {
        // The editor goes first, so none of its widgets is alive while the base fixture tears
        // down.
        orderEditor.reset();
        TruckEditorTest::TearDown();
    }

    static void AddDefinition(CListaCondicionantes& list, const char* name, int type)
    {
        CCondicionante* definition = list.NewElement();
        // Read after NewElement, so the index is the position of the newest definition: 0 for the
        // first, 1 for the second. Requirement values are looked up by this same index.
        definition->index = list.GetSize() - 1;
        definition->name = name;
        definition->type = static_cast<uint8_t>(type);
    }
    // The record counts from 1: with the single order of SetUp, 1 opens orders[0] and 2, one past
    // the end, opens a new order. Each call destroys the editor before it, so pages and lists
    // taken from that one must be fetched again. A failed ASSERT leaves only this helper, not the
    // test that called it.
    void OpenOrder(int record)
    {
        orderEditor = std::make_unique<OrderEditor>();
        orderEditor->SetCurrentRecord(record);
        ASSERT_TRUE(orderEditor->Create());
        PumpMessages();
    }
    template <class Page> Page* OrderPage()
    {
        // Pages are told apart by their class, not their position, so the test does not depend on
        // the tab order. The first match wins; the editor keeps ownership of it.
        for (int k = 0; k < orderEditor->GetPageCount(); ++k)
            if (auto* page = qobject_cast<Page*>(orderEditor->GetPage(k)))
                return page;
        return nullptr;
    }
    static CCondicionantesListCtrl& ListOf(const CGeneralDlg& page, int id)
    {
        // The item is dereferenced unchecked, so the id has to belong to a list on this very page.
        return *Item<CCondicionantesListCtrl>(page, id);
    }
    static std::vector<std::string> Values(const CCondicionantesListCtrl& list)
    {
        std::vector<std::string> values;
        // Column 1 holds the values; column 0 holds the captions of the variables.
        for (int row = 0; row < list.GetItemCount(); ++row)
            values.push_back(list.GetItemText(row, 1));
        return values;
    }
    // A real double click on the row's value, its editor then closed without a change.
    static void DoubleClickAndLeave(CCondicionantesListCtrl& list, int row)
    {
        // Item views take mouse events on their viewport, so the click is sent there and not to
        // the list itself. The messages are pumped once to let the cell editor open and again to
        // let it finish closing; a row that opens no popup is simply left.
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.GetCellRect(row, 1).center());
        PumpMessages();
        if (CPopup* popup = list.GetEditorPopup())
            popup->close();
        PumpMessages();
    }

    // Refers to the pair that AddPair returned; the fixture does not own it.
    CLorryDriver* pair = nullptr;
    std::unique_ptr<OrderEditor> orderEditor;
};

// ---- Requirements ---------------------------------------------------------------------------

TEST_F(ValuesListTabsTest, RequirementsShowUndefinedAndStoreTheAnyValueMarker)
{
    OpenOrder(2); // a new order
    auto* page = OrderPage<COrdersTabRequirements>();
    ASSERT_NE(page, nullptr);
    CCondicionantesListCtrl& list = ListOf(*page, COrdersTabRequirements::kListId);
    EXPECT_EQ(Values(list), (std::vector<std::string>{"Undefined", "Undefined"}));
    EXPECT_EQ(list.GetColumnCaption(0), "Requirement");

    OpenOrder(1);
    // The second OpenOrder destroyed the editor that owned the earlier page and list, so both are
    // looked up again.
    page = OrderPage<COrdersTabRequirements>();
    CCondicionantesListCtrl& stored = ListOf(*page, COrdersTabRequirements::kListId);
    EXPECT_EQ(Values(stored), (std::vector<std::string>{"Undefined", "5"}));
    // Both directions are tried in one save: row 1 goes from 5 to the any-value marker, and row 0,
    // a yes/no requirement, goes from unset to 1.
    stored.SetItemText(1, 1, "Undefined");
    stored.SetItemText(0, 1, "Yes");
    // The texts were set from code and not through the cell editor, so the page is marked by hand
    // before the save.
    page->SetModified(true);
    ASSERT_TRUE(orderEditor->Save(false));
    const TRequirementValues& values = ModelContext().orders[0]->requirements;
    EXPECT_EQ(values.GetInt(1), kAnyRequirementValue);
    EXPECT_EQ(values.GetInt(0), 1);
}

TEST_F(ValuesListTabsTest, ValuesPutByTheEditorShowAndMarkThePage)
{
    OpenOrder(1);
    auto* page = OrderPage<COrdersTabRequirements>();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->IsModified());
    // Slot 0 is left unset and slot 1 becomes 9 where the order had 5, so the list must show
    // "Undefined" and "9". The page was unmarked just before, which pins the mark on
    // PutRequirementValues.
    TRequirementValues chosen;
    chosen.Init(2);
    chosen.SetValue(1, 9);
    orderEditor->PutRequirementValues(chosen);
    EXPECT_TRUE(page->IsModified());
    EXPECT_EQ(Values(ListOf(*page, COrdersTabRequirements::kListId)),
              (std::vector<std::string>{"Undefined", "9"}));
    TRequirementValues copied;
    copied.Init(2);
    // No Save has run, yet the editor hands back the 9 put into it and not the 5 it opened with.
    orderEditor->CopyRequirementValues(copied);
    EXPECT_EQ(copied.GetInt(1), 9);
}

TEST_F(ValuesListTabsTest, ThePairsRequirementsSaveUpdatesARunningSearchEveryTime)
{
    // The requirements page is never touched, but with an engine its save must still lock, update
    // and unlock exactly once; without one none of the three may appear. The pass with the engine
    // comes first, so the zeros of the second hold only if the calls noted before are gone.
    for (const bool engine : {true, false}) {
        SCOPED_TRACE(engine ? "engine" : "no engine");
        Open(1, engine);
        ASSERT_GE(editor->GetPageIndex(PairEditor::kRequirementsPage), 0);
        // Only the costs page changed.
        Page(PairEditor::kCostsPage).SetModified(true);
        ASSERT_TRUE(Apply());
        EXPECT_EQ(Count("lock CTrucksTabRequirements::Save"), engine ? 1 : 0);
        EXPECT_EQ(Count("unlock CTrucksTabRequirements::Save"), engine ? 1 : 0);
        EXPECT_EQ(Count("update"), engine ? 1 : 0);
        editor.reset();
    }
}

// ---- Additional information -----------------------------------------------------------------

TEST_F(ValuesListTabsTest, AdditionalInformationRoundTripsThroughTheList)
{
    COrder& order = *ModelContext().orders[0];
    // One stored value against two definitions: the row without a value shows as empty text.
    order.informativeValues.Add("North");
    OpenOrder(1);
    auto* orderPage = OrderPage<COrdersTabAditionalInfo>();
    ASSERT_NE(orderPage, nullptr);
    CCondicionantesListCtrl& orderList = ListOf(*orderPage, COrdersTabAditionalInfo::kListId);
    EXPECT_EQ(Values(orderList), (std::vector<std::string>{"North", ""}));
    EXPECT_EQ(orderList.GetColumnCaption(0), "variable");
    orderList.SetItemText(1, 1, "Third");
    orderPage->SetModified(true);
    ASSERT_TRUE(orderEditor->Save(false));
    // Filling the second row makes the stored list grow from one value to two, with "North" kept
    // at its place.
    ASSERT_EQ(order.informativeValues.GetSize(), 2);
    EXPECT_EQ(order.informativeValues[0], "North");
    EXPECT_EQ(order.informativeValues[1], "Third");

    Open(1);
    CTab& pairPage = Page(PairEditor::kAdditionalInformationPage);
    CCondicionantesListCtrl& pairList = ListOf(pairPage, CTrucksTabAditionalInfo::kListId);
    pairList.SetItemText(0, 1, "Channel 9");
    pairPage.SetModified(true);
    ASSERT_TRUE(Apply());
    ASSERT_EQ(pair->informativeValues.GetSize(), 1);
    EXPECT_EQ(pair->informativeValues[0], "Channel 9");
    // Unlike the requirements, this page saves without a lock or an update under its name, so no
    // noted call may mention it.
    for (const std::string& call : calls)
        EXPECT_EQ(call.find("CTrucksTabAditionalInfo"), std::string::npos) << call;
    // Loading the record again refills the list, so the text now comes from the saved pair and not
    // from what was typed.
    editor->LoadRecord(0);
    EXPECT_EQ(Values(pairList), std::vector<std::string>{"Channel 9"});
}

// ---- All variables --------------------------------------------------------------------------

class AllVariablesTabsTest : public ValuesListTabsTest
{
  protected:
    void SetUp() override
    {
        ValuesListTabsTest::SetUp();
        TrevantorVariables().ResetDialogColumns(DIALOG_SERVICE_ORDERS);
        for (const char* name : {"ORDER_CODE", "SERVICE_COMMENTS1", "SERVICE_COMMENTS2"})
            AddDefinition(EditorDefinitions().orderAllVariables, name, 0);
        for (const char* name : {"DRIVER_NAME", "TRUCK_PLATE"})
            AddDefinition(EditorDefinitions().resourceAllVariables, name, 0);
        COrder& order = *ModelContext().orders[0];
        // The two texts differ because RowOf finds rows by value and stops at the first match.
        order.EditText(SERVICE_COMMENTS1) = "ALPHA";
        order.EditText(SERVICE_COMMENTS2) = "TOLEDO";
    }
    // The row showing the value; -1.
    static int RowOf(const CCondicionantesListCtrl& list, const std::string& value)
    {
        for (int row = 0; row < list.GetItemCount(); ++row)
            if (list.GetItemText(row, 1) == value)
                return row;
        return -1;
    }
    static void Enter(QLineEdit& edit)
    {
        // The edit does not use up the Return key, so it reaches the dialog, which clicks
        // whichever button is the default at that moment.
        QTest::keyClick(&edit, Qt::Key_Return);
        PumpMessages();
    }
    static int Selected(const CCondicionantesListCtrl& list) { return list.GetFirstSelectedRow(); }
};

TEST_F(AllVariablesTabsTest, OnlyDoubleClickedRowsAreWrittenBack)
{
    COrder& order = *ModelContext().orders[0];
    OpenOrder(1);
    auto* page = OrderPage<COrdersTabAllVariables>();
    ASSERT_NE(page, nullptr);
    CCondicionantesListCtrl& list = ListOf(*page, COrdersTabAllVariables::kListId);
    const int first = RowOf(list, "ALPHA");
    const int second = RowOf(list, "TOLEDO");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    // Changed behind the page: the double-clicked row writes back what it shows.
    order.EditText(SERVICE_COMMENTS1) = "BETA";
    DoubleClickAndLeave(list, first);
    // The double click alone marks the page, even though the cell editor was closed without a
    // change.
    EXPECT_TRUE(page->IsModified());
    list.SetItemText(second, 1, "BURGOS"); // typed into a row never double-clicked
    ASSERT_TRUE(orderEditor->Save(false));
    // ALPHA proves a write, since the model held BETA before the save. TOLEDO proves there was
    // none, since the list showed BURGOS in that row.
    EXPECT_EQ(order.Text(SERVICE_COMMENTS1), "ALPHA");
    EXPECT_EQ(order.Text(SERVICE_COMMENTS2), "TOLEDO");

    Open(1);
    CTab& pairPage = Page(PairEditor::kAllVariablesPage);
    CCondicionantesListCtrl& pairList = ListOf(pairPage, CTrucksTabAllVariables::kListId);
    ASSERT_EQ(pairList.GetItemCount(), 2);
    // The order of the two rows is not assumed. With exactly two of them, 1 - driver is always the
    // other one.
    const int driver = pairList.GetItemText(0, 1) == "ANA" ? 0 : 1;
    // The same trick as with the order: the model says EVA while the list still shows ANA, so only
    // a write from the double-clicked row can bring ANA back.
    pair->driver->name = "EVA";
    DoubleClickAndLeave(pairList, driver);
    pairList.SetItemText(1 - driver, 1, "0000XXX");
    ASSERT_TRUE(Apply());
    EXPECT_EQ(pair->driver->name, "ANA");
    EXPECT_EQ(pair->GetTruckPlate(), "1234ABC");
}

TEST_F(AllVariablesTabsTest, EnterSearchesFromTheTopThenContinues)
{
    OpenOrder(1);
    auto* page = OrderPage<COrdersTabAllVariables>();
    ASSERT_NE(page, nullptr);
    // Enter presses only a shown default button.
    orderEditor->show();
    // ShowPage wants an index, so the page is found by comparing pointers. Its buttons have to be
    // visible for Enter to reach them.
    for (int k = 0; k < orderEditor->GetPageCount(); ++k)
        if (orderEditor->GetPage(k) == page)
            orderEditor->ShowPage(k);
    PumpMessages();
    CCondicionantesListCtrl& list = ListOf(*page, COrdersTabAllVariables::kListId);
    auto& edit = *Item<QLineEdit>(*page, COrdersTabAllVariables::kSearchEditId);
    auto& first = *Item<QPushButton>(*page, COrdersTabAllVariables::kFindFirstId);
    auto& next = *Item<QPushButton>(*page, COrdersTabAllVariables::kFindNextId);
    std::vector<int> hits;
    // Rows are collected from top to bottom, so hits[0] is the upper match. The captions say
    // "Comments" while the search below types "comments", so the search has to ignore case.
    for (int row = 0; row < list.GetItemCount(); ++row)
        if (list.GetItemText(row, 0).find("Comments") != std::string::npos)
            hits.push_back(row);
    ASSERT_EQ(hits.size(), 2u);

    // The focus event is sent straight to the edit, so the test does not depend on the desktop
    // giving the window the focus.
    QFocusEvent focusIn(QEvent::FocusIn);
    QApplication::sendEvent(&edit, &focusIn);
    EXPECT_TRUE(first.isDefault());
    edit.setText("comments");
    // The first Enter clicks the find-first button, which selects hits[0] and hands the default
    // over to find-next. The same key therefore moves on to hits[1] the second time.
    Enter(edit);
    EXPECT_EQ(Selected(list), hits[0]);
    EXPECT_TRUE(next.isDefault());
    EXPECT_FALSE(first.isDefault());
    Enter(edit);
    EXPECT_EQ(Selected(list), hits[1]);
    // From the top again.
    first.click();
    PumpMessages();
    EXPECT_EQ(Selected(list), hits[0]);
    next.click();
    PumpMessages();
    EXPECT_EQ(Selected(list), hits[1]);
    // Leaving the edit takes the default from both buttons, so Enter pressed elsewhere starts no
    // search.
    QFocusEvent focusOut(QEvent::FocusOut);
    QApplication::sendEvent(&edit, &focusOut);
    EXPECT_FALSE(first.isDefault());
    EXPECT_FALSE(next.isDefault());
}

// ---- Texts ----------------------------------------------------------------------------------

TEST_F(ValuesListTabsTest, EveryKeyOfThePagesIsInBothLanguages)
{
    const std::set<std::string> keys = {"Requirements",
                                        "AdditionalInformation",
                                        "AdditionalSchedulingInfo",
                                        "AllVariables",
                                        "Requirement",
                                        "variable",
                                        "Value",
                                        "Undefined"};
    // Comparing with an empty list, and not just testing for emptiness, makes a failure print the
    // missing keys.
    EXPECT_EQ(trv::test::KeysMissingFromShippedDictionaries(keys), std::vector<std::string>{});
}

} // namespace
