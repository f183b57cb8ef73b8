#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class CTrevantorGen;
struct TChangedBlock;
struct TDecodedSuffix;

// How the search costs a move of its reference sequence: with on, only the vehicles the move
// changed are decoded and the others make the changes a recorded whole decoding made
// (CDecodedPrefixes::ChangedBlocks); off, from the decoding stopped before the move's first
// item to the first block after it. The cost is the same to the bit. Process-wide, set at each
// engine start (key "Evaluacion por vehiculo").
void SetMovesDecodedPerVehicle(bool on);
bool GetMovesDecodedPerVehicle();

// Cost-only decodings of one reference sequence (a local search's best sequence), stopped at
// evenly spaced positions and made as they are first asked for. A trial sequence that shares
// the reference's first p items goes on from the one stopped furthest at or before p instead of
// decoding that start again: a move's cost is then decoded from about where the move begins.
// Genes evaluated at once on several threads may share one: each decoding is made once, by the
// first trial that asks for it, and only read after; a trial never waits for another's making.
// SetReference, and a change of the trials' construction mark, come while none evaluates.
class CDecodedPrefixes
{
  public:
    CDecodedPrefixes();
    ~CDecodedPrefixes();
    CDecodedPrefixes(const CDecodedPrefixes&) = delete;
    CDecodedPrefixes& operator=(const CDecodedPrefixes&) = delete;

    // items become the reference; the decodings made that read only items the new reference
    // shares with the old one are kept.
    void SetReference(const unsigned short* items, int length);
    // The decoding stopped furthest at or before the first position where trial's items differ
    // from the reference's, made now if need be; null when none stops that early.
    const CTrevantorGen* Before(const CTrevantorGen& trial);
    // The reference's whole decoding, recorded when first asked for, and its first block that
    // opens after the last item where trial differs from the reference; null when the plan's
    // blocks do not decode alone or no block follows the change.
    std::pair<const TDecodedSuffix*, int> After(const CTrevantorGen& trial);
    // How many of suffix's first blocks (After's record) trial decodes as the reference did:
    // those whose items and the pair item ending them lie before trial's first item unlike the
    // reference's. Their pairs close as recorded.
    int UnchangedOpens(const CTrevantorGen& trial, const TDecodedSuffix& suffix) const;
    // The reference's whole decoding, with changed filled with the blocks trial changes, in the
    // items' order; null (changed empty) when the plan's blocks do not decode alone, trial
    // equals the reference or does not keep its vehicles in their order.
    const TDecodedSuffix* ChangedBlocks(const CTrevantorGen& trial,
                                        std::vector<TChangedBlock>& changed);
    // How many decodings stand made (for the tests).
    int GetMadeCount() const { return m_made.load(std::memory_order_acquire); }

  private:
    // Decodings kept at most, besides the whole one.
    static constexpr int kMostDecodings = 16;

    // The decoding with index (stopped at (index + 1) times the spacing) made from the one
    // before it, or from the start when that cannot be taken over; false when the chain ends.
    bool Make(int index, const CTrevantorGen& trial);
    // No decoding from index on: false.
    bool Refuse(int index);
    // The reference's whole decoding, recorded when first asked for; null when the plan's
    // blocks do not decode alone or trial is of another length or construction mark.
    const TDecodedSuffix* Recorded(const CTrevantorGen& trial);
    // Recorded's making of the record, under m_recording.
    void Record(int length, int pairs, const CTrevantorGen& trial);

    // Tried, never waited for, to make the decodings and the record; what is made is published
    // by m_made and m_suffixMade, so that trials read it without a lock.
    std::mutex m_making;
    std::mutex m_recording;
    // The reference's whole decoding and its record (After), made again when the reference
    // changes; usable where the plan's blocks decode alone and no order went to another pair.
    std::unique_ptr<CTrevantorGen> m_whole;
    std::unique_ptr<TDecodedSuffix> m_suffix;
    bool m_wholeDecoded = false;
    std::atomic<bool> m_suffixMade{false};
    bool m_suffixUsable = false;
    // Whether every pair item of the reference opened a block of the record.
    bool m_everyPairOpens = false;
    std::vector<unsigned short> m_reference;
    // Never resized while trials read it: its slots stay where they are.
    std::array<std::unique_ptr<CTrevantorGen>, kMostDecodings> m_decodings;
    int m_spacing = 0;
    std::atomic<int> m_made{0};
    // A decoding that read past its stop cannot be gone on from: none after it is made.
    std::atomic<int> m_limit{0};
    std::atomic<int> m_constructionMark{0};
};
