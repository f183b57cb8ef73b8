// The info panel's clicks over a running search, driven through the widgets: right clicks show
// their menus while the search waits and post the choice once the menu has closed, double-clicks
// open the entity editors, and a new pair selected refills the orders list.

#include "../document/RecordingDocumentViews.h"
#include "KLV/CriticalSection.h"
#include "KLV/Translate.h"
#include "RecordingMapMarks.h"
#include "RunFixture.h"
#include "ViewsFixture.h"
#include "controls/GeneralListCtrl.h"
#include "document/EntityEditors.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/StopPoint.h"
#include "model/WareHouses.h"
#include "optimiser/TrevantorEngine.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "views/DlgInfo.h"
#include "views/InfoCommands.h"
#include "views/PlanDialogForms.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace info_commands;

// The document's windows, recording the ribbon categories asked for and what reached the map.
class PanelViews : public RecordingDocumentViews
{
  public:
    // Keys are kept in the order asked for, so `categories.back()` is the last category the panel
    // activated. Tests clear the vector just before the step they judge, otherwise keys from
    // filling the panel would count too.
    bool ActivateRibbonCategory(const std::string& key) override
    {
        categories.push_back(key);
        return true;
    }
    int MapViewMode() const override { return mapMode; }
    void SetMapViewMode(int mode) override { mapMode = mode; }
    // A count rather than a flag, but the tests compare it with zero only, so a panel that resets
    // the extent more than once for one click still passes.
    void ResetMapKeepExtent() override { ++keepExtentResets; }
    MapMarkerSink* MapMarks() override { return &marks; }
    std::vector<std::string> categories;
    int mapMode = 1;
    int keepExtentResets = 0;
    RecordingMapMarks marks;
};

// Every call becomes one string with the kind of editor and its number, such as "truck 1" or
// "warehouse 0". Comparing the whole vector then checks in one go which editor opened, for what,
// and that nothing else opened.
class FakeEditors : public EntityEditors
{
  public:
    bool EditOrder(int order, const std::string& header) override
    {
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

// Keeps pair and trip together as one value, so a test can compare both at once with the pair
// clicked and the trip position of the clicked row.
class FakeTripInformation : public TripInformationView
{
  public:
    void ShowTrip(int pair, int trip) override { shown.emplace_back(pair, trip); }
    std::vector<std::pair<int, int>> shown;
};

// What a menu showed before the test closed it.
struct TShownMenu
{
    // `done` says that the looking is over and `shown` that a menu was found. Tests wait for
    // `done` first, because a menu that never opens leaves `shown` false and nothing else would
    // end the wait.
    bool done = false;
    bool shown = false;
    // Runs parallel to `texts`: one entry for each plain item, in menu order, with separators and
    // submenus left out.
    std::vector<int> commands;
    std::vector<std::string> texts;
    bool lockHeld = false;
};

class InfoPanelCommandsTest : public ViewsTest
{
  protected:
    // The pairs and orders are built before the document is made, and the document gets the
    // recording views. The global document pointer is set last, once the document no longer asks
    // the user, since a question would block a test nobody answers.
    InfoPanelCommandsTest()
    {
        RegisterPlanDialogForms();
        ResetTrevantorVariables();
        WriteConfig("[Algoritmo Genetico]\nPoblacion=12\nCalculosPorGeneracion=6\nPrioridad=0\n"
                    "[Enviroment options]\nShow Rejected=NO\n");
        fixture.AddPair();
        fixture.AddPair();
        fixture.BuildRandom(24, 3);
        fixture.PlaceOnMap();
        UserParameters().EuclideanInEffect = 1;
        document = std::make_unique<CTrevantorDoc>(&views);
        document->SetAskUser(false);
        g_pDoc.store(document.get());
    }
    // The panel holds a plain pointer to the document, so it goes first. The engine is stopped
    // next, and the global pointer is cleared while the document still exists, because the member
    // itself is destroyed only after this body ends.
    ~InfoPanelCommandsTest() override
    {
        panel.reset();
        if (document->Engine() != nullptr)
            document->StopStop();
        g_pDoc.store(nullptr);
        ResetTrevantorVariables();
    }

    // The search started, paused unless asked to run, and the panel filled from it.
    void Start(bool running = false)
    {
        // `OnPlay` toggles: this call starts the search and the second one pauses it. The 50 ms of
        // event loop in between let the search produce a plan for the panel to read. The function
        // returns nothing because the ASSERT macros need a void function.
        document->OnPlay();
        ASSERT_NE(document->Engine(), nullptr);
        QTest::qWait(50);
        if (!running)
            document->OnPlay();
        panel = std::make_unique<CDlgInfo>(document.get());
        ASSERT_TRUE(panel->Create());
        panel->resize(800, 600);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        // Both fakes are handed over as plain pointers to fixture members. They are declared
        // before `panel`, so they outlive it.
        panel->SetEntityEditors(&editors);
        panel->SetTripInformation(&tripInformation);
        ASSERT_EQ(panel->FillData("InfoPanelCommandsTest"), 1);
    }

    CGeneralListCtrl& Trucks() { return *panel->TrucksList(); }
    CGeneralListCtrl& Orders() { return *panel->OrdersList(); }
    // Also the border in the trucks list's row data: values below it are pairs, the value itself
    // is the global totals row, and the next three are the rows outside the plan. With 5 pairs, 5
    // is the totals row and 6 to 8 are the others.
    int PairCount() const { return Resources().pairs.GetSize(); }

    // Clicks the first pair row whose trips serve orders; its pair, or -1.
    int ClickPairWithTrips()
    {
        // The click itself changes the selection and so refills the orders list, which is then
        // searched for a delivery. On success that pair stays selected and its stops stay listed,
        // and the tests build on both. The result is the pair's index from the row data, not the
        // row number; `RowOfData` turns it back into a row.
        for (int row = 0; row < Trucks().GetItemCount(); ++row) {
            if (Trucks().GetRowData(row) >= PairCount() || Trucks().GetRowData(row) < 0)
                continue;
            Click(Trucks(), row);
            if (OrdersRowOfKind(STOP_DELIVERY) >= 0)
                return Trucks().GetRowData(row);
        }
        return -1;
    }
    // The random plan has depot and delivery stops only: a stop of another kind is written
    // over the last delivery row of the list.
    int StopOfKind(int kind, int order)
    {
        // Only the panel's record of the rows is changed, through the const_cast; neither the plan
        // nor the texts in the list follow. The change lasts until the orders list is filled
        // again, so a test must use the row before it selects another pair.
        auto& rows = const_cast<info_rows::TOrdersRows&>(panel->OrdersRows());
        for (int row = static_cast<int>(rows.kinds.size()) - 1; row >= 0; --row)
            if (rows.kinds[row] == STOP_DELIVERY) {
                rows.kinds[row] = kind;
                rows.orders[row] = order;
                return row;
            }
        return -1;
    }
    // The first orders row of the kind; -1 when there is none.
    int OrdersRowOfKind(int kind) const
    {
        const std::vector<int>& kinds = panel->OrdersRows().kinds;
        for (int row = 0; row < static_cast<int>(kinds.size()); ++row)
            if (kinds[row] == kind)
                return row;
        return -1;
    }
    int RowOfData(int data)
    {
        for (int row = 0; row < Trucks().GetItemCount(); ++row)
            if (Trucks().GetRowData(row) == data)
                return row;
        return -1;
    }

    // The point is in viewport coordinates, which is what the mouse and menu events below are sent
    // with.
    static QPoint CellCentre(CGeneralListCtrl& list, int row, int column = 0)
    {
        return list.GetCellRect(row, column).center();
    }
    static void Click(CGeneralListCtrl& list, int row,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, CellCentre(list, row));
    }
    // The right button on the row, then the menu request that follows it.
    static void RightClick(CGeneralListCtrl& list, int row)
    {
        // A simulated right click brings no context menu event of its own, so that event is built
        // by hand and sent second, as a desktop would do. It needs the global position too,
        // because a menu is placed on the screen and not inside the list.
        const QPoint at = CellCentre(list, row);
        QTest::mouseClick(list.viewport(), Qt::RightButton, Qt::NoModifier, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
        QApplication::sendEvent(list.viewport(), &event);
    }
    static void RightClickHeader(CGeneralListCtrl& list)
    {
        QHeaderView* header = list.header();
        // Five pixels into the first section, which keeps the point inside the column and off its
        // left edge.
        const QPoint at(header->sectionViewportPosition(0) + 5, header->height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, header->viewport()->mapToGlobal(at));
        QApplication::sendEvent(header->viewport(), &event);
    }

    // Once a menu is open (looked for during 200 ms): records it, runs `inside`, then chooses
    // `command` (0 closes it). `done` is set either way.
    void AnswerMenu(TShownMenu& menu, int command, std::function<void()> inside = {})
    {
        // Call this before the click that opens the menu. The timer fires in whatever event loop
        // is running, so it can answer a menu even when the click does not return until the menu
        // has closed. As a child of the panel it also disappears with the panel.
        auto* poll = new QTimer(panel.get());
        // The counter is shared because the lambda's own copies are const. With ticks 10 ms apart,
        // the first 19 without a popup just return; the 20th makes the counter 20, fails the test
        // `< 20` and gives up with `shown` still false.
        auto tries = std::make_shared<int>(0);
        // `menu` is captured by reference, so the caller's object must live until `done` is set.
        // The other values are copied, since this function has returned long before the first
        // tick.
        QObject::connect(poll, &QTimer::timeout, poll, [&menu, command, inside, poll, tries] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (popup == nullptr && ++*tries < 20)
                return;
            // Stopped before anything else, so that events handled while the menu closes cannot
            // bring another tick in here. `deleteLater` is needed because the timer owns the
            // lambda that is running now.
            poll->stop();
            poll->deleteLater();
            menu.done = true;
            if (popup == nullptr)
                return;
            menu.shown = true;
            // The timer fires on the thread that shows the menu, so this asks whether that very
            // thread holds the step lock while the menu is open.
            menu.lockHeld = trv::GetStepCriticalSection().HeldByCurrentThread();
            QAction* chosen = nullptr;
            for (QAction* action : popup->actions()) {
                if (action->isSeparator() || action->menu() != nullptr)
                    continue;
                menu.commands.push_back(action->data().toInt());
                menu.texts.push_back(action->text().toStdString());
                // An action without data also reads as 0, so 0 cannot stand for a choice; it is
                // kept for closing the menu.
                if (action->data().toInt() == command && command != 0)
                    chosen = action;
            }
            if (inside)
                inside();
            if (chosen == nullptr) {
                popup->close();
                return;
            }
            // The Return key triggers the active action, so the choice goes through the menu's own
            // key handling instead of calling the action directly.
            popup->setActiveAction(chosen);
            QTest::keyClick(popup, Qt::Key_Return);
        });
        poll->start(10);
    }
    // A right click whose menu the test answers.
    TShownMenu RightClickAnswered(CGeneralListCtrl& list, int row, int command = 0)
    {
        // The timer writes into this local by reference, so the wait must finish before it is
        // returned. Its 2000 ms leave ample room for the 200 ms spent looking for a menu.
        TShownMenu menu;
        AnswerMenu(menu, command);
        RightClick(list, row);
        EXPECT_TRUE(QTest::qWaitFor([&menu] { return menu.done; }, 2000));
        return menu;
    }
    // The command's runs by the document, with whether the step lock was free then.
    void RecordCommand(unsigned id)
    {
        // Takes the place of the document's own handler for the command, so no dialog opens. The
        // lock is sampled inside the handler, because once the wait in the test is over its state
        // would no longer tell how the command ran.
        document->SetCommandHandler(id, {[this](unsigned ran) {
                                             commandsRun.push_back(static_cast<int>(ran));
                                             lockFreeWhenRun =
                                                 trv::GetStepCriticalSection().GetSections() == 0;
                                         },
                                         {}});
    }

    // Members are destroyed from the bottom up: the panel, then the document, then the fakes and
    // views they point to. Moving `views` or `editors` below them would leave dangling pointers at
    // the end of a test.
    CRunFixture fixture;
    PanelViews views;
    FakeEditors editors;
    FakeTripInformation tripInformation;
    std::unique_ptr<CTrevantorDoc> document;
    std::unique_ptr<CDlgInfo> panel;
    std::vector<int> commandsRun;
    bool lockFreeWhenRun = false;
};

} // namespace

TEST_F(InfoPanelCommandsTest, RowsWithoutAPairOrAnOrderShowNoMenuAndLeaveTheSearchFree)
{
    Start();
    ASSERT_GE(ClickPairWithTrips(), 0);
    const int pairs = PairCount();
    // The orders list's row first: the trucks list's rows show other orders.
    const struct
    {
        // The rows are worked out once, while the table is built and before any click. The totals
        // row can use `pairs` as its row number directly, since the unsorted list puts it right
        // after the pairs.
        const char* what;
        bool trucksList;
        int row;
    } cases[] = {
        {"a night's sleep", false, StopOfKind(STOP_SLEEPING, -1)},
        {"deactivated orders", true, RowOfData(pairs + 1)},
        {"not located orders", true, RowOfData(pairs + 3)},
        {"global totals", true, pairs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GE(c.row, 0);
        // No menu is expected, so each case spends the full 200 ms of looking. The lock count is
        // checked after each one, because a lock left behind by one row would keep the search from
        // stepping and blur the cases that follow.
        const TShownMenu menu = RightClickAnswered(c.trucksList ? Trucks() : Orders(), c.row);
        EXPECT_FALSE(menu.shown);
        EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 0);
    }
}

TEST_F(InfoPanelCommandsTest, WhileAMenuIsOpenTheSearchWaitsAndTheChoiceRunsAfterItClosed)
{
    Start(true);
    CTrevantorEngine& engine = *document->Engine();
    const int pair = ClickPairWithTrips();
    ASSERT_GE(pair, 0);
    RecordCommand(ID_SHOW_ROUTE);
    // Both start at -1 and would compare equal if the menu never opened, so `menu.shown` has to be
    // asserted before the two are compared.
    int before = -1;
    int after = -1;
    TShownMenu menu;
    AnswerMenu(menu, ID_SHOW_ROUTE, [&] {
        // A generation under way when the lock was asked for has ended by now.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        before = engine.GetGeneration();
        // The sleep blocks this thread but not the search's own, so a search that was not held
        // back would have 300 ms to raise the generation number.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        after = engine.GetGeneration();
    });
    RightClick(Trucks(), RowOfData(pair));
    ASSERT_TRUE(QTest::qWaitFor([&menu] { return menu.done; }, 2000));
    ASSERT_TRUE(menu.shown);
    EXPECT_TRUE(menu.lockHeld);
    EXPECT_EQ(after, before);
    // Posted, not run from inside the menu.
    EXPECT_TRUE(commandsRun.empty());
    // Waiting runs the event loop, which is what delivers the posted command.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !commandsRun.empty(); }, 2000));
    EXPECT_EQ(commandsRun, std::vector<int>{ID_SHOW_ROUTE});
    EXPECT_TRUE(lockFreeWhenRun);
    // The search goes on once the menu has gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return engine.GetGeneration() > after; }, 5000));
}

TEST_F(InfoPanelCommandsTest, TheListsMenusAreTheOnesTheWebServiceIsGiven)
{
    UserParameters().LoadingProblem = 0;
    Start();
    const int pair = ClickPairWithTrips();
    ASSERT_GE(pair, 0);
    const int depot = OrdersRowOfKind(STOP_DEPOT);
    ASSERT_GE(depot, 0);
    // Two order rows one after the other.
    const std::vector<int>& orders = panel->OrdersRows().orders;
    // Takes the first row that holds an order and is followed by another one. `row + 1` stays
    // inside the list, and with an empty or single-row list the loop does not run, so the
    // assertion below fails instead of a read past the end.
    int delivery = -1;
    for (int row = 0; row + 1 < static_cast<int>(orders.size()) && delivery < 0; ++row)
        if (panel->GetOrderOfRow(row) >= 0 && panel->GetOrderOfRow(row + 1) >= 0)
            delivery = row;
    ASSERT_GE(delivery, 0);
    // Copied as numbers, because `orders` refers to the panel's own vector and would show other
    // values after a refill.
    const int order = orders[delivery];
    const int next = orders[delivery + 1];

    // The trip's menu on its depot row.
    const TShownMenu trip = RightClickAnswered(Orders(), depot);
    ASSERT_TRUE(trip.shown);
    EXPECT_EQ(trip.commands.front(), ID_ASSIGN_TRIP);

    // Two orders selected: the plural texts, and the panel keeps them for the commands.
    Click(Orders(), delivery);
    Click(Orders(), delivery + 1, Qt::ControlModifier);
    TShownMenu several;
    AnswerMenu(several, 0);
    // The menu request is sent alone, without the right click that `RightClick` makes first, so
    // the two left clicks are all that shapes the selection.
    const QPoint at = CellCentre(Orders(), delivery);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, Orders().viewport()->mapToGlobal(at));
    QApplication::sendEvent(Orders().viewport(), &event);
    ASSERT_TRUE(QTest::qWaitFor([&several] { return several.done; }, 2000));
    ASSERT_TRUE(several.shown);
    EXPECT_TRUE(several.lockHeld);
    EXPECT_EQ(several.texts.front(), "ActivateOrders");
    EXPECT_EQ(panel->MultipleSelection(), (std::vector<int>{order, next}));

    // Then one order: its own texts again, the earlier selection forgotten.
    Click(Orders(), delivery);
    const TShownMenu one = RightClickAnswered(Orders(), delivery);
    ASSERT_TRUE(one.shown);
    EXPECT_EQ(one.texts.front(), "ActivateOrder");
    EXPECT_TRUE(panel->MultipleSelection().empty());
    EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 0);

    // The copy the web service answers with holds the same commands and texts.
    TMenu served = panel->LoadOrdersPopupMenu();
    // The menu is loaded whole and then arranged for the same order and pair as the one shown on
    // the screen; without the second step the two lists of commands need not agree.
    panel->ArrangeOrdersPopupMenu(served, false, order, -1, pair);
    TShownMenu copy;
    // The same filter as in `AnswerMenu`, top-level items that are neither separators nor
    // submenus. If one of them changes, the other has to follow or the comparison breaks.
    for (const TMenuItem& item : served.items)
        if (!item.separator && item.items.empty()) {
            copy.commands.push_back(item.id);
            copy.texts.push_back(item.text);
        }
    EXPECT_EQ(copy.commands, one.commands);
    EXPECT_EQ(copy.texts, one.texts);

    // And the trucks menu of the pair's row.
    const TShownMenu trucks = RightClickAnswered(Trucks(), RowOfData(pair));
    ASSERT_TRUE(trucks.shown);
    TShownMenu trucksCopy;
    for (const TMenuItem& item : panel->LoadTrucksPopupMenu(pair).items)
        if (!item.separator && item.items.empty()) {
            trucksCopy.commands.push_back(item.id);
            trucksCopy.texts.push_back(item.text);
        }
    EXPECT_EQ(trucksCopy.commands, trucks.commands);
    EXPECT_EQ(trucksCopy.texts, trucks.texts);
}

TEST_F(InfoPanelCommandsTest, TheHeaderMenuOpensTheColumnSettingsOfItsOwnList)
{
    Start();
    RecordCommand(ID_SEL_COLUMNS_TRUCKS);
    for (bool trucks : {true, false}) {
        SCOPED_TRACE(trucks);
        commandsRun.clear();
        TShownMenu menu;
        // Both headers offer the same item, `ID_SEL_COLUMNS`. What tells the lists apart is the id
        // the handler is called with, which is why the handler records the id it receives.
        AnswerMenu(menu, ID_SEL_COLUMNS);
        RightClickHeader(trucks ? Trucks() : Orders());
        ASSERT_TRUE(QTest::qWaitFor([&menu] { return menu.done; }, 2000));
        ASSERT_TRUE(menu.shown);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !commandsRun.empty(); }, 2000));
        EXPECT_EQ(commandsRun,
                  std::vector<int>{trucks ? ID_SEL_COLUMNS_TRUCKS : ID_SEL_COLUMNS_ORDERS});
    }
}

TEST_F(InfoPanelCommandsTest, DoubleClicksOpenTheEditorOfTheRow)
{
    Start();
    const int pair = ClickPairWithTrips();
    ASSERT_GE(pair, 0);
    const int delivery = OrdersRowOfKind(STOP_DELIVERY);
    ASSERT_GE(delivery, 0);
    const int order = panel->OrdersRows().orders[delivery];
    // The caption of column 1 is read next and the order case double-clicks that column: the order
    // editor is told the header of the cell that was hit.
    ASSERT_GE(Orders().GetColumnCount(), 2);
    const std::string header = Orders().GetColumnCaption(1);

    // The loading row needs a warehouse to open. One is added so that index 0 exists, and the
    // order is pointed at it, which gives the expected "warehouse 0".
    ModelContext().wareHouses.AddWareHouse();
    ModelContext().orders[order]->plan.warehouseIndex = 0;
    const int loading = StopOfKind(STOP_LOAD, order);
    // `StopOfKind` overwrites the last delivery and `delivery` is the first, so they coincide when
    // the trip has a single delivery. The order case would then hit a loading row.
    ASSERT_NE(loading, delivery);
    const struct
    {
        // The order of the cases matters. The pair is already selected, so double-clicking it
        // keeps the orders rows, while the totals row comes last because selecting it can replace
        // them.
        const char* what;
        bool trucksList;
        int row;
        int column;
        int loadingProblem;
        std::string opened;
    } cases[] = {
        {"a pair", true, RowOfData(pair), 0, 0, "truck " + std::to_string(pair)},
        {"an order's cell", false, delivery, 1, 0, "order " + std::to_string(order) + " " + header},
        {"a loading row", false, loading, 0, 3, "warehouse 0"},
        {"a loading row while loading is not planned", false, loading, 0, 0, ""},
        {"the totals row", true, PairCount(), 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GE(c.row, 0);
        editors.opened.clear();
        UserParameters().LoadingProblem = c.loadingProblem;
        CGeneralListCtrl& list = c.trucksList ? Trucks() : Orders();
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier,
                           CellCentre(list, c.row, c.column));
        // An empty `opened` means that no editor may open, so it is turned into an empty vector
        // and not into a vector holding one empty string.
        EXPECT_EQ(editors.opened,
                  c.opened.empty() ? std::vector<std::string>{} : std::vector{c.opened});
    }
    EXPECT_EQ(document->GetTimerBusyCount(), 0);
}

TEST_F(InfoPanelCommandsTest, ANewPairRefillsTheOrdersListAndItsTripGoesToTheTripInformation)
{
    Start();
    // Filling the panel may already have activated a category. Clearing here makes the check below
    // speak of the click alone.
    views.categories.clear();
    const int pair = ClickPairWithTrips();
    ASSERT_GE(pair, 0);
    EXPECT_EQ(panel->CurrentLorry(), pair);
    EXPECT_TRUE(panel->OrdersListReady());
    ASSERT_FALSE(views.categories.empty());
    EXPECT_EQ(views.categories.back(), "Resources");

    const int delivery = OrdersRowOfKind(STOP_DELIVERY);
    ASSERT_GE(delivery, 0);
    tripInformation.shown.clear();
    Click(Orders(), delivery);
    ASSERT_FALSE(tripInformation.shown.empty());
    EXPECT_EQ(tripInformation.shown.back(),
              std::make_pair(pair, panel->OrdersRows().tripPositions[delivery]));
    EXPECT_EQ(views.categories.back(), "Services");

    // A refill selects the same pair again: no new choice, the category stays.
    views.categories.clear();
    ASSERT_EQ(panel->FillData("InfoPanelCommandsTest"), 1);
    EXPECT_TRUE(views.categories.empty());
    EXPECT_EQ(panel->CurrentLorry(), pair);
}

TEST_F(InfoPanelCommandsTest, TheSelectionQueriesReadTheSelectedRows)
{
    Start();
    const int pair = ClickPairWithTrips();
    ASSERT_GE(pair, 0);
    const int depot = OrdersRowOfKind(STOP_DEPOT);
    const int first = OrdersRowOfKind(STOP_DELIVERY);
    // The table below relies on this layout: the depot, its first order in the next row and a
    // second order after that.
    ASSERT_EQ(first, depot + 1);
    ASSERT_EQ(panel->OrdersRows().kinds[first + 1], STOP_DELIVERY);
    const std::vector<int>& orders = panel->OrdersRows().orders;
    const int a = orders[first];
    const int b = orders[first + 1];
    // Written straight into the order after the panel was filled, so the queries must look at the
    // order as it is now. It makes `b` the order that cannot be moved.
    ModelContext().orders[b]->plan.realTimeServed = 1;
    const struct
    {
        // `order` is the selected order when there is exactly one, and -1 for none or several: the
        // depot gives -1 with an empty list, both orders give -1 with {a, b}. Without any order
        // the selection counts as movable, while one served order is enough to make a pair of them
        // immovable.
        const char* what;
        std::vector<int> rows;
        int order;
        std::vector<int> selected;
        bool warehouseRow;
        int previous;
        bool movable;
    } cases[] = {
        {"the trip's depot", {depot}, -1, {}, true, -1, true},
        {"the trip's first order", {first}, a, {a}, false, -1, true},
        {"a served order after it", {first + 1}, b, {b}, false, a, false},
        {"both", {first, first + 1}, -1, {a, b}, false, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Click(Orders(), c.rows.front());
        for (size_t more = 1; more < c.rows.size(); ++more)
            Click(Orders(), c.rows[more], Qt::ControlModifier);
        std::vector<int> selected;
        EXPECT_EQ(panel->GetSelectedOrders(selected), c.order);
        EXPECT_EQ(selected, c.selected);
        // -2 is a value no row yields, so a query that leaves its outputs untouched is caught; -1
        // could pass for a real answer.
        int trip = -2;
        int focusedPair = -2;
        EXPECT_EQ(panel->GetFocusedOrderRow(trip, focusedPair), c.warehouseRow);
        EXPECT_EQ(trip, panel->OrdersRows().tripPositions[c.rows.front()]);
        EXPECT_EQ(focusedPair, pair);
        EXPECT_EQ(panel->GetPreviousToSelectedOrder(), c.previous);
        EXPECT_EQ(panel->SelectedOrdersAreMovable(), c.movable);
    }
}

TEST_F(InfoPanelCommandsTest, SelectionChangesMarkTheOrderAndFitTheMapToTheNewSelection)
{
    for (COrder* order : ModelContext().orders)
        order->customer.location.name = "CUSTOMER " + order->customer.location.city;
    Start();
    const int pair = ClickPairWithTrips();
    ASSERT_GE(pair, 0);
    const int depot = OrdersRowOfKind(STOP_DEPOT);
    const int delivery = OrdersRowOfKind(STOP_DELIVERY);
    ASSERT_GE(depot, 0);
    ASSERT_GE(delivery, 0);
    ASSERT_EQ(panel->OrdersRows().kinds[delivery + 1], STOP_DELIVERY);
    COrder& order = *ModelContext().orders[panel->OrdersRows().orders[delivery]];
    const std::string at = RecordingMapMarks::Point(order.customer.location.coordinates.longitude,
                                                    order.customer.location.coordinates.latitude);
    const std::vector<std::string> onCustomer{"mark " + at + " " + order.customer.location.name,
                                              "centre " + at};

    // The row's customer is that of the order's second line; the first line's differs.
    int nameColumn = -1;
    for (int column = 0; column < Orders().GetColumnCount(); ++column)
        if (Orders().GetColumnCaption(column) == Translate("Name"))
            nameColumn = column;
    ASSERT_GE(nameColumn, 0);
    // Read before the lines are added, since the second line must carry exactly the name that the
    // row shows.
    const std::string rowCustomer = Orders().GetItemText(delivery, nameColumn);
    ASSERT_FALSE(rowCustomer.empty());
    for (const char* name : {"ANOTHER CUSTOMER", rowCustomer.c_str()}) {
        auto line = std::make_unique<COrderLine>();
        line->customer.location.name = name;
        // The longitude grows with the number of lines, so the two lines lie apart. For an order
        // that had none they get 3.0 and 4.0; afterwards the size is 2 and `atLine` is 3.0 + 2 - 1
        // = 4.0, the line named as the row.
        line->customer.location.coordinates.longitude = 3.0 + order.lines.GetSize();
        line->customer.location.coordinates.latitude = 41.0;
        order.lines.Add(line.release());
    }
    const std::string atLine = RecordingMapMarks::Point(3.0 + order.lines.GetSize() - 1, 41.0);
    const std::vector<std::string> onLine{"mark " + atLine + " " + rowCustomer, "centre " + atLine};

    const int otherPair = pair == 0 ? 1 : 0;
    const struct
    {
        const char* what;
        bool trucksList;
        int row;
        // On the orders list only mode 4 fits the map to the click; on the trucks list modes 2 and
        // 4 do, and mode 1 does not. The trucks cases switch between the two pairs, so that each
        // click is a real change, and they come last because they refill the orders list.
        int mapMode;
        int customerInLines;
        std::vector<std::string> marks; // checked on the orders list only
        bool fitted;
    } cases[] = {
        {"an order row", false, delivery, 1, 0, onCustomer, false},
        {"an order row showing one trip", false, delivery, 4, 0, onCustomer, true},
        {"a line's customer named by the row", false, delivery, 1, 1, onLine, false},
        {"an order no line of which the row names", false, delivery + 1, 1, 1, {"none"}, false},
        {"a row without an order", false, depot, 4, 0, {"none"}, true},
        {"another pair on the whole plan", true, RowOfData(otherPair), 1, 0, {}, false},
        {"another pair shown alone", true, RowOfData(pair), 2, 0, {}, true},
        {"another pair with one trip shown", true, RowOfData(otherPair), 4, 0, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GE(c.row, 0);
        // Each click on the orders list is a new selection.
        Orders().clearSelection();
        // The records are reset after the selection is cleared, since clearing it is a selection
        // change too and could leave marks of its own.
        views.mapMode = c.mapMode;
        views.keepExtentResets = 0;
        views.marks.calls.clear();
        UserParameters().CustomerInOrderLines = c.customerInLines;
        Click(c.trucksList ? Trucks() : Orders(), c.row);
        if (!c.trucksList) {
            EXPECT_EQ(views.marks.calls, c.marks);
        }
        EXPECT_EQ(views.keepExtentResets > 0, c.fitted);
    }
}
