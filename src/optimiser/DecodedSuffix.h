#pragma once

#include "optimiser/CostTotals.h"
#include "optimiser/DayAvailability.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// What each stretch of a record's journal does to each float total (TChainShift), worked out by
// the first thread that needs it while others make that stretch's changes themselves: the trials
// behind a block then carry such a total over most of the record in a few steps instead of
// adding up every change after the block. A copy starts without any.
class CStretchShifts
{
  public:
    CStretchShifts() = default;
    CStretchShifts(const CStretchShifts&) {}
    CStretchShifts& operator=(const CStretchShifts&)
    {
        Reset(0);
        return *this;
    }
    // Room for stretches, none worked out; only while no thread reads them.
    void Reset(std::size_t stretches);
    // As Reset, the first `kept` stretches' shifts kept.
    void Resize(std::size_t stretches, std::size_t kept);
    // Each shift of stretch worked out made what adjust(total, shift) makes it, or forgotten
    // where that returns false; only while no thread reads them.
    template <class TAdjust> void Adjust(std::size_t stretch, TAdjust&& adjust)
    {
        for (int total = 0; total < COST_TOTAL_COUNT; ++total) {
            const std::size_t cell = stretch * COST_TOTAL_COUNT + static_cast<std::size_t>(total);
            if (m_states[cell].load(std::memory_order_relaxed) == kReady &&
                !adjust(total, m_shifts[cell]))
                m_states[cell].store(kNone, std::memory_order_relaxed);
        }
    }
    std::size_t Size() const { return m_size; }
    // Stretch's shift of total where one is worked out; only while no thread works one out.
    std::optional<TChainShift> Ready(std::size_t stretch, int total) const
    {
        const std::size_t cell = stretch * COST_TOTAL_COUNT + static_cast<std::size_t>(total);
        if (stretch >= m_size || m_states[cell].load(std::memory_order_acquire) != kReady)
            return std::nullopt;
        return m_shifts[cell];
    }
    // Stretch's shift of total, worked out by summarise() where none has been yet; empty while
    // another thread works it out, or where summarise() gives none (left to work out later).
    template <class TSummarise>
    std::optional<TChainShift> Get(std::size_t stretch, int total, TSummarise&& summarise) const
    {
        const std::size_t cell = stretch * COST_TOTAL_COUNT + static_cast<std::size_t>(total);
        std::atomic<uint8_t>& state = m_states[cell];
        uint8_t seen = state.load(std::memory_order_acquire);
        if (seen == kNone &&
            state.compare_exchange_strong(seen, kBusy, std::memory_order_acquire)) {
            const std::optional<TChainShift> shift = summarise();
            if (!shift) {
                state.store(kNone, std::memory_order_release);
                return std::nullopt;
            }
            m_shifts[cell] = *shift;
            state.store(kReady, std::memory_order_release);
            seen = kReady;
        }
        if (seen != kReady)
            return std::nullopt;
        return m_shifts[cell];
    }

  private:
    enum : uint8_t
    {
        kNone,
        kBusy,
        kReady,
    };
    mutable std::vector<TChainShift> m_shifts;
    mutable std::unique_ptr<std::atomic<uint8_t>[]> m_states;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
};

// A vehicle's block a trial decodes itself while the others make their recorded changes: its
// index in the record's opens, and the trial's positions of its pair and of the next block's
// pair (the trial's length after the last block).
struct TChangedBlock
{
    int open = -1;
    int at = 0;
    int end = 0;
};

// A whole cost-only decoding of a reference sequence kept as the changes it made to the cost
// totals: from where each vehicle's block opened to the last item, and each pair's close at the
// plan's end. Where every block decodes from its own pair's state alone, a trial equal to the
// reference from one of those blocks on decodes up to it and makes the rest of the changes from
// here, in the same order: the cost a whole decoding gives, to the last bit.
struct TDecodedSuffix
{
    // The totals a decoding reads to decide what it does (the rest only add up).
    static constexpr std::array<int, 3> kDecidingTotals = {
        COST_FICTITIOUS_SERVICES, COST_PREASSIGNED_CHANGES, COST_INDIVISIBLE_COUNTER};

    struct TBlockOpen
    {
        int position = 0;                  // the pair's item
        std::size_t change = 0;            // the journal's size as the block opened
        std::array<int32_t, 3> deciding{}; // kDecidingTotals as they stood then
        // Every total as it stood then: where a block decodes alone, the blocks ahead of it
        // are taken as they decoded at once instead of their changes made again one by one.
        std::array<uint32_t, COST_TOTAL_COUNT> totals{};
        bool operator==(const TBlockOpen&) const = default;
    };
    CCostJournal journal;
    std::vector<TBlockOpen> opens; // in the items' order
    std::size_t itemsEnd = 0;      // the journal's size once the last item was decoded
    std::array<uint32_t, COST_TOTAL_COUNT> totalsAtItemsEnd{}; // every total then
    // Per pair row: its close's changes, and its block's index in opens (-1 none).
    std::vector<std::pair<std::size_t, std::size_t>> closes;
    // Every total as each pair row's close began, and once more after the last row's.
    std::vector<std::array<uint32_t, COST_TOTAL_COUNT>> totalsAtClose;
    std::vector<int> openOfRow;
    // The pairs whose vehicle no block opened: a trial closes them itself.
    std::vector<int> unopenedRows;
    // With days off planned by days: the places each day had left as each block opened (the
    // days of one open after another), and the table as the whole decoding left it.
    std::vector<int32_t> dayPlacesAtOpen;
    TDayAvailability daysAtEnd;

    // With PrepareStretches, the record's points: each block's opening (its changes up to the
    // next one's, the last up to itemsEnd), then each pair row's close where the closes follow
    // one another in the journal; the points at which stretches of some changes begin (and the
    // end), each point's stretch, and the stretches' shifts.
    std::vector<std::size_t> stretchStarts;
    std::vector<uint32_t> stretchOfPoint;
    CStretchShifts stretchShifts;
    // What each aligned run of 2^L stretches [a, a + 2^L) (L from 1) does to each float total,
    // its halves' shifts made one (TChainShift::Then), at RunSlot: a trial carries a total
    // over the rest of the record in a few runs, descending into those that do not carry it.
    CStretchShifts runShifts;
    // The totals each stretch of the opens began with as its shifts were worked out, and how
    // many blocks had opened: a record updated in place keeps the shifts that still hold.
    std::vector<TTotalWords> totalsAtStretch;
    std::size_t stretchedOpens = 0;
    // With PrepareStretches, whether each pair row's close follows the one before in the journal.
    bool closesFollow = false;
    // The slot in runShifts of the run of 2^level stretches from stretch start: each in the
    // middle of its run's twice, so a run keeps its slot as stretches are added behind it.
    static std::size_t RunSlot(std::size_t start, int level)
    {
        return 2 * start + (std::size_t{1} << level) - 1;
    }

    // While the record is updated in place no replay takes the stretches, which are kept for
    // PrepareStretchesAfter.
    void SetStretchesAside()
    {
        stretchOfPoint.clear();
        closesFollow = false;
    }
    void Clear()
    {
        SetStretchesAside();
        stretchStarts.clear();
        stretchShifts.Reset(0);
        runShifts.Reset(0);
        totalsAtStretch.clear();
        stretchedOpens = 0;
        journal.Rewind(0);
        opens.clear();
        itemsEnd = 0;
        totalsAtItemsEnd = {};
        closes.clear();
        totalsAtClose.clear();
        openOfRow.clear();
        unopenedRows.clear();
        dayPlacesAtOpen.clear();
        daysAtEnd.Clear();
    }
    // The places left on each day as block open opened; empty without the table.
    std::span<const int32_t> DayPlacesAt(int open) const;
    // Whether the blocks behind the pair's block decode as recorded when that pair holds the
    // days of `held` instead: a day whose holding changed still had a place left at the end
    // (places only fall, so no later booking saw that day full, and one place more or less
    // changes none of them).
    bool LaterBookingsKept(int pairRow, const TDayAvailability& held) const;
    // The places of blocks [first, end) as they opened, less booked a day (empty: none).
    void TakePlaces(int first, int end, std::span<const int32_t> booked);
    // The first block opened after position, or -1.
    int FirstOpenAfter(int position) const;
    // Makes the replays below carry float totals over whole stretches of about stretchChanges
    // changes once the record is complete and before any thread replays it.
    static constexpr std::size_t kStretchChanges = 2048;
    void PrepareStretches(std::size_t stretchChanges = kStretchChanges);
    // As PrepareStretches once the changes of the blocks `remade` were made again in place, the
    // same blocks opening: the opens' stretches stay, their shifts kept where they still hold
    // (all made again where a stretch of several blocks grew past twice its size).
    void PrepareStretchesAfter(std::span<const int> remade,
                               std::size_t stretchChanges = kStretchChanges);
    // The recorded changes from block open's opening to the last item's, made on totals.
    void ReplayFromOpen(TCostTotals& totals, int open) const
    {
        if (ReplayStretches(totals, static_cast<std::size_t>(open), opens.size()))
            return;
        const TBlockOpen& from = opens[static_cast<std::size_t>(open)];
        journal.ReplayBetween(totals, from.change, itemsEnd, from.totals, totalsAtItemsEnd);
    }
    // The recorded closes of rows [first, end), one after the other in the journal.
    void ReplayCloses(TCostTotals& totals, int first, int end) const
    {
        if (ReplayStretches(totals, opens.size() + static_cast<std::size_t>(first),
                            opens.size() + static_cast<std::size_t>(end)))
            return;
        const std::size_t begin = closes[static_cast<std::size_t>(first)].first;
        const std::size_t to = closes[static_cast<std::size_t>(end - 1)].second;
        const auto next = static_cast<std::size_t>(end);
        if (totalsAtClose.size() == closes.size() + 1 &&
            (next == closes.size() || closes[next].first == to))
            journal.ReplayBetween(totals, begin, to, totalsAtClose[static_cast<std::size_t>(first)],
                                  totalsAtClose[static_cast<std::size_t>(end)]);
        else
            journal.Replay(totals, begin, to);
    }
    // Those from block first's opening to block last's.
    void ReplayBetweenOpens(TCostTotals& totals, int first, int last) const
    {
        if (ReplayStretches(totals, static_cast<std::size_t>(first),
                            static_cast<std::size_t>(last)))
            return;
        const TBlockOpen& from = opens[static_cast<std::size_t>(first)];
        const TBlockOpen& to = opens[static_cast<std::size_t>(last)];
        journal.ReplayBetween(totals, from.change, to.change, from.totals, to.totals);
    }

    // As the journal's ReplayThroughMarks where marks are the openings of blocks first, first + 1
    // ... and an end (the next open's or the last item's): while the record is updated in
    // place, a float total is carried over each whole stretch of those blocks whose shift is
    // worked out, its words at the openings within moving by the same delta, instead of being
    // added up change by change. Only while no thread replays the record.
    void ReplayThroughOpens(TCostTotals& totals, int first, std::span<const std::size_t> marks,
                            std::span<const TTotalWords* const> recorded,
                            std::span<TTotalWords* const> at) const;

  private:
    // ReplayThroughOpens for one float-only total standing otherwise than recorded.
    void CarryThroughOpens(int total, uint32_t word, int first, std::span<const std::size_t> marks,
                           std::span<const TTotalWords* const> recorded,
                           std::span<TTotalWords* const> at) const;
    // Total carried over the opens' stretch, from mark k (where it stands at word, recorded at
    // recorded) to mark endK: its words at the marks between written to `at` and word made the
    // one at endK; false where the stretch's changes must be made again one by one.
    bool CarryOverStretch(std::size_t stretch, int total, uint32_t recorded, uint32_t& word,
                          std::size_t k, std::span<const TTotalWords* const> recordedAt,
                          std::span<TTotalWords* const> at, std::size_t endK) const;
    // The stretches from point `from` on, after those that start before it.
    void StretchFrom(std::size_t from, std::size_t stretchChanges);
    void NoteStretchedOpens();
    // Point i: its changes' places in the journal and the totals as they begin and end.
    std::size_t PointBegin(std::size_t i) const;
    std::size_t PointEnd(std::size_t i) const;
    const TTotalWords& TotalsAtPoint(std::size_t i) const;
    const TTotalWords& TotalsAfterPoint(std::size_t i) const;
    // The changes of points [first, end) made on totals; false (nothing made) where the points
    // are not prepared or a journal records the totals.
    bool ReplayStretches(TCostTotals& totals, std::size_t first, std::size_t end) const;
    // One float total from word as point first begins to point end - 1's end.
    uint32_t CarryTotal(int total, uint32_t word, std::size_t first, std::size_t end) const;
    // A total on its way over points: its word at point walkFrom, the changes from there not yet
    // made; asRecorded once it stands as recorded (and so goes on).
    struct TCarry
    {
        int total = 0;
        uint32_t word = 0;
        std::size_t walkFrom = 0;
        bool asRecorded = false;
    };
    // The changes of the points from carry.walkFrom up to point `to` made on the total.
    void Walk(TCarry& carry, std::size_t to) const;
    // The total carried over the run of 2^level stretches from stretch start: in one step where
    // its shift keeps it exact, else over its halves; a stretch that does not carry it is left to
    // the walk.
    void CarryRun(TCarry& carry, std::size_t start, int level) const;
    // The run's shift of total, worked out where it is not yet; empty while another thread works
    // it or a part of it out.
    std::optional<TChainShift> RunShift(int total, std::size_t start, int level) const;
    // The runs within the opens' kept stretches made to hold for the totals they now begin with,
    // those over a remade stretch (changedBefore: how many before each) or past kept forgotten.
    void AdjustRuns(std::span<const std::size_t> changedBefore);
};
