#include "OptimiserFixture.h"
#include "optimiser/TrevantorGen.h"

#include <gtest/gtest.h>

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
        CLorryDriver& pair = *Resources().pairs[row];
        pair.fictitious = c.fictitious;
        pair.GetTruck()->kmCost = 1.0f;
        UserParameters().FactorPrimerDesplazamiento = 1.0f;
        UserParameters().ResourcesReturnToBase = c.returnToBase;
        UserParameters().ContarKmEnVacioDeVirtual = c.countFictitiousKm;

        CTrevantorGen gene;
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
    CTrevantorGen gene;
    gene.Workspace().LoadPlanState(1);
    CTruckTrips& trips = gene.Workspace().Trips(row);
    TVehicleDay& day = gene.Day(trips);
    const float penalties[] = {0.0f, 7.0f, 7.0f};
    for (int night = 0; night < 3; ++night) {
        day.sleptOut = night < 2 ? 1 : 0;
        gene.CountNightsOut(trips);
        EXPECT_FLOAT_EQ(gene.Workspace().costTotals.Float(COST_EXTRA_PENALTIES), penalties[night])
            << "night " << night;
    }
}
