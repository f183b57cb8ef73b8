// Soft rules weighed once an order is served: relations, planned trips, non-combinable and far
// customers, warehouse minimum loads and orders past their dates.

#include "optimiser/ServedOrderChecks.h"

#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "model/ModelContext.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/PairAccess.h"
#include "optimiser/PlanState.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TravelMinutes.h"
#include "optimiser/VehicleDay.h"
#include "params/Parameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace pair_access;

namespace {
// The relation types' keys, by "OBLIGATED_SAME_VEHICLE_TYPE".
const char* RelationTypeKey(int type)
{
    // Position is type minus one, so the sequence must follow the numbering used below: odd types
    // oblige and even types prefer, in pairs for same vehicle, same trip, and same trip in a row.
    // A type outside 1 to 6 gives an empty key.
    static const char* const keys[] = {"Obligado",
                                       "Preferente",
                                       "ObligadoMismoViaje",
                                       "PreferenteMismoViaje",
                                       "ObligadoMismoViajeYConsecutivo",
                                       "PreferenteMismoViajeYConsecutivo"};
    return type >= 1 && type <= 6 ? keys[type - 1] : "";
}

// Types 2, 4 and 6 are preferences that can earn a premium; they, and type 0, answer false.
bool Obligatory(int type)
{
    return type == 1 || type == 3 || type == 5;
}

CStopPoint* LastStop(CTruckTrips& trips)
{
    CTrip* trip = trips.GetLastTrip();
    return trip ? trip->GetLastStopPoint() : nullptr;
}

// Flags are merged and messages appended, one per line, so several rules can speak about the same
// stop. A null stop is quietly skipped.
void NoteOnStop(CStopPoint* stop, uint32_t flags, const std::string& text)
{
    if (!stop)
        return;
    stop->validFlags |= static_cast<int32_t>(flags);
    stop->messages += text;
    stop->messages += "\r\n";
}

CStopPoint* FirstLoadingStop(CTruckTrips& trips)
{
    CTrip* trip = trips.GetLastTrip();
    return trip ? trip->GetFirstLoadOrUnloadStop() : nullptr;
}

// Turns an index kept in the trip into an order; negative or out-of-range indexes give null, so
// every caller has to test the result.
const COrder* ServedOrderAt(int index)
{
    const COrders& orders = ModelContext().orders;
    return index >= 0 && index < orders.GetSize() ? orders[index] : nullptr;
}

// Whether the order served before this one in the vehicle's trip belongs to its relation group.
bool FollowsGroupMember(const TCheckScope& scope, const COrder& order)
{
    // The order being served may already be at the end of the trip's list, in which case it is
    // stepped over. Without that it would be compared with itself and would always seem to follow
    // its own group.
    const std::vector<int32_t>& orders = scope.trip.orders;
    std::size_t count = orders.size();
    if (count > 0 && orders[count - 1] == OrderIndexOf(scope, order))
        --count;
    const COrder* previous = count > 0 ? ServedOrderAt(orders[count - 1]) : nullptr;
    return previous && previous->plan.relatedOrderIndex == order.plan.relatedOrderIndex;
}

// Marks blocked in the group's table the days, or the five-minute slots, around the service
// that another member may not take; each slot keeps the minute it was taken at.
void BlockAroundService(TCheckScope& scope, const COrder& order, COrderData& group, int32_t clock)
{
    // Non-obligatory members of a group keep apart from one another, and the slots marked here are
    // what RelationTimingAt later reads. The distance comes from the order: days when planning
    // several days, minutes otherwise.
    const TDecodeRules& rules = scope.problem.rules;
    CBoolTable& blocked = group.slots;
    if (blocked.GetRows() == 0)
        return;
    const int32_t spread = order.plan.minimumDaysBetweenRelated;
    // The spread is exclusive at both ends: centre 10 with k = 3 marks 8 to 12, k = 1 marks only
    // the centre and k = 0 marks nothing. Both ends are cut to the table.
    auto mark = [&](int32_t centre, int32_t k, int32_t minute) {
        const int32_t from = std::max(centre - k + 1, 0);
        const int32_t to = std::min(centre + k - 1, blocked.GetColumns() - 1);
        for (int32_t at = from; at <= to; ++at) {
            blocked.SetBit(at, 0);
            // The list of minutes can be shorter than the bit table, so it has its own bound.
            if (static_cast<std::size_t>(at) < group.list.size())
                group.list[static_cast<std::size_t>(at)] = minute;
        }
    };
    if (rules.multiDay) {
        // In day planning only the days matter, so no minute is stored with them.
        mark(clock / 1440, spread, kUnsetTime);
        return;
    }
    const bool delivery = order.IsDelivery();
    // Rules 1 and 5 block for both kinds, rule 3 for deliveries and rule 4 for the others; the
    // remaining rules block nothing by the minute.
    const int rule = rules.relatedOrdersRule;
    if (!(rule == 1 || rule == 5 || (rule == 3 && delivery) || (rule == 4 && !delivery)))
        return;
    // An order loaded at a fixed hour of the warehouse takes that hour's slot instead.
    if (!order.plan.assignedLoadingWindow.IsUnset())
        return;
    int32_t t = clock;
    // A collection that may wait is not tied to the present clock: it is placed as late as the
    // goods can still reach the warehouse before the trip's limit. The day's current site is used,
    // or else the one serving the order.
    if (rules.waitWithinTripSlack && !delivery) {
        int32_t site = scope.day.currentSite;
        if (site < 0)
            site = ServingPlace(scope, order);
        const int loading = site >= 0 ? scope.problem.Site(site).node : -1;
        t = scope.trip.endLimits[0] - GetTravelMinutes(scope.problem.rules, loading,
                                                       ServedNode(rules, order), clock,
                                                       SpeedRatioOf(scope.pairRow))
                                          .minutes;
    }
    // The extra 1440 leaves room for times of the day before minute 0. Example: minute 480 falls
    // in slot 1920 / 5 = 384, and a spread of 30 minutes is 6 slots, so 379 to 389 are marked.
    mark((t + 1440) / 5, spread / 5, t);
}
} // namespace

namespace {
// Null for an order without a group, whose head index is negative, and for an index beyond the
// groups held.
COrderData* RelationGroupAt(TEstructurasOptimizacionTrevantor& workspace, int head)
{
    std::vector<COrderData>& groups = workspace.ordersData.relationGroups;
    return head >= 0 && static_cast<std::size_t>(head) < groups.size()
               ? &groups[static_cast<std::size_t>(head)]
               : nullptr;
}
} // namespace

COrderData* RelationGroupOf(TEstructurasOptimizacionTrevantor& workspace, const COrder& order)
{
    return RelationGroupAt(workspace, order.plan.relatedOrderIndex);
}

// A listed order's group head is read from the problem's picture. A split piece is not listed, so
// its own plan is asked, as the overload without a scope does for all orders.
COrderData* RelationGroupOf(const TCheckScope& scope, const COrder& order)
{
    const TProblemOrder& picture = PictureOf(scope, order);
    return RelationGroupAt(scope.workspace, IsListed(picture, order)
                                                ? picture.relatedOrderIndex
                                                : order.plan.relatedOrderIndex);
}

int VehicleTripNumber(const TCheckScope& scope)
{
    return scope.day.tripsOpened;
}

// ---- Relations ----------------------------------------------------------------------------------

void BreakRelation(TEstructurasOptimizacionTrevantor& workspace, const COrder& order,
                   TCheckScope* vehicle)
{
    // The broken rule counts in fast and detailed evaluation alike, and also without a vehicle;
    // everything after it needs the vehicle's state.
    workspace.costTotals.AddFloat(COST_BROKEN_RULES, 1.0f);
    if (!vehicle)
        return;
    // The service that broke the relation keeps no closeness it earned.
    int32_t(&earned)[3] = vehicle->day.closenessEarned;
    // The keys must stand in the same order as the earned figures, because one index walks through
    // both.
    const int keys[3] = {COST_SAME_NODE, COST_SAME_POSTCODE, COST_SAME_LOCATION};
    for (int k = 0; k < 3; ++k)
        if (earned[k] != 0)
            workspace.costTotals.AddInt(keys[k], -earned[k]);
    // Cleared after being taken back, so a second broken relation in the same service cannot
    // subtract the closeness again.
    earned[0] = earned[1] = earned[2] = 0;
    if (!vehicle->detail)
        return;
    const COrderData* group = RelationGroupOf(workspace, order);
    char index[32];
    std::snprintf(index, sizeof index, "[%d]", order.plan.index);
    const std::string what = Translate(RelationTypeKey(order.plan.sameVehicleType)) + index;
    // The group still names the pair that held it before this service, because RecordRelatedOrder
    // overwrites it only after the checks. The message therefore tells which driver and trip the
    // order should have joined.
    const std::string who =
        group && group->pair ? group->pair->GetDriverName() : Translate("Nobody");
    const int trip = group ? group->trip : -1;
    vehicle->trip.vehicleFlags |= kWarningRule;
    CStopPoint* stop = LastStop(vehicle->trips);
    if (stop)
        stop->reason = kReasonRelation;
    NoteOnStop(stop, kWarningRule,
               TranslateFormat("RotoLazoRelacion", what, order.Text(RELATION_CODE), who, trip));
}

// Judges this order against what earlier members left in the group, then leaves its own pair and
// trip for the next member. A null vehicle stands for recording outside a trip, with trip number
// -1. Returns how many relations were broken, 0 when the order has no group.
int RecordRelatedOrder(TEstructurasOptimizacionTrevantor& workspace, TCheckScope* vehicle,
                       const COrder& order, const CLorryDriver* pair)
{
    COrderData* group = RelationGroupOf(workspace, order);
    if (!group)
        return 0;
    const int type = order.plan.sameVehicleType;
    const int trip = vehicle ? VehicleTripNumber(*vehicle) : -1;
    int broken = 0;
    auto breakIt = [&] {
        BreakRelation(workspace, order, vehicle);
        ++broken;
    };
    // Without a pair there is no earlier holder to compare with, so a first member is not judged
    // by the rules of this branch.
    if (group->pair) {
        if (group->pair == pair) {
            // The pair is right but the trip is not: types 3 and 5 ask for the same trip as well.
            // The served count keeps a group that has not served anybody yet from being broken.
            if ((type == 3 || type == 5) && group->servedCount > 0 &&
                (!vehicle || trip != group->trip))
                breakIt();
            else if (vehicle && (type == 5 || type == 6)) {
                // Served right after another member of the group, or not.
                if (group->consecutive && FollowsGroupMember(*vehicle, order)) {
                    // The preference for consecutive service pays by the size of the group,
                    // whereas types 2 and 4 below pay a flat 1.
                    if (type == 6)
                        workspace.costTotals.AddFloat(COST_SAME_VEHICLE_PREMIUM,
                                                      static_cast<float>(group->memberCount));
                } else if (type == 5) {
                    breakIt();
                }
            }
            // Type 2 is content with the same pair, type 4 also needs the same trip number. Both
            // need an earlier member already served.
            if ((type == 2 && group->servedCount > 0) ||
                (type == 4 && group->servedCount > 0 && trip == group->trip))
                workspace.costTotals.AddFloat(COST_SAME_VEHICLE_PREMIUM, 1.0f);
        } else if (Obligatory(type)) {
            breakIt();
        }
    } else if (group->trip == -1 && pair && Obligatory(type)) {
        // A member recorded without pair or vehicle leaves the group at trip -1. When a pair then
        // serves another obligatory member, the group has been separated, which breaks the
        // relation just as two different pairs would.
        breakIt();
    }
    // Written only after the checks and messages, which need the previous holder. From here on the
    // next member is compared with this one, even when this one broke the rule.
    group->pair = pair;
    group->trip = trip;
    // Only orders without an assignment reduce the count of members still to come, and it stops at
    // zero.
    if ((type == 3 || type == 5) && order.plan.assigned == 0 && group->stillToServe > 0)
        --group->stillToServe;
    return broken;
}

// Runs once the clock stands at the service. The group's counters are updated after
// RecordRelatedOrder so that the first member sees a served count of 0 and is not judged against
// itself.
void RecordServedRelation(TCheckScope& scope, const COrder& order)
{
    if (!RelationGroupOf(scope, order))
        return;
    RecordRelatedOrder(scope.workspace, &scope, order, &PairAt(scope.pairRow));
    COrderData& group = *RelationGroupOf(scope, order);
    const int32_t clock = scope.trips.loadState.currentTime;
    const bool byDays = scope.problem.rules.multiDay;
    // Day number or minute, depending on the planning mode; RelationTimingAt must read it in the
    // same unit for the obligatory types.
    group.referenceMinute = byDays ? clock / 1440 : clock;
    ++group.servedCount;
    const int type = order.plan.sameVehicleType;
    // Obligatory members are meant to come together, so only the others reserve slots around
    // themselves.
    if (!Obligatory(type))
        BlockAroundService(scope, order, group, clock);
    // Raised after the check, so that the second member of a consecutive type is the first to be
    // tested against it.
    if (type == 5 || type == 6)
        group.consecutive = 1;
    // The minute an indivisible group's members meet at is its first member's.
    const int index = order.plan.indivisibleGroupingIndex;
    const std::vector<int32_t>& numbers = scope.workspace.indexIndivisible.numbers;
    if (!byDays && index > 0 && static_cast<std::size_t>(index) < numbers.size()) {
        // The group number, counted from 1, selects the entry at number - 1. Only an unset entry
        // is filled, so later members do not move the meeting minute that RelationTimingAt reads.
        // Number 0 means the group has none yet and fails the test.
        const int32_t number = numbers[static_cast<std::size_t>(index)];
        const auto at = static_cast<std::size_t>(number - 1);
        if (number > 0 && at < group.list.size() && group.list[at] == kUnsetTime)
            group.list[at] = clock;
    }
}

// Tells for which kind of order a wait shifts recorded times: deliveries under rules 4 and 5, the
// others under 2, 3 and 5. Both functions below do nothing when it answers false.
bool ServedMinutesMove(const COrder& order)
{
    const int rule = PlanningProblem().rules.relatedOrdersRule;
    return order.IsDelivery() ? rule == 4 || rule == 5 : rule == 2 || rule == 3 || rule == 5;
}

// Only services at or after the given minute move. With from = 600 and a delay of 15, a service at
// 590 stays and one at 600 becomes 615. Nothing is created when the trip holds no such records.
void DelayServedMinutes(TCheckScope& scope, const COrder& order, int32_t from, int32_t delay)
{
    if (delay == 0 || !ServedMinutesMove(order))
        return;
    if (TServedRelations* relations = scope.trip.served.Held())
        for (int32_t& minute : relations->minutes)
            if (minute >= from)
                minute += delay;
}

// Marks the slots of the services already made as if they had happened later by the wait. The
// recorded minutes themselves are only read; the sum is used for blocking and for the pieces'
// shared minute.
void BlockServedRelationsAfterWait(TCheckScope& scope, const COrder& order, int32_t wait)
{
    if (wait == 0 || !ServedMinutesMove(order))
        return;
    const TServedRelations& relations = scope.trip.served.Read();
    const bool samePiece = scope.problem.rules.samePieceSameMinute;
    std::vector<int32_t>& recorded = scope.workspace.ordersData.recordedMinutes;
    for (std::size_t i = 0; i < relations.orders.size(); ++i) {
        const COrder* served = ServedOrderAt(relations.orders[i]);
        if (!served)
            continue;
        const int32_t minute = relations.minutes[i] + wait;
        if (COrderData* group = RelationGroupOf(scope, *served);
            group && !Obligatory(served->plan.sameVehicleType))
            BlockAroundService(scope, *served, *group, minute);
        const int code = served->plan.partitionCodeIndex;
        // RelationTimingAt gives this minute to the remaining pieces with the same code, so they
        // follow the shifted service.
        if (samePiece && code >= 0 && static_cast<std::size_t>(code) < recorded.size())
            recorded[static_cast<std::size_t>(code)] = minute;
    }
}

// ---- After a service ----------------------------------------------------------------------------

void ScoreServiceNeighbours(TCheckScope& scope, const COrder& order, bool served, float amount)
{
    // Collects the soft penalties that depend on the trip around the order. `served` gates only
    // the platform's cost; the other parts apply either way.
    const TDecodeRules& decode = scope.problem.rules;
    TCostTotals& totals = scope.workspace.costTotals;
    // The margin is a threshold, not a discount: with a margin of 50, an amount of 50 is free and
    // 60 is charged in full, as 60 times the factor.
    if (amount > static_cast<float>(decode.farCustomerMarginKm))
        totals.AddFloat(COST_EXTRA_PENALTIES,
                        static_cast<float>(decode.farCustomerFactor) * amount);

    // Customers that should not share a trip with the reference order or the previous one.
    if (decode.nonCombinableCustomers && !decode.customersPerLine &&
        ModelContext().noCombinable.GetMatrixCount() > 0 &&
        ModelContext().noCombinable.MayMarkPairs()) {
        const CNoCombinable& rules = ModelContext().noCombinable;
        const int customer = order.customer.location.codeIndex;
        // The table is chosen by the other order's warehouse, clamped to those that exist.
        // Customers without an index, or outside the table, count as combinable, and an order is
        // not weighed against itself.
        auto penalised = [&](const COrder* other) {
            if (!other || other == &order)
                return false;
            const int matrix =
                std::clamp(other->plan.warehouseIndex, 0, rules.GetMatrixCount() - 1);
            const CBoolTable& table = rules.GetMatrix(1, matrix);
            const int own = other->customer.location.codeIndex;
            return own >= 0 && customer >= 0 && own < table.GetColumns() &&
                   customer < table.GetRows() && table.GetBit(own, customer) != 0;
        };
        const TTripAdmission& trip = scope.trip;
        // The last collection takes precedence; the last delivery serves only when the trip has no
        // collection.
        const COrder* reference =
            ServedOrderAt(trip.lastCollection >= 0 ? trip.lastCollection : trip.lastDelivery);
        // The entry before the last one is taken, because the list's end is the order being
        // scored.
        const std::vector<int32_t>& orders = trip.orders;
        const COrder* previous =
            orders.size() >= 2 ? ServedOrderAt(orders[orders.size() - 2]) : nullptr;
        for (const COrder* other : {reference, previous})
            if (penalised(other))
                totals.AddFloat(COST_EXTRA_PENALTIES, decode.nonCombinablePenalty);
    }
    // The distribution platform's cost, for an order that goes through one.
    // A split piece has its own planner's state; a listed order's is in its picture.
    const TProblemOrder& picture = PictureOf(scope, order);
    // Decides once where the plan data comes from, and the platform and the planned trip below
    // both follow it.
    const bool listed = IsListed(picture, order);
    const bool throughPlatform =
        listed ? picture.throughPlatform : order.plan.platformWarehouseIndex >= 0;
    if (served && throughPlatform)
        totals.AddFloat(COST_EXTRA_PENALTIES, listed ? picture.distributionPlatformCost
                                                     : order.plan.distributionPlatformCost);

    // An order planned for another trip of the vehicle.
    const int planned = listed ? picture.assignedTrip : order.plan.assignedTrip;
    const int subtrip = listed ? picture.assignedSubtrip : order.plan.assignedSubtrip;
    // Applies to planned trips 1 to 99 without a subtrip. An order planned for trip 2 and served
    // while the vehicle is on its third opened trip breaks a rule; 0 or a negative number means
    // that no trip was planned.
    if (planned >= 1 && planned <= 99 && subtrip < 1 && planned != VehicleTripNumber(scope)) {
        totals.AddFloat(COST_BROKEN_RULES, 1.0f);
        if (scope.detail) {
            // The cost above is enough for comparing solutions; flags, reason and text are written
            // only for the detailed plan.
            scope.trip.vehicleFlags |= kWarningBadAssignment;
            scope.trip.pending.reason = kReasonPlannedTrip;
            NoteOnStop(LastStop(scope.trips), kWarningBadAssignment,
                       Translate("IncompatAssignedBadOrder"));
        }
    }
}

// Compares the volume of each on-board line with the minimum of the warehouse given. It has to be
// called while the goods are still listed as on board. It applies only when the warehouse is
// picked from a list, and an index outside that list is ignored.
void CheckWarehouseMinimumLoad(TCheckScope& scope, int warehouseIndex)
{
    if (scope.problem.rules.loadingProblem != ELoadingProblem::WarehouseFromList ||
        warehouseIndex < 0)
        return;
    const CWareHouses& warehouses = ModelContext().wareHouses;
    if (warehouseIndex >= warehouses.GetSize())
        return;
    const int32_t minimum = warehouses[warehouseIndex]->minimumProductLoad;
    const CTruckOrderLines& lines = scope.trips.loadState.onBoardLines;
    for (int i = 0; i < lines.GetSize(); ++i) {
        const float volume = lines.volumes[i];
        // A volume equal to the minimum is accepted. The loop goes on after a failure, so two
        // short lines count as two broken rules.
        if (!(volume < static_cast<float>(minimum)))
            continue;
        scope.workspace.costTotals.AddFloat(COST_BROKEN_RULES, 1.0f);
        if (!scope.detail)
            continue;
        scope.trip.vehicleFlags |= kWarningBadAssignment;
        scope.trip.pending.reason = kReasonMinimumLoad;
        const COrderLine* line = lines.lines[i];
        // Noted on the first loading or unloading stop of the trip, not on the last one, since the
        // complaint is about what was loaded.
        NoteOnStop(FirstLoadingStop(scope.trips), kWarningBadAssignment,
                   TranslateFormat("MinimumLoadIncompatible", minimum, static_cast<double>(volume),
                                   i + 1, line ? line->productName : std::string()));
    }
}

// True when the order could only be served after its last permitted day, and false for orders that
// may not be left out. Besides answering, it can mark the relation group and list the order as
// unassigned, so it is not a plain query.
bool OrderPastDateRange(TCheckScope& scope, const COrder& order, const TLocationData& location)
{
    if (!MayBeLeftOut(scope.problem.rules, order))
        return false;
    const int32_t clock = scope.trips.loadState.currentTime;
    const int travel = GetTravelMinutes(scope.problem.rules, Slot(scope.trips, VEHICLE_NODE),
                                        location.nodeIndex, clock, SpeedRatioOf(scope.pairRow))
                           .minutes;
    const int32_t reach = clock + travel;
    // Keeps the minute positive for times before minute 0: -60 becomes 1380.
    const int32_t dayMinute = ((reach % 1440) + 1440) % 1440;
    // Arriving before the day's last closing time needs no further check. What follows concerns
    // arrivals after closing, which have to wait for the next day.
    if (location.openingHours.GetLastEnd() >= dayMinute)
        return false;
    // An invalid or zero date means that the order has no last day.
    const trv::OleDate& toDay = order.plan.toDay;
    if (!toDay.IsValid() || toDay.GetValue() == 0.0)
        return false;
    // The integer division gives the day after the arrival's own: reaching the place at minute
    // 1200 gives 2640 / 1440 = 1, the day after the planning date. Dates are rounded to whole days
    // so that fractions do not decide the comparison.
    const double arrival =
        std::floor(ModelContext().planningDate.GetValue() + 0.5) + (reach + 1440) / 1440;
    if (arrival <= std::floor(toDay.GetValue() + 0.5))
        return false;
    // A deactivated order is refused as well, but leaves no trace in its group or in the
    // unassigned list.
    if (order.plan.deactivated)
        return true;
    // Trip -1 is how RecordRelatedOrder learns that a member was left out, if no pair holds the
    // group yet.
    if (COrderData* group = RelationGroupOf(scope, order))
        group->trip = -1;
    if (scope.detail)
        OptimiserPlanState().unassignedOrders.push_back(OrderIndexOf(scope, order));
    return true;
}

// ---- Timing of related and indivisible orders ---------------------------------------------------

namespace {
// The same place counts, and so does another place on the same node. The node must be known, since
// two unset nodes would otherwise look equal.
bool ForLastCustomer(const TCheckScope& scope, const COrder& order)
{
    const TProblemOrder& picture = PictureOf(scope, order);
    return scope.day.lastServed == picture.place ||
           (picture.node >= 0 && scope.day.lastServedNode == picture.node);
}

// A slot outside the table counts as free. FirstFreeDay depends on this to come to an end when
// every day in the table is taken.
bool SlotTaken(const CBoolTable& slots, int slot)
{
    return slot >= 0 && slot < slots.GetColumns() && slots.GetRows() > 0 &&
           slots.GetBit(slot, 0) != 0;
}

// Another vehicle's member already holds the place at that time.
void SameLocationTaken(TCheckScope& scope)
{
    scope.workspace.costTotals.AddFloat(COST_BROKEN_RULES, 1.0f);
    if (!scope.detail)
        return;
    scope.trip.vehicleState = 14;
    scope.trip.vehicleFlags |= kWarningBadAssignment;
    NoteOnStop(LastStop(scope.trips), kWarningBadAssignment,
               Translate("MoreThanOneVehicleSameLocation"));
}

// The order an indivisible group's number is taken from: the trip's last of the order's family.
const COrder* IndivisibleReference(const TCheckScope& scope, const COrder& order)
{
    // Null while the trip has no order of that family. The numbering reads this as having nothing
    // to join yet.
    return ServedOrderAt(order.IsDelivery() ? scope.trip.lastDelivery : scope.trip.lastCollection);
}

// The indivisible group number the order has, or would be given, without giving it (0 none);
// marks tells whether giving it would also mark the joined orders' relation groups.
int32_t IndivisibleNumberFor(TCheckScope& scope, const COrder& order, bool& marks)
{
    // A rehearsal of IndivisibleGroupNumber that writes nothing except `marks`. Both must choose
    // in the same sequence: the number already given, then the trip's, then the counter plus one.
    // If one changes without the other, RelationTimingAt decides on a number that is not the one
    // later recorded.
    marks = false;
    const std::vector<int32_t>& numbers = scope.workspace.indexIndivisible.numbers;
    const int index = order.plan.indivisibleGroupingIndex;
    // Index 0 means that the order belongs to no indivisible group.
    if (index <= 0 || static_cast<std::size_t>(index) >= numbers.size())
        return 0;
    const COrder* reference = IndivisibleReference(scope, order);
    int32_t number = numbers[static_cast<std::size_t>(index)];
    if (number == 0)
        number = scope.trip.indivisibleNumber;
    if (number == 0) {
        // With nothing to join, or only members of its own group in the trip, the order needs no
        // joint number yet.
        if (!reference || reference->plan.indivisibleGroupingIndex == index)
            return 0;
        number = scope.workspace.costTotals.Int(COST_INDIVISIBLE_COUNTER) + 1;
    }
    // Marking happens only when the trip receives its first number, so later members find it
    // already done.
    marks = scope.trip.indivisibleNumber == 0 && reference;
    return number;
}

// Whether giving the order its number would mark that number in group: the group of the
// trip's reference order, of a member listed with it, or of an order on board.
bool MarkedWithNumber(TCheckScope& scope, const COrder& order, const COrderData& group,
                      int32_t number)
{
    // Follows the same path as the marking in IndivisibleGroupNumber, but only asks whether this
    // group would be reached. Numbers beyond the table, or an empty table, cannot be marked and
    // give false.
    if (number - 1 >= group.slots.GetColumns() || group.slots.GetRows() == 0)
        return false;
    TEstructurasOptimizacionTrevantor& workspace = scope.workspace;
    auto joins = [&](const COrder& member) { return RelationGroupOf(workspace, member) == &group; };
    const COrder* reference = IndivisibleReference(scope, order);
    if (!reference)
        return false;
    if (joins(*reference))
        return true;
    const std::vector<COrderIndivisibleData>& records = workspace.indivisibleData.groups;
    const int listed = reference->plan.indivisibleGroupingIndex;
    if (listed > 0 && static_cast<std::size_t>(listed) <= records.size()) {
        // The records are numbered from 1, while the members are indexed by order from 0, with a
        // nonzero entry for an order that belongs.
        const std::vector<int32_t>& members = records[static_cast<std::size_t>(listed) - 1].members;
        const COrders& orders = ModelContext().orders;
        for (std::size_t k = 0; k < members.size(); ++k)
            if (members[k] != 0 && static_cast<int>(k) < orders.GetSize() &&
                joins(*orders[static_cast<int>(k)]))
                return true;
    }
    for (const int32_t onBoard : scope.trip.orders)
        if (const COrder* member = ServedOrderAt(onBoard); member && joins(*member))
            return true;
    return false;
}

// The first day from day on that the group's day table leaves free.
int32_t FirstFreeDay(const CBoolTable& days, int32_t day)
{
    // Starts at day 0 for negative days. The answer may lie one past the end of the table when all
    // its days are taken.
    int32_t free = std::max(day, 0);
    while (SlotTaken(days, free))
        ++free;
    return free;
}
} // namespace

// Computes first and records afterwards. The split lets a caller look at the timing with
// RelationTimingAt alone, without charging anything.
void RelationGroupTiming(TCheckScope& scope, const COrder& order, int32_t& clock,
                         TRelationDays& days)
{
    const TRelationTiming timing = RelationTimingAt(scope, order, clock);
    RecordRelationTiming(scope, order, timing);
    clock = timing.clock;
    days = timing.days;
}

// Finds when the order may be served given what its relation group has recorded, and returns it
// without changing the workspace. The cases are tried in turn and each returns at once: no group,
// obligatory relation, day planning, pieces of one order, indivisible group, and last the
// five-minute slots.
TRelationTiming RelationTimingAt(TCheckScope& scope, const COrder& order, int32_t clock)
{
    TRelationTiming timing;
    timing.clock = clock;
    const COrderData* group = RelationGroupOf(scope, order);
    if (!group) {
        // Without a relation group there is nothing to wait for, yet an indivisible order still
        // has to take its number when the timing is recorded.
        timing.takesNumber = order.plan.indivisibleGroupingIndex > 0;
        return timing;
    }
    const TDecodeRules& rules = scope.problem.rules;
    const bool byDays = rules.multiDay;
    if (Obligatory(order.plan.sameVehicleType)) {
        // -1 means that no member has been served, so the first one is free to choose its time.
        const int32_t f = group->referenceMinute;
        if (f == -1)
            return timing;
        if (byDays)
            timing.days = {f + order.plan.minimumDaysBetweenRelated,
                           f + order.plan.maximumDaysBetweenRelated};
        else if (clock < f)
            timing.clock = f;
        return timing;
    }
    if (byDays) {
        // The range starts at the first day that no other member has blocked, and its end moves
        // along with it.
        const int32_t first = FirstFreeDay(group->slots, DayOf(clock));
        timing.days = {first, first + order.plan.maximumDaysBetweenRelated};
        return timing;
    }

    const bool delivery = order.IsDelivery();
    const bool lastCustomer = ForLastCustomer(scope, order);
    // Pieces of one order that is not a delivery are served at the minute of the first.
    const std::vector<int32_t>& minutes = scope.workspace.ordersData.recordedMinutes;
    // The recorded minute replaces the clock for the remaining pieces. Under quantity control, a
    // piece at the customer just served is left to the later rules instead of being drawn back to
    // that minute.
    const int code = order.plan.partitionCodeIndex;
    if (rules.samePieceSameMinute && code >= 0 && !delivery &&
        static_cast<std::size_t>(code) < minutes.size() &&
        minutes[static_cast<std::size_t>(code)] != kUnsetTime &&
        !(rules.quantitiesControl && lastCustomer)) {
        timing.clock = minutes[static_cast<std::size_t>(code)];
        return timing;
    }
    const int rule = rules.relatedOrdersRule;
    // Decides which kind of order the rest concerns: both under rules 2 and 5, non-deliveries
    // under 3 and deliveries under 4. For the others the clock stays as it came.
    const bool goesOn =
        rule == 2 || rule == 5 || (rule == 3 && !delivery) || (rule == 4 && delivery);
    if (!goesOn)
        return timing;

    if (order.plan.indivisibleGroupingIndex > 0) {
        // Members of one indivisible group meet at the minute the group recorded.
        timing.takesNumber = true;
        bool marks = false;
        // The meeting minute counts only when this relation group carries the number's mark, or
        // would receive it as soon as the number is given. The second case matters because nothing
        // has been written at this point.
        const int32_t h = IndivisibleNumberFor(scope, order, marks);
        if (h == 0 || !(SlotTaken(group->slots, h - 1) ||
                        (marks && MarkedWithNumber(scope, order, *group, h))))
            return timing;
        const auto at = static_cast<std::size_t>(h - 1);
        const int32_t m = at < group->list.size() ? group->list[at] : kUnsetTime;
        if (m == kUnsetTime)
            return timing;
        // Example: with a recorded minute of 600, arriving at 570 waits until 600, while arriving
        // at 620 is 20 minutes late. At the customer just served the vehicle is already there, so
        // no lateness is counted.
        if (m >= clock)
            timing.clock = m;
        else if (!lastCustomer)
            timing.lateMinutes = clock - m;
        return timing;
    }

    int32_t h = clock;
    if (rules.waitWithinTripSlack && !delivery) {
        // As late as the goods can still reach the warehouse before it or the trip closes.
        int32_t t = scope.trip.collectionLatest;
        int travel = 0;
        if (const int32_t at = ServingPlace(scope, order); at >= 0) {
            const TProblemSite& site = scope.problem.Site(at);
            t = std::min(t, site.lastEnd);
            travel = GetTravelMinutes(scope.problem.rules, order.customer.location.nodeIndex,
                                      site.node, clock, SpeedRatioOf(scope.pairRow))
                         .minutes;
        }
        h = std::max(clock, t - travel);
    }
    // Uses the same slot formula as BlockAroundService, and the two must stay equal. Only a flag
    // is set: the clock is not moved to a free slot, and the clash is charged when the timing is
    // recorded.
    timing.placeTaken = rule != 2 && !lastCustomer && SlotTaken(group->slots, (h + 1440) / 5);
    return timing;
}

// Applies the costs and marks that RelationTimingAt only described. It should run once for each
// timing accepted, because every run adds the penalties again.
void RecordRelationTiming(TCheckScope& scope, const COrder& order, const TRelationTiming& timing)
{
    // Called for its effects on the groups; the number it returns is not needed here.
    if (timing.takesNumber)
        IndivisibleGroupNumber(scope, order);
    if (timing.placeTaken)
        SameLocationTaken(scope);
    if (timing.lateMinutes > 0) {
        const int32_t late = timing.lateMinutes;
        TCostTotals& totals = scope.workspace.costTotals;
        totals.AddFloat(COST_LATENESS_PENALTY, scope.problem.rules.penalties.GetPenalty(1, late));
        totals.AddInt(COST_MINUTES_OUT_OF_WINDOWS, late);
        totals.AddInt(COST_GROUP_LATE_MINUTES, late);
        // The minutes are added both to the day and to the load state, besides the cost totals, so
        // all three have to be kept in step.
        scope.day.lateMinutes += late;
        scope.trips.loadState.minutesOutOfWindows += late;
        scope.day.flags |= STOP_LATE;
        if (scope.detail)
            if (CStopPoint* stop = LastStop(scope.trips))
                stop->validFlags |= STOP_LATE;
        // A late meeting cannot be improved by leaving later, so the departure may no longer be
        // delayed.
        scope.day.mayDelayDeparture = scope.day.mayDelayWithinTrip = 0;
        scope.day.departureSlack = -1;
    }
}

// Gives the order's indivisible group its number for this trip and passes that number on to the
// orders it is joined with. Returns 0, giving none, while the trip has no other group to join. A
// trip has one number: whatever joins later takes the same.
int32_t IndivisibleGroupNumber(TCheckScope& scope, const COrder& order)
{
    TEstructurasOptimizacionTrevantor& workspace = scope.workspace;
    std::vector<int32_t>& numbers = workspace.indexIndivisible.numbers;
    std::vector<COrderIndivisibleData>& records = workspace.indivisibleData.groups;
    const int index = order.plan.indivisibleGroupingIndex;
    if (index <= 0 || static_cast<std::size_t>(index) >= numbers.size())
        return 0;
    TTripAdmission& trip = scope.trip;
    const COrder* reference = IndivisibleReference(scope, order);
    // Numbers start at 1, so number n lives at n - 1. Zero and numbers beyond the records give
    // null, which each user tests.
    auto recordOf = [&](int32_t number) -> COrderIndivisibleData* {
        return number > 0 && static_cast<std::size_t>(number) <= records.size()
                   ? &records[static_cast<std::size_t>(number) - 1]
                   : nullptr;
    };
    int32_t number = numbers[static_cast<std::size_t>(index)];
    if (number == 0)
        number = trip.indivisibleNumber;
    if (number == 0) {
        COrderIndivisibleData* own = recordOf(index);
        // Nothing to join yet: the group keeps its own record, narrowed to what this trip allows.
        // Example: a record of 480-720 and a trip of 540-780 leave 540-720. An unset side simply
        // takes the trip's value.
        if (!reference || reference->plan.indivisibleGroupingIndex == index) {
            // The first member met: its window closes on the trip's.
            if (own) {
                own->earliestStart = own->earliestStart == kUnsetTime
                                         ? trip.deliveryEarliest
                                         : std::max(own->earliestStart, trip.deliveryEarliest);
                own->latestStart = own->latestStart == kUnsetTime
                                       ? trip.deliveryLatest
                                       : std::min(own->latestStart, trip.deliveryLatest);
            }
            return 0;
        }
        // Two indivisible groups in one trip become one, in the trip's window.
        number = workspace.costTotals.Int(COST_INDIVISIBLE_COUNTER) + 1;
        workspace.costTotals.SetInt(COST_INDIVISIBLE_COUNTER, number);
        if (COrderIndivisibleData* made = recordOf(number)) {
            int32_t earliest = trip.deliveryEarliest;
            int32_t latest = trip.deliveryLatest;
            // The old group's limits narrow the trip's window only when they fall inside it.
            // Example: a trip of 480-900 and a group of 540-1000 give 540-900, while a group
            // starting at 950 would be ignored. The end is tested against the start just chosen,
            // so the window cannot turn inside out through it.
            if (own && own->earliestStart != kUnsetTime && own->earliestStart > earliest &&
                own->earliestStart <= latest)
                earliest = own->earliestStart;
            if (own && own->latestStart != kUnsetTime && own->latestStart < latest &&
                own->latestStart >= earliest)
                latest = own->latestStart;
            made->earliestStart = earliest;
            made->latestStart = latest;
        }
    }
    // Stored under the group's index, so its next member finds the number straight away.
    numbers[static_cast<std::size_t>(index)] = number;
    // Runs only when the trip gets its first number. The assignment at the end of the method
    // closes this branch for later orders.
    if (trip.indivisibleNumber == 0 && reference) {
        // The relation groups of the joined orders learn the number.
        auto mark = [&](const COrder& member) {
            // Sets the bit that RelationTimingAt looks for before it makes a member wait for the
            // recorded minute. A number past the table's columns leaves no mark.
            if (COrderData* group = RelationGroupOf(workspace, member))
                if (number - 1 < group->slots.GetColumns() && group->slots.GetRows() > 0)
                    group->slots.SetBit(number - 1, 0);
        };
        // Gives the member's own indivisible group the number too, so groups that were separate
        // until now share one. The relation group is marked even when the member has no
        // indivisible index.
        auto take = [&](const COrder& member) {
            const int own = member.plan.indivisibleGroupingIndex;
            if (own > 0 && static_cast<std::size_t>(own) < numbers.size())
                numbers[static_cast<std::size_t>(own)] = number;
            mark(member);
        };
        take(*reference);
        // Orders listed with the reference are marked and then struck off the list, so they are
        // handled a single time. Entries beyond the order list are struck off without a mark.
        if (COrderIndivisibleData* listed = recordOf(reference->plan.indivisibleGroupingIndex)) {
            const COrders& orders = ModelContext().orders;
            for (std::size_t k = 0; k < listed->members.size(); ++k) {
                if (listed->members[k] == 0)
                    continue;
                if (static_cast<int>(k) < orders.GetSize())
                    mark(*orders[static_cast<int>(k)]);
                listed->members[k] = 0;
            }
        }
        // The remaining orders of the trip join as well, whichever group they came from.
        for (const int32_t onBoard : trip.orders)
            if (const COrder* member = ServedOrderAt(onBoard))
                take(*member);
    }
    // Set last: the branch above tests for 0 to know that this is the trip's first number.
    trip.indivisibleNumber = number;
    return number;
}
