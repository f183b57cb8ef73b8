// Whether an order that may join the current trip fits the vehicle: its free quantities, then
// its compartments or platforms.

#include "optimiser/CapacityCheck.h"

#include "model/ModelContext.h"
#include "model/Trailer.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/PairAccess.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TankLoading.h"
#include "optimiser/TripChecks.h"
#include "params/Parameters.h"

#include <algorithm>
#include <cmath>

using namespace pair_access;

namespace {
// Quantities are compared with half a unit to spare, as the quantities read are rounded.
constexpr float kQuantitySlack = 0.5f;

// Both parts of a split line keep at least this much of the first quantity.
constexpr float kMinimumSplitPiece = 2000.0f;

// A capacity check's loading: a trial that leaves the compartments' detail alone.
TTankLoadOptions TrialLoading(const TDecodeRules& rules)
{
    return {false, rules.onlyOneProductOverload};
}

bool DeliveryFamily(const COrder& order)
{
    return order.plan.kind == ORDER_DELIVERY || order.plan.kind == ORDER_DELIVERY_LOOSE;
}

// Takes volume of line off board again: the entry it was placed in, merged or its own.
void TakeOff(CTruckOrderLines& onBoard, const COrderLine& line, float volume, bool merge)
{
    const bool merged = merge && line.mixBulk;
    for (int i = 0; i < onBoard.GetSize(); ++i) {
        const COrderLine* held = onBoard.lines[i];
        if (merged ? !(held && held->mixBulk && held->productIndex == line.productIndex)
                   : !(held == &line && onBoard.volumes[i] == volume))
            continue;
        onBoard.volumes[i] -= volume;
        onBoard.totalVolume -= volume;
        onBoard.totalLength -= static_cast<float>(line.length);
        onBoard.totalUnits -= line.items;
        if (onBoard.volumes[i] <= 1e-6f) {
            onBoard.lines.RemoveAt(i);
            onBoard.volumes.RemoveAt(i);
            onBoard.compartmentPriorities.RemoveAt(i);
            onBoard.flags.RemoveAt(i);
            onBoard.bytes.RemoveAt(i);
        }
        return;
    }
}

void PutOn(CTruckOrderLines& onBoard, const COrderLine& line, float volume, bool merge)
{
    if (volume == 0)
        return;
    onBoard.PlaceLineInTanks(&line, merge, volume, line.compartmentPriority);
    onBoard.totalLength += static_cast<float>(line.length);
    onBoard.totalUnits += line.items;
}

// The test on the quantities alone: whether the order fits what the trip carries (free is
// what the first capacity has left).
bool QuickFit(const TVehicleLoadState& state, const TTripAdmission& trip, const CTrailer* trailer,
              const COrder& order, float& free)
{
    const float* capacity = state.capacities;
    const TOrderLinesHeader& header = order.lines.header;
    const float quantity = header.totalQuantity;
    const float second = header.totalVolume;
    free = capacity[0] - trip.carried[0];
    if (DeliveryFamily(order)) {
        const bool sweeper = trailer && trailer->sweeper != 0;
        return trip.carried[1] + second <= capacity[1] + kQuantitySlack &&
               (sweeper || quantity <= free + kQuantitySlack) &&
               quantity <= capacity[0] + kQuantitySlack;
    }
    bool quick = second <= capacity[1] + kQuantitySlack && quantity <= capacity[0] + kQuantitySlack;
    if (quick && trailer && trailer->inBulk &&
        (order.plan.kind == ORDER_COLLECTION_EXCLUSIVE ||
         order.plan.kind == ORDER_COLLECTION_LOOSE))
        quick = header.bulkVolume <= capacity[1] - state.onBoardLines.totalVolume + kQuantitySlack;
    return quick;
}

// Rounds down to a multiple of the rounding step (none below 2).
float RoundDown(float quantity, int step)
{
    return step > 1 ? std::floor(quantity / static_cast<float>(step)) * static_cast<float>(step)
                    : std::floor(quantity);
}

// The order's piece from firstLine on, takenOfFirst of that line's quantity left out, in the
// workspace's split-order list.
void MakeRemainderPiece(TEstructurasOptimizacionTrevantor& workspace, const COrder& order,
                        int firstLine, float takenOfFirst)
{
    CSmartPtrArray<COrder>& pieces = workspace.splitPieces;
    const int slot = order.plan.index;
    while (pieces.GetSize() <= slot)
        pieces.Add(nullptr);
    if (!pieces[slot])
        pieces[slot] = new COrder;
    COrder& piece = *pieces[slot];
    piece = order;
    piece.plan.assigned = 0;
    piece.plan.assignedPairRow = -1;
    piece.plan.assignedTrip = 0;
    piece.plan.assignedSubtrip = 0;
    piece.plan.partitionNumber = std::max(order.plan.partitionNumber + 1, 2);
    // The lines on board stay with the order; the piece keeps the rest.
    if (firstLine > 0)
        piece.lines.RemoveAt(0, firstLine);
    if (takenOfFirst > 0 && piece.lines.GetSize() > 0) {
        COrderLine& rest = *piece.lines[0];
        const float share = (rest.quantity - takenOfFirst) / rest.quantity;
        rest.quantity -= takenOfFirst;
        rest.volume *= share;
        rest.surface *= share;
        rest.items *= share;
        rest.partition = std::max(rest.partition + 1, 1);
    }
    TOrderLinesHeader& header = piece.lines.header;
    header.totalQuantity = header.totalVolume = header.totalSurface = 0;
    for (const COrderLine* line : piece.lines) {
        header.totalQuantity += line->quantity;
        header.totalVolume += line->volume;
        header.totalSurface += line->surface;
    }
}

// A splittable order that does not fit whole: its first lines, and part of the next, go on
// board as far as free quantity and compartments allow (room holds the free first and second
// quantities), and the rest becomes the order's piece in the workspace's split-order list. The
// loading's result, 0 when not even a piece fits (the lines on board are then as they were).
int SplitToFit(TCheckScope& scope, const COrder& order, CTrailerGen& tanks, const float (&room)[2],
               float& freeCapacity)
{
    const int32_t roundingStep = scope.problem.rules.splitRoundingStep;
    TVehicleDay& day = scope.day;
    CTruckOrderLines& onBoard = scope.trips.loadState.onBoardLines;
    const CTrailer& trailer = *tanks.trailer;
    const bool merge = trailer.mixBulk != 0;
    const float free = room[0];
    const float secondFree = room[1];
    float excess = 0;
    auto load = [&] {
        return LoadOrderInTanks(tanks, day.reducePercent, onBoard,
                                TrialLoading(scope.problem.rules), excess, freeCapacity);
    };

    // Whole lines go on board in their order while the vehicle holds them.
    float amounts[3] = {0, 0, 0};
    int result = TANKS_NO_FIT;
    int next = 0;
    for (; next < order.lines.GetSize(); ++next) {
        const COrderLine& line = *order.lines[next];
        if (amounts[0] + line.quantity > free + kQuantitySlack ||
            amounts[1] + line.volume > secondFree + kQuantitySlack)
            break;
        PutOn(onBoard, line, line.volume, merge);
        const int fits = load();
        if (fits == TANKS_NO_FIT) {
            TakeOff(onBoard, line, line.volume, merge);
            break;
        }
        result = fits;
        amounts[0] += line.quantity;
        amounts[1] += line.volume;
        amounts[2] += line.surface;
    }
    if (next == order.lines.GetSize()) {
        // Nothing needed splitting after all.
        return result;
    }

    // The first line left over may go on board in part: as much as the room left takes,
    // rounded down, with both parts at least the minimum piece. The compartments' room is
    // what the last loading that fitted left unused, without the overload margin.
    float part = 0;
    const COrderLine& line = *order.lines[next];
    if (line.quantity > 0) {
        if (next == 0)
            load();
        const float density = line.volume / line.quantity;
        const float margin = trailer.overloadedCapacity[1] - trailer.capacity[1];
        float fits = std::min(free - amounts[0], line.quantity);
        if (density > 0)
            fits = std::min(
                fits, std::min(freeCapacity - margin, secondFree - amounts[1]) / density + 0.1f);
        part = RoundDown(fits, roundingStep);
        if (line.quantity - part < kMinimumSplitPiece)
            part = RoundDown(line.quantity - kMinimumSplitPiece, roundingStep);
        if (part >= kMinimumSplitPiece && line.quantity - part >= kMinimumSplitPiece) {
            const float volume = line.volume * part / line.quantity;
            PutOn(onBoard, line, volume, merge);
            const int fits = load();
            if (fits == TANKS_NO_FIT) {
                TakeOff(onBoard, line, volume, merge);
                part = 0;
            } else {
                result = fits;
                amounts[0] += part;
                amounts[1] += volume;
                amounts[2] += line.surface * part / line.quantity;
            }
        } else {
            part = 0;
        }
    }
    if (result == TANKS_NO_FIT)
        return TANKS_NO_FIT;

    day.splitOrder = OrderIndexOf(scope, order);
    std::copy(std::begin(amounts), std::end(amounts), std::begin(day.splitAmounts));
    MakeRemainderPiece(scope.workspace, order, next, part);
    return result;
}
} // namespace

int FitsInVehicle(TCheckScope& scope, const COrder& order, float& freeCapacity)
{
    const TDecodeRules& rules = scope.problem.rules;
    TVehicleLoadState& state = scope.trips.loadState;
    const TTripAdmission& trip = scope.trip;
    freeCapacity = 0;
    // Orders of the trip's grouping travel together whatever they weigh.
    if (order.plan.grouping > 0 && order.plan.grouping == trip.groupingNumber)
        return 1;

    const CTrailer* trailer = PairAt(scope.pairRow).GetTrailer();
    const float* capacity = state.capacities;
    const TOrderLinesHeader& header = order.lines.header;
    const float quantity = header.totalQuantity;
    const bool delivery = DeliveryFamily(order);
    float free = 0;
    const bool quick = QuickFit(state, trip, trailer, order, free);
    // A piece is not split again: its slot in the split-order list is the order's.
    const bool splittable =
        ((rules.splitOrders && header.maySplit) || state.onBoardLines.maySplit) &&
        order.plan.index >= 0 && order.plan.index < ModelContext().orders.GetSize() &&
        ModelContext().orders[order.plan.index] == &order;
    if (!quick && !splittable)
        return 0;

    const bool compartments =
        rules.compartments && trailer && trailer->inBulk && trailer->tanks.GetSize() > 0;
    const bool platform = trailer && trailer->lowerDeckLength > 0;
    CTrailerGen* tanks =
        compartments || platform ? scope.workspace.TrailerStateOf(trailer) : nullptr;
    if (tanks) {
        // The order's lines go on board beside those already there; they come off again when
        // the load does not fit, so a refused order leaves the vehicle as it was.
        CTruckOrderLines& onBoard = state.onBoardLines;
        const bool merge = trailer->mixBulk != 0;
        if (quick) {
            onBoard.LoadOrderLinesIntoTanks(order.lines, merge);
            float excess = 0;
            const int result =
                platform ? FitsOnPlatformLevels(*tanks, trip.carried[0] + quantity, onBoard, 0)
                         : LoadOrderInTanks(*tanks, scope.day.reducePercent, onBoard,
                                            TrialLoading(rules), excess, freeCapacity);
            if (result != TANKS_NO_FIT)
                return result;
            onBoard.RemoveOrderLines(order.lines, merge);
        }
        if (!compartments || !splittable)
            return TANKS_NO_FIT;
        const float room[2] = {delivery ? free : capacity[0],
                               delivery ? capacity[1] - trip.carried[1] : capacity[1]};
        return SplitToFit(scope, order, *tanks, room, freeCapacity);
    }
    if (!quick)
        return 0;
    freeCapacity = free - quantity;
    return delivery ? quantity <= free + kQuantitySlack : quantity <= capacity[0];
}

bool FitsByQuantities(const TCheckScope& scope, const COrder& order)
{
    const TTripAdmission& trip = scope.trip;
    const CTruckTrips& trips = scope.trips;
    if (order.plan.grouping > 0 && order.plan.grouping == trip.groupingNumber)
        return true;
    float free = 0;
    if (!QuickFit(trips.loadState, trip, PairAt(scope.pairRow).GetTrailer(), order, free))
        return false;
    const float quantity = order.lines.header.totalQuantity;
    return DeliveryFamily(order) ? quantity <= free + kQuantitySlack
                                 : quantity <= trips.loadState.capacities[0];
}
