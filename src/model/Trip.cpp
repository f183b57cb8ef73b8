/*
 * Finds, checks and finishes the stops of one trip. Stops refer to orders by number; some methods
 * resolve it through the scope they are given, others look only in the model context's orders and
 * skip numbers outside them. AdjustLoadTimes makes room for loading and merges neighbouring visits
 * through MergeVisit, once until Clear resets its flag. CheckStock and ReportStock share
 * AccumulateStock, the first to refuse a trip, the second to pass on what remains. Pointers
 * returned by the finders point into the stop list and last only while it is unchanged.
 */
#include "model/Trip.h"

#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "params/Parameters.h"

#include <algorithm>

namespace {

bool IsDeliveryOrCollection(int type)
{
    return type == STOP_DELIVERY || type == STOP_COLLECTION;
}

bool IsWorkStopType(int type)
{
    return IsLoadOrUnloadStopType(type) || IsOrderStopType(type);
}

// Delivery or platform delivery: the stops whose orders the trip loads.
bool IsLoadedDeliveryType(int type)
{
    return type == STOP_DELIVERY || type == STOP_PLATFORM_DELIVERY;
}

bool IsLooseOrder(const COrder& order)
{
    return order.plan.kind == ORDER_COLLECTION_LOOSE || order.plan.kind == ORDER_DELIVERY_LOOSE;
}

int TripCustomerIndex(const COrder& order)
{
    return order.customer.location.codeIndex;
}

// The part of an assignment state for `count` of `total` orders.
int StatePart(int count, int total, int all, int none, int some)
{
    // The total is tested first, so 0 of 0 would read as all; GetAssignmentState returns before
    // that can happen.
    if (count == total)
        return all;
    return count == 0 ? none : some;
}

} // namespace

bool IsFullyAssigned(const COrder& order)
{
    // Trip and sub-trip numbers count from 1 here: a flagged order with 0 in either is not fully
    // assigned.
    return order.plan.assigned != 0 && order.plan.assignedTrip > 0 &&
           order.plan.assignedSubtrip > 0;
}

void CTrip::Clear()
{
    stops.clear();
    loadTimesAdjusted = 0;
    reserved = 0;
    productsText.clear();
    if (productsInTanks.GetSize() > 0)
        productsInTanks.RemoveAt(0, productsInTanks.GetSize());
}

// ---- Finding stops
// -------------------------------------------------------------------------------

CStopPoint* CTrip::GetLastStopPoint()
{
    return stops.empty() ? nullptr : &stops.back();
}

int CTrip::FindLastStopOfTypes(int a, int b) const
{
    for (int i = GetStopCount() - 1; i >= 0; --i)
        if (stops[static_cast<size_t>(i)].type == a || stops[static_cast<size_t>(i)].type == b)
            return i;
    return -1;
}

CStopPoint* CTrip::FindOrderStop(int order, int* index)
{
    for (int i = 0; i < GetStopCount(); ++i) {
        if (stops[static_cast<size_t>(i)].order != order)
            continue;
        if (index)
            *index = i;
        return &stops[static_cast<size_t>(i)];
    }
    return nullptr;
}

CStopPoint* CTrip::FindStopOfType(int type)
{
    for (CStopPoint& stop : stops)
        if (stop.type == type)
            return &stop;
    return nullptr;
}

CStopPoint* CTrip::GetFirstLoadOrUnloadStop()
{
    for (CStopPoint& stop : stops)
        if (IsLoadOrUnloadStopType(stop.type))
            return &stop;
    return nullptr;
}

int CTrip::GetFirstOrder() const
{
    for (const CStopPoint& stop : stops)
        if (IsDeliveryOrCollection(stop.type))
            return stop.order;
    return -1;
}

// The position is a cursor: start at 0 and call until null. After a hit it stands one past the
// returned stop, so the next call goes on from there; a negative position gives null at once.
CStopPoint* CTrip::NextOrderStop(int& position)
{
    for (; position >= 0 && position < GetStopCount(); ++position)
        if (IsOrderStopType(stops[static_cast<size_t>(position)].type))
            return &stops[static_cast<size_t>(position++)];
    return nullptr;
}

CStopPoint* CTrip::NextWorkStop(int& position)
{
    for (; position >= 0 && position < GetStopCount(); ++position)
        if (IsWorkStopType(stops[static_cast<size_t>(position)].type))
            return &stops[static_cast<size_t>(position++)];
    return nullptr;
}

CStopPoint* CTrip::PreviousOrderStop(int& position)
{
    // A position past the end is pulled back to the last stop, so a backward walk can start at the
    // stop count.
    if (position >= GetStopCount())
        position = GetStopCount() - 1;
    for (; position >= 0; --position)
        if (IsOrderStopType(stops[static_cast<size_t>(position)].type))
            return &stops[static_cast<size_t>(position--)];
    return nullptr;
}

// Null has two meanings: the order is at the first order stop, or it is not in the trip. Other
// stops are passed over, so the result need not be the direct neighbour.
CStopPoint* CTrip::FindStopBeforeOrder(int order)
{
    CStopPoint* previous = nullptr;
    for (CStopPoint& stop : stops) {
        if (!IsOrderStopType(stop.type))
            continue;
        if (stop.order == order)
            return previous;
        previous = &stop;
    }
    return nullptr;
}

// Tests only the last order stop that starts before t1, so the stops must be sorted by start.
// Touching is no overlap: with stops 480 to 500 and 520 to 540, the span 500 to 520 gives -1,
// while 490 to 530 gives the second stop's order.
int CTrip::FindOrderAt(int32_t t0, int32_t t1) const
{
    const CStopPoint* last = nullptr;
    for (const CStopPoint& stop : stops) {
        if (!stop.HasOrder())
            continue;
        if (stop.start >= t1)
            break;
        last = &stop;
    }
    return last && t0 < last->end ? last->order : -1;
}

// ---- Orders
// --------------------------------------------------------------------------------------

bool CTrip::GetTripOrders(std::vector<int>& orders, const TOrderScope& scope) const
{
    orders.clear();
    for (const CStopPoint& stop : stops) {
        if (!IsOrderStopType(stop.type) || stop.escobaCopy)
            continue;
        if (!scope.IsValidReference(stop.order))
            return false;
        // Only neighbouring repeats are dropped: A, A, B, A gives A, B, A. After a failure the
        // list holds the orders met before the bad reference.
        if (orders.empty() || orders.back() != stop.order)
            orders.push_back(stop.order);
    }
    return true;
}

int CTrip::CountEmptyTanks() const
{
    int empty = 0;
    for (const CProductsInTank* tank : productsInTanks)
        if (!tank)
            ++empty;
    return empty;
}

void CTrip::ShiftTimes(int32_t minutes)
{
    for (CStopPoint& stop : stops) {
        stop.start += minutes;
        stop.end += minutes;
    }
}

int CTrip::GetAssignedTripNumber(const TOrderScope& scope) const
{
    // There are three answers: -1 without order stops, 0 as soon as one order is unresolved or not
    // fully assigned, else the trip number of the last order stop.
    int number = -1;
    for (const CStopPoint& stop : stops) {
        if (!IsOrderStopType(stop.type))
            continue;
        const COrder* order = scope.Resolve(stop.order);
        if (!order || !IsFullyAssigned(*order))
            return 0;
        number = order->plan.assignedTrip;
    }
    return number;
}

int CTrip::GetDisplayTripNumber(const TOrderScope& scope) const
{
    for (const CStopPoint& stop : stops) {
        if (!IsOrderStopType(stop.type))
            continue;
        const COrder* order = scope.Resolve(stop.order);
        if (order && (order->plan.assigned != 0 || order->plan.assignedTrip >= 0))
            return order->plan.assignedTrip;
    }
    return 0;
}

bool CTrip::HasAssignedOrder(const TOrderScope& scope) const
{
    for (const CStopPoint& stop : stops) {
        if (!IsOrderStopType(stop.type))
            continue;
        const COrder* order = scope.Resolve(stop.order);
        if (order && order->plan.assigned != 0)
            return true;
    }
    return false;
}

bool CTrip::IsWithoutBadAssignment() const
{
    return std::none_of(stops.begin(), stops.end(), [](const CStopPoint& stop) {
        return (stop.validFlags & (STOP_BAD_ASSIGNED | STOP_BAD_ASSIGNED_2)) != 0;
    });
}

int CTrip::GetAssignmentState() const
{
    const COrders& orders = ModelContext().orders;
    int assigned = 0;
    int withDriver = 0;
    int count = 0;
    for (const CStopPoint& stop : stops) {
        // Numbers outside the context's orders are left out of the total as well, so they cannot
        // turn all into some. The count is by stop, so an order with two stops counts twice.
        if (!IsOrderStopType(stop.type) || stop.order < 0 || stop.order >= orders.GetSize())
            continue;
        const COrder& order = *orders[stop.order];
        ++count;
        if (order.plan.assigned != 0)
            ++assigned;
        if (!order.Text(ASSIGNED_DRIVER).empty())
            ++withDriver;
    }
    if (count == 0)
        return 0;
    // The two halves are joined bitwise. With 3 orders all assigned and 1 of them with a driver,
    // the result is all assigned together with some drivers.
    return StatePart(assigned, count, ASSIGNMENT_ALL_ASSIGNED, ASSIGNMENT_NONE_ASSIGNED,
                     ASSIGNMENT_SOME_ASSIGNED) |
           StatePart(withDriver, count, ASSIGNMENT_ALL_DRIVERS, ASSIGNMENT_NO_DRIVER,
                     ASSIGNMENT_SOME_DRIVERS);
}

uint32_t CTrip::GetRejectionMask(int row) const
{
    const CStopRejections* rejections = ModelContext().stopRejections;
    const COrders& orders = ModelContext().orders;
    uint32_t mask = 0;
    if (!rejections)
        return mask;
    for (const CStopPoint& stop : stops)
        if (IsOrderStopType(stop.type) && stop.order >= 0 && stop.order < orders.GetSize())
            mask |= rejections->ComputeMask(stop.order, row);
    return mask;
}

bool CTrip::GetTripInfo(COrdersTripInfo& info, const TOrderScope& scope) const
{
    info = COrdersTripInfo();
    const int orderCount = ModelContext().orders.GetSize();
    bool loadSeen = false;
    for (const CStopPoint& stop : stops) {
        if (stop.type == STOP_LOAD && !loadSeen) {
            loadSeen = true;
            info.loadStart = stop.start;
            info.loadEnd = stop.end;
        }
        if (stop.type == STOP_UNLOAD || stop.type == STOP_NONE) {
            info.unloadStart = stop.start;
            info.unloadEnd = stop.end;
        }
    }
    for (const CStopPoint& stop : stops) {
        if (!IsOrderStopType(stop.type))
            continue;
        if (!scope.IsValidReference(stop.order))
            return false;
        // References from orderCount upward belong to a second range and are brought back to an
        // index within it: with 10 orders, 12 becomes 2.
        const int index = stop.order < orderCount ? stop.order : stop.order - orderCount;
        info.rows.push_back({index, stop.lorry, stop.start, stop.end});
    }
    return true;
}

// Follows each product's stock through the trip. The first line met sets the counter from its
// stock, and that line and later ones take off their quantities: stock 10 with quantities 4 and 7
// goes to 6, then -1. When refusing, a negative counter ends the run with false; otherwise
// counting goes on.
bool CTrip::AccumulateStock(std::vector<int>& counters, bool refuse) const
{
    const CModelContext& context = ModelContext();
    const int productCount = context.products.GetSize();
    counters.assign(static_cast<size_t>(productCount), -1);
    std::vector<bool> seen(static_cast<size_t>(productCount), false);
    for (const CStopPoint& stop : stops) {
        if (!IsOrderStopType(stop.type) || stop.order < 0 || stop.order >= context.orders.GetSize())
            continue;
        const COrder& order = *context.orders[stop.order];
        if (refuse && !order.plan.autoAssignable)
            return false;
        for (const COrderLine* line : order.lines) {
            if (refuse && line->GetLoadGroupFlag() == 0)
                return false;
            const int product = line->productIndex;
            if (line->stockForAutoAssign < 0 || product < 0 || product >= productCount)
                continue;
            auto at = static_cast<size_t>(product);
            // A separate flag is needed because -1 marks an unmet product but can also be reached
            // by subtraction, and then the counter must not be filled again.
            if (!seen[at]) {
                seen[at] = true;
                counters[at] = line->stockForAutoAssign;
            }
            counters[at] -= static_cast<int>(line->quantity);
            if (refuse && counters[at] < 0)
                return false;
        }
    }
    return true;
}

bool CTrip::CheckStock() const
{
    std::vector<int> counters;
    return AccumulateStock(counters, true);
}

void CTrip::ReportStock() const
{
    std::vector<int> counters;
    AccumulateStock(counters, false);
    CModelContext& context = ModelContext();
    // Unmet and overdrawn products are both negative and are not reported; a remainder of 0 is.
    for (size_t product = 0; product < counters.size(); ++product)
        if (counters[product] >= 0)
            context.orders.SetLinesStockForAutoAssign(
                context.products[static_cast<int>(product)]->name, counters[product]);
}

// ---- Post-processing ---------------------------------------------------------------------------

void CTrip::CalculateLoadPercentages(float capacity1, int kind, int alsoKind, float capacity2,
                                     const TOrderScope& scope)
{
    const int empty = CountEmptyTanks();
    float sumKm = 0;
    float sumEmpty = 0;
    float quantity = 0;
    float volume = 0;
    float surface = 0;
    CStopPoint* lastLoad = nullptr;
    CStopPoint* lastUnload = nullptr;
    // Distances are summed over every stop, quantities only over stops of the two given types
    // whose order resolves and is not loose.
    for (CStopPoint& stop : stops) {
        sumKm += stop.km;
        sumEmpty += stop.emptyKmRatio;
        if (stop.type == STOP_LOAD)
            lastLoad = &stop;
        else if (stop.type == STOP_UNLOAD)
            lastUnload = &stop;
        if (stop.type != kind && stop.type != alsoKind)
            continue;
        const COrder* order = scope.Resolve(stop.order);
        if (!order || IsLooseOrder(*order))
            continue;
        quantity += stop.quantity;
        volume += stop.volume;
        surface += stop.surface;
    }
    // A capacity that is not positive counts as 1.
    const float c1 = capacity1 > 0 ? capacity1 : 1.0f;
    const float c2 = capacity2 > 0 ? capacity2 : 1.0f;
    const float filling1 = quantity / c1 * 100.0f;
    const float filling2 = volume / c2 * 100.0f;
    // Delivery totals go to the last load stop and collection totals to the last unload stop.
    // Another kind, or a trip without such a stop, has no target and only fills the order stops.
    CStopPoint* target = kind == STOP_DELIVERY     ? lastLoad
                         : kind == STOP_COLLECTION ? lastUnload
                                                   : nullptr;
    // The sums are complete by now, so the stop's own figures, emptyKmRatio among them, can be
    // replaced: 30 empty of 120 km gives 25.
    if (target) {
        target->quantity = quantity;
        target->volume = volume;
        target->surface = surface;
        target->fillingPercent1 = filling1;
        target->fillingPercent2 = filling2;
        target->emptyTanks = empty;
        // A trip of 0 km drove nothing empty.
        target->emptyKmRatio = sumKm != 0 ? sumEmpty / sumKm * 100.0f : 0.0f;
    }
    for (CStopPoint& stop : stops) {
        if (!stop.HasOrder())
            continue;
        stop.fillingPercent1 = filling1;
        stop.fillingPercent2 = filling2;
    }
}

// Makes time for loading the orders after the first: free minutes before the first stop are used
// up, then later stops are delayed by what is left. A second call does nothing, as the shifts
// would otherwise add up.
void CTrip::AdjustLoadTimes(int32_t earliest, int warehouse, const TOrderScope& scope)
{
    if (loadTimesAdjusted)
        return;
    loadTimesAdjusted = 1;
    if (stops.empty())
        return;
    const CUserParameters& parameters = UserParameters();
    auto loadingMinutes = [&](const COrder& order) {
        return order.lines.GetLoadingMinutes(warehouse);
    };
    auto loadedOrder = [&](const CStopPoint& stop) -> COrder* {
        return IsLoadedDeliveryType(stop.type) && stop.HasOrder() ? scope.Resolve(stop.order)
                                                                  : nullptr;
    };

    CStopPoint& first = stops.front();
    int32_t slack = 0;
    if (first.start != kUnsetTime && earliest != kUnsetTime && earliest < first.start)
        slack = first.start - earliest;

    // Every order after the first loads in its own time; the stops of the first order do not.
    int32_t extra = 0;
    int firstOrder = -1;
    for (const CStopPoint& stop : stops) {
        const COrder* order = loadedOrder(stop);
        if (!order)
            continue;
        if (firstOrder == -1)
            firstOrder = stop.order;
        else if (stop.order != firstOrder)
            extra += loadingMinutes(*order);
    }

    int32_t moved = 0;
    if (slack > 0) {
        // With 50 extra minutes and 30 of slack, the first stop moves 30 earlier and 20 remain to
        // delay later stops.
        moved = std::min(extra, slack);
        extra -= moved;
        first.start -= moved;
        first.end -= moved;
    }

    const bool mergeVisits =
        parameters.QuantitiesControl != 0 && parameters.CustomerInOrderLines == 0;
    CStopPoint* load = nullptr;
    int walkFirstOrder = -1;
    int previousCustomer = -1;
    bool hasPrevious = false;
    for (size_t i = 0; i < stops.size(); ++i) {
        CStopPoint& stop = stops[i];
        if (stop.type == STOP_DEPOT)
            continue;
        if (stop.type == STOP_LOAD) {
            stop.start -= moved;
            stop.end += extra;
            load = &stop;
            continue;
        }
        const COrder* order = loadedOrder(stop);
        // With ConsiderFullTruckToLoadingTime at 0, a later order takes its own loading minutes
        // off the delay before its stop is shifted: 20 left and 15 for this order leave 5 for it
        // and the stops after it. The floor of 0 is needed because slack may already have covered
        // a part.
        if (order) {
            if (walkFirstOrder == -1)
                walkFirstOrder = stop.order;
            else if (stop.order != walkFirstOrder && parameters.ConsiderFullTruckToLoadingTime == 0)
                extra = std::max(0, extra - loadingMinutes(*order));
        }
        if (stop.type != STOP_DELIVERY) {
            stop.start += extra;
            stop.end += extra;
        } else if (order) {
            // A set end of the customer's assigned window holds that end of the stop in place; an
            // unset one still moves.
            const CTimeWindow& fixed = order->customer.assignedWindow;
            if (fixed.start == kUnsetTime)
                stop.start += extra;
            if (fixed.end == kUnsetTime)
                stop.end += extra;
            // An assigned loading window replaces the shifted times of the latest load stop. With
            // several such orders, the last one decides.
            if (order->plan.assigned != 0 && load) {
                const CTimeWindow& loading = order->plan.assignedLoadingWindow;
                if (loading.start != kUnsetTime)
                    load->start = loading.start;
                if (loading.end != kUnsetTime)
                    load->end = loading.end;
            }
        }
        if (!order)
            continue;
        const int customer = TripCustomerIndex(*order);
        // Merging follows the shift because it copies times between stops, and a position above 0
        // makes sure that a stop before this one exists.
        if (mergeVisits && hasPrevious && customer == previousCustomer && i > 0)
            MergeVisit(i, customer, scope);
        previousCustomer = customer;
        hasPrevious = true;
    }
}

// Gives a run of neighbouring stops at one customer the first start and the last end: 600 to 610
// and 610 to 625 both become 600 to 625. A third stop from 625 to 640 then widens all three to 600
// to 640. A loose order ends the run, and one directly before the current stop prevents the merge.
void CTrip::MergeVisit(size_t current, int customer, const TOrderScope& scope)
{
    auto orderOf = [&](const CStopPoint& stop) -> const COrder* {
        return stop.HasOrder() ? scope.Resolve(stop.order) : nullptr;
    };
    size_t first = current - 1;
    if (const COrder* before = orderOf(stops[first]); before && IsLooseOrder(*before))
        return;
    while (first > 0) {
        const COrder* order = orderOf(stops[first - 1]);
        if (!order || TripCustomerIndex(*order) != customer || IsLooseOrder(*order))
            break;
        --first;
    }
    for (size_t k = first; k < current; ++k)
        stops[k].end = stops[current].end;
    const int32_t start = stops[first].start;
    for (size_t k = first; k <= current; ++k)
        stops[k].start = start;
}

// The text is built in the trip itself and returned by reference, so the next call or Clear
// changes what the caller holds.
const std::string& TripProductsText(CTrip& trip)
{
    trip.productsText.clear();
    for (const CProductsInTank* tank : trip.productsInTanks) {
        if (!tank || tank->GetSize() == 0)
            continue;
        if (!trip.productsText.empty())
            trip.productsText += ", ";
        trip.productsText += tank->GetText();
    }
    return trip.productsText;
}
