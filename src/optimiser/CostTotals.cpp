#include "optimiser/CostTotals.h"

#include "params/Parameters.h"

namespace {
// The float just below 1000, and the float nearest to one thousandth.
constexpr float kPerThousand = 999.99994f;
constexpr float kThousandth = 0.001f;

float PerQuantityFactor(float quantity)
{
    return quantity == 0.0f ? 1.0f : kPerThousand / quantity;
}

float MoneyTerm(const TCostTotals& t, const CUserParameters& p)
{
    const float money = t.Float(COST_MONEY);
    const float ownReturns = t.Float(COST_OWN_RETURN_TRIPS);
    const float quantity = t.Float(COST_QUANTITY1);
    float m = money;
    if (p.CostPerQuantity && p.QuantitiesControl) {
        if (p.Fares) {
            m = (money - ownReturns) * PerQuantityFactor(quantity);
        } else {
            const float c = quantity == 0.0f ? 1.0f : quantity * kThousandth;
            m = (c * money - ownReturns) / c;
        }
    } else if (p.CostPerQuantity) {
        const float r = PerQuantityFactor(quantity);
        m = (money - r * ownReturns) * r;
    }
    return m * static_cast<float>(p.CostFactor) * p.CostFactorCorrection;
}

float TimeTerm(const TCostTotals& t, const CUserParameters& p)
{
    float value = 0;
    if (p.TimeRatio) {
        const int32_t work = t.Int(COST_TIME_RATIO_WORK) - t.Int(COST_TIME_RATIO_CORRECTION);
        value = static_cast<float>(work) * PerQuantityFactor(t.Float(COST_QUANTITY1)) *
                static_cast<float>(p.WorkingFactor);
    } else {
        value = static_cast<float>(t.Int(COST_WORKING_MINUTES) * p.WorkingFactor);
    }
    return value * p.WorkingFactorCorrection;
}
} // namespace

TCost WeighCostTotals(const TCostTotals& t, const CUserParameters& p)
{
    auto weight = [](int factor) { return static_cast<float>(factor); };
    TCost cost;
    const float kmTerm = t.Float(COST_KM) * p.KmFactorCorrection * weight(p.KmFactor);
    cost.gross = MoneyTerm(t, p) + kmTerm + TimeTerm(t, p) +
                 weight(p.PntLate) * t.Float(COST_LATENESS_PENALTY) +
                 weight(p.PntWork) * t.Float(COST_EXTRA_WORKING_PENALTY) +
                 weight(p.PntDrive) * t.Float(COST_EXTRA_DRIVING_PENALTY) +
                 weight(p.PntASAP) * t.Float(COST_ASAP_PENALTY) +
                 weight(p.ExtraPenaltiesFactor) * t.Float(COST_EXTRA_PENALTIES) +
                 weight(p.CastigoSaltarseReglas) * t.Float(COST_BROKEN_RULES) +
                 weight(p.EqualizeHours) * t.Float(COST_EQUALISATION);
    const int32_t closePoints =
        p.ClosePointsFactor *
        (p.SameLocationFactor * t.Int(COST_SAME_LOCATION) +
         p.SameNodeFactor * t.Int(COST_SAME_NODE) + p.SameCPFactor * t.Int(COST_SAME_POSTCODE));
    const float customers = weight(p.TotalNumberOfCustomersBonusFactor);
    cost.bonus = static_cast<float>(closePoints) +
                 weight(p.LoadBonusFactor) * t.Float(COST_LOAD_BONUS) +
                 customers * static_cast<float>(t.Int(COST_CUSTOMERS1)) +
                 customers * static_cast<float>(t.Int(COST_CUSTOMERS2)) +
                 p.PremioPorMismoVehiculoFactor * t.Float(COST_SAME_VEHICLE_PREMIUM) +
                 p.PremioPresupuesto * t.Float(COST_BUDGET_PREMIUM);
    return cost;
}
