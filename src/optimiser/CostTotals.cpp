#include "optimiser/CostTotals.h"

#include "params/Parameters.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr uint32_t kNegativeZero = 0x80000000u;
} // namespace

void CCostJournal::Start(TCostTotals& totals)
{
    Stop();
    Rewind(0);
    m_totals = &totals;
    totals.journal = this;
}

void CCostJournal::Continue(TCostTotals& totals)
{
    Stop();
    m_totals = &totals;
    totals.journal = this;
}

void CCostJournal::Rewind(std::size_t mark)
{
    m_changes.resize(std::min(mark, m_changes.size()));
    for (TTotalIndex& index : m_byTotal) {
        const auto kept = static_cast<std::size_t>(
            std::lower_bound(index.at.begin(), index.at.end(), mark) - index.at.begin());
        index.at.resize(kept);
        index.words.resize(kept);
        index.sets.erase(std::lower_bound(index.sets.begin(), index.sets.end(), kept),
                         index.sets.end());
        // The kinds added stay (a total added both is only made again more slowly) but for a
        // journal emptied.
        if (mark == 0)
            index.adds = TTotalIndex::kNone;
    }
}

void CCostJournal::IndexChange(std::size_t place, const TChange& change)
{
    TTotalIndex& index = m_byTotal[change.total];
    if (change.change == kSet) {
        index.sets.push_back(static_cast<uint32_t>(index.at.size()));
    } else {
        index.adds = static_cast<TTotalIndex::EAdds>(
            index.adds | (change.change == kAddInt ? TTotalIndex::kInts : TTotalIndex::kFloats));
        if (change.change == kAddFloat && (change.word & ~kNegativeZero) == 0)
            return;
    }
    index.at.push_back(static_cast<uint32_t>(place));
    index.words.push_back(change.word);
}

void CCostJournal::Append(const CCostJournal& from, std::size_t begin, std::size_t end)
{
    const std::size_t size = m_changes.size();
    m_changes.insert(m_changes.end(), from.m_changes.begin() + static_cast<std::ptrdiff_t>(begin),
                     from.m_changes.begin() + static_cast<std::ptrdiff_t>(end));
    // from's index of the range, moved to where the range now stands.
    const auto shift = static_cast<uint32_t>(size - begin);
    for (std::size_t total = 0; total < m_byTotal.size(); ++total) {
        const TTotalIndex& source = from.m_byTotal[total];
        TTotalIndex& index = m_byTotal[total];
        index.adds = static_cast<TTotalIndex::EAdds>(index.adds | source.adds);
        const auto first = std::lower_bound(source.at.begin(), source.at.end(), begin);
        const auto last = std::lower_bound(first, source.at.end(), end);
        if (first == last)
            continue;
        const auto lo = static_cast<uint32_t>(first - source.at.begin());
        const auto hi = static_cast<uint32_t>(last - source.at.begin());
        const auto base = static_cast<uint32_t>(index.at.size());
        index.at.reserve(index.at.size() + (hi - lo));
        for (auto place = first; place != last; ++place)
            index.at.push_back(*place + shift);
        index.words.insert(index.words.end(), source.words.begin() + lo, source.words.begin() + hi);
        for (auto set = std::lower_bound(source.sets.begin(), source.sets.end(), lo);
             set != source.sets.end() && *set < hi; ++set)
            index.sets.push_back(*set - lo + base);
    }
}

void CCostJournal::Stop()
{
    if (m_totals && m_totals->journal == this)
        m_totals->journal = nullptr;
    m_totals = nullptr;
}

void CCostJournal::Note(int total, EChange change, uint32_t word)
{
    const TChange noted{word, static_cast<uint8_t>(total), change};
    m_changes.push_back(noted);
    IndexChange(m_changes.size() - 1, noted);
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
    if (totals.journal || end - begin < kFewChanges) {
        Replay(totals, begin, end);
        return;
    }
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

void CCostJournal::ReplayThroughMarks(TCostTotals& totals, std::span<const std::size_t> marks,
                                      std::span<const TTotalWords* const> recorded,
                                      std::span<TTotalWords* const> at) const
{
    for (std::size_t total = 0; total < m_byTotal.size(); ++total) {
        const uint32_t word = totals.words[total];
        // Standing as recorded, a total goes on as recorded.
        if (word == (*recorded[0])[total]) {
            for (std::size_t k = 0; k < marks.size(); ++k)
                (*at[k])[total] = (*recorded[k])[total];
            continue;
        }
        TotalThroughMarks(total, word, marks, recorded, at);
    }
    totals.words = *at.back();
}

void CCostJournal::TotalThroughMarks(std::size_t total, uint32_t word,
                                     std::span<const std::size_t> marks,
                                     std::span<const TTotalWords* const> recorded,
                                     std::span<TTotalWords* const> at) const
{
    const TTotalIndex& index = m_byTotal[total];
    const std::size_t count = marks.size();
    if (index.adds == TTotalIndex::kBoth ||
        (index.adds == TTotalIndex::kFloats && word == kNegativeZero)) {
        // Change by change, as Replay makes them.
        TCostTotals one;
        one.words[total] = word;
        (*at[0])[total] = word;
        for (std::size_t k = 1; k < count; ++k) {
            one.words[total] =
                ReplayOneTotal(static_cast<int>(total), one.words[total], marks[k - 1], marks[k]);
            (*at[k])[total] = one.words[total];
        }
        return;
    }
    const auto first = static_cast<std::size_t>(
        std::lower_bound(index.at.begin(), index.at.end(), marks.front()) - index.at.begin());
    const auto last = static_cast<std::size_t>(
        std::lower_bound(index.at.begin() + static_cast<std::ptrdiff_t>(first), index.at.end(),
                         marks.back()) -
        index.at.begin());
    // From the first set on, the total does what it did on the recording.
    const auto set = std::lower_bound(index.sets.begin(), index.sets.end(), first);
    const std::size_t setAt = set != index.sets.end() && *set < last ? *set : last;
    const std::size_t setPlace = setAt < last ? index.at[setAt] : marks.back() + 1;
    const auto recordedFrom = [&](std::size_t k) {
        for (; k < count; ++k)
            (*at[k])[total] = (*recorded[k])[total];
    };
    if (index.adds != TTotalIndex::kFloats) {
        // Integer additions wrap alike in any grouping; without additions the word stays.
        const uint32_t moved = word - (*recorded[0])[total];
        std::size_t k = 0;
        for (; k < count && marks[k] <= setPlace; ++k)
            (*at[k])[total] =
                index.adds == TTotalIndex::kInts ? (*recorded[k])[total] + moved : word;
        recordedFrom(k);
        return;
    }
    float value = AsFloat(word);
    std::size_t k = 0;
    for (std::size_t i = first; i < setAt; ++i) {
        for (; marks[k] <= index.at[i]; ++k)
            (*at[k])[total] = std::bit_cast<uint32_t>(value);
        value += AsFloat(index.words[i]);
    }
    for (; k < count && marks[k] <= setPlace; ++k)
        (*at[k])[total] = std::bit_cast<uint32_t>(value);
    recordedFrom(k);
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
