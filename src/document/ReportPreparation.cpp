// The preparation of a results pass: trips that can share a loading get one group number in their
// orders, and the order lines' adjusted values start again and lose what the tanks cannot take.

#include "document/ReportPreparation.h"

#include "KLV/CriticalSection.h"
#include "document/PlanDecoding.h"
#include "document/PlanSnapshot.h"
#include "document/TankPlacement.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/StopPoint.h"
#include "model/TruckTrips.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kUngrouped = -1;

// The span from the start of an order's first loading window to the end of its last.
struct TLoadSpan
{
    int32_t start = 0;
    int32_t end = 0;
};

TLoadSpan LoadSpanOf(const COrder& order)
{
    const CTimeTable& table = order.wareHouse->location.openingHours;
    return {table.GetFirstStart(), table.GetLastEnd()};
}

// What a group's orders must share with the group's first order, and the codes gathered while
// its orders are checked.
struct TGroupCheck
{
    const COrder& reference;
    int loadingNode;
    TLoadSpan window;
    int groupingCode;              // the first non-empty grouping code met; 0 none
    std::vector<int> specialCodes; // distinct, of the orders checked
    int fewestSpecialCodesAllowed = 2147483647;

    explicit TGroupCheck(const COrder& first)
        : reference(first), loadingNode(first.GetLoadingNode()), window(LoadSpanOf(first)),
          groupingCode(first.plan.groupingIndex)
    {
        CountSpecialCode(first);
    }

    void CountSpecialCode(const COrder& order)
    {
        fewestSpecialCodesAllowed =
            std::min(fewestSpecialCodesAllowed, order.plan.maximumSpecialCodes);
        // An order without a special code adds none.
        const int code = order.plan.specialCodeIndex;
        if (code >= 0 &&
            std::find(specialCodes.begin(), specialCodes.end(), code) == specialCodes.end())
            specialCodes.push_back(code);
    }

    bool WithinSpecialCodeLimits() const
    {
        return static_cast<int>(specialCodes.size()) <= fewestSpecialCodesAllowed;
    }
};

// Whether the order may load with the group: same loading node and order type, a common load
// window left, and no grouping code other than the group's. Narrows the common window.
bool OrdersCompatibles(TGroupCheck& check, const COrder& order)
{
    if (order.GetLoadingNode() != check.loadingNode)
        return false;
    const TLoadSpan span = LoadSpanOf(order);
    check.window.start = std::max(check.window.start, span.start);
    check.window.end = std::min(check.window.end, span.end);
    if (check.window.end < check.window.start || order.plan.kind != check.reference.plan.kind)
        return false;
    const int code = order.plan.groupingIndex;
    if (code == 0)
        return true;
    // Compared with the first code met rather than the first order's alone, so that an order
    // without a code cannot bring two different codes together.
    if (check.groupingCode == 0)
        check.groupingCode = code;
    return code == check.groupingCode;
}

// The orders of the program-wide list that a trip's work stops serve, in stop order; pauses,
// stops without an order and references outside the list are left out.
std::vector<int> WorkOrdersOf(const CTrip& trip)
{
    std::vector<int> orders;
    const int count = ModelContext().orders.GetSize();
    for (const CStopPoint& stop : trip.stops)
        if (!IsPauseStopType(stop.type) && stop.order >= 0 && stop.order < count)
            orders.push_back(stop.order);
    return orders;
}

// Numbers the incumbent's trips by groups that could share a loading: one pass of the numbering.
class CTripGrouping
{
  public:
    explicit CTripGrouping(const CWorkspaceTrips& plan)
        : m_plan(plan), m_orders(ModelContext().orders)
    {
    }

    void Number()
    {
        for (COrder* order : m_orders)
            order->plan.groupingCode = kUngrouped;
        int number = 1;
        for (int row = 0; row < m_plan.GetPairCount(); ++row) {
            const CTruckTrips* trips = m_plan.GetPairPlan(row);
            for (int trip = 0; trips && trip < trips->GetTripCount(); ++trip) {
                std::vector<int> group;
                AnadirOrdersViaje(group, *trips->GetTrip(trip), number);
                if (group.empty())
                    continue;
                BuscaViajesCompatibles(group, row, trip, number);
                ++number;
            }
        }
    }

  private:
    COrder& Order(int index) const { return *m_orders[index]; }

    // Adds the trip's unnumbered orders, each followed at once by its indivisible partners.
    void AnadirOrdersViaje(std::vector<int>& group, const CTrip& trip, int number)
    {
        for (int index : WorkOrdersOf(trip)) {
            COrder& order = Order(index);
            if (order.plan.groupingCode != kUngrouped)
                continue;
            order.plan.groupingCode = number;
            group.push_back(index);
            if (order.plan.indivisibleGroupingIndex != 0)
                AnadirOrdersMimoIndivisible(group, order.plan.indivisibleGroupingIndex, number);
        }
    }

    // Every unnumbered order of that indivisible code joins, with the whole trip that serves it.
    void AnadirOrdersMimoIndivisible(std::vector<int>& group, int code, int number)
    {
        ForEachTrip(0, -1, [&](const CTrip& trip) {
            for (int index : WorkOrdersOf(trip)) {
                COrder& order = Order(index);
                if (order.plan.groupingCode != kUngrouped ||
                    order.plan.indivisibleGroupingIndex != code)
                    continue;
                order.plan.groupingCode = number;
                group.push_back(index);
                AnadirOrdersViaje(group, trip, number);
            }
        });
    }

    // Extends the group with every later trip that fits it; a trip whose orders (or the
    // partners they bring) break the group is taken out again.
    void BuscaViajesCompatibles(std::vector<int>& group, int row, int trip, int number)
    {
        ForEachTrip(row, trip, [&](const CTrip& candidate) {
            if (!ViajeCompatible(group, candidate))
                return;
            const std::size_t kept = group.size();
            AnadirOrdersViaje(group, candidate, number);
            if (ViajeCompatible(group, candidate))
                return;
            for (std::size_t position = kept; position < group.size(); ++position)
                Order(group[position]).plan.groupingCode = kUngrouped;
            group.resize(kept);
        });
    }

    bool ViajeCompatible(const std::vector<int>& group, const CTrip& trip) const
    {
        if (group.empty())
            return true;
        TGroupCheck check(Order(group.front()));
        std::vector<int> candidates(group.begin() + 1, group.end());
        const std::vector<int> tripOrders = WorkOrdersOf(trip);
        candidates.insert(candidates.end(), tripOrders.begin(), tripOrders.end());
        for (int index : candidates) {
            const COrder& order = Order(index);
            if (!OrdersCompatibles(check, order))
                return false;
            check.CountSpecialCode(order);
        }
        // Every order's limit holds for the whole group, the first order's included.
        return check.WithinSpecialCodeLimits();
    }

    // The trips after trip `afterTrip` of row `fromRow`, then every trip of the later rows.
    template <typename Visit> void ForEachTrip(int fromRow, int afterTrip, Visit&& visit) const
    {
        for (int row = fromRow; row < m_plan.GetPairCount(); ++row) {
            const CTruckTrips* trips = m_plan.GetPairPlan(row);
            const int first = row == fromRow ? afterTrip + 1 : 0;
            for (int trip = first; trips && trip < trips->GetTripCount(); ++trip)
                visit(*trips->GetTrip(trip));
        }
    }

    const CWorkspaceTrips& m_plan;
    COrders& m_orders;
};

} // namespace

void NumberTripGroups(const TPlanSnapshot& plan)
{
    if (const CWorkspaceTrips* trips = DecodedTrips(plan)) {
        CTripGrouping(*trips).Number();
        return;
    }
    // Without a plan no trip serves an order.
    for (COrder* order : ModelContext().orders)
        order->plan.groupingCode = kUngrouped;
}

// Each pass starts again from the lines' own quantities: the excess reduction of an earlier
// pass is undone.
void ResetAdjustedValues()
{
    for (COrder* order : ModelContext().orders)
        order->lines.CopyQuantitiesToAdjusted();
}

namespace {

void RunPreparation(CTrevantorDoc& document, const TPlanSnapshot& plan,
                    const TReportPreparation& what)
{
    if (what.numberGroups)
        NumberTripGroups(plan);
    if (what.lockOrders)
        document.PrefijarServicios(what.row, what.trip);
    if (what.adjustQuantities) {
        ResetAdjustedValues();
        if (const CWorkspaceTrips* trips = DecodedTrips(plan))
            ReduceTankExcesses(*trips);
    }
}

} // namespace

std::unique_lock<std::mutex> PrepareReportData(CTrevantorDoc& document, const TPlanSnapshot& plan,
                                               const TReportPreparation& what)
{
    static std::mutex outputs;
    for (;;) {
        {
            // The search reads the grouping numbers and the adjusted values: it waits meanwhile.
            const CStepLock step("PrepareReportData");
            std::unique_lock<std::mutex> writing(outputs, std::try_to_lock);
            if (writing.owns_lock()) {
                RunPreparation(document, plan, what);
                return writing;
            }
        }
        // Another generation is writing: its end is awaited without holding the search.
        const std::lock_guard<std::mutex> ended(outputs);
    }
}
