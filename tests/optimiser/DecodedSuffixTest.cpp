#include "optimiser/DecodedSuffix.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <span>
#include <vector>

namespace {
constexpr std::size_t kStretchChanges = 16;

float Uniform(std::mt19937& random, float from, float to)
{
    return std::uniform_real_distribution<float>(from, to)(random);
}

// One block's changes: money climbing through orders of magnitude, km past 2^24 in whole
// numbers (sums halfway between floats), ±0 added to a total at 0 and now and then a term, an
// integer, and a float total set now and then.
void RecordBlock(TCostTotals& totals, std::mt19937& random)
{
    const auto changes = static_cast<int>(3 + random() % 5);
    for (int i = 0; i < changes; ++i) {
        switch (random() % 7) {
        case 0:
        case 1:
            totals.AddFloat(COST_MONEY, Uniform(random, 0, 50));
            break;
        case 2:
        case 3:
            totals.AddFloat(COST_KM, static_cast<float>(random() % 9 + 1));
            break;
        case 4:
            totals.AddFloat(COST_ASAP_PENALTY,
                            random() % 20 == 0 ? 0.25f : (random() % 2 ? 0.0f : -0.0f));
            break;
        case 5:
            totals.AddInt(COST_WORKING_MINUTES, static_cast<int32_t>(random() % 100));
            break;
        default:
            if (random() % 20 == 0)
                totals.SetFloat(COST_LOAD_BONUS, 2.0f);
            else
                totals.AddFloat(COST_LOAD_BONUS, Uniform(random, 0, 1));
        }
    }
}

TDecodedSuffix MakeRecord(int blocks, std::mt19937& random)
{
    TDecodedSuffix record;
    TCostTotals totals;
    totals.SetFloat(COST_KM, 16776000.0f);
    record.journal.Start(totals);
    for (int block = 0; block < blocks; ++block) {
        record.opens.push_back({.position = block, .change = record.journal.Size()});
        RecordBlock(totals, random);
    }
    record.itemsEnd = record.journal.Size();
    record.journal.Stop();
    return record;
}

// Each block's totals as the record's changes made one by one leave them.
void NoteTotals(TDecodedSuffix& record)
{
    TCostTotals totals;
    totals.SetFloat(COST_KM, 16776000.0f);
    for (std::size_t k = 0; k < record.opens.size(); ++k) {
        record.opens[k].totals = totals.words;
        const std::size_t end =
            k + 1 < record.opens.size() ? record.opens[k + 1].change : record.itemsEnd;
        record.journal.Replay(totals, record.opens[k].change, end);
    }
    record.totalsAtItemsEnd = totals.words;
}

// The blocks' changes recorded afresh in the journal, as the record is kept up to date in place.
void RemakeBlocks(TDecodedSuffix& record, std::span<const int> blocks, std::mt19937& random)
{
    record.SetStretchesAside();
    for (const int block : blocks) {
        const auto b = static_cast<std::size_t>(block);
        const std::size_t begin = record.opens[b].change;
        const std::size_t end =
            b + 1 < record.opens.size() ? record.opens[b + 1].change : record.itemsEnd;
        TCostTotals totals;
        totals.words = record.opens[b].totals;
        CCostJournal fresh;
        fresh.Start(totals);
        RecordBlock(totals, random);
        // A term there and back through the next order of magnitude: the block's money leaves
        // its grid, and the blocks behind begin a little off where they did.
        const float there = 1.5f * totals.Float(COST_MONEY);
        totals.AddFloat(COST_MONEY, there);
        totals.AddFloat(COST_MONEY, -there);
        fresh.Stop();
        record.journal.Replace(begin, end, fresh);
        const std::size_t moved = fresh.Size() - (end - begin);
        for (std::size_t k = b + 1; k < record.opens.size(); ++k)
            record.opens[k].change += moved;
        record.itemsEnd += moved;
    }
    NoteTotals(record);
    record.PrepareStretchesAfter(blocks, kStretchChanges);
}

// A block's totals moved off the recording: floats by whole grid steps of both parities and far,
// a total at 0 to -0, an integer and a set total.
TCostTotals MovedTotals(const TTotalWords& recorded, std::mt19937& random)
{
    TCostTotals totals;
    totals.words = recorded;
    const auto move = [&](int total) {
        const float value = totals.Float(total);
        const float step = std::nextafter(value, std::numeric_limits<float>::infinity()) - value;
        constexpr std::array<float, 6> kSteps = {1, -1, 2, 3, -64, 4096};
        totals.SetFloat(total, value + kSteps[random() % kSteps.size()] * step);
    };
    if (random() % 4)
        move(COST_MONEY);
    if (random() % 4)
        move(COST_KM);
    if (random() % 2)
        move(COST_LOAD_BONUS);
    if (random() % 3 == 0)
        totals.SetFloat(COST_ASAP_PENALTY, totals.Float(COST_ASAP_PENALTY) == 0 ? -0.0f : 1.0f);
    if (random() % 3 == 0)
        totals.AddInt(COST_WORKING_MINUTES, 3);
    return totals;
}

// Replays from blocks to the last item and to a later block equal the changes made one by one.
void ExpectReplaysAsRecorded(const TDecodedSuffix& record, std::mt19937& random)
{
    const auto opens = static_cast<int>(record.opens.size());
    for (int open = 0; open < opens; open += 3) {
        SCOPED_TRACE(open);
        const TDecodedSuffix::TBlockOpen& from = record.opens[static_cast<std::size_t>(open)];
        const TCostTotals start = MovedTotals(from.totals, random);
        TCostTotals whole = start;
        record.journal.Replay(whole, from.change, record.itemsEnd);
        TCostTotals replayed = start;
        record.ReplayFromOpen(replayed, open);
        EXPECT_EQ(replayed.words, whole.words);
        const int last = std::min(opens - 1, open + static_cast<int>(random() % 150));
        whole = start;
        record.journal.Replay(whole, from.change,
                              record.opens[static_cast<std::size_t>(last)].change);
        replayed = start;
        record.ReplayBetweenOpens(replayed, open, last);
        EXPECT_EQ(replayed.words, whole.words) << last;
    }
}

// Each run's shift worked out is the one its changes give summarised afresh, from the totals it
// now begins with; how many of four stretches or more carry money in one step.
int CheckRuns(const TDecodedSuffix& record)
{
    const std::size_t stretches = record.stretchStarts.size() - 1;
    const auto changeAt = [&](std::size_t point) {
        return point < record.opens.size() ? record.opens[point].change : record.itemsEnd;
    };
    int carrying = 0;
    for (int level = 1; (std::size_t{1} << level) <= stretches; ++level) {
        const std::size_t width = std::size_t{1} << level;
        for (std::size_t start = 0; start + width <= stretches; start += width) {
            const std::size_t first = record.stretchStarts[start];
            const std::size_t end = record.stretchStarts[start + width];
            for (const int total : {COST_MONEY, COST_KM, COST_ASAP_PENALTY, COST_LOAD_BONUS}) {
                const auto shift =
                    record.runShifts.Ready(TDecodedSuffix::RunSlot(start, level), total);
                if (!shift)
                    continue;
                const TChainShift fresh = record.journal.SummariseTotal(
                    total, changeAt(first), changeAt(end),
                    record.opens[first].totals[static_cast<std::size_t>(total)]);
                EXPECT_EQ(shift->kind, fresh.kind) << total << " " << start << " " << level;
                if (shift->kind != fresh.kind || fresh.kind != TChainShift::kShifted)
                    continue;
                EXPECT_EQ(shift->exponent, fresh.exponent);
                EXPECT_EQ(shift->down, fresh.down);
                EXPECT_EQ(shift->up, fresh.up);
                EXPECT_EQ(shift->tie, fresh.tie);
                carrying += level >= 2 && total == COST_MONEY ? 1 : 0;
            }
        }
    }
    return carrying;
}
} // namespace

// A trial carries the totals over the rest of the record through runs of stretches whose shifts
// are made of their halves': its words are those of the changes made one by one, to the bit, on
// sums crossing orders of magnitude, halfway between floats, ±0 added to ±0, sets and integers,
// and so after blocks were recorded again in place (the runs over them forgotten, the others
// moved to the totals they now begin with).
TEST(DecodedSuffixTest, ReplaysThroughRunsOfStretchesAreTheChangesMadeOneByOne)
{
    std::mt19937 random(17);
    TDecodedSuffix record = MakeRecord(400, random);
    NoteTotals(record);
    record.PrepareStretches(kStretchChanges);
    ASSERT_GT(record.stretchStarts.size(), 64U);
    ExpectReplaysAsRecorded(record, random);
    EXPECT_GT(CheckRuns(record), 0);

    const std::vector<std::vector<int>> remakes = {{40, 41, 200}, {5}, {399}};
    for (const std::vector<int>& blocks : remakes) {
        SCOPED_TRACE(blocks.front());
        RemakeBlocks(record, blocks, random);
        EXPECT_GT(CheckRuns(record), 0);
        ExpectReplaysAsRecorded(record, random);
    }
}
