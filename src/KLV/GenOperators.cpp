// The gene's genetic operators: the order crossovers, the segment mutation and the greedy
// cheapest-insertion construction.
#include "KLV/Gen.h"
#include "KLV/Poblacion.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// r x n / 32768 for a draw r: a value 0 .. n - 1 (0 when n is 0).
int ScaledDraw(int draw, int n)
{
    // The product is formed in 64 bits, so a large n cannot overflow an int. The largest draw
    // stays below n: 32767 with n = 10 gives 327670 / 32768 = 9.
    return static_cast<int>(static_cast<std::int64_t>(draw) * n / 32768);
}

int Wrap(int position, int length)
{
    // The remainder of a negative position is negative, so length is added before the second one:
    // -1 with length 5 gives 4. Length must not be 0.
    return ((position % length) + length) % length;
}

} // namespace

// Copies parent1's items at positions first .. last (wrapping) into the child and marks them.
void TGen::CopySegment(const TGen& parent1, int first, int count)
{
    const int length = parent1.GetLength();
    // Taking the whole of parent1 puts the segment in place at once; the positions outside it hold
    // leftovers until FillInOrder overwrites them.
    SetItems(parent1.GetItems(), length);
    unsigned char* used = GetUsedFlags();
    std::fill_n(used, GetUsedFlagCount(), static_cast<unsigned char>(0));
    for (int k = 0; k < count; ++k) {
        const unsigned short item = parent1.GetItems()[Wrap(first + k, length)];
        assert(item < GetUsedFlagCount());
        used[item] = 1;
    }
}

// Fills count positions from write on (stepping writeStep, wrapping) with parent2's items not
// marked, read from position read on (stepping readStep, wrapping): the order part of every
// order crossover.
void TGen::FillInOrder(const TGen& parent2, int read, int readStep, int write, int writeStep,
                       int count)
{
    const int length = GetLength();
    const unsigned short* source = parent2.GetItems();
    unsigned short* items = GetItems();
    unsigned char* used = GetUsedFlags();
    // One lap over parent2 at most, ended early once count positions are filled. Read and write
    // may start at -1 or at length, since Wrap brings both back into range.
    for (int seen = 0; seen < length && count > 0; ++seen) {
        const unsigned short item = source[Wrap(read + seen * readStep, length)];
        if (used[item])
            continue;
        used[item] = 1;
        items[Wrap(write, length)] = item;
        write += writeStep;
        --count;
    }
    assert(count == 0 && "the parents hold the same items");
}

// Keeps parent1's first cut items and takes the rest in parent2's order, starting after the last
// kept item. With parents 0 1 2 3 4 and 3 1 4 0 2 and cut 2, reading starts after the 1, skips 0,
// and the child is 0 1 4 2 3.
void TGen::CruceUnPunto(int cut, const TGen& parent1, const TGen& parent2)
{
    const int length = parent1.GetLength();
    assert(parent2.GetLength() == length && cut >= 0 && cut <= length);
    CopySegment(parent1, 0, cut);
    if (length > 0) {
        const int read = cut > 0 ? parent2.Posicion(parent1.GetItems()[cut - 1]) + 1 : 0;
        FillInOrder(parent2, read, 1, cut, 1, length - cut);
    }
    EvaluaConCache();
}

void TGen::CruceUnPuntoFinal(int cut, const TGen& parent1, const TGen& parent2)
{
    const int length = parent1.GetLength();
    // An empty parent allows only cut 0; CopySegment then gets a count of -1 and marks nothing.
    assert(parent2.GetLength() == length && cut >= 0 && cut < std::max(length, 1));
    CopySegment(parent1, cut + 1, length - cut - 1);
    if (length > 0) {
        const int read =
            cut < length - 1 ? parent2.Posicion(parent1.GetItems()[length - 1]) + 1 : 0;
        FillInOrder(parent2, read, 1, 0, 1, cut + 1);
    }
    EvaluaConCache();
}

void TGen::CruceDosPuntos(int start, int end, const TGen& parent1, const TGen& parent2)
{
    const int length = parent1.GetLength();
    assert(parent2.GetLength() == length && start >= 0 && start <= end && end < length);
    CopySegment(parent1, start, end - start + 1);
    int read = 0;
    // True for draws from 16384 up, half of them. This branch takes a second draw, so the number
    // of draws used varies from call to call.
    if (Rand() * 2 >= 32768) {
        read = ScaledDraw(Rand(), length);
    } else {
        read = start == end ? start + 1 : parent2.Posicion(parent1.GetItems()[end]) + 1;
        if (read == length)
            read = 0;
    }
    FillInOrder(parent2, read, 1, end + 1, 1, length - (end - start + 1));
    EvaluaConCache();
}

void TGen::CruceDosPuntosInverso(int start, int end, const TGen& parent1, const TGen& parent2)
{
    const int length = parent1.GetLength();
    assert(parent2.GetLength() == length && start >= 0 && start <= end && end < length);
    CopySegment(parent1, start, end - start + 1);
    // The mirror of CruceDosPuntos: reading and writing both run leftwards from the segment.
    // Parents 0 1 2 3 4 and 3 1 4 0 2 with segment 1 .. 2 keep 1 2, read 3, 0, 4 and give 3 1 2 4
    // 0.
    const int read = parent2.Posicion(parent1.GetItems()[start]) - 1;
    FillInOrder(parent2, read, -1, start - 1, -1, length - (end - start + 1));
    EvaluaConCache();
}

void TGen::MutacionSegmento()
{
    const int length = GetLength();
    if (length < 2)
        return;
    const TPoblacion* population = m_engine ? m_engine->GetCurrentPopulation() : nullptr;
    const int longest = population ? population->Parametros().longestMovedSegment
                                   : TParametrosPoblacion{}.longestMovedSegment;
    // At most length - 2, so at least one position is left after a for the other end of the move.
    const int a = ScaledDraw(Rand(), length - 1);
    int source = a;
    int target = a;
    switch (ScaledDraw(Rand(), 4)) {
    case 0:
        target = a + 1 + ScaledDraw(Rand(), length - a - 1);
        break;
    case 1:
        target = a + 1 + ScaledDraw(Rand(), std::min(length - a - 1, 10));
        break;
    case 2:
        source = a + 1 + ScaledDraw(Rand(), length - a - 1);
        break;
    default:
        source = a + 1 + ScaledDraw(Rand(), std::min(length - a - 1, 10));
        break;
    }
    // Between 1 and longest items, cut so that the segment fits at both its old and its new place:
    // length 10, source 2 and target 7 allow at most 3.
    const int moved =
        std::min(1 + ScaledDraw(Rand(), std::max(longest, 0)), length - std::max(source, target));
    unsigned short* items = GetItems();
    unsigned short* saved = GetScratchItems();
    std::copy_n(items + source, moved, saved);
    // The items between the two places shift by moved to close the gap, overwriting part of the
    // segment, hence the saved copy. Moving 2 items from 1 to 3 turns 0 1 2 3 4 5 into 0 3 4 1 2
    // 5.
    if (source > target)
        std::memmove(items + target + moved, items + target,
                     sizeof(unsigned short) * static_cast<std::size_t>(source - target));
    else
        std::memmove(items + source, items + source + moved,
                     sizeof(unsigned short) * static_cast<std::size_t>(target - source));
    std::copy_n(saved, moved, items + target);
    EvaluaConCache();
}

void TGen::CheapestInsertion()
{
    // This gene carries each candidate through Repara and Evaluate; the partial sequence (A)
    // and the cheapest candidate so far (C) are plain buffers.
    const int length = GetLength();
    if (length == 0) {
        EvaluateCost(1);
        return;
    }
    std::vector<unsigned short> partial{0};
    std::vector<unsigned short> cheapest;
    partial.reserve(static_cast<std::size_t>(length));
    cheapest.reserve(static_cast<std::size_t>(length));
    for (int value = 1; value < length; ++value) {
        partial.push_back(static_cast<unsigned short>(value));
        // Each candidate starts again from the partial sequence, so what Repara does to one does
        // not carry over to the next position tried.
        SetItems(partial.data(), static_cast<int>(partial.size()));
        Repara();
        float cheapestCost = EvaluateCost(1);
        cheapest.assign(GetItems(), GetItems() + GetLength());
        // The new value starts at the end and moves one place left per swap: 0 1 2, then 0 2 1,
        // then 2 0 1.
        for (int position = static_cast<int>(partial.size()) - 1; position >= 1; --position) {
            std::swap(partial[position], partial[position - 1]);
            SetItems(partial.data(), static_cast<int>(partial.size()));
            Repara();
            const float cost = EvaluateCost(1);
            // Strict, so on equal cost the position nearer the end wins.
            if (cheapestCost > cost) {
                cheapestCost = cost;
                cheapest.assign(GetItems(), GetItems() + GetLength());
            }
        }
        partial = cheapest;
    }
    // The gene still holds the last candidate tried, which need not be the cheapest, so the kept
    // sequence is put back and its cost computed again.
    SetItems(partial.data(), static_cast<int>(partial.size()));
    EvaluateCost(1);
}
