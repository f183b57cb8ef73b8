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

// The item at the end of the vehicle that holds position p of rest (whose recorded whole
// decoding suffix holds) costed three ways against a whole decoding, to the bit: taking the
// block's end, from the end taken, and from the end kept over a record of rest less an order of
// a vehicle ahead (other totals and day places at the block's opening, the block further back).
// suffix is recorded again. Returns the costs made from a kept end.
inline int CompareBlockEnds(const std::vector<unsigned short>& rest, unsigned short item, int p,
                            TDecodedSuffix& suffix)
{
    const int pairs = Resources().pairs.GetSize();
    CTrevantorGen recorder;
    CTrevantorGen trial;
    CTrevantorGen whole;
    for (CTrevantorGen* gene : {&recorder, &trial, &whole})
        gene->constructionMark = 1;
    CBlockEnds ends;
    ends.Reset(suffix.opens.size());
    int kept = 0;
    const auto compare = [&](const std::vector<unsigned short>& base, int end, const char* how) {
        SCOPED_TRACE(how);
        std::vector<unsigned short> atEnd = base;
        atEnd.insert(atEnd.begin() + end + 1, item);
        const auto n = static_cast<int>(atEnd.size());
        whole.SetItems(atEnd.data(), n);
        trial.SetItems(atEnd.data(), n);
        kept += ends.Ready(OpenHolding(suffix, end)) ? 1 : 0;
        EXPECT_EQ(std::bit_cast<uint32_t>(trial.EvaluateInsertionAlone(suffix, end, &ends)),
                  std::bit_cast<uint32_t>(whole.Evaluate(1)));
        EXPECT_EQ(trial.Workspace().costTotals, whole.Workspace().costTotals);
    };
    const int end = BlockEndAfter(rest, p, pairs);
    compare(rest, end, "end taken");
    compare(rest, end, "end kept");
    const int ahead = FirstOrderAhead(rest, end, pairs);
    if (ahead < 0)
        return kept;
    std::vector<unsigned short> shorter = rest;
    shorter.erase(shorter.begin() + ahead);
    recorder.SetItems(shorter.data(), static_cast<int>(shorter.size()));
    recorder.RecordDecoding(suffix);
    ends.Forget(OpenHolding(suffix, ahead));
    compare(shorter, end - 1, "end kept, a vehicle ahead changed");
    return kept;
}

} // namespace trv::test
