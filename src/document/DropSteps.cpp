/*
 * Decides whether a dragged order may be dropped and turns the drop point into new order fixes.
 * AssignOrders walks the trips up to the target and its TDropWalk goes to ApplyDrop, which pins
 * the orders walked, asks PlaceDrop for the slot, makes room there and writes the dropped order
 * last. Trips and positions in a fix count from 1, trip and stop indexes from 0.
 */
#include "document/DropSteps.h"

#include "KLV/CriticalSection.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "platform/UserPrompt.h"

namespace drop_steps {

// 200 ms make 2,000,000 ticks: a drop at exactly that age is accepted, and a clock set back counts
// as too early.
bool DropTooEarly(std::int64_t dragStartTicks, std::int64_t nowTicks)
{
    // Ticks of 100 ns: 10'000 to the millisecond.
    return (nowTicks - dragStartTicks) < 200 * 10'000;
}

DropEffect TrucksDragOverEffect(int rowData, int pairCount, std::uint32_t rejectionMask, bool ctrl)
{
    // Tested before the range check: this row lies one past the last pair, and the rejection mask
    // does not apply to it.
    if (rowData == pairCount)
        return ctrl ? DropEffect::Copy : DropEffect::Move;
    if (rowData < 0 || rowData > pairCount)
        return DropEffect::None;
    if (ctrl)
        return DropEffect::Copy;
    // A move tolerates kAssignedElsewhere alone; any other rejection bit blocks it.
    return (rejectionMask & ~kAssignedElsewhere) == 0 ? DropEffect::Move : DropEffect::None;
}

bool DropRefusedForStepLock(const char* name)
{
    // A lock held by another thread does not refuse the drop.
    if (!trv::GetCurrentStepEngine() || !trv::GetStepCriticalSection().HeldByCurrentThread())
        return false;
    WriteTrace(__FILE__, __LINE__, name, 1, false, "%s",
               "Drop refused: this thread holds the step lock");
    return true;
}

DropRefusal CheckDropOrder(bool served, bool loaded, const std::string& assignedTruck,
                           const std::string& assignedTrailer, const std::string& truck,
                           const std::string& trailer, bool compareTrailer)
{
    if (served)
        return DropRefusal::Served;
    // A loaded order can still move within its own truck; the trailer counts only with
    // compareTrailer.
    if (loaded && (assignedTruck != truck || (compareTrailer && assignedTrailer != trailer)))
        return DropRefusal::LoadedElsewhere;
    return DropRefusal::None;
}

bool TellDropRefusal(DropRefusal refusal, const std::string& assignedTruck)
{
    if (refusal == DropRefusal::Served) {
        trv::GetUserPrompt().ShowMessage("NotPossibleToAssignRealServedOrder",
                                         Translate("NotPossibleToAssignRealServedOrder"),
                                         trv::MessageKind::Information);
        return true;
    }
    if (refusal == DropRefusal::LoadedElsewhere) {
        trv::GetUserPrompt().ShowMessage(
            "NotPossibleToAssignRealLoadedOrder",
            TranslateFormat("NotPossibleToAssignRealLoadedOrder", assignedTruck),
            trv::MessageKind::Information);
        return true;
    }
    return false;
}

namespace {

bool IsOrderStop(int kind)
{
    return kind == 4 || kind == 5 || kind == 14 || kind == 15;
}

} // namespace

// Counts stops of every kind across all trips, so the result is on the same scale as the target of
// AssignOrders; -1 when no stop of kind 4 or 5 carries the order.
int CalculaPosicionReal(const std::vector<TTrip>& trips, int order)
{
    int before = 0;
    for (const TTrip& trip : trips)
        for (const TStop& stop : trip) {
            if ((stop.kind == 4 || stop.kind == 5) && stop.order == order)
                return before;
            ++before;
        }
    return -1;
}

TDropWalk AssignOrders(const std::vector<TTrip>& trips, int target)
{
    TDropWalk walk;
    int counted = 0;
    int lastTrip = -1, lastStop = -1;
    // The last stop is found first, as empty trips may follow it; a target past the end, or a
    // negative one, falls on it.
    for (int t = 0; t < static_cast<int>(trips.size()); ++t)
        for (int s = 0; s < static_cast<int>(trips[t].size()); ++s) {
            lastTrip = t;
            lastStop = s;
        }
    if (lastTrip < 0)
        return walk;
    for (int t = 0; t < static_cast<int>(trips.size()); ++t) {
        int position = 0;
        for (int s = 0; s < static_cast<int>(trips[t].size()); ++s) {
            const TStop& stop = trips[t][s];
            const bool last = t == lastTrip && s == lastStop;
            if (IsOrderStop(stop.kind) && stop.order >= 0) {
                ++position;
                // A served stop takes up a position but gets no fix.
                if (stop.realTimeServed) {
                    walk.servedMet = true;
                    walk.servedTrip = stop.assignedTrip;
                    walk.recalculate = true;
                } else {
                    walk.fixes.push_back(TFix{stop.order, t + 1, position});
                }
            }
            if (counted == target || last) {
                walk.trip = t + 1;
                walk.position = position;
                walk.tripIndex = t;
                walk.stopIndex = s;
                walk.targetKind = stop.kind;
                return walk;
            }
            ++counted;
        }
    }
    return walk;
}

TDropPlace PlaceDrop(const TDropWalk& walk)
{
    TDropPlace place{walk.trip, walk.position, false};
    // Position 0 marks a trip opened by the drop; ApplyDrop stores it as 1.
    if (walk.stopIndex == 0 || walk.targetKind == kLoadStop || walk.targetKind == kUnloadStop) {
        place.opensTrip = true;
        place.position = 0;
    } else if (walk.targetKind == kDepotStop) {
        place.trip = walk.trip + 1;
    }
    return place;
}

// The given trip shifts too: opening trip 2 turns trips 1, 2, 3 into 1, 3, 4 and leaves 2 free.
void DesplazaViajes(std::vector<TOrderFix>& fixes, int pair, int trip)
{
    for (TOrderFix& fix : fixes)
        if (fix.pair == pair && fix.trip >= trip)
            ++fix.trip;
}

void DesplazaSubViajes(std::vector<TOrderFix>& fixes, int pair, int tripIndex, int position)
{
    for (TOrderFix& fix : fixes)
        if (fix.pair == pair && fix.trip == tripIndex + 1 && fix.subtrip >= position)
            ++fix.subtrip;
}

TDropPlace ApplyDrop(std::vector<TOrderFix>& fixes, int order, int pair, const TDropWalk& walk)
{
    const auto valid = [&fixes](int index) {
        return index >= 0 && index < static_cast<int>(fixes.size());
    };
    // Pinned before the shifts below, so that the walked orders are renumbered with the rest.
    for (const TFix& fix : walk.fixes)
        if (valid(fix.order))
            fixes[fix.order] = TOrderFix{pair, fix.trip, fix.position};
    TDropPlace place = PlaceDrop(walk);
    if (place.opensTrip)
        DesplazaViajes(fixes, pair, place.trip);
    if (!valid(order))
        return place;
    const TOrderFix before = fixes[order];
    // With orders at 1, 2, 3 and a drop at position 2, the last two move to 3 and 4 and the
    // dropped order takes 2. An order already in that place shifts nothing.
    if (before.pair != pair || before.trip != place.trip || before.subtrip != place.position)
        DesplazaSubViajes(fixes, pair, place.trip - 1, place.position);
    const int trip = walk.servedMet ? walk.servedTrip : place.trip;
    fixes[order] = TOrderFix{pair, trip, place.position == 0 ? 1 : place.position};
    return place;
}

} // namespace drop_steps
