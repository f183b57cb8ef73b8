/*
 * Checks what closing a trip segment adds to the cost totals: charges for poor efficiency, low
 * fill and collected load, with the same-location bonus and fixed fares checked through whole
 * evaluations. Prepare evaluates a plan of one pair and one order so that the workspace is filled;
 * a test then sets parameters, rebuilds the planning problem, overwrites the day's counters and
 * closes the segment by hand. Totals accumulate, so these tests compare them before and after the
 * close.
 */
#include "OptimiserFixture.h"
#include "optimiser/TrevantorGen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

class SegmentTest : public ::testing::Test
{
  protected:
    // One pair with a trailer of that capacity and one order of that quantity, evaluated once
    // so the workspace is ready for a segment of its own.
    CTruckTrips& Prepare(float capacity, float quantity)
    {
        // Prepare runs once per case, so the pair and order of the previous case must go first.
        fixture.Clear();
        row = fixture.AddPair();
        Resources().pairs[row]->lorry->trailer->capacity[0] = capacity;
        order = fixture.AddOrder(30, 40, row, quantity);
        fixture.Finish();
        // The workspace is sized for the fleet it is made with.
        owned = std::make_unique<CTrevantorGen>();
        fixture.SetBlock(gene(), row, {order});
        gene().Evaluate(1);
        // The reference points into the workspace of the current gene. The next Prepare replaces
        // that gene, so a reference must not outlive its case.
        return gene().Workspace().Trips(row);
    }

    // Valid only after Prepare, which creates the object this dereferences.
    CTrevantorGen& gene() const { return *owned; }
    // Applies the closing rule directly, without driving a route, so the counters a test has just
    // written are the ones charged.
    void CloseSegment(CTruckTrips& trips) const
    {
        TCheckScope scope = gene().RuleScope(trips, row);
        CloseTripSegment(scope, nullptr);
    }
    // A running total that already holds what the first evaluation charged; only differences
    // between two readings are meaningful.
    float Extra() const { return gene().Workspace().costTotals.Float(COST_EXTRA_PENALTIES); }

    COptimiserFixture fixture;
    std::unique_ptr<CTrevantorGen> owned;
    int row = 0;
    int order = 0;
};

TEST_F(SegmentTest, AFullTrailerForOneCustomerEarnsTheSameLocationBonus)
{
    struct Case
    {
        float quantity; // of a trailer of 100
        int expectSameLocation;
    };
    // On a trailer of 100, loads of 95 and 90 count as full and earn the factor of 7, while 85
    // earns nothing.
    for (const Case& c : {Case{95, 7}, Case{90, 7}, Case{85, 0}}) {
        SCOPED_TRACE(c.quantity);
        Prepare(100, c.quantity);
        UserParameters().SameLocationFullFactor = 7;
        RebuildPlanningProblem();
        gene().Evaluate(1);
        EXPECT_EQ(gene().Workspace().costTotals.Int(COST_SAME_LOCATION), c.expectSameLocation);
    }
}

TEST_F(SegmentTest, EfficiencyBelowTheMinimumIsCharged)
{
    struct Case
    {
        const char* name;
        int minimumPercent;
        int kind;
        int tripsOpened;
        float expectExtra;
    };
    // 500 tonne-km needed over 100 km with 10 on board: 50 %.
    const Case cases[] = {
        {"plain factor", 60, 0, 1, 0.5f * 100},
        {"first trip factor on the first trip", 60, 1, 1, 0.5f * 300},
        {"plain factor on a later trip", 60, 1, 2, 0.5f * 100},
        {"above the minimum", 40, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTruckTrips& trips = Prepare(1000, 10);
        CUserParameters& p = UserParameters();
        p.MinimoPorcentajeEficiencia = c.minimumPercent;
        p.TipoPenalizacionPorcentajeEficiencia = c.kind;
        p.FactorPorcentajeEficiencia = 100;
        p.FactorPorcentajeEficienciaPrimero = 300;
        RebuildPlanningProblem();
        TVehicleDay& day = gene().Day(trips);
        day.tripsOpened = c.tripsOpened;
        // With the start marks at zero, the segment's kilometres and tonne-kilometres equal the
        // values set below, whatever the first evaluation left behind.
        day.segmentStartKm = day.segmentStartTonneKm = day.firstLegKm = 0;
        day.kmAtLastService = 100;
        day.tonneKm = 500;
        day.segmentDelivered = 10;
        const float before = Extra();
        CloseSegment(trips);
        EXPECT_FLOAT_EQ(Extra() - before, c.expectExtra);
    }
}

TEST_F(SegmentTest, ALowFillIsChargedAndDoubledOnTheFirstTrip)
{
    struct Case
    {
        float delivered; // of a trailer of 1000, 80 % at least
        int tripsOpened;
        float expectExtra;
    };
    // (800 - 500 + 10000) times a fill factor of 2.
    const Case cases[] = {{500, 1, 2 * 2 * 10300.0f}, {500, 2, 2 * 10300.0f}, {900, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delivered * 10 + c.tripsOpened);
        CTruckTrips& trips = Prepare(1000, 10);
        Resources().pairs[row]->minimumFillPercent = 80;
        UserParameters().FactorLlenado = 2;
        RebuildPlanningProblem();
        TVehicleDay& day = gene().Day(trips);
        day.tripsOpened = c.tripsOpened;
        day.segmentDelivered = c.delivered;
        // Cleared so that an underload flag found afterwards can come only from this close.
        day.flags = 0;
        const float before = Extra();
        CloseSegment(trips);
        EXPECT_FLOAT_EQ(Extra() - before, c.expectExtra);
        EXPECT_EQ((day.flags & STOP_UNDERLOAD) != 0, c.expectExtra > 0);
        // Closing empties the delivered load, also when nothing was charged, so the next segment
        // starts from zero.
        EXPECT_EQ(day.segmentDelivered, 0.0f);
    }
}

TEST_F(SegmentTest, EmptySegmentsAndTrailersCostSomethingFinite)
{
    struct Case
    {
        const char* name;
        float capacity;
        float km;
        float carried;
    };
    // Each case zeroes one quantity that efficiency or fill is measured against: distance, load or
    // capacity. Dividing by it unguarded would give infinity or NaN, which would then spread
    // through every total it is added to.
    const Case cases[] = {
        {"no km", 1000, 0, 10}, {"nothing carried", 1000, 100, 0}, {"no capacity", 0, 100, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTruckTrips& trips = Prepare(c.capacity, 10);
        Resources().pairs[row]->minimumFillPercent = 80;
        // Several rules are switched on together, so that their ratios are all worked out from the
        // zero quantity.
        CUserParameters& p = UserParameters();
        p.MinimoPorcentajeEficiencia = 60;
        p.FactorPorcentajeEficiencia = 100;
        p.FactorLlenado = 1;
        p.Fares = 1;
        p.SameLocationFullFactor = 5;
        RebuildPlanningProblem();
        TVehicleDay& day = gene().Day(trips);
        day.segmentStartKm = day.firstLegKm = 0;
        day.kmAtLastService = c.km;
        day.segmentDelivered = c.carried;
        CloseSegment(trips);
        for (int total : {COST_MONEY, COST_EXTRA_PENALTIES})
            EXPECT_TRUE(std::isfinite(gene().Workspace().costTotals.Float(total)));
        // The same limits must hold in a whole evaluation, not only in the segment closed by hand.
        EXPECT_TRUE(std::isfinite(gene().Evaluate(1)));
    }
}

TEST_F(SegmentTest, AnOrdersFixedFareIsChargedForItsTrailersFare)
{
    struct Case
    {
        int fares;
        int fareIndex;
        float expectFare;
    };
    // The trailer's fare index picks from the order's list, counted from zero: index 1 gives 25.
    // Index 2 lies past the two entries and costs nothing, as does any index while fares are off.
    for (const Case& c : {Case{1, 1, 25}, Case{1, 2, 0}, Case{0, 1, 0}}) {
        SCOPED_TRACE(c.fares * 10 + c.fareIndex);
        Prepare(1000, 10);
        OrderAt(order).rare.Edit().fixedFares.Add(5);
        OrderAt(order).rare.Edit().fixedFares.Add(25);
        Resources().pairs[row]->lorry->trailer->fareIndex = c.fareIndex;
        UserParameters().Fares = c.fares;
        // Factors of one keep the fare unscaled, so the difference in cost is the fare itself.
        UserParameters().CostFactor = 1;
        UserParameters().CostFactorCorrection = 1;
        RebuildPlanningProblem();
        // Evaluates the same plan with the fare at zero, then puts 25 back, so the difference
        // below holds the fare and no other cost.
        const float without = [&] {
            OrderAt(order).rare.Edit().fixedFares[1] = 0;
            const float cost = gene().Evaluate(1);
            OrderAt(order).rare.Edit().fixedFares[1] = 25;
            return cost;
        }();
        EXPECT_FLOAT_EQ(gene().Evaluate(0) - without, c.expectFare);
        EXPECT_FLOAT_EQ(gene().Workspace().Trips(row).totals.fareLorryCost, c.expectFare);
    }
}

// The cost weighted by tonnes: the kilometres driven with the collected load times that load;
// a segment that collected nothing adds nothing.
TEST_F(SegmentTest, TheCollectedLoadIsChargedByTheKilometresItTravelled)
{
    struct Case
    {
        float collected;
        float expectMoney; // 2 × 0.001 × 30 km × collected
    };
    // A load of 200 picked up at km 70 of a trip of 100 km travels 30 km: 2 × 0.001 × 30 × 200 =
    // 12.
    for (const Case& c : {Case{200, 12}, Case{0, 0}}) {
        SCOPED_TRACE(c.collected);
        CTruckTrips& trips = Prepare(1000, 10);
        UserParameters().PonderaCostePorTonelada = 2;
        RebuildPlanningProblem();
        TVehicleDay& day = gene().Day(trips);
        day.segmentCollected = c.collected;
        day.segmentDelivered = 0;
        day.collectedFromKm = 70;
        // The trip's kilometres are kept in the load state, not in the day, so both have to be set
        // for the distance to come out as 30.
        trips.loadState.tripKm = 100;
        const float before = gene().Workspace().costTotals.Float(COST_MONEY);
        CloseSegment(trips);
        EXPECT_FLOAT_EQ(gene().Workspace().costTotals.Float(COST_MONEY) - before, c.expectMoney);
    }
}
