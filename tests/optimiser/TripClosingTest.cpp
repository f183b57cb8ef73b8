/*
 * Checks how a vehicle's day is closed: the empty way home, nights slept out, the unload of a last
 * collection and its lateness. The tests build a small plan, call Finish, set the global user
 * parameters and then call RebuildPlanningProblem before a gene is used. Costs and km are read
 * from the gene's workspace once the gene has been evaluated. Stops are examined only after
 * Evaluate(0), whose cost must equal that of the Evaluate(1) run before it. The nights test
 * evaluates nothing and calls its rule directly on a loaded workspace.
 */
#include "OptimiserFixture.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TrevantorGen.h"

#include <gtest/gtest.h>

#include <vector>

// The order lies at (3, 4), so each leg is 5 km: 5 out plus 5 home gives 10, and a vehicle that
// stays out drives 5. For a fictitious pair the km total and the money keep both legs; only the
// vehicle's own emptyKm drops to 0, unless its empty km are counted.
TEST(TripClosingTest, TheWayHomeIsDrivenEmpty)
{
    struct Case
    {
        const char* name;
        int returnToBase;
        int fictitious;
        int countFictitiousKm;
        float expectKm;      // the km total
        float expectEmptyKm; // the vehicle's
        float expectMoney;   // at 1 per km
    };
    // One order 5 km from the depot.
    const Case cases[] = {
        {"home and back", 1, 0, 0, 10.0f, 5.0f, 10.0f},
        {"vehicles stay out", 0, 0, 0, 5.0f, 0.0f, 5.0f},
        {"fictitious: the way home is taken back", 1, 1, 0, 10.0f, 0.0f, 10.0f},
        {"fictitious with its empty km counted", 1, 1, 1, 10.0f, 5.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptimiserFixture fixture;
        const int row = fixture.AddPair();
        const int order = fixture.AddOrder(3, 4, row);
        fixture.Finish();
        // The pair is changed after Finish but before RebuildPlanningProblem, so its values are in
        // place when the planning problem is built.
        CLorryDriver& pair = *Resources().pairs[row];
        pair.fictitious = c.fictitious;
        pair.GetTruck()->kmCost = 1.0f;
        UserParameters().FactorPrimerDesplazamiento = 1.0f;
        UserParameters().ResourcesReturnToBase = c.returnToBase;
        UserParameters().ContarKmEnVacioDeVirtual = c.countFictitiousKm;
        RebuildPlanningProblem();

        CTrevantorGen gene;
        // The vehicle's block is written by hand: the pair's row first, then the item of the order
        // it serves. The cast is needed because a braced list refuses to narrow a non-constant
        // int.
        const unsigned short items[] = {static_cast<unsigned short>(row), fixture.OrderItem(order)};
        gene.SetItems(items, 2);
        gene.Evaluate(1);
        const TCostTotals& totals = gene.Workspace().costTotals;
        EXPECT_FLOAT_EQ(totals.Float(COST_KM), c.expectKm);
        EXPECT_FLOAT_EQ(gene.Workspace().Trips(row).loadState.emptyKm, c.expectEmptyKm);
        EXPECT_FLOAT_EQ(totals.Float(COST_MONEY), c.expectMoney);
    }
}

TEST(TripClosingTest, SecondNightOutInARowIsPenalised)
{
    COptimiserFixture fixture;
    const int row = fixture.AddPair();
    fixture.Finish();
    UserParameters().TwoMuchNigthsOutPenalty = 7.0f;
    RebuildPlanningProblem();
    CTrevantorGen gene;
    // No Evaluate runs here, so the plan state is loaded by hand before the trips and the day are
    // fetched.
    gene.Workspace().LoadPlanState(1);
    CTruckTrips& trips = gene.Workspace().Trips(row);
    TVehicleDay& day = gene.Day(trips);
    TCheckScope scope = gene.RuleScope(trips, row);
    // Running totals, not charges per night: the first night out is free, the second in a row adds
    // 7, and the third is not slept out, so the total stays at 7.
    const float penalties[] = {0.0f, 7.0f, 7.0f};
    for (int night = 0; night < 3; ++night) {
        day.sleptOut = night < 2 ? 1 : 0;
        CountNightsOut(scope);
        EXPECT_FLOAT_EQ(gene.Workspace().costTotals.Float(COST_EXTRA_PENALTIES), penalties[night])
            << "night " << night;
    }
}

// The depot is at the origin, the collection's warehouse 30 km north and its customer 80 km
// north; orders unload at their own warehouse and vehicles return to their base.
TEST(TripClosingTest, TheLastCollectionIsUnloadedBeforeTheWayHome)
{
    struct Case
    {
        const char* name;
        int avoidLastUnload;
        bool warehouse;
        int roundTrip;
        std::vector<int> expectTypes;
        float expectKm;
        int closes = -1; // the end of the customer's one window; -1 none
    };
    const Case cases[] = {
        {"at its warehouse",
         0,
         true,
         0,
         {STOP_DEPOT, STOP_COLLECTION, STOP_UNLOAD, STOP_DEPOT},
         160},
        {"kept on board when last unloads are avoided",
         1,
         true,
         0,
         {STOP_DEPOT, STOP_COLLECTION, STOP_DEPOT},
         160},
        {"at the base without a warehouse",
         0,
         false,
         0,
         {STOP_DEPOT, STOP_COLLECTION, STOP_UNLOAD, STOP_DEPOT},
         160},
        {"back at its customer after a round trip's unload",
         0,
         true,
         1,
         {STOP_DEPOT, STOP_COLLECTION, STOP_UNLOAD, STOP_RETURN, STOP_DEPOT},
         260},
        // Back long after the customer closed: the way back waits for no window.
        {"a round trip's return waits for nothing",
         0,
         true,
         1,
         {STOP_DEPOT, STOP_COLLECTION, STOP_UNLOAD, STOP_RETURN, STOP_DEPOT},
         260,
         600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptimiserFixture fixture;
        const int row = fixture.AddPair();
        // The warehouse lies on the straight line between customer and depot, so unloading there
        // adds no km: 80 out, 50 back to the warehouse and 30 home make 160, the same as 80 + 80
        // without the stop. A round trip drives 80 + 50 + 50 + 80 = 260.
        const int warehouseNode = fixture.distances.AddNode(0, 30);
        const int order = fixture.AddOrder(0, 80, row);
        COrder& collection = OrderAt(order);
        collection.plan.kind = ORDER_COLLECTION;
        collection.plan.roundTrip = c.roundTrip;
        // With a window of 0 to 600 the first visit, 80 minutes after a start at 480, is in time
        // at 560. The return comes after the service and two legs of 50 minutes, well past 600.
        if (c.closes >= 0)
            collection.customer.location.openingHours.InsertWindow(0, c.closes);
        if (c.warehouse)
            collection.wareHouse.Edit().location.nodeIndex = warehouseNode;
        fixture.Finish();
        UserParameters().LoadingProblem = 2;
        UserParameters().ResourcesReturnToBase = 1;
        UserParameters().EvitarDescargasUltimoViaje = c.avoidLastUnload;
        RebuildPlanningProblem();
        CTrevantorGen gene;
        fixture.SetBlock(gene, row, {order});
        // Both modes run on the same gene, so the comparison also fails if the second run kept
        // costs from the first.
        const float costOnly = gene.Evaluate(1);
        EXPECT_FLOAT_EQ(gene.Evaluate(0), costOnly);
        CTruckTrips& trips = gene.Workspace().Trips(row);
        ASSERT_EQ(trips.GetTripCount(), 1);
        std::vector<int> types = StopTypes(*trips.GetTrip(0));
        // Compulsory rests on the way are the driving rules' business.
        std::erase(types, STOP_DRIVING_REST);
        EXPECT_EQ(types, c.expectTypes);
        const std::vector<CStopPoint>& stops = trips.GetTrip(0)->stops;
        // Starting at 1 keeps stops[i - 1] in range. The return must begin exactly one 50-minute
        // drive after the unload ends; a larger gap would mean the vehicle had waited for a
        // window.
        for (std::size_t i = 1; i < stops.size(); ++i) {
            if (stops[i].type == STOP_RETURN) {
                EXPECT_EQ(stops[i].start, stops[i - 1].end + 50);
            }
        }
        EXPECT_FLOAT_EQ(gene.Workspace().costTotals.Float(COST_KM), c.expectKm);
        // A collection that is kept on board must remain recorded as pending on the vehicle's day,
        // while one that was unloaded must leave nothing pending.
        EXPECT_EQ(gene.Day(trips).pendingCollection == nullptr, c.avoidLastUnload == 0);
    }
}

// A collection to be unloaded the day it was collected is late by the minutes from its
// service to an unload after midnight.
TEST(TripClosingTest, ASameDayCollectionUnloadedNextDayIsLate)
{
    struct Case
    {
        int sameDay;
        int windowStart; // the customer's; its service lasts 10 minutes, the unload is 50 away
        float expectPenalty;
    };
    // With the window at 1420 the service ends at 1430 and the unload starts at 1480, past
    // midnight at 1440: 50 minutes at a rate of 2 give 100. With 1300 the unload starts at 1360,
    // still on the same day. The last case crosses midnight too, but without the same-day demand
    // it costs nothing.
    const Case cases[] = {{1, 1300, 0}, {1, 1420, 2 * 50}, {0, 1420, 0}};
    for (const Case& c : cases) {
        // Packs both inputs into one number for the failure message: 11420 is the same-day case
        // with the window at 1420.
        SCOPED_TRACE(c.sameDay * 10000 + c.windowStart);
        COptimiserFixture fixture;
        COptimiserFixture::SetLinearPenaltyRows(1, 2.0f);
        const int row = fixture.AddPair();
        const int warehouseNode = fixture.distances.AddNode(0, 30);
        const int order = fixture.AddOrder(0, 80, row);
        COrder& collection = OrderAt(order);
        collection.plan.kind = ORDER_COLLECTION;
        collection.plan.loadUnloadSameDay = c.sameDay;
        collection.wareHouse.Edit().location.nodeIndex = warehouseNode;
        collection.customer.location.openingHours.InsertWindow(c.windowStart, c.windowStart + 10);
        fixture.Finish();
        UserParameters().LoadingProblem = 2;
        RebuildPlanningProblem();
        CTrevantorGen gene;
        fixture.SetBlock(gene, row, {order});
        const float costOnly = gene.Evaluate(1);
        EXPECT_FLOAT_EQ(gene.Workspace().costTotals.Float(COST_LATENESS_PENALTY), c.expectPenalty);
        EXPECT_FLOAT_EQ(gene.Evaluate(0), costOnly);
        const CTrip& trip = *gene.Workspace().Trips(row).GetTrip(0);
        // The unload is at index 2 only while depot and collection are the sole stops before it,
        // so its type is asserted before its flag is read.
        const CStopPoint& unload = trip.stops[2];
        ASSERT_EQ(unload.type, STOP_UNLOAD);
        EXPECT_EQ((unload.validFlags & STOP_LATE) != 0, c.expectPenalty > 0);
    }
}
