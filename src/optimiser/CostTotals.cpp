/*
 * Records the changes made to cost totals, makes them again from other starting values, and weighs
 * totals into a cost. The changes lie in one ordered list; beside it each total has an index of
 * its own changes, which recording, Rewind, Append and Replace keep in step. The replay methods
 * use that index and the words recorded at known places to skip work, and go back to single
 * changes where float rounding or mixed kinds forbid a shortcut. TChainShift sums up a stretch of
 * float additions so that another start can be carried across it in one step.
 */
#include "optimiser/CostTotals.h"

#include "params/Parameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
constexpr uint32_t kNegativeZero = 0x80000000u;
} // namespace

// Rewinding to 0 also resets the kinds of addition in the index, so a new recording starts with
// the fast paths open. The link runs both ways: the totals hold their journal, and the journal
// holds the totals for Stop.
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

// A mark past the end drops nothing. Both at and sets rise, so each cut is one binary search, at
// by place and sets by entry number. With at {2, 5, 9}, sets {1} and mark 5, one entry stays and
// the set goes.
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

// A set is noted by the entry number it is about to take in at and words. Places must come in
// rising order, since the searches elsewhere rely on it.
void CCostJournal::IndexChange(std::size_t place, const TChange& change)
{
    TTotalIndex& index = m_byTotal[change.total];
    if (change.change == kSet) {
        index.sets.push_back(static_cast<uint32_t>(index.at.size()));
    } else {
        index.adds = static_cast<TTotalIndex::EAdds>(
            index.adds | (change.change == kAddInt ? TTotalIndex::kInts : TTotalIndex::kFloats));
        // Adding 0 of either sign changes no number but -0, so it gets no entry. Its kind is still
        // marked, which sends a total starting at -0 to the change by change replay.
        if (change.change == kAddFloat && (change.word & ~kNegativeZero) == 0)
            return;
    }
    index.at.push_back(static_cast<uint32_t>(place));
    index.words.push_back(change.word);
}

// Copies the changes [begin, end) of another journal; from must not be this one, as a vector
// cannot insert a range of its own. The kinds come from all of from, not just the range, which
// costs speed at worst.
void CCostJournal::Append(const CCostJournal& from, std::size_t begin, std::size_t end)
{
    const std::size_t size = m_changes.size();
    m_changes.insert(m_changes.end(), from.m_changes.begin() + static_cast<std::ptrdiff_t>(begin),
                     from.m_changes.begin() + static_cast<std::ptrdiff_t>(end));
    // from's index of the range, moved to where the range now stands.
    const auto shift = static_cast<uint32_t>(size - begin);
    // shift may wrap and still be right: with size 10 and begin 30 it is 2^32 - 20, and place 35
    // becomes 15.
    for (std::size_t total = 0; total < m_byTotal.size(); ++total) {
        const TTotalIndex& source = from.m_byTotal[total];
        TTotalIndex& index = m_byTotal[total];
        index.adds = static_cast<TTotalIndex::EAdds>(index.adds | source.adds);
        const auto first = std::lower_bound(source.at.begin(), source.at.end(), begin);
        const auto last = std::lower_bound(first, source.at.end(), end);
        // The kinds were merged first because a range of zero additions leaves no entry but still
        // counts as float additions.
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

namespace {
// v with its elements [lo, hi) made count, unset, those behind moving along.
template <class T>
void ResizeRange(std::vector<T>& v, std::size_t lo, std::size_t hi, std::size_t count)
{
    const auto at = [&v](std::size_t k) { return v.begin() + static_cast<std::ptrdiff_t>(k); };
    if (count > hi - lo)
        v.insert(at(hi), count - (hi - lo), T{});
    else
        v.erase(at(lo + count), at(hi));
}

// ResizeRange for places, each one behind the range moved by `moved` on its way: one pass over
// the places behind instead of a move and then an addition.
void MoveTail(std::vector<uint32_t>& v, std::size_t lo, std::size_t hi, std::size_t count,
              uint32_t moved)
{
    // [lo, lo + count) is left for the caller to fill. Growing walks from the back and shrinking
    // from the front, so no place is overwritten before it has been moved.
    const std::size_t size = v.size();
    if (count > hi - lo) {
        const std::size_t grown = count - (hi - lo);
        v.resize(size + grown);
        for (std::size_t k = size; k-- > hi;)
            v[k + grown] = v[k] + moved;
    } else {
        const std::size_t shrunk = (hi - lo) - count;
        for (std::size_t k = hi; k < size; ++k)
            v[k - shrunk] = v[k] + moved;
        v.resize(size - shrunk);
    }
}
} // namespace

// Puts all of from in the stead of the changes [begin, end) and mends each index without
// rebuilding it. from must be another journal, as this one is resized before from is read.
void CCostJournal::Replace(std::size_t begin, std::size_t end, const CCostJournal& from)
{
    const std::size_t count = from.m_changes.size();
    ResizeRange(m_changes, begin, end, count);
    std::copy(from.m_changes.begin(), from.m_changes.end(),
              m_changes.begin() + static_cast<std::ptrdiff_t>(begin));
    // Places wrap alike whichever way they move.
    const auto moved = static_cast<uint32_t>(count - (end - begin));
    // Five changes replaced by three give moved 2^32 - 2, and place 9 becomes 7.
    for (std::size_t total = 0; total < m_byTotal.size(); ++total) {
        const TTotalIndex& source = from.m_byTotal[total];
        TTotalIndex& index = m_byTotal[total];
        index.adds = static_cast<TTotalIndex::EAdds>(index.adds | source.adds);
        const auto lo = static_cast<std::size_t>(
            std::lower_bound(index.at.begin(), index.at.end(), begin) - index.at.begin());
        const auto hi = static_cast<std::size_t>(
            std::lower_bound(index.at.begin() + static_cast<std::ptrdiff_t>(lo), index.at.end(),
                             end) -
            index.at.begin());
        const std::size_t added = source.at.size();
        if (hi == lo && added == 0 && moved == 0)
            continue;
        MoveTail(index.at, lo, hi, added, moved);
        ResizeRange(index.words, lo, hi, added);
        for (std::size_t k = 0; k < added; ++k) {
            index.at[lo + k] = source.at[k] + static_cast<uint32_t>(begin);
            index.words[lo + k] = source.words[k];
        }
        // The sets count entries of `at`: those behind move by the entries added less removed.
        const auto setLo = static_cast<std::size_t>(
            std::lower_bound(index.sets.begin(), index.sets.end(), lo) - index.sets.begin());
        const auto setHi = static_cast<std::size_t>(
            std::lower_bound(index.sets.begin() + static_cast<std::ptrdiff_t>(setLo),
                             index.sets.end(), hi) -
            index.sets.begin());
        ResizeRange(index.sets, setLo, setHi, source.sets.size());
        for (std::size_t k = 0; k < source.sets.size(); ++k)
            index.sets[setLo + k] = source.sets[k] + static_cast<uint32_t>(lo);
        const auto entriesMoved = static_cast<uint32_t>(added - (hi - lo));
        for (std::size_t k = setLo + source.sets.size(); k < index.sets.size(); ++k)
            index.sets[k] += entriesMoved;
    }
}

// The totals' link is cleared only if it still points here, because another journal may have been
// started on them since. Totals being recorded must still exist at this point.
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

// Makes the changes again one by one in recorded order, the result the faster paths must match to
// the last bit. The range must lie within the recorded changes.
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

// Works in a scratch set of totals so that the others stay untouched. It reads the whole range,
// zero additions included, hence its use as the slow fallback.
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
        // Longest first, so the last of the four is the shortest; it sets the steps for all four
        // and is then finished and dropped. Counts 9, 7, 4, 3 take 3 steps and leave 6, 4, 1 for
        // the plain loop below.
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

// atBegin and atEnd must be the words recorded at begin and end. Totals are compared as bits, and
// one standing as recorded takes its recorded end at once. Of the rest, those with float additions
// only are gathered as chains and summed together at the end.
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
        if (index.adds != TTotalIndex::kFloats) {
            word = ReplayTotalBetween(static_cast<int>(total), word, begin, end, atBegin[total],
                                      atEnd[total]);
            continue;
        }
        const TChainRange range = ChainRange(index, word, begin, end);
        // -0 turns +0 with the additions of ±0 the index left out.
        if (range.start == kNegativeZero) {
            word = ReplayOneTotal(static_cast<int>(total), range.start, range.fromPlace, end);
            continue;
        }
        word = range.start;
        chains[chainCount++] = {&word, AsFloat(range.start), index.words.data() + range.from,
                                range.last - range.from};
    }
    AddFloatChains(chains.data(), chainCount);
}

// Finds the entries for the places [begin, end) and starts behind the last set among them. With at
// {3, 8, 12, 20}, sets {1} and places 5 to 15, entries 1 and 2 qualify; entry 1 is a set, so the
// chain starts from its word, with entry 2 left to add.
CCostJournal::TChainRange CCostJournal::ChainRange(const TTotalIndex& index, uint32_t word,
                                                   std::size_t begin, std::size_t end) const
{
    const auto first = static_cast<std::size_t>(
        std::lower_bound(index.at.begin(), index.at.end(), begin) - index.at.begin());
    const auto last = static_cast<std::size_t>(
        std::lower_bound(index.at.begin() + static_cast<std::ptrdiff_t>(first), index.at.end(),
                         end) -
        index.at.begin());
    // The last set in the range starts the total afresh.
    TChainRange range{first, last, word, false, begin};
    if (index.sets.empty())
        return range;
    const auto set = std::lower_bound(index.sets.begin(), index.sets.end(), last);
    if (set != index.sets.begin() && *(set - 1) >= first) {
        range.from = *(set - 1) + 1;
        range.start = index.words[*(set - 1)];
        range.afterSet = true;
        range.fromPlace = index.at[*(set - 1)];
    }
    return range;
}

// Picks the cheapest way that the kinds of change noted for the total allow. An integer total
// recorded as going from 100 to 130 and now at 90 ends at 120 without an entry being read.
uint32_t CCostJournal::ReplayTotalBetween(int total, uint32_t word, std::size_t begin,
                                          std::size_t end, uint32_t atBegin, uint32_t atEnd) const
{
    if (word == atBegin)
        return atEnd;
    const TTotalIndex& index = m_byTotal[Slot(total)];
    // Never set: an integer total moves by the recorded difference, one never added to stays.
    if (index.sets.empty() && index.adds == TTotalIndex::kInts)
        return word + (atEnd - atBegin);
    if (index.sets.empty() && index.adds == TTotalIndex::kNone)
        return word;
    TChainRange range = ChainRange(index, word, begin, end);
    switch (index.adds) {
    case TTotalIndex::kNone:
        return range.start;
    case TTotalIndex::kInts:
        // Integer additions wrap alike in any grouping.
        if (!range.afterSet)
            return word + (atEnd - atBegin);
        for (std::size_t i = range.from; i < range.last; ++i)
            range.start += index.words[i];
        return range.start;
    case TTotalIndex::kFloats:
        return FloatChain(Slot(total), range, end);
    case TTotalIndex::kBoth:
        // The index keeps words but not whether an addition was integer or float, so with both
        // kinds the changes themselves must be read.
        break;
    }
    return ReplayOneTotal(total, word, begin, end);
}

uint32_t CCostJournal::FloatChain(std::size_t total, const TChainRange& range,
                                  std::size_t end) const
{
    const TTotalIndex& index = m_byTotal[total];
    // -0 turns +0 with the additions of ±0 the index left out.
    if (range.start == kNegativeZero)
        return ReplayOneTotal(static_cast<int>(total), range.start, range.fromPlace, end);
    float value = AsFloat(range.start);
    for (std::size_t i = range.from; i < range.last; ++i)
        value += AsFloat(index.words[i]);
    return std::bit_cast<uint32_t>(value);
}

namespace {
// 2 to the power exponent, for the exponents of doubles' normal numbers.
double PowerOfTwo(int exponent)
{
    // The biased exponent sits above the 52 stored mantissa bits: exponent 0 gives 1023 shifted by
    // 52, which is 1.0.
    constexpr int kBias = std::numeric_limits<double>::max_exponent - 1;
    return std::bit_cast<double>(static_cast<uint64_t>(exponent + kBias)
                                 << (std::numeric_limits<double>::digits - 1));
}

// The float grid step of the order of magnitude [2^e, 2^(e+1)).
double GridStep(int exponent)
{
    // A float has 24 significant binary digits, so from 8 up to 16 (e = 3) neighbours lie 2^-20
    // apart.
    return PowerOfTwo(exponent - (std::numeric_limits<float>::digits - 1));
}

// A normal float's binary exponent; below them all (0, subnormals) a value under every normal's.
int FloatExponent(float value)
{
    constexpr int kBias = std::numeric_limits<float>::max_exponent - 1;
    constexpr int kMantissa = std::numeric_limits<float>::digits - 1;
    const auto field = static_cast<int>((std::bit_cast<uint32_t>(value) >> kMantissa) & 0xFFu);
    return field == 0 ? std::numeric_limits<int>::min() / 2 : field - kBias;
}

// Where a float sum is exact in a double: a zero term, or normal terms at most 29 binary orders
// apart (a subnormal term is taken as not).
bool SumIsExact(float a, float b)
{
    // 53 digits less 24 leave 29. At exponents 10 and -19 the sum's digits run from 2^10 down to
    // 2^-42, just the 53 a double holds.
    constexpr int kSpareDigits =
        std::numeric_limits<double>::digits - std::numeric_limits<float>::digits;
    if (a == 0 || b == 0)
        return true;
    const int ea = FloatExponent(a);
    const int eb = FloatExponent(b);
    const int smallest = std::numeric_limits<float>::min_exponent - 1;
    return ea >= smallest && eb >= smallest && std::abs(ea - eb) <= kSpareDigits;
}

// A stretch's additions to one total, as SummariseTotal walks them.
struct TShiftWalk
{
    float value = 0;
    bool adds = false;
    double lowest = 0;
    double highest = 0;
    TChainShift shift;

    // The shortcut holds while each unrounded sum is positive, exact in a double and of one order
    // of magnitude, since a shifted start then meets the same rounding grid. The first addition to
    // fail this turns the stretch to kWalk.
    void Add(float added)
    {
        const float before = value;
        value += added;
        if (shift.kind == TChainShift::kSetAmid || shift.kind == TChainShift::kWalk)
            return;
        if (added == 0) {
            if (shift.kind == TChainShift::kUntouched)
                shift.kind = TChainShift::kZeroAdds;
            return;
        }
        shift.kind = TChainShift::kShifted;
        const double sum = static_cast<double>(before) + static_cast<double>(added);
        if (!SumIsExact(before, added) || !(sum > 0) || !std::isfinite(sum)) {
            shift.kind = TChainShift::kWalk;
            return;
        }
        const int exponent = std::ilogb(sum);
        if (!adds) {
            adds = true;
            shift.exponent = static_cast<int16_t>(exponent);
            lowest = highest = sum;
        } else if (exponent != shift.exponent) {
            shift.kind = TChainShift::kWalk;
            return;
        }
        lowest = std::min(lowest, sum);
        highest = std::max(highest, sum);
        // Halves round to the even step: 6.5 steps give 6 but 7.5 give 8, so a start moved by one
        // step would end two further on. tie therefore restricts Carry to even moves.
        const double steps = sum / GridStep(exponent);
        shift.tie = shift.tie || steps - std::floor(steps) == 0.5;
    }
    // From a set on the total does what it did on the recording, whatever it stood at.
    void Set() { shift.kind = TChainShift::kSetAmid; }
    // Must follow the last Add, as it turns the bounds into room to move: sums from 9 to 14 have e
    // = 3, so down is 1 and up is 2. The highest order of magnitude is refused too, as its sums
    // can round to infinity.
    void Finish()
    {
        if (shift.kind != TChainShift::kShifted)
            return;
        const int exponent = shift.exponent;
        // Normal floats only: below them the grid no longer follows the order of magnitude.
        if (exponent < std::numeric_limits<float>::min_exponent - 1 ||
            exponent >= std::numeric_limits<float>::max_exponent - 1) {
            shift.kind = TChainShift::kWalk;
            return;
        }
        // Both differences are exact (the sums lie within a factor 2 of the bounds).
        shift.down = lowest - PowerOfTwo(exponent);
        shift.up = PowerOfTwo(exponent + 1) - highest;
    }
};
} // namespace

// Tells where word ends up if it stands where recorded stood at the start of the stretch. On false
// the caller must replay, whatever result holds. A shifted stretch is carried only if the distance
// between the two starts keeps each sum in its order of magnitude and on the grid.
bool TChainShift::Carry(uint32_t word, uint32_t recorded, uint32_t recordedEnd,
                        uint32_t& result) const
{
    switch (kind) {
    case kUntouched:
        result = word;
        return true;
    case kSetAmid:
        result = recordedEnd;
        return true;
    // -0 would turn +0 if a +0 was added, which the summary does not know, so a zero word is
    // refused.
    case kZeroAdds:
        result = word;
        return AsFloat(word) != 0;
    case kWalk:
        return false;
    case kShifted:
        break;
    }
    const float value = AsFloat(word);
    const float from = AsFloat(recorded);
    if (!std::isfinite(value) || !SumIsExact(value, from))
        return false;
    const double delta = static_cast<double>(value) - static_cast<double>(from);
    // With down 1 and up 2 a delta of -1 passes, as 2^e itself is of this order, but 2 does not,
    // as 2^(e+1) is of the next.
    if (-delta > down || delta >= up)
        return false;
    // On the grid, and on its even steps where a sum fell halfway (delta lies within 2^(e+1),
    // so within 2^25 steps).
    const double steps = delta / GridStep(exponent);
    const auto whole = static_cast<int64_t>(steps);
    if (static_cast<double>(whole) != steps || (tie && (whole & 1) != 0))
        return false;
    // A start 0.5 above the recorded one turns a recorded end of 14 into 14.5.
    result = std::bit_cast<uint32_t>(
        static_cast<float>(static_cast<double>(AsFloat(recordedEnd)) + delta));
    return true;
}

namespace {
// Whether sum is a + b to the last digit (the error of the rounded sum is 0).
bool ExactSum(double a, double b, double sum)
{
    // The usual two-sum: bPart is the share of b that reached sum, and the parts of a and b lost
    // in rounding are added up. Options that let floating-point sums be regrouped could reduce it
    // to 0 and defeat the test.
    const double bPart = sum - a;
    return (a - (sum - bPart)) + (b - bPart) == 0;
}
} // namespace

// Adapts a summary recorded from one start to the same additions recorded from another. On false
// nothing has changed and the stretch must be summarised anew; kWalk is refused because another
// start might allow a shift.
bool TChainShift::Reshift(uint32_t from, uint32_t to)
{
    if (from == to)
        return true;
    switch (kind) {
    case kUntouched:
    case kZeroAdds:
    case kSetAmid:
        return true;
    case kWalk:
        return false;
    case kShifted:
        break;
    }
    // Carried from `to`, every sum moves by the same delta, exactly.
    uint32_t carried = 0;
    if (!Carry(to, from, from, carried))
        return false;
    // With down 1, up 2 and a start 0.5 higher, both become 1.5. Rounded bounds could let Carry
    // accept a sum outside its order of magnitude.
    const double delta = static_cast<double>(AsFloat(to)) - static_cast<double>(AsFloat(from));
    const double newDown = down + delta;
    const double newUp = up - delta;
    if (!ExactSum(down, delta, newDown) || !ExactSum(up, -delta, newUp))
        return false;
    down = newDown;
    up = newUp;
    return true;
}

// Joins two stretches, second starting where first ended on the recording. Sets are tested before
// walks because a set on either side makes the end known even if the other side cannot be carried.
TChainShift TChainShift::Then(const TChainShift& first, const TChainShift& second)
{
    // A set ends the total as recorded, and from a word standing as recorded it goes on so.
    if (first.kind == kSetAmid || second.kind == kSetAmid)
        return {.kind = kSetAmid};
    if (first.kind == kWalk || second.kind == kWalk)
        return {.kind = kWalk};
    // Additions of ±0 leave a total that is not 0 as it is, and one that is 0 too for the first
    // addition that is not (its sum is that term): a shift after them is carried alone, and a
    // shifted total ends at 2^e or more.
    if (first.kind == kUntouched || (first.kind == kZeroAdds && second.kind != kUntouched))
        return second;
    if (second.kind != kShifted)
        return first;
    if (first.exponent != second.exponent)
        return {.kind = kWalk};
    // Every sum of both on one grid: delta stays within the tighter bounds.
    TChainShift both = first;
    both.down = std::min(first.down, second.down);
    both.up = std::min(first.up, second.up);
    both.tie = first.tie || second.tie;
    return both;
}

// atBegin must be the recorded word at begin, since the bounds are measured along the recorded
// sums. Indexed words are read as floats, so the total must have no integer additions. A stretch
// without entries comes out as kZeroAdds.
TChainShift CCostJournal::SummariseTotal(int total, std::size_t begin, std::size_t end,
                                         uint32_t atBegin) const
{
    const TTotalIndex& index = m_byTotal[Slot(total)];
    const TChainRange range = ChainRange(index, atBegin, begin, end);
    TShiftWalk walk;
    if (range.afterSet) {
        walk.Set();
        return walk.shift;
    }
    // The index leaves out additions of ±0, which only a total standing at 0 would feel.
    walk.shift.kind = TChainShift::kZeroAdds;
    walk.value = AsFloat(atBegin);
    for (std::size_t i = range.from; i < range.last; ++i)
        walk.Add(AsFloat(index.words[i]));
    walk.Finish();
    return walk.shift;
}

// Fills at[k] with the totals as they stand at marks[k] and leaves totals as at the last mark.
// totals must stand at marks[0]; there must be at least one mark, in rising order, with as many
// recorded and at. at[k] may be the same object as recorded[k], which is then overwritten.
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

// A mark stands before the change at its place, so where the two are equal the word is written
// before that change is made.
void CCostJournal::TotalThroughMarks(std::size_t total, uint32_t word,
                                     std::span<const std::size_t> marks,
                                     std::span<const TTotalWords* const> recorded,
                                     std::span<TTotalWords* const> at) const
{
    const TTotalIndex& index = m_byTotal[total];
    const std::size_t count = marks.size();
    // A sum comes out as -0 only from two terms of -0, so testing the starting word is enough.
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
    // Without a set in the range, setPlace lies past the last mark, so the loops below count each
    // mark as before the set.
    const std::size_t setPlace = setAt < last ? index.at[setAt] : marks.back() + 1;
    const auto recordedFrom = [&](std::size_t k) {
        for (; k < count; ++k)
            if (at[k] != recorded[k])
                (*at[k])[total] = (*recorded[k])[total];
    };
    if (index.adds != TTotalIndex::kFloats) {
        // Integer additions wrap alike in any grouping; without additions the word stays.
        const uint32_t moved = word - (*recorded[0])[total];
        std::size_t k = 0;
        // moved was read before this loop because at[0] may be recorded[0] and is written here.
        for (; k < count && marks[k] <= setPlace; ++k)
            (*at[k])[total] =
                index.adds == TTotalIndex::kInts ? (*recorded[k])[total] + moved : word;
        recordedFrom(k);
        return;
    }
    float value = AsFloat(word);
    std::size_t k = 0;
    for (std::size_t i = first; i < setAt; ++i) {
        // k needs no test against count: each entry lies before marks.back(), which stops the
        // loop. With marks 0, 4, 9 and additions at 2, 4, 7, the word at mark 4 holds one addition
        // and that at mark 9 all three.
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

// A quantity of 20 gives about 50; without quantity the amount stays unscaled instead of being
// divided by 0.
float PerQuantityFactor(float quantity)
{
    return quantity == 0.0f ? 1.0f : kPerThousand / quantity;
}

// Scales the money by quantity in one of three ways. With money 500, own returns 100 and quantity
// 2000, fares give about (500 - 100) * 0.5 = 200, no fares (2 * 500 - 100) / 2 = 450, and
// costPerQuantity without quantitiesControl (500 - 50) * 0.5 = 225. Without costPerQuantity the
// own returns are not taken off.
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

// The subtraction, and in the plain case the product with workingFactor, come before the change to
// float, which can round large integers.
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

// Copies the weights once, so many totals can be weighed without going back to the parameters; a
// later change of these needs a new record.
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

// Gives two separate sums: gross gathers the cost terms and bonus the premiums, and neither is
// taken from the other here. Floats are added from left to right, so moving a term can change the
// last digits.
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
    // With closePointsFactor 2 and inner products 3, 4 and 5 this is 24, turned to float only once
    // complete.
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
