// The end of a trip: the way home and the nights it leaves behind.

#include "optimiser/PairAccess.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TrevantorGen.h"
#include "params/Parameters.h"

using namespace pair_access;

void CTrevantorGen::DriveHome(CTruckTrips& trips, int vehicle, const TTripClose& how)
{
    const TDecodeRules& rules = PlanningProblem().rules;
    if (!rules.returnToBase || trips.loadState.numberOfCustomers == 0)
        return;
    const CLorryDriver& pair = PairAt(vehicle);
    const CTruck* truck = pair.GetTruck();
    static const TLocationData nowhere;
    const TLocationData* base = truck ? &truck->base : &nowhere;
    if (truck && how.toEndBase && truck->endBase.nodeIndex >= 0)
        base = &truck->endBase;
    TCheckScope scope = RuleScope(trips, vehicle);
    CGeneSteps steps = Steps();
    const auto [minutes, km] = ::TravelTo(scope, steps, *base, {.noRules = how.noRules});
    if (evaluationMode == 0) {
        CStopPoint& stop = *trips.GetLastTrip()->GetLastStopPoint();
        stop.type = stop.createdType = STOP_DEPOT;
    }
    AccountEmptyLeg(trips, vehicle, km);
    const CTrailer* trailer = pair.GetTrailer();
    if (trailer && trailer->publicTransportWhenEmpty &&
        !(pair.fictitious && !rules.fictitiousKmOnce)) {
        // The driver comes back by public transport: dearer, and the way takes its time again.
        const float cost = km * KmCostOf(vehicle) * 10.0f;
        Workspace().costTotals.AddFloat(COST_MONEY, cost);
        trips.totals.vehicleCost += cost;
        trips.loadState.currentTime += minutes;
    }
}

void CTrevantorGen::CountNightsOut(CTruckTrips& trips)
{
    TVehicleDay& day = Day(trips);
    if (day.previousNightOut && day.sleptOut)
        Workspace().costTotals.AddFloat(COST_EXTRA_PENALTIES,
                                        PlanningProblem().rules.tooManyNightsOutPenalty);
    day.previousNightOut = day.sleptOut;
    day.sleptOut = 0;
}
