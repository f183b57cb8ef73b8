#pragma once

// What moves a vehicle's clock besides legs and windows, for the vehicle of a rule scope: days
// off of the customer and of the driver, breakfast and lunch, the plan's fixed start and
// cleaning.

#include "optimiser/TravelMinutes.h"
#include "optimiser/TripChecks.h"
#include "optimiser/VehicleDay.h"

#include <cstdint>

class CDateTable;
class COrder;
class IDecodingSteps;
struct TLocationData;

// The order's customer closed on the clock's day: the clock moves to its next open day at
// the order's first window; true when it moved.
bool CustomerDayOff(TCheckScope& scope, const COrder& order);
// The driver off on the clock's day: another driver of the lorry takes the day, else the
// vehicle sleeps until the driver's next working day; true when the day changed.
bool DriverDayOff(TCheckScope& scope, IDecodingSteps& steps);
// Whether the trip opened on a changed day loads again when the new-trip decision asks for it.
enum class EReload
{
    No,
    WhenAsked,
};
// Before an order is served, with planning by days: the day the customer and the rests
// allow. The result of the decoding's NextDayStart, with bit 1 set when the day changed. A
// changed day ends the trip and the order goes on in one opened the new morning.
int DayChangeForOrder(TCheckScope& scope, IDecodingSteps& steps, const COrder* order,
                      EReload reload = EReload::No);
// A break at the base: the open trip closes there and the order goes on in a new one.
// Returns the leg from there to place; the km beyond directKm go to kmOut when given,
// else they are charged.
TTravel RestartFromBase(TCheckScope& scope, IDecodingSteps& steps, const COrder* order,
                        const TLocationData& place, float directKm, float* kmOut);

// How TakeLunch is asked: forced takes it whatever the clock; place is where the way of the
// minutes leads (null: where the vehicle is); kmOut, when given, takes the km a lunch at the
// base adds instead of charging them; inWait when the minutes are a wait; order the order
// being served, if any.
struct TLunchRequest
{
    bool forced = false;
    const TLocationData* place = nullptr;
    float* kmOut = nullptr;
    bool inWait = false;
    const COrder* order = nullptr;
};
// Whether TakeLunch may do anything for the pair today: a breakfast or a lunch still to take.
inline bool MealLeft(const TProblemPair& pair, const TVehicleDay& day)
{
    return (pair.breakfast && !day.breakfastTaken) || (pair.lunch && !day.lunchTaken);
}
// Breakfast, then lunch on the way of minutes ahead (a leg, or a wait). 1 when the lunch was
// taken.
int TakeLunch(TCheckScope& scope, IDecodingSteps& steps, int& minutes,
              const TLunchRequest& request = {});
// Where to eat: 1 on the way to place, 2 at the truck's base; stayAwayCost is what eating
// away costs beyond the legs (0 always eats at the base).
int LunchPlaceChoice(int currentNode, const TLocationData& place, int vehicle, int32_t clock,
                     float stayAwayCost);
// The cleaning's cost and minutes; the last stop becomes the cleaning.
void ChargeCleaning(TCheckScope& scope);
// The plan's fixed start minute; the lunch counts as taken when the driver has one.
void SetClockAndStop(TCheckScope& scope, int32_t minute);

// The first minute of the first day from minute's on that the calendar leaves open.
int32_t NextOpenDay(const CDateTable& calendar, int32_t minute);
