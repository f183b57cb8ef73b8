/*
 * Answers lookups on a recorded decoding and carries cost totals over its changes without adding
 * each one up again. The blocks' openings and, where they follow on, the pairs' closes are
 * numbered as points and grouped into stretches. A float total that differs from the record
 * crosses stretches, or aligned runs of them, by a cached shift, and falls back to the journal
 * where no shift carries it. Stretches are prepared before threads replay; during an update in
 * place only ReplayThroughOpens uses them, and PrepareStretchesAfter then brings them up to date.
 */
#include "optimiser/DecodedSuffix.h"

#include <algorithm>
#include <bit>

// Relies on opens being sorted by position and skips an open at position itself: with opens at 4,
// 9 and 15, position 9 gives index 2 and position 15 gives -1.
int TDecodedSuffix::FirstOpenAfter(int position) const
{
    const auto found =
        std::upper_bound(opens.begin(), opens.end(), position,
                         [](int p, const TBlockOpen& open) { return p < open.position; });
    return found == opens.end() ? -1 : static_cast<int>(found - opens.begin());
}

// The table is flat, one row of days per open: with 7 days, open 2 takes entries 14 to 20. The
// span is empty without days or when the table is too short for this open's row.
std::span<const int32_t> TDecodedSuffix::DayPlacesAt(int open) const
{
    const auto days = static_cast<std::size_t>(daysAtEnd.days);
    if (days == 0 || dayPlacesAtOpen.size() < (static_cast<std::size_t>(open) + 1) * days)
        return {};
    return {dayPlacesAtOpen.data() + static_cast<std::size_t>(open) * days, days};
}

// The row width here is booked.size() while DayPlacesAt uses daysAtEnd.days, so a booked that is
// not all zero must have one entry per day. An empty span passes as all zero.
void TDecodedSuffix::TakePlaces(int first, int end, std::span<const int32_t> booked)
{
    if (std::all_of(booked.begin(), booked.end(), [](int32_t b) { return b == 0; }))
        return;
    for (int k = first; k < end; ++k)
        if (!DayPlacesAt(k).empty())
            for (std::size_t day = 0; day < booked.size(); ++day)
                dayPlacesAtOpen[static_cast<std::size_t>(k) * booked.size() + day] -= booked[day];
}

bool TDecodedSuffix::LaterBookingsKept(int pairRow, const TDayAvailability& held) const
{
    // What counts is whether the pair holds the day, not which holder is noted. A day held in one
    // table and not in the other needs a place left at the end.
    for (int day = 0; day < daysAtEnd.days; ++day)
        if ((held.Holder(pairRow, day) >= 0) != (daysAtEnd.Holder(pairRow, day) >= 0) &&
            daysAtEnd.places[static_cast<std::size_t>(day)] <= 0)
            return false;
    return true;
}

// Storage only grows: a smaller request leaves old entries in m_shifts, hidden by the kNone
// states. Relaxed stores are enough because no thread may read meanwhile.
void CStretchShifts::Reset(std::size_t stretches)
{
    const std::size_t cells = stretches * COST_TOTAL_COUNT;
    if (cells > m_capacity) {
        m_capacity = cells;
        m_states = std::make_unique<std::atomic<uint8_t>[]>(cells);
        m_shifts.resize(cells);
    }
    m_size = stretches;
    for (std::size_t i = 0; i < cells; ++i)
        m_states[i].store(kNone, std::memory_order_relaxed);
}

// Cells lie by stretch and then total, so a kept stretch keeps its cell when the storage grows.
// Atomics cannot be moved, hence the states are copied one by one. The old m_size bounds what is
// kept and must be read before it is overwritten.
void CStretchShifts::Resize(std::size_t stretches, std::size_t kept)
{
    const std::size_t cells = stretches * COST_TOTAL_COUNT;
    const std::size_t keptCells = std::min(std::min(kept, m_size) * COST_TOTAL_COUNT, cells);
    if (cells > m_capacity) {
        auto states = std::make_unique<std::atomic<uint8_t>[]>(cells);
        for (std::size_t i = 0; i < keptCells; ++i)
            states[i].store(m_states[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
        m_states = std::move(states);
        m_capacity = cells;
        m_shifts.resize(cells);
    }
    m_size = stretches;
    for (std::size_t i = keptCells; i < cells; ++i)
        m_states[i].store(kNone, std::memory_order_relaxed);
}

// A trial carries a total over a whole stretch in one step, and makes the changes of a stretch it
// only partly replays, or where that step fails, one by one.
void TDecodedSuffix::PrepareStretches(std::size_t stretchChanges)
{
    stretchStarts.clear();
    StretchFrom(0, stretchChanges);
    stretchShifts.Reset(stretchStarts.size() - 1);
    // Twice the stretches is enough: a run [a, a + 2^L) within n stretches has slot 2a + 2^L - 1,
    // which is below 2n. Of 8 stretches, the run [4, 8) has slot 11 of 16.
    runShifts.Reset(2 * (stretchStarts.size() - 1));
    NoteStretchedOpens();
}

void TDecodedSuffix::StretchFrom(std::size_t from, std::size_t stretchChanges)
{
    // Closes become points only when each starts in the journal where the one before ended and
    // totals are recorded at both ends of each.
    closesFollow = !closes.empty() && totalsAtClose.size() == closes.size() + 1;
    for (std::size_t row = 1; closesFollow && row < closes.size(); ++row)
        closesFollow = closes[row].first == closes[row - 1].second;
    const std::size_t points = opens.size() + (closesFollow ? closes.size() : 0);
    stretchOfPoint.resize(points);
    for (std::size_t i = 0, stretch = 0; i < from; ++i) {
        while (stretch + 1 < stretchStarts.size() && stretchStarts[stretch + 1] <= i)
            ++stretch;
        stretchOfPoint[i] = static_cast<uint32_t>(stretch);
    }
    // The full count makes the point at from start a stretch. Stretches take whole points and may
    // overshoot: with a size of 2048 and points of 1500, 600 and 100 changes, the first two share
    // a stretch of 2100 and the third starts another.
    std::size_t changes = stretchChanges;
    for (std::size_t i = from; i < points; ++i) {
        // The opens and the closes are stretched apart: no replay spans both.
        if (changes >= stretchChanges || i == opens.size()) {
            stretchStarts.push_back(i);
            changes = 0;
        }
        changes += PointEnd(i) - PointBegin(i);
        stretchOfPoint[i] = static_cast<uint32_t>(stretchStarts.size() - 1);
    }
    // The end is stored as one more start, so stretchStarts[s + 1] exists for the last stretch
    // too, and the number of stretches is the size less one.
    stretchStarts.push_back(points);
}

// Leaves out the closes' stretches, so the size of totalsAtStretch is also the number of the
// opens' stretches.
void TDecodedSuffix::NoteStretchedOpens()
{
    stretchedOpens = opens.size();
    totalsAtStretch.clear();
    for (std::size_t s = 0; s + 1 < stretchStarts.size() && stretchStarts[s] < opens.size(); ++s)
        totalsAtStretch.push_back(TotalsAtPoint(stretchStarts[s]));
}

void TDecodedSuffix::PrepareStretchesAfter(std::span<const int> remade, std::size_t stretchChanges)
{
    const std::size_t kept = totalsAtStretch.size();
    bool keeps = kept > 0 && stretchedOpens == opens.size() && stretchStarts.size() > kept;
    // A stretch of several blocks grown past twice its size is split again.
    for (std::size_t s = 0; keeps && s < kept; ++s) {
        const std::size_t end = s + 1 < kept ? stretchStarts[s + 1] : opens.size();
        // A stretch of one block cannot be split, so it is kept at whatever size.
        keeps = end - stretchStarts[s] == 1 ||
                PointEnd(end - 1) - PointBegin(stretchStarts[s]) <= 2 * stretchChanges;
    }
    if (!keeps) {
        PrepareStretches(stretchChanges);
        return;
    }
    // The closes all begin from other totals: they are stretched afresh.
    stretchStarts.resize(kept);
    // Only the opens' starts remain after the resize. The next start appended is opens.size(),
    // either as the first close's or as the end, so stretchStarts[s + 1] below is valid for the
    // last kept stretch.
    StretchFrom(opens.size(), stretchChanges);
    const std::size_t stretches = stretchStarts.size() - 1;
    stretchShifts.Resize(stretches, kept);
    runShifts.Resize(2 * stretches, 2 * kept);
    // Running count of remade stretches; a run is free of them when the counts at both its ends
    // are equal. If only stretch 2 of 4 was remade, the counts are 0, 0, 0, 1, 1.
    std::vector<std::size_t> changedBefore(kept + 1, 0);
    for (std::size_t s = 0; s < kept; ++s) {
        const std::size_t first = stretchStarts[s];
        const std::size_t end = stretchStarts[s + 1];
        const bool changed = std::any_of(remade.begin(), remade.end(), [&](int open) {
            return first <= static_cast<std::size_t>(open) && static_cast<std::size_t>(open) < end;
        });
        changedBefore[s + 1] = changedBefore[s] + (changed ? 1 : 0);
    }
    // Must come before the loop below, which overwrites the old starting totals that the runs are
    // still compared with.
    AdjustRuns(changedBefore);
    for (std::size_t s = 0; s < kept; ++s) {
        const bool changed = changedBefore[s + 1] != changedBefore[s];
        const TTotalWords& now = TotalsAtPoint(stretchStarts[s]);
        // A remade stretch loses its shifts. An unchanged one may now begin from other totals, so
        // a shift stays only where Reshift accepts the move from the old word to the new.
        stretchShifts.Adjust(s, [&](int total, TChainShift& shift) {
            const auto slot = static_cast<std::size_t>(total);
            return !changed && shift.Reshift(totalsAtStretch[s][slot], now[slot]);
        });
        totalsAtStretch[s] = now;
    }
}

void TDecodedSuffix::AdjustRuns(std::span<const std::size_t> changedBefore)
{
    const std::size_t kept = changedBefore.size() - 1;
    for (int level = 1; (std::size_t{1} << level) <= 2 * kept; ++level) {
        const std::size_t width = std::size_t{1} << level;
        // Some runs start among the opens' stretches and reach past them. With kept 3, the run [2,
        // 4) has slot 5, which Resize kept, yet it takes in a stretch beyond the opens and must be
        // forgotten.
        for (std::size_t start = 0; RunSlot(start, level) < 2 * kept; start += width) {
            const bool holds =
                start + width <= kept && changedBefore[start + width] == changedBefore[start];
            const TTotalWords& was = totalsAtStretch[start];
            const TTotalWords& now = TotalsAtPoint(stretchStarts[start]);
            runShifts.Adjust(RunSlot(start, level), [&](int total, TChainShift& shift) {
                const auto slot = static_cast<std::size_t>(total);
                return holds && shift.Reshift(was[slot], now[slot]);
            });
        }
    }
}

std::size_t TDecodedSuffix::PointBegin(std::size_t i) const
{
    return i < opens.size() ? opens[i].change : closes[i - opens.size()].first;
}

// An open stores no end of its own: its changes run to the next opening, or to itemsEnd for the
// last block.
std::size_t TDecodedSuffix::PointEnd(std::size_t i) const
{
    if (i >= opens.size())
        return closes[i - opens.size()].second;
    return i + 1 < opens.size() ? opens[i + 1].change : itemsEnd;
}

const TTotalWords& TDecodedSuffix::TotalsAtPoint(std::size_t i) const
{
    return i < opens.size() ? opens[i].totals : totalsAtClose[i - opens.size()];
}

const TTotalWords& TDecodedSuffix::TotalsAfterPoint(std::size_t i) const
{
    if (i >= opens.size())
        return totalsAtClose[i - opens.size() + 1];
    return i + 1 < opens.size() ? opens[i + 1].totals : totalsAtItemsEnd;
}

// Returns false before touching totals, so callers can fall back to the plain journal replay.
// After SetStretchesAside stretchOfPoint is empty, which refuses the call here.
bool TDecodedSuffix::ReplayStretches(TCostTotals& totals, std::size_t first, std::size_t end) const
{
    // Both ends within one part: the opens' points end at the last item, the closes' after.
    if (totals.journal || end > stretchOfPoint.size() || first >= end ||
        (first < opens.size()) != (end <= opens.size()))
        return false;
    // Over less than two whole stretches the changes cost less made again side by side.
    const std::size_t wholeFrom =
        stretchOfPoint[first] + (stretchStarts[stretchOfPoint[first]] < first ? 1 : 0);
    // With starts 0, 3, 5 and 9, points [1, 9) hold stretches 1 and 2 whole, giving wholeFrom 1
    // and wholeEnd 3; points [1, 8) give wholeEnd 2 and are refused.
    const std::size_t wholeEnd =
        stretchOfPoint[end - 1] + (stretchStarts[stretchOfPoint[end - 1] + 1] == end ? 1 : 0);
    // Written as a sum because wholeEnd is one less than wholeFrom when the points lie strictly
    // inside one stretch, and an unsigned difference would wrap.
    if (wholeEnd < wholeFrom + 2)
        return false;
    const TTotalWords& atFirst = TotalsAtPoint(first);
    const TTotalWords& atEnd = TotalsAfterPoint(end - 1);
    for (std::size_t total = 0; total < totals.words.size(); ++total) {
        uint32_t& word = totals.words[total];
        if (word == atFirst[total])
            word = atEnd[total];
        else if (journal.AddsFloatsOnly(static_cast<int>(total)))
            word = CarryTotal(static_cast<int>(total), word, first, end);
        else
            word = journal.ReplayTotalBetween(static_cast<int>(total), word, PointBegin(first),
                                              PointEnd(end - 1), atFirst[total], atEnd[total]);
    }
    return true;
}

uint32_t TDecodedSuffix::CarryTotal(int total, uint32_t word, std::size_t first,
                                    std::size_t end) const
{
    // The whole stretches within the points, in the widest aligned runs that fit, in order.
    const std::size_t firstStretch = stretchOfPoint[first];
    const std::size_t lastStretch = stretchOfPoint[end - 1];
    std::size_t stretch = firstStretch + (stretchStarts[firstStretch] < first ? 1 : 0);
    const std::size_t wholeEnd = lastStretch + (stretchStarts[lastStretch + 1] == end ? 1 : 0);
    TCarry carry{total, word, first};
    while (stretch < wholeEnd && !carry.asRecorded) {
        // The run doubles while its start is aligned to the doubled width and it still fits:
        // stretches 3 to 11 are taken as [3, 4), [4, 8) and [8, 12).
        int level = 0;
        while (stretch % (std::size_t{2} << level) == 0 &&
               stretch + (std::size_t{2} << level) <= wholeEnd)
            ++level;
        CarryRun(carry, stretch, level);
        stretch += std::size_t{1} << level;
    }
    if (carry.asRecorded)
        return TotalsAfterPoint(end - 1)[static_cast<std::size_t>(total)];
    // Makes the changes still owed, from a last stretch that did not carry and from the points
    // behind the last whole stretch.
    Walk(carry, end);
    return carry.word;
}

void TDecodedSuffix::Walk(TCarry& carry, std::size_t to) const
{
    const auto slot = static_cast<std::size_t>(carry.total);
    if (carry.walkFrom < to)
        carry.word = journal.ReplayTotalBetween(
            carry.total, carry.word, PointBegin(carry.walkFrom), PointEnd(to - 1),
            TotalsAtPoint(carry.walkFrom)[slot], TotalsAfterPoint(to - 1)[slot]);
    carry.walkFrom = to;
}

void TDecodedSuffix::CarryRun(TCarry& carry, std::size_t start, int level) const
{
    const auto slot = static_cast<std::size_t>(carry.total);
    const std::size_t first = stretchStarts[start];
    const std::size_t end = stretchStarts[start + (std::size_t{1} << level)];
    // A shift applies to the total as it stands at the run's start, so the changes owed before it
    // are made first.
    Walk(carry, first);
    const uint32_t recorded = TotalsAtPoint(first)[slot];
    // Standing as recorded, the total goes on as recorded.
    if (carry.word == recorded) {
        carry.asRecorded = true;
        return;
    }
    const std::optional<TChainShift> shift = RunShift(carry.total, start, level);
    if (shift && shift->Carry(carry.word, recorded, TotalsAfterPoint(end - 1)[slot], carry.word)) {
        carry.walkFrom = end;
        return;
    }
    // walkFrom still stands at first, so the next Walk makes this stretch's changes.
    if (level == 0)
        return;
    CarryRun(carry, start, level - 1);
    if (!carry.asRecorded)
        CarryRun(carry, start + (std::size_t{1} << (level - 1)), level - 1);
}

// A run's shift is joined from its halves, down to single stretches summarised by the journal. No
// thread waits for another: a cell busy elsewhere gives an empty result, which leaves the longer
// run to a later try, and CarryRun goes on by halves or by the walk.
std::optional<TChainShift> TDecodedSuffix::RunShift(int total, std::size_t start, int level) const
{
    if (level == 0) {
        const std::size_t first = stretchStarts[start];
        const std::size_t end = stretchStarts[start + 1];
        return stretchShifts.Get(start, total, [&] {
            return journal.SummariseTotal(total, PointBegin(first), PointEnd(end - 1),
                                          TotalsAtPoint(first)[static_cast<std::size_t>(total)]);
        });
    }
    return runShifts.Get(RunSlot(start, level), total, [&]() -> std::optional<TChainShift> {
        const std::optional<TChainShift> low = RunShift(total, start, level - 1);
        if (!low)
            return std::nullopt;
        const std::optional<TChainShift> high =
            RunShift(total, start + (std::size_t{1} << (level - 1)), level - 1);
        if (!high)
            return std::nullopt;
        return TChainShift::Then(*low, *high);
    });
}

// The three spans run in parallel, entry 0 being the opening of block first, and must not be
// empty. Where at[k] is recorded[k], the record itself is updated, one total at a time.
void TDecodedSuffix::ReplayThroughOpens(TCostTotals& totals, int first,
                                        std::span<const std::size_t> marks,
                                        std::span<const TTotalWords* const> recorded,
                                        std::span<TTotalWords* const> at) const
{
    // Adding plus zero to minus zero gives plus zero, so a stretch of zero adds would change this
    // word's bits, while CarryOverStretch writes the word unchanged at the openings inside.
    constexpr uint32_t kNegativeZero = 0x80000000u;
    // The same blocks open as when the stretches were made.
    const bool stretched = stretchedOpens == opens.size() && !totalsAtStretch.empty();
    for (std::size_t total = 0; total < totals.words.size(); ++total) {
        const uint32_t word = totals.words[total];
        if (word == (*recorded[0])[total]) {
            // The blocks' own totals, updated in place, stand as they are.
            for (std::size_t k = 0; k < marks.size(); ++k)
                if (at[k] != recorded[k])
                    (*at[k])[total] = (*recorded[k])[total];
        } else if (stretched && word != kNegativeZero &&
                   journal.AddsFloatsOnly(static_cast<int>(total))) {
            CarryThroughOpens(static_cast<int>(total), word, first, marks, recorded, at);
        } else {
            journal.TotalThroughMarks(total, word, marks, recorded, at);
        }
    }
    totals.words = *at.back();
}

// Steps from mark to mark with word and recordedHere as the new and the recorded total at mark k.
// A stretch that starts at k is tried in one step; otherwise the journal makes the changes up to
// the next stretch start or the last mark.
void TDecodedSuffix::CarryThroughOpens(int total, uint32_t word, int first,
                                       std::span<const std::size_t> marks,
                                       std::span<const TTotalWords* const> recorded,
                                       std::span<TTotalWords* const> at) const
{
    const auto slot = static_cast<std::size_t>(total);
    const std::size_t last = marks.size() - 1;
    const auto firstOpen = static_cast<std::size_t>(first);
    // The opens' stretches come first.
    const auto starts = std::span(stretchStarts).first(totalsAtStretch.size());
    // at[k] may be recorded[k]: each recorded word is read before its own is written.
    uint32_t recordedHere = (*recorded[0])[slot];
    std::size_t k = 0;
    while (k < last) {
        // Standing as recorded, the total goes on as recorded.
        if (word == recordedHere) {
            (*at[k])[slot] = word;
            for (++k; k <= last; ++k)
                if (at[k] != recorded[k])
                    (*at[k])[slot] = (*recorded[k])[slot];
            return;
        }
        const std::size_t open = firstOpen + k;
        const auto start = std::lower_bound(starts.begin(), starts.end(), open);
        std::size_t to = last;
        if (start != starts.end() && *start == open) {
            const auto stretch = static_cast<std::size_t>(start - starts.begin());
            // The mark at which the stretch ends: with first 4, a stretch of blocks 6 to 9 runs
            // from mark 2 to mark 6. If the marks stop before that, its shift cannot be used.
            const std::size_t endK = stretchStarts[stretch + 1] - firstOpen;
            if (endK <= last) {
                const uint32_t recordedEnd = (*recorded[endK])[slot];
                if (CarryOverStretch(stretch, total, recordedHere, word, k, recorded, at, endK)) {
                    recordedHere = recordedEnd;
                    k = endK;
                    continue;
                }
            }
            to = std::min(last, endK);
        } else if (start != starts.end()) {
            to = std::min(last, *start - firstOpen);
        }
        // Change by change up to the next stretch's start.
        const std::size_t count = to - k + 1;
        const uint32_t recordedTo = (*recorded[to])[slot];
        journal.TotalThroughMarks(slot, word, marks.subspan(k, count), recorded.subspan(k, count),
                                  at.subspan(k, count));
        word = (*at[to])[slot];
        recordedHere = recordedTo;
        k = to;
    }
    (*at[last])[slot] = word;
}

// On false neither word nor the words in at have been touched, so the caller can still replay from
// mark k. The total at endK is handed back through word and not written to at here.
bool TDecodedSuffix::CarryOverStretch(std::size_t stretch, int total, uint32_t recorded,
                                      uint32_t& word, std::size_t k,
                                      std::span<const TTotalWords* const> recordedAt,
                                      std::span<TTotalWords* const> at, std::size_t endK) const
{
    const auto slot = static_cast<std::size_t>(total);
    // The shift holds for the totals the stretch began with as it was worked out.
    if (totalsAtStretch[stretch][slot] != recorded)
        return false;
    const std::optional<TChainShift> shift = stretchShifts.Ready(stretch, total);
    uint32_t carried = 0;
    if (!shift || !shift->Carry(word, recorded, (*recordedAt[endK])[slot], carried))
        return false;
    switch (shift->kind) {
    case TChainShift::kUntouched:
    case TChainShift::kZeroAdds:
        for (std::size_t j = k; j < endK; ++j)
            (*at[j])[slot] = word;
        break;
    // Recorded 100 and now 102.5 give a delta of 2.5, so an opening recorded at 140.25 becomes
    // 142.75.
    case TChainShift::kShifted: {
        // Every sum on the way moved by the same delta, exactly (Carry checked it).
        const double delta = static_cast<double>(std::bit_cast<float>(word)) -
                             static_cast<double>(std::bit_cast<float>(recorded));
        (*at[k])[slot] = word;
        for (std::size_t j = k + 1; j < endK; ++j) {
            const double was = std::bit_cast<float>((*recordedAt[j])[slot]);
            (*at[j])[slot] = std::bit_cast<uint32_t>(static_cast<float>(was + delta));
        }
        break;
    }
    default:
        // A set amid the stretch: the words ahead of it are not known.
        return false;
    }
    // Set last, since the delta and the words written above need the total as it stood at mark k.
    word = carried;
    return true;
}
