#pragma once

#include "containers/BoolTable.h"
#include "model/Resources.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TripChecks.h"

#include <cstdint>
#include <vector>

// A driver's day in 15-minute slots of a bit table (set = busy); slot 0 starts at minute -1440,
// the day before the planning day. Every query and mark clamps to the table.
namespace driver_slots {
inline constexpr int kSlotMinutes = 15;
inline constexpr int32_t kFirstSlotMinute = -1440;

// The slot of a minute, rounding down before the table's first minute.
inline int SlotOf(int32_t minute)
{
    const int32_t offset = minute - kFirstSlotMinute;
    return offset >= 0 ? offset / kSlotMinutes : -((-offset + kSlotMinutes - 1) / kSlotMinutes);
}
inline int32_t SlotStart(int slot)
{
    return slot * kSlotMinutes + kFirstSlotMinute;
}

// The first free slot at or after slot (below 0 counts as 0); the last slot when all later ones
// are busy; slot itself past the table.
int NextFreeSlot(const CBoolTable& slots, int slot);
// The first slot of the free run ending just before slot: the last busy slot below it plus 1,
// 0 when none is busy. A slot past the table counts as the last; a negative one is returned.
int FreeRunStart(const CBoolTable& slots, int slot);
// Whether a slot from first to last is busy.
bool AnyBusySlot(const CBoolTable& slots, int first, int last);
// Marks first..last busy, only inside the table.
void MarkBusy(CBoolTable& slots, int first, int last);

inline constexpr uint16_t kNoDayPair = 0xFFFF;
// The driver's record in the workspace's driver data; null for a driver outside it.
inline CDriverData* DataOf(CDriversData& drivers, const CDriver& driver)
{
    return driver.index >= 0 && driver.index < drivers.GetSize() ? drivers[driver.index] : nullptr;
}
// The day's entry of the driver's day list, the pair driving him that day; null outside it.
inline uint16_t* DayPairOf(CDriversData& drivers, const CDriver& driver, int32_t day)
{
    CDriverData* data = DataOf(drivers, driver);
    if (!data || day < 0 || day >= data->dayPairs.GetSize())
        return nullptr;
    return &data->dayPairs[day];
}
} // namespace driver_slots

// The drivers a sweeper vehicle carries on its current trip, for one vehicle.
struct TSweeperCrew
{
    // Driver indexes; a crew member leaving at a stop is negated, driver 0 then as -9999.
    std::vector<int32_t> members;
    std::size_t currentStop = 0; // where the crew of the current stop starts
    std::size_t cursor = 0;      // over the candidate drivers
    int32_t neededFrom = 0;      // the minute from which the crew is needed

    void Clear()
    {
        members.clear();
        currentStop = cursor = 0;
    }
    // The driver a member entry stands for.
    static int32_t DriverOf(int32_t entry)
    {
        return entry == -9999 ? 0 : (entry < 0 ? -entry : entry);
    }
};

class COrder;
class CTruckTrips;
class IDecodingSteps;
class TEstructurasOptimizacionTrevantor;

// The crew of the vehicle of trips, grown to its row when needed.
TSweeperCrew& CrewOf(TEstructurasOptimizacionTrevantor& workspace, const CTruckTrips& trips);
// Empty crews and the candidate drivers, when the plan has sweepers.
void ResetSweeperCrews(TEstructurasOptimizacionTrevantor& workspace);
// MarkDriverOccupancy when sweepers or days off planned by days are on, out of line.
void MarkOccupiedDriver(TCheckScope& scope, int32_t tripStart);
// After a served order or a trip's close: with sweepers the driver and the crew are busy
// from tripStart to the clock; planning by days with days off, the pair driving the driver
// on the clock's day is recorded. Inline up to the rules, off for most plans.
inline void MarkDriverOccupancy(TCheckScope& scope, int32_t tripStart)
{
    if (scope.problem.rules.MarksDriverOccupancy())
        MarkOccupiedDriver(scope, tripStart);
}
// A driver for the sweeper's crew from the candidates; -1 none.
int FindCrewDriver(TCheckScope& scope);

// The crew of a sweeper trip before an order: it may send the driver back to his own vehicle
// (scope's pair row follows), make the order open a trip (decision 1) and move the clock past
// busy slots. True when it placed a crew member.
bool SweeperCrewStep(TCheckScope& scope, IDecodingSteps& steps, const COrder& order, int homeRow,
                     int& decision, int decisionCode);
