#include "optimiser/CostTotals.h"

#include "params/Parameters.h"

void CCostJournal::Start(TCostTotals& totals)
{
    Stop();
    m_totals = &totals;
    m_changes.clear();
    totals.journal = this;
}

void CCostJournal::Continue(TCostTotals& totals)
{
    Stop();
    m_totals = &totals;
    totals.journal = this;
}

void CCostJournal::Append(const CCostJournal& from, std::size_t begin, std::size_t end)
{
    m_changes.insert(m_changes.end(), from.m_changes.begin() + static_cast<std::ptrdiff_t>(begin),
                     from.m_changes.begin() + static_cast<std::ptrdiff_t>(end));
}

void CCostJournal::Stop()
{
    if (m_totals && m_totals->journal == this)
        m_totals->journal = nullptr;
    m_totals = nullptr;
}

void CCostJournal::Note(int total, EChange change, uint32_t word)
{
    m_changes.push_back({word, static_cast<uint8_t>(total), change});
}

void CCostJournal::Replay(TCostTotals& totals, std::size_t begin, std::size_t end) const
{
    for (std::size_t i = begin; i < end; ++i) {
        const TChange& change = m_changes[i];
        switch (change.change) {
        case kSet:
            totals.words[change.total] = change.word;
            break;
        case kAddFloat:
            totals.AddFloat(change.total, std::bit_cast<float>(change.word));
            break;
        case kAddInt:
            totals.AddInt(change.total, static_cast<int32_t>(change.word));
            break;
        }
    }
}

namespace {
// The float just below 1000, and the float nearest to one thousandth.
constexpr float kPerThousand = 999.99994f;
constexpr float kThousandth = 0.001f;

float PerQuantityFactor(float quantity)
{
    return quantity == 0.0f ? 1.0f : kPerThousand / quantity;
}

float MoneyTerm(const TCostTotals& t, const TCostWeights& w)
{
    const float money = t.Float(COST_MONEY);
    const float ownReturns = t.Float(COST_OWN_RETURN_TRIPS);
    const float quantity = t.Float(COST_QUANTITY1);
    float m = money;
    if (w.costPerQuantity && w.quantitiesControl) {
        if (w.fares) {
            m = (money - ownReturns) * PerQuantityFactor(quantity);
        } else {
            const float c = quantity == 0.0f ? 1.0f : quantity * kThousandth;
            m = (c * money - ownReturns) / c;
        }
    } else if (w.costPerQuantity) {
        const float r = PerQuantityFactor(quantity);
        m = (money - r * ownReturns) * r;
    }
    return m * static_cast<float>(w.costFactor) * w.costFactorCorrection;
}

float TimeTerm(const TCostTotals& t, const TCostWeights& w)
{
    float value = 0;
    if (w.timeRatio) {
        const int32_t work = t.Int(COST_TIME_RATIO_WORK) - t.Int(COST_TIME_RATIO_CORRECTION);
        value = static_cast<float>(work) * PerQuantityFactor(t.Float(COST_QUANTITY1)) *
                static_cast<float>(w.workingFactor);
    } else {
        value = static_cast<float>(t.Int(COST_WORKING_MINUTES) * w.workingFactor);
    }
    return value * w.workingFactorCorrection;
}
} // namespace

TCostWeights ResolveCostWeights(const CUserParameters& p)
{
    TCostWeights w;
    w.costPerQuantity = p.CostPerQuantity != 0;
    w.quantitiesControl = p.QuantitiesControl != 0;
    w.fares = p.Fares != 0;
    w.timeRatio = p.TimeRatio != 0;
    w.costFactor = p.CostFactor;
    w.costFactorCorrection = p.CostFactorCorrection;
    w.kmFactor = p.KmFactor;
    w.kmFactorCorrection = p.KmFactorCorrection;
    w.workingFactor = p.WorkingFactor;
    w.workingFactorCorrection = p.WorkingFactorCorrection;
    w.lateFactor = p.PntLate;
    w.extraWorkFactor = p.PntWork;
    w.extraDrivingFactor = p.PntDrive;
    w.asapFactor = p.PntASAP;
    w.extraPenaltiesFactor = p.ExtraPenaltiesFactor;
    w.brokenRulesFactor = p.CastigoSaltarseReglas;
    w.equalisationFactor = p.EqualizeHours;
    w.closePointsFactor = p.ClosePointsFactor;
    w.sameLocationFactor = p.SameLocationFactor;
    w.sameNodeFactor = p.SameNodeFactor;
    w.samePostcodeFactor = p.SameCPFactor;
    w.customersBonusFactor = p.TotalNumberOfCustomersBonusFactor;
    w.loadBonusFactor = p.LoadBonusFactor;
    w.sameVehiclePremiumFactor = p.PremioPorMismoVehiculoFactor;
    w.budgetPremiumFactor = p.PremioPresupuesto;
    return w;
}

TCost WeighCostTotals(const TCostTotals& t, const TCostWeights& w)
{
    auto weight = [](int factor) { return static_cast<float>(factor); };
    TCost cost;
    const float kmTerm = t.Float(COST_KM) * w.kmFactorCorrection * weight(w.kmFactor);
    cost.gross = MoneyTerm(t, w) + kmTerm + TimeTerm(t, w) +
                 weight(w.lateFactor) * t.Float(COST_LATENESS_PENALTY) +
                 weight(w.extraWorkFactor) * t.Float(COST_EXTRA_WORKING_PENALTY) +
                 weight(w.extraDrivingFactor) * t.Float(COST_EXTRA_DRIVING_PENALTY) +
                 weight(w.asapFactor) * t.Float(COST_ASAP_PENALTY) +
                 weight(w.extraPenaltiesFactor) * t.Float(COST_EXTRA_PENALTIES) +
                 weight(w.brokenRulesFactor) * t.Float(COST_BROKEN_RULES) +
                 weight(w.equalisationFactor) * t.Float(COST_EQUALISATION);
    const int32_t closePoints =
        w.closePointsFactor * (w.sameLocationFactor * t.Int(COST_SAME_LOCATION) +
                               w.sameNodeFactor * t.Int(COST_SAME_NODE) +
                               w.samePostcodeFactor * t.Int(COST_SAME_POSTCODE));
    const float customers = weight(w.customersBonusFactor);
    cost.bonus = static_cast<float>(closePoints) +
                 weight(w.loadBonusFactor) * t.Float(COST_LOAD_BONUS) +
                 customers * static_cast<float>(t.Int(COST_CUSTOMERS1)) +
                 customers * static_cast<float>(t.Int(COST_CUSTOMERS2)) +
                 w.sameVehiclePremiumFactor * t.Float(COST_SAME_VEHICLE_PREMIUM) +
                 w.budgetPremiumFactor * t.Float(COST_BUDGET_PREMIUM);
    return cost;
}

TCost WeighCostTotals(const TCostTotals& t, const CUserParameters& p)
{
    return WeighCostTotals(t, ResolveCostWeights(p));
}
