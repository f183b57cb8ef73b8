// Pinning an order, as the incumbent serves it, to a day and to fixed load or delivery times.

#include "document/FixedTimes.h"

#include "KLV/CriticalSection.h"
#include "KLV/Trace.h"
#include "document/DocumentLocks.h"
#include "document/DocumentViews.h"
#include "document/IncumbentTrips.h"
#include "document/PlanSelection.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/StopPoint.h"
#include "model/TruckTrips.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/TrevantorEngine.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>

// Lets the planner fix an order's loading or delivery times from what the incumbent does with it.
// Each command finds a stop of the decoded incumbent, and PinOrderTimes shows its times in the
// dialog, writes the answer into the order and has the engine evaluate the plan again. The
// conversions between plan minutes and the dialog's day and minute are free functions, so both
// commands share them and differ in the stop, the window written and the reading of the answer.
// The commands take the step lock before the readers' lock and hold both until the order is
// written.
#define TIMES_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

namespace {

// The trips' assignment states that mean an order of the trip is assigned.
constexpr int kSomeOrderAssigned = ASSIGNMENT_ALL_ASSIGNED | ASSIGNMENT_SOME_ASSIGNED;

// The result is never negative: minute -30 lies on day -1, so it gives -30 + 1440 = 1410, which is
// 23:30 of the day before.
int MinuteWithinDay(int minute)
{
    return minute - MinutesPerDay * DayOfPlanMinute(minute);
}

// The dialog's time on the stop time's day, moved a day either way when that is nearer to it.
int NearestOnStopDay(int dialogMinute, int stopMinute)
{
    // The sum is made in 64 bits so that neither it nor the differences below can overflow an int.
    const std::int64_t base =
        static_cast<std::int64_t>(DayOfPlanMinute(stopMinute)) * MinutesPerDay + dialogMinute;
    auto distance = [stopMinute](std::int64_t candidate) {
        return std::llabs(candidate - stopMinute);
    };
    // With a stop at 1430 (23:50) and 30 (00:30) in the dialog, the base is 30, at distance 1400.
    // The day before gives -1410, which is farther, and the day after gives 1470, only 40 away, so
    // 1470 is chosen. The comparisons are strict, so a tie keeps the base.
    std::int64_t chosen = base;
    if (distance(base - MinutesPerDay) < distance(chosen))
        chosen = base - MinutesPerDay;
    if (distance(base + MinutesPerDay) < distance(chosen))
        chosen = base + MinutesPerDay;
    return static_cast<int>(chosen);
}

// The pointer leads into the trip's own stops, so it holds only while the incumbent is left as it
// is. Null means that the trip has no stop of the wanted kind.
const CStopPoint* FirstStopOf(const CTrip& trip, bool orderStop)
{
    for (const CStopPoint& stop : trip.stops) {
        const bool wanted = orderStop ? stop.type == STOP_DELIVERY || stop.type == STOP_COLLECTION
                                      : stop.type == STOP_LOAD;
        if (wanted)
            return &stop;
    }
    return nullptr;
}

// Shows the stop's times and pins the order to the answer: its day, and `fixed` (its loading or
// its delivery times) as `fromDialog` reads them. Nothing changes when the planner cancels.
void PinOrderTimes(CTrevantorDoc& document, CTrevantorEngine& engine, CDlgFixOrderTimes& dialog,
                   COrder& order, const CStopPoint& stop, CTimeWindow& fixed,
                   CTimeWindow (*fromDialog)(const TFixOrderTimesValues&, const CStopPoint&),
                   const char* caller)
{
    const trv::OleDate planningDate = document.PlanningDate();
    // The dialog edits this copy. The order is untouched until the planner accepts, which makes
    // cancelling a plain return.
    TFixOrderTimesValues values = FixTimesOfStop(stop, planningDate, fixed);
    if (!dialog.DoModal(values))
        return;
    DocumentViews& views = *document.Views();
    views.ShowWaitCursor(true);
    const CScopeExit cursor([&views] { views.ShowWaitCursor(false); });
    order.plan.fromDay = values.date;
    order.plan.toDay = values.date;
    // The whole window is replaced, so a time the planner has unchecked loses the value it had
    // before. This must precede CalculateFields and Revalora, which work from the order as it now
    // stands.
    fixed = fromDialog(values, stop);
    order.CalculateFields(planningDate, false, false, false, document.CalculatedOrderFields());
    engine.Revalora();
    if (views.InfoPanelExists())
        views.FillInfoPanel(caller);
}

} // namespace

int DayOfPlanMinute(int minute)
{
    // Division truncates towards zero, so a negative minute with a remainder needs one day less:
    // -30 / 1440 is 0 with remainder -30, hence day -1. An exact -1440 has no remainder and is
    // already day -1.
    const int day = minute / MinutesPerDay;
    return minute % MinutesPerDay < 0 ? day - 1 : day;
}

// Start and end are reduced separately. A stop from 1430 to 1470 is proposed as 23:50 and 00:30 on
// the day of its start, although it ends on the next one.
TFixOrderTimesValues FixTimesOfStop(const CStopPoint& stop, const trv::OleDate& planningDate,
                                    const CTimeWindow& fixed)
{
    TFixOrderTimesValues values;
    values.date = planningDate + DayOfPlanMinute(stop.start);
    values.startFixed = fixed.start != kUnsetTime;
    values.startMinute = MinuteWithinDay(stop.start);
    values.endFixed = fixed.end != kUnsetTime;
    values.endMinute = MinuteWithinDay(stop.end);
    return values;
}

// Each time stays on the day of its own end of the stop, however far it moves: for a load starting
// at 1500 (day 1), 70 in the dialog becomes 1440 + 70 = 1510.
CTimeWindow LoadingTimesFromDialog(const TFixOrderTimesValues& values, const CStopPoint& stop)
{
    CTimeWindow times;
    if (values.startFixed)
        times.start = MinutesPerDay * DayOfPlanMinute(stop.start) + values.startMinute;
    if (values.endFixed)
        times.end = MinutesPerDay * DayOfPlanMinute(stop.end) + values.endMinute;
    return times;
}

// Unlike loading times, these may cross midnight, because NearestOnStopDay picks the day for start
// and end independently.
CTimeWindow DeliveryTimesFromDialog(const TFixOrderTimesValues& values, const CStopPoint& stop)
{
    CTimeWindow times;
    if (values.startFixed)
        times.start = NearestOnStopDay(values.startMinute, stop.start);
    if (values.endFixed)
        times.end = NearestOnStopDay(values.endMinute, stop.end);
    return times;
}

// ---- The commands -------------------------------------------------------------------------------

TCommandUi CTrevantorDoc::OnUpdateLoadTimes() const
{
    TCommandUi ui;
    CTrevantorEngine* engine = pEngine.load();
    PlanSelection* selection = m_views ? m_views->InfoPanelSelection() : nullptr;
    int trip = -1;
    int pair = -1;
    if (engine == nullptr || !m_views->InfoPanelExists() || selection == nullptr ||
        !selection->GetFocusedOrderRow(trip, pair) || trip == -1)
        return ui;
    // The incumbent is decoded and read under this lock, so its trips stay the same while the
    // row's assignment state is tested.
    const std::lock_guard<std::recursive_mutex> readers(engine->GetReadersLock());
    const TGen& incumbent = DecodedIncumbent(*engine, "CTrevantorDoc::OnUpdateLoadTimes");
    const CWorkspaceTrips& trips = TripsOf(incumbent).trips;
    ui.enabled = pair >= 0 && pair < trips.GetPairCount() &&
                 (trips.CountTripOrderStops(pair, trip) & kSomeOrderAssigned) != 0;
    return ui;
}

TCommandUi CTrevantorDoc::OnUpdateOrderTimes() const
{
    TCommandUi ui;
    PlanSelection* selection = m_views ? m_views->InfoPanelSelection() : nullptr;
    // The selection is tested first: it is null when there are no views, so m_views is used only
    // after that is ruled out.
    if (selection == nullptr || !m_views->InfoPanelExists() || selection->SelectedPair() < 0)
        return ui;
    const int order = selection->SelectedOrder();
    const COrders& orders = ModelContext().orders;
    ui.enabled = order >= 0 && order < orders.GetSize() && orders[order]->plan.assigned != 0;
    return ui;
}

void CTrevantorDoc::OnLoadTimes()
{
    TIMES_TRACE(2, "OnLoadTimes", "Se realiza la acción OnLoadTimes");
    CTrevantorEngine* engine = pEngine.load();
    PlanSelection* selection = m_views ? m_views->InfoPanelSelection() : nullptr;
    CDlgFixOrderTimes* dialog = m_views ? m_views->FixOrderTimesDialog() : nullptr;
    int trip = -1;
    int pair = -1;
    if (engine == nullptr || selection == nullptr || dialog == nullptr ||
        !selection->GetFocusedOrderRow(trip, pair))
        return;
    // The step lock first, as every change of a running plan takes it: the re-evaluation at the
    // end waits for it.
    const CStepLock step("CTrevantorDoc::OnLoadTimes");
    const std::lock_guard<std::recursive_mutex> readers(engine->GetReadersLock());
    const TGen& incumbent = DecodedIncumbent(*engine, "CTrevantorDoc::OnLoadTimes");
    const CTruckTrips* trips = PairTripsOf(incumbent, pair);
    const CTrip* served = trips ? trips->GetTrip(trip) : nullptr;
    // The order pinned is the one of the trip's first delivery or collection, while the times
    // shown are those of its first load. A trip lacking either is left alone, and so is an order
    // index beyond the list.
    const CStopPoint* orderStop = served ? FirstStopOf(*served, true) : nullptr;
    const CStopPoint* load = served ? FirstStopOf(*served, false) : nullptr;
    COrders& orders = ModelContext().orders;
    if (orderStop == nullptr || load == nullptr || orderStop->order < 0 ||
        orderStop->order >= orders.GetSize())
        return;
    COrder& order = *orders[orderStop->order];
    PinOrderTimes(*this, *engine, *dialog, order, *load, order.plan.assignedLoadingWindow,
                  LoadingTimesFromDialog, "CTrevantorDoc::OnLoadTimes");
}

void CTrevantorDoc::OnOrderTimes()
{
    TIMES_TRACE(2, "OnOrderTimes", "Se realiza la acción OnOrderTimes");
    CTrevantorEngine* engine = pEngine.load();
    PlanSelection* selection = m_views ? m_views->InfoPanelSelection() : nullptr;
    CDlgFixOrderTimes* dialog = m_views ? m_views->FixOrderTimesDialog() : nullptr;
    COrders& orders = ModelContext().orders;
    const int pair = selection ? selection->SelectedPair() : -1;
    const int index = selection ? selection->SelectedOrder() : -1;
    if (engine == nullptr || dialog == nullptr || pair < 0 || index < 0 ||
        index >= orders.GetSize())
        return;
    const CStepLock step("CTrevantorDoc::OnOrderTimes");
    const std::lock_guard<std::recursive_mutex> readers(engine->GetReadersLock());
    const TGen& incumbent = DecodedIncumbent(*engine, "CTrevantorDoc::OnOrderTimes");
    const CTruckTrips* trips = PairTripsOf(incumbent, pair);
    int trip = -1;
    int at = -1;
    // The order is looked up again in the incumbent under the locks, because the search may have
    // moved it off the selected pair since the panel was drawn. Then nothing is found and the
    // command ends.
    const CStopPoint* stop = trips ? trips->FindOrderStopIndex(index, trip, at) : nullptr;
    if (stop == nullptr)
        return;
    COrder& order = *orders[index];
    PinOrderTimes(*this, *engine, *dialog, order, *stop, order.customer.assignedWindow,
                  DeliveryTimesFromDialog, "CTrevantorDoc::OnOrderTimes");
}
