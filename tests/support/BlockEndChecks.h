#pragma once

#include "model/Resources.h"
#include "optimiser/BlockEnds.h"
#include "optimiser/DecodedSuffix.h"
#include "optimiser/TrevantorGen.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace trv::test {

// The item's place at the end of the vehicle whose block holds position p of items: right after
// that block's last item.
inline int BlockEndAfter(const std::vector<unsigned short>& items, int p, int pairs)
{
    int end = p + 1;
    while (end < static_cast<int>(items.size()) && items[static_cast<std::size_t>(end)] >= pairs)
        ++end;
    return end - 1;
}

// The first order of the first block that holds one ahead of position before; -1 none.
inline int FirstOrderAhead(const std::vector<unsigned short>& items, int before, int pairs)
{
    for (int p = 1; p < before; ++p)
        if (items[static_cast<std::size_t>(p)] >= pairs &&
            items[static_cast<std::size_t>(p) - 1] < pairs)
            return p;
    return -1;
}

// The index among suffix's opens of the block that holds position.
inline std::size_t OpenHolding(const TDecodedSuffix& suffix, int position)
{
    const int next = suffix.FirstOpenAfter(position);
    return (next >= 0 ? static_cast<std::size_t>(next) : suffix.opens.size()) - 1;
}

// The item put right after position `at` of rest (whose recorded whole decoding suffix holds)
// costed three ways against a whole decoding, to the bit: keeping the block's state there (or at
// a kept place before it), from the state kept, and from it kept over a record of rest less an
// order of a vehicle ahead (other totals and day places at the block's opening, the block further
// back). suffix is recorded again. Returns the costs made from a kept state.
inline int CompareKeptState(const std::vector<unsigned short>& rest, unsigned short item, int at,
                            TDecodedSuffix& suffix)
{
    const int pairs = Resources().pairs.GetSize();
    CTrevantorGen recorder;
    CTrevantorGen trial;
    CTrevantorGen whole;
    for (CTrevantorGen* gene : {&recorder, &trial, &whole})
        gene->constructionMark = 1;
    recorder.SetItems(rest.data(), static_cast<int>(rest.size()));
    recorder.RecordDecoding(suffix);
    CBlockEnds ends;
    ends.Reset(suffix, static_cast<int>(rest.size()));
    int kept = 0;
    const auto compare = [&](const std::vector<unsigned short>& base, int after, const char* how) {
        SCOPED_TRACE(how);
        std::vector<unsigned short> inserted = base;
        inserted.insert(inserted.begin() + after + 1, item);
        const auto n = static_cast<int>(inserted.size());
        whole.SetItems(inserted.data(), n);
        trial.SetItems(inserted.data(), n);
        if (const std::size_t open = OpenHolding(suffix, after); open < suffix.opens.size()) {
            const int from = suffix.opens[open].position;
            const int last = BlockEndAfter(base, after, pairs) - from;
            kept += ends.Ready(open, CBlockEnds::SlotOf(after - from, last).first) ? 1 : 0;
        }
        EXPECT_EQ(std::bit_cast<uint32_t>(trial.EvaluateInsertionAlone(suffix, after, &ends)),
                  std::bit_cast<uint32_t>(whole.Evaluate(1)));
        EXPECT_EQ(trial.Workspace().costTotals, whole.Workspace().costTotals);
        // A kept state holds no drivers' counters: they must stand as a whole decoding leaves them.
        EXPECT_EQ(trial.Workspace().drivers.counters, whole.Workspace().drivers.counters);
    };
    compare(rest, at, "state taken");
    compare(rest, at, "state kept");
    const int ahead = FirstOrderAhead(rest, at, pairs);
    if (ahead < 0)
        return kept;
    std::vector<unsigned short> shorter = rest;
    shorter.erase(shorter.begin() + ahead);
    recorder.SetItems(shorter.data(), static_cast<int>(shorter.size()));
    recorder.RecordDecoding(suffix);
    ends.Forget(suffix, static_cast<int>(shorter.size()), OpenHolding(suffix, ahead));
    compare(shorter, at - 1, "state kept, a vehicle ahead changed");
    return kept;
}

// CompareKeptState at the places of the vehicle that holds position p of rest a trial goes on
// from: p itself (its pair, an order amid it or its last) and the vehicle's end. Returns the costs
// made from a kept state.
inline int CompareBlockEnds(const std::vector<unsigned short>& rest, unsigned short item, int p,
                            TDecodedSuffix& suffix)
{
    const int pairs = Resources().pairs.GetSize();
    int kept = 0;
    for (const int at : {p, BlockEndAfter(rest, p, pairs)})
        kept += CompareKeptState(rest, item, at, suffix);
    return kept;
}

} // namespace trv::test
