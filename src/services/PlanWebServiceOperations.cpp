/*
 * Answers web service requests from the open plan, its grids, menus and model lists. Apart from
 * CallEvent, each operation wraps its work in a closure and passes it to OnMainThread, which posts
 * it to the dispatcher and blocks the calling thread until a result is stored or serving ends. The
 * Served helpers run inside those closures, so they read the plan on the main thread and look up
 * the document afresh each time. The Gate carries the mutex, the condition variable and the
 * serving flag that callers and posted closures share.
 */
#include "services/PlanWebServiceOperations.h"

#include "document/DocumentViews.h"
#include "document/ExternalCommands.h"
#include "document/GridRows.h"
#include "document/PlanMenus.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "params/StateColors.h"
#include "platform/Dispatcher.h"
#include "services/ResourcesXml.h"
#include "services/WebServiceMenus.h"
#include "services/WebServiceTexts.h"

#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>

// Shared with the calls posted to the main thread, which may run after the operations are gone.
struct CPlanWebServiceOperations::Gate
{
    // Guards `serving` and the result slot of each waiting call; `changed` is signalled when
    // either of them changes.
    std::mutex mutex;
    std::condition_variable changed;
    bool serving = true;
};

namespace {

// The dialogs whose column sets the tables show.
constexpr int kOrdersGridDialog = 0;
constexpr int kResourcesGridDialog = 2;
constexpr int kScheduledTrucksDialog = 4;
constexpr int kScheduledTripsDialog = 5;
constexpr int kWarehousesGridDialog = 6;
// Goes with kChooseVehicleColumns, whose column set does not come from GetColumnsText and so
// brings no count with it.
constexpr int kChooseVehicleColumnCount = 3;

using TTableRows = std::function<std::string(int columnCount, TColumnWidths& widths)>;

CTrevantorDoc* ServedPlan()
{
    return g_pDoc.load();
}

bool ServedPlanRuns(const CTrevantorDoc* document)
{
    // A document can be open without an engine; that counts as no run.
    return document != nullptr && document->Engine() != nullptr;
}

// The published plan of the run; none without one.
TPlanSnapshotPtr ServedRunSnapshot()
{
    CTrevantorDoc* document = ServedPlan();
    return ServedPlanRuns(document) ? document->CurrentPlanSnapshot() : nullptr;
}

const TStateColors& ServedColors()
{
    // Static, because the function returns a reference that must outlive the call when no plan is
    // open.
    static const TStateColors defaults;
    CTrevantorDoc* document = ServedPlan();
    return document != nullptr ? document->UserColors() : defaults;
}

int ServedOrderCount()
{
    return ModelContext().orders.GetSize();
}

int ServedResourceCount()
{
    return Resources().pairs.GetSize();
}

bool ServedIndexIn(int index, int count)
{
    return index >= 0 && index < count;
}

WebServiceTable ServedTable(std::string columns, int columnCount, const TTableRows& rows)
{
    // The row builder receives the widths by reference, all starting at 0, and may change them
    // while it writes the data. It therefore has to run before MakeAnchosText turns them into
    // text.
    TColumnWidths widths(static_cast<std::size_t>(columnCount), 0);
    WebServiceTable table;
    table.data = rows(columnCount, widths);
    table.columns = std::move(columns);
    table.widths = MakeAnchosText(widths);
    return table;
}

WebServiceTable ServedDialogTable(int dialog, const TTableRows& rows)
{
    std::string columns;
    // The count is taken in a statement of its own: GetColumnsText fills `columns` as well, and
    // within a single call the string could be moved away before it was filled.
    const int columnCount = GetColumnsText(columns, dialog);
    return ServedTable(std::move(columns), columnCount, rows);
}

std::optional<WebServiceTable> ServedGridTable(TGridKind kind, int dialog)
{
    // Without a document, its views or the grid itself there is no table at all, which the client
    // can tell from a table without rows.
    CTrevantorDoc* document = ServedPlan();
    const GridRows* grid = document != nullptr && document->Views() != nullptr
                               ? document->Views()->GridRowsOf(kind)
                               : nullptr;
    if (grid == nullptr)
        return std::nullopt;
    return ServedDialogTable(dialog, [grid, dialog](int columnCount, TColumnWidths& widths) {
        return GetGridData(columnCount, dialog, *grid, widths);
    });
}

// The info panel's menus while the panel exists.
PlanMenus* ServedInfoPanelMenus()
{
    CTrevantorDoc* document = ServedPlan();
    // The panel's existence is checked first, so its menus are asked for only while it is there.
    if (document == nullptr || document->Views() == nullptr ||
        !document->Views()->InfoPanelExists())
        return nullptr;
    return document->Views()->InfoPanelMenus();
}

std::string ServedNumbers(const char* format, int first, int second, int third = 0)
{
    // A format with two fields leaves `third` unused, which snprintf allows. Day 5, month 3, year
    // 2024 with "%02d/%02d/%04d" gives "05/03/2024".
    char text[32];
    std::snprintf(text, sizeof text, format, first, second, third);
    return text;
}

WebServiceStatus ServedStatus()
{
    WebServiceStatus status;
    // The counts come from the model lists, not from the run, so they are filled in before the
    // check for a run.
    status.resources = ServedResourceCount();
    status.orders = ServedOrderCount();
    CTrevantorDoc* document = ServedPlan();
    if (!ServedPlanRuns(document)) {
        status.date = std::string();
        status.hour = std::string();
        // The status codes are 2 without a run, 0 while paused and 1 while running;
        // ServedStartStop uses the same ones.
        status.status = 2;
        return status;
    }
    const trv::OleDate date = document->PlanningDate();
    status.date = ServedNumbers("%02d/%02d/%04d", date.GetDay(), date.GetMonth(), date.GetYear());
    const std::time_t started = static_cast<std::time_t>(document->GetRunStartTime());
    // localtime_r writes into this local and gives null on failure; the hour then reads "-1:-1".
    std::tm local{};
    const bool converted = ::localtime_r(&started, &local) != nullptr;
    status.hour =
        ServedNumbers("%02d:%02d", converted ? local.tm_hour : -1, converted ? local.tm_min : -1);
    status.status = document->IsPaused() ? 0 : 1;
    return status;
}

int ServedStartStop()
{
    CTrevantorDoc* document = ServedPlan();
    if (!ServedPlanRuns(document))
        return 2; // never starts a run
    // The state is read after OnPlay, so the answer tells how the run stands once the command has
    // been handled, not how it stood before.
    document->OnPlay();
    return document->IsPaused() ? 0 : 1;
}

// The entity's text for an index inside its list.
std::optional<std::string> ServedEntityText(int index, int count, std::string (*text)(int))
{
    // `text` is called only with an index that the list holds: with a count of 3, indexes 0 to 2
    // pass, while -1 and 3 give no value.
    if (!ServedIndexIn(index, count))
        return std::nullopt;
    return text(index);
}

} // namespace

CPlanWebServiceOperations::CPlanWebServiceOperations() : m_gate(std::make_shared<Gate>()) {}

CPlanWebServiceOperations::~CPlanWebServiceOperations()
{
    // Releases callers still waiting. Closures already posted hold the Gate through their own
    // shared pointer and return without working once they see it closed.
    SetServing(false);
}

void CPlanWebServiceOperations::SetServing(bool serving)
{
    // The flag changes under the mutex so that a caller between testing its condition and going to
    // sleep cannot miss the notification. Every waiter shares the one condition variable, hence
    // notify_all.
    std::lock_guard lock(m_gate->mutex);
    m_gate->serving = serving;
    m_gate->changed.notify_all();
}

// Works in three steps: refuse if not serving, post the closure, then sleep until it has stored a
// result or serving stops. `work` must own what it uses or take it from the main thread's state,
// because the caller may have returned by the time it runs.
template <typename Result>
Result CPlanWebServiceOperations::OnMainThread(std::function<Result()> work, Result abandoned)
{
    // Shared by the caller and the posted closure, since a caller that gives up leaves before the
    // closure is run or destroyed.
    struct Call
    {
        std::optional<Result> result;
    };
    // The closure captures this copy instead of `this`, so it does not depend on the operations
    // object still existing.
    const std::shared_ptr<Gate> gate = m_gate;
    const auto call = std::make_shared<Call>();
    {
        std::lock_guard lock(gate->mutex);
        if (!gate->serving)
            return abandoned;
    }
    trv::GetDispatcher().Post([gate, call, work = std::move(work)] {
        {
            // Serving may have ended while the closure was queued. The lock covers only this test:
            // holding it during `work` would block SetServing and the other callers for as long as
            // the work lasts.
            std::lock_guard lock(gate->mutex);
            if (!gate->serving)
                return; // nobody waits any more
        }
        Result result = work();
        // Taken again to store the result, because the waiting thread reads it under the same
        // mutex.
        std::lock_guard lock(gate->mutex);
        call->result = std::move(result);
        gate->changed.notify_all();
    });
    std::unique_lock lock(gate->mutex);
    // The predicate also covers wake-ups meant for other calls: each caller looks at its own
    // result slot and goes back to sleep if it is still empty.
    gate->changed.wait(lock, [&] { return call->result.has_value() || !gate->serving; });
    // A stored result wins even if serving has ended meanwhile. Where Result is itself an
    // optional, the outer one says that the work finished, so an inner nullopt is a real answer
    // and does not keep the caller waiting.
    return call->result.has_value() ? std::move(*call->result) : abandoned;
}

int CPlanWebServiceOperations::StartStop()
{
    // An abandoned call gives 2, the same answer as having no run.
    return OnMainThread<int>(ServedStartStop, 2);
}

std::optional<WebServiceStatus> CPlanWebServiceOperations::CheckAlive()
{
    return OnMainThread<std::optional<WebServiceStatus>>([] { return ServedStatus(); },
                                                         std::nullopt);
}

std::optional<std::string>
CPlanWebServiceOperations::GetResourcesData(const std::optional<std::string>& truckPlate, int trips)
{
    // The plate is copied into the closure, which may outlive the caller's string. A missing plate
    // is passed on as an empty one, and a nonzero `trips` counts as true.
    return OnMainThread<std::optional<std::string>>(
        [plate = truckPlate.value_or(std::string()), trips]() -> std::optional<std::string> {
            return GeneraXMLVehiculos(plate, trips != 0, ServedRunSnapshot().get());
        },
        std::nullopt);
}

std::optional<WebServiceTable> CPlanWebServiceOperations::GetScheduledTrucksTable()
{
    return OnMainThread<std::optional<WebServiceTable>>(
        []() -> std::optional<WebServiceTable> {
            // Kept in a local so that the snapshot lasts while the rows are built; capturing it by
            // reference is enough because ServedDialogTable calls the lambda before it returns.
            const TPlanSnapshotPtr plan = ServedRunSnapshot();
            return ServedDialogTable(kScheduledTrucksDialog, [&plan](int columnCount,
                                                                     TColumnWidths& widths) {
                return GetScheduledResourcesTable(plan.get(), ServedColors(), columnCount, widths);
            });
        },
        std::nullopt);
}

std::optional<WebServiceTable> CPlanWebServiceOperations::GetScheduledTripsTable(int elemNum)
{
    return OnMainThread<std::optional<WebServiceTable>>(
        [elemNum]() -> std::optional<WebServiceTable> {
            // Checked here and not before posting, so that the index is compared with the list as
            // it stands when the work runs.
            if (!ServedIndexIn(elemNum, ServedResourceCount()))
                return std::nullopt;
            const TPlanSnapshotPtr plan = ServedRunSnapshot();
            return ServedDialogTable(
                kScheduledTripsDialog, [&plan, elemNum](int columnCount, TColumnWidths& widths) {
                    return GetScheduledOrdersTable(plan.get(), ServedColors(), elemNum, columnCount,
                                                   widths);
                });
        },
        std::nullopt);
}

std::optional<WebServiceTable> CPlanWebServiceOperations::GetOrdersGrid()
{
    return OnMainThread<std::optional<WebServiceTable>>(
        [] { return ServedGridTable(TGridKind::orders, kOrdersGridDialog); }, std::nullopt);
}

std::optional<WebServiceTable> CPlanWebServiceOperations::GetResourcesGrid()
{
    return OnMainThread<std::optional<WebServiceTable>>(
        [] { return ServedGridTable(TGridKind::resources, kResourcesGridDialog); }, std::nullopt);
}

std::optional<WebServiceTable> CPlanWebServiceOperations::GetWarehousesGrid()
{
    return OnMainThread<std::optional<WebServiceTable>>(
        [] { return ServedGridTable(TGridKind::warehouses, kWarehousesGridDialog); }, std::nullopt);
}

std::optional<WebServiceTable> CPlanWebServiceOperations::GetChooseVehicleTable(int orderNum)
{
    return OnMainThread<std::optional<WebServiceTable>>(
        [orderNum]() -> std::optional<WebServiceTable> {
            if (!ServedIndexIn(orderNum, ServedOrderCount()))
                return std::nullopt;
            // The lambda leaves the widths alone, so the width text is made from three zeros.
            return ServedTable(
                kChooseVehicleColumns, kChooseVehicleColumnCount,
                [orderNum](int, TColumnWidths&) { return GetChooseVehicleData(orderNum); });
        },
        std::nullopt);
}

std::optional<std::string> CPlanWebServiceOperations::GetScheduledTrucksPopupMenu(int elemNum)
{
    return OnMainThread<std::optional<std::string>>(
        [elemNum]() -> std::optional<std::string> {
            PlanMenus* menus = ServedInfoPanelMenus();
            if (menus == nullptr)
                return std::nullopt;
            return GetMenuText(menus->LoadTrucksPopupMenu(elemNum));
        },
        std::nullopt);
}

std::optional<std::string> CPlanWebServiceOperations::GetScheduledTripsPopupMenu(int elemNum,
                                                                                 int orderNum)
{
    return OnMainThread<std::optional<std::string>>(
        [elemNum, orderNum]() -> std::optional<std::string> {
            PlanMenus* menus = ServedInfoPanelMenus();
            // Both indexes must lie in their lists before the menu is loaded: elemNum counts
            // resources and orderNum counts orders.
            if (menus == nullptr || !ServedIndexIn(elemNum, ServedResourceCount()) ||
                !ServedIndexIn(orderNum, ServedOrderCount()))
                return std::nullopt;
            TMenu menu = menus->LoadOrdersPopupMenu();
            // Arranging changes the loaded menu in place, so it has to come before the menu is
            // turned into text.
            menus->ArrangeOrdersPopupMenu(menu, false, orderNum, -1, elemNum);
            return GetMenuText(menu);
        },
        std::nullopt);
}

int CPlanWebServiceOperations::CallEvent(int command, int elemNum, int vehicleNum)
{
    // Queued for the main thread, not waited for: the client learns only whether it was taken.
    // A command the plan has no use for is not taken (0), so the client is not told it ran.
    if (!IsExternalCommandKnown(static_cast<unsigned>(command)))
        return 0;
    return PostExternalCommand(static_cast<unsigned>(command), elemNum, vehicleNum);
}

std::optional<std::string> CPlanWebServiceOperations::GetTripsLines()
{
    // The leading :: picks the free function; without it the name would mean this member, which
    // takes no snapshot.
    return OnMainThread<std::optional<std::string>>(
        []() -> std::optional<std::string> { return ::GetTripsLines(ServedRunSnapshot().get()); },
        std::nullopt);
}

std::optional<std::string> CPlanWebServiceOperations::GetOrderData(int elemNum)
{
    // ServedOrderCount is called inside the closure, so the count and the text are both read on
    // the main thread in one go.
    return OnMainThread<std::optional<std::string>>(
        [elemNum] { return ServedEntityText(elemNum, ServedOrderCount(), GetOrderDataText); },
        std::nullopt);
}

std::optional<std::string> CPlanWebServiceOperations::GetResourceData(int elemNum)
{
    return OnMainThread<std::optional<std::string>>(
        [elemNum] { return ServedEntityText(elemNum, ServedResourceCount(), GetResourceDataText); },
        std::nullopt);
}

std::optional<std::string> CPlanWebServiceOperations::GetWarehouseData(int elemNum)
{
    return OnMainThread<std::optional<std::string>>(
        [elemNum] {
            // The warehouse count comes straight from the model and needs no open plan, as with
            // orders and resources.
            return ServedEntityText(elemNum, ModelContext().wareHouses.GetSize(),
                                    GetWarehouseDataText);
        },
        std::nullopt);
}
