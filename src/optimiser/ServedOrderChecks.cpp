// Soft rules weighed once an order is served: relations, planned trips, non-combinable and far
// customers, warehouse minimum loads and orders past their dates.

#include "optimiser/ServedOrderChecks.h"

#include "KLV/Translate.h"
#include "model/ModelContext.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/PairAccess.h"
#include "optimiser/PlanState.h"
#include "optimiser/TravelMinutes.h"
#include "params/Parameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace pair_access;

namespace {
// The relation types' keys, by "OBLIGATED_SAME_VEHICLE_TYPE".
const char* RelationTypeKey(int type)
{
    static const char* const keys[] = {"Obligado",
                                       "Preferente",
                                       "ObligadoMismoViaje",
                                       "PreferenteMismoViaje",
                                       "ObligadoMismoViajeYConsecutivo",
                                       "PreferenteMismoViajeYConsecutivo"};
    return type >= 1 && type <= 6 ? keys[type - 1] : "";
}

bool Obligatory(int type)
{
    return type == 1 || type == 3 || type == 5;
}

COrderData* RelationGroupOf(TEstructurasOptimizacionTrevantor& workspace, const COrder& order)
{
    std::vector<COrderData>& groups = workspace.ordersData.relationGroups;
    const int head = order.plan.relatedOrderIndex;
    return head >= 0 && static_cast<std::size_t>(head) < groups.size()
               ? &groups[static_cast<std::size_t>(head)]
               : nullptr;
}

CStopPoint* LastStop(CTruckTrips& trips)
{
    CTrip* trip = trips.GetLastTrip();
    return trip ? trip->GetLastStopPoint() : nullptr;
}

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

const COrder* OrderAt(int index)
{
    const COrders& orders = ModelContext().orders;
    return index >= 0 && index < orders.GetSize() ? orders[index] : nullptr;
}
} // namespace

int VehicleTripNumber(const TCheckScope& scope)
{
    return scope.day.tripsOpened;
}

// ---- Relations ----------------------------------------------------------------------------------

void BreakRelation(TEstructurasOptimizacionTrevantor& workspace, const COrder& order,
                   TCheckScope* vehicle)
{
    workspace.costTotals.AddFloat(COST_BROKEN_RULES, 1.0f);
    if (!vehicle || !vehicle->detail)
        return;
    const COrderData* group = RelationGroupOf(workspace, order);
    char index[32];
    std::snprintf(index, sizeof index, "[%d]", order.plan.index);
    const std::string what = Translate(RelationTypeKey(order.plan.sameVehicleType)) + index;
    const std::string who =
        group && group->pair ? group->pair->GetDriverName() : Translate("Nobody");
    const int trip = group ? group->trip : -1;
    vehicle->trip.vehicleFlags |= kWarningRule;
    vehicle->trip.pending.reason = kReasonRelation;
    NoteOnStop(LastStop(vehicle->trips), kWarningRule,
               TranslateFormat("RotoLazoRelacion", what, order.Text(RELATION_CODE), who, trip));
}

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
    if (group->pair) {
        if (group->pair == pair) {
            if ((type == 3 || type == 5) && group->servedCount > 0 &&
                (!vehicle || trip != group->trip))
                breakIt();
            if ((type == 2 && group->servedCount > 0) ||
                (type == 4 && group->servedCount > 0 && trip == group->trip))
                workspace.costTotals.AddFloat(COST_SAME_VEHICLE_PREMIUM, 1.0f);
        } else if (Obligatory(type)) {
            breakIt();
        }
    } else if (group->trip == -1 && pair && Obligatory(type)) {
        breakIt();
    }
    group->pair = pair;
    group->trip = trip;
    if ((type == 3 || type == 5) && order.plan.assigned == 0 && group->stillToServe > 0)
        --group->stillToServe;
    return broken;
}

void RecordServedRelation(TCheckScope& scope, const COrder& order)
{
    if (!RelationGroupOf(scope.workspace, order))
        return;
    RecordRelatedOrder(scope.workspace, &scope, order, &PairAt(scope.pairRow));
    COrderData& group = *RelationGroupOf(scope.workspace, order);
    const int32_t clock = scope.trips.loadState.currentTime;
    group.referenceMinute = UserParameters().SchedulingTime == 1 ? clock / 1440 : clock;
    ++group.servedCount;
}

// ---- After a service ----------------------------------------------------------------------------

void ScoreServiceNeighbours(TCheckScope& scope, const COrder& order, bool served, float amount)
{
    const CUserParameters& p = UserParameters();
    TCostTotals& totals = scope.workspace.costTotals;
    if (amount > static_cast<float>(p.FarCustomerMargen))
        totals.AddFloat(COST_EXTRA_PENALTIES, static_cast<float>(p.FarCustomerFactor) * amount);

    // Customers that should not share a trip with the reference order or the previous one.
    const CNoCombinable& rules = ModelContext().noCombinable;
    if (rules.GetMatrixCount() > 0 && !p.CustomerInOrderLines) {
        const int customer = order.customer.location.codeIndex;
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
        const COrder* reference =
            OrderAt(trip.lastCollection >= 0 ? trip.lastCollection : trip.lastDelivery);
        const std::vector<int32_t>& orders = trip.orders;
        const COrder* previous = orders.size() >= 2 ? OrderAt(orders[orders.size() - 2]) : nullptr;
        for (const COrder* other : {reference, previous})
            if (penalised(other))
                totals.AddFloat(COST_EXTRA_PENALTIES, p.PenalizacionNoCombinables);
    }
    (void)served;

    // An order planned for another trip of the vehicle.
    const int planned = order.plan.assignedTrip;
    if (planned >= 1 && planned <= 99 && order.plan.assignedSubtrip < 1 &&
        planned != VehicleTripNumber(scope)) {
        totals.AddFloat(COST_BROKEN_RULES, 1.0f);
        if (scope.detail) {
            scope.trip.vehicleFlags |= kWarningBadAssignment;
            scope.trip.pending.reason = kReasonPlannedTrip;
            NoteOnStop(LastStop(scope.trips), kWarningBadAssignment,
                       Translate("IncompatAssignedBadOrder"));
        }
    }
}

void CheckWarehouseMinimumLoad(TCheckScope& scope, int warehouseIndex)
{
    const CWareHouses& warehouses = ModelContext().wareHouses;
    if (UserParameters().LoadingProblem != 3 || warehouseIndex < 0 ||
        warehouseIndex >= warehouses.GetSize())
        return;
    const int32_t minimum = warehouses[warehouseIndex]->minimumProductLoad;
    const CTruckOrderLines& lines = scope.trips.loadState.onBoardLines;
    for (int i = 0; i < lines.GetSize(); ++i) {
        const float volume = lines.volumes[i];
        if (!(volume < static_cast<float>(minimum)))
            continue;
        scope.workspace.costTotals.AddFloat(COST_BROKEN_RULES, 1.0f);
        if (!scope.detail)
            continue;
        scope.trip.vehicleFlags |= kWarningBadAssignment;
        scope.trip.pending.reason = kReasonMinimumLoad;
        const COrderLine* line = lines.lines[i];
        NoteOnStop(FirstLoadingStop(scope.trips), kWarningBadAssignment,
                   TranslateFormat("MinimumLoadIncompatible", minimum, static_cast<double>(volume),
                                   i + 1, line ? line->productName : std::string()));
    }
}

bool OrderPastDateRange(TCheckScope& scope, const COrder& order, const TLocationData& location)
{
    if (!order.CanBeLeftUnserved())
        return false;
    const int32_t clock = scope.trips.loadState.currentTime;
    const int travel = GetTravelMinutes(Slot(scope.trips, VEHICLE_NODE), location.nodeIndex, clock,
                                        SpeedRatioOf(scope.pairRow))
                           .minutes;
    const int32_t reach = clock + travel;
    const int32_t dayMinute = ((reach % 1440) + 1440) % 1440;
    if (location.openingHours.GetLastEnd() >= dayMinute)
        return false;
    const trv::OleDate& toDay = order.plan.toDay;
    if (!toDay.IsValid() || toDay.GetValue() == 0.0)
        return false;
    const double arrival =
        std::floor(ModelContext().planningDate.GetValue() + 0.5) + (reach + 1440) / 1440;
    if (arrival <= std::floor(toDay.GetValue() + 0.5))
        return false;
    if (order.plan.deactivated)
        return true;
    if (COrderData* group = RelationGroupOf(scope.workspace, order))
        group->trip = -1;
    if (scope.detail)
        OptimiserPlanState().unassignedOrders.push_back(order.plan.index);
    return true;
}
