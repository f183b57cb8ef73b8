// Dragging an order in the info panel: the drag source on the orders list and the drop targets
// on both lists. The steps of a drop run on plain values (DropSteps); this file reads the plan
// into them and writes their result into the orders.

#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "controls/GeneralListCtrl.h"
#include "document/DocumentLocks.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Rejections.h"
#include "model/Resources.h"
#include "model/Trip.h"
#include "model/TruckTrips.h"
#include "optimiser/TrevantorEngine.h"
#include "params/Parameters.h"
#include "platform/UserPrompt.h"
#include "views/DlgInfo.h"
#include "views/DragPayload.h"
#include "views/DropSteps.h"
#include "views/InfoCommands.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <chrono>
#include <mutex>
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
    bool eventFilter(QObject*, QEvent* event) override
    {
        return m_panel.DragDropEvent(m_trucks, event);
    }

  private:
    CDlgInfo& m_panel;
    bool m_trucks;
};

namespace {

std::int64_t SteadyTicks()
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool AcceptsDrag(const QMimeData* data)
{
    return UserParameters().EnableDragDrop != 0 && data != nullptr && data->hasFormat(kDragFormat);
}

bool CtrlHeld(const QDropEvent& event)
{
    return (event.modifiers() & Qt::ControlModifier) != 0;
}

void SetEffect(QDropEvent& event, DropEffect effect)
{
    if (effect == DropEffect::None) {
        event.setDropAction(Qt::IgnoreAction);
        event.ignore();
        return;
    }
    event.setDropAction(effect == DropEffect::Copy ? Qt::CopyAction : Qt::MoveAction);
    event.accept();
}

DropEffect PlainEffect(const QDropEvent& event)
{
    return CtrlHeld(event) ? DropEffect::Copy : DropEffect::Move;
}

int PairCountOfPlan()
{
    return Resources().pairs.GetSize();
}

// The payload checked against the published plan.
std::optional<TDragPayload> ReadPayload(const QMimeData& data, const TPlanSnapshot* plan)
{
    const QByteArray bytes = data.data(kDragFormat);
    const auto* first = reinterpret_cast<const std::byte*>(bytes.constData());
    return ReadDragPayload(std::span<const std::byte>(first, static_cast<size_t>(bytes.size())),
                           ModelContext().orders.GetSize(), PairCountOfPlan(), [&](int pair) {
                               const CTruckTrips* trips = PublishedPairTrips(plan, pair);
                               return trips ? trips->GetTripCount() : 0;
                           });
}

// The pair's trips as the drop's steps read them, in the order the list shows them.
std::vector<TTrip> DropTrips(const CTruckTrips* plan)
{
    std::vector<TTrip> trips;
    if (plan == nullptr)
        return trips;
    const COrders& orders = ModelContext().orders;
    trips.resize(static_cast<size_t>(plan->GetTripCount()));
    for (int t = 0; t < plan->GetTripCount(); ++t)
        for (const CStopPoint& stop : plan->GetTrip(t)->stops) {
            TStop shown{stop.type, -1};
            // Split pieces lie beyond the order list: they are no order of their own.
            if (stop.order >= 0 && stop.order < orders.GetSize()) {
                const COrder& order = *orders[stop.order];
                shown.order = stop.order;
                shown.realTimeServed = order.plan.realTimeServed != 0;
                shown.assignedTrip = order.plan.assignedTrip;
            }
            trips[static_cast<size_t>(t)].push_back(shown);
        }
    return trips;
}

// Every order's fix to a pair, indexed by order; -1 for a free order.
std::vector<TOrderFix> OrderFixes()
{
    std::vector<TOrderFix> fixes;
    const COrders& orders = ModelContext().orders;
    fixes.reserve(static_cast<size_t>(orders.GetSize()));
    for (const COrder* order : orders) {
        const TOrderPlanFields& plan = order->plan;
        const int pair = plan.assignedPairRow >= 0 ? plan.assignedPairRow : plan.assignedDriverRow;
        fixes.push_back({plan.assigned != 0 ? pair : -1, plan.assignedTrip, plan.assignedSubtrip});
    }
    return fixes;
}

// Shows why the order may not go there; true when it may not.
bool RefuseOrder(DropRefusal refusal, const COrder& order)
{
    if (refusal == DropRefusal::Served) {
        trv::GetUserPrompt().ShowMessage("NotPossibleToAssignRealServedOrder",
                                         Translate("NotPossibleToAssignRealServedOrder"),
                                         trv::MessageKind::Information);
        return true;
    }
    if (refusal == DropRefusal::LoadedElsewhere) {
        trv::GetUserPrompt().ShowMessage(
            "NotPossibleToAssignRealLoadedOrder",
            TranslateFormat("NotPossibleToAssignRealLoadedOrder", order.Text(ASSIGNED_TRUCK)),
            trv::MessageKind::Information);
        return true;
    }
    return false;
}

} // namespace

void CDlgInfo::InstallDragDrop()
{
    if (!m_dragClock)
        m_dragClock = SteadyTicks;
    for (CGeneralListCtrl* list : {m_trucks, m_orders}) {
        QWidget& viewport = *list->viewport();
        viewport.setAcceptDrops(true);
        viewport.installEventFilter(new CInfoDragDropFilter(*this, viewport, list == m_trucks));
    }
}

bool CDlgInfo::DragDropEvent(bool onTrucks, QEvent* event)
{
    const bool onOrders = !onTrucks;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        m_dragPressed = onOrders && press->button() == Qt::LeftButton;
        m_dragPressPosition = press->position().toPoint();
        return false;
    }
    case QEvent::MouseButtonRelease:
        m_dragPressed = false;
        return false;
    case QEvent::MouseMove: {
        const auto* move = static_cast<QMouseEvent*>(event);
        if (!onOrders || !m_dragPressed || !(move->buttons() & Qt::LeftButton) ||
            (move->position().toPoint() - m_dragPressPosition).manhattanLength() <
                QApplication::startDragDistance())
            return false;
        m_dragPressed = false;
        StartOrderDrag();
        return true;
    }
    case QEvent::DragEnter: {
        auto* enter = static_cast<QDragEnterEvent*>(event);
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
    if (m_document == nullptr || m_document->Engine() == nullptr || m_orders == nullptr)
        return nullptr;
    std::vector<int> selected;
    const int pair = GetSelectedResources(selected);
    if (pair < 0 || pair >= PairCount())
        return nullptr;
    const int row = m_orders->GetFirstSelectedRow();
    if (row < 0)
        return nullptr;
    const CUserParameters& parameters = UserParameters();
    const int order = info_commands::GetOrderOfRow(
        m_ordersRows, m_orders->GetRowData(row),
        {true, parameters.LoadingProblem, parameters.PointToPoint != 0});
    if (order < 0)
        return nullptr;
    int trip = -1;
    {
        const TPlanSnapshotPtr plan = PublishedPlan();
        const CTruckTrips* trips = PublishedPairTrips(plan.get(), pair);
        int stop = -1;
        if (trips == nullptr || trips->FindOrderStopIndex(order, trip, stop) == nullptr)
            return nullptr;
    }
    const auto bytes = EncodeDragPayload({order, pair, trip});
    auto data = std::make_unique<QMimeData>();
    data->setData(kDragFormat, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                          static_cast<qsizetype>(bytes.size())));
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
    const CScopeExit resumed([this] { m_document->PauseAllTimers(false); });
    auto* drag = new QDrag(m_orders);
    drag->setMimeData(data.release());
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
}

// ---- Over the lists -------------------------------------------------------------------------

void CDlgInfo::DragOverTrucks(QDropEvent& event)
{
    const int row = m_trucks->HitTestRow(event.position().toPoint());
    const int data = row >= 0 ? m_trucks->GetRowData(row) : -1;
    const int pairs = PairCount();
    if (data < 0 || data >= pairs) {
        SetEffect(event, TrucksDragOverEffect(data, pairs, 0, CtrlHeld(event)));
        return;
    }
    // The planner sees the pair's trips while hovering it; they are read once per row.
    if (row != m_dragHoverRow) {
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
    SetEffect(event, TrucksDragOverEffect(data, pairs, m_dragHoverMask, CtrlHeld(event)));
}

void CDlgInfo::DragOverOrders(QDropEvent& event)
{
    // The planner sees where the order will go.
    const int row = m_orders->HitTestRow(event.position().toPoint());
    if (row >= 0)
        m_orders->SelectOnlyRow(row);
    SetEffect(event, PlainEffect(event));
}

// ---- The drops --------------------------------------------------------------------------------

void CDlgInfo::DropOnTrucks(QDropEvent& event)
{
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
    const DropRefusal refusal = CheckDropOrder(
        order.plan.realTimeServed != 0, order.plan.realTimeLoaded != 0, order.Text(ASSIGNED_TRUCK),
        order.Text(ASSIGNED_TRAILER), truck, trailer, false);
    if (!RefuseOrder(refusal, order)) {
        std::string driver;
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
    const std::int64_t now = m_dragClock();
    if (DropTooEarly(m_dragStartTicks, now)) {
        TRV_TRACE(2, caller, "Drop ignored: too soon after the drag started");
        event.ignore();
        return;
    }
    // A menu of the panel holding the lock would never let the wait end.
    if (DropRefusedForStepLock(caller)) {
        event.ignore();
        return;
    }
    const CStepLock step(caller);
    CTrevantorEngine* engine = m_document != nullptr ? m_document->Engine() : nullptr;
    if (engine == nullptr) {
        event.ignore();
        return;
    }
    std::vector<int> selected;
    const int focused = GetSelectedResources(selected);
    const int pair = focused >= 0 && focused < PairCount() ? focused : -1;

    std::optional<TDragPayload> payload;
    std::vector<TTrip> trips;
    std::string sourceTruck, sourceTrailer;
    bool sourceFound = false;
    {
        const TPlanSnapshotPtr plan = PublishedPlan();
        payload = ReadPayload(*event.mimeData(), plan.get());
        if (payload && pair >= 0) {
            trips = DropTrips(PublishedPairTrips(plan.get(), pair));
            // On its own pair the order keeps the vehicle of the trip it came from.
            const CTruckTrips* source = PublishedPairTrips(plan.get(), payload->pair);
            if (payload->pair == pair && source != nullptr)
                for (const CStopPoint& stop : source->GetTrip(payload->trip)->stops)
                    if (stop.HasOrder() && stop.lorry != nullptr) {
                        sourceTruck = stop.lorry->truck ? stop.lorry->truck->code : "";
                        sourceTrailer = stop.lorry->trailer ? stop.lorry->trailer->code : "";
                        sourceFound = true;
                        break;
                    }
        }
    }
    if (!payload) {
        TRV_TRACE(1, caller, "Drop refused: the dragged data is not an order of the plan");
        event.ignore();
        return;
    }
    SetEffect(event, PlainEffect(event));
    if (pair < 0)
        return;

    // The stop the drop aims at, counted over all the pair's trips.
    const CLorryDriver& target = *Resources().pairs[pair];
    int stop = -1;
    if (UserParameters().OneLinePerTrip != 0 || target.fictitious != 0) {
        const int selectedRow = m_orders->GetFirstSelectedRow();
        const int shown = selectedRow >= 0 ? m_orders->GetRowData(selectedRow) : -1;
        if (shown >= 0 && shown < static_cast<int>(m_ordersRows.orders.size()))
            stop = CalculaPosicionReal(trips, m_ordersRows.orders[shown]);
    } else {
        int row = m_orders->HitTestRow(event.position().toPoint());
        if (row < 0)
            row = m_orders->GetItemCount() - 1;
        const int shown = row >= 0 ? m_orders->GetRowData(row) : -1;
        if (shown >= 0 && shown < static_cast<int>(m_ordersRows.stops.size()))
            stop = m_ordersRows.stops[shown];
    }

    COrders& orders = ModelContext().orders;
    const int dropped = payload->order;
    COrder& order = *orders[dropped];
    CRejections& rejections = ModelContext().rejectionModel;
    const std::uint32_t mask = rejections.ComputeRejectionMask(dropped, pair, false, true, true, 0);
    if ((mask & ~kAssignedElsewhere) != 0) {
        const std::string texts = rejections.GetRejectionText(mask, dropped, pair, false);
        if (trv::GetUserPrompt().AskQuestion("NoPossibleReason",
                                             TranslateFormat("NoPossibleReason", texts), false,
                                             trv::PromptAnswer::No) != trv::PromptAnswer::Yes)
            return;
    }
    const bool same = payload->pair == pair;
    const std::string truck = same && sourceFound ? sourceTruck : target.GetTruckCode();
    const std::string trailer = same && sourceFound ? sourceTrailer : target.GetTrailerCode();
    if (RefuseOrder(CheckDropOrder(order.plan.realTimeServed != 0, order.plan.realTimeLoaded != 0,
                                   order.Text(ASSIGNED_TRUCK), order.Text(ASSIGNED_TRAILER),
                                   target.GetTruckCode(), target.GetTrailerCode(), true),
                    order))
        return;

    const TDropWalk walk = AssignOrders(trips, stop);
    std::vector<TOrderFix> fixes = OrderFixes();
    const std::vector<TOrderFix> before = fixes;
    ApplyDrop(fixes, dropped, pair, walk);
    std::string driver;
    m_document->ChooseDriverForVehicle(pair, driver, dropped, same);
    if (walk.servedMet)
        trv::GetUserPrompt().ShowMessage("AssignTripWithRealLoadInfo",
                                         Translate("AssignTripWithRealLoadInfo"),
                                         trv::MessageKind::Information);

    // The walked stops are fixed where they stand, the orders behind the new place make room,
    // and the dropped order takes it.
    std::vector<char> fixed(fixes.size(), 0);
    for (const TFix& fix : walk.fixes) {
        if (fix.order < 0 || fix.order >= orders.GetSize() || fix.order == dropped)
            continue;
        const TOrderFix& now = fixes[static_cast<size_t>(fix.order)];
        orders.AssignOrderToResource(fix.order, pair, target.GetTruckCode(),
                                     target.GetTrailerCode(), "", now.trip, now.subtrip, false, "");
        fixed[static_cast<size_t>(fix.order)] = 1;
    }
    for (int index = 0; index < orders.GetSize(); ++index) {
        const TOrderFix& now = fixes[static_cast<size_t>(index)];
        const TOrderFix& was = before[static_cast<size_t>(index)];
        if (index == dropped || fixed[static_cast<size_t>(index)] != 0 ||
            (now.trip == was.trip && now.subtrip == was.subtrip))
            continue;
        orders[index]->plan.assignedTrip = now.trip;
        orders[index]->plan.assignedSubtrip = now.subtrip;
    }
    const TOrderFix& place = fixes[static_cast<size_t>(dropped)];
    orders.AssignOrderToResource(dropped, pair, truck, trailer, driver, place.trip, place.subtrip,
                                 false, "");
    if (walk.recalculate)
        orders.CalculateFields(m_document->PlanningDate(), false, false,
                               m_document->CalculatedOrderFields());
    TRV_TRACE(2, caller, "Pedido %d al par %d, viaje %d, posicion %d", dropped, pair, place.trip,
              place.subtrip);

    // The search takes the change over: its data again, its genes valued again, and the best
    // gene copied into the incumbent by the next generation.
    engine->ReconstruyeElementos();
    engine->SetRevalueRequest();
    engine->SetImproved();
    m_document->SetModifiedFlag(true);
    m_document->RefreshSoon();
}
