#pragma once

#include "KLV/Utils.h"
#include "model/TimeWindow.h"

#include <cstdint>
#include <limits>

class COrder;
struct TProblemOrder;

inline constexpr int32_t kMinutesPerDay = 1440;

// The day of a minute from the planning day's 00:00, rounding down before it. The unset time
// (a time not computed yet, as for orders imported since the engine was built) is no day.
inline int32_t DayOf(int32_t minute)
{
    if (minute == kUnsetTime)
        return UnsetDay;
    // Floor division that negates nothing, so every minute has its day.
    return minute >= 0 ? minute / kMinutesPerDay : (minute + 1) / kMinutesPerDay - 1;
}

// What a vehicle's day and journey have used so far in an evaluation, beside its load state:
// the driving rules, the nights and the scoring read it. One per home pair row, reset at the
// start of every evaluation.
struct TVehicleDay
{
    static constexpr int32_t kUnbounded = std::numeric_limits<int32_t>::max();

    int32_t dayOffset = 0;          // days after the planning day the driver works on
    int32_t parkedNode = -1;        // where the vehicle waits while the driver walks; -1 none
    int32_t drivingMinutes = 0;     // today's, against the driver's driving limit
    int32_t workingMinutes = 0;     //
    int32_t drivingSinceRest = 0;   // since the last full rest
    int32_t restTaken = 0;          // towards the next full rest
    int32_t departureMinute = 0;    //
    int32_t earliestDeparture = 0;  //
    int32_t departureSlack = 0;     // minutes the departure may still move; -1 frozen
    int32_t withinTripSlack = 0;    //
    int32_t mayDelayDeparture = 0;  //
    int32_t mayDelayWithinTrip = 0; //
    int32_t servedInDay = 0;        //
    int32_t lunchTaken = 0;         //
    int32_t previousNightOut = 0;   // the night before the last trip's close was out too
    int32_t sleptOut = 0;           // the last night was charged away from home
    int32_t nights = 0;             //
    int32_t nightsOutOfHome = 0;    //
    int32_t lateMinutes = 0;        //
    int32_t tripCustomers = 0;      // customers of the current trip
    int32_t lastStopKind = -1;      // the order kind served last; -1 none
    uint32_t flags = 0;             // the vehicle's problem bits (stop flag values)
    // The last served customer's place in the planning problem; -1 none yet.
    int32_t lastServed = -1;
    int32_t lastServedNode = -1;      //
    int32_t distinctSpecialCodes = 0; //
    float tonneKm = 0;                // loading site to customer and back, times the volume
    int32_t dayStart = kUnsetTime;    // the start of the day's first trip; kUnsetTime none yet
    int32_t breakMinutes = 0;         // the day's compulsory rests
    float kmAtDayStart = 0;           // the vehicle's km when the day began
    int32_t breakfastTaken = 0;       // once per vehicle and evaluation, whatever the day
    int32_t lunchStop = 0;            // the lunch was placed as a stop
    int32_t breakStart = kUnsetTime;  // the lunch break taken today; kUnsetTime none
    int32_t breakEnd = kUnsetTime;    //
    int32_t restInCut = 0;            // rest counted in the cut of a wait
    int32_t dayClosed = 0;            // the final close costed this vehicle's day
    int32_t freshTrip = 1;            // the last trip is counted and has served nobody yet
    int32_t firstServiceMinute = 0;   // moves with the departure's delays
    int32_t loadingStart = 0;         //
    int32_t dockShift = 0;            // minutes a fixed loading time gave the current visit
    float waitingPenalty = 0;         // waits at the start the driver is paid for; reported
    int32_t tripsOpened = 0;          // in either evaluation mode
    int32_t dayEndedFor = -1;         // the order the last day end left for the next day; -1 none
    // What the last service added to the same-node, same-postcode and same-location counts,
    // taken back when that service breaks its relation.
    int32_t closenessEarned[3] = {0, 0, 0};
    // The minute the home pair's available days end.
    int32_t availableUntil = kUnbounded;
    // The segment a warehouse visit or the trip's close ends.
    float segmentDelivered = 0;           // first quantity
    float segmentCollected = 0;           //
    float segmentStartKm = 0;             // the trip km when the segment began
    float segmentStartTonneKm = 0;        //
    float collectedFromKm = 0;            // the trip km at the segment's first collection
    float firstLegKm = 0;                 // the trip's first leg
    float kmAtLastService = 0;            // the trip km when the last order was reached
    float segmentFare = 0;                //
    int32_t fareCharged = 0;              // the segment's fare is charged
    const COrder* lastDelivery = nullptr; // the segment's
    const TProblemOrder* lastDeliveryPicture = nullptr; // its order's picture
    // Warehouse visits.
    const COrder* pendingCollection = nullptr; // collected, not unloaded yet
    // The clock when a collection to be unloaded the same day was served; kUnsetTime none.
    int32_t sameDayStart = kUnsetTime;
    int32_t currentSite = -1; // the problem's site of the warehouse visited last; -1 none
    int32_t visits = 0;
    int32_t returnFare = 0;          // the segment returns on a fare of its own
    int32_t justLoaded = 0;          //
    int32_t compartmentLoadings = 0; // loadings of the compartments made
    int32_t idleMinutes = 0;         // a fictitious vehicle's, between trips
    float reducePercent = 0;         // the loading warehouse's capacity reduction
    int32_t leadRuleBroken = 0;      // a load fitted only without the lead compartment
    // The order the capacity check split (-1 none) and the quantity, volume and surface of the
    // part that went on board; its stop serves that part only.
    int32_t splitOrder = -1;
    float splitAmounts[3] = {0, 0, 0};

    // A new working day from clock: nothing driven or rested yet; with mayDelay the departure
    // and the stops may move later without bound.
    void Begin(int32_t clock, bool mayDelay)
    {
        drivingMinutes = drivingSinceRest = restTaken = servedInDay = 0;
        if (mayDelay) {
            mayDelayDeparture = mayDelayWithinTrip = 1;
            departureSlack = withinTripSlack = kUnbounded;
        }
        departureMinute = earliestDeparture = firstServiceMinute = loadingStart = clock;
        lunchTaken = lunchStop = 0;
        breakMinutes = restInCut = dockShift = 0;
        breakStart = breakEnd = kUnsetTime;
    }
};
