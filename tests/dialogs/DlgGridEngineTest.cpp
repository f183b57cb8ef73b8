// The orders and resources grids over a small random plan whose search was started and paused:
// activation, deletion under the step lock and the timers' pause, the data check after a
// delete, and editing through the entity editors.

#include "../document/RecordingDocumentViews.h"
#include "DocumentProcess.h"
#include "KLV/CriticalSection.h"
#include "RunFixture.h"
#include "TempFolder.h"
#include "WidgetTest.h"
#include "controls/WindowUtils.h"
#include "dialogs/DlgOrdersGrid.h"
#include "dialogs/DlgTrucksGrid.h"
#include "document/EntityEditors.h"
#include "document/TimerService.h"
#include "model/OrderLine.h"
#include "model/Rejections.h"
#include "optimiser/TrevantorEngine.h"
#include "params/ParameterFiles.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

// What the plan looked like each time the engine's data were updated.
struct TUpdateSeen
{
    // The -1 defaults mean "not read": without an engine geneLength keeps -1, so a test that
    // compares it with a real length fails instead of passing by chance.
    int geneLength = -1;
    int rejectionOrders = -1;
    int timerBusy = 0;
    bool locked = false;
};

// Takes its snapshot before forwarding to the base class, so each entry shows the state the caller
// had prepared: data already removed, lock held or not, timers paused or not. Recording after the
// base call would show what the update itself had left behind.
class UpdateRecordingDocument : public CTrevantorDoc
{
  public:
    using CTrevantorDoc::CTrevantorDoc;
    void UpdateEngineData(bool recompute, int resource, int revalue) override
    {
        TUpdateSeen seen;
        // A document that was never played has no engine, so the chromosome can be asked for its
        // length only behind this check.
        if (Engine() != nullptr)
            seen.geneLength = Engine()->GetCurrentPopulation()->GetGen(0)->GetLength();
        seen.rejectionOrders = ModelContext().rejectionModel.GetOrderCount();
        seen.timerBusy = GetTimerBusyCount();
        seen.locked = trv::GetStepCriticalSection().HeldByCurrentThread();
        updates.push_back(seen);
        CTrevantorDoc::UpdateEngineData(recompute, resource, revalue);
    }
    std::vector<TUpdateSeen> updates;
};

// The rejections grid is shown: a refill of it is recorded.
class GridViews : public RecordingDocumentViews
{
  public:
    // Answering true for the rejections grid alone keeps the other grids out of the refills, and
    // FillGrid counts just that kind.
    bool IsGridShown(TGridKind grid) const override { return grid == TGridKind::rejections; }
    void FillGrid(TGridKind grid) override
    {
        if (grid == TGridKind::rejections)
            ++rejectionFills;
    }
    int rejectionFills = 0;
};

class RecordingEditors : public EntityEditors
{
  public:
    bool EditOrder(int order, const std::string& header) override
    {
        // The item index goes into the text, so a test can compare the opened editor and its
        // target in one string. Returning false tells the caller that no edit took place.
        opened.push_back("order " + std::to_string(order) + " " + header);
        return false;
    }
    void EditTruck(int pair) override { opened.push_back("truck " + std::to_string(pair)); }
    void EditWarehouse(int warehouse) override
    {
        opened.push_back("warehouse " + std::to_string(warehouse));
    }
    std::vector<std::string> opened;
};

class GridEngineTest : public trv::test::WidgetTest
{
  protected:
    GridEngineTest()
    {
        folder.Write("Config.ini",
                     "[Algoritmo Genetico]\nPoblacion=12\nCalculosPorGeneracion=6\nPrioridad=0\n"
                     "[Enviroment options]\nShow Rejected=YES\n");
        // Cleared after Config.ini is written, so that settings cached by an earlier test are not
        // used in place of this file. A test that rewrites an ini file afterwards has to clear the
        // cache again.
        trv::ClearProfileCache();
        plan.BuildRandom(8, 3);
        plan.PlaceOnMap();
        UserParameters().EuclideanInEffect = 1;
        // The first order has three lines.
        for (const char* product : {"P1", "P2", "P3"}) {
            // release() gives the pointer up, so from here on the order's line list has to keep
            // the line. With three lines the first order fills grid rows 1 to 3, and the row
            // numbers in the tests depend on that.
            auto line = std::make_unique<COrderLine>();
            line->productCode = product;
            ModelContext().orders[0]->lines.Add(line.release());
        }
        ColumnsFilePath = folder.File("Columns.ini");
        folder.Write("Columns.ini", "[Customizable dialogs]\n0=ORDER_CODE,PRODUCT_CODE\n"
                                    "0_BOOLS=T,T\n0_WIDTHS=,\n0_DEFAULT=NO\n");
    }
    ~GridEngineTest() override
    {
        // The grid was built on a raw document pointer, so it goes first. A started search is then
        // stopped while its document still exists, and last comes the document itself. An engine
        // is present only if Start was called with run set.
        grid.reset();
        if (document && document->Engine() != nullptr)
            document->StopStop();
        document.reset();
    }

    // The search started and paused, then the grid made over the plan.
    template <class Grid> void Start(int dialog, DocumentViews* views = nullptr, bool run = true)
    {
        // Start returns void because ASSERT_NE can be used only in a void function. The dialog
        // number is passed on to the grid; the tests use 0 for orders and 2 for trucks.
        document = std::make_unique<UpdateRecordingDocument>(views);
        document->SetAskUser(false);
        // The manual timer service has to be in place before OnPlay, so that the search never
        // begins with another one.
        document->SetTimerService(std::make_unique<CManualTimerService>());
        if (run) {
            // The same call starts and pauses: the first OnPlay creates the engine, qWait handles
            // events for 50 ms so that the search can get going, and the second OnPlay pauses it.
            // The grid is therefore filled from a plan that stands still.
            document->OnPlay();
            ASSERT_NE(document->Engine(), nullptr);
            QTest::qWait(50);
            document->OnPlay();
        }
        grid = std::make_unique<Grid>(document.get(), dialog);
        grid->SetEntityEditors(&editors);
        grid->Create();
        grid->resize(900, 480);
        grid->show();
        PumpMessages();
    }
    int GeneLength() const
    {
        return document->Engine()->GetCurrentPopulation()->GetGen(0)->GetLength();
    }
    void Select(int first, int last)
    {
        // Row 0 is the header, so data rows count from 1. The range spans all columns, which makes
        // whole rows selected. UpdateControls is called by hand so that the buttons reflect the
        // new selection before a test clicks or checks them.
        grid->Grid().SetSelectedRange(first, 0, last, grid->Grid().GetColumnCount() - 1);
        grid->UpdateControls();
    }
    void Click(int id)
    {
        // Qt's click() does nothing on a disabled button, so a wrong enabled state shows up as a
        // missing effect. Messages are pumped afterwards to let posted work finish before the test
        // looks at the model.
        qobject_cast<QAbstractButton*>(grid->GetDlgItem(id))->click();
        PumpMessages();
    }
    std::vector<std::string> Calls(const char* kind) const
    {
        std::vector<std::string> keys;
        for (const auto& call : prompt.calls)
            if (call.kind == kind)
                keys.push_back(call.key);
        return keys;
    }

    trv::test::ProgramFolder folder;
    CleanProgram clean;
    CRunFixture plan;
    trv::RecordingUserPrompt prompt;
    RecordingEditors editors;
    std::unique_ptr<UpdateRecordingDocument> document;
    std::unique_ptr<CDlgGrid> grid;
};

TEST_F(GridEngineTest, DeletingEveryLineOfAnOrderRemovesItsOneItemUnderTheLockAndPause)
{
    // The template puts the two values into the message, so the lorry's name can be looked for in
    // the prompt text.
    SetTexts({{"OrderAssignedToNotExistingResource", "%s: %s"}});
    Start<CDlgOrdersGrid>(0);
    const int orders = ModelContext().orders.GetSize();
    const int genes = GeneLength();
    // The count after Start is the baseline; the test compares against it and does not assume
    // zero.
    const int busy = document->GetTimerBusyCount();
    // A second order names a lorry nobody has: the data check lists it.
    ModelContext().orders[3]->EditText(ASSIGNED_TRUCK) = "GHOST";
    // Confirms that row 3 still belongs to item 0, so that rows 1 to 3 cover the whole first
    // order.
    ASSERT_EQ(grid->RowItem(3), 0);
    Select(1, 3);
    Click(CDlgGrid::kDeleteId);

    EXPECT_EQ(ModelContext().orders.GetSize(), orders - 1);
    ASSERT_EQ(document->updates.size(), 2u) << "the grid's update, then the replay's";
    const TUpdateSeen& seen = document->updates.front();
    // Three lines were deleted but the chromosome is one shorter, because the order as a whole is
    // one item.
    EXPECT_EQ(seen.geneLength, genes - 1);
    EXPECT_EQ(seen.timerBusy, busy + 1);
    EXPECT_TRUE(seen.locked);
    if (ModelContext().rejectionModel.MatricesExist()) {
        EXPECT_EQ(seen.rejectionOrders, orders - 1);
    }
    // The pause and the lock seen during the update must both be given back once the click has
    // been handled.
    EXPECT_EQ(document->GetTimerBusyCount(), busy);
    EXPECT_FALSE(trv::GetStepCriticalSection().HeldByCurrentThread());
    EXPECT_EQ(Calls("confirm"), (std::vector<std::string>{"DataIntegrityErrors"}));
    for (const auto& call : prompt.calls) {
        if (call.kind == "confirm") {
            EXPECT_NE(call.text.find("GHOST"), std::string::npos) << call.text;
        }
    }
}

TEST_F(GridEngineTest, ALineGoesWhateverColumnsTheGridShows)
{
    // Neither the product nor the customer is shown: the row itself knows its line.
    folder.Write("Columns.ini", "[Customizable dialogs]\n0=ORDER_CODE,PRODUCT_NAME\n"
                                "0_BOOLS=T,T\n0_WIDTHS=,\n0_DEFAULT=NO\n");
    trv::ClearProfileCache();
    Start<CDlgOrdersGrid>(0);
    const int orders = ModelContext().orders.GetSize();
    const int genes = GeneLength();
    // Row 2 maps to line index 1, product P2, so P1 and P3 have to remain. A match by product text
    // could not work here, since that column is not shown.
    ASSERT_EQ(grid->RowLine(2), 1);
    Select(2, 2);
    Click(CDlgGrid::kDeleteId);
    EXPECT_EQ(ModelContext().orders.GetSize(), orders);
    const COrderLines& lines = ModelContext().orders[0]->lines;
    ASSERT_EQ(lines.GetSize(), 2);
    EXPECT_EQ(lines[0]->productCode, "P1");
    EXPECT_EQ(lines[1]->productCode, "P3");
    ASSERT_FALSE(document->updates.empty());
    // The order still has lines, so its item stays and the chromosome keeps its length.
    EXPECT_EQ(document->updates.front().geneLength, genes);
    EXPECT_EQ(Calls("message"), std::vector<std::string>{});
}

TEST_F(GridEngineTest, SelectedLinesLeaveTheirOrderWhichKeepsItsItem)
{
    Start<CDlgOrdersGrid>(0);
    const int orders = ModelContext().orders.GetSize();
    const int genes = GeneLength();
    Select(2, 3);
    Click(CDlgGrid::kDeleteId);
    EXPECT_EQ(ModelContext().orders.GetSize(), orders);
    ASSERT_EQ(ModelContext().orders[0]->lines.GetSize(), 1);
    EXPECT_EQ(ModelContext().orders[0]->lines[0]->productCode, "P1");
    ASSERT_FALSE(document->updates.empty());
    EXPECT_EQ(document->updates.front().geneLength, genes);
}

TEST_F(GridEngineTest, WithoutASearchADeleteRefreshesTheRejectionsGrid)
{
    // The views live on the test's stack while the fixture's destructor runs after the body. That
    // is why grid and document are reset at the end, before the views disappear.
    GridViews views;
    Start<CDlgOrdersGrid>(0, &views, false);
    const int orders = ModelContext().orders.GetSize();
    const int fillsBefore = views.rejectionFills;
    // Rows 1 to 3 belong to the first order, so row 4 is the next order, whose single row is its
    // whole content.
    Select(4, 4);
    Click(CDlgGrid::kDeleteId);
    EXPECT_EQ(ModelContext().orders.GetSize(), orders - 1);
    // The engine update refills it once, the delete's own refresh (mask 8) once more.
    EXPECT_EQ(views.rejectionFills - fillsBefore, 2);
    // One update and not two: no search was running, so there is no replay to cause the second.
    EXPECT_EQ(document->updates.size(), 1u);
    grid.reset();
    document.reset();
}

TEST_F(GridEngineTest, DeactivateOthersKeepsTheSelectionAssignedAndPrefixedOrders)
{
    Start<CDlgOrdersGrid>(0);
    COrders& orders = ModelContext().orders;
    // The short search may have assigned anything, so both fields are reset to make the outcome
    // depend on the three orders set up below.
    for (COrder* order : orders) {
        order->plan.deactivated = 0;
        order->plan.assignedPairRow = -1;
    }
    orders[3]->plan.assignedPairRow = 0;
    orders[4]->EditText(PREFIXED_RESOURCE) = "P0";
    // The model was changed behind the grid's back; refilling makes the grid read it again.
    grid->FillGrid(0);
    // Rows 1..3 are the first order's lines: the first item is selected.
    Select(1, 3);
    Click(CDlgGrid::kDeactivateOthersId);
    std::vector<int> deactivated;
    for (int index = 0; index < orders.GetSize(); ++index)
        deactivated.push_back(orders[index]->plan.deactivated);
    // Order 0 is selected, 3 has a pair and 4 has a prefixed resource, so these three stay active;
    // 1, 2, 5, 6 and 7 are deactivated.
    EXPECT_EQ(deactivated, (std::vector<int>{0, 1, 1, 0, 0, 1, 1, 1}));
    EXPECT_EQ(orders[1]->plan.changedByUser, 1);
    EXPECT_FALSE(trv::GetStepCriticalSection().HeldByCurrentThread());
}

TEST_F(GridEngineTest, ActivatingADeactivatedAndRejectedPairClearsBothMarks)
{
    Start<CDlgTrucksGrid>(2);
    CLorriesDrivers& pairs = Resources().pairs;
    pairs[0]->SetDeactivated(true);
    pairs[0]->SetWarehouseRejected(true);
    pairs[1]->SetDeactivated(true);
    grid->FillGrid(0);
    const TStateColors colours;
    // Pair 0 carries both marks and shows the rejection colour, so that one takes precedence over
    // the deactivated colour.
    EXPECT_EQ(grid->GetRowBackColor(0), colours.ByKey("WareHouseRejected"));
    EXPECT_EQ(grid->GetRowBackColor(1), colours.ByKey("Deactivated"));
    // The rejected pair alone cannot be activated; within a selection it is.
    Select(1, 1);
    EXPECT_FALSE(grid->GetDlgItem(CDlgGrid::kActivateId)->isEnabled());
    Select(1, 2);
    EXPECT_TRUE(grid->GetDlgItem(CDlgGrid::kActivateId)->isEnabled());
    Click(CDlgGrid::kActivateId);
    // Each mark is kept twice, as a bit in flags and as a field of its own, so both forms are
    // checked.
    EXPECT_EQ(pairs[0]->flags & (PAIR_DEACTIVATED | PAIR_WAREHOUSE_REJECTED), 0);
    EXPECT_EQ(pairs[0]->deactivated + pairs[0]->warehouseRejected, 0);
    EXPECT_EQ(grid->GetRowBackColor(0), CDlgGrid::kWindowColour);
}

TEST_F(GridEngineTest, ADoubleClickEditsTheFocusedItemOnTheColumnsPage)
{
    Start<CDlgOrdersGrid>(0);
    Select(5, 5);
    EXPECT_TRUE(grid->Grid().OnCellDoubleClick(5, 1));
    PumpMessages();
    // The text of header row 0 in the clicked column is what the order editor receives to choose
    // its page.
    const std::string header = grid->Grid().GetItemText(0, 1);
    EXPECT_EQ(editors.opened, (std::vector<std::string>{
                                  "order " + std::to_string(grid->RowItem(5)) + " " + header}));
    // The header row does not edit; several rows give the kind's message.
    EXPECT_FALSE(grid->Grid().OnCellDoubleClick(0, 1));
    Select(5, 6);
    grid->Grid().OnCellDoubleClick(5, 1);
    PumpMessages();
    // The count is still 1, so neither the header click nor the one with two rows selected opened
    // an editor.
    EXPECT_EQ(editors.opened.size(), 1u);
    EXPECT_EQ(Calls("message"), (std::vector<std::string>{"ErrorOnlyOneOrderLine"}));
}

} // namespace
