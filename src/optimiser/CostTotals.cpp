#include "optimiser/CostTotals.h"

#include "params/Parameters.h"

#include <algorithm>
#include <cstring>

void CCostJournal::Start(TCostTotals& totals)
{
    Stop();
    m_totals = &totals;
    m_changes.clear();
    m_indexed = false;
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
    m_indexed = false;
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
    m_indexed = false;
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

void CCostJournal::IndexTotals()
{
    for (TTotalIndex& index : m_byTotal) {
        index.at.clear();
        index.words.clear();
        index.sets.clear();
        index.adds = TTotalIndex::kNone;
    }
    for (const TChange& change : m_changes)
        if (change.change != kSet)
            m_byTotal[change.total].adds = static_cast<TTotalIndex::EAdds>(
                m_byTotal[change.total].adds |
                (change.change == kAddInt ? TTotalIndex::kInts : TTotalIndex::kFloats));
    constexpr uint32_t kNegativeZero = 0x80000000u;
    for (std::size_t i = 0; i < m_changes.size(); ++i) {
        const TChange& change = m_changes[i];
        TTotalIndex& index = m_byTotal[change.total];
        if (change.change == kSet)
            index.sets.push_back(static_cast<uint32_t>(index.at.size()));
        else if (index.adds == TTotalIndex::kFloats && (change.word & ~kNegativeZero) == 0)
            continue;
        index.at.push_back(static_cast<uint32_t>(i));
        index.words.push_back(change.word);
    }
    m_indexed = true;
}

uint32_t CCostJournal::ReplayOneTotal(int total, uint32_t word, std::size_t begin,
                                      std::size_t end) const
{
    TCostTotals one;
    one.words[static_cast<std::size_t>(total)] = word;
    for (std::size_t i = begin; i < end; ++i)
        if (m_changes[i].total == total)
            Replay(one, i, i + 1);
    return one.words[static_cast<std::size_t>(total)];
}

namespace {
// A float total's additions from its value on.
struct TFloatChain
{
    uint32_t* word;
    float value;
    const uint32_t* added;
    std::size_t count;
};

float AsFloat(uint32_t word)
{
    float value = 0;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// The chains' additions, four chains side by side while four have some left: each keeps its own
// order, so every sum is the one made change by change, at a fraction of one chain's latency.
void AddFloatChains(TFloatChain* chains, std::size_t count)
{
    while (count >= 4) {
        std::sort(chains, chains + count,
                  [](const TFloatChain& a, const TFloatChain& b) { return a.count > b.count; });
        TFloatChain* c = chains + count - 4;
        const std::size_t steps = c[3].count;
        float v0 = c[0].value, v1 = c[1].value, v2 = c[2].value, v3 = c[3].value;
        for (std::size_t i = 0; i < steps; ++i) {
            v0 += AsFloat(c[0].added[i]);
            v1 += AsFloat(c[1].added[i]);
            v2 += AsFloat(c[2].added[i]);
            v3 += AsFloat(c[3].added[i]);
        }
        const std::array<float, 4> values = {v0, v1, v2, v3};
        for (std::size_t k = 0; k < 4; ++k) {
            c[k].value = values[k];
            c[k].added += steps;
            c[k].count -= steps;
        }
        *c[3].word = std::bit_cast<uint32_t>(c[3].value);
        --count;
    }
    for (std::size_t k = 0; k < count; ++k) {
        float value = chains[k].value;
        for (std::size_t i = 0; i < chains[k].count; ++i)
            value += AsFloat(chains[k].added[i]);
        *chains[k].word = std::bit_cast<uint32_t>(value);
    }
}
} // namespace

void CCostJournal::ReplayBetween(TCostTotals& totals, std::size_t begin, std::size_t end,
                                 const std::array<uint32_t, COST_TOTAL_COUNT>& atBegin,
                                 const std::array<uint32_t, COST_TOTAL_COUNT>& atEnd) const
{
    // A journal recording these totals notes every change made again; a few changes cost less
    // made again than looked up total by total.
    constexpr std::size_t kFewChanges = 64;
    if (!m_indexed || totals.journal || end - begin < kFewChanges) {
        Replay(totals, begin, end);
        return;
    }
    constexpr uint32_t kNegativeZero = 0x80000000u;
    std::array<TFloatChain, COST_TOTAL_COUNT> chains;
    std::size_t chainCount = 0;
    for (std::size_t total = 0; total < m_byTotal.size(); ++total) {
        uint32_t& word = totals.words[total];
        if (word == atBegin[total]) {
            word = atEnd[total];
            continue;
        }
        const TTotalIndex& index = m_byTotal[total];
        const auto first = static_cast<std::size_t>(
            std::lower_bound(index.at.begin(), index.at.end(), begin) - index.at.begin());
        const auto last = static_cast<std::size_t>(
            std::lower_bound(index.at.begin() + static_cast<std::ptrdiff_t>(first), index.at.end(),
                             end) -
            index.at.begin());
        // The last set in the range starts the total afresh.
        std::size_t from = first;
        uint32_t start = word;
        const auto set = std::lower_bound(index.sets.begin(), index.sets.end(), last);
        const bool setInRange = set != index.sets.begin() && *(set - 1) >= first;
        if (setInRange) {
            from = *(set - 1) + 1;
            start = index.words[*(set - 1)];
        }
        switch (index.adds) {
        case TTotalIndex::kNone:
            word = start;
            break;
        case TTotalIndex::kInts:
            // Integer additions wrap alike in any grouping.
            if (!setInRange) {
                word += atEnd[total] - atBegin[total];
                break;
            }
            for (std::size_t i = from; i < last; ++i)
                start += index.words[i];
            word = start;
            break;
        case TTotalIndex::kFloats:
            // -0 turns +0 with the additions of ±0 the index left out.
            if (start == kNegativeZero) {
                word = ReplayOneTotal(static_cast<int>(total), start,
                                      setInRange ? index.at[from - 1] : begin, end);
                break;
            }
            word = start;
            chains[chainCount++] = {&word, AsFloat(start), index.words.data() + from, last - from};
            break;
        case TTotalIndex::kBoth:
            word = ReplayOneTotal(static_cast<int>(total), word, begin, end);
            break;
        }
    }
    AddFloatChains(chains.data(), chainCount);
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
