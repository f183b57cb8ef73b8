// The rejections window through its widgets: the headers' red marks, what a cell shows for its
// mask, setting and clearing user rejections in the working copy, saving them under the step
// lock, and the tooltips.

#include "dialogs/RejectionsGridWindow.h"

#include "KLV/CriticalSection.h"
#include "OptimiserFixture.h"
#include "TempFolder.h"
#include "WidgetTest.h"
#include "controls/WindowUtils.h"
#include "document/TimerService.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Rejections.h"
#include "optimiser/TrevantorEngine.h"
#include "params/Parameters.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMouseEvent>
#include <QTest>

#include <memory>
#include <string>

namespace {

// Counts the engine updates and whether the step lock was held for each.
class CSaveRecordingDoc : public CTrevantorDoc
{
  public:
    CSaveRecordingDoc() : CTrevantorDoc(nullptr) {}
    // The lock is sampled before the base class does its work, so it tells whether the caller
    // already held it. The flag keeps only the latest update, while the counter covers all of
    // them.
    void UpdateEngineData(bool recompute, int resource, int revalue) override
    {
        ++updates;
        lockHeld = trv::GetStepCriticalSection().HeldByCurrentThread();
        CTrevantorDoc::UpdateEngineData(recompute, resource, revalue);
    }
    int updates = 0;
    bool lockHeld = false;
};

// Tests change the global model through the plan, rebuild the rejection tables, then open the
// window and read its cells as painted. Grid row and column 0 are headers, so order i is row i+1
// and, with no pair hidden, pair j is column j+1.
class RejectionsGridWindowTest : public trv::test::WidgetTest
{
  protected:
    RejectionsGridWindowTest() { RegisterRejectionsGridForm(); }

    // Orders and pairs, the rejection tables built for them.
    void Build(int orders, int pairs)
    {
        for (int row = 0; row < pairs; ++row)
            plan.AddPair();
        for (int order = 0; order < orders; ++order)
            plan.AddOrder(order, order, 0);
        // Comes last, because the tables are sized from the numbers of orders and pairs.
        Rebuild();
    }
    // Call it again after changing orders, pairs or user rejections and before Open, so the masks
    // reflect the change.
    static void Rebuild()
    {
        ModelContext().rejectionModel.InitRejections(
            ModelContext().orders.GetSize(), Resources().pairs.GetSize(), 0, true, false, false);
    }
    CRejectionsGridWindow& Open(CTrevantorDoc* document = nullptr)
    {
        // Assigning replaces the window of an earlier call, so references from that call are no
        // longer valid. Without a document the window works with no engine.
        window = std::make_unique<CRejectionsGridWindow>(document);
        EXPECT_TRUE(window->Create());
        window->resize(700, 400);
        window->show();
        PumpMessages();
        return *window;
    }
    CGridCtrlRejections& Grid() { return window->Grid(); }
    // What the grid draws: every visible cell is painted, and so written from its mask.
    std::string Shown(int row, int col)
    {
        // grab() renders the grid at once; the text read next is the one written during that
        // painting.
        Grid().grab();
        return Grid().GetItemText(row, col);
    }
    ColorRef Background(int row, int col)
    {
        Grid().grab();
        return Grid().GetCell(row, col)->bkColour;
    }
    void Click(int id)
    {
        // The id must belong to a button, as the cast is not checked.
        qobject_cast<QAbstractButton*>(window->GetDlgItem(id))->click();
        PumpMessages();
    }
    bool ApplyEnabled() { return window->GetDlgItem(CRejectionsGridWindow::kApplyId)->isEnabled(); }

    // Declared before the window, so the window is destroyed first, while the plan still exists.
    COptimiserFixture plan;
    std::unique_ptr<CRejectionsGridWindow> window;
};

} // namespace

TEST_F(RejectionsGridWindowTest, HeadersAreRedWhenNothingCanBeServed)
{
    struct Case
    {
        int orders;
        int pairs;
        bool pairHeadersRed;
        bool orderHeadersRed;
    };
    // With no orders the pair headers are red, with no pairs the order headers are, and with both
    // present neither is.
    for (const Case& c :
         {Case{0, 2, true, false}, Case{2, 0, false, true}, Case{2, 2, false, false}}) {
        // The plan is shared by the three cases, so the orders and pairs of the previous one must
        // go first.
        plan.Clear();
        Build(c.orders, c.pairs);
        Open();
        // One row more than the orders, for the header row.
        ASSERT_EQ(Grid().GetRowCount(), c.orders + 1);
        ASSERT_EQ(Grid().GetColumnCount(), c.pairs + 1);
        for (int col = 1; col <= c.pairs; ++col)
            EXPECT_EQ(Background(0, col) == kSystemRejectedColour, c.pairHeadersRed)
                << c.orders << " orders, column " << col;
        for (int row = 1; row <= c.orders; ++row)
            EXPECT_EQ(Background(row, 0) == kSystemRejectedColour, c.orderHeadersRed)
                << c.pairs << " pairs, row " << row;
    }
}

TEST_F(RejectionsGridWindowTest, CellsShowTheirMaskAndSettingOverSystemBitsIsGreen)
{
    SetTexts({{"User", "Usr"}, {"System", "Sys"}, {"SystemAndUser", "Both"}});
    Build(3, 2);
    ModelContext().orders[1]->plan.deactivated = 1; // a reason of the system for both pairs
    // Order 2 and pair 1, counted from zero, are grid cell (3, 2).
    ModelContext().rejectionModel.SetUserRejection(2, 1, true);
    // Brings the deactivation into the masks; the user rejection set just before must survive the
    // rebuild.
    Rebuild();
    Open();
    // A cell with no rejection shows a single blank, not an empty text.
    EXPECT_EQ(Shown(1, 1), " ");
    EXPECT_EQ(Background(1, 1), kGridDefaultColour);
    EXPECT_EQ(Shown(2, 1), "Sys");
    EXPECT_EQ(Background(2, 1), kSystemRejectedColour);
    EXPECT_EQ(Shown(3, 2), "Usr");
    EXPECT_EQ(Background(3, 2), kUserRejectedColour);
    // Every pair rejects the deactivated order: its header is red, the others not.
    EXPECT_EQ(Background(2, 0), kSystemRejectedColour);
    EXPECT_EQ(Background(1, 0), kGridDefaultColour);

    EXPECT_FALSE(ApplyEnabled());
    // Both cells of the deactivated order, which so far carry only the system's reason.
    Grid().SetSelectedRange(2, 1, 2, 2);
    Click(CRejectionsGridWindow::kSetId);
    // The user bit joins the system bit instead of replacing it, and the user colour wins over the
    // system one.
    EXPECT_EQ(Shown(2, 1), "Both");
    EXPECT_EQ(Background(2, 1), kUserRejectedColour);
    EXPECT_TRUE(ApplyEnabled());
    // Only the working copy changed.
    EXPECT_FALSE(ModelContext().rejectionModel.IsUserRejected(1, 0));
    // Clearing removes the user bits alone, so the system text comes back. The copy then equals
    // the model again, which disables Apply.
    Click(CRejectionsGridWindow::kClearId);
    EXPECT_EQ(Shown(2, 2), "Sys");
    EXPECT_FALSE(ApplyEnabled());
}

TEST_F(RejectionsGridWindowTest, ADoubleClickTogglesOnlyASelectionThatAgrees)
{
    Build(2, 2);
    ModelContext().rejectionModel.SetUserRejection(0, 0, true);
    Rebuild();
    Open();
    const CBoolTable before = window->WorkingCopy();
    Grid().SetSelectedRange(1, 1, 1, 2); // user-rejected and free
    Grid().OnCellDoubleClick(1, 1);
    // The two cells disagree, so there is no single state to switch from and the copy stays as it
    // was.
    EXPECT_TRUE(window->WorkingCopy() == before);
    EXPECT_FALSE(window->UserRejectionsChanged());

    Grid().SetSelectedRange(2, 1, 2, 2); // both free
    Grid().OnCellDoubleClick(2, 1);
    // Grid row 2 is order 1, and columns 1 and 2 are pairs 0 and 1.
    EXPECT_EQ(window->WorkingCopy().GetBit(1, 0), 1);
    EXPECT_EQ(window->WorkingCopy().GetBit(1, 1), 1);
    // Both cells are now rejected, so they agree again and the second double click takes both back
    // to free.
    Grid().OnCellDoubleClick(2, 1);
    EXPECT_FALSE(window->UserRejectionsChanged());
}

TEST_F(RejectionsGridWindowTest, AHiddenPairsNeighbourKeepsItsOwnRejection)
{
    Build(2, 3);
    Resources().pairs[1]->SetDeactivated(true);
    Resources().pairs[1]->UpdateFlags(0);
    UserParameters().HideDeactivated = 1;
    Rebuild();
    // Guards the setup: if the pair did not count as deactivated it would not be hidden, and the
    // test would prove nothing.
    ASSERT_EQ(Resources().pairs[1]->deactivated, 1);
    Open();
    // The header column and two of the three pairs.
    ASSERT_EQ(Grid().GetColumnCount(), 3);
    EXPECT_EQ(Grid().GetItemText(0, 2), Resources().pairs[2]->GetTrailerCode());
    // Column 2 now shows pair 2, because pair 1 is hidden. Taking the column less one as the pair
    // would store the rejection at pair 1, which the two checks on the model rule out.
    Grid().SetSelectedRange(1, 2, 1, 2);
    Click(CRejectionsGridWindow::kSetId);
    Click(CRejectionsGridWindow::kApplyId);
    const CRejections& model = ModelContext().rejectionModel;
    EXPECT_TRUE(model.IsUserRejected(0, 2));
    EXPECT_FALSE(model.IsUserRejected(0, 1));
    EXPECT_FALSE(ApplyEnabled());
}

TEST_F(RejectionsGridWindowTest, WithoutAnEngineNotLocatedOrdersShowNoReason)
{
    Build(2, 1);
    ModelContext().orders[0]->customer.location.reference = -1;
    Rebuild();
    // The model does hold the reason, so the blank cell below is the window's choice and not a
    // missing bit.
    ASSERT_NE(ModelContext().rejectionModel.GetRejectionMask(0, 0, true, true) & REJECT_NOT_LOCATED,
              0u);
    Open();
    EXPECT_EQ(Shown(1, 1), " ");
    // The only pair rejects this order, so its header would be red if the hidden reason counted.
    EXPECT_EQ(Background(1, 0), kGridDefaultColour);
}

TEST_F(RejectionsGridWindowTest, CancelDropsTheWorkingCopy)
{
    Build(2, 2);
    Open();
    Grid().SetSelectedRange(1, 1, 2, 2);
    Click(CRejectionsGridWindow::kSetId);
    // Makes sure there is something to drop before cancelling.
    ASSERT_TRUE(window->UserRejectionsChanged());
    Click(IDCANCEL);
    EXPECT_FALSE(window->isVisible());
    // Cancelling also brings the copy back in line with the model, besides hiding the window.
    EXPECT_FALSE(window->UserRejectionsChanged());
    EXPECT_FALSE(ModelContext().rejectionModel.IsUserRejected(0, 0));
}

TEST_F(RejectionsGridWindowTest, TooltipsFollowTheHoveredCell)
{
    SetTexts({{"Driver", "Conductor"}, {"ServiceCode", "Pedido"}, {"CustomerName", "Cliente"}});
    Build(2, 1);
    ModelContext().orders[0]->customer.location.name = "Acme";
    ModelContext().orders[1]->plan.deactivated = 1;
    Resources().pairs[0]->driver->name = "Ana";
    Rebuild();
    Open();
    // Moves the mouse to the middle of the cell, lets the events run and returns the tooltip the
    // grid then holds.
    const auto hover = [this](int row, int col) {
        QRect rect;
        EXPECT_TRUE(Grid().GetCellRect(row, col, rect));
        QTest::mouseMove(Grid().viewport(), rect.center());
        PumpMessages();
        return Grid().TooltipText();
    };
    EXPECT_EQ(hover(0, 1), "Conductor: Ana");
    EXPECT_EQ(hover(1, 0), "Pedido: O0 (Cliente: Acme)");
    // This order has no customer name, so the part in brackets is left out.
    EXPECT_EQ(hover(2, 0), "Pedido: O1");
    EXPECT_EQ(hover(2, 1), ModelContext().rejectionModel.GetRejectionText(REJECT_DEACTIVATED_ORDER,
                                                                          1, 0, false));
    // Without this, the comparison above would also pass if both texts were empty.
    EXPECT_FALSE(hover(2, 1).empty());
    // A free cell has no tooltip, and the text of the cell hovered before must not linger.
    EXPECT_EQ(hover(1, 1), "");
}

TEST_F(RejectionsGridWindowTest, SavingWritesTheModelUnderTheStepLockWithOneEngineUpdate)
{
    trv::test::ProgramFolder folder;
    folder.Write("Config.ini", "[Algoritmo Genetico]\nPoblacion=12\nCalculosPorGeneracion=6\n"
                               "Prioridad=0\n[Enviroment options]\nShow Rejected=NO\n");
    // Makes later reads take the values just written rather than cached ones.
    trv::ClearProfileCache();
    plan.BuildRandom(8, 3);
    UserParameters().EuclideanInEffect = 1;
    CSaveRecordingDoc document;
    document.SetAskUser(false);
    document.SetTimerService(std::make_unique<CManualTimerService>());
    document.OnPlay();
    // Playing must have created the engine, or the save would have nothing to update.
    ASSERT_NE(document.Engine(), nullptr);
    Open(&document);
    // Updates made while starting up do not count; only those of the save are measured.
    document.updates = 0;
    Grid().SetSelectedRange(1, 1, 1, 1);
    Click(CRejectionsGridWindow::kSetId);
    // Set changes only the working copy; Apply carries it into the model and the engine.
    Click(CRejectionsGridWindow::kApplyId);
    EXPECT_EQ(document.updates, 1);
    EXPECT_TRUE(document.lockHeld);
    EXPECT_TRUE(ModelContext().rejectionModel.IsUserRejected(0, 0));
    // The keys that bring the rejection back after the lists are rebuilt.
    EXPECT_EQ(ModelContext().rejectionModel.GetUserRejectionList().GetSize(), 1);
    EXPECT_NE(ModelContext().rejectionModel.GetRejectionMask(0, 0, false, false) & REJECT_USER, 0u);
    // Nothing to save: nothing more happens.
    Click(CRejectionsGridWindow::kApplyId);
    EXPECT_EQ(document.updates, 1);
    // The window belongs to the fixture and would outlive the local document it was opened with,
    // so it is released first.
    window.reset();
    document.StopStop();
}
