// The order editor over the plan's order list, with a recording plan in place of the running
// search: records shown, new orders appended and refused, deletes, the step lock around every
// write and the plan's updates on closing.

#include "dialogs/DlgEditOrderTab.h"

#include "IdleStepEngine.h"
#include "KLV/CriticalSection.h"
#include "OrderEditorFixture.h"
#include "RecordingEditorPlan.h"
#include "controls/ControlsForms.h"
#include "controls/WindowUtils.h"
#include "dialogs/OrderEntityEditors.h"
#include "dialogs/OrdersTabDetails.h"
#include "dialogs/OrdersTabTimes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPixmap>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using trv::test::Item;
using trv::test::Type;
using Details = COrdersTabDetails;
using Times = COrdersTabTimes;

using RecordingPlan = trv::test::RecordingEditorPlan;

// A last page that writes nothing but records the step lock's nesting when asked to save.
class LockProbePage : public CTab
{
  public:
    // The template number must match the form that the fixture's SetUp registers, or the page has
    // no dialog to be created from.
    LockProbePage() : CTab(9138) {}
    bool Save(void* record) override
    {
        nesting.push_back(trv::GetStepCriticalSection().GetSections());
        return CTab::Save(record);
    }
    // ProbedEditor::DeleteRecord appends here too, so saves and deletes end up in one list in the
    // order they happened.
    std::vector<int> nesting;
};

// The order editor with the probe as an extra last page. Its DeleteRecord notes the lock nesting
// before the base class deletes, so the lock must already be held by the caller to be counted.
class ProbedEditor : public CDlgEditOrderTab
{
  public:
    void CreatePages() override
    {
        // The editor's own pages come first, which keeps the details page at index 0 and the times
        // page at index 1, as the tests address them.
        CDlgEditOrderTab::CreatePages();
        probe = new LockProbePage;
        AddPage("Probe", probe, -1);
    }
    void DeleteRecord(int index) override
    {
        probe->nesting.push_back(trv::GetStepCriticalSection().GetSections());
        CDlgEditOrderTab::DeleteRecord(index);
    }
    // Set when the pages are created, so it is null until Create has run.
    LockProbePage* probe = nullptr;
};

// Runs the editor over the orders of ModelContext, with an idle step engine installed and a plan
// that logs into `calls`. A test adds its orders, opens a record and then compares the stored
// orders, the prompts and the logged calls.
class DlgEditOrderTabTest : public trv::test::OrderEditorTest
{
  protected:
    void SetUp() override
    {
        OrderEditorTest::SetUp();
        RegisterControlsForms();
        RegisterDialogForm(9138, [](QDialog& dialog) { dialog.resize(100, 100); });
        trv::SetCurrentStepEngine(&stepEngine);
    }
    void TearDown() override
    {
        // The editor and its plan go first, while the step engine and the base fixture's state are
        // still there for them.
        editor.reset();
        trv::SetCurrentStepEngine(nullptr);
        OrderEditorTest::TearDown();
    }

    // The editor on record `record` (1-based), with the recording plan.
    void Open(int record, bool engine = true)
    {
        editor = std::make_unique<ProbedEditor>();
        auto plan = std::make_unique<RecordingPlan>(calls);
        plan->engine = engine;
        // The plan is about to be moved into the editor, so its raw pointer is kept to let a test
        // change the plan's flags later. It must not be used once that editor is gone.
        recording = plan.get();
        editor->SetPlan(std::move(plan));
        // Set before Create, which loads the record. -1 asks for a new order, and so does 1 when
        // the list is empty.
        editor->SetCurrentRecord(record);
        ASSERT_TRUE(editor->Create());
        PumpMessages();
    }
    CTab& Page(int index) { return *editor->GetPage(index); }
    void Command(int id) { editor->OnCommand(id); }
    // A delivery window the times page refuses: 20:00 to 10:00.
    void TypeBadWindow()
    {
        CTab& times = Page(1);
        Item<QAbstractButton>(times, Times::kStartEnabledId)->setChecked(true);
        Item<QTimeEdit>(times, Times::kStartId)->setTime(QTime(20, 0));
        Item<QAbstractButton>(times, Times::kEndEnabledId)->setChecked(true);
        Item<QTimeEdit>(times, Times::kEndId)->setTime(QTime(10, 0));
        // The widgets were set by code, so the page is marked as changed by hand to make sure that
        // the save takes it as edited.
        times.SetModified(true);
    }

    IdleStepEngine stepEngine;
    // The plan writes into this list, so it is declared ahead of the editor and outlives it.
    std::vector<std::string> calls;
    RecordingPlan* recording = nullptr;
    std::unique_ptr<ProbedEditor> editor;
};

TEST_F(DlgEditOrderTabTest, AnEmptyListOpensOnANewOrderAndDeletesNothing)
{
    Open(1);
    EXPECT_TRUE(editor->IsNewRecord());
    EXPECT_EQ(editor->windowTitle().toStdString(), "---");
    EXPECT_EQ(editor->GetCurrentPage(), 0);
    // A new order is not in the list yet, so there is nothing to delete: no question is asked and
    // the plan is not called.
    Command(CGeneralPageContainerDlg::kDeleteId);
    EXPECT_EQ(ModelContext().orders.GetSize(), 0);
    EXPECT_TRUE(prompt.calls.empty());
    EXPECT_TRUE(calls.empty());
}

TEST_F(DlgEditOrderTabTest, KindCaptionsFollowTheLoadedAndTheChosenKind)
{
    UserParameters().LoadingProblem = 1;
    UserParameters().DeliveryProblem = 2;
    AddOrder("A1", 1).plan.kind = 4;
    Open(1);
    auto* list = Item<QListWidget>(*editor, CGeneralPageContainerDlg::kPageListId);
    EXPECT_EQ(list->item(0)->text().toStdString(), "DeliveryPoint");
    auto* kinds = Item<QComboBox>(Page(0), Details::kKindId);
    kinds->setCurrentIndex(4);
    // setCurrentIndex emits currentIndexChanged but not activated, which Qt keeps for a choice
    // made by the user. The signal is sent by hand so that the editor sees such a choice.
    Q_EMIT kinds->activated(4);
    EXPECT_EQ(list->item(0)->text().toStdString(), "CollectionPoint");
    EXPECT_EQ(list->item(1)->text().toStdString(), "CollectionTimes");
}

TEST_F(DlgEditOrderTabTest, ANewOrderJoinsTheListTheRejectionsAndTheGenes)
{
    AddOrder("A1", 1);
    Open(-1);
    ASSERT_TRUE(editor->IsNewRecord());
    // Typed in lower case; the stored code is expected as "N2".
    Type(Page(0), Details::kCodeId, "n2");
    Type(Page(0), 1005, "CN2");
    editor->OnOK();
    ASSERT_EQ(ModelContext().orders.GetSize(), 2);
    EXPECT_EQ(ModelContext().orders[1]->Text(ORDER_CODE), "N2");
    // The plan index is the zero-based place in the list, so the second order gets 1.
    EXPECT_EQ(ModelContext().orders[1]->plan.index, 1);
    // The model counts both orders, not just the new one: A1 had no entry before this save.
    EXPECT_EQ(ModelContext().rejectionModel.GetOrderCount(), 2);
    // The log fixes the nesting and the order. The save takes the lock, the after-save step takes
    // it a second time, and the insert and update happen inside both. The locks are released from
    // the inside out, and the replay comes once neither is held.
    const std::vector<std::string> expected = {"lock CGeneralPageContainerDlg::Save",
                                               "lock CDlgEditOrderTab::OnAfterSave",
                                               "insert",
                                               "update",
                                               "unlock CDlgEditOrderTab::OnAfterSave",
                                               "unlock CGeneralPageContainerDlg::Save",
                                               "replay"};
    EXPECT_EQ(calls, expected);
}

TEST_F(DlgEditOrderTabTest, ARefusalOnTheLastPageChangesNoOrder)
{
    AddOrder("A1", 1);
    // Both rounds share the one stored order. The code typed on the first page is acceptable and
    // the window on the second is not, so a page that wrote before all were checked would leave Z9
    // behind, or a second order in the list.
    for (bool newOrder : {true, false}) {
        SCOPED_TRACE(newOrder ? "new order" : "stored order");
        calls.clear();
        prompt.calls.clear();
        Open(newOrder ? -1 : 1);
        Type(Page(0), Details::kCodeId, "Z9");
        TypeBadWindow();
        Command(CGeneralPageContainerDlg::kSaveId);
        EXPECT_EQ(MessageKeys(), std::vector<std::string>{"NotCongruentTime"});
        EXPECT_EQ(editor->GetCurrentPage(), 1);
        ASSERT_EQ(ModelContext().orders.GetSize(), 1);
        const COrder& order = *ModelContext().orders[0];
        EXPECT_EQ(order.Text(ORDER_CODE), "A1");
        EXPECT_TRUE(order.customer.location.deliveryWindow.IsUnset());
        // Just the inserts are counted, as a refused save may still leave other entries, such as
        // its locks, in the log.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "insert"), 0);
        EXPECT_EQ(ModelContext().rejectionModel.GetOrderCount(), 0);
    }
}

TEST_F(DlgEditOrderTabTest, EveryWriteRunsUnderTheStepLock)
{
    AddOrder("A1", 1);
    AddOrder("B2", 1);
    AddOrder("C3", 1);
    Open(1);
    // The code is built from the length of the log, which grows with each save, so every edit
    // types a code different from the one before and gives the editor a real change to write.
    auto edit = [&] { Type(Page(0), Details::kCodeId, "X" + std::to_string(calls.size())); };
    edit();
    Command(CGeneralPageContainerDlg::kSaveId);
    edit();
    // Moving on with an unsaved edit saves it first, which adds an entry to the probe's list.
    Command(CGeneralPageContainerDlg::kNextId);
    Command(CGeneralPageContainerDlg::kDeleteId);
    edit();
    editor->OnOK();
    const std::vector<int>& nesting = editor->probe->nesting;
    // Four writes: the save command, the save made by going to the next record, the delete and the
    // save on OK.
    ASSERT_EQ(nesting.size(), 4u);
    // At least 1 rather than exactly 1, because the locks may nest.
    for (int sections : nesting)
        EXPECT_GE(sections, 1);
    EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 0);
    // The deleted order's item left the genes before the order left the list.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "remove 1"), calls.end());
    EXPECT_EQ(ModelContext().orders.GetSize(), 2);
}

TEST_F(DlgEditOrderTabTest, WithoutAnEngineNothingIsLockedAndRejectionsAreStillKept)
{
    AddOrder("A1", 1);
    // Without an engine the new order still joins the list and the rejections, but the log shrinks
    // to the update: no lock, insert, unlock or replay.
    Open(-1, false);
    Type(Page(0), Details::kCodeId, "N2");
    editor->OnOK();
    EXPECT_EQ(ModelContext().orders.GetSize(), 2);
    EXPECT_EQ(ModelContext().rejectionModel.GetOrderCount(), 2);
    EXPECT_EQ(calls, std::vector<std::string>{"update"});
}

TEST_F(DlgEditOrderTabTest, DeleteWaitsForAPausedSearch)
{
    AddOrder("A1", 1);
    Open(1);
    recording->paused = false;
    // Changing the plan's flag tells the editor nothing, so the controls have to be refreshed
    // before the button is looked at.
    editor->UpdateControls();
    EXPECT_FALSE(editor->GetDlgItem(CGeneralPageContainerDlg::kDeleteId)->isEnabled());
    recording->paused = true;
    editor->UpdateControls();
    EXPECT_TRUE(editor->GetDlgItem(CGeneralPageContainerDlg::kDeleteId)->isEnabled());
}

TEST_F(DlgEditOrderTabTest, AProtectedOrderAsksEvenOnSaveAndNoDropsTheChange)
{
    // The served mark is what makes this order protected.
    AddOrder("A1", 1).plan.realTimeServed = 1;
    Open(1);
    prompt.questionAnswers = {trv::PromptAnswer::No};
    Type(Page(0), Details::kCodeId, "Z9");
    Command(CGeneralPageContainerDlg::kSaveId);
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].kind, "question");
    EXPECT_EQ(prompt.calls[0].key, "QuestionSaveProtectedOrder");
    EXPECT_NE(prompt.calls[0].text.find("QuestionSaveProtectedOrder"), std::string::npos);
    EXPECT_EQ(ModelContext().orders[0]->Text(ORDER_CODE), "A1");
    // Answering No does more than skip the write: the page is filled again from the stored order,
    // so the typed Z9 is gone from the field as well.
    EXPECT_EQ(trv::test::Shown(Page(0), Details::kCodeId), "A1");
}

TEST_F(DlgEditOrderTabTest, AColumnOpensThePageOfItsField)
{
    AddOrder("A1", 1);
    struct Case
    {
        const char* caption;
        int page;
    };
    for (const Case& c : {Case{"From", 1}, Case{"Volume", 0}, Case{"CustomerName", 0}}) {
        SCOPED_TRACE(c.caption);
        // Built here instead of through Open, because the field has to be named between the
        // constructor and Create, which shows the starting page. No plan is set.
        editor = std::make_unique<ProbedEditor>();
        editor->SetCurrentRecord(1);
        editor->SelectTabForField(c.caption);
        ASSERT_TRUE(editor->Create());
        PumpMessages();
        EXPECT_EQ(editor->GetCurrentPage(), c.page);
    }
}

TEST_F(DlgEditOrderTabTest, AVariableKeyOpensThePageOfItsVariable)
{
    AddOrder("A1", 1);
    struct Case
    {
        const char* header;
        bool inSet;
        int page;
    };
    // No products or requirements page exists yet: their columns open the first page.
    for (const Case& c :
         {Case{"From", true, 1}, Case{"Volume", true, 0}, Case{"No such column", false, 0}}) {
        SCOPED_TRACE(c.header);
        // The header is turned into a key and, when there is one, back into its variable, whose
        // caption must be the same header. An unknown header gives a negative key, which is still
        // passed on and opens the first page.
        const int key = CDlgEditOrderTab::OrderVariableKeyOfHeader(c.header);
        EXPECT_EQ(key >= 0, c.inSet);
        if (c.inSet) {
            EXPECT_EQ(CDlgEditOrderTab::OrderVariableOfKey(key)->GetCaption(), c.header);
        }
        editor = std::make_unique<ProbedEditor>();
        editor->SetCurrentRecord(1);
        editor->OpenOnKey(key);
        ASSERT_TRUE(editor->Create());
        PumpMessages();
        EXPECT_EQ(editor->GetCurrentPage(), c.page);
    }
}

TEST_F(DlgEditOrderTabTest, EditOrderOpensOnTheColumnsPageAndTellsWhatWasSaved)
{
    AddOrder("A1", 1);
    AddOrder("B2", 1);
    COrderEntityEditors editors(nullptr, nullptr);
    int page = -1;
    // The modal editor is driven once it shows: a change on the details page, then OK.
    QTimer::singleShot(0, [&] {
        // The lambda runs inside the modal loop started by EditOrder below. An ASSERT here leaves
        // the lambda, not the test.
        auto* shown = qobject_cast<CDlgEditOrderTab*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        // Read before ShowPage(0) changes it, so it holds the page the editor opened on.
        page = shown->GetCurrentPage();
        shown->ShowPage(0);
        Type(*shown->GetPage(0), Details::kCodeId, "B3");
        shown->OnOK();
    });
    // The call returns once the lambda has closed the dialog. Its order number is zero-based,
    // unlike SetCurrentRecord's: 1 is B2, which becomes B3.
    EXPECT_TRUE(editors.EditOrder(1, "From"));
    EXPECT_EQ(page, 1);
    EXPECT_EQ(ModelContext().orders[1]->Text(ORDER_CODE), "B3");
}

TEST_F(DlgEditOrderTabTest, TheProfilesPicturesReplaceTheDetailsImage)
{
    AddOrder("A1", 1);
    std::filesystem::create_directories(program.Path() / "Res");
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    // Saved as "Order.png" while the profile names "order.png", so the picture must be found
    // despite the difference in case.
    ASSERT_TRUE(picture.save(QString::fromStdString(program.File("Res/Order.png"))));
    for (const char* name : {"order.png", "missing.png", ""}) {
        SCOPED_TRACE(name);
        UserParameters().OrderIcon = name;
        Open(1);
        auto* list = Item<QListWidget>(*editor, CGeneralPageContainerDlg::kPageListId);
        // The icon has to be null for the missing file and the empty name, and set for the one
        // picture that exists.
        EXPECT_EQ(list->item(0)->icon().isNull(), std::string(name) != "order.png");
        // No strip of the editor's own images is installed in the test's program folder.
        EXPECT_TRUE(list->item(1)->icon().isNull());
    }
}

TEST_F(DlgEditOrderTabTest, TheFlatFormHoldsThePagesAsTabs)
{
    UserParameters().FlatEditing = 1;
    AddOrder("A1", 1);
    // Built by hand after FlatEditing is set, and with the field named before Create, which Open
    // has no room for.
    editor = std::make_unique<ProbedEditor>();
    editor->SetPlan(std::make_unique<RecordingPlan>(calls));
    editor->SetCurrentRecord(1);
    editor->SelectTabForField("From");
    ASSERT_TRUE(editor->Create());
    PumpMessages();
    EXPECT_EQ(editor->GetDlgItem(CGeneralPageContainerDlg::kPageListId), nullptr);
    auto* tabs = Item<QTabWidget>(*editor, CGeneralPageContainerDlg::kPageTabsId);
    ASSERT_NE(tabs, nullptr);
    // Compared with the editor's own count, so the probe page has to appear as a tab too.
    ASSERT_EQ(tabs->count(), editor->GetPageCount());
    EXPECT_EQ(tabs->tabText(0).toStdString(), "DeliveryPoint");
    // "From" belongs to the times page, so the flat form must open on its second tab.
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(Page(0).GetContainer(), editor.get());
    // Choosing a tab shows its page; saving reads every page as in the other form.
    tabs->setCurrentIndex(0);
    EXPECT_EQ(editor->GetCurrentPage(), 0);
    Type(Page(0), Details::kCodeId, "F1");
    Command(CGeneralPageContainerDlg::kSaveId);
    EXPECT_EQ(ModelContext().orders[0]->Text(ORDER_CODE), "F1");
}

TEST_F(DlgEditOrderTabTest, FlatEditingOpensTheEditorOnItsOwnTemplate)
{
    AddOrder("A1", 1);
    COrderEntityEditors editors(nullptr, nullptr);
    for (const auto& [flat, expected] : {std::pair{0, CGeneralPageContainerDlg::kTemplateId},
                                         std::pair{1, CDlgEditOrderTab::kFlatTemplateId}}) {
        UserParameters().FlatEditing = flat;
        // Starts at 0 for each round, so a dialog that did not show cannot pass with the template
        // of the round before.
        unsigned shownTemplate = 0;
        QTimer::singleShot(0, [&shownTemplate] {
            auto* shown = qobject_cast<CDlgEditOrderTab*>(QApplication::activeModalWidget());
            ASSERT_NE(shown, nullptr);
            shownTemplate = shown->GetTemplateId();
            // Cancelling closes the modal loop, so EditOrder returns, and leaves the order as it
            // was for the next round.
            shown->OnCancel();
        });
        editors.EditOrder(0, "");
        EXPECT_EQ(shownTemplate, expected) << flat;
    }
    UserParameters().FlatEditing = 0;
}

} // namespace
