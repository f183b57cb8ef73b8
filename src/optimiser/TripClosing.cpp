/*
 * Charges what a closing trip adds after its last service: the empty leg home and a penalty for
 * consecutive nights away. Both functions work on the totals and vehicle state reached through the
 * scope, and neither remembers having run, so a repeated call can charge again. The way home is
 * travelled first, because its minutes and kilometres price the later steps.
 */
#include "optimiser/TripClosing.h"

#include "optimiser/DecodingSteps.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/PairAccess.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/Travel.h"
#include "optimiser/TripChecks.h"
#include "optimiser/VehicleDay.h"

using namespace pair_access;

void DriveHome(TCheckScope& scope, IDecodingSteps& steps, const TTripClose& how)
{
    const TDecodeRules& rules = scope.problem.rules;
    CTruckTrips& trips = scope.trips;
    if (!rules.returnToBase || trips.loadState.numberOfCustomers == 0)
        return;
    const int vehicle = scope.pairRow;
    const TProblemPair& pair = scope.problem.Pair(vehicle);
    // The sites keep the truck's own bases: the way home is timed to those very places.
    static const TLocationData nowhere;
    const TLocationData* base = &nowhere;
    // Without an end node the truck goes to its ordinary base, even with toEndBase.
    if (pair.hasTruck)
        base = scope.problem
                   .Site(how.toEndBase && pair.endNode >= 0 ? pair.endBaseSite : pair.baseSite)
                   .location;
    const auto [minutes, km] = TravelTo(scope, steps, *base, {.noRules = how.noRules});
    if (scope.detail) {
        CStopPoint& stop = *trips.GetLastTrip()->GetLastStopPoint();
        stop.type = stop.createdType = STOP_DEPOT;
    }
    steps.AccountEmptyLeg(trips, vehicle, km);
    // A fictitious pair pays this only while fictitiousKmOnce is set.
    if (pair.publicTransportWhenEmpty && !(pair.fictitious && !rules.fictitiousKmOnce)) {
        // The driver comes back by public transport: dearer, and the way takes its time again.
        const float cost = km * KmCostOf(vehicle) * 10.0f;
        scope.workspace.costTotals.AddFloat(COST_MONEY, cost);
        trips.totals.vehicleCost += cost;
        trips.loadState.currentTime += minutes;
    }
}

void CountNightsOut(TCheckScope& scope)
{
    TVehicleDay& day = scope.day;
    // Three closes in a row with sleptOut set are penalised twice, at the second and third; a
    // close without it ends the run.
    if (day.previousNightOut && day.sleptOut)
        scope.workspace.costTotals.AddFloat(COST_EXTRA_PENALTIES,
                                            scope.problem.rules.tooManyNightsOutPenalty);
    day.previousNightOut = day.sleptOut;
    day.sleptOut = 0;
}
