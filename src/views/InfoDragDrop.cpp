// Dragging an order in the info panel: the drag source on the orders list and the drop targets
// on both lists. A drop changes no data here: it is forwarded to the document's commands.

#include "KLV/Trace.h"
#include "controls/GeneralListCtrl.h"
#include "document/DocumentLocks.h"
#include "document/DropSteps.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Rejections.h"
#include "model/Resources.h"
#include "params/Parameters.h"
#include "views/DlgInfo.h"
#include "views/DragPayload.h"
#include "views/InfoCommands.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <chrono>
#include <optional>
#include <span>

using namespace drop_steps;

// Hands the events of one list's viewport to the panel before the list sees them. A child of
// the viewport, it goes with it: no event reaches the panel from a list being destroyed.
class CInfoDragDropFilter : public QObject
{
  public:
    CInfoDragDropFilter(CDlgInfo& panel, QWidget& viewport, bool trucks)
        : QObject(&viewport), m_panel(panel), m_trucks(trucks)
    {
        // The panel's destructor finds it by this name (DlgInfo.cpp).
        setObjectName(QStringLiteral("InfoDragDropFilter"));
    }
    // A true result stops the event here, while false lets the list handle it as usual. The
    // watched object is ignored because each filter serves one viewport and already knows its
    // list.
    bool eventFilter(QObject*, QEvent* event) override
    {
        return m_panel.DragDropEvent(m_trucks, event);
    }

  private:
    CDlgInfo& m_panel;
    // True for the filter on the trucks list, false for the one on the orders list.
    bool m_trucks;
};

namespace {

// Ticks of 100 ns, so 250 ms reads as 2,500,000. The clock is steady, so setting the system time
// cannot distort a difference. Its starting point is arbitrary, so a single value means nothing
// alone.
std::int64_t SteadyTicks()
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool AcceptsDrag(const QMimeData* data)
{
    // Looks only at the presence of the format. The contents are checked later by ReadPayload,
    // against the plan of that moment.
    return UserParameters().EnableDragDrop != 0 && data != nullptr && data->hasFormat(kDragFormat);
}

bool CtrlHeld(const QDropEvent& event)
{
    return (event.modifiers() & Qt::ControlModifier) != 0;
}

void SetEffect(QDropEvent& event, DropEffect effect)
{
    // Refusing takes both calls: the action tells the drag source that nothing was done, and
    // ignore() leaves the event unaccepted.
    if (effect == DropEffect::None) {
        event.setDropAction(Qt::IgnoreAction);
        event.ignore();
        return;
    }
    // The action is set first and then accepted with accept(), because acceptProposedAction()
    // would put the proposed action back over the chosen one.
    event.setDropAction(effect == DropEffect::Copy ? Qt::CopyAction : Qt::MoveAction);
    event.accept();
}

DropEffect PlainEffect(const QDropEvent& event)
{
    // Shapes the cursor and the action reported to the source. Neither drop handler reads it to
    // choose its command.
    return CtrlHeld(event) ? DropEffect::Copy : DropEffect::Move;
}

int PairCountOfPlan()
{
    return Resources().pairs.GetSize();
}

// The payload checked against the published plan.
std::optional<TDragPayload> ReadPayload(const QMimeData& data, const TPlanSnapshot* plan)
{
    // Named so that the bytes outlive the pointer and the span built on them below.
    const QByteArray bytes = data.data(kDragFormat);
    const auto* first = reinterpret_cast<const std::byte*>(bytes.constData());
    // The order, pair and trip indexes are checked against today's counts. Without a published
    // plan every pair counts zero trips.
    return ReadDragPayload(std::span<const std::byte>(first, static_cast<size_t>(bytes.size())),
                           ModelContext().orders.GetSize(), PairCountOfPlan(), [&](int pair) {
                               return plan ? static_cast<int>(plan->PairTrips(pair).size()) : 0;
                           });
}

} // namespace

void CDlgInfo::InstallDragDrop()
{
    // A clock that is already set stays in place.
    if (!m_dragClock)
        m_dragClock = SteadyTicks;
    for (CGeneralListCtrl* list : {m_trucks, m_orders}) {
        // Item views receive mouse and drag events on their viewport, so both the filter and the
        // permission to drop belong there. Call this once per list: another call would add a
        // second filter to the same viewport.
        QWidget& viewport = *list->viewport();
        viewport.setAcceptDrops(true);
        viewport.installEventFilter(new CInfoDragDropFilter(*this, viewport, list == m_trucks));
    }
}

bool CDlgInfo::DragDropEvent(bool onTrucks, QEvent* event)
{
    const bool onOrders = !onTrucks;
    // Presses and releases are noted and passed on, so the list still selects rows. Drag events
    // are consumed even when refused, which keeps the list's own drop handling out of it.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        // Only a left press on the orders list arms a drag. Any other press on either list disarms
        // it.
        m_dragPressed = onOrders && press->button() == Qt::LeftButton;
        m_dragPressPosition = press->position().toPoint();
        return false;
    }
    case QEvent::MouseButtonRelease:
        m_dragPressed = false;
        return false;
    case QEvent::MouseMove: {
        const auto* move = static_cast<QMouseEvent*>(event);
        // Below the drag distance the gesture is still a click and the list gets the move. With a
        // distance of 10, a shift of (4, 5) adds up to 9 and waits, while (6, 4) reaches 10 and
        // starts the drag.
        if (!onOrders || !m_dragPressed || !(move->buttons() & Qt::LeftButton) ||
            (move->position().toPoint() - m_dragPressPosition).manhattanLength() <
                QApplication::startDragDistance())
            return false;
        // Disarmed before the drag runs its own event loop, which may also swallow the release
        // that would have cleared the flag. Otherwise the next move could start a second drag.
        m_dragPressed = false;
        StartOrderDrag();
        return true;
    }
    case QEvent::DragEnter: {
        auto* enter = static_cast<QDragEnterEvent*>(event);
        // Forgets the row of an earlier drag, so that the first move computes the rejections anew
        // even over the same row.
        m_dragHoverRow = -1;
        // The move that always follows decides the cursor.
        if (AcceptsDrag(enter->mimeData()))
            SetEffect(*enter, PlainEffect(*enter));
        else
            enter->ignore();
        return true;
    }
    case QEvent::DragMove: {
        auto* move = static_cast<QDragMoveEvent*>(event);
        if (!AcceptsDrag(move->mimeData()))
            move->ignore();
        else if (onTrucks)
            DragOverTrucks(*move);
        else
            DragOverOrders(*move);
        return true;
    }
    case QEvent::DragLeave:
        m_dragHoverRow = -1;
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        m_dragHoverRow = -1;
        if (!AcceptsDrag(drop->mimeData()))
            drop->ignore();
        else if (onTrucks)
            DropOnTrucks(*drop);
        else
            DropOnOrders(*drop);
        return true;
    }
    default:
        return false;
    }
}

// ---- The drag source ------------------------------------------------------------------------

std::unique_ptr<QMimeData> CDlgInfo::BeginOrderDrag()
{
    // Gives the payload, or null when there is nothing to drag. It runs no drag itself:
    // StartOrderDrag does that with the result.
    if (m_document == nullptr || m_document->Engine() == nullptr || m_orders == nullptr)
        return nullptr;
    std::vector<int> selected;
    const int pair = GetSelectedResources(selected);
    if (pair < 0 || pair >= PairCount())
        return nullptr;
    // With several rows selected, only the first one travels.
    const int row = m_orders->GetFirstSelectedRow();
    if (row < 0)
        return nullptr;
    const CUserParameters& parameters = UserParameters();
    // The lookup goes by the row's data, not its position. The leading true says that an engine
    // exists, as checked at the top.
    const int order = info_commands::GetOrderOfRow(
        m_ordersRows, m_orders->GetRowData(row),
        {true, parameters.LoadingProblem, parameters.PointToPoint != 0});
    if (order < 0)
        return nullptr;
    int trip = -1;
    {
        // The order must be a stop of this pair in the published plan, otherwise no drag starts.
        // The search also yields the trip for the payload, while the stop is not carried.
        const TPlanSnapshotPtr plan = PublishedPlan();
        int stop = -1;
        if (plan == nullptr || !FindOrderStop(*plan, pair, order, trip, stop))
            return nullptr;
    }
    const auto bytes = EncodeDragPayload({order, pair, trip});
    auto data = std::make_unique<QMimeData>();
    data->setData(kDragFormat, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                          static_cast<qsizetype>(bytes.size())));
    // Stamped last, once the drag is certain. DropOnOrders measures its minimum delay from here.
    m_dragStartTicks = m_dragClock();
    return data;
}

void CDlgInfo::StartOrderDrag()
{
    std::unique_ptr<QMimeData> data = BeginOrderDrag();
    if (!data)
        return;
    // The lists must hold still while the drag runs: timer refreshes wait for its end.
    m_document->PauseAllTimers(true);
    // Runs on every way out of the function. exec() below blocks until the drop or the
    // cancellation, so the drop handlers run with the timers still paused.
    const CScopeExit resumed([this] { m_document->PauseAllTimers(false); });
    // Created on the heap because Qt deletes the drag itself when it ends. setMimeData takes over
    // the payload, hence the release().
    auto* drag = new QDrag(m_orders);
    drag->setMimeData(data.release());
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
}

// ---- Over the lists -------------------------------------------------------------------------

void CDlgInfo::DragOverTrucks(QDropEvent& event)
{
    const int row = m_trucks->HitTestRow(event.position().toPoint());
    // Blank space gives -1, and some rows carry data that is no pair index. Both take the branch
    // below, where no rejection mask applies.
    const int data = row >= 0 ? m_trucks->GetRowData(row) : -1;
    const int pairs = PairCount();
    if (data < 0 || data >= pairs) {
        SetEffect(event, TrucksDragOverEffect(data, pairs, 0, CtrlHeld(event)));
        return;
    }
    // The planner sees the pair's trips while hovering it; they are read once per row.
    if (row != m_dragHoverRow) {
        // Noted before the payload is read, so a payload that fails is not decoded again at each
        // move over the same row.
        m_dragHoverRow = row;
        m_dragHoverPayload = false;
        // Selecting the row refills the orders list through the list's own notification.
        m_trucks->SelectOnlyRow(row);
        const TPlanSnapshotPtr plan = PublishedPlan();
        const std::optional<TDragPayload> payload =
            plan ? ReadPayload(*event.mimeData(), plan.get()) : std::nullopt;
        if (payload) {
            m_dragHoverPayload = true;
            m_dragHoverMask = ModelContext().rejectionModel.ComputeRejectionMask(
                payload->order, data, false, true, true, 0);
        }
    }
    if (!m_dragHoverPayload) {
        SetEffect(event, DropEffect::None);
        return;
    }
    // The mask is the one kept for the row, but Ctrl is read at each move, so pressing it changes
    // the cursor without leaving the row.
    SetEffect(event, TrucksDragOverEffect(data, pairs, m_dragHoverMask, CtrlHeld(event)));
}

void CDlgInfo::DragOverOrders(QDropEvent& event)
{
    // The planner sees where the order will go.
    const int row = m_orders->HitTestRow(event.position().toPoint());
    // Over blank space the previous selection stays. DropStop relies on this selection when the
    // list shows one line per trip.
    if (row >= 0)
        m_orders->SelectOnlyRow(row);
    SetEffect(event, PlainEffect(event));
}

// ---- The drops --------------------------------------------------------------------------------

void CDlgInfo::DropOnTrucks(QDropEvent& event)
{
    // Held from before the plan is read until the commands have run, so the search cannot change
    // the solution between the checks and the assignment.
    const CStepLock step("CResourcesDropTarget::OnDrop");
    const int row = m_trucks->HitTestRow(event.position().toPoint());
    const int pair = row >= 0 ? m_trucks->GetRowData(row) : -1;
    CTrevantorEngine* engine = m_document != nullptr ? m_document->Engine() : nullptr;
    if (pair < 0 || pair >= PairCount() || engine == nullptr) {
        event.ignore();
        return;
    }
    m_trucks->SelectOnlyRow(row);
    const TPlanSnapshotPtr plan = PublishedPlan();
    const std::optional<TDragPayload> payload = ReadPayload(*event.mimeData(), plan.get());
    if (!payload) {
        TRV_TRACE(1, "CResourcesDropTarget::OnDrop",
                  "Drop refused: the dragged data is not an "
                  "order of the plan");
        event.ignore();
        return;
    }
    const COrder& order = *ModelContext().orders[payload->order];
    const CLorryDriver& target = *Resources().pairs[pair];
    const std::string truck = target.GetTruckCode();
    const std::string trailer = target.GetTrailerCode();
    // Weighs the order's real times and its present truck and trailer against the codes of the
    // pair under the cursor.
    const DropRefusal refusal = CheckDropOrder(
        order.plan.realTimeServed != 0, order.plan.realTimeLoaded != 0, order.Text(ASSIGNED_TRUCK),
        order.Text(ASSIGNED_TRAILER), truck, trailer, false);
    // A true answer means the drop is refused, and then no command runs.
    if (!TellDropRefusal(refusal, order.Text(ASSIGNED_TRUCK))) {
        std::string driver;
        // Must come before the assignment, which takes the driver filled in here.
        m_document->ChooseDriverForVehicle(pair, driver, payload->order, false);
        m_document->AssignOrderToResource(payload->order, pair, truck, trailer, driver, 0, 0,
                                          false);
        m_document->UpdateEngineData(true, 0, 1);
    }
    SetEffect(event, PlainEffect(event));
}

void CDlgInfo::DropOnOrders(QDropEvent& event)
{
    const char* const caller = "COrdersDropTarget::OnDrop";
    // Read before any other work, from the same clock as the stamp of BeginOrderDrag, so time
    // spent in this handler does not count towards the delay.
    const std::int64_t now = m_dragClock();
    if (DropTooEarly(m_dragStartTicks, now)) {
        TRV_TRACE(2, caller, "Drop ignored: too soon after the drag started");
        event.ignore();
        return;
    }
    // A menu of the panel holding the lock would never let the move's wait end.
    if (DropRefusedForStepLock(caller)) {
        event.ignore();
        return;
    }
    if (m_document == nullptr || m_document->Engine() == nullptr) {
        event.ignore();
        return;
    }
    std::vector<int> selected;
    const int focused = GetSelectedResources(selected);
    const int pair = focused >= 0 && focused < PairCount() ? focused : -1;
    // The pointer to the plan is a temporary that lasts until the end of this statement, which is
    // as long as the check needs it.
    const std::optional<TDragPayload> payload =
        ReadPayload(*event.mimeData(), PublishedPlan().get());
    if (!payload) {
        TRV_TRACE(1, caller, "Drop refused: the dragged data is not an order of the plan");
        event.ignore();
        return;
    }
    SetEffect(event, PlainEffect(event));
    // Without a valid pair selected there is no target and nothing moves. A stop of -1 is passed
    // on as it is.
    if (pair >= 0)
        m_document->MoveOrder(payload->order, pair, DropStop(pair, event.position().toPoint()));
}

int CDlgInfo::DropStop(int pair, QPoint at) const
{
    // Where the list shows one line per trip, the selected row's order stands for its stop.
    const CLorryDriver& target = *Resources().pairs[pair];
    // Expects a pair index already checked by the caller. The two layouts use different tables:
    // this one goes through the orders, the one below through the stops, and each gives -1 when no
    // stop can be named.
    if (UserParameters().OneLinePerTrip != 0 || target.fictitious != 0) {
        const int selectedRow = m_orders->GetFirstSelectedRow();
        const int shown = selectedRow >= 0 ? m_orders->GetRowData(selectedRow) : -1;
        if (shown < 0 || shown >= static_cast<int>(m_ordersRows.orders.size()))
            return -1;
        return m_document->PlanStopOfOrder(pair, m_ordersRows.orders[shown]);
    }
    // A drop below the rows counts as one on the last row: with five rows it takes row 4. An empty
    // list gives -1 here and in the result.
    int row = m_orders->HitTestRow(at);
    if (row < 0)
        row = m_orders->GetItemCount() - 1;
    const int shown = row >= 0 ? m_orders->GetRowData(row) : -1;
    if (shown < 0 || shown >= static_cast<int>(m_ordersRows.stops.size()))
        return -1;
    return m_ordersRows.stops[shown];
}
