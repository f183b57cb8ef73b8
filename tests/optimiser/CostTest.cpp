#include "optimiser/CostTotals.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {
// Every weight 0: a case switches on what it measures.
void ZeroWeights(CUserParameters& p)
{
    p.KmFactor = 0;
    p.CostFactor = 0;
    p.PntLate = p.PntDrive = p.PntWork = p.PntASAP = 0;
    p.CastigoSaltarseReglas = 0;
    p.ExtraPenaltiesFactor = 0;
    p.EqualizeHours = 0;
    p.WorkingFactor = 0;
}

// Row 1: step 60, every slope 1, every base value 60 times its segment.
void LatenessRow(CUserParameters& p)
{
    TPenaltyRow row;
    row.period = 60;
    for (int k = 0; k < kPenaltyPeriods; ++k) {
        row.rates[static_cast<std::size_t>(k)] = 1.0f;
        row.cumulative[static_cast<std::size_t>(k)] = 60.0f * static_cast<float>(k);
    }
    p.PenaltyTable.rows.assign(1, row);
}

struct CostCase
{
    const char* name;
    std::function<void(CUserParameters&, TCostTotals&)> set;
    float expected;
};
} // namespace

class CostTest : public ::testing::Test
{
  protected:
    void SetUp() override { ResetUserParameters(); }
    void TearDown() override { ResetUserParameters(); }
};

TEST_F(CostTest, TotalsWeighedByTheParameters)
{
    const CostCase cases[] = {
        {"KilometresAlone",
         [](CUserParameters& p, TCostTotals& t) {
             p.KmFactor = 1;
             p.KmFactorCorrection = 1;
             t.SetFloat(COST_KM, 123.5f);
             t.SetFloat(COST_MONEY, 50.0f);
             t.SetFloat(COST_BROKEN_RULES, 2.0f);
         },
         123.5f},
        {"NinetyMinutesLate",
         [](CUserParameters& p, TCostTotals& t) {
             LatenessRow(p);
             p.PntLate = 3;
             t.SetFloat(COST_LATENESS_PENALTY, p.PenaltyTable.GetPenalty(1, 90));
         },
         270.0f},
        {"LateBeyondTheRowContinuesTheLastSegment",
         [](CUserParameters& p, TCostTotals& t) {
             LatenessRow(p);
             p.PntLate = 1;
             t.SetFloat(COST_LATENESS_PENALTY, p.PenaltyTable.GetPenalty(1, -3000));
         },
         3000.0f},
        {"NothingServedPerQuantityFares",
         [](CUserParameters& p, TCostTotals& t) {
             p.CostPerQuantity = p.QuantitiesControl = p.Fares = 1;
             p.CostFactor = 1;
             t.SetFloat(COST_MONEY, 40.0f);
             t.SetFloat(COST_OWN_RETURN_TRIPS, 10.0f);
         },
         30.0f},
        {"NothingServedPerQuantityWithoutFares",
         [](CUserParameters& p, TCostTotals& t) {
             p.CostPerQuantity = p.QuantitiesControl = 1;
             p.CostFactor = 1;
             t.SetFloat(COST_MONEY, 40.0f);
             t.SetFloat(COST_OWN_RETURN_TRIPS, 10.0f);
         },
         30.0f},
        {"NothingServedPerQuantityWithoutControl",
         [](CUserParameters& p, TCostTotals& t) {
             p.CostPerQuantity = 1;
             p.CostFactor = 1;
             t.SetFloat(COST_MONEY, 40.0f);
             t.SetFloat(COST_OWN_RETURN_TRIPS, 10.0f);
         },
         30.0f},
        {"NothingServedTimeRatio",
         [](CUserParameters& p, TCostTotals& t) {
             p.TimeRatio = 1;
             p.WorkingFactor = 2;
             t.SetInt(COST_TIME_RATIO_WORK, 100);
             t.SetInt(COST_TIME_RATIO_CORRECTION, 40);
         },
         120.0f},
        {"PerQuantityMoney",
         [](CUserParameters& p, TCostTotals& t) {
             p.CostPerQuantity = 1;
             p.CostFactor = 1;
             t.SetFloat(COST_MONEY, 500.0f);
             t.SetFloat(COST_QUANTITY1, 999.99994f);
         },
         500.0f},
        {"WorkingMinutesWithoutTimeRatio",
         [](CUserParameters& p, TCostTotals& t) {
             p.WorkingFactor = 3;
             p.WorkingFactorCorrection = 0.5f;
             t.SetInt(COST_WORKING_MINUTES, 100);
         },
         150.0f},
        {"CloseStopsAndCustomersAreBonus",
         [](CUserParameters& p, TCostTotals& t) {
             p.ClosePointsFactor = 2;
             p.SameLocationFactor = 5;
             p.TotalNumberOfCustomersBonusFactor = 1;
             t.SetInt(COST_SAME_LOCATION, 1);
             t.SetInt(COST_CUSTOMERS1, 3);
             t.SetInt(COST_CUSTOMERS2, 4);
         },
         -17.0f},
    };
    for (const CostCase& c : cases) {
        ResetUserParameters();
        CUserParameters& parameters = UserParameters();
        ZeroWeights(parameters);
        TCostTotals totals;
        c.set(parameters, totals);
        const float cost = WeighCostTotals(totals, parameters).Value();
        EXPECT_TRUE(std::isfinite(cost)) << c.name;
        EXPECT_FLOAT_EQ(cost, c.expected) << c.name;
    }
}
