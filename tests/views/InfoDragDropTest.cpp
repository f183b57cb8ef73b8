// Dragging an order in the info panel, driven offscreen: the payload the drag carries, the
// cursor over the trucks list, and what a drop on either list writes into the orders or refuses,
// with a search paused and with one running. The steps of a drop have their own table
// (DropStepsTest); here the widgets, the plan and the orders meet.

#include "KLV/CriticalSection.h"
#include "KLV/Trace.h"
#include "MapOnlyViews.h"
#include "RunFixture.h"
#include "ViewsFixture.h"
#include "controls/GeneralListCtrl.h"
#include "document/IncumbentTrips.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Rejections.h"
#include "model/Resources.h"
#include "model/Trip.h"
#include "model/TruckTrips.h"
#include "optimiser/PlanState.h"
#include "optimiser/TrevantorEngine.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"
#include "platform/UserPrompt.h"
#include "views/DlgInfo.h"
#include "views/DragPayload.h"
#include "views/PlanDialogForms.h"

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <functional>
#include <span>
#include <sstream>

namespace {

constexpr std::int64_t kTicksPerMs = 10'000;

std::unique_ptr<QMimeData> MimeOf(const QByteArray& bytes)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(kDragFormat, bytes);
    return data;
}

std::unique_ptr<QMimeData> PayloadMime(const TDragPayload& payload)
{
    const auto bytes = EncodeDragPayload(payload);
    return MimeOf(QByteArray(reinterpret_cast<const char*>(bytes.data()), 12));
}

TDragPayload PayloadOf(const QMimeData& data)
{
    const QByteArray bytes = data.data(kDragFormat);
    const auto decoded = DecodeDragPayload(std::span<const std::byte>(
        reinterpret_cast<const std::byte*>(bytes.constData()), static_cast<size_t>(bytes.size())));
    return decoded.value_or(TDragPayload{});
}

struct TDragResult
{
    bool entered = false;
    bool moveAccepted = false;
    Qt::DropAction moveAction = Qt::IgnoreAction;
    bool dropped = false;
};

// A drag's enter and move over the list's viewport at `at`, then the drop when asked, as the
// drag loop sends them.
TDragResult Drag(CGeneralListCtrl& list, QPoint at, const QMimeData& data, bool drop,
                 Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    QWidget* viewport = list.viewport();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    TDragResult result;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(viewport, &enter);
    result.entered = enter.isAccepted();
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(viewport, &move);
    result.moveAccepted = move.isAccepted();
    result.moveAction = move.dropAction();
    if (!drop) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(viewport, &leave);
        return result;
    }
    QDropEvent dropped(QPointF(at), offered, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(viewport, &dropped);
    result.dropped = dropped.isAccepted();
    return result;
}

QPoint RowPoint(const CGeneralListCtrl& list, int row)
{
    return list.GetCellRect(row, 0).center();
}

struct TFix
{
    int assigned = 0;
    int pair = -1;
    int trip = -1;
    int subtrip = -1;
    std::string truck;
    bool operator==(const TFix&) const = default;
};

TFix FixOf(int order)
{
    const COrder& o = OrderAt(order);
    return {o.plan.assigned, o.plan.assignedPairRow, o.plan.assignedTrip, o.plan.assignedSubtrip,
            o.Text(ASSIGNED_TRUCK)};
}

std::vector<TFix> AllFixes()
{
    std::vector<TFix> fixes;
    for (int order = 0; order < ModelContext().orders.GetSize(); ++order)
        fixes.push_back(FixOf(order));
    return fixes;
}

bool IsOrderStop(int kind)
{
    return kind == 4 || kind == 5 || kind == 14 || kind == 15;
}

// The windows of a main window that has only the info panel.
class DragPanelViews : public MapOnlyViews
{
  public:
    bool InfoPanelExists() const override { return panel != nullptr; }
    bool FillInfoPanel(const char* caller) override
    {
        ++fills;
        return panel->FillData(caller) != 0;
    }

    CDlgInfo* panel = nullptr;
    int fills = 0;
};

// Six pairs and 24 orders under a search; the panel's clock is the test's.
class InfoDragDropTest : public ViewsTest
{
  protected:
    InfoDragDropTest()
    {
        RegisterPlanDialogForms();
        ResetTrevantorVariables();
        WriteConfig("[Algoritmo Genetico]\nPoblacion=12\nCalculosPorGeneracion=6\nPrioridad=0\n"
                    "[Enviroment options]\nShow Rejected=NO\n[LOG]\nLevel=1\n");
        trv::ResetTrace();
        fixture.BuildRandom(24, 3);
        fixture.PlaceOnMap();
        UserParameters().EuclideanInEffect = 1;
        document = std::make_unique<CTrevantorDoc>(nullptr);
        document->SetAskUser(false);
        document->SetViews(&views);
    }
    ~InfoDragDropTest() override
    {
        views.panel = nullptr;
        panel.reset();
        if (document->Engine() != nullptr)
            document->StopStop();
        document.reset();
        ResetTrevantorVariables();
        trv::ResetTrace();
    }

    // The search started with the orders shared by the first two pairs, paused unless `running`,
    // and the panel showing its plan.
    void Start(bool running)
    {
        document->OnPlay();
        ASSERT_NE(document->Engine(), nullptr);
        QTest::qWait(50);
        document->OnPlay();
        ImposeTwoPairs();
        if (running)
            document->OnPlay();
        panel = std::make_unique<CDlgInfo>(document.get());
        ASSERT_TRUE(panel->Create());
        panel->resize(600, 900);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        panel->SetDragClock([this] { return now; });
        views.panel = panel.get();
        ASSERT_EQ(panel->FillData("InfoDragDropTest"), 1);
    }

    int PairCount() const { return Resources().pairs.GetSize(); }

    // Every order free again, and the search's items with them.
    void UnfixAll()
    {
        const CStepLock step("InfoDragDropTest");
        for (COrder* order : ModelContext().orders) {
            order->plan.assigned = 0;
            order->plan.assignedTrip = 0;
            order->plan.assignedSubtrip = 0;
        }
        document->Engine()->ReconstruyeElementos();
    }

    // The incumbent and gene 0 become: the first pair's separator, half the orders, the second
    // pair's separator, the other half, the remaining separators.
    void ImposeTwoPairs()
    {
        using Items = std::vector<unsigned short>;
        CTrevantorEngine& engine = *document->Engine();
        const CStepLock step("InfoDragDropTest");
        Items separators, orders;
        {
            const std::lock_guard<std::recursive_mutex> readers(engine.GetReadersLock());
            const TGen& incumbent = *engine.Incumbente("InfoDragDropTest", false, false);
            for (int k = 0; k < incumbent.GetLength(); ++k) {
                const unsigned short item = incumbent.GetItems()[k];
                (item < PairCount() ? separators : orders).push_back(item);
            }
        }
        std::sort(separators.begin(), separators.end());
        std::sort(orders.begin(), orders.end());
        ASSERT_GE(separators.size(), 2u);
        Items items{separators[0]};
        const auto half = orders.begin() + static_cast<std::ptrdiff_t>(orders.size() / 2);
        items.insert(items.end(), orders.begin(), half);
        items.push_back(separators[1]);
        items.insert(items.end(), half, orders.end());
        items.insert(items.end(), separators.begin() + 2, separators.end());
        ASSERT_TRUE(engine.ImponeGen(items.data(), static_cast<int>(items.size())));
        // Taken up to date first, so that no better gene replaces it at the panel's next read.
        const std::lock_guard<std::recursive_mutex> readers(engine.GetReadersLock());
        engine.Incumbente("InfoDragDropTest", false, true)
            ->SetItems(items.data(), static_cast<int>(items.size()));
    }

    // Selects the pair's row in the trucks list and lists its trips; its row.
    int ShowPair(int pair)
    {
        CGeneralListCtrl& trucks = *panel->TrucksList();
        for (int row = 0; row < trucks.GetItemCount(); ++row)
            if (trucks.GetRowData(row) == pair) {
                trucks.SelectOnlyRow(row);
                panel->FillOrdersOfSelection();
                return row;
            }
        return -1;
    }

    // The first row of the shown pair that serves an order of the plan; -1 when none.
    int FirstOrderRow(int skip = 0) const
    {
        const info_rows::TOrdersRows& rows = panel->OrdersRows();
        for (int row = 0; row < static_cast<int>(rows.orders.size()); ++row)
            if (IsOrderStop(rows.kinds[row]) && rows.orders[row] >= 0 && skip-- == 0)
                return row;
        return -1;
    }

    // Two pairs that serve orders: the order dragged from the first and the second's row.
    struct TPairs
    {
        int source = -1;
        int order = -1;
        int trip = -1;
        int target = -1;
    };
    TPairs TwoServingPairs()
    {
        TPairs found;
        for (int pair = 0; pair < PairCount() && found.target < 0; ++pair) {
            ShowPair(pair);
            const int row = FirstOrderRow();
            if (row < 0)
                continue;
            if (found.source < 0) {
                found.source = pair;
                found.order = panel->OrdersRows().orders[row];
                found.trip = panel->OrdersRows().tripPositions[row];
            } else {
                found.target = pair;
            }
        }
        return found;
    }

    // The drag as the panel starts it: the source pair shown and the order's row selected.
    std::unique_ptr<QMimeData> BeginDrag(int pair, int order)
    {
        ShowPair(pair);
        const std::vector<int>& orders = panel->OrdersRows().orders;
        const auto found = std::find(orders.begin(), orders.end(), order);
        if (found == orders.end())
            return nullptr;
        panel->OrdersList()->SelectOnlyRow(static_cast<int>(found - orders.begin()));
        return panel->BeginOrderDrag();
    }

    CRunFixture fixture;
    DragPanelViews views;
    std::unique_ptr<CTrevantorDoc> document;
    std::unique_ptr<CDlgInfo> panel;
    std::int64_t now = 1'000'000;
};

} // namespace

TEST_F(InfoDragDropTest, TheDragCarriesTheRowsOrderPairAndTripOnlyForAnOrderOfAPair)
{
    Start(false);
    const TPairs pairs = TwoServingPairs();
    ASSERT_GE(pairs.target, 0);
    const auto data = BeginDrag(pairs.source, pairs.order);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->formats(), QStringList{"Trevantor"});
    EXPECT_EQ(data->data(kDragFormat).size(), 12);
    EXPECT_EQ(PayloadOf(*data), (TDragPayload{pairs.order, pairs.source, pairs.trip}));
    EXPECT_EQ(panel->DragStartTicks(), now);

    struct Case
    {
        const char* name;
        std::function<void()> select;
    };
    CGeneralListCtrl& trucks = *panel->TrucksList();
    CGeneralListCtrl& orders = *panel->OrdersList();
    const Case none[] = {
        {"a row without order (the trip's start)",
         [&] {
             ShowPair(pairs.source);
             orders.SelectOnlyRow(0);
         }},
        {"no row selected",
         [&] {
             ShowPair(pairs.source);
             orders.clearSelection();
         }},
        {"an order outside the plan",
         [&] {
             for (int row = 0; row < trucks.GetItemCount(); ++row)
                 if (trucks.GetRowData(row) == PairCount() + 2)
                     trucks.SelectOnlyRow(row);
             panel->FillOrdersOfSelection();
             orders.SelectOnlyRow(0);
         }},
    };
    OptimiserPlanState().unassignedOrders = {pairs.order};
    for (const Case& c : none) {
        SCOPED_TRACE(c.name);
        c.select();
        EXPECT_EQ(panel->BeginOrderDrag(), nullptr);
    }
}

TEST_F(InfoDragDropTest, RefusedDropsChangeNothingAndSayWhyWhereThePlannerShouldKnow)
{
    Start(false);
    const TPairs pairs = TwoServingPairs();
    ASSERT_GE(pairs.target, 0);
    const TDragPayload valid{pairs.order, pairs.source, pairs.trip};
    COrder& order = OrderAt(pairs.order);

    struct Case
    {
        const char* name;
        bool alsoOnAPair; // dropped on the orders list, then on the target's row of the trucks list
        std::function<std::unique_ptr<QMimeData>()> data;
        std::function<void()> before; // undone by `after`
        std::function<void()> after;
        std::string prompt; // the message or question asked, if any
    };
    const auto nothing = [] {};
    const auto validData = [&] { return PayloadMime(valid); };
    std::unique_ptr<CStepLock> menu;
    const std::vector<Case> cases = {
        {"too soon after the drag started", false,
         [&] {
             auto data = BeginDrag(pairs.source, pairs.order);
             now += 200 * kTicksPerMs - 1;
             return data;
         },
         nothing, nothing, ""},
        {"a short payload", true,
         [&] { return MimeOf(QByteArray(PayloadMime(valid)->data(kDragFormat).left(8))); }, nothing,
         nothing, ""},
        {"an order outside the list", false,
         [&] {
             return PayloadMime({ModelContext().orders.GetSize(), pairs.source, 0});
         },
         nothing, nothing, ""},
        {"a trip the pair does not have", false,
         [&] {
             return PayloadMime({pairs.order, pairs.source, 99});
         },
         nothing, nothing, ""},
        {"the panel's menu holds the step lock", false, validData,
         [&] { menu = std::make_unique<CStepLock>("CDlgInfo::OnRclickOrdersInfo"); },
         [&] { menu.reset(); }, ""},
        {"dragging switched off", true, validData, [] { UserParameters().EnableDragDrop = 0; },
         [] { UserParameters().EnableDragDrop = 1; }, ""},
        {"served already", true, validData, [&] { order.plan.realTimeServed = 1; },
         [&] { order.plan.realTimeServed = 0; }, "NotPossibleToAssignRealServedOrder"},
        {"loaded on another truck", true, validData,
         [&] {
             order.plan.realTimeLoaded = 1;
             order.EditText(ASSIGNED_TRUCK) = "ELSEWHERE";
         },
         [&] {
             order.plan.realTimeLoaded = 0;
             order.EditText(ASSIGNED_TRUCK).clear();
         },
         "NotPossibleToAssignRealLoadedOrder"},
        {"rejected by the pair, and the planner says No", false, validData,
         [&] { ModelContext().rejectionModel.SetUserRejection(pairs.order, pairs.target, true); },
         [&] { ModelContext().rejectionModel.SetUserRejection(pairs.order, pairs.target, false); },
         "NoPossibleReason"},
    };
    for (const Case& c : cases)
        for (const bool onTrucks : {false, true}) {
            if (onTrucks && !c.alsoOnAPair)
                continue;
            SCOPED_TRACE(std::string(c.name) + (onTrucks ? ", onto a pair" : ""));
            std::unique_ptr<QMimeData> data = c.data();
            ShowPair(pairs.target);
            const std::vector<TFix> before = AllFixes();
            c.before();
            trv::RecordingUserPrompt prompt;
            prompt.questionAnswers = {trv::PromptAnswer::No};
            CGeneralListCtrl& list = onTrucks ? *panel->TrucksList() : *panel->OrdersList();
            const int row = onTrucks ? ShowPair(pairs.target) : FirstOrderRow();
            const TDragResult result = Drag(list, RowPoint(list, row), *data, true);
            c.after();
            now += 1000 * kTicksPerMs;
            EXPECT_EQ(AllFixes(), before);
            if (c.prompt.empty()) {
                EXPECT_FALSE(result.dropped);
                EXPECT_TRUE(prompt.calls.empty());
            } else {
                ASSERT_EQ(prompt.calls.size(), 1u);
                EXPECT_EQ(prompt.calls[0].key, c.prompt);
            }
        }
    EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 0);

    // The refusal under the panel's own lock is traced.
    trv::FlushTrace();
    std::ifstream log(trv::GetTraceLogPath());
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("Drop refused: this thread holds the step lock"), std::string::npos);
}

TEST_F(InfoDragDropTest, OverTheTrucksListThePairsRowDecidesTheCursorAndRefillsOnlyWhenItChanges)
{
    Start(false);
    const TPairs pairs = TwoServingPairs();
    ASSERT_GE(pairs.target, 0);
    const auto data = PayloadMime({pairs.order, pairs.source, pairs.trip});
    CGeneralListCtrl& trucks = *panel->TrucksList();
    // Fixed to its own pair: every other pair with a driver rejects it for that alone.
    OrderAt(pairs.order).plan.assignedDriverRow = pairs.source;
    CRejections& rejections = ModelContext().rejectionModel;
    ASSERT_EQ(rejections.ComputeRejectionMask(pairs.order, pairs.target, false, true, true, 0),
              REJECT_ASSIGNED_OTHER);
    int refills = 0;
    QObject::connect(panel.get(), &CDlgInfo::OrdersListFilled, [&] { ++refills; });

    const int pairs_ = PairCount();
    const auto rowOf = [&](int data) {
        for (int row = 0; row < trucks.GetItemCount(); ++row)
            if (trucks.GetRowData(row) == data)
                return row;
        return -1;
    };
    struct Case
    {
        const char* name;
        int rowData;
        bool userRejected;
        Qt::KeyboardModifiers keys;
        bool accepted;
        Qt::DropAction action;
    };
    const Case cases[] = {
        {"assigned elsewhere only", pairs.target, false, Qt::NoModifier, true, Qt::MoveAction},
        {"rejected by the planner", pairs.target, true, Qt::NoModifier, false, Qt::IgnoreAction},
        {"rejected, with Ctrl", pairs.target, true, Qt::ControlModifier, true, Qt::CopyAction},
        // Placed where an unsorted list's first row past the pairs would be, but no pair.
        {"the totals row", -1, false, Qt::NoModifier, false, Qt::IgnoreAction},
        {"a list outside the plan", pairs_ + 1, false, Qt::NoModifier, false, Qt::IgnoreAction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rejections.SetUserRejection(pairs.order, pairs.target, c.userRejected);
        const int row = rowOf(c.rowData);
        ASSERT_GE(row, 0);
        const TDragResult result = Drag(trucks, RowPoint(trucks, row), *data, false, c.keys);
        EXPECT_TRUE(result.entered);
        EXPECT_EQ(result.moveAccepted, c.accepted);
        EXPECT_EQ(result.moveAction, c.action);
    }
    rejections.SetUserRejection(pairs.order, pairs.target, false);

    // One refill per pair hovered, however long the drag stays on it.
    refills = 0;
    QWidget* viewport = trucks.viewport();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(RowPoint(trucks, rowOf(pairs.source)), offered, data.get(),
                          Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    for (int pair : {pairs.source, pairs.source, pairs.target, pairs.target, pairs.target}) {
        QDragMoveEvent move(RowPoint(trucks, rowOf(pair)), offered, data.get(), Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    EXPECT_EQ(refills, 2);
    EXPECT_EQ(panel->CurrentLorry(), pairs.target);

    // The totals row refuses the drop; a pair's row takes the order.
    const std::vector<TFix> before = AllFixes();
    EXPECT_FALSE(Drag(trucks, RowPoint(trucks, rowOf(-1)), *data, true).dropped);
    EXPECT_EQ(AllFixes(), before);
    EXPECT_TRUE(Drag(trucks, RowPoint(trucks, rowOf(pairs.target)), *data, true).dropped);
    const TFix fix = FixOf(pairs.order);
    EXPECT_EQ(fix.pair, pairs.target);
    EXPECT_EQ(fix.truck, Resources().pairs[pairs.target]->GetTruckCode());
    EXPECT_EQ(fix.trip, 0) << "a pair, not a place: the search places it";
    EXPECT_EQ(trv::GetStepCriticalSection().GetSections(), 0);
}

// Where an order dropped on the orders list lands: at the row under the cursor, or where the
// list does not show every stop (a fictitious pair), at the selected row's order.
TEST_F(InfoDragDropTest, ADropFixesTheOrderAtTheRowsPlaceAndMakesRoomBehindIt)
{
    Start(false);
    CGeneralListCtrl& list = *panel->OrdersList();
    struct Case
    {
        const char* name;
        bool fictitious;
        bool belowTheRows;
        bool servedOnTheWay; // the target pair's first order was served already, on trip 7
    };
    const Case cases[] = {
        {"onto an order's row", false, false, false},
        {"below the last row", false, true, false},
        {"below the rows of a fictitious pair, its second order selected", true, true, false},
        {"onto an order's row behind a served order", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a plan without fixes: the orders an earlier case fixed would
        // lead the target pair's trips.
        UnfixAll();
        // A better gene found since has taken the incumbent's place: the two pairs again.
        ImposeTwoPairs();
        const TPairs pairs = TwoServingPairs();
        ASSERT_GE(pairs.target, 0);
        CLorryDriver& target = *Resources().pairs[pairs.target];
        target.fictitious = c.fictitious ? 1 : 0;
        ASSERT_EQ(panel->FillData("InfoDragDropTest"), 1);
        ShowPair(pairs.source);
        ASSERT_GE(FirstOrderRow(), 0);
        const int order = panel->OrdersRows().orders[FirstOrderRow()];
        const auto data = BeginDrag(pairs.source, order);
        ASSERT_NE(data, nullptr);
        now += 300 * kTicksPerMs;
        ShowPair(pairs.target);
        const info_rows::TOrdersRows rows = panel->OrdersRows();
        // The target pair's second order, or below the rows its last row.
        const int second = FirstOrderRow(1) >= 0 ? FirstOrderRow(1) : FirstOrderRow();
        const bool byRow = !c.fictitious;
        const int row = byRow && c.belowTheRows ? static_cast<int>(rows.orders.size()) - 1 : second;
        ASSERT_GE(row, 0);
        if (!byRow)
            list.SelectOnlyRow(second);
        const QPoint at = c.belowTheRows
                              ? QPoint(RowPoint(list, 0).x(), list.viewport()->height() - 2)
                              : RowPoint(list, row);
        ASSERT_EQ(list.HitTestRow(at), c.belowTheRows ? -1 : row);
        const int aimed = rows.orders[row];
        const int trip = rows.tripPositions[row] + 1;
        // Every stop is a row: the aimed order's place among its trip's order stops.
        int position = 0;
        for (int r = 0; r <= row; ++r)
            if (rows.tripPositions[r] == rows.tripPositions[row] && IsOrderStop(rows.kinds[r]))
                ++position;

        COrder& first = OrderAt(rows.orders[FirstOrderRow()]);
        const TOrderPlanFields firstPlan = first.plan;
        if (c.servedOnTheWay) {
            first.plan.realTimeServed = 1;
            first.plan.assignedTrip = 7;
        }
        trv::RecordingUserPrompt prompt;
        EXPECT_TRUE(Drag(list, at, *data, true).dropped);
        first.plan.realTimeServed = firstPlan.realTimeServed;
        const TFix dropped = FixOf(order);
        if (c.servedOnTheWay) {
            // The order goes into the trip of what was served in reality, and says so.
            ASSERT_EQ(prompt.calls.size(), 1u);
            EXPECT_EQ(prompt.calls[0].key, "AssignTripWithRealLoadInfo");
            EXPECT_EQ(dropped.pair, pairs.target);
            EXPECT_EQ(dropped.trip, 7);
            first.plan.assignedTrip = firstPlan.assignedTrip;
            continue;
        }
        EXPECT_TRUE(prompt.calls.empty());
        EXPECT_EQ(dropped.pair, pairs.target);
        EXPECT_EQ(dropped.truck, target.GetTruckCode());
        if (byRow && c.belowTheRows) {
            // The last row is the pair's way home: the order goes into a trip after the last.
            EXPECT_EQ(dropped.trip, trip + 1);
            continue;
        }
        EXPECT_EQ(dropped.trip, trip);
        // The order that stood there moves one place down.
        EXPECT_EQ(dropped.subtrip, position);
        EXPECT_EQ(FixOf(aimed).pair, pairs.target);
        EXPECT_EQ(FixOf(aimed).trip, trip);
        EXPECT_EQ(FixOf(aimed).subtrip, dropped.subtrip + 1);
        target.fictitious = 0;
    }
}

TEST_F(InfoDragDropTest, WithTheSearchRunningADroppedOrderStaysWhereThePlannerPutIt)
{
    Start(false);
    const TPairs pairs = TwoServingPairs();
    ASSERT_GE(pairs.target, 0);
    const auto data = BeginDrag(pairs.source, pairs.order);
    ASSERT_NE(data, nullptr);
    now += 300 * kTicksPerMs;
    ShowPair(pairs.target);
    const int row = FirstOrderRow();
    ASSERT_GE(row, 0);
    const int aimed = panel->OrdersRows().orders[row];
    CTrevantorEngine& engine = *document->Engine();
    document->OnPlay(); // running again
    const int fills = views.fills;
    ASSERT_TRUE(
        Drag(*panel->OrdersList(), RowPoint(*panel->OrdersList(), row), *data, true).dropped);
    const TFix placed = FixOf(pairs.order);
    EXPECT_EQ(placed.pair, pairs.target);
    EXPECT_EQ(placed.trip, 1);
    EXPECT_EQ(FixOf(aimed).subtrip, placed.subtrip + 1);

    // The refresh comes at once, not with the next period.
    ASSERT_TRUE(QTest::qWaitFor([&] { return views.fills > fills; }, 1000));

    // Generations later the search still holds the order there: its own item has left the
    // genes, and its fix stands just before the order that stood there.
    const int generation = engine.GetGeneration();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.GetGeneration() > generation + 5; }, 5000));
    document->OnPlay();
    const TFix kept = FixOf(pairs.order);
    EXPECT_EQ(kept.pair, pairs.target);
    EXPECT_EQ(kept.trip, 1);
    EXPECT_EQ(FixOf(aimed).pair, pairs.target);
    EXPECT_EQ(FixOf(aimed).subtrip, kept.subtrip + 1);
    {
        const std::lock_guard<std::recursive_mutex> readers(engine.GetReadersLock());
        const TGen& incumbent = *engine.Incumbente("InfoDragDropTest", false, true);
        const unsigned short item = static_cast<unsigned short>(PairCount() + pairs.order);
        EXPECT_EQ(
            std::count(incumbent.GetItems(), incumbent.GetItems() + incumbent.GetLength(), item),
            0);
    }
    // The panel lists the dropped order on the target pair, just before the one it displaced.
    ShowPair(pairs.target);
    const std::vector<int>& shown = panel->OrdersRows().orders;
    const auto dropped = std::find(shown.begin(), shown.end(), pairs.order);
    ASSERT_NE(dropped, shown.end());
    EXPECT_LT(dropped - shown.begin(),
              std::find(shown.begin(), shown.end(), aimed) - shown.begin());
}
