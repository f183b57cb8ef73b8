// Solution sequence files: a 32-bit 0, a count and 16-bit items, read and written back.

#include "FuzzSupport.h"
#include "optimiser/SolutionSequence.h"

#include <algorithm>
#include <vector>

TRV_FUZZ_TARGET(solution_sequence)
{
    std::vector<unsigned short> items{7, 8};
    const std::size_t used = DecodeSolutionSequence(data, size, items);
    if (used == 0) {
        // A refusal leaves the caller's items as they were.
        TRV_FUZZ_CHECK(items.size() == 2 && items[0] == 7 && items[1] == 8);
        trv::fuzz::Outcome("refused");
        return 0;
    }
    if (used == 4) {
        // The reserved word alone: the empty sequence of a plan saved without an engine.
        TRV_FUZZ_CHECK(size == 4 && items.empty());
        trv::fuzz::Outcome("read no sequence");
        return 0;
    }
    TRV_FUZZ_CHECK(used == 8 + 2 * items.size() && used <= size);
    const std::vector<unsigned char> again =
        EncodeSolutionSequence(items.data(), static_cast<int>(items.size()));
    TRV_FUZZ_CHECK(again.size() == used && std::equal(again.begin(), again.end(), data));
    trv::fuzz::Outcome("read " + std::to_string(items.size()) + " items");
    return 0;
}
