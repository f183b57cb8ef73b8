/*
 * Runs whole gene evaluations over plans of one to three orders, plus one of random orders, and
 * compares the cost totals, counters and stops with values worked out by hand. A test adds a pair
 * and its orders, calls Finish, puts the orders behind the pair with SetBlock, then evaluates:
 * mode 1 gives the cost alone, mode 0 also the detail of trips and stops. Orders, resources, user
 * parameters and the model context are reached through global accessors, so cases that build a new
 * plan in a loop begin with Clear. User parameters changed after Finish are followed by
 * RebuildPlanningProblem before the next evaluation.
 */
#include "OptimiserFixture.h"
#include "optimiser/TrevantorGen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {
// Reads the total the latest Evaluate left in the gene's workspace, so it must be called before
// another evaluation replaces the numbers. Counters kept as integers are read with Int instead.
float Total(const CTrevantorGen& gene, int total)
{
    return gene.Workspace().costTotals.Float(total);
}
} // namespace

class ServeTest : public ::testing::Test
{
  protected:
    // GoogleTest builds a new ServeTest, and with it a new fixture, for every TEST_F. Cases looped
    // inside one test share this one.
    COptimiserFixture fixture;
};

TEST_F(ServeTest, LatenessIsChargedByPriority)
{
    struct Case
    {
        int priority;
        int windowEnd; // the day starts at 480, the leg arrives at 530
        float expectPenalty;
    };
    // Arriving at 530 for a window closing at 500 is 30 minutes late, 60 at the rate of 2 a
    // minute. Priority 0 pays that once and priority 2 three times. Arriving in the very minute of
    // closing, 530, costs nothing.
    const Case cases[] = {{2, 500, 3 * 60.0f}, {0, 500, 60.0f}, {2, 530, 0.0f}};
    for (const Case& c : cases) {
        // Joins both inputs into one number so that a failure names its case: 2500, 500 or 2530.
        SCOPED_TRACE(c.priority * 1000 + c.windowEnd);
        fixture.Clear();
        COptimiserFixture::SetLinearPenaltyRows(1, 2.0f);
        const int row = fixture.AddPair();
        // The legs are 3-4-5 triangles: (30, 40) lies 50 km out, and a vehicle leaving at 480 gets
        // there at 530, a minute for each km.
        const int order = fixture.AddOrder(30, 40, row);
        OrderAt(order).plan.priority = c.priority;
        OrderAt(order).customer.location.openingHours.InsertWindow(0, c.windowEnd);
        fixture.Finish();
        CTrevantorGen gene;
        fixture.SetBlock(gene, row, {order});
        gene.Evaluate(1);
        EXPECT_FLOAT_EQ(Total(gene, COST_LATENESS_PENALTY), c.expectPenalty);
    }
}

TEST_F(ServeTest, OrdersOfOneSpecialCodeAddRisingPenalties)
{
    const int row = fixture.AddPair();
    std::vector<int> orders;
    // Code 1 stands between orders of code 0 to show that the count of a code goes on after
    // another code: the last order is charged as the third of code 0, not as a first one.
    for (int code : {0, 0, 1, 0}) {
        // The size is read before the new order is appended, so the orders lie at 1, 2, 3 and 4 km
        // on one line.
        orders.push_back(fixture.AddOrder(static_cast<double>(orders.size() + 1), 0, row));
        OrderAt(orders.back()).plan.specialCodeIndex = code;
    }
    fixture.Finish();
    UserParameters().SameSpecialCodeFactor = 10;
    RebuildPlanningProblem();
    CTrevantorGen gene;
    fixture.SetBlock(gene, row, orders);
    gene.Evaluate(1);
    // Code 0: 1, 2, 3 times the factor; code 1: once.
    EXPECT_FLOAT_EQ(Total(gene, COST_EXTRA_PENALTIES), (1 + 2 + 1 + 3) * 10.0f);
    EXPECT_EQ(gene.Day(gene.Workspace().Trips(row)).distinctSpecialCodes, 2);
}

TEST_F(ServeTest, ConsecutiveOrdersAtOnePlaceCountOneCustomer)
{
    struct Case
    {
        const char* name;
        int oneOrderOneCustomer;
        bool sameId;
        int expectCustomers;
    };
    // Both orders share coordinates, node and name in every case. Two orders make one customer
    // when their location ids are equal and UnPedidoUnCliente is 0; either a different id or the
    // switch makes them two.
    const Case cases[] = {
        {"one customer", 0, true, 1},
        {"each order counts", 1, true, 2},
        {"another location", 0, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.Clear();
        const int row = fixture.AddPair();
        const int first = fixture.AddOrder(3, 4, row);
        const int second = fixture.AddOrder(3, 4, row);
        TLocationData& a = OrderAt(first).customer.location;
        TLocationData& b = OrderAt(second).customer.location;
        // With the node shared, the third case differs from the first in the location id alone.
        b.nodeIndex = a.nodeIndex;
        a.id = "L1";
        b.id = c.sameId ? "L1" : "L2";
        a.name = b.name = "SHOP";
        fixture.Finish();
        UserParameters().UnPedidoUnCliente = c.oneOrderOneCustomer;
        RebuildPlanningProblem();
        CTrevantorGen gene;
        fixture.SetBlock(gene, row, {first, second});
        gene.Evaluate(1);
        EXPECT_EQ(gene.Workspace().costTotals.Int(COST_CUSTOMERS1), c.expectCustomers);
    }
}

TEST_F(ServeTest, ClosePointsLowerTheCostOfStopsAtOnePlace)
{
    const int row = fixture.AddPair();
    const int first = fixture.AddOrder(3, 4, row);
    const int second = fixture.AddOrder(3, 4, row);
    OrderAt(second).customer.location.nodeIndex = OrderAt(first).customer.location.nodeIndex;
    fixture.Finish();
    UserParameters().SameNodeFactor = 5;
    RebuildPlanningProblem();
    CTrevantorGen gene;
    fixture.SetBlock(gene, row, {first, second});
    std::vector<float> costs;
    // The gene keeps its items through the loop, so one SetBlock serves the three evaluations; the
    // rebuild brings in each new factor.
    for (int factor : {0, 1, 2}) {
        UserParameters().ClosePointsFactor = factor;
        RebuildPlanningProblem();
        costs.push_back(gene.Evaluate(1));
    }
    // Counts the second stop, made at the node of the first. The total is that of the last
    // evaluation, with factor 2, so the factor does not multiply the counter itself.
    EXPECT_EQ(gene.Workspace().costTotals.Int(COST_SAME_NODE), 1);
    // Differences are compared because the km and whatever else the evaluations share cancel out.
    // One stop at the same node times SameNodeFactor 5 lowers the cost by 5 for every step of
    // ClosePointsFactor.
    EXPECT_FLOAT_EQ(costs[0] - costs[1], 5.0f);
    EXPECT_FLOAT_EQ(costs[1] - costs[2], 5.0f);
}

TEST_F(ServeTest, ServiceEndingAfterClosingIsLateWithLateExit)
{
    for (int lateExit : {0, 1}) {
        SCOPED_TRACE(lateExit);
        fixture.Clear();
        COptimiserFixture::SetLinearPenaltyRows(1, 1.0f);
        const int row = fixture.AddPair();
        const int order = fixture.AddOrder(30, 40, row); // arrives at 530
        // Service runs from 530 to 555, 15 minutes past the closing at 540. Judged by arrival the
        // order is on time with 10 minutes to spare; judged by its end it is 15 minutes late,
        // which costs 15 at a rate of 1.
        OrderAt(order).customer.location.serviceMinutes = 25;
        OrderAt(order).customer.location.openingHours.InsertWindow(0, 540);
        fixture.Finish();
        UserParameters().LateTimeAtCustomerExit = lateExit;
        UserParameters().PuedeRetrasarSalida = 1;
        RebuildPlanningProblem();
        CTrevantorGen gene;
        fixture.SetBlock(gene, row, {order});
        gene.Evaluate(1);
        const TVehicleDay& day = gene.Day(gene.Workspace().Trips(row));
        EXPECT_FLOAT_EQ(Total(gene, COST_LATENESS_PENALTY), lateExit ? 15.0f : 0.0f);
        EXPECT_EQ(day.lateMinutes, lateExit ? 15 : 0);
        // On time, the earlier stops may still move by the 10 minutes the window has left.
        EXPECT_EQ(day.departureSlack, lateExit ? -1 : 10);
    }
}

TEST_F(ServeTest, RoundTripDeliveryReturnsToWhereItLoaded)
{
    const int row = fixture.AddPair();
    const int order = fixture.AddOrder(30, 40, row);
    OrderAt(order).plan.roundTrip = 1;
    fixture.Finish();
    CTrevantorGen gene;
    fixture.SetBlock(gene, row, {order});
    const float cost = gene.Evaluate(0);
    const CTrip& trip = *gene.Workspace().Trips(row).GetTrip(0);
    std::vector<int> types;
    for (const CStopPoint& stop : trip.stops)
        types.push_back(stop.type);
    EXPECT_EQ(types, (std::vector<int>{STOP_DEPOT, STOP_DELIVERY, STOP_RETURN, STOP_DEPOT}));
    // The order has no service minutes set, and the way back is the same 50 km, so the return
    // begins 50 minutes after the delivery ends.
    EXPECT_EQ(trip.stops[2].start, trip.stops[1].end + 50);
    // The return is a stop of its own but adds no customer.
    EXPECT_EQ(gene.Workspace().costTotals.Int(COST_CUSTOMERS1), 1);
    // 50 km out and 50 km back. The closing depot stop adds nothing, because the return already
    // ended where the vehicle loaded.
    EXPECT_FLOAT_EQ(cost, 100.0f);
}

TEST_F(ServeTest, KmWeightsAloneCostTheMatrixKmOfEveryLeg)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        fixture.BuildRandom(40, seed);
        std::vector<unsigned short> items;
        // Item numbers below PairCount are pairs and the following ones are orders. A gene's
        // orders belong to the pair they come after, so this sequence puts all 40 behind the last
        // pair.
        for (int i = 0; i < fixture.PairCount() + 40; ++i)
            items.push_back(static_cast<unsigned short>(i));
        CTrevantorGen gene;
        gene.SetItems(items.data(), static_cast<int>(items.size()));
        const float costOnly = gene.Evaluate(1);
        // The detail evaluation comes last because the stops summed below are read from its trips.
        const float detail = gene.Evaluate(0);
        double km = 0;
        for (int row = 0; row < fixture.PairCount(); ++row) {
            CTruckTrips& trips = gene.Workspace().Trips(row);
            for (int t = 0; t < trips.GetTripCount(); ++t)
                for (const CStopPoint& stop : trips.GetTrip(t)->stops)
                    km += stop.km;
        }
        EXPECT_FLOAT_EQ(costOnly, detail);
        // The km are added in double while the cost is a float, so the tolerance is relative: for
        // a route of 2000 km the two may differ by 2.
        EXPECT_NEAR(detail, km, 1e-3 * km);
    }
}

// An order that may stay unserved is not served when the vehicle reaches its place after it
// closed and the next day is past the order's last day; with a later last day it is.
TEST_F(ServeTest, AnOrderPastItsDateRangeIsNotServed)
{
    struct Case
    {
        const char* name;
        double toDayOffset; // days after the planning date
        int expectedCustomers;
    };
    // The vehicle arrives at 490 on day 0, after the place closed at 100, so the next chance is
    // day 1. That is past a last day of offset 0 and within one of offset 1.
    const Case cases[] = {{"last day the plan's", 0, 0}, {"last day the next", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.Clear();
        const int row = fixture.AddPair();
        const int order = fixture.AddOrder(10, 0, row);
        COrder& o = OrderAt(order);
        o.plan.mayStayUnserved = 1;
        o.customer.location.openingHours.InsertWindow(0, 100);
        fixture.Finish();
        // Both dates are built on the same base, so what counts is their distance in days, which
        // is toDayOffset.
        ModelContext().planningDate = trv::OleDate(46000.0);
        o.plan.toDay = trv::OleDate(46000.0 + c.toDayOffset);
        CTrevantorGen gene;
        fixture.SetBlock(gene, row, {order});
        gene.Evaluate(1);
        EXPECT_EQ(gene.Workspace().Trips(row).loadState.numberOfCustomers, c.expectedCustomers);
    }
}

// Over several days, a service that does not fit in its customer's opening hours may go on
// when they open the next day.
TEST_F(ServeTest, AServiceRunsOnToTheNextDaysWindow)
{
    struct Case
    {
        const char* name;
        int continueNextDay;
        int windowEnd; // opens at 500; the vehicle arrives at 530 and serves 60 minutes
        int expectEnd;
    };
    // Service from 530 takes 60 minutes and would end at 590. With closing at 560, 30 minutes are
    // done and 30 remain for the next opening at 500 + 1440 = 1940, so it ends at 1970, which is
    // 590 plus the 1380 minutes closed.
    const Case cases[] = {
        {"fits in the window", 1, 700, 590},
        {"runs on the next morning", 1, 560, 590 + (500 + 1440 - 560)},
        {"ends late without the switch", 0, 560, 590},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.Clear();
        const int row = fixture.AddPair();
        const int order = fixture.AddOrder(30, 40, row);
        OrderAt(order).customer.location.serviceMinutes = 60;
        OrderAt(order).customer.location.openingHours.InsertWindow(500, c.windowEnd);
        fixture.Finish();
        // Stays on in all the cases, so that they differ only in ContinueWorkingNextDay and the
        // window's end.
        UserParameters().SchedulingTime = 1;
        UserParameters().ContinueWorkingNextDay = c.continueNextDay;
        RebuildPlanningProblem();
        CTrevantorGen gene;
        fixture.SetBlock(gene, row, {order});
        const float costOnly = gene.Evaluate(1);
        EXPECT_FLOAT_EQ(gene.Evaluate(0), costOnly);
        const CTrip& trip = *gene.Workspace().Trips(row).GetTrip(0);
        // Stops the test here if the delivery is absent, since the checks below index stops[1].
        ASSERT_GE(trip.stops.size(), 2u);
        EXPECT_EQ(trip.stops[1].type, STOP_DELIVERY);
        EXPECT_EQ(trip.stops[1].start, 530);
        EXPECT_EQ(trip.stops[1].end, c.expectEnd);
    }
}

// An order bigger than what the trailer takes of the second or third quantity breaks a rule;
// a capacity the fleet leaves at 0 takes anything.
TEST_F(ServeTest, AnOrderBeyondTheSecondCapacitiesBreaksARule)
{
    struct Case
    {
        const char* name;
        float capacity2;
        float capacity3;
        float volume;
        float surface;
        float expectBroken;
    };
    // Volume is held against the second capacity and surface against the third. The last case
    // exceeds both and still expects 1: the order breaks the rule once, however many quantities
    // are over.
    const Case cases[] = {
        {"capacities not given", 0, 0, 50, 50, 0},
        {"volume beyond", 40, 0, 50, 0, 1},
        {"volume within", 60, 0, 50, 0, 0},
        {"third quantity beyond", 0, 10, 0, 20, 1},
        {"both beyond count once", 40, 10, 50, 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.Clear();
        const int row = fixture.AddPair();
        const int order = fixture.AddOrder(3, 4, row);
        // The totals are written straight to the header; the order gets no lines in this test.
        OrderAt(order).lines.header.totalVolume = c.volume;
        OrderAt(order).lines.header.totalSurface = c.surface;
        // Before the problem is built: the capacities are the problem's from then on.
        CTrailer& trailer = *Resources().pairs[row]->GetTrailer();
        // Index 1 is the second quantity and index 2 the third. The first capacity keeps the
        // fixture's value.
        trailer.capacity[1] = c.capacity2;
        trailer.capacity[2] = c.capacity3;
        fixture.Finish();
        CTrevantorGen gene;
        fixture.SetBlock(gene, row, {order});
        const float costOnly = gene.Evaluate(1);
        EXPECT_FLOAT_EQ(Total(gene, COST_BROKEN_RULES), c.expectBroken);
        EXPECT_FLOAT_EQ(gene.Evaluate(0), costOnly);
    }
}

// An order that opens a trip and is then not served (it reaches its place past its last day)
// leaves that trip to the next order or uncounted: the vehicle counts the trips it served in,
// as many as its detail evaluation lists.
TEST_F(ServeTest, ATripOpenedForAnUnservedOrderIsNotCounted)
{
    struct Case
    {
        const char* name;
        std::vector<int> sequence; // 0 and 2 are served, 1 is not
        int expectTrips;
    };
    // In the last case order 1 opens a second trip and is not served, and order 2 then takes that
    // trip over, so two trips count instead of three.
    const Case cases[] = {
        {"served, then not", {0, 1}, 1},
        {"not served, then served", {1, 0}, 1},
        {"not served alone", {1}, 0},
        {"served, not, served", {0, 1, 2}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.Clear();
        const int row = fixture.AddPair();
        // A braced list is evaluated from left to right, so orders[0], orders[1] and orders[2] lie
        // at 10, 20 and 30 km, and the numbers in a sequence index them.
        const int orders[] = {fixture.AddOrder(10, 0, row), fixture.AddOrder(20, 0, row),
                              fixture.AddOrder(30, 0, row)};
        COrder& late = OrderAt(orders[1]);
        late.plan.mayStayUnserved = 1;
        late.customer.location.openingHours.InsertWindow(0, 100);
        fixture.Finish();
        ModelContext().planningDate = trv::OleDate(46000.0);
        late.plan.toDay = trv::OleDate(46000.0);
        // Every order a trip of its own.
        UserParameters().PointToPoint = 1;
        RebuildPlanningProblem();
        std::vector<int> block;
        for (int k : c.sequence)
            block.push_back(orders[k]);
        CTrevantorGen gene;
        fixture.SetBlock(gene, row, block);
        for (int mode : {1, 0}) {
            SCOPED_TRACE(mode);
            gene.Evaluate(mode);
            const CTruckTrips& trips = gene.Workspace().Trips(row);
            EXPECT_EQ(trips.loadState.numberOfTrips, c.expectTrips);
            if (mode == 0) {
                // With nothing served the vehicle counts 0 trips, yet the detail still lists one,
                // hence the lower bound of 1.
                EXPECT_EQ(trips.GetTripCount(), std::max(c.expectTrips, 1));
            }
        }
    }
}

// Past the days its pair is available, an order that may stay unserved is not served; one
// that must be served still is.
TEST_F(ServeTest, AnOrderPastItsPairsLastDayMayStayUnserved)
{
    struct Case
    {
        const char* name;
        int availableDays;
        int mayStayUnserved;
        int expectCustomers;
    };
    // The first service starts at 490 and ends at 1490, past midnight at 1440, so the second order
    // falls on day 1. A pair available for one day has day 0 alone.
    const Case cases[] = {
        {"second order on day 1, one day available", 1, 1, 1},
        {"two days available", 2, 1, 2},
        {"the order must be served", 1, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.Clear();
        const int row = fixture.AddPair();
        const int first = fixture.AddOrder(10, 0, row);
        const int second = fixture.AddOrder(20, 0, row);
        // A long first service ends on the next day.
        OrderAt(first).customer.location.serviceMinutes = 1000;
        OrderAt(second).plan.mayStayUnserved = c.mayStayUnserved;
        fixture.Finish();
        Resources().pairs[row]->availableDays = c.availableDays;
        RebuildPlanningProblem();
        CTrevantorGen gene;
        fixture.SetBlock(gene, row, {first, second});
        // The same gene is evaluated in both modes, which must agree on who is served.
        for (int mode : {1, 0}) {
            SCOPED_TRACE(mode);
            gene.Evaluate(mode);
            EXPECT_EQ(gene.Workspace().Trips(row).loadState.numberOfCustomers, c.expectCustomers);
        }
        const std::vector<int>& unassigned = OptimiserPlanState().unassignedOrders;
        // The unserved order has to be listed exactly once, although the gene was evaluated twice.
        EXPECT_EQ(std::count(unassigned.begin(), unassigned.end(), second),
                  c.expectCustomers == 1 ? 1 : 0);
    }
}

// The preferred requirements a pair misses for a served order (the vehicle's and the driver's
// weights) are taken from the same-vehicle premium, in both modes; they cost only through the
// premium's factor.
TEST_F(ServeTest, MissedPreferredRequirementsLowerTheSameVehiclePremium)
{
    struct Case
    {
        const char* name;
        int orderValue; // what the order asks of both requirements
        float factor;
        float expectPremium;
    };
    // The total holds the plain weights, -(5 + 3) = -8, and not -16: the factor of 2 does not
    // multiply it. A factor of 0 leaves the total at 0.
    const Case cases[] = {
        {"both missed", 1, 2.0f, -(5.0f + 3.0f)},
        {"nothing asked", 0, 2.0f, 0.0f},
        {"the premium not weighed", 1, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.Clear();
        CListaCondicionantes& definitions = ModelContext().requirementDefinitions;
        for (const int weight : {5, 3}) {
            CCondicionante& definition = *definitions.NewElement();
            definition.type = REQ_TYPE_BOOL;
            definition.weight = weight;
            // Marks the requirement of weight 3 as the driver's and leaves that of weight 5 to the
            // vehicle, so the expected sum covers both kinds.
            definition.driver = weight == 3;
        }
        const int row = fixture.AddPair();
        const int order = fixture.AddOrder(10, 0, row);
        // The pair and the order each need a value for both definitions made above; index i means
        // the same requirement on either side.
        Resources().pairs[row]->requirements.Init(2);
        OrderAt(order).requirements.Init(2);
        for (int i = 0; i < 2; ++i) {
            // The pair offers 0 for both requirements, so an order asking 1 misses both and an
            // order asking 0 misses none.
            Resources().pairs[row]->requirements.SetValue(i, 0);
            OrderAt(order).requirements.SetValue(i, c.orderValue);
        }
        fixture.Finish();
        fixture.LocateAll();
        ModelContext().rejectionModel.InitRejections(1, 1, 0, true, false, false);
        UserParameters().PremioPorMismoVehiculoFactor = c.factor;
        RebuildPlanningProblem();
        CTrevantorGen gene;
        fixture.SetBlock(gene, row, {order});
        for (int mode : {1, 0}) {
            SCOPED_TRACE(mode);
            gene.Evaluate(mode);
            // Missing a preferred requirement costs premium but does not keep the order from being
            // served.
            EXPECT_EQ(gene.Workspace().Trips(row).loadState.numberOfCustomers, 1);
            EXPECT_FLOAT_EQ(Total(gene, COST_SAME_VEHICLE_PREMIUM), c.expectPremium);
        }
    }
}
