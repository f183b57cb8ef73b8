// What the planner's clicks in the info panel do: selection changes refill the orders list and
// bring the matching ribbon category forward; right clicks show the lists' menus while the
// search waits and post the chosen command; double-clicks open the entity editors.

#include "KLV/CriticalSection.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "controls/GeneralListCtrl.h"
#include "controls/MenuFilter.h"
#include "document/DocumentCommands.h"
#include "document/DocumentLocks.h"
#include "document/DocumentViews.h"
#include "document/EntityEditors.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Rejections.h"
#include "model/Resources.h"
#include "model/Trip.h"
#include "model/WareHouses.h"
#include "params/Parameters.h"
#include "routing/LocatorReview.h"
#include "views/DlgInfo.h"
#include "views/InfoCommands.h"
#include "views/TrevantorView.h"

#include <QItemSelection>
#include <QMenu>

#include <algorithm>
#include <mutex>
#include <span>

namespace {

using namespace info_commands;

// Rows come in list order, so the front one is the topmost selected.
std::vector<int> SelectedRows(const CGeneralListCtrl& list)
{
    std::vector<int> rows;
    for (int row = 0; row < list.GetItemCount(); ++row)
        if (list.IsRowSelected(row))
            rows.push_back(row);
    return rows;
}

// The row data of the one selected row; -1 with none or several.
int OneSelectedRowData(const CGeneralListCtrl& list)
{
    const std::vector<int> rows = SelectedRows(list);
    return rows.size() == 1 ? list.GetRowData(rows.front()) : -1;
}

// The document's timers held while the planner looks at a menu or an editor.
class CPausedTimers
{
  public:
    // A null document is allowed and makes the object do nothing.
    explicit CPausedTimers(CTrevantorDoc* document) : m_document(document)
    {
        if (m_document != nullptr)
            m_document->PauseAllTimers(true);
    }
    ~CPausedTimers()
    {
        if (m_document != nullptr)
            m_document->PauseAllTimers(false);
    }
    // A copy would resume the timers a second time, and possibly while the first holder still
    // needs them paused.
    CPausedTimers(const CPausedTimers&) = delete;
    CPausedTimers& operator=(const CPausedTimers&) = delete;

  private:
    CTrevantorDoc* m_document;
};

// A loaded menu as shown: translated, then cleaned of what the configuration hides (the hidden
// texts are translated ones).
TMenu PreparedMenu(int resource)
{
    TMenu menu = LoadMenuResource(resource);
    TranslateMenu(menu, [](const std::string& key) { return Translate(key); });
    const CMenuFilter& filter = GetMenuFilter();
    FilterMenu(menu, {{filter.HiddenCommands().begin(), filter.HiddenCommands().end()},
                      {filter.HiddenTexts().begin(), filter.HiddenTexts().end()}});
    return menu;
}

void AddMenuItems(QMenu& menu, const std::vector<TMenuItem>& items)
{
    // A separator is recognised first, then a submenu by having items of its own; whatever remains
    // is a command. Submenus are filled by the same function, to any depth.
    for (const TMenuItem& item : items) {
        if (item.separator) {
            menu.addSeparator();
        } else if (!item.items.empty()) {
            QMenu* popup = menu.addMenu(QString::fromStdString(item.text));
            popup->setEnabled(item.enabled);
            AddMenuItems(*popup, item.items);
        } else {
            QAction* action = menu.addAction(QString::fromStdString(item.text));
            action->setEnabled(item.enabled);
            // TrackPopupMenu reads the chosen command back from this data.
            action->setData(item.id);
            action->setProperty("commandId", item.id);
        }
    }
}

// The texts of what makes the pair reject the order: the mask computed now, or the one stored
// for the pair; empty when the pair does not exist or accepts the order.
std::string RejectionTexts(int order, int row)
{
    if (row < 0)
        return {};
    CRejections& rejections = ModelContext().rejectionModel;
    // The bits of both masks are joined: 0x1 from one and 0x4 from the other ask for the texts of
    // 0x5.
    const uint32_t mask = rejections.ComputeRejectionMask(order, row, false, true, true, 0) |
                          rejections.GetRejectionMask(order, row, false, true);
    return mask != 0 ? rejections.GetRejectionText(mask, order, row, false) : std::string();
}

// The pair of the driver with the trailer of the plate; -1 when there is none.
int PairOfDriverWithTrailer(const CLorryDriver& driverPair, const std::string& trailerPlate)
{
    // The first match in the order of the pairs wins.
    const CLorriesDrivers& pairs = Resources().pairs;
    for (int row = 0; row < pairs.GetSize(); ++row)
        if (pairs[row]->driver == driverPair.driver &&
            pairs[row]->GetTrailerPlate() == trailerPlate)
            return row;
    return -1;
}

TOrdersMenuTexts OrdersMenuTexts()
{
    TOrdersMenuTexts texts;
    // Each member arrives holding its key and is replaced in place by the translation. A new text
    // member must join this list or it will be shown as its key.
    for (std::string* text :
         {&texts.reassignTrip, &texts.activateOrders, &texts.deactivateOrders, &texts.assignOrders,
          &texts.deassignOrders, &texts.assignOrder, &texts.reassignJob, &texts.prefixedResource,
          &texts.assignedOrder, &texts.trip, &texts.service, &texts.stop, &texts.preferentOrder,
          &texts.realTimeServed})
        *text = Translate(*text);
    // These two stay functions because the truck or the reasons to insert are known only when the
    // menu is arranged.
    texts.realTimeLoaded = [](const std::string& truck) {
        return TranslateFormat("RealTimeLoaded", truck);
    };
    texts.assignedWithRejection = [](const std::string& reasons) {
        return TranslateFormat("ErrorAssignedWithRejection", reasons);
    };
    return texts;
}

// The loading mode in which double-clicking a warehouse row opens the warehouse instead of the
// order.
constexpr int kLoadingProblemWithWarehouses = 3;

} // namespace

void CDlgInfo::ConnectSelectionCommands()
{
    // The connections hang on the lists' current selection models. Giving a list another model
    // would create a new selection model without them, and calling this method twice would run
    // each handler twice per change.
    connect(m_trucks->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) { OnItemchangedTrucksInfo(selected); });
    connect(m_orders->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnItemchangedOrdersInfo(); });
    // Tied to the click and not to the selection, so clicking a row that is already selected still
    // brings the category forward, while a refill does not.
    connect(m_orders, &QAbstractItemView::clicked, this,
            [this] { ActivateRibbonCategory("Services"); });
    for (CGeneralListCtrl* list : {m_trucks, m_orders}) {
        const bool trucks = list == m_trucks;
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list, trucks](QPoint at) {
            // For a scrolling view the position is relative to the viewport, not to the whole
            // widget, so the viewport has to do the conversion.
            const QPoint global = list->viewport()->mapToGlobal(at);
            if (trucks)
                OnRclickTrucksInfo(global);
            else
                OnRclickOrdersInfo(global);
        });
        connect(list, &CGeneralListCtrl::Notify, this,
                [this, trucks](int code, int /*row*/, int column, const QString&) {
                    // The signal carries other notifications as well; only double-clicks go
                    // further.
                    if (code != CGeneralListCtrl::kDoubleClickCode)
                        return;
                    if (trucks)
                        OnDblclkTrucksInfo();
                    else
                        OnDblclkOrdersInfo(column);
                });
        // The panel's header menu opens the column settings of its own list.
        QHeaderView* header = list->header();
        // The list's own handler goes first, otherwise one right click on the header would open
        // two menus.
        disconnect(header, &QWidget::customContextMenuRequested, list, nullptr);
        connect(header, &QWidget::customContextMenuRequested, this,
                [this, header, trucks](QPoint at) {
                    OnHeaderRclick(trucks, header->viewport()->mapToGlobal(at));
                });
    }
}

// ---- Queries ----------------------------------------------------------------------------------

int CDlgInfo::GetOrderOfRow(int row) const
{
    if (m_orders == nullptr)
        return -1;
    // A row of -1 stands for the first selected row. If nothing is selected it stays -1 and the
    // lookup receives it like that.
    if (row == -1)
        row = m_orders->GetFirstSelectedRow();
    const CUserParameters& parameters = UserParameters();
    const TOrderRowOptions options{m_document != nullptr && m_document->Engine() != nullptr,
                                   parameters.LoadingProblem, parameters.PointToPoint != 0};
    return info_commands::GetOrderOfRow(m_ordersRows, row, options);
}

bool CDlgInfo::GetFocusedOrderRow(int& trip, int& pair) const
{
    // The pair and the trip are filled in whatever the result, so a caller can use them for order
    // rows too. The result itself only tells whether the row is a depot, loading or unloading
    // stop.
    pair = m_trucks != nullptr ? OneSelectedRowData(*m_trucks) : -1;
    trip = GetFocusedTrip();
    const int row = m_orders != nullptr ? m_orders->GetFirstSelectedRow() : -1;
    if (row < 0 || row >= static_cast<int>(m_ordersRows.kinds.size()))
        return false;
    const int kind = m_ordersRows.kinds[row];
    return kind == STOP_DEPOT || kind == STOP_LOAD || kind == STOP_UNLOAD;
}

int CDlgInfo::GetSelectedOrders(std::vector<int>& selected) const
{
    selected.clear();
    if (m_orders == nullptr)
        return -1;
    // The list and the result answer different questions. With rows for order 7, a rest and order
    // 9 selected, the list holds 7 and 9 and the result is -1, since an order is returned only
    // when exactly one row is selected.
    const std::vector<int> rows = SelectedRows(*m_orders);
    for (int row : rows)
        if (const int order = GetOrderOfRow(row); order >= 0)
            selected.push_back(order);
    return rows.size() == 1 ? GetOrderOfRow(rows.front()) : -1;
}

int CDlgInfo::GetPreviousToSelectedOrder() const
{
    const int row = m_orders != nullptr ? m_orders->GetFirstSelectedRow() : -1;
    const std::vector<int>& trips = m_ordersRows.tripPositions;
    // The lists outside the plan are no trip.
    if (m_currentLorry < 0 || row < 0 || row >= static_cast<int>(trips.size()))
        return -1;
    // Walks up within the same trip, passing over rows that serve no order. With trip positions 0,
    // 0, 0, 1, 1, row 2 looks at rows 1 and 0, while row 3 looks at none and gives -1.
    for (int previous = row - 1; previous >= 0 && trips[previous] == trips[row]; --previous)
        if (const int order = GetOrderOfRow(previous); order >= 0)
            return order;
    return -1;
}

bool CDlgInfo::SelectedOrdersAreMovable() const
{
    // The rows selected now: the ribbon's commands ask too, long after the last menu.
    std::vector<int> selected;
    GetSelectedOrders(selected);
    const COrders& orders = ModelContext().orders;
    // One order already served or loaded in real time is enough to block the move. An empty
    // selection counts as movable, and an index outside the orders blocks nothing.
    return std::none_of(selected.begin(), selected.end(), [&orders](int order) {
        return order >= 0 && order < orders.GetSize() &&
               (orders[order]->plan.realTimeServed != 0 || orders[order]->plan.realTimeLoaded != 0);
    });
}

int CDlgInfo::GetFocusedTrip() const
{
    const int row = m_orders != nullptr ? m_orders->GetFirstSelectedRow() : -1;
    // The list may hold rows without an entry in the trip table; these give -1 like no selection
    // at all.
    if (row < 0 || row >= static_cast<int>(m_ordersRows.tripPositions.size()))
        return -1;
    return m_ordersRows.tripPositions[row];
}

// ---- Menus ------------------------------------------------------------------------------------

TMenu CDlgInfo::LoadTrucksPopupMenu(int pair)
{
    TMenu menu = PreparedMenu(kTrucksMenu);
    TTrucksMenuFacts facts;
    facts.pair = pair;
    facts.pairCount = PairCount();
    // For a pair out of range the facts keep their defaults, and the menu is still arranged from
    // them.
    if (pair >= 0 && pair < facts.pairCount) {
        const CLorryDriver& lorry = *Resources().pairs[pair];
        facts.deactivated = (lorry.flags & PAIR_DEACTIVATED) != 0;
        facts.frozen = (lorry.flags & PAIR_FROZEN) != 0;
        const TPlanSnapshotPtr snapshot = PublishedPlan();
        // The published plan is a snapshot and may be absent or hold fewer pairs than the live
        // list, so its own count is checked as well.
        if (snapshot != nullptr && pair < snapshot->PairCount())
            facts.summary = snapshot->pairs[static_cast<std::size_t>(pair)].assignmentState;
    }
    ArrangeTrucksPopupMenu(menu, facts);
    return menu;
}

TMenu CDlgInfo::LoadOrdersPopupMenu()
{
    // Translated and filtered only. What depends on the clicked row is settled afterwards by
    // ArrangeOrdersPopupMenu.
    return PreparedMenu(kOrdersMenu);
}

void CDlgInfo::ArrangeOrdersPopupMenu(TMenu& menu, bool warehouseRow, int order, int trip, int pair)
{
    const COrders& orders = ModelContext().orders;
    TOrdersMenuFacts facts;
    facts.warehouseRow = warehouseRow;
    facts.pair = pair;
    facts.pairCount = PairCount();
    facts.order = order;
    facts.orderCount = orders.GetSize();
    // Reads the member, not an argument, so the caller must store the selected orders before
    // calling.
    facts.selectedOrders = static_cast<int>(m_selectedOrders.size());
    // Without exactly one valid pair selected, the menu stays as it was loaded.
    if (pair < 0 || pair >= facts.pairCount)
        return;
    // The trip number comes from the rows on screen while the trips come from the latest published
    // plan, which may have fewer by now. In that case the summary keeps its default.
    if (warehouseRow && trip >= 0) {
        const TPlanSnapshotPtr snapshot = PublishedPlan();
        const std::span<const TSnapshotTrip> trips =
            snapshot ? snapshot->PairTrips(pair) : std::span<const TSnapshotTrip>{};
        if (trip < static_cast<int>(trips.size()))
            facts.tripSummary = trips[static_cast<std::size_t>(trip)].assignmentState;
    }
    // Holds for a single order only. With several selected the caller passes -1, and the menu has
    // just their number to go by.
    if (!warehouseRow && order >= 0 && order < facts.orderCount) {
        const COrder& shown = *orders[order];
        const CLorryDriver& clicked = *Resources().pairs[pair];
        const CUserParameters& parameters = UserParameters();
        facts.deactivated = shown.plan.deactivated != 0;
        facts.fixedToPair = shown.plan.assigned != 0;
        facts.allowedDrivers = shown.permissionLists[PERMISSION_ALLOWED_DRIVERS].GetSize() > 0;
        facts.nonAllowedDrivers =
            shown.permissionLists[PERMISSION_NON_ALLOWED_DRIVERS].GetSize() > 0;
        facts.allowedResources = shown.permissionLists[PERMISSION_ALLOWED_RESOURCES].GetSize() > 0;
        facts.nonAllowedResources =
            shown.permissionLists[PERMISSION_NON_ALLOWED_RESOURCES].GetSize() > 0;
        facts.prefixedResource = !shown.Text(PREFIXED_RESOURCE).empty();
        facts.respectPrefixedResource = parameters.RespectPreFixedResource != 0;
        // Negative positions, such as -1, are given to the menu as 0.
        facts.assignedTrip = std::max(shown.plan.assignedTrip, 0);
        facts.assignedSubtrip = std::max(shown.plan.assignedSubtrip, 0);
        facts.customerInOrderLines = parameters.CustomerInOrderLines != 0;
        facts.realTimeServed = shown.plan.realTimeServed != 0;
        facts.realTimeLoaded = shown.plan.realTimeLoaded != 0;
        facts.assignedTruck = shown.Text(ASSIGNED_TRUCK);
        // The rejection is that of the pair the order is fixed to, which need not be the one
        // clicked: it is sought by the order's own trailer and truck together with the clicked
        // pair's driver.
        if (facts.fixedToPair)
            facts.assignedRejection =
                RejectionTexts(order, Resources().pairs.FindByCodes(shown.Text(ASSIGNED_TRAILER),
                                                                    shown.Text(ASSIGNED_TRUCK),
                                                                    clicked.GetDriverCode(), 0));
        // The prefixed resource is compared with trailer plates. It is judged as coupled with the
        // clicked pair's driver, and without such a pair there is no text.
        if (facts.prefixedResource)
            facts.prefixedRejection = RejectionTexts(
                order, PairOfDriverWithTrailer(clicked, shown.Text(PREFIXED_RESOURCE)));
    }
    info_commands::ArrangeOrdersPopupMenu(menu, facts, OrdersMenuTexts());
}

int CDlgInfo::TrackPopupMenu(const TMenu& menu, const QPoint& globalPosition)
{
    // exec() blocks until the planner chooses or closes the menu. Closing it gives 0, so no
    // command may use 0 as its identifier.
    QMenu popup(window());
    AddMenuItems(popup, menu.items);
    const QAction* chosen = popup.exec(globalPosition);
    return chosen != nullptr ? chosen->data().toInt() : 0;
}

void CDlgInfo::OnRclickTrucksInfo(const QPoint& globalPosition)
{
    if (m_trucks == nullptr)
        return;
    // Totals rows and the lists outside the plan have no menu.
    const int pair = OneSelectedRowData(*m_trucks);
    // Several selected rows also give -1 and therefore no menu.
    if (pair < 0 || pair >= PairCount())
        return;
    int chosen = 0;
    {
        // The solution holds still while the planner reads the menu: the search waits.
        const CStepLock lock("CDlgInfo::OnRclickTrucksInfo");
        const CPausedTimers paused(m_document);
        // The braces matter: when this block ends the timers resume first and the lock is released
        // next, in reverse order of declaration, and only then is the command posted.
        chosen = TrackPopupMenu(LoadTrucksPopupMenu(pair), globalPosition);
    }
    // Run later, when the document takes the lock again for the command itself.
    if (chosen != 0)
        PostCommand(static_cast<unsigned>(chosen));
}

void CDlgInfo::OnRclickOrdersInfo(const QPoint& globalPosition)
{
    if (m_orders == nullptr)
        return;
    const std::vector<int> rows = SelectedRows(*m_orders);
    if (rows.empty())
        return;
    int trip = -1;
    int pair = -1;
    // Also fills the trip and the pair, which ArrangeOrdersPopupMenu needs later.
    const bool warehouseRow = GetFocusedOrderRow(trip, pair);
    const int orderCount = ModelContext().orders.GetSize();
    int order = -1;
    std::vector<int> several;
    // On a warehouse row the menu is about the trip, so the other selected rows are not collected.
    // Otherwise rows that serve no order of the plan are left out of the several.
    if (!warehouseRow && rows.size() > 1) {
        for (int row : rows) {
            const int selected = GetOrderOfRow(row);
            if (selected >= 0 && selected < orderCount)
                several.push_back(selected);
        }
    } else if (!warehouseRow) {
        // A stop serving no order of the plan (a rest, a return) has no menu: the search is
        // not held for nothing.
        order = GetOrderOfRow(rows.front());
        if (order < 0 || order >= orderCount)
            return;
    }
    TRV_TRACE(2, "CDlgInfo::OnRclickOrdersInfo", "OnClick R. Intercambiando: %d",
              m_document != nullptr ? m_document->LocalSearchPasses() : 0);
    int chosen = 0;
    {
        const CStepLock lock("CDlgInfo::OnRclickOrdersInfo");
        TRV_TRACE(2, "CDlgInfo::OnRclickOrdersInfo", "despues enterstep");
        const CPausedTimers paused(m_document);
        // Rebuilt at every menu: a single order after a multiple one must not read as several.
        m_selectedOrders = std::move(several);
        // A warehouse row gets the menu of its trip, any other row the menu of the orders.
        TMenu menu = warehouseRow ? PreparedMenu(kTripMenu) : LoadOrdersPopupMenu();
        ArrangeOrdersPopupMenu(menu, warehouseRow, order, trip, pair);
        chosen = TrackPopupMenu(menu, globalPosition);
    }
    // Outside the block, as in OnRclickTrucksInfo: the lock is free again by the time the command
    // is posted.
    if (chosen != 0)
        PostCommand(static_cast<unsigned>(chosen));
}

void CDlgInfo::OnHeaderRclick(bool trucksList, const QPoint& globalPosition)
{
    // This menu is translated but does not pass through the configuration's filter of hidden
    // commands. Neither the step lock nor the paused timers are used here.
    TMenu menu = LoadMenuResource(kHeaderMenu);
    TranslateMenu(menu, [](const std::string& key) { return Translate(key); });
    // Both lists share one menu, so the chosen entry is turned into the command that belongs to
    // this list. A result of 0 means there is nothing to post.
    const int command = HeaderMenuCommand(TrackPopupMenu(menu, globalPosition), trucksList);
    if (command != 0)
        PostCommand(static_cast<unsigned>(command));
}

// ---- Double-clicks ----------------------------------------------------------------------------

void CDlgInfo::RefreshAfterEdit()
{
    if (m_document == nullptr)
        return;
    m_document->ForceRefresh();
    m_document->OnRefreshCustomize();
}

void CDlgInfo::OnDblclkTrucksInfo()
{
    // Lives until the end of the method, so the timers stay paused through the editor and the
    // refresh after it.
    const CPausedTimers paused(m_document);
    const int pair = m_trucks != nullptr ? OneSelectedRowData(*m_trucks) : -1;
    if (pair >= 0 && pair < PairCount()) {
        if (m_editors != nullptr)
            m_editors->EditTruck(pair);
        else
            TRV_TRACE(2, "CDlgInfo::OnDblclkTrucksInfo", "Sin editores para el camion %d", pair);
    }
    // Runs even when no editor was opened.
    RefreshAfterEdit();
}

void CDlgInfo::OnDblclkOrdersInfo(int column)
{
    const CPausedTimers paused(m_document);
    const std::vector<int> rows =
        m_orders != nullptr ? SelectedRows(*m_orders) : std::vector<int>{};
    // Needs exactly one selected row; with several no editor opens.
    const int order = rows.size() == 1 ? GetOrderOfRow(rows.front()) : -1;
    const COrders& orders = ModelContext().orders;
    // Without editors the double-click only leaves a trace. The branch comes first so that the
    // next one can use m_editors without checking it.
    if (order >= 0 && order < orders.GetSize() && m_editors == nullptr) {
        TRV_TRACE(2, "CDlgInfo::OnDblclkOrdersInfo", "Sin editores para el pedido %d", order);
    } else if (order >= 0 && order < orders.GetSize()) {
        const int kind = m_ordersRows.kinds[rows.front()];
        const bool warehouseRow = kind == STOP_DEPOT || kind == STOP_LOAD || kind == STOP_UNLOAD;
        // Both conditions are needed: in the other loading modes a warehouse row opens the order
        // it stands for. If the order's warehouse index is out of range, nothing opens.
        if (warehouseRow && UserParameters().LoadingProblem == kLoadingProblemWithWarehouses) {
            const int warehouse = orders[order]->plan.warehouseIndex;
            if (warehouse >= 0 && warehouse < ModelContext().wareHouses.GetSize())
                m_editors->EditWarehouse(warehouse);
        } else {
            // The editor opens on the page of the field the planner double-clicked.
            m_editors->EditOrder(order, column >= 0 ? m_orders->GetColumnCaption(column) : "");
        }
    }
    RefreshAfterEdit();
}

// ---- Selection changes ------------------------------------------------------------------------

void CDlgInfo::ActivateRibbonCategory(const char* key)
{
    if (m_document != nullptr && m_document->Views() != nullptr)
        m_document->Views()->ActivateRibbonCategory(key);
}

void CDlgInfo::FitMapToSelection()
{
    DocumentViews* views = m_document != nullptr ? m_document->Views() : nullptr;
    if (views == nullptr)
        return;
    const int mode = views->MapViewMode();
    // Only these two modes follow the selection. In the others the planner's extent is left alone.
    if (mode == CTrevantorView::kSelectedResource || mode == CTrevantorView::kSelectedTrip)
        views->ResetMapKeepExtent();
}

void CDlgInfo::MarkOrderOnMap(int order)
{
    DocumentViews* views = m_document != nullptr ? m_document->Views() : nullptr;
    MapMarkerSink* map = views != nullptr ? views->MapMarks() : nullptr;
    if (map == nullptr)
        return;
    const COrders& orders = ModelContext().orders;
    const TLocationData* place = nullptr;
    // An order of -1 or out of range leaves no place, which further down removes the mark.
    // OnItemchangedOrdersInfo relies on this to clear the map.
    if (order >= 0 && order < orders.GetSize()) {
        const COrder& shown = *orders[order];
        if (UserParameters().CustomerInOrderLines == 0) {
            place = &shown.customer.location;
        } else {
            // The row names the customer of one of the order's lines.
            const int row = m_orders->GetFirstSelectedRow();
            // The column is found by its translated caption, not by a fixed position. The first
            // non-empty text under that caption is taken.
            const std::string name = Translate("Name");
            std::string customer;
            for (int column = 0; column < m_orders->GetColumnCount() && customer.empty(); ++column)
                if (m_orders->GetColumnCaption(column) == name)
                    customer = m_orders->GetItemText(row, column);
            // Lines are matched by customer name, so the first of two lines with the same name
            // decides. An empty name matches nothing and the mark is removed.
            for (int line = 0; line < shown.lines.GetSize() && !customer.empty(); ++line)
                if (shown.lines[line]->customer.location.name == customer) {
                    place = &shown.lines[line]->customer.location;
                    break;
                }
        }
    }
    // Without a place to show the last mark goes, so it is not taken for this order's.
    if (place == nullptr || !place->IsLocated()) {
        map->ShowNoPosition();
        return;
    }
    // Longitude comes before latitude in both calls.
    map->ShowTextMark(place->coordinates.longitude, place->coordinates.latitude, place->name);
    map->CenterOn(place->coordinates.longitude, place->coordinates.latitude);
}

void CDlgInfo::OnItemchangedTrucksInfo(const QItemSelection& selected)
{
    // Cleared ahead of the early return, so it also happens in a refill or when rows are merely
    // deselected. Until it is set again, OnItemchangedOrdersInfo treats no row as an order and
    // leaves the trip information as it is.
    m_ordersReady = false;
    // A refill selects the planner's rows again: no new choice of his.
    if (m_filling || selected.isEmpty())
        return;
    // The orders come first, since the map commands that follow should find the new pair's rows in
    // place.
    FillOrdersOfSelection();
    // The map draws at once: its extent is freed first so that drawing fits the new pair.
    FitMapToSelection();
    if (m_document != nullptr)
        m_document->RedrawMapView();
    ActivateRibbonCategory("Resources");
}

void CDlgInfo::OnItemchangedOrdersInfo()
{
    if (m_trucks == nullptr || m_orders == nullptr)
        return;
    // With several pairs selected this is -1 and no trip information is shown, though the map mark
    // is still updated below.
    const int pair = OneSelectedRowData(*m_trucks);
    const int trip = GetFocusedTrip();
    const bool engine = m_document != nullptr && m_document->Engine() != nullptr;
    // The row's trip is trusted only once the orders list is ready; before that its rows may not
    // belong to the selected pair.
    if (m_ordersReady && m_tripInformation != nullptr && engine && pair >= 0 &&
        pair < PairCount() && trip >= 0)
        m_tripInformation->ShowTrip(pair, trip);
    // A refill keeps the planner's zoom; a row he chose may show another trip.
    if (!m_filling)
        FitMapToSelection();
    // While the list is not ready the order is -1: the map is not redrawn and MarkOrderOnMap
    // removes the old mark.
    const int order = m_ordersReady ? GetOrderOfRow(-1) : -1;
    if (order >= 0 && m_document != nullptr)
        m_document->RedrawMapView();
    MarkOrderOnMap(order);
}
