// The questions views, reports and services ask of a finished plan, per pair and over the
// whole plan. Only ReduceQuantitiesAtExit changes anything: the order lines of an export.

#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/TruckTrips.h"
#include "params/Parameters.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace {

// TripMixesOrderKinds looks at these two types alone. A STOP_PLATFORM_DELIVERY stop, which
// CalculateSummary does count as served, gives false here.
bool IsDeliveryOrCollectionOrder(int type)
{
    return type == STOP_DELIVERY || type == STOP_COLLECTION;
}

// Needed beside AllOrdersFullyAssigned, which also accepts a trip that has no order stop at all.
bool HasOrderStop(const CTrip& trip)
{
    return std::any_of(trip.stops.begin(), trip.stops.end(),
                       [](const CStopPoint& stop) { return IsOrderStopType(stop.type); });
}

// Every order stop of the trip serves a fully assigned order.
bool AllOrdersFullyAssigned(const CTrip& trip, const TOrderScope& scope)
{
    for (const CStopPoint& stop : trip.stops) {
        if (!IsOrderStopType(stop.type))
            continue;
        // An order the scope cannot resolve counts as not assigned, so a dangling reference never
        // makes a trip look complete.
        const COrder* order = scope.Resolve(stop.order);
        if (!order || !IsFullyAssigned(*order))
            return false;
    }
    return true;
}

// Appends the code to the " - " joined list unless it is there already.
void AddDistinctCode(std::vector<std::string>& codes, const std::string& code)
{
    // The linear search keeps the codes in the order they were first met, which is the order
    // JoinCodes prints them in.
    if (std::find(codes.begin(), codes.end(), code) == codes.end())
        codes.push_back(code);
}

std::string JoinCodes(const std::vector<std::string>& codes)
{
    std::string text;
    for (const std::string& code : codes) {
        // The separator goes in front of a code once there is text, so "A" and "B" give "A - B"
        // and a single code stays bare.
        if (!text.empty())
            text += " - ";
        text += code;
    }
    return text;
}

float TrailerCapacity(const CLorryDriver& pair)
{
    const CTrailer* trailer = pair.GetTrailer();
    // Only the first capacity entry is compared. A pair without a trailer counts as 0 and so sorts
    // behind every pair with a positive capacity.
    return trailer ? trailer->capacity[0] : 0.0f;
}

} // namespace

// Merges the codes of several trips, or of several pairs, into one code of the same form, so the
// result can be merged again one level up. Drivers and assignments are judged separately. Codes of
// 0 have no say in either.
int CombineAssignmentStates(const std::vector<int>& codes)
{
    const int n = static_cast<int>(codes.size());
    int empty = 0, driversAll = 0, driversNone = 0, driversSome = 0;
    int assignedAll = 0, assignedNone = 0, assignedSome = 0;
    for (int code : codes) {
        if (code == 0) {
            ++empty;
            continue;
        }
        // A code without the "all" or the "no driver" bit counts as "some". The assignment bits
        // below are sorted the same way.
        if (code & ASSIGNMENT_ALL_DRIVERS)
            ++driversAll;
        else if (code & ASSIGNMENT_NO_DRIVER)
            ++driversNone;
        else
            ++driversSome;
        if (code & ASSIGNMENT_ALL_ASSIGNED)
            ++assignedAll;
        else if (code & ASSIGNMENT_NONE_ASSIGNED)
            ++assignedNone;
        else
            ++assignedSome;
    }
    // Without this exit an empty list, or one holding only zeros, would pass the first test of
    // both groups below (0 == 0 + 0) and be reported as all drivers and all assigned.
    if (n == empty)
        return 0;
    int state = 0;
    // Zeros are added back so that they do not spoil a unanimous result. Two codes with all
    // drivers and one 0 give 3 == 2 + 1, hence all. One with all drivers and one with none give
    // "some".
    if (n == driversAll + empty)
        state |= ASSIGNMENT_ALL_DRIVERS;
    else if (n == driversNone + empty)
        state |= ASSIGNMENT_NO_DRIVER;
    else if (driversSome > 0 || driversAll > 0)
        state |= ASSIGNMENT_SOME_DRIVERS;
    if (n == assignedAll + empty)
        state |= ASSIGNMENT_ALL_ASSIGNED;
    else if (n == assignedNone + empty)
        state |= ASSIGNMENT_NONE_ASSIGNED;
    else if (assignedSome > 0 || assignedAll > 0)
        state |= ASSIGNMENT_SOME_ASSIGNED;
    return state;
}

// ---- One pair
// ------------------------------------------------------------------------------------

int CTruckTrips::GetAssignmentState() const
{
    std::vector<int> codes;
    codes.reserve(m_trips.size());
    for (const auto& trip : m_trips)
        codes.push_back(trip->GetAssignmentState());
    return CombineAssignmentStates(codes);
}

// Both outputs are written only on success: trip is the index within this pair and stop the index
// within that trip. On a null result they keep the caller's values.
CStopPoint* CTruckTrips::FindOrderStopIndex(int order, int& trip, int& stop) const
{
    for (int t = 0; t < GetTripCount(); ++t) {
        int index = -1;
        if (CStopPoint* found = m_trips[static_cast<size_t>(t)]->FindOrderStop(order, &index)) {
            trip = t;
            stop = index;
            return found;
        }
    }
    return nullptr;
}

CStopPoint* CTruckTrips::FindStopBeforeOrder(int order) const
{
    for (const auto& trip : m_trips)
        if (CStopPoint* found = trip->FindStopBeforeOrder(order))
            return found;
    return nullptr;
}

// Returns the first stop, in trip and stop order, that fits the code by any of the tests below.
// Unlike FindOrderStopIndex it sets trip and stop to 0 at the start, so only the returned pointer
// tells a miss from a hit on the very first stop.
CStopPoint* CTruckTrips::FindStopByCode(const std::string& code, const CLorryDriver* pair,
                                        int& trip, int& stop, const TOrderScope& scope) const
{
    trip = 0;
    stop = 0;
    // Worked out once because it does not depend on the stop. When it holds, the first load or
    // unload stop reached is accepted, whichever warehouse that stop stands for.
    const bool warehouseCode =
        UserParameters().LoadingProblem == 3 && ModelContext().wareHouses.FindWareHouse(code) >= 0;
    const CTrailer* trailer = pair ? pair->GetTrailer() : nullptr;
    for (int t = 0; t < GetTripCount(); ++t) {
        CTrip& current = *m_trips[static_cast<size_t>(t)];
        for (int s = 0; s < current.GetStopCount(); ++s) {
            CStopPoint& candidate = current.stops[static_cast<size_t>(s)];
            bool matches = candidate.place &&
                           (candidate.place->code == code || candidate.place->name == code ||
                            candidate.place->nodeCode == code);
            if (!matches && IsOrderStopType(candidate.type)) {
                const COrder* order = scope.Resolve(candidate.order);
                matches = order && order->Text(ORDER_CODE) == code;
            }
            if (!matches && IsLoadOrUnloadStopType(candidate.type))
                matches = warehouseCode;
            // A depot stop also answers to the code of the base of the pair's trailer. Without a
            // pair or a trailer this test is never met.
            if (!matches && candidate.type == STOP_DEPOT)
                matches = trailer && trailer->base.code == code;
            if (matches) {
                trip = t;
                stop = s;
                return &candidate;
            }
        }
    }
    return nullptr;
}

CStopPoint* CTruckTrips::GetTripStartStop(int trip) const
{
    CTrip* current = GetTrip(trip);
    if (!current)
        return nullptr;
    for (CStopPoint& stop : current->stops)
        if (stop.type == STOP_DEPOT || stop.type == STOP_LOAD || stop.type == STOP_COLLECTION ||
            stop.type == STOP_SLEEPING || stop.type == STOP_SLEEP_OUT_HOME)
            return &stop;
    return nullptr;
}

// The end of a trip may lie in the next one: the last trip ends at its own last stop, any other at
// its closing depot or, failing that, where the following trip begins its work.
CStopPoint* CTruckTrips::GetTripEndStop(int trip) const
{
    CTrip* current = GetTrip(trip);
    if (!current)
        return nullptr;
    if (trip == GetTripCount() - 1)
        return current->GetLastStopPoint();
    CTrip& next = *m_trips[static_cast<size_t>(trip) + 1];
    // Walks back over a run of closing depot stops to the first of them. With load, delivery,
    // depot, depot the index goes from 3 to 2 and stops there, since stop 1 is a delivery. An
    // empty trip starts at -1 and skips both the loop and the test after it.
    int first = current->GetStopCount() - 1;
    while (first > 0 && current->stops[static_cast<size_t>(first) - 1].type == STOP_DEPOT &&
           current->stops[static_cast<size_t>(first)].type == STOP_DEPOT)
        --first;
    if (!next.IsEmpty() && first >= 0 &&
        current->stops[static_cast<size_t>(first)].type == STOP_DEPOT)
        return &current->stops[static_cast<size_t>(first)];
    // The trip has no closing depot to offer, so the first load, collection or depot stop of the
    // next trip serves as its end. If there is none either, the result is null.
    for (CStopPoint& stop : next.stops)
        if (stop.type == STOP_LOAD || stop.type == STOP_COLLECTION || stop.type == STOP_DEPOT)
            return &stop;
    return nullptr;
}

CStopPoint* CTruckTrips::GetLastOrderStop(int trip) const
{
    CTrip* current = GetTrip(trip);
    if (!current)
        return nullptr;
    for (int s = current->GetStopCount() - 1; s >= 0; --s)
        if (IsOrderStopType(current->stops[static_cast<size_t>(s)].type))
            return &current->stops[static_cast<size_t>(s)];
    return nullptr;
}

// Measures the working part of a trip. A load ending at 480, a delivery ending at 540 and a return
// to the depot at 600 give start 480, end 540 and duration 60, with only the delivery's leg in km.
TTripQuantities CTruckTrips::GetTripQuantities(int trip) const
{
    TTripQuantities result;
    const CTrip* current = GetTrip(trip);
    if (!current)
        return result;
    bool collecting = false;
    int32_t start = 0;
    int32_t end = 0;
    for (const CStopPoint& stop : current->stops) {
        // The first collection fixes the start. From then on a later load no longer moves it.
        if (stop.type == STOP_COLLECTION && !collecting) {
            collecting = true;
            start = stop.start;
        }
        // The flag is set before this test, so the leg to the first collection is counted too.
        // Collection and unload legs count only from there on, delivery legs always.
        if (stop.type == STOP_DELIVERY ||
            (collecting && (stop.type == STOP_COLLECTION || stop.type == STOP_UNLOAD)))
            result.km += stop.km;
        if (stop.type == STOP_LOAD) {
            // Before any collection each load overwrites the start, so with several loads in a row
            // the end of the last one counts.
            if (!collecting)
                start = stop.end;
            end = stop.end;
        }
        // Depot, driving rest and lunch stops do not stretch the working time, so a trip that
        // closes with them ends at the stop before.
        if (stop.type != STOP_DEPOT && stop.type != STOP_DRIVING_REST && stop.type != STOP_LUNCHING)
            end = stop.end;
    }
    // A trip with fewer than two stops has no span, so its times stay as TTripQuantities
    // initialises them.
    if (current->GetStopCount() > 1) {
        result.start = start;
        result.end = end;
        result.duration = end - start;
    }
    return result;
}

namespace {

// The pair's trailer is near the largest one of the fleet that may serve the order, or that
// largest one has at most one tank.
bool IsBigEnoughFor(const COrder& order, const CLorryDriver* pair,
                    std::span<const CLorryDriver* const> byCapacity,
                    const CStopRejections* rejections)
{
    // Relies on byCapacity running from large to small: the first pair with an empty rejection
    // mask is then the largest one allowed. Without a rejections object every pair is allowed.
    const auto largest =
        std::find_if(byCapacity.begin(), byCapacity.end(), [&](const CLorryDriver* candidate) {
            return !rejections || rejections->ComputeMask(order.plan.index, candidate->row) == 0;
        });
    if (largest == byCapacity.end())
        return false;
    const CTrailer* largestTrailer = (*largest)->GetTrailer();
    const bool fewTanks = !largestTrailer || largestTrailer->tanks.GetSize() <= 1;
    // If the largest allowed trailer holds 30000, the pair's own needs at least 25500. With one
    // tank or none on that largest trailer the comparison is skipped, even when there is no pair.
    return fewTanks || (pair && TrailerCapacity(*pair) >= 0.85f * TrailerCapacity(**largest));
}

} // namespace

// Gives the descending order IsBigEnoughFor depends on. The stable sort leaves pairs of equal
// capacity in fleet order, so the choice among them is repeatable.
std::vector<const CLorryDriver*> PairsByTrailerCapacity()
{
    const CLorriesDrivers& pairs = Resources().pairs;
    std::vector<const CLorryDriver*> sorted(pairs.begin(), pairs.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CLorryDriver* a, const CLorryDriver* b) {
                         return TrailerCapacity(*a) > TrailerCapacity(*b);
                     });
    return sorted;
}

float CTruckTrips::GetTripKm(int trip) const
{
    const CTrip* current = GetTrip(trip);
    if (!current)
        return 0;
    // A first trip with legs of 0, 10 and 20 km, followed by a trip whose first leg is 5, comes to
    // 35. The second trip then leaves out that 5, so the leg is not counted twice.
    float km = 0;
    // The leg to a later trip's first stop belongs to the trip before it.
    for (size_t s = trip > 0 ? 1 : 0; s < current->stops.size(); ++s)
        km += current->stops[s].km;
    if (const CTrip* next = GetTrip(trip + 1); next && !next->IsEmpty())
        km += next->stops.front().km;
    return km;
}

// Sorts the whole fleet on each call. A caller that goes through many trips can sort once with
// PairsByTrailerCapacity and use the other overload.
TTripTotalFigures CTruckTrips::GetTripTotals(const TOrderScope& scope, int trip, int row) const
{
    return GetTripTotals(scope, trip, row, PairsByTrailerCapacity());
}

TTripTotalFigures CTruckTrips::GetTripTotals(const TOrderScope& scope, int trip, int row,
                                             std::span<const CLorryDriver* const> byCapacity) const
{
    TTripTotalFigures figures;
    const CTrip* current = GetTrip(trip);
    if (!current)
        return figures;
    const CLorriesDrivers& pairs = Resources().pairs;
    const CStopRejections* rejections = ModelContext().stopRejections;
    // An invalid row leaves pair null. The trip still gets its figures, but it can then be big
    // enough only through the tank count.
    const CLorryDriver* pair = row >= 0 && row < pairs.GetSize() ? pairs[row] : nullptr;
    figures.km = GetTripKm(trip);
    bool zoneSeen = false;
    std::string zone;
    for (const CStopPoint& stop : current->stops) {
        figures.fareCost += stop.fareCost;
        if (!IsOrderStopType(stop.type))
            continue;
        const COrder* order = scope.Resolve(stop.order);
        if (!order)
            continue;
        // One order settles it: the fleet-wide search is not repeated for the others.
        if (!figures.bigEnough && IsBigEnoughFor(*order, pair, byCapacity, rejections))
            figures.bigEnough = 1;
        const std::string& orderZone = order->Text(ZONA_COMPATIBILIDAD);
        // The flag, and not an empty zone text, marks the first order, because an empty zone is
        // compared like any other value.
        if (!zoneSeen) {
            zoneSeen = true;
            zone = orderZone;
        } else if (orderZone != zone) {
            figures.mixedZones = 1;
        }
    }
    return figures;
}

// True when the first trip is efficient enough and either serves an order that closes early or is
// long with a long way back. The efficiency test comes first and rejects on its own.
bool CTruckTrips::CheckFirstTripLimits(const TOrderScope& scope) const
{
    CTrip* first = GetTrip(0);
    if (!first || first->IsEmpty())
        return false;
    const CUserParameters& parameters = UserParameters();
    const CStopPoint* reference = first->GetFirstLoadOrUnloadStop();
    if (!reference)
        reference = &first->stops.front();
    if (static_cast<float>(parameters.MinimoPorcentajeEficiencia) > reference->efficiencyPercent)
        return false;
    bool early = false;
    for (const CStopPoint& stop : first->stops) {
        if (!IsOrderStopType(stop.type) || !scope.IsValidReference(stop.order))
            continue;
        const COrder* order = scope.Resolve(stop.order);
        // One order whose last opening period ends before HoraPrimeraHora settles the answer,
        // without regard to the distance.
        if (order &&
            order->customer.location.openingHours.GetLastEnd() < parameters.HoraPrimeraHora)
            early = true;
    }
    if (early)
        return true;
    const float km = GetTripKm(0);
    const CStopPoint* back = nullptr;
    // Starts at 1 so that a depot the trip departs from is not taken for the return.
    for (size_t s = 1; s < first->stops.size() && !back; ++s)
        if (first->stops[s].type == STOP_DEPOT)
            back = &first->stops[s];
    const float longTrip = 2.0f * static_cast<float>(parameters.KmViajeLargo);
    // With KmViajeLargo at 100 a trip of 250 km passes the limit of 200, and its return leg must
    // then exceed 100 km, 40 percent of the total. A trip without a later depot stop needs only
    // the length.
    return km > longTrip && (!back || back->km > km * 0.5f * 0.8f);
}

// Fills the totals of the pair from its trips. If the first trip is missing or empty, the totals
// keep what they held.
void CTruckTrips::CalculateSummary()
{
    if (m_trips.empty() || m_trips.front()->IsEmpty())
        return;
    totals.startTime = m_trips.front()->stops.front().start;
    if (!m_trips.back()->IsEmpty()) {
        // The end time is the start of the last stop, not its end. The difference is taken in 64
        // bits because two extreme 32-bit times could overflow; a span that does not fit gives a
        // total time of 0.
        totals.endTime = m_trips.back()->stops.back().start;
        // A stop whose time was never set (or was set from an unset one) has no span to measure.
        const std::int64_t span = std::int64_t{totals.endTime} - totals.startTime;
        const bool timed = span >= std::numeric_limits<std::int32_t>::min() &&
                           span <= std::numeric_limits<std::int32_t>::max();
        totals.totalTime = timed ? static_cast<std::int32_t>(span) : 0;
    }
    std::vector<std::string> trailers;
    std::vector<std::string> trucks;
    for (const auto& trip : m_trips) {
        for (const CStopPoint& stop : trip->stops) {
            // The codes come from the lorry recorded at each served stop, so a pair whose trips
            // used several trailers or trucks lists them all.
            const bool served = stop.type == STOP_DELIVERY || stop.type == STOP_COLLECTION ||
                                stop.type == STOP_PLATFORM_DELIVERY;
            if (!served || !stop.lorry)
                continue;
            if (stop.lorry->trailer)
                AddDistinctCode(trailers, stop.lorry->trailer->code);
            if (stop.lorry->truck)
                AddDistinctCode(trucks, stop.lorry->truck->code);
        }
    }
    if (!trailers.empty())
        totals.texts.Edit().trailersUsed = JoinCodes(trailers);
    if (!trucks.empty())
        totals.texts.Edit().trucksUsed = JoinCodes(trucks);
}

// A negative trip asks about the whole pair and is true as soon as one trip mixes the kinds by
// itself. Two trips that are each of a single kind do not count as mixed.
bool CTruckTrips::TripMixesOrderKinds(int trip, const TOrderScope& scope) const
{
    if (trip < 0) {
        for (int t = 0; t < GetTripCount(); ++t)
            if (TripMixesOrderKinds(t, scope))
                return true;
        return false;
    }
    const CTrip* current = GetTrip(trip);
    if (!current)
        return false;
    bool realTime = false;
    bool planned = false;
    for (const CStopPoint& stop : current->stops) {
        if (!IsDeliveryOrCollectionOrder(stop.type))
            continue;
        const COrder* order = scope.Resolve(stop.order);
        if (!order)
            continue;
        // Either real-time mark is enough to make the order a real-time one.
        if (order->plan.realTimeServed || order->plan.realTimeLoaded)
            realTime = true;
        else
            planned = true;
        if (realTime && planned)
            return true;
    }
    return false;
}

// Stops at the first trip that is empty, has no order stop or has an order not fully assigned. If
// trips 0 and 2 qualify but trip 1 does not, the result is 0; if trip 0 fails it is -1.
int CTruckTrips::GetLastLeadingAssignedTrip(const TOrderScope& scope) const
{
    int last = -1;
    for (int t = 0; t < GetTripCount(); ++t) {
        const CTrip& trip = *m_trips[static_cast<size_t>(t)];
        if (trip.IsEmpty() || !HasOrderStop(trip) || !AllOrdersFullyAssigned(trip, scope))
            break;
        last = t;
    }
    return last;
}

CTrip* CTruckTrips::GetLeadingAssignedTrip(const TOrderScope& scope) const
{
    // Relies on GetTrip answering null for -1, which is what arrives when no leading trip
    // qualifies.
    return GetTrip(GetLastLeadingAssignedTrip(scope));
}

int CTruckTrips::GetLeadingAssignedTripNumber(const TOrderScope& scope) const
{
    const CTrip* trip = GetLeadingAssignedTrip(scope);
    return trip ? trip->GetAssignedTripNumber(scope) : 0;
}

// Trips without any order stop are passed over, since AllOrdersFullyAssigned accepts them.
CTrip* CTruckTrips::FindFirstUnassignedTrip(const TOrderScope& scope) const
{
    for (const auto& trip : m_trips)
        if (!trip->IsEmpty() && !AllOrdersFullyAssigned(*trip, scope))
            return trip.get();
    return nullptr;
}

// Lowers the adjusted quantities of the trip's order lines until the load fits the trailer's first
// capacity. The order lines themselves are changed, so a second call starts from the lowered
// values, while the stop's own quantity stays as it was.
void CTruckTrips::ReduceQuantitiesAtExit(const TOrderScope& scope, const CLorry* lorry, int trip)
{
    CTrip* current = GetTrip(trip);
    if (!lorry || !current || current->GetStopCount() < 2)
        return;
    const CStopPoint* load = current->GetFirstLoadOrUnloadStop();
    if (!load)
        return;
    const float capacity = lorry->trailer ? lorry->trailer->capacity[0] : 0.0f;
    float excess = load->quantity - capacity;
    const float percent = UserParameters().PercentMaximoReducir;
    // A percentage of 0 or less means the full excess in one go. With 25 and an excess of 1000 the
    // first step takes 250 and the next 187.5, each from whichever line is largest by then.
    const float share = (percent > 0 ? percent : 100.0f) * 0.01f;
    constexpr float kNegligible = 0.001f;
    constexpr int kMaximumSteps = 1000;
    // Smaller shares only approach zero, so the loop ends at a negligible rest or, at the latest,
    // after 1000 steps.
    for (int step = 0; excess >= kNegligible && step < kMaximumSteps; ++step) {
        COrderLine* largest = nullptr;
        bool priorityOnly = false;
        for (const CStopPoint& stop : current->stops) {
            if (!stop.HasOrder() || IsLoadOrUnloadStopType(stop.type))
                continue;
            COrder* order = scope.Resolve(stop.order);
            if (!order || order->plan.doNotReduceQuantities)
                continue;
            const bool priority = order->plan.reduceQuantitiesFirst != 0;
            if (priority && !priorityOnly) {
                // From the first order that asks to be reduced first, only such orders count.
                priorityOnly = true;
                largest = nullptr;
            }
            if (priorityOnly && !priority)
                continue;
            for (COrderLine* line : order->lines)
                if (!largest || line->adjustedQuantity > largest->adjustedQuantity)
                    largest = line;
        }
        // Ends the work when no eligible line has anything left. Once an order is marked to be
        // reduced first, the unmarked ones stay untouched even if some excess remains.
        if (!largest || largest->adjustedQuantity <= 0)
            return;
        // No line goes below 0; what one line cannot give, the next step takes elsewhere.
        const float taken = std::min(share * excess, largest->adjustedQuantity);
        largest->adjustedQuantity -= taken;
        // Keeps the volume in step with the quantity. A factor of 0 would divide by zero, so such
        // a line keeps its volume.
        if (largest->factor != 0)
            largest->adjustedVolume -= taken / largest->factor;
        excess -= taken;
    }
}

// ---- The whole plan
// ------------------------------------------------------------------------------

int CWorkspaceTrips::CountScheduled(bool optionalOnly) const
{
    const COrders& orders = ModelContext().orders;
    // One flag per order, so an order split over several stops or pairs is counted once. The range
    // check on stop.order below protects this vector as well as the order list.
    std::vector<bool> served(static_cast<size_t>(orders.GetSize()), false);
    int count = 0;
    for (const auto& plan : m_pairPlans) {
        for (int t = 0; t < plan->GetTripCount(); ++t) {
            for (const CStopPoint& stop : plan->GetTrip(t)->stops) {
                if (!IsOrderStopType(stop.type) || stop.order < 0 ||
                    stop.order >= orders.GetSize() || served[static_cast<size_t>(stop.order)])
                    continue;
                if (optionalOnly && !orders[stop.order]->plan.mayStayUnserved)
                    continue;
                served[static_cast<size_t>(stop.order)] = true;
                ++count;
            }
        }
    }
    return count;
}

int CWorkspaceTrips::CountScheduledOrders() const
{
    return CountScheduled(false);
}

int CWorkspaceTrips::CountScheduledOptionalOrders() const
{
    return CountScheduled(true);
}

int CWorkspaceTrips::CountUsedLorries() const
{
    int used = 0;
    for (const auto& plan : m_pairPlans) {
        bool works = false;
        // Depends on the numeric order of the stop types: a value above STOP_DEPOT counts as work.
        // One such stop is enough, and the flag then ends the search through the pair's trips.
        for (int t = 0; t < plan->GetTripCount() && !works; ++t)
            for (const CStopPoint& stop : plan->GetTrip(t)->stops)
                if (stop.type > STOP_DEPOT) {
                    works = true;
                    break;
                }
        used += works ? 1 : 0;
    }
    return used;
}

// Looks through the pairs in row order and returns the first match. On failure row is untouched,
// but counter has been overwritten.
bool CWorkspaceTrips::FindOrderStop(int order, int& row, int& counter) const
{
    for (int r = 0; r < GetPairCount(); ++r) {
        const CTruckTrips& plan = *m_pairPlans[static_cast<size_t>(r)];
        // The count restarts for each pair and runs on across its trips, so 0 is the pair's first
        // stop. GetStopCounter uses the same numbering.
        counter = -1;
        for (int t = 0; t < plan.GetTripCount(); ++t) {
            for (const CStopPoint& stop : plan.GetTrip(t)->stops) {
                ++counter;
                if (IsOrderStopType(stop.type) && stop.order == order) {
                    row = r;
                    return true;
                }
            }
        }
    }
    return false;
}

bool CWorkspaceTrips::GetTripOrders(int row, int trip, std::vector<int>& orders) const
{
    const CTruckTrips* plan = GetPairPlan(row);
    const CTrip* current = plan ? plan->GetTrip(trip) : nullptr;
    return current && current->GetTripOrders(orders, scope);
}

bool CWorkspaceTrips::GetTripInfo(int row, int trip, COrdersTripInfo& info) const
{
    const CTruckTrips* plan = GetPairPlan(row);
    if (!plan)
        return false;
    if (trip >= 0) {
        const CTrip* current = plan->GetTrip(trip);
        return current && current->GetTripInfo(info, scope);
    }
    // A negative trip gathers the whole pair into the same info object. The first trip that fails
    // ends it with false, and info may then already hold the trips before it.
    for (int t = 0; t < plan->GetTripCount(); ++t)
        if (!plan->GetTrip(t)->GetTripInfo(info, scope))
            return false;
    return true;
}

int CWorkspaceTrips::CountTripOrderStops(int row, int trip) const
{
    const CTruckTrips* plan = GetPairPlan(row);
    const CTrip* current = plan ? plan->GetTrip(trip) : nullptr;
    // The result is the trip's assignment state code, or 0 when the pair or the trip does not
    // exist.
    return current ? current->GetAssignmentState() : 0;
}

bool CWorkspaceTrips::IsTruckInAnyTrip(int row) const
{
    const CLorriesDrivers& pairs = Resources().pairs;
    if (row < 0 || row >= pairs.GetSize())
        return false;
    // Trucks are compared by plate and over all pairs, so the truck of this row is also found when
    // another pair's stops use it.
    const std::string plate = pairs[row]->GetTruckPlate();
    for (const auto& plan : m_pairPlans)
        for (int t = 0; t < plan->GetTripCount(); ++t)
            for (const CStopPoint& stop : plan->GetTrip(t)->stops)
                if (stop.lorry && stop.lorry->truck && stop.lorry->truck->plate == plate)
                    return true;
    return false;
}

int CWorkspaceTrips::GetStopCounter(int row, int trip, int stop) const
{
    const CTruckTrips* plan = GetPairPlan(row);
    const CTrip* current = plan ? plan->GetTrip(trip) : nullptr;
    if (!current || stop < 0 || stop >= current->GetStopCount())
        return -1;
    // Adds the stops of all earlier trips. With trips of 4 and 3 stops, stop 2 of trip 1 gets 2 +
    // 4 = 6.
    int counter = stop;
    for (int t = 0; t < trip; ++t)
        counter += plan->GetTrip(t)->GetStopCount();
    return counter;
}

// Applies the same merge as within a pair, now over the pairs. Pairs whose own state is 0 do not
// affect the result.
int CWorkspaceTrips::GetPlanAssignmentState() const
{
    std::vector<int> codes;
    codes.reserve(m_pairPlans.size());
    for (const auto& plan : m_pairPlans)
        codes.push_back(plan->GetAssignmentState());
    return CombineAssignmentStates(codes);
}
