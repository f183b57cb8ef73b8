#include "optimiser/DecodedPrefixes.h"

#include "model/Resources.h"
#include "optimiser/DecodedSuffix.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/GeneItems.h"
#include "optimiser/TrevantorGen.h"

#include <algorithm>
#include <atomic>

namespace {
// Each decoding kept holds a workspace of its own: a few of them (kMostDecodings) bound the
// memory, and a trial then decodes on average half a spacing more than from its first changed
// position. Below this a decoding more saves less than taking over its state costs.
constexpr int kLeastSpacing = 8;
} // namespace

namespace {
std::atomic<bool>& MovesDecodedPerVehicle()
{
    static std::atomic<bool> on{false};
    return on;
}
} // namespace

void SetMovesDecodedPerVehicle(bool on)
{
    MovesDecodedPerVehicle().store(on, std::memory_order_relaxed);
}

bool GetMovesDecodedPerVehicle()
{
    return MovesDecodedPerVehicle().load(std::memory_order_relaxed);
}

CDecodedPrefixes::CDecodedPrefixes() = default;
CDecodedPrefixes::~CDecodedPrefixes() = default;

void CDecodedPrefixes::SetReference(const unsigned short* items, int length)
{
    if (static_cast<std::size_t>(length) != m_reference.size()) {
        m_suffixMade = false;
        m_reference.assign(items, items + length);
        m_spacing = std::max(kLeastSpacing, (length + kMostDecodings) / (kMostDecodings + 1));
        m_limit = length > 0 ? (length - 1) / m_spacing : 0;
        m_made = 0;
        return;
    }
    const auto shared =
        std::mismatch(m_reference.begin(), m_reference.end(), items).first - m_reference.begin();
    if (shared == length)
        return;
    m_suffixMade = false;
    m_made = std::min(m_made.load(), static_cast<int>(shared) / m_spacing);
    m_limit = (length - 1) / m_spacing;
    std::copy_n(items, length, m_reference.begin());
}

const CTrevantorGen* CDecodedPrefixes::Before(const CTrevantorGen& trial)
{
    const int length = trial.GetLength();
    if (m_spacing == 0 || static_cast<std::size_t>(length) != m_reference.size())
        return nullptr;
    if (trial.constructionMark != m_constructionMark) {
        m_constructionMark = trial.constructionMark;
        m_made = 0;
        m_suffixMade = false;
        m_limit = (length - 1) / m_spacing;
    }
    const unsigned short* items = trial.GetItems();
    const auto shared =
        std::mismatch(m_reference.begin(), m_reference.end(), items).first - m_reference.begin();
    const int wanted = std::min(static_cast<int>(shared) / m_spacing, m_limit.load());
    int made = m_made.load(std::memory_order_acquire);
    // One trial at a time makes the missing decodings; one that finds them being made goes on
    // from those made so far instead of waiting: its cost is the same, its decoding longer.
    if (made < wanted)
        if (const std::unique_lock lock(m_making, std::try_to_lock); lock.owns_lock()) {
            made = m_made.load(std::memory_order_relaxed);
            while (made < std::min(wanted, m_limit.load()) && Make(made, trial))
                m_made.store(++made, std::memory_order_release);
        }
    const int index = std::min(wanted, made) - 1;
    return index >= 0 ? m_decodings[static_cast<std::size_t>(index)].get() : nullptr;
}

bool CDecodedPrefixes::Refuse(int index)
{
    m_limit = index;
    return false;
}

bool CDecodedPrefixes::Make(int index, const CTrevantorGen& trial)
{
    std::unique_ptr<CTrevantorGen>& slot = m_decodings[static_cast<std::size_t>(index)];
    if (!slot)
        slot = std::make_unique<CTrevantorGen>(
            trial.GetEngine(), 0, std::make_shared<TEstructurasOptimizacionTrevantor>());
    CTrevantorGen& decoding = *slot;
    decoding.SetItems(m_reference.data(), static_cast<int>(m_reference.size()));
    decoding.constructionMark = m_constructionMark;
    if (index == 0)
        decoding.BeginDecoding(1);
    else if (!decoding.ResumeDecodingFrom(*m_decodings[static_cast<std::size_t>(index - 1)]))
        return Refuse(index);
    decoding.DecodeUntil((index + 1) * m_spacing);
    return decoding.ReadOnlyBeforeStop() || Refuse(index);
}

const TDecodedSuffix* CDecodedPrefixes::Recorded(const CTrevantorGen& trial)
{
    const int length = trial.GetLength();
    if (static_cast<std::size_t>(length) != m_reference.size() || length == 0 ||
        trial.constructionMark != m_constructionMark)
        return nullptr;
    // An order ahead of every pair is served on whichever pair it falls to.
    const int pairs = Resources().pairs.GetSize();
    if (trial.GetItems()[0] >= pairs)
        return nullptr;
    if (!m_suffixMade.load(std::memory_order_acquire)) {
        // As in Before: while one trial records, the others decode to their end.
        const std::unique_lock lock(m_recording, std::try_to_lock);
        if (!lock.owns_lock())
            return nullptr;
        if (!m_suffixMade.load(std::memory_order_relaxed))
            Record(length, pairs, trial);
    }
    return m_suffixUsable ? m_suffix.get() : nullptr;
}

void CDecodedPrefixes::Record(int length, int pairs, const CTrevantorGen& trial)
{
    if (!m_whole)
        m_whole = std::make_unique<CTrevantorGen>(
            trial.GetEngine(), 0, std::make_shared<TEstructurasOptimizacionTrevantor>());
    if (!m_suffix)
        m_suffix = std::make_unique<TDecodedSuffix>();
    m_whole->SetItems(m_reference.data(), length);
    m_whole->constructionMark = m_constructionMark;
    // The blocks are asked about on a workspace a decoding has filled: after the first
    // recording, before the others, so that a plan whose blocks do not decode alone costs
    // one decoding more, not one per reference.
    m_suffixUsable = m_reference[0] < pairs && (!m_wholeDecoded || m_whole->BlocksDecodeAlone());
    if (m_suffixUsable) {
        m_whole->RecordDecoding(*m_suffix);
        m_wholeDecoded = true;
        m_suffixUsable = m_whole->BlocksDecodeAlone() && m_whole->ServedElsewhere() == 0;
        m_everyPairOpens = std::count_if(m_reference.begin(), m_reference.end(),
                                         [pairs](unsigned short item) { return item < pairs; }) ==
                           static_cast<std::ptrdiff_t>(m_suffix->opens.size());
    }
    m_suffixMade.store(true, std::memory_order_release);
}

std::pair<const TDecodedSuffix*, int> CDecodedPrefixes::After(const CTrevantorGen& trial)
{
    const TDecodedSuffix* suffix = Recorded(trial);
    if (!suffix)
        return {};
    const int last = LastDifference(trial.GetItems(), m_reference.data(), trial.GetLength());
    const int open = suffix->FirstOpenAfter(last);
    return open < 0 ? std::pair<const TDecodedSuffix*, int>{} : std::pair{suffix, open};
}

int CDecodedPrefixes::UnchangedOpens(const CTrevantorGen& trial, const TDecodedSuffix& suffix) const
{
    const int first = FirstDifference(trial.GetItems(), m_reference.data(), trial.GetLength());
    // A block reads the item after its last to see it ends there: the blocks opened before
    // first but the last of them.
    const int before = suffix.FirstOpenAfter(first - 1);
    const int opened = before < 0 ? static_cast<int>(suffix.opens.size()) : before;
    return std::max(opened - 1, 0);
}

const TDecodedSuffix* CDecodedPrefixes::ChangedBlocks(const CTrevantorGen& trial,
                                                      std::vector<TChangedBlock>& changed)
{
    changed.clear();
    const TDecodedSuffix* suffix = Recorded(trial);
    if (!suffix || !m_everyPairOpens)
        return nullptr;
    const unsigned short* items = trial.GetItems();
    const unsigned short* reference = m_reference.data();
    const int length = trial.GetLength();
    const int first = FirstDifference(items, reference, length);
    if (first == length)
        return nullptr;
    const int last = LastDifference(items, reference, length);
    // Outside first .. last the trial is the reference: only the blocks from the one holding
    // first to the one holding last may differ, and the trial must keep their pairs in order.
    const std::vector<TDecodedSuffix::TBlockOpen>& opens = suffix->opens;
    const int count = static_cast<int>(opens.size());
    const int afterFirst = suffix->FirstOpenAfter(first);
    const int afterLast = suffix->FirstOpenAfter(last);
    const int lastOpen = (afterLast < 0 ? count : afterLast) - 1;
    const int stop = afterLast < 0 ? length : opens[static_cast<std::size_t>(afterLast)].position;
    int open = (afterFirst < 0 ? count : afterFirst) - 1;
    if (open < 0)
        return nullptr;
    const int pairs = Resources().pairs.GetSize();
    auto blockEnd = [&](int k) {
        return k + 1 < count ? opens[static_cast<std::size_t>(k) + 1].position : length;
    };
    int at = opens[static_cast<std::size_t>(open)].position;
    const auto refuse = [&changed] {
        changed.clear();
        return nullptr;
    };
    if (items[at] != reference[at])
        return refuse();
    for (int p = at + 1;; ++p) {
        p = FirstItemBelow(items, p, stop, pairs);
        const int from = opens[static_cast<std::size_t>(open)].position;
        if (p - at != blockEnd(open) - from ||
            FirstDifference(items + at, reference + from, p - at) != p - at)
            changed.push_back({open, at, p});
        if (p == stop)
            break;
        if (++open > lastOpen ||
            items[p] != reference[opens[static_cast<std::size_t>(open)].position])
            return refuse();
        at = p;
    }
    if (open != lastOpen)
        return refuse();
    return suffix;
}
