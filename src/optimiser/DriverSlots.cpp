// Where every driver is, in 15-minute slots, and the drivers a sweeper vehicle carries to the
// vehicles they take over.

#include "optimiser/DriverSlots.h"

#include "model/ModelContext.h"
#include "optimiser/DecodingSteps.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/PairAccess.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TravelMinutes.h"
#include "optimiser/TripChecks.h"
#include "optimiser/VehicleDay.h"
#include "params/Parameters.h"

#include <algorithm>

using namespace pair_access;
using namespace driver_slots;

namespace driver_slots {
// With slots 3 to 5 busy, slot 4 gives 6. A slot beyond the table, or a table without columns,
// comes back unchanged, as nothing is marked there.
int NextFreeSlot(const CBoolTable& slots, int slot)
{
    const int count = slots.GetColumns();
    const int from = std::max(slot, 0);
    if (count == 0 || from >= count)
        return slot;
    for (int s = from; s < count; ++s)
        if (!slots.GetBit(s, 0))
            return s;
    // With every slot busy to the end the last one is returned although it is busy, so the result
    // alone does not prove a free slot.
    return count - 1;
}

// Walks back to the slot after the last busy one: with 0 to 5 busy, slot 9 gives 6. The slot asked
// about is not tested, so callers pass one they take as free.
int FreeRunStart(const CBoolTable& slots, int slot)
{
    const int count = slots.GetColumns();
    if (slot < 0 || count == 0)
        return slot;
    const int from = std::min(slot, count - 1);
    for (int s = from - 1; s >= 0; --s)
        if (slots.GetBit(s, 0))
            return s + 1;
    return 0;
}

// Both ends are included, and slots outside the table count as free.
bool AnyBusySlot(const CBoolTable& slots, int first, int last)
{
    const int count = slots.GetColumns();
    if (first >= count || last < 0)
        return false;
    for (int s = std::max(first, 0); s <= std::min(last, count - 1); ++s)
        if (slots.GetBit(s, 0))
            return true;
    return false;
}

// Both ends are included. The range is clipped to the table, and one that lies outside it or runs
// backwards marks nothing.
void MarkBusy(CBoolTable& slots, int first, int last)
{
    const int count = slots.GetColumns();
    const int from = std::max(first, 0);
    const int to = std::min(last, count - 1);
    if (count == 0 || from > to)
        return;
    slots.SetRange(from, to, 0);
}
} // namespace driver_slots

namespace {
// A crew member who leaves is stored with his index negated. Index 0 has no negative, so it needs
// this value, and members have to be read through TSweeperCrew::DriverOf.
constexpr int32_t kLeavingDriverZero = -9999;

bool IsPlatform(const CTrailer* trailer)
{
    return trailer && trailer->lowerDeckLength > 0;
}

bool IsSweeperTrailer(const CTrailer* trailer)
{
    return trailer && trailer->sweeper != 0;
}

int SlotBaseNodeOf(int row)
{
    const CTruck* truck = PairAt(row).GetTruck();
    return truck ? truck->base.nodeIndex : -1;
}
} // namespace

TSweeperCrew& CrewOf(TEstructurasOptimizacionTrevantor& workspace, const CTruckTrips& trips)
{
    return workspace.RunOf(trips).crew.Edit();
}

void ResetSweeperCrews(TEstructurasOptimizacionTrevantor& workspace)
{
    // A run that holds no crew is skipped instead of being given an empty one.
    for (TVehicleRun& run : workspace.vehicleRuns)
        if (TSweeperCrew* crew = run.crew.Held())
            crew->Clear();
    // The cursor of each crew is a position in this list, so the list is rebuilt together with the
    // crews. Drivers of sweepers and drivers without a valid pair are left out.
    workspace.crewCandidates.clear();
    const CDrivers& drivers = Resources().drivers;
    for (int i = 0; i < drivers.GetSize(); ++i) {
        const int row = drivers[i]->pairRow;
        if (row >= 0 && row < Resources().pairs.GetSize() &&
            !IsSweeperTrailer(PairAt(row).GetTrailer()))
            workspace.crewCandidates.push_back(i);
    }
}

void MarkOccupiedDriver(TCheckScope& scope, int32_t tripStart)
{
    const CTruckTrips& trips = scope.trips;
    const TDecodeRules& rules = scope.problem.rules;
    const bool byDays = rules.multiDay && rules.daysOff;
    const bool sweepers = rules.sweepers != ESweepers::None;
    const CDriver* driver = DriverOf(trips, scope.pairRow);
    if (!driver)
        return;
    CDriversData& drivers = scope.workspace.drivers;
    const int32_t clock = trips.loadState.currentTime;
    if (sweepers) {
        // These marks are what FindCrewDriver and the waiting in SweeperCrewStep read to keep a
        // driver from being in two places.
        if (CDriverData* data = DataOf(drivers, *driver))
            MarkBusy(data->slots, SlotOf(tripStart), SlotOf(clock));
        // The crew rides along, so each member is busy for the same slots as the driver, those
        // marked as leaving included.
        for (const int32_t member : CrewOf(scope.workspace, trips).members) {
            const int32_t index = TSweeperCrew::DriverOf(member);
            if (index < drivers.GetSize())
                MarkBusy(drivers[index]->slots, SlotOf(tripStart), SlotOf(clock));
        }
        return;
    }
    // The first vehicle recorded for the driver's day stays; later ones do not replace it. The day
    // is that of the clock, not of the trip's start.
    if (byDays)
        if (uint16_t* entry = DayPairOf(drivers, *driver, DayOf(clock));
            entry && *entry == kNoDayPair)
            *entry = static_cast<uint16_t>(scope.pairRow);
}

int FindCrewDriver(TCheckScope& scope)
{
    CTruckTrips& trips = scope.trips;
    const int vehicle = scope.pairRow;
    const CDriver* driver = DriverOf(trips, vehicle);
    if (!driver)
        return -1;
    TEstructurasOptimizacionTrevantor& workspace = scope.workspace;
    CDriversData& drivers = workspace.drivers;
    TSweeperCrew& crew = CrewOf(workspace, trips);
    const int32_t own = driver->index;
    // Links the two drivers in both directions; the SameGroup rule below uses the link to keep a
    // crew driver with the same sweeper driver.
    auto record = [&](int32_t crewDriver) {
        if (CDriverData* data = DataOf(drivers, *driver))
            data->value = crewDriver;
        if (crewDriver >= 0 && crewDriver < drivers.GetSize())
            drivers[crewDriver]->value = own;
    };
    // When the current stop's member is the sweeper's own driver, he is the answer and no
    // candidate is used up.
    if (crew.currentStop < crew.members.size() &&
        TSweeperCrew::DriverOf(crew.members[crew.currentStop]) == own) {
        record(own);
        return own;
    }

    // A candidate must be free from the start of the trip, not just from the moment he is needed,
    // because he travels in the sweeper all that time.
    const int firstSlot = SlotOf(Slot(trips, VEHICLE_TRIP_START));
    const int lastSlot = SlotOf(crew.neededFrom);
    const int sweeperBase = SlotBaseNodeOf(vehicle);
    // The cursor lives in the crew, so the next search goes on after the candidates already passed
    // over instead of starting again.
    for (; crew.cursor < workspace.crewCandidates.size(); ++crew.cursor) {
        const int32_t candidate = workspace.crewCandidates[crew.cursor];
        if (candidate >= drivers.GetSize())
            continue;
        const bool inCrew =
            std::any_of(crew.members.begin(), crew.members.end(), [&](int32_t member) {
                return TSweeperCrew::DriverOf(member) == candidate;
            });
        const CDriverData& data = *drivers[candidate];
        if (inCrew || AnyBusySlot(data.slots, firstSlot, lastSlot))
            continue;
        // Under SameGroup a candidate is free to join when he has no link yet, marked by -1, or is
        // already linked to this driver.
        if (scope.problem.rules.sweepers == ESweepers::SameGroup && data.value != -1 &&
            data.value != own)
            continue;
        const int candidateRow = Resources().drivers[candidate]->pairRow;
        if (candidateRow < 0 || SlotBaseNodeOf(candidateRow) != sweeperBase)
            continue;
        crew.members.push_back(candidate);
        record(candidate);
        // Returning skips the loop's own step, so the cursor is moved here; otherwise the next
        // search would begin at the driver just taken.
        ++crew.cursor;
        return candidate;
    }
    return -1;
}

// True when a crew driver was found for the order. On the way it may change the vehicle, the clock
// and the decision, so the caller must read all three again.
bool SweeperCrewStep(TCheckScope& scope, IDecodingSteps& steps, const COrder& order, int homeRow,
                     int& decision, int decisionCode)
{
    const EDeliveryProblem deliveryProblem = scope.problem.rules.deliveryProblem;
    CTruckTrips& trips = scope.trips;
    // A reference on purpose: taking the driver's own vehicle also changes the scope that the
    // later steps and the caller use.
    int& vehicle = scope.pairRow;
    TSweeperCrew& crew = CrewOf(scope.workspace, trips);
    const TPlanningProblem& problem = scope.problem;
    const int lastIndex = Slot(trips, VEHICLE_LAST_ORDER);
    const bool lastDelivery = lastIndex >= 0 &&
                              static_cast<std::size_t>(lastIndex) < problem.orders.size() &&
                              problem.Order(lastIndex).delivery;
    const bool delivery = PictureOf(scope, order).delivery;
    // A collection after a delivery, in separate trips or mixed loads, keeps the crew and moves
    // the current stop past its last member. In other cases a decision of 1 empties the crew.
    auto restart = [&] {
        if ((deliveryProblem == EDeliveryProblem::SeparateTrips ||
             deliveryProblem == EDeliveryProblem::MixedLoads) &&
            !delivery && lastDelivery)
            crew.currentStop = crew.members.size();
        else if (decision == 1)
            crew.Clear();
    };
    const CDriver* driver = DriverOf(trips, vehicle);
    const int ownRow = driver && driver->pairRow >= 0 ? driver->pairRow : homeRow;
    auto takeOwnVehicle = [&] {
        if (vehicle == ownRow)
            return;
        // The vehicle must be started before the scope's row changes, and not at all when the
        // driver is already in it.
        steps.StartVehicle(trips, ownRow);
        vehicle = ownRow;
    };

    restart();
    const bool hasReturn = order.lines.header.hasReturnOrder != 0;
    // A sweeper that is no platform does not take an order with a return; the driver goes on in
    // his own vehicle.
    if (IsSweeperTrailer(PairAt(vehicle).GetTrailer()) &&
        !IsPlatform(PairAt(vehicle).GetTrailer()) && hasReturn)
        takeOwnVehicle();
    // Read after the possible change above, so that the choices below are about the vehicle now in
    // use.
    const CTrailer* trailer = PairAt(vehicle).GetTrailer();
    const bool sweeper = IsSweeperTrailer(trailer);
    const bool platform = IsPlatform(trailer);

    bool found = false;
    if ((!platform && !hasReturn) || decisionCode == 2 || decisionCode == 3) {
        if (!sweeper) {
            crew.Clear();
        } else {
            bool gaveUp = false;
            // A failed search sets the decision to 1, restarts the crew and tries once more. A
            // platform whose pair the order does not reject stops after the first try and goes on
            // without a crew driver, keeping its vehicle.
            for (int attempt = 0; attempt < 2 && !found && !gaveUp; ++attempt) {
                crew.neededFrom = trips.loadState.currentTime;
                found = FindCrewDriver(scope) >= 0;
                if (found)
                    break;
                decision = 1;
                restart();
                gaveUp =
                    platform && attempt == 0 && !PairRejected(OrderIndexOf(scope, order), vehicle);
            }
            if (!found && !gaveUp) {
                takeOwnVehicle();
                // The own vehicle is the last resort: it is taken even if the order rejects it, at
                // the price of a broken rule.
                if (PairRejected(OrderIndexOf(scope, order), ownRow))
                    scope.workspace.costTotals.AddFloat(COST_BROKEN_RULES, 1.0f);
            }
        }
    } else if (!crew.members.empty()) {
        // Marks one member as leaving: the last one while the current stop is 0, otherwise the one
        // at the current stop, held within the crew. A member already marked stays as he is.
        const std::size_t at = crew.currentStop == 0
                                   ? crew.members.size() - 1
                                   : std::min(crew.currentStop, crew.members.size() - 1);
        int32_t& member = crew.members[at];
        if (member == 0)
            member = kLeavingDriverZero;
        else if (member > 0)
            member = -member;
    }

    // The driver cannot be here while busy elsewhere: wait for his next free time.
    const CDriver* now = DriverOf(trips, vehicle);
    CDriversData& drivers = scope.workspace.drivers;
    CDriverData* data = now ? DataOf(drivers, *now) : nullptr;
    if (!data || data->slots.GetColumns() == 0)
        return found;
    int32_t& clock = trips.loadState.currentTime;
    const int node = PictureOf(scope, order).node;
    const int travel = GetTravelMinutes(scope.problem.rules, Slot(trips, VEHICLE_NODE), node, clock,
                                        SpeedRatioOf(vehicle))
                           .minutes;
    const int arrival = SlotOf(clock + travel);
    // At the node served last there is no way to drive, so the driver's busy slots do not delay
    // the order.
    const bool visitedLast = node >= 0 && scope.day.lastServedNode == node;
    if (!visitedLast && AnyBusySlot(data->slots, SlotOf(clock), arrival)) {
        // The search starts after the arrival slot and then goes back to the start of that free
        // run: with slots up to 41 busy and an arrival in 42, slot 43 is free and the run begins
        // at 42.
        const int32_t free =
            SlotStart(FreeRunStart(data->slots, NextFreeSlot(data->slots, arrival + 1)));
        // The free run may begin before the clock, which must not go backwards.
        if (free >= clock)
            clock = free;
    }
    // The sweeper also waits for the member who joined last, as he has to be on board.
    if (sweeper && !crew.members.empty()) {
        const int32_t last = TSweeperCrew::DriverOf(crew.members.back());
        if (last < drivers.GetSize()) {
            const CBoolTable& slots = drivers[last]->slots;
            const int32_t free = SlotStart(NextFreeSlot(slots, SlotOf(clock)));
            // The clock moves only for a wait of at least one whole slot; a free slot that starts
            // sooner leaves it where it is.
            if (free >= clock + kSlotMinutes)
                clock = free;
        }
    }
    return found;
}
