// The main window's rejections grid, non-combinable rules and conditioning zones over a running
// search: the document's toggle of the grid, the rules window after the document's rule
// command, and zones drawn on the map and written to the company's embedded database.

#include "EmbeddedZonesTable.h"
#include "KLV/AppGlobals.h"
#include "KLV/Translate.h"
#include "RunningFrameTest.h"
#include "WindowWatch.h"
#include "controls/CondicionantesListCtrl.h"
#include "controls/GeneralListCtrl.h"
#include "controls/WindowUtils.h"
#include "dialogs/BlockingZoneEditor.h"
#include "dialogs/DlgZonaCondicionante.h"
#include "dialogs/RejectionsGridWindow.h"
#include "document/IncumbentTrips.h"
#include "document/PlanSelection.h"
#include "model/ModelContext.h"
#include "model/TruckTrips.h"
#include "optimiser/TrevantorGen.h"
#include "platform/UserPrompt.h"
#include "views/DlgInfo.h"
#include "views/MapGuideView.h"
#include "views/MapWidget.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <string>

namespace {

// Sends the main window's commands for rejections, rules and zones, works the windows that open,
// and checks that the model follows. Tests that need a selected order first call SelectTripStop,
// which pauses the search and fills the info panel; the windows and the rule command then start
// from that selection. Buttons are pressed through Click, which also lets the queued messages run.
// Modal windows are answered by a watch set up before the command that opens them, and questions
// by a recording prompt.
constexpr unsigned kRejectionsCommand = 32810;
constexpr unsigned kRulesCommand = 33219;
constexpr unsigned kZonesCommand = 33326;

class FrameRuleWindowsTest : public RunningFrameTest
{
  protected:
    // The search paused and the info panel on the stop of a trip of at least `customers`
    // orders; false when the plan has none.
    bool SelectTripStop(int customers, int stop)
    {
        frame->ShowInfoPane(true);
        CDlgInfo& panel = *frame->InfoPanel();
        document->OnPlay(); // paused: the plan holds still
        {
            // The lock is needed only while the incumbent's trips are walked. The panel is filled
            // after its release, which works because the search is already paused.
            const std::lock_guard<std::recursive_mutex> readers(Engine().GetReadersLock());
            const TGen& incumbent = DecodedIncumbent(Engine(), "FrameRuleWindowsTest");
            for (int pair = 0; pair < Resources().pairs.GetSize(); ++pair)
                for (int trip = 0; trip < PairTripsOf(incumbent, pair)->GetTripCount(); ++trip) {
                    // Only stops with an order count: a trip whose stops hold orders -1, 4, 7 and
                    // -1 serves 2. Later trips that reach the wanted number replace earlier ones,
                    // so the last one is used.
                    int served = 0;
                    for (const CStopPoint& point :
                         PairTripsOf(incumbent, pair)->GetTrip(trip)->stops)
                        served += point.order >= 0 ? 1 : 0;
                    if (served >= customers) {
                        panel.m_lorryToFind = pair;
                        panel.m_tripToFind = trip;
                    }
                }
        }
        // Still negative when no trip served enough orders; the panel is then not filled and the
        // caller's assertion stops the test.
        if (panel.m_lorryToFind < 0)
            return false;
        // The search flag is raised only around this fill, so later fills of the panel do not look
        // for the stop again.
        panel.m_searchStop = true;
        panel.m_stopToFind = stop;
        const bool filled = panel.FillData("FrameRuleWindowsTest") == 1;
        panel.m_searchStop = false;
        return filled;
    }

    static void Click(QWidget* window, int id)
    {
        // The cast is not checked, so the window passed in must be a CGeneralDlg and the id must
        // belong to one of its buttons.
        qobject_cast<QAbstractButton*>(static_cast<CGeneralDlg*>(window)->GetDlgItem(id))->click();
        PumpMessages();
    }
};

} // namespace

TEST_F(FrameRuleWindowsTest, TheToggleAsksToSaveAndNoKeepsTheModelsRejections)
{
    trv::RecordingUserPrompt prompt;
    const CRejections& model = ModelContext().rejectionModel;
    document->OnCmdMsg(kRejectionsCommand);
    CRejectionsGridDialog& grid = frame->RuleWindows().RejectionsGrid();
    ASSERT_EQ(frame->RejectionsGrid(), &grid);
    ASSERT_TRUE(grid.IsVisible());
    EXPECT_TRUE(frame->IsGridShown(TGridKind::rejections));
    CRejectionsGridWindow& window = *grid.Window();
    // Column 1 need not be pair 0, so the window is asked which pair it shows. Row 1 is order 0,
    // which is why the model is checked below at order 0 and this pair.
    const int pair = window.PairOfColumn(1);

    // No comes first: it must leave the model as it was, so the Yes pass begins with the same
    // unset cell. In the other order the rejection would already be saved when No was tried.
    for (const trv::PromptAnswer answer : {trv::PromptAnswer::No, trv::PromptAnswer::Yes}) {
        window.Grid().SetSelectedRange(1, 1, 1, 1);
        Click(&window, CRejectionsGridWindow::kSetId);
        ASSERT_TRUE(grid.UserRejectionsChanged());
        // The answer is queued before the toggle, since the question is asked while the command
        // runs. Clearing the calls makes the count of one below belong to this pass alone.
        prompt.calls.clear();
        prompt.questionAnswers = {answer};
        document->OnCmdMsg(kRejectionsCommand);
        ASSERT_EQ(prompt.calls.size(), 1u);
        EXPECT_EQ(prompt.calls[0].key, "QuestionSaveRejections");
        EXPECT_EQ(prompt.calls[0].text, Translate("QuestionSaveRejections"));
        EXPECT_FALSE(grid.IsVisible());
        const bool saved = answer == trv::PromptAnswer::Yes;
        EXPECT_EQ(model.IsUserRejected(0, pair), saved);
        // Either answer settles the change, so the flag is down after No as well as after Yes.
        EXPECT_FALSE(grid.UserRejectionsChanged());
        document->OnCmdMsg(kRejectionsCommand);
        ASSERT_TRUE(grid.IsVisible());
        // Reopening takes the working copy from the model again: the cell reads 0 after No, so the
        // discarded edit does not come back, and 1 after Yes.
        EXPECT_EQ(window.WorkingCopy().GetBit(0, pair), saved ? 1 : 0);
    }
    // Nothing changed: the grid closes without a question.
    prompt.calls.clear();
    document->OnCmdMsg(kRejectionsCommand);
    EXPECT_TRUE(prompt.calls.empty());
    EXPECT_FALSE(grid.IsVisible());
}

TEST_F(FrameRuleWindowsTest, TheGridOpensOnThePanelsPairAndOrder)
{
    ASSERT_TRUE(SelectTripStop(1, 1));
    PlanSelection* selection = frame->InfoPanelSelection();
    ASSERT_NE(selection, nullptr);
    const int order = selection->SelectedOrder();
    const int pair = selection->SelectedPair();
    ASSERT_GE(order, 0);
    ASSERT_GE(pair, 0);
    document->OnCmdMsg(kRejectionsCommand);
    CRejectionsGridWindow& window = *frame->RuleWindows().RejectionsGrid().Window();
    const CCellID focus = window.Grid().GetFocusCell();
    // Row 0 is the heading, so order 4 is in row 5. The column goes through PairOfColumn instead,
    // as the grid has its own order of pairs.
    EXPECT_EQ(focus.row, order + 1);
    EXPECT_EQ(window.PairOfColumn(focus.col), pair);
    // Having the focus is not enough: in a large plan the cell could lie outside the part of the
    // grid on view.
    EXPECT_TRUE(window.Grid().IsCellVisible(focus.row, focus.col));
}

TEST_F(FrameRuleWindowsTest, TheToolCommandsShowTheWindowsTheMapDrawsFrom)
{
    for (const unsigned command : {kRulesCommand, kZonesCommand}) {
        ASSERT_TRUE(frame->OnFrameCommand(command));
        PumpMessages();
    }
    ASSERT_NE(frame->RulesDialog(), nullptr);
    ASSERT_NE(frame->ZoneDialog(), nullptr);
    EXPECT_TRUE(frame->RulesDialog()->IsShown());
    EXPECT_TRUE(frame->ZoneDialog()->IsShown());
    EXPECT_EQ(frame->BlockingZoneDialog(), &frame->RuleWindows().BlockingZoneEditor());
    // The same command works as a toggle, so sending it again hides the rules window that the loop
    // opened.
    ASSERT_TRUE(frame->OnFrameCommand(kRulesCommand));
    EXPECT_FALSE(frame->RulesDialog()->IsShown());
}

TEST_F(FrameRuleWindowsTest, TheRulesWindowListsTheRuleOfTheDocumentsCommand)
{
    ASSERT_TRUE(SelectTripStop(2, 2)) << "a trip of two orders";
    // The rules window is opened before the rule exists, so the row found at the end shows that an
    // open window is refreshed by the document's command.
    ASSERT_TRUE(frame->OnFrameCommand(kRulesCommand));
    CDlgNoCombinable& rules = *frame->RuleWindows().RulesWindow();
    ASSERT_EQ(rules.List()->GetItemCount(), 0);
    trv::RecordingUserPrompt prompt;
    // OnNoCombineCustomers opens the zone editor as a modal window and waits for it, so the watch
    // that types both radii and presses OK must be in place first.
    const auto watch = WhenShown(ShownWindow::Modal, [](QWidget* shown) {
        auto* editor = static_cast<CBlockingZoneEditor*>(shown);
        for (int id : {CBlockingZoneEditor::kRadius1Id, CBlockingZoneEditor::kRadius2Id})
            qobject_cast<QLineEdit*>(editor->GetDlgItem(id))->setText("0.5");
        Click(editor, IDOK);
    });
    document->OnNoCombineCustomers();
    ASSERT_EQ(ModelContext().noCombinable.GetRules().size(), 1u);
    EXPECT_EQ(rules.List()->GetItemCount(), 1);
    // The radius typed as 0.5 is listed with two decimals.
    EXPECT_EQ(rules.List()->GetItemText(0, 3), "0.50");
}

TEST_F(FrameRuleWindowsTest, ACircleDrawnOnTheMapGivesAZonePerValueInTheEmbeddedDatabase)
{
    const trv::test::EmbeddedZonesTable table(folder.File("zones.db"));
    // Without the driver or the sqlite3 tool no table can be made, so the test is skipped, not
    // failed.
    if (!table.Available())
        GTEST_SKIP() << "the SQLite ODBC driver and sqlite3 come with tools/install-deps.sh";
    ModelContext().zones.SetDefinitionFile(folder.Write("Zones.ini", table.Definitions()));
    trv::SetCompanyName("Demo");
    for (const char* name : {"SMALL_TRUCK", "CRANE", "NIGHT"}) {
        CCondicionante* definition = ModelContext().requirementDefinitions.NewElement();
        definition->name = name;
        definition->type = REQ_TYPE_EQUAL;
    }
    // One slot for each of the three definitions just added, so that the zones have a place to
    // write their values.
    for (COrder* order : ModelContext().orders)
        order->requirements.Init(3);

    ASSERT_TRUE(frame->OnFrameCommand(kZonesCommand));
    auto& zones = static_cast<CDlgZonaCondicionante&>(*frame->ZoneDialog());
    // The Set button stays hidden until a circle has been drawn, and it is hidden again once the
    // zones are stored.
    EXPECT_FALSE(zones.GetDlgItem(CDlgZonaCondicionante::kSetId)->isVisible());
    Click(&zones, CDlgZonaCondicionante::kCreateId);
    // Two clicks on the map: the centre, then a point 2 km east on its edge.
    CMapGuideView& view = *frame->MapView();
    const CDoublePoint centre{2.05, 40.01};
    // A degree of longitude is about 111.3 km times the cosine of the latitude, so some 85 km at
    // 40 degrees north; 2 / 85 is about 0.0235 degrees, or 2 km.
    const CDoublePoint edge{2.05 + 2.0 / 85.0, 40.01};
    QTest::mouseClick(view.Map(), Qt::LeftButton, Qt::NoModifier, view.GeoToScreen(centre));
    QTest::mouseClick(view.Map(), Qt::LeftButton, Qt::NoModifier, view.GeoToScreen(edge));
    PumpMessages();
    ASSERT_TRUE(zones.GetDlgItem(CDlgZonaCondicionante::kSetId)->isVisible());
    EXPECT_FALSE(zones.GetDlgItem(CDlgZonaCondicionante::kCreateId)->isEnabled());
    EXPECT_TRUE(zones.RequirementsList()->isEnabled());
    // Rows 0, 1 and 2 get the values 1, 2 and 3, so each requirement can be told apart in the
    // orders below.
    for (int row = 0; row < 3; ++row)
        zones.RequirementsList()->SetItemText(row, 1, std::to_string(row + 1));
    Click(&zones, CDlgZonaCondicionante::kSetId);

    const CZonaCondicionante& list = ModelContext().zones;
    // The single circle becomes three zones, one for each requirement that was given a value.
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(table.Query("SELECT NOMBRE_CONDICIONANTE FROM ZC ORDER BY ID"),
              "SMALL_TRUCK\nCRANE\nNIGHT\n");
    int inside = 0;
    for (COrder* order : ModelContext().orders) {
        const CDoublePoint point{order->customer.location.coordinates.longitude,
                                 order->customer.location.coordinates.latitude};
        // The three zones share the circle, so testing against the first is enough to know which
        // orders should have received the values.
        if (!list.GetZone(0).Contains(point))
            continue;
        ++inside;
        for (int requirement = 0; requirement < 3; ++requirement)
            EXPECT_EQ(order->requirements.GetInt(requirement), requirement + 1);
    }
    // Without this the loop would pass even if no order lay within the circle and nothing had been
    // checked.
    EXPECT_GT(inside, 0);
    EXPECT_EQ(zones.ZonesList()->GetItemCount(), 3);
    EXPECT_FALSE(zones.GetDlgItem(CDlgZonaCondicionante::kSetId)->isVisible());
    EXPECT_TRUE(zones.GetDlgItem(CDlgZonaCondicionante::kCreateId)->isEnabled());
    // The rejections were rebuilt for every order.
    EXPECT_EQ(ModelContext().rejectionModel.GetOrderCount(), ModelContext().orders.GetSize());
}
