/*
 * Gathers one solution's figures from a gene's workspace and the model's lists into plain
 * structures. ReadStatisticsTotals first copies the value and cost totals, then replaces the late
 * minutes, and finally walks the pairs' trips and the order list. The walking helpers mostly add
 * to their fields, so they need a freshly zeroed structure and must run once for each reading.
 */
#include "document/StatisticsTotals.h"

#include "KLV/GenEngine.h"
#include "KLV/Poblacion.h"
#include "document/PlanDecoding.h"
#include "document/PlanSnapshot.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "model/StopPoint.h"
#include "model/TruckTrips.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/TrevantorGen.h"

#include <mutex>
#include <vector>

namespace {

void ReadCostTotals(const TCostTotals& t, TStatisticsTotals& totals)
{
    totals.cost = t.Float(COST_MONEY);
    totals.costDeduction = t.Float(COST_OWN_RETURN_TRIPS);
    totals.km = t.Float(COST_KM);
    totals.quantity1 = t.Float(COST_QUANTITY1);
    totals.quantity2 = t.Float(COST_QUANTITY2);
    totals.customers = t.Int(COST_CUSTOMERS1);
    totals.workingMinutes = t.Int(COST_WORKING_MINUTES);
    totals.ratioMinutes = t.Int(COST_TIME_RATIO_WORK);
    totals.ratioDeduction = t.Int(COST_TIME_RATIO_CORRECTION);
    totals.extraWorkingMinutes = t.Int(COST_EXTRA_WORKING_MINUTES);
    totals.extraWorkingMinutes2 = t.Int(COST_EXTRA_WORKING_END);
    totals.extraDrivingMinutes = t.Int(COST_EXTRA_DRIVING_MINUTES);
    // Provisional: ReadStatisticsTotals overwrites it with the figure from ReadPlanTotals, so this
    // copy must run before that.
    totals.lateMinutes = t.Int(COST_MINUTES_OUT_OF_WINDOWS);
    totals.lateMinutes2 = t.Int(COST_GROUP_LATE_MINUTES);
    totals.budget = t.Float(COST_BUDGET_PREMIUM);
    totals.extraWorkAmount = t.Float(COST_EXTRA_WORKING_PENALTY);
    totals.extraDrivingAmount = t.Float(COST_EXTRA_DRIVING_PENALTY);
    totals.lateAmount = t.Float(COST_LATENESS_PENALTY);
    totals.asapAmount = t.Float(COST_ASAP_PENALTY);
    totals.equalisationAmount = t.Float(COST_EQUALISATION);
    totals.extraPenaltiesAmount = t.Float(COST_EXTRA_PENALTIES);
    totals.sameNode = t.Int(COST_SAME_NODE);
    totals.sameLocation = t.Int(COST_SAME_LOCATION);
    totals.samePostcode = t.Int(COST_SAME_POSTCODE);
}

// Whether the order is served by another resource, or on another day, than the pre-fixed one.
void CountMisses(const COrder& order, const CLorryDriver* pair, const CStopPoint& stop,
                 TStatisticsTotals& totals)
{
    const std::string& prefixed = order.Text(PREFIXED_RESOURCE);
    // The pre-fixed resource is compared with the trailer's plate. An order that has one but is
    // served by a pair without a trailer counts as a miss.
    const CTrailer* trailer = pair != nullptr ? pair->GetTrailer() : nullptr;
    if (!prefixed.empty() && (trailer == nullptr || trailer->plate != prefixed))
        ++totals.resourceMisses;
    // A negative offset means no day to compare. Start times are minutes and 1440 make a day, so a
    // start of 1500 falls on day 1: a match for offset 1, a miss for offset 0.
    const int day = order.plan.prefixedDayOffset;
    if (day >= 0 && stop.start != kUnsetTime && stop.start / 1440 != day)
        ++totals.dayMisses;
}

// The vehicles' own totals, the trips that serve orders and the orders' misses, each order
// counted at its first stop.
void ReadPairPlans(const CWorkspaceTrips& plan, TStatisticsTotals& totals)
{
    const COrders& orders = ModelContext().orders;
    const CLorriesDrivers& pairs = Resources().pairs;
    // Marks orders by their index in the list and is shared by all pairs, so an order split over
    // two vehicles is checked for misses only once.
    std::vector<char> seen(static_cast<std::size_t>(orders.GetSize()), 0);
    for (int row = 0; row < plan.GetPairCount(); ++row) {
        const CTruckTrips& trips = *plan.GetPairPlan(row);
        totals.emptyKm += trips.loadState.emptyKm;
        totals.fill1 += trips.totals.fillingPercent1;
        totals.fill2 += trips.totals.fillingPercent2;
        totals.drivingMinutes += trips.totals.drivingMinutes;
        totals.nights += trips.totals.numberOfNights;
        totals.nights2 += trips.totals.numberOfNightsOutHome;
        // The plan may hold more rows than the resource list; such a row has no pair, and
        // CountMisses accepts null.
        const CLorryDriver* pair = row < pairs.GetSize() ? pairs[row] : nullptr;
        for (int index = 0; index < trips.GetTripCount(); ++index) {
            bool serves = false;
            for (const CStopPoint& stop : trips.GetTrip(index)->stops) {
                // Split pieces lie beyond the order list: their order is counted by its own stop.
                if (stop.order < 0 || stop.order >= orders.GetSize())
                    continue;
                serves = true;
                // Limits only the miss count. If an order has stops in two trips, its misses are
                // counted at the first, yet both trips count as serving.
                char& met = seen[static_cast<std::size_t>(stop.order)];
                if (met == 0)
                    CountMisses(*orders[stop.order], pair, stop, totals);
                met = 1;
            }
            // A trip counts only if at least one stop belongs to an order of the list; trips
            // without such a stop add nothing.
            totals.trips += serves ? 1 : 0;
        }
    }
}

void ReadOrderList(const CWorkspaceTrips& plan, TStatisticsTotals& totals)
{
    const COrders& orders = ModelContext().orders;
    totals.orderCount = orders.GetSize();
    totals.pairCount = Resources().pairs.GetSize();
    for (int index = 0; index < orders.GetSize(); ++index) {
        const COrder& order = *orders[index];
        // Summed over the whole list, served or not, so that the plan's quantities can be compared
        // with the demand.
        totals.orderQuantity1 += order.lines.header.totalQuantity;
        totals.orderQuantity2 += order.lines.header.totalVolume;
        int row = -1;
        int counter = 0;
        // The plan is searched only for orders that may stay unserved. row and counter just
        // receive the position found; only the yes or no is used.
        if (order.plan.mayStayUnserved != 0 && plan.FindOrderStop(index, row, counter))
            ++totals.servedOptionalOrders;
    }
}

} // namespace

TStatisticsTotals ReadStatisticsTotals(const CTrevantorGen& gene)
{
    TStatisticsTotals totals;
    totals.value = gene.GetCoste();
    totals.penalties = gene.grossCost;
    totals.bonus = gene.bonus;
    const TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
    // Must precede the line that sets lateMinutes, or the cost total would replace the count of
    // every late stop.
    ReadCostTotals(workspace.costTotals, totals);
    // Every late stop, as the status bar and the batch count them; the groups' own stay apart.
    totals.lateMinutes = ReadPlanTotals(gene).lateMinutes;
    ReadPairPlans(workspace.trips, totals);
    totals.usedLorries = workspace.trips.CountUsedLorries();
    totals.scheduledOrders = workspace.trips.CountScheduledOrders();
    ReadOrderList(workspace.trips, totals);
    return totals;
}

TStatisticsEngineFacts ReadStatisticsEngineFacts(CTrevantorEngine& engine)
{
    TStatisticsEngineFacts facts;
    facts.threads = engine.GetThreadCount();
    facts.newPerGeneration = engine.GetNewPerGeneration();
    return facts;
}
