// Whether an order that may join the current trip fits the vehicle: its free quantities, then
// its compartments or platforms.

#include "optimiser/CapacityCheck.h"

#include "model/ModelContext.h"
#include "model/Trailer.h"
#include "optimiser/PairAccess.h"
#include "optimiser/TankLoading.h"
#include "optimiser/TrevantorGen.h"
#include "params/Parameters.h"

using namespace pair_access;

namespace {
// Quantities are compared with half a unit to spare, as the quantities read are rounded.
constexpr float kQuantitySlack = 0.5f;

bool DeliveryFamily(const COrder& order)
{
    return order.plan.kind == ORDER_DELIVERY || order.plan.kind == ORDER_DELIVERY_LOOSE;
}
} // namespace

int CTrevantorGen::FitsInVehicle(CTruckTrips& trips, int vehicle, const COrder& order,
                                 float& freeCapacity)
{
    const CUserParameters& p = UserParameters();
    TVehicleLoadState& state = trips.loadState;
    const TTripAdmission& trip = Admission(trips);
    freeCapacity = 0;
    // Orders of the trip's grouping travel together whatever they weigh.
    if (order.plan.grouping > 0 && order.plan.grouping == trip.groupingNumber)
        return 1;

    const CTrailer* trailer = PairAt(vehicle).GetTrailer();
    const float* capacity = state.capacities;
    const TOrderLinesHeader& header = order.lines.header;
    const float quantity = header.totalQuantity;
    const float second = header.totalVolume;
    const float free = capacity[0] - trip.carried[0];
    const bool delivery = DeliveryFamily(order);

    // The quick test on the quantities alone.
    bool quick = false;
    if (delivery) {
        const bool sweeper = trailer && trailer->sweeper != 0;
        quick = trip.carried[1] + second <= capacity[1] + kQuantitySlack &&
                (sweeper || quantity <= free + kQuantitySlack) &&
                quantity <= capacity[0] + kQuantitySlack;
    } else {
        quick = second <= capacity[1] + kQuantitySlack && quantity <= capacity[0] + kQuantitySlack;
        if (quick && trailer && trailer->inBulk &&
            (order.plan.kind == ORDER_COLLECTION_EXCLUSIVE ||
             order.plan.kind == ORDER_COLLECTION_LOOSE))
            quick =
                header.bulkVolume <= capacity[1] - state.onBoardLines.totalVolume + kQuantitySlack;
    }
    if (!quick)
        return 0;

    const bool compartments = p.Tanks && trailer && trailer->inBulk && trailer->tanks.GetSize() > 0;
    const bool platform = trailer && trailer->lowerDeckLength > 0;
    CTrailerGen* tanks = compartments || platform ? Workspace().TrailerStateOf(trailer) : nullptr;
    int result = 0;
    if (tanks) {
        // The order's lines go on board beside those already there; they come off again when
        // the load does not fit, so a refused order leaves the vehicle as it was.
        CTruckOrderLines& onBoard = state.onBoardLines;
        const bool merge = trailer->mixBulk != 0;
        onBoard.LoadOrderLinesIntoTanks(order.lines, merge);
        if (platform) {
            result = FitsOnPlatformLevels(*tanks, trip.carried[0] + quantity, onBoard, 0);
        } else {
            float excess = 0;
            result = LoadOrderInTanks(*tanks, Day(trips).reducePercent, onBoard, false, excess,
                                      freeCapacity);
        }
        if (result == TANKS_NO_FIT)
            onBoard.RemoveOrderLines(order.lines, merge);
    } else {
        result = delivery ? quantity <= free + kQuantitySlack : quantity <= capacity[0];
        freeCapacity = free - quantity;
    }
    return result;
}
