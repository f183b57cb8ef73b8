// Moving an order by hand to a place in a pair's trips, as a drop on the info panel's orders list
// asks: the steps run on plain values (DropSteps) read from the published plan, and their result
// is written into the orders.

#include "KLV/CriticalSection.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/DocumentLocks.h"
#include "document/DropSteps.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Rejections.h"
#include "model/Resources.h"
#include "optimiser/TrevantorEngine.h"
#include "platform/UserPrompt.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace drop_steps;

namespace {

constexpr const char* kMoveCaller = "COrdersDropTarget::OnDrop";

// The pair's trips as the move's steps read them, in the order the info panel lists them.
std::vector<TTrip> MoveTrips(const TPlanSnapshot* plan, int row)
{
    std::vector<TTrip> trips;
    if (plan == nullptr)
        return trips;
    const COrders& orders = ModelContext().orders;
    for (const TSnapshotTrip& trip : plan->PairTrips(row)) {
        TTrip& read = trips.emplace_back();
        for (const TSnapshotStop& stop : plan->TripStops(trip)) {
            TStop shown{stop.kind, -1};
            // Split pieces lie beyond the order list: they are no order of their own.
            if (stop.order >= 0 && stop.order < orders.GetSize()) {
                const COrder& order = *orders[stop.order];
                shown.order = stop.order;
                shown.realTimeServed = order.plan.realTimeServed != 0;
                shown.assignedTrip = order.plan.assignedTrip;
            }
            read.push_back(shown);
        }
    }
    return trips;
}

// Where the plan serves the order now: its pair and the vehicle of its trip.
struct TMoveSource
{
    int row = -1;
    const CLorry* lorry = nullptr; // the trip's first order stop's; null when none has one
};

TMoveSource SourceOfOrder(const TPlanSnapshot* plan, int order)
{
    if (plan == nullptr)
        return {};
    for (int row = 0; row < plan->PairCount(); ++row)
        for (const TSnapshotTrip& trip : plan->PairTrips(row)) {
            const auto stops = plan->TripStops(trip);
            if (std::none_of(stops.begin(), stops.end(), [order](const TSnapshotStop& stop) {
                    return stop.order == order && !stop.copied;
                }))
                continue;
            TMoveSource source{row};
            const auto withVehicle =
                std::find_if(stops.begin(), stops.end(), [](const TSnapshotStop& stop) {
                    return stop.order >= 0 && stop.lorry != nullptr;
                });
            if (withVehicle != stops.end())
                source.lorry = withVehicle->lorry;
            return source;
        }
    return {};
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

// The planner confirms a move the pair rejects for more than the order's fix elsewhere.
bool RejectionAccepted(int order, int row)
{
    CRejections& rejections = ModelContext().rejectionModel;
    const std::uint32_t mask = rejections.ComputeRejectionMask(order, row, false, true, true, 0);
    if ((mask & ~kAssignedElsewhere) == 0)
        return true;
    const std::string texts = rejections.GetRejectionText(mask, order, row, false);
    return trv::GetUserPrompt().AskQuestion("NoPossibleReason",
                                            TranslateFormat("NoPossibleReason", texts), false,
                                            trv::PromptAnswer::No) == trv::PromptAnswer::Yes;
}

// Writes the moved fixes: the walked stops fixed where they stand on the pair's vehicle, and the
// orders behind the new place renumbered. The moved order itself is left to the caller.
void WriteWalkedFixes(const CLorryDriver& target, int row, int moved, const TDropWalk& walk,
                      const std::vector<TOrderFix>& fixes, const std::vector<TOrderFix>& before)
{
    COrders& orders = ModelContext().orders;
    std::vector<char> fixed(fixes.size(), 0);
    for (const TFix& fix : walk.fixes) {
        if (fix.order < 0 || fix.order >= orders.GetSize() || fix.order == moved)
            continue;
        const TOrderFix& now = fixes[static_cast<size_t>(fix.order)];
        orders.AssignOrderToResource(fix.order, row, target.GetTruckCode(), target.GetTrailerCode(),
                                     "", now.trip, now.subtrip, false, "");
        fixed[static_cast<size_t>(fix.order)] = 1;
    }
    for (int index = 0; index < orders.GetSize(); ++index) {
        const TOrderFix& now = fixes[static_cast<size_t>(index)];
        const TOrderFix& was = before[static_cast<size_t>(index)];
        if (index == moved || fixed[static_cast<size_t>(index)] != 0 ||
            (now.trip == was.trip && now.subtrip == was.subtrip))
            continue;
        orders[index]->plan.assignedTrip = now.trip;
        orders[index]->plan.assignedSubtrip = now.subtrip;
    }
}

} // namespace

int CTrevantorDoc::PlanStopOfOrder(int row, int order) const
{
    const TPlanSnapshotPtr plan = PlanSnapshot();
    return CalculaPosicionReal(MoveTrips(plan.get(), row), order);
}

bool CTrevantorDoc::MoveOrder(int order, int row, int stop)
{
    COrders& orders = ModelContext().orders;
    const CLorriesDrivers& pairs = Resources().pairs;
    if (order < 0 || order >= orders.GetSize() || row < 0 || row >= pairs.GetSize())
        return false;
    const CStepLock step(kMoveCaller);
    const TPlanSnapshotPtr plan = CurrentPlanSnapshot();
    const std::vector<TTrip> trips = MoveTrips(plan.get(), row);
    const TMoveSource source = SourceOfOrder(plan.get(), order);
    const CLorryDriver& target = *pairs[row];
    COrder& moved = *orders[order];
    if (!RejectionAccepted(order, row))
        return false;
    if (TellDropRefusal(CheckDropOrder(moved.plan.realTimeServed != 0,
                                       moved.plan.realTimeLoaded != 0, moved.Text(ASSIGNED_TRUCK),
                                       moved.Text(ASSIGNED_TRAILER), target.GetTruckCode(),
                                       target.GetTrailerCode(), true),
                        moved.Text(ASSIGNED_TRUCK)))
        return false;

    // On its own pair the order keeps the vehicle of the trip it came from.
    const bool samePair = source.row == row;
    const bool keepsVehicle = samePair && source.lorry != nullptr;
    const std::string truck =
        keepsVehicle ? source.lorry->truck ? source.lorry->truck->code : "" : target.GetTruckCode();
    const std::string trailer = keepsVehicle
                                    ? source.lorry->trailer ? source.lorry->trailer->code : ""
                                    : target.GetTrailerCode();

    const TDropWalk walk = AssignOrders(trips, stop);
    std::vector<TOrderFix> fixes = OrderFixes();
    const std::vector<TOrderFix> before = fixes;
    ApplyDrop(fixes, order, row, walk);
    std::string driver;
    ChooseDriverForVehicle(row, driver, order, samePair);
    if (walk.servedMet)
        trv::GetUserPrompt().ShowMessage("AssignTripWithRealLoadInfo",
                                         Translate("AssignTripWithRealLoadInfo"),
                                         trv::MessageKind::Information);
    WriteWalkedFixes(target, row, order, walk, fixes, before);
    const TOrderFix& place = fixes[static_cast<size_t>(order)];
    orders.AssignOrderToResource(order, row, truck, trailer, driver, place.trip, place.subtrip,
                                 false, "");
    if (walk.recalculate)
        orders.CalculateFields(PlanningDate(), false, false, CalculatedOrderFields());
    TRV_TRACE(2, kMoveCaller, "Pedido %d al par %d, viaje %d, posicion %d", order, row, place.trip,
              place.subtrip);

    // The search takes the change over: its data again, its genes valued again, and the best
    // gene copied into the incumbent by the next generation.
    if (CTrevantorEngine* engine = pEngine.load()) {
        engine->ReconstruyeElementos();
        engine->SetRevalueRequest();
        engine->SetImproved();
    }
    SetModifiedFlag(true);
    RefreshSoon();
    return true;
}
