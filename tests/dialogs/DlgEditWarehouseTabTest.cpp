// The warehouse editor over the plan's warehouse list through its widgets, with a recording plan
// in place of the running search, and its details page in the order editor's mode on its own.

#include "dialogs/DlgEditWarehouseTab.h"

#include "IdleStepEngine.h"
#include "KLV/CriticalSection.h"
#include "OrderEditorFixture.h"
#include "RecordingEditorPlan.h"
#include "controls/ControlsForms.h"
#include "controls/WindowUtils.h"
#include "dialogs/OrderEntityEditors.h"
#include "dialogs/WarehouseTabDetails.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using trv::test::Item;
using trv::test::Shown;
using trv::test::Type;
using WarehouseDetails = CWarehouseTabDetails;

// The warehouse editor's plan also writes down the rejections grid's updates.
class WarehouseRecordingPlan : public trv::test::RecordingEditorPlan
{
  public:
    using RecordingEditorPlan::RecordingEditorPlan;
    void UpdateRejectionsGrid() override { Record("grid"); }
};

// Records each rebuild of the warehouse tables with the step lock's nesting at that moment.
class TableProbedEditor : public CDlgEditWarehouseTab
{
  public:
    // The editor and its plan write to the same list, so table rebuilds, grid updates and locks
    // can be compared as one sequence. The list is held by reference and must outlive the editor.
    explicit TableProbedEditor(std::vector<std::string>& calls) : m_calls(calls) {}

  protected:
    void RebuildWarehouseTables() override
    {
        // The entry is made before the base class does its work, so it marks the start of the
        // rebuild. "tables 2" means that two nested sections of the step lock were held then.
        m_calls.push_back("tables " + std::to_string(trv::GetStepCriticalSection().GetSections()));
        CDlgEditWarehouseTab::RebuildWarehouseTables();
    }

  private:
    std::vector<std::string>& m_calls;
};

// Open takes a record counted from 1, or -1 for a new warehouse, while Warehouse takes a list
// index from 0, so Open(1) edits what Warehouse(0) returns.
class DlgEditWarehouseTabTest : public trv::test::OrderEditorTest
{
  protected:
    void SetUp() override
    {
        OrderEditorTest::SetUp();
        RegisterControlsForms();
        trv::SetCurrentStepEngine(&stepEngine);
        // With this value the warehouse tables are rebuilt on a save or a deletion. Tests that
        // need another value set it before they open the editor.
        UserParameters().LoadingProblem = 3;
        AddWarehouse("W1", "FIRST");
        AddWarehouse("W2", "SECOND");
        AddWarehouse("W3", "THIRD");
        // The warehouses get their index from their place in the list, so this runs once all three
        // are in: W1 is 0, W2 is 1 and W3 is 2.
        ModelContext().wareHouses.Renumber();
    }
    void TearDown() override
    {
        // The editor goes first, while the step engine is still registered. The registration is
        // then withdrawn, because it points at a member that dies with the fixture.
        editor.reset();
        trv::SetCurrentStepEngine(nullptr);
        OrderEditorTest::TearDown();
    }

    void Open(int record, bool engine = true)
    {
        editor = std::make_unique<TableProbedEditor>(calls);
        auto plan = std::make_unique<WarehouseRecordingPlan>(calls);
        // The flag has to be set before the plan is moved into the editor, since the local pointer
        // is empty afterwards.
        plan->engine = engine;
        editor->SetPlan(std::move(plan));
        // The plan and the record are both in place before Create, so the widgets are built for
        // the right warehouse.
        editor->SetCurrentRecord(record);
        ASSERT_TRUE(editor->Create());
        PumpMessages();
    }
    CTab& Details() { return *editor->GetPage(0); }
    void Command(int id) { editor->OnCommand(id); }
    const CWareHouse& Warehouse(int index) { return *ModelContext().wareHouses[index]; }
    int Count(const std::string& call) const
    {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }

    IdleStepEngine stepEngine;
    std::vector<std::string> calls;
    // Declared after the list of calls, so it is destroyed before the list its probe and plan
    // refer to.
    std::unique_ptr<TableProbedEditor> editor;
};

TEST_F(DlgEditWarehouseTabTest, RefusalsKeepTheDetailsPageAndWriteNothing)
{
    struct Case
    {
        const char* name;
        int record; // -1: a new warehouse
        int control;
        const char* typed;
        const char* message; // "" when accepted
    };
    // The order of the cases counts, because they all run over the same three warehouses. Each
    // refusal expects the first one to be still "W1" with a reduction of 0, so the accepted 100
    // comes last and is checked after the loop. "w2" collides with "W2" in spite of its case,
    // while a stored warehouse does not collide with itself.
    const Case cases[] = {
        {"new, coded like another", -1, WarehouseDetails::kCodeId, "w2", "ErrorDuplicateWarehouse"},
        {"stored, coded like another", 1, WarehouseDetails::kCodeId, "W3",
         "ErrorDuplicateWarehouse"},
        {"stored, its own code", 2, WarehouseDetails::kNameId, "SECOND", ""},
        {"reduction above 100", 1, WarehouseDetails::kCapacityReductionId, "101",
         "FloatOutOfRange"},
        {"reduction of 100", 1, WarehouseDetails::kCapacityReductionId, "100", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.calls.clear();
        Open(c.record);
        // Leaving the details page first makes the return to page 0 on a refusal visible.
        editor->ShowPage(1);
        Type(Details(), c.control, c.typed);
        Details().SetModified(true);
        Command(CGeneralPageContainerDlg::kSaveId);
        const bool refused = *c.message != '\0';
        EXPECT_EQ(MessageKeys(),
                  refused ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        // The count holds in every case: a refused new warehouse is not added, and an accepted
        // change to a stored one adds none.
        EXPECT_EQ(ModelContext().wareHouses.GetSize(), 3);
        if (refused) {
            EXPECT_EQ(editor->GetCurrentPage(), 0);
            EXPECT_EQ(Warehouse(0).GetCode(), "W1");
            EXPECT_EQ(Warehouse(0).capacityReducePercent, 0.0f);
        }
    }
    EXPECT_EQ(Warehouse(0).capacityReducePercent, 100.0f);
}

TEST_F(DlgEditWarehouseTabTest, ANewWarehouseStartsWithTheLoadTimeAndAnyRequirement)
{
    // The default is set before the editor opens, so a new record can take it up as its service
    // minutes.
    UserParameters().LoadTime = 45;
    for (const char* name : {"FRIDGE", "ADR"})
        ModelContext().requirementDefinitions.NewElement()->name = name;
    Open(-1);
    ASSERT_TRUE(editor->IsNewRecord());
    EXPECT_EQ(Shown(Details(), WarehouseDetails::kMinutesId), "45");
    Type(Details(), WarehouseDetails::kCodeId, "w4");
    editor->OnOK();
    ASSERT_EQ(ModelContext().wareHouses.GetSize(), 4);
    const CWareHouse& added = Warehouse(3);
    EXPECT_EQ(added.GetCode(), "W4");
    EXPECT_EQ(added.index, 3);
    EXPECT_EQ(added.location.serviceMinutes, 45);
    // A new warehouse gets one value for each requirement definition, two here, and none of them
    // restricts anything until the user picks a value.
    ASSERT_EQ(added.requirements.GetCount(), 2);
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(added.requirements.GetInt(k), kAnyRequirementValue);
    // The rejection tables take the new warehouse.
    EXPECT_EQ(ModelContext().rejectionModel.GetWarehouseCount(), 4);
}

TEST_F(DlgEditWarehouseTabTest, AStreetOnlyChangeForgetsWhereTheWarehouseWas)
{
    // The warehouse is given a full position first, with node, reference and coordinates, so that
    // each part can be seen to be dropped.
    TLocationData& location = ModelContext().wareHouses[0]->location;
    location.street = "OLD ROAD 1";
    location.nodeCode = "N77";
    location.reference = 12;
    location.coordinates.longitude = 2.5;
    location.coordinates.latitude = 41.5;
    Open(1, false);
    Type(Details(), WarehouseDetails::kStreetId, "NEW ROAD 2");
    editor->OnOK();
    const TLocationData& saved = Warehouse(0).location;
    EXPECT_EQ(saved.street, "NEW ROAD 2");
    EXPECT_EQ(saved.code, "W1");
    // The node, reference and coordinates belonged to the old street, so keeping them would leave
    // the warehouse placed at an address it no longer has. The code identifies the warehouse and
    // stays.
    EXPECT_TRUE(saved.nodeCode.empty());
    EXPECT_EQ(saved.reference, -1);
    EXPECT_FALSE(saved.IsLocated());
}

TEST_F(DlgEditWarehouseTabTest, DocksShowOnlyWithWarehousesAndDockControl)
{
    const struct
    {
        int loadingProblem;
        int controlDocks;
        // Both settings are needed: turning off dock control or changing the loading problem is
        // enough to hide the controls.
        bool shown;
    } cases[] = {{3, 1, true}, {3, 0, false}, {2, 1, false}};
    for (const auto& c : cases) {
        // The two settings are folded into one number for the trace: 3 and 1 read as 31, 2 and 1
        // as 21.
        SCOPED_TRACE(c.loadingProblem * 10 + c.controlDocks);
        UserParameters().LoadingProblem = c.loadingProblem;
        UserParameters().ControlDocks = c.controlDocks;
        Open(1, false);
        // isHidden asks for a widget's own state, so the answer does not depend on whether its
        // window or page is on screen, as isVisible would.
        for (int id : {WarehouseDetails::kDocksId, WarehouseDetails::kDocksSpinId,
                       WarehouseDetails::kDocksLabelId})
            EXPECT_EQ(!Details().GetDlgItem(id)->isHidden(), c.shown) << id;
    }
    // Shown, the docks are stored within their spin's range.
    Type(Details(), WarehouseDetails::kDocksId, "-1");
    editor->OnOK();
    EXPECT_EQ(Warehouse(0).availableDocks, -1);
}

TEST_F(DlgEditWarehouseTabTest, DeletingAWarehouseRenumbersAndRebuildsTheTablesOnce)
{
    COrder& order = AddOrder("A1", 1);
    order.wareHouse.Edit().location.code = "w3";
    ModelContext().orders.ResolveWarehouseIndexes();
    // "w3" finds "W3" whatever its case, at index 2. This is the index that must move when an
    // earlier warehouse goes.
    ASSERT_EQ(order.plan.warehouseIndex, 2);
    Open(2);
    Command(CGeneralPageContainerDlg::kDeleteId);
    ASSERT_EQ(ModelContext().wareHouses.GetSize(), 2);
    EXPECT_EQ(Warehouse(1).GetCode(), "W3");
    EXPECT_EQ(Warehouse(1).index, 1);
    // Removing W2 shifts W3 from index 2 to 1, and the order has to follow. An index left at 2
    // would point past the end of a list of two.
    EXPECT_EQ(order.plan.warehouseIndex, 1);
    // Warehouses are no items of the genes: nothing leaves the engine.
    const std::vector<std::string> expected = {"lock CGeneralPageContainerDlg::OnDelItem",
                                               "lock CDlgEditWarehouseTab::DeleteRecord",
                                               "tables 2",
                                               "grid",
                                               "unlock CDlgEditWarehouseTab::DeleteRecord",
                                               "unlock CGeneralPageContainerDlg::OnDelItem"};
    // The whole list is compared, so a second rebuild would fail as surely as a missing one. The
    // tables come before the grid that shows them, and both happen inside the two nested locks.
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(ModelContext().rejectionModel.GetWarehouseCount(), 2);
    // The editor shows the warehouse that took the deleted one's place.
    EXPECT_EQ(Shown(Details(), WarehouseDetails::kCodeId), "W3");
}

TEST_F(DlgEditWarehouseTabTest, ASaveRecomputesIndexesAndRejectionsUnderTheLock)
{
    COrder& order = AddOrder("A1", 1);
    // No warehouse has this code yet. Recoding W1 to "w9" gives the order its warehouse, so its
    // index can only be 0 if the save resolves the orders again.
    order.wareHouse.Edit().location.code = "W9";
    Open(1);
    Type(Details(), WarehouseDetails::kCodeId, "w9");
    editor->OnOK();
    EXPECT_EQ(Warehouse(0).GetCode(), "W9");
    EXPECT_EQ(order.plan.warehouseIndex, 0);
    EXPECT_EQ(ModelContext().rejectionModel.GetOrderCount(), 1);
    const std::vector<std::string> expected = {"lock CGeneralPageContainerDlg::Save",
                                               "lock CDlgEditWarehouseTab::OnAfterSave",
                                               "tables 2",
                                               "grid",
                                               "unlock CDlgEditWarehouseTab::OnAfterSave",
                                               "unlock CGeneralPageContainerDlg::Save",
                                               "replay"};
    // The replay comes after both locks are released, while the tables and the grid are done
    // within them.
    EXPECT_EQ(calls, expected);
    // Outside "LoadingProblem" 3 the tables stay.
    calls.clear();
    UserParameters().LoadingProblem = 2;
    Open(1, false);
    Type(Details(), WarehouseDetails::kNameId, "RENAMED");
    editor->OnOK();
    EXPECT_EQ(Count("tables 0"), 0);
    EXPECT_EQ(Warehouse(0).location.name, "RENAMED");
}

TEST_F(DlgEditWarehouseTabTest, EditWarehouseOpensTheEditorOnTheWarehouse)
{
    COrderEntityEditors editors(nullptr, nullptr);
    std::string shownCode;
    // EditWarehouse runs a modal dialog and does not return until it closes. The callback is
    // therefore queued beforehand and fires inside the dialog's own event loop, where its OnOK
    // ends the wait.
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<CDlgEditWarehouseTab*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        shownCode = Shown(*shown->GetPage(0), WarehouseDetails::kCodeId);
        Type(*shown->GetPage(0), WarehouseDetails::kNameId, "CHANGED");
        shown->OnOK();
    });
    // The argument is a list index from 0, so 1 means W2, unlike the record numbers that Open
    // takes.
    editors.EditWarehouse(1);
    EXPECT_EQ(shownCode, "W2");
    EXPECT_EQ(Warehouse(1).location.name, "CHANGED");
}

// The order editor's factory page: the order's own loading point.
class WarehouseOrderModeTest : public trv::test::OrderEditorTest
{
  protected:
    void SetUp() override
    {
        OrderEditorTest::SetUp();
        UserParameters().LoadingProblem = 2;
        // The mode is chosen before Create, so the page is built for an order from the start. It
        // keeps to the host given here, which is declared before the page and so outlives it.
        page.SetOrderMode(&host);
        ASSERT_TRUE(page.Create());
    }
    std::string Title(int id) const { return Item<QGroupBox>(page, id)->title().toStdString(); }

    trv::test::RecordingOrderHost host;
    WarehouseDetails page;
};

TEST_F(WarehouseOrderModeTest, EditsTheOrdersOwnLoadingPoint)
{
    // The listed warehouse shares the order's code but not its name, so the test can tell which of
    // the two the page reads and writes.
    AddWarehouse("W1", "LISTED");
    COrder& order = AddOrder("A1", 1);
    order.wareHouse.Edit().location.code = "W1";
    order.wareHouse.Edit().location.name = "OWN";
    page.Load(&order);
    EXPECT_EQ(Shown(page, WarehouseDetails::kNameId), "OWN");
    Type(page, WarehouseDetails::kNameId, "MOVED");
    ASSERT_TRUE(page.Save(&order));
    EXPECT_EQ(order.wareHouse->location.name, "MOVED");
    // Saving changes the order's own data alone. The listed warehouse with the same code keeps its
    // name.
    EXPECT_EQ(ModelContext().wareHouses[0]->location.name, "LISTED");
}

TEST_F(WarehouseOrderModeTest, CaptionsFollowTheOrderKind)
{
    page.SetOrderKindCaptions(false);
    EXPECT_EQ(Title(WarehouseDetails::kDetailsGroupId), "FactoryDetailsGroupUnloading");
    EXPECT_EQ(Title(WarehouseDetails::kTimesGroupId), "UnloadingTimes");
    // Switching back on the same page shows that the captions can change in either direction after
    // the page is created.
    page.SetOrderKindCaptions(true);
    EXPECT_EQ(Title(WarehouseDetails::kDetailsGroupId), "FactoryDetailsGroupLoading");
    EXPECT_EQ(Title(WarehouseDetails::kTimesGroupId), "LoadingTimes");
}

} // namespace
