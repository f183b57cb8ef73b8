// A planner's day through the program's window, on a copy of the sample company under Xvfb: the
// program plans the sample headless, then the application object the program runs opens that plan
// in its window, and the test works it as a planner does, through the ribbon's commands, the
// questions' buttons, the file dialogs and a drag on the info panel. Stop then Save As keeps the
// plan; appending orders keeps the plan and adds only what is new.

#include "KLV/CriticalSection.h"
#include "KLV/Translate.h"
#include "PlanMembers.h"
#include "PlannerWindowFixture.h"
#include "ScreenshotCheck.h"
#include "app/DlgStarting.h"
#include "app/MainFrm.h"
#include "app/RibbonBar.h"
#include "app/TrevantorApp.h"
#include "controls/GeneralListCtrl.h"
#include "document/PlanContainer.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "optimiser/SolutionSequence.h"
#include "optimiser/TrevantorEngine.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "views/DlgInfo.h"
#include "views/DragPayload.h"
#include "views/MapGuideView.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Named: the unity build puts this file beside the other window tests.
namespace planner_flow {

using namespace planner_window;

constexpr unsigned kAppendOrdersCommand = 33028;

// The four totals panes of the status bar, as the planner reads them.
std::vector<std::string> StatusTotals(const CMainFrame& frame)
{
    std::vector<std::string> texts;
    for (int pane = 0; pane < 4; ++pane)
        texts.push_back(frame.StatusPane(pane)->text().simplified().toStdString());
    return texts;
}

// The orders each pair serves in the published plan, by order code, in visiting order.
std::vector<std::vector<std::string>> PlanOrderCodes(CTrevantorDoc& document)
{
    std::vector<std::vector<std::string>> codes;
    const COrders& orders = ModelContext().orders;
    for (int pair = 0; pair < Resources().pairs.GetSize(); ++pair) {
        std::vector<std::string>& served = codes.emplace_back();
        for (const int order : document.PairPlanOrders(pair))
            served.push_back(orders[order]->Text(ORDER_CODE) + "-" +
                             std::to_string(orders[order]->plan.partitionNumber));
    }
    return codes;
}

// Every order's code and its lines' quantities, in list order.
std::vector<std::string> OrderLines()
{
    std::vector<std::string> lines;
    for (const COrder* order : ModelContext().orders)
        for (const COrderLine* line : order->lines)
            lines.push_back(order->Text(ORDER_CODE) + ":" + std::to_string(line->quantity));
    return lines;
}

int OrderIndex(const std::string& code)
{
    int count = 0;
    return ModelContext().orders.FindOrderByCode(code, count, 0, false);
}

class PlannerFlowTest : public PlannerWindowFixture
{
  protected:
    // As the program starts with a plan: the window shown on the screen.
    void StartApplication(const std::vector<std::string>& words)
    {
        ASSERT_NO_FATAL_FAILURE(PlannerWindowFixture::StartApplication(words));
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    }

    // Answers each question by the button given for its dictionary key, and a file dialog with
    // `path`; the keys answered are kept in `asked`. Any other window is a failure, closed.
    void AnswerQuestions(std::map<std::string, QMessageBox::StandardButton> buttons,
                         std::string path = {})
    {
        asked.clear();
        AnswerModal([this, buttons, path](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                dialog->selectFile(QString::fromStdString(path));
                static_cast<QDialog*>(dialog)->accept();
                asked.push_back("file");
                return false;
            }
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box == nullptr) {
                ADD_FAILURE() << "unexpected window " << modal->metaObject()->className();
                modal->close();
                return false;
            }
            for (const auto& [key, button] : buttons)
                if (box->text().toStdString() == Translate(key) && box->button(button)) {
                    asked.push_back(key);
                    box->button(button)->click();
                    return false;
                }
            ADD_FAILURE() << "unexpected question: " << box->text().toStdString();
            box->reject();
            return false;
        });
    }

    // Answers every question by `button`, its text kept in `asked`, and any other dialog by
    // `dialog`.
    void AnswerEveryQuestion(QMessageBox::StandardButton button,
                             std::function<void(QDialog&)> dialog)
    {
        asked.clear();
        AnswerModal([this, button, dialog](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                asked.push_back(box->text().toStdString());
                box->button(button)->click();
            } else if (auto* other = qobject_cast<QDialog*>(modal)) {
                dialog(*other);
            }
            return false;
        });
    }

    // Play, and Pause once the search has run over 20 generations and then `moreMs` more.
    void SearchSomeGenerations(int moreMs)
    {
        ASSERT_TRUE(Click(kPlayCommand));
        const int generation = Document().EngineGeneration();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Document().EngineGeneration() > generation + 20; },
                                    60000));
        if (moreMs > 0)
            QTest::qWait(moreMs);
        ASSERT_TRUE(Click(kPlayCommand));
    }

    // Runs a ribbon command as the planner clicks it: only when it is enabled.
    ::testing::AssertionResult Click(unsigned command)
    {
        frame->UpdateCommandStates();
        const std::vector<QAction*> actions = frame->Ribbon()->ActionsOf(command);
        if (actions.empty())
            return ::testing::AssertionFailure() << "no button for " << command;
        if (!actions.front()->isEnabled())
            return ::testing::AssertionFailure() << "command " << command << " is disabled";
        actions.front()->trigger();
        return ::testing::AssertionSuccess();
    }

    // Waits until the status bar shows the published plan's totals (a status pass every 5 s).
    bool WaitForStatusOfPlan()
    {
        return QTest::qWaitFor(
            [this] {
                const TPlanSnapshotPtr plan = Document().PlanSnapshot();
                if (plan == nullptr)
                    return false;
                const std::string km = trv::FormatC("%.02f", plan->totals.km);
                return frame->StatusPane(1)->text().contains(QString::fromStdString(km));
            },
            30000);
    }

    // The incumbent's sequence and cost of the paused search.
    void ReadIncumbent(std::vector<unsigned short>& items, float& cost)
    {
        CTrevantorEngine& engine = *Document().Engine();
        const std::lock_guard<std::recursive_mutex> readers(engine.GetReadersLock());
        const TGen& incumbent = *engine.Incumbente("PlannerFlowTest", false, false);
        items.assign(incumbent.GetItems(), incumbent.GetItems() + incumbent.GetLength());
        cost = incumbent.GetCoste();
    }

    std::vector<std::string> asked;
};

// ---- The drag on the info panel -----------------------------------------------------------------

// Selects the pair in the panel's trucks list and lists its trips; false when it is not listed.
bool ShowPair(CDlgInfo& panel, int pair)
{
    CGeneralListCtrl& trucks = *panel.TrucksList();
    for (int row = 0; row < trucks.GetItemCount(); ++row)
        if (trucks.GetRowData(row) == pair) {
            trucks.SelectOnlyRow(row);
            panel.FillOrdersOfSelection();
            return true;
        }
    return false;
}

bool IsOrderStop(int kind)
{
    return kind == 4 || kind == 5 || kind == 14 || kind == 15;
}

// The rows of the shown pair that serve an order.
std::vector<int> OrderRows(const CDlgInfo& panel)
{
    std::vector<int> rows;
    const info_rows::TOrdersRows& shown = panel.OrdersRows();
    for (int row = 0; row < static_cast<int>(shown.orders.size()); ++row)
        if (IsOrderStop(shown.kinds[row]) && shown.orders[row] >= 0)
            rows.push_back(row);
    return rows;
}

// Where the planner dropped an order: the order, the pair and the order it went in front of.
struct TDropped
{
    std::string order;
    int pair = -1;
    std::string before;
};

// Drags the first order of the first pair that serves one onto the second order row of the
// next pair serving two, as the drag loop delivers it to the orders list.
TDropped DragAnOrder(CDlgInfo& panel)
{
    int source = -1;
    int target = -1;
    for (int pair = 0; pair < Resources().pairs.GetSize() && target < 0; ++pair) {
        if (!ShowPair(panel, pair))
            continue;
        const std::size_t served = OrderRows(panel).size();
        if (source < 0 && served >= 1)
            source = pair;
        else if (source >= 0 && served >= 2)
            target = pair;
    }
    if (target < 0)
        return {};
    ShowPair(panel, source);
    const int sourceRow = OrderRows(panel).front();
    const int order = panel.OrdersRows().orders[sourceRow];
    panel.OrdersList()->SelectOnlyRow(sourceRow);
    std::int64_t now = 1'000'000'000;
    panel.SetDragClock([&now] { return now; });
    const std::unique_ptr<QMimeData> data = panel.BeginOrderDrag();
    if (data == nullptr)
        return {};
    now += 10'000'000; // a second later
    ShowPair(panel, target);
    const int targetRow = OrderRows(panel).at(1);
    const int aimed = panel.OrdersRows().orders[targetRow];
    CGeneralListCtrl& list = *panel.OrdersList();
    const QPoint at = list.GetCellRect(targetRow, 0).center();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    QDragMoveEvent move(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &move);
    QDropEvent drop(QPointF(at), offered, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &drop);
    if (!drop.isAccepted())
        return {};
    const COrders& orders = ModelContext().orders;
    return {orders[order]->Text(ORDER_CODE), target, orders[aimed]->Text(ORDER_CODE)};
}

// Whether the published plan serves `dropped.order` on its pair just in front of the order it
// was dropped on.
::testing::AssertionResult ServedWhereDropped(CTrevantorDoc& document, const TDropped& dropped)
{
    const std::vector<int> served = document.PairPlanOrders(dropped.pair);
    const COrders& orders = ModelContext().orders;
    std::vector<std::string> codes;
    for (const int order : served)
        codes.push_back(orders[order]->Text(ORDER_CODE));
    const auto at = std::find(codes.begin(), codes.end(), dropped.order);
    if (at == codes.end() || at + 1 == codes.end() || *(at + 1) != dropped.before)
        return ::testing::AssertionFailure()
               << dropped.order << " is not in front of " << dropped.before << " on pair "
               << dropped.pair << ": " << ::testing::PrintToString(codes);
    return ::testing::AssertionSuccess();
}

// Stop (both questions answered: stop, and not saved now), Save As and a new start on the saved
// plan: the plan the window showed at the stop comes back whole.
TEST_F(PlannerFlowTest, StopThenSaveAsKeepsThePlanTheWindowShowed)
{
    TRV_REQUIRE_SCREENSHOT_DISPLAY();
    ASSERT_EQ(PlanSampleByProgram(kSampleGenerations, "Demo.opt", printed), 0) << printed;
    trv::test::ReadPlanMembers(program.File("Demo.opt"), program.File("members/opened"));
    const int openedSeconds = trv::GetProfileInt("Info", "TiempoSolucion", -1,
                                                 program.File("members/opened/Trevantor.ini"));
    ASSERT_GE(openedSeconds, 0);
    ASSERT_NO_FATAL_FAILURE(StartApplication({}));
    AnswerQuestions({}, program.File("Demo.opt"));
    ASSERT_TRUE(Click(kOpenCommand));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Document().Engine() != nullptr; }, 60000));
    ASSERT_TRUE(WaitForStatusOfPlan());

    // Play, and Pause once the search has run a while: some generations, and over a second, the
    // unit the plan's search time is saved in.
    ASSERT_NO_FATAL_FAILURE(SearchSomeGenerations(2000));
    ASSERT_TRUE(Document().IsPaused());

    // The planner drags an order onto another pair's trip.
    CDlgInfo* panel = frame->InfoPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->ShowsData(); }, 10000));
    const TDropped dropped = DragAnOrder(*panel);
    ASSERT_FALSE(dropped.order.empty());
    // The windows show the moved order with the next refresh.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ServedWhereDropped(Document(), dropped); }, 10000))
        << ServedWhereDropped(Document(), dropped).message();
    ASSERT_TRUE(WaitForStatusOfPlan());

    // What the window shows at the stop.
    std::vector<unsigned short> gene;
    float cost = 0;
    ReadIncumbent(gene, cost);
    const std::vector<std::string> totals = StatusTotals(*frame);
    const auto planOrders = PlanOrderCodes(Document());
    CMapGuideView* map = frame->MapView();
    ASSERT_NE(map, nullptr);
    const QImage shown = map->grab().toImage();
    ASSERT_FALSE(map->PlanRenderList().stops.empty());

    AnswerQuestions({{"SureStopStop", QMessageBox::Yes}, {"StopAndSave", QMessageBox::No}});
    ASSERT_TRUE(Click(kStopStopCommand));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Document().Engine() == nullptr; }, 60000));
    EXPECT_EQ(asked, (std::vector<std::string>{"SureStopStop", "StopAndSave"}));
    modalAnswer.stop();

    // The map still shows the plan.
    const int reads = map->PlanReads();
    QTest::qWait(500);
    const QImage stopped = map->grab().toImage();
    EXPECT_GT(map->PlanReads(), reads);
    EXPECT_TRUE(trv::test::ImagesMatch(stopped, shown)) << "the map changed at the stop";
    EXPECT_EQ(StatusTotals(*frame), totals);

    // Save As writes the plan of the stop.
    const std::string copy = program.File("Demo stopped.opt");
    AnswerQuestions({}, copy);
    ASSERT_TRUE(Click(kSaveAsCommand));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Document().GetPathName() == copy; }, 30000))
        << Document().GetPathName();
    modalAnswer.stop();
    const auto members = trv::test::ReadPlanMembers(copy, program.File("members/stopped"));
    ASSERT_TRUE(members.contains("Trevantor.gen"));
    std::vector<unsigned short> saved;
    ASSERT_TRUE(ReadSolutionSequenceFile(program.File("members/stopped/Trevantor.gen"), saved));
    EXPECT_EQ(saved, gene);
    const std::string info = program.File("members/stopped/Trevantor.ini");
    EXPECT_EQ(trv::GetProfileString("Info", "ValorIncumbente", "", info),
              trv::FormatC("%.02f", cost));
    // The seconds searched here add to those the batch searched.
    EXPECT_GE(trv::GetProfileInt("Info", "TiempoSolucion", -1, info), openedSeconds + 2);
    CloseApplication();

    // Opened again by a new start: the same totals and trips, the dragged order where it went.
    ASSERT_NO_FATAL_FAILURE(StartApplication({copy}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Document().Engine() != nullptr; }, 60000));
    ASSERT_TRUE(WaitForStatusOfPlan());
    EXPECT_EQ(StatusTotals(*frame), totals);
    EXPECT_EQ(PlanOrderCodes(Document()), planOrders);
    EXPECT_TRUE(ServedWhereDropped(Document(), dropped));
    CloseApplication();
}

// The records of `count` orders of the sample's orders file from the `first`th order on, each
// under its code with `prefix` in front of its number when a prefix is given.
std::string SampleOrderRecords(const std::string& orders, int first, int count,
                               const std::string& prefix)
{
    std::string records;
    std::istringstream in(orders);
    std::string line;
    std::string code;
    int index = -1;
    while (std::getline(in, line)) {
        const std::string lineCode = line.substr(0, line.find(';'));
        if (lineCode != code) {
            code = lineCode;
            ++index;
        }
        if (index < first || index >= first + count)
            continue;
        records += prefix.empty() ? line : prefix + line.substr(4);
        records += "\n";
    }
    return records;
}

// Stop answered "save first": the plan goes to its own file at the stop, and a Save As after the
// stop writes the same plan.
TEST_F(PlannerFlowTest, StopSavingFirstThenSaveAsWritesTheSamePlan)
{
    TRV_REQUIRE_SCREENSHOT_DISPLAY();
    ASSERT_EQ(PlanSampleByProgram(kSampleGenerations, "Demo.opt", printed), 0) << printed;
    const std::string plan = program.File("Demo.opt");
    ASSERT_NO_FATAL_FAILURE(StartApplication({plan}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Document().Engine() != nullptr; }, 60000));
    ASSERT_TRUE(WaitForStatusOfPlan());
    ASSERT_NO_FATAL_FAILURE(SearchSomeGenerations(0));
    ASSERT_TRUE(WaitForStatusOfPlan());
    std::vector<unsigned short> gene;
    float cost = 0;
    ReadIncumbent(gene, cost);
    const std::vector<std::string> totals = StatusTotals(*frame);

    // The finish options are taken as they stand.
    AnswerEveryQuestion(QMessageBox::Yes, [](QDialog& dialog) { dialog.accept(); });
    ASSERT_TRUE(Click(kStopStopCommand));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Document().Engine() == nullptr; }, 60000));
    modalAnswer.stop();
    EXPECT_EQ(asked,
              (std::vector<std::string>{Translate("SureStopStop"), Translate("StopAndSave")}));
    EXPECT_EQ(StatusTotals(*frame), totals);

    const std::string copy = program.File("Demo saved at the stop.opt");
    AnswerQuestions({}, copy);
    ASSERT_TRUE(Click(kSaveAsCommand));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Document().GetPathName() == copy; }, 30000));
    modalAnswer.stop();
    for (const std::string& saved : {plan, copy}) {
        SCOPED_TRACE(saved);
        const std::string members =
            program.File("members/" + std::filesystem::path(saved).stem().string());
        trv::test::ReadPlanMembers(saved, members);
        std::vector<unsigned short> written;
        ASSERT_TRUE(ReadSolutionSequenceFile(members + "/Trevantor.gen", written));
        EXPECT_EQ(written, gene);
        EXPECT_EQ(trv::GetProfileString("Info", "ValorIncumbente", "", members + "/Trevantor.ini"),
                  trv::FormatC("%.02f", cost));
    }
    CloseApplication();
}

// Orders appended to the open plan: those it holds already are left as they are and counted, the
// new ones go into the plan the planner has, and the planner reads how many were which.
TEST_F(PlannerFlowTest, AppendingOrdersAddsOnlyTheNewOnesIntoTheOpenPlan)
{
    TRV_REQUIRE_SCREENSHOT_DISPLAY();
    ASSERT_EQ(PlanSampleByProgram(kSampleGenerations, "Demo.opt", printed), 0) << printed;
    ASSERT_NO_FATAL_FAILURE(StartApplication({program.File("Demo.opt")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Document().Engine() != nullptr; }, 60000));
    ASSERT_TRUE(WaitForStatusOfPlan());
    const int orderCount = ModelContext().orders.GetSize();
    ASSERT_EQ(orderCount, 200);
    const std::vector<std::string> lines = OrderLines();
    const std::vector<std::string> totals = StatusTotals(*frame);
    const auto planOrders = PlanOrderCodes(Document());
    std::vector<unsigned short> gene;
    float cost = 0;
    ReadIncumbent(gene, cost);

    // The company's own orders file: every order is in the plan already.
    AnswerQuestions({}, program.File("Demo/Orders.ord"));
    ASSERT_TRUE(Click(kAppendOrdersCommand));
    const QString nothingNew =
        QString::fromStdString(TranslateFormat("OrdersAppendedCount", 0, 200));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return frame->StatusPane(4)->text().contains(nothingNew); }, 30000))
        << frame->StatusPane(4)->text().toStdString();
    modalAnswer.stop();
    EXPECT_EQ(ModelContext().orders.GetSize(), orderCount);
    EXPECT_EQ(OrderLines(), lines);
    ASSERT_TRUE(WaitForStatusOfPlan());
    EXPECT_EQ(StatusTotals(*frame), totals);
    EXPECT_EQ(PlanOrderCodes(Document()), planOrders);
    std::vector<unsigned short> kept;
    float keptCost = 0;
    ReadIncumbent(kept, keptCost);
    EXPECT_EQ(kept, gene);

    // Three new orders beside two of the plan's.
    const std::string sample = trv::test::ReadFileBytes(program.File("Demo/Orders.ord"));
    program.Write("New orders.ord",
                  SampleOrderRecords(sample, 0, 2, "") + SampleOrderRecords(sample, 10, 3, "NEW-"));
    AnswerQuestions({}, program.File("New orders.ord"));
    ASSERT_TRUE(Click(kAppendOrdersCommand));
    const QString threeNew = QString::fromStdString(TranslateFormat("OrdersAppendedCount", 3, 2));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return frame->StatusPane(4)->text().contains(threeNew); }, 30000))
        << frame->StatusPane(4)->text().toStdString();
    modalAnswer.stop();
    ASSERT_EQ(ModelContext().orders.GetSize(), orderCount + 3);
    ASSERT_TRUE(WaitForStatusOfPlan());
    // Every trip of the plan is kept: without the new orders each pair serves what it served.
    auto withoutNew = PlanOrderCodes(Document());
    int newServed = 0;
    for (auto& served : withoutNew)
        newServed += static_cast<int>(
            std::erase_if(served, [](const std::string& code) { return code.starts_with("NEW"); }));
    EXPECT_EQ(withoutNew, planOrders);
    EXPECT_EQ(newServed, 3);
    for (const char* code : {"NEW-0011", "NEW-0012", "NEW-0013"})
        EXPECT_GE(OrderIndex(code), orderCount) << code;
    CloseApplication();
}

// During a run, Open, the recent plans and New are there to use, and each asks first the question
// Close asks: Cancel keeps the run, No stops it and the other plan comes.
TEST_F(PlannerFlowTest, OpenRecentAndNewStopTheRunFirst)
{
    TRV_REQUIRE_SCREENSHOT_DISPLAY();
    ASSERT_EQ(PlanSampleByProgram(kSampleGenerations, "Demo.opt", printed), 0) << printed;
    const std::string other = program.File("Other.opt");
    std::filesystem::copy_file(program.File("Demo.opt"), other);
    AddToRecentFileList(other);
    ASSERT_NO_FATAL_FAILURE(StartApplication({program.File("Demo.opt")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Document().Engine() != nullptr; }, 60000));
    ASSERT_TRUE(Click(kPlayCommand));
    ASSERT_FALSE(Document().IsPaused());

    // Cancelled: the search goes on, on the same plan.
    AnswerQuestions({{"StopAndSave", QMessageBox::Cancel}}, other);
    ASSERT_TRUE(Click(kOpenCommand));
    EXPECT_EQ(asked, (std::vector<std::string>{"file", "StopAndSave"}));
    modalAnswer.stop();
    EXPECT_NE(Document().Engine(), nullptr);
    EXPECT_FALSE(Document().IsPaused());
    EXPECT_THAT(Document().GetTitle(), ::testing::StartsWith("Demo"));

    // Not saved: the run stops and the other plan opens, shown paused on its own sequence.
    AnswerQuestions({{"StopAndSave", QMessageBox::No}}, other);
    ASSERT_TRUE(Click(kOpenCommand));
    EXPECT_EQ(asked, (std::vector<std::string>{"file", "StopAndSave"}));
    modalAnswer.stop();
    EXPECT_EQ(Document().GetPathName(), other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Document().Engine() != nullptr; }, 60000));
    EXPECT_TRUE(Document().IsPaused());

    // The recent plans open the same way while this one runs.
    ASSERT_TRUE(Click(kPlayCommand));
    QMenu* recent = frame->Ribbon()->RecentFilesMenu();
    Q_EMIT recent->aboutToShow();
    ASSERT_FALSE(recent->actions().isEmpty());
    QAction* demo = nullptr;
    for (QAction* action : recent->actions())
        if (action->toolTip().toStdString() == program.File("Demo.opt"))
            demo = action;
    ASSERT_NE(demo, nullptr);
    EXPECT_TRUE(demo->isEnabled());
    AnswerQuestions({{"StopAndSave", QMessageBox::No}});
    demo->trigger();
    EXPECT_EQ(asked, (std::vector<std::string>{"StopAndSave"}));
    modalAnswer.stop();
    EXPECT_EQ(Document().GetPathName(), program.File("Demo.opt"));

    // New: the run stops and an empty plan comes, the starting dialog left.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Document().Engine() != nullptr; }, 60000));
    ASSERT_TRUE(Click(kPlayCommand));
    AnswerEveryQuestion(QMessageBox::No, [](QDialog& dialog) {
        if (auto* starting = dynamic_cast<CDlgStarting*>(&dialog))
            starting->OnCancel();
        else
            dialog.reject();
    });
    ASSERT_TRUE(Click(kNewCommand));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Document().Engine() == nullptr; }, 60000));
    modalAnswer.stop();
    EXPECT_EQ(asked, (std::vector<std::string>{Translate("StopAndSave")}));
    EXPECT_EQ(ModelContext().orders.GetSize(), 0);
    EXPECT_TRUE(Document().GetPathName().empty());
    CloseApplication();
}

} // namespace planner_flow
