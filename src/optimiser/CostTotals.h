#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

// The 37 cost totals of an evaluation, each 32 bits, some floats and some integers; the
// decoding adds to them and the cost weighs them. Positions are fixed: the plan state copies
// them as one block.
enum CostTotal : int
{
    COST_MONEY = 0,                   // float: every money cost
    COST_TIME_RATIO_WORK = 1,         // int
    COST_BUDGET_PREMIUM = 2,          // float
    COST_EXTRA_DRIVING_MINUTES = 3,   // int, reported
    COST_EXTRA_DRIVING_PENALTY = 4,   // float
    COST_WORKING_MINUTES = 5,         // int
    COST_EXTRA_WORKING_MINUTES = 6,   // int, reported
    COST_EXTRA_WORKING_END = 7,       // int, reported
    COST_EXTRA_WORKING_PENALTY = 8,   // float
    COST_UNUSED_10 = 9,               //
    COST_MINUTES_OUT_OF_WINDOWS = 10, // int, reported
    COST_LATENESS_PENALTY = 11,       // float
    COST_ASAP_PENALTY = 12,           // float
    COST_EXTRA_PENALTIES = 13,        // float
    COST_DETOUR_PENALTY = 14,         // float, also added to the extra penalties
    COST_BROKEN_RULES = 15,           // float
    COST_GROUP_LATE_MINUTES = 16,     // int, reported
    COST_OWN_RETURN_TRIPS = 17,       // float
    COST_TIME_RATIO_CORRECTION = 18,  // int
    COST_KM = 19,                     // float
    COST_UNUSED_21 = 20,              //
    COST_QUANTITY1 = 21,              // float
    COST_QUANTITY2 = 22,              // float
    COST_QUANTITY3 = 23,              // float
    COST_SAME_NODE = 24,              // int
    COST_SAME_LOCATION = 25,          // int
    COST_SAME_POSTCODE = 26,          // int
    COST_EQUALISATION = 27,           // float
    COST_LOAD_BONUS = 28,             // float
    COST_CUSTOMERS1 = 29,             // int
    COST_CUSTOMERS2 = 30,             // int
    COST_SAME_VEHICLE_PREMIUM = 31,   // float
    COST_PREASSIGNED_CHANGES = 32,    // int
    COST_CHECK_COUNTER = 33,          // int
    COST_END_MINUTES = 34,            // int
    COST_FICTITIOUS_SERVICES = 35,    // int
    COST_INDIVISIBLE_COUNTER = 36,    // int
    COST_TOTAL_COUNT = 37,
};

struct TCostTotals;

using TTotalWords = std::array<uint32_t, COST_TOTAL_COUNT>;

// What a stretch of a journal does to one total, for a total that stands delta off the recording
// as the stretch begins. Where every exact sum the recording's float additions made, and each
// plus delta, lie in one binary order of magnitude [2^e, 2^(e+1)), each rounds onto the same grid
// of floats, so the total ends exactly delta off the recording's end (a sum halfway between two
// floats keeps delta only when delta is an even number of grid steps).
struct TChainShift
{
    enum EKind : uint8_t
    {
        kUntouched, // no change to the total
        kZeroAdds,  // only additions of ±0: a total that is not 0 stays as it is
        kShifted,   // float additions, all sums in [2^e, 2^(e+1)): down, up and tie apply
        kSetAmid,   // a set: the total ends as recorded
        kWalk,      // anything else: the changes are made again one by one
    };
    double down = 0; // the lowest sum less 2^e: delta may go this far below 0
    double up = 0;   // 2^(e+1) less the highest sum: delta stays below it
    int16_t exponent = 0;
    EKind kind = kUntouched;
    bool tie = false; // a sum fell halfway between two floats
    // The word a total at `word`, where the recording stood at `recorded` and ended at
    // `recordedEnd`, ends with; false where the stretch must be made again change by change.
    bool Carry(uint32_t word, uint32_t recorded, uint32_t recordedEnd, uint32_t& result) const;
    // Made the shift of the same changes recorded from `to` instead of `from`; false where their
    // sums would not all move by the difference, or the bounds not exactly (to be worked out
    // again).
    bool Reshift(uint32_t from, uint32_t to);
    // The shift of first's changes followed by second's, recorded one after the other: kWalk
    // where no single step carries a total over both exactly.
    static TChainShift Then(const TChainShift& first, const TChainShift& second);
};

// The changes made to one totals block, in their order, so that they can be made again on
// another block with the very same rounding (a float sum depends on the order of its terms).
// Each total's changes are also kept apart as they come, for ReplayBetween.
class CCostJournal
{
  public:
    enum EChange : uint8_t
    {
        kSet,
        kAddFloat,
        kAddInt,
    };
    // Records the changes made to totals until Stop.
    void Start(TCostTotals& totals);
    // As Start, after the changes already recorded.
    void Continue(TCostTotals& totals);
    void Stop();
    std::size_t Size() const { return m_changes.size(); }
    // Forgets the changes from mark on: the block was put back as it stood at mark.
    void Rewind(std::size_t mark);
    // Makes the changes [begin, end) again on totals.
    void Replay(TCostTotals& totals, std::size_t begin, std::size_t end) const;
    // Adds from's changes [begin, end) after the ones recorded.
    void Append(const CCostJournal& from, std::size_t begin, std::size_t end);
    // Puts all of from's changes in place of the changes [begin, end), those behind moving
    // along: a stretch recorded again costs what it and the moves take, not a copy of the rest.
    void Replace(std::size_t begin, std::size_t end, const CCostJournal& from);
    // As Replay, where the totals stood as atBegin at begin and as atEnd at end on the
    // recording: a total that stands as it did at begin ends as recorded, and an integer total
    // only added to moves by the recorded difference, so only the other totals' changes are
    // made again. A change touches its own total alone, so the words are Replay's, to the bit.
    void ReplayBetween(TCostTotals& totals, std::size_t begin, std::size_t end,
                       const TTotalWords& atBegin, const TTotalWords& atEnd) const;
    // As ReplayBetween from marks.front() to marks.back() (journal places, rising), where the
    // recording stood as *recorded[k] at marks[k]: *at[k] receives the totals as they stand at
    // marks[k]. One walk over each total's changes for all the marks. at[k] may be recorded[k]:
    // each total's recorded words are read before its own are written.
    void ReplayThroughMarks(TCostTotals& totals, std::span<const std::size_t> marks,
                            std::span<const TTotalWords* const> recorded,
                            std::span<TTotalWords* const> at) const;
    // ReplayThroughMarks for one total that stands otherwise than recorded at the first mark.
    void TotalThroughMarks(std::size_t total, uint32_t word, std::span<const std::size_t> marks,
                           std::span<const TTotalWords* const> recorded,
                           std::span<TTotalWords* const> at) const;
    // Whether the journal added only floats to total (sets aside): ReplayBetween's sums that
    // depend on their order.
    bool AddsFloatsOnly(int total) const
    {
        return m_byTotal[Slot(total)].adds == TTotalIndex::kFloats;
    }
    // ReplayBetween for one total: the word it ends with at end from word at begin, where the
    // recording stood as atBegin and atEnd.
    uint32_t ReplayTotalBetween(int total, uint32_t word, std::size_t begin, std::size_t end,
                                uint32_t atBegin, uint32_t atEnd) const;
    // What the changes [begin, end) do to a total only added floats to (AddsFloatsOnly), from
    // the word it stood at at begin (TChainShift).
    TChainShift SummariseTotal(int total, std::size_t begin, std::size_t end,
                               uint32_t atBegin) const;
    bool operator==(const CCostJournal& other) const
    {
        return m_changes == other.m_changes && m_byTotal == other.m_byTotal;
    }
    // Out of line and cold: the decodings' every addition passes by its call.
    [[gnu::cold, gnu::noinline]] void Note(int total, EChange change, uint32_t word);

  private:
    struct TChange
    {
        uint32_t word;
        uint8_t total;
        EChange change;
        bool operator==(const TChange&) const = default;
    };
    // One total's changes in the journal's order, but for the floats added ±0: such an
    // addition leaves a float as it was (but -0), so a total only ever added floats to needs
    // none of them.
    struct TTotalIndex
    {
        enum EAdds : uint8_t
        {
            kNone,
            kInts,
            kFloats,
            kBoth,
        };
        std::vector<uint32_t> at; // the changes' places in the journal
        std::vector<uint32_t> words;
        std::vector<uint32_t> sets; // the indexes in `at` of the kSet changes
        // The additions the journal has held since it last started: a total added both kinds
        // is made again change by change.
        EAdds adds = kNone;
        bool operator==(const TTotalIndex&) const = default;
    };
    static std::size_t Slot(int total) { return static_cast<std::size_t>(total); }
    // A total's index entries in [begin, end) from the last set among them on, and the word
    // they start from (the set's, else the one given) at journal place fromPlace.
    struct TChainRange
    {
        std::size_t from = 0;
        std::size_t last = 0;
        uint32_t start = 0;
        bool afterSet = false;
        std::size_t fromPlace = 0;
    };
    TChainRange ChainRange(const TTotalIndex& index, uint32_t word, std::size_t begin,
                           std::size_t end) const;
    void IndexChange(std::size_t place, const TChange& change);
    // A float-only total's word at end from its range's start, its changes made one by one.
    uint32_t FloatChain(std::size_t total, const TChainRange& range, std::size_t end) const;
    // The word total ends with after Replay's changes [begin, end) to it alone, from word.
    uint32_t ReplayOneTotal(int total, uint32_t word, std::size_t begin, std::size_t end) const;

    TCostTotals* m_totals = nullptr;
    std::vector<TChange> m_changes;
    std::array<TTotalIndex, COST_TOTAL_COUNT> m_byTotal;
};

// The totals as raw words, read and added to through their type.
struct TCostTotals
{
    std::array<uint32_t, COST_TOTAL_COUNT> words{};
    // The journal recording this block's changes, if any: a copy takes the words only.
    CCostJournal* journal = nullptr;

    TCostTotals() = default;
    TCostTotals(const TCostTotals& other) : words(other.words) {}
    TCostTotals& operator=(const TCostTotals& other)
    {
        words = other.words;
        return *this;
    }

    float Float(int total) const { return std::bit_cast<float>(words[Slot(total)]); }
    int32_t Int(int total) const { return static_cast<int32_t>(words[Slot(total)]); }
    void SetFloat(int total, float value) { Set(total, std::bit_cast<uint32_t>(value)); }
    void SetInt(int total, int32_t value) { Set(total, static_cast<uint32_t>(value)); }
    void AddFloat(int total, float value)
    {
        if (journal) [[unlikely]]
            journal->Note(total, CCostJournal::kAddFloat, std::bit_cast<uint32_t>(value));
        words[Slot(total)] = std::bit_cast<uint32_t>(Float(total) + value);
    }
    void AddInt(int total, int32_t value)
    {
        if (journal) [[unlikely]]
            journal->Note(total, CCostJournal::kAddInt, static_cast<uint32_t>(value));
        words[Slot(total)] = static_cast<uint32_t>(Int(total) + value);
    }
    void Clear() { words.fill(0); }

    bool operator==(const TCostTotals& other) const { return words == other.words; }

  private:
    static std::size_t Slot(int total) { return static_cast<std::size_t>(total); }
    void Set(int total, uint32_t word)
    {
        if (journal) [[unlikely]]
            journal->Note(total, CCostJournal::kSet, word);
        words[Slot(total)] = word;
    }
};

class CUserParameters;

// The two halves of a cost.
struct TCost
{
    float gross = 0;
    float bonus = 0;
    float Value() const { return gross - bonus; }
};

// The factors that weigh the totals into a cost, resolved once from the parameters.
struct TCostWeights
{
    bool costPerQuantity = false;   // "CostPerQuantity"
    bool quantitiesControl = false; // "QuantitiesControl"
    bool fares = false;             // "Fares"
    bool timeRatio = false;         // "TimeRatio"
    int32_t costFactor = 1;         // "CostFactor", "CostFactorCorrection"
    float costFactorCorrection = 1.0f;
    int32_t kmFactor = 1; // "KmFactor", "KmFactorCorrection"
    float kmFactorCorrection = 1.0f;
    int32_t workingFactor = 0; // "WorkingFactor", "WorkingFactorCorrection"
    float workingFactorCorrection = 1.0f;
    int32_t lateFactor = 1;                // "PntLate"
    int32_t extraWorkFactor = 1;           // "PntWork"
    int32_t extraDrivingFactor = 1;        // "PntDrive"
    int32_t asapFactor = 1;                // "PntASAP"
    int32_t extraPenaltiesFactor = 0;      // "ExtraPenaltiesFactor"
    int32_t brokenRulesFactor = 1000000;   // "CastigoSaltarseReglas"
    int32_t equalisationFactor = 0;        // "EqualizeHours"
    int32_t closePointsFactor = 0;         // "ClosePointsFactor"
    int32_t sameLocationFactor = 0;        // "SameLocationFactor"
    int32_t sameNodeFactor = 0;            // "SameNodeFactor"
    int32_t samePostcodeFactor = 0;        // "SameCPFactor"
    int32_t customersBonusFactor = 0;      // "TotalNumberOfCustomersBonusFactor"
    int32_t loadBonusFactor = 0;           // "LoadBonusFactor"
    float sameVehiclePremiumFactor = 0.0f; // "PremioPorMismoVehiculoFactor"
    float budgetPremiumFactor = 0.0f;      // "PremioPresupuesto"
};

TCostWeights ResolveCostWeights(const CUserParameters& parameters);

// The totals weighed by the planning parameters. With "CostPerQuantity" or "TimeRatio" on and
// nothing served the per-quantity factor is 1, so no division by zero reaches a cost.
TCost WeighCostTotals(const TCostTotals& totals, const TCostWeights& weights);
TCost WeighCostTotals(const TCostTotals& totals, const CUserParameters& parameters);
