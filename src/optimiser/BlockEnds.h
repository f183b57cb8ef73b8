#pragma once

#include "model/Resources.h"
#include "model/TruckTrips.h"
#include "model/VehicleLoadState.h"
#include "optimiser/CostTotals.h"
#include "optimiser/DecodedSuffix.h"
#include "optimiser/OptimiserRecords.h"
#include "optimiser/VehicleRun.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// The vehicle block a decoding is inside: its driver's and home rows, the vehicle driven
// and the first one, the orders counted, and the clock and node it started from.
struct TOpenVehicleBlock
{
    bool open = false;
    int driverRow = -1;
    int homeRow = -1;
    int vehicle = -1;
    int firstVehicle = -1;
    int count = 0;
    int32_t startClock = 0;
    int32_t startNode = -1;
    int32_t vehicleClock = 0;
};

// Where a block decoded alone stood once it had read one of its items (its pair, an order, its
// last), before it read the next: the state of its own vehicle and the changes it made to the
// totals from its opening. A trial that puts one order right after that item goes on from here
// instead of decoding the block's start again; the changes are made again on the totals the
// block opens with then.
struct TBlockEnd
{
    TVehicleLoadState load;
    TTripTotals tripTotals;
    CTruckGen truck;
    TVehicleRun run;
    int32_t realTimeMark = 0;
    float waitingPenalty = 0;
    TOpenVehicleBlock block;
    // The last item's and the furthest item read's distance from the block's pair (-1 none read).
    int offset = 0;
    int readAheadOffset = -1;
    const CTruckTrips* source = nullptr; // the vehicle state it was taken from
    // With drivers' records: the block's driver's. The drivers' counters are not kept: no
    // decoding writes them, so every decoding holds the plan's, and a copy per state would grow
    // with the drivers. With day places: each day's as the block opened (the end holds only
    // where they still open so) and here, and the block's pair's holdings.
    CDriverData driver;
    bool hasDriver = false;
    int32_t driversValue = 0;
    std::vector<int32_t> placesAtOpen;
    std::vector<int32_t> places;
    std::vector<int32_t> holdings;
    CCostJournal changes;
    TTotalWords atOpen{};
    TTotalWords atEnd{};
};

// Kept states of the blocks of a record of the insertion's items: in each block, one at its last
// item and one after every kSpacing-th item amid it (its pair the first), each taken by the
// first trial that goes on from there and kept while the block's items and the record's rules
// stay. Every placement after puts one order into most vehicles, at their ends or amid them, and
// a trial then decodes only from the kept state at or before its order. A thread takes a slot to
// fill it while others read only the filled ones.
class CBlockEnds
{
  public:
    // Each state holds the vehicle's lists and its changes so far: one after every item would cost
    // the square of a vehicle's orders in memory, and a trial decodes the few items between.
    static constexpr int kSpacing = 4;
    // The slot and the offset in its block (from its pair) of the state a trial after offset goes
    // on from, in a block whose last item is at offset last.
    static std::pair<std::size_t, int> SlotOf(int offset, int last)
    {
        if (offset == last)
            return {0, offset};
        return {1 + static_cast<std::size_t>(offset / kSpacing), offset - offset % kSpacing};
    }
    // Room for the blocks of record, whose items are `length` long, none kept; only while no
    // thread reads them.
    void Reset(const TDecodedSuffix& record, int length)
    {
        const std::size_t blocks = record.opens.size();
        if (m_blocks.size() < blocks)
            m_blocks.resize(blocks);
        m_size = blocks;
        for (std::size_t block = 0; block < blocks; ++block)
            Forget(record, length, block);
    }
    // The block's states forgotten, room made for the items it holds now: they changed. Only
    // while no thread reads them.
    void Forget(const TDecodedSuffix& record, int length, std::size_t block)
    {
        if (block >= m_size || block >= record.opens.size())
            return;
        const int end = block + 1 < record.opens.size() ? record.opens[block + 1].position : length;
        const int items = end - record.opens[block].position;
        m_blocks[block].Clear(SlotOf(items, items + 1).first + 1);
    }
    std::size_t Size() const { return m_size; }
    // The state kept in the block's slot (SlotOf); null where none is.
    const TBlockEnd* Ready(std::size_t block, std::size_t slot) const
    {
        if (block >= m_size || slot >= m_blocks[block].size ||
            m_blocks[block].states[slot].load(std::memory_order_acquire) != kReady)
            return nullptr;
        return m_blocks[block].ends[slot].get();
    }
    // The slot to fill there, where no thread took it yet; Publish or Refuse it after.
    TBlockEnd* Take(std::size_t block, std::size_t slot)
    {
        if (block >= m_size || slot >= m_blocks[block].size)
            return nullptr;
        TBlockSlots& slots = m_blocks[block];
        uint8_t none = kNone;
        if (!slots.states[slot].compare_exchange_strong(none, kBusy, std::memory_order_acquire))
            return nullptr;
        // Only the taker touches the slot; a state made once is filled again after a Forget.
        std::unique_ptr<TBlockEnd>& end = slots.ends[slot];
        if (!end)
            end = std::make_unique<TBlockEnd>();
        return end.get();
    }
    void Publish(std::size_t block, std::size_t slot)
    {
        m_blocks[block].states[slot].store(kReady, std::memory_order_release);
    }
    // No state can be kept there (the decoding read past the item): no trial tries again.
    void Refuse(std::size_t block, std::size_t slot)
    {
        m_blocks[block].states[slot].store(kRefused, std::memory_order_release);
    }

  private:
    enum : uint8_t
    {
        kNone,
        kBusy,
        kReady,
        kRefused,
    };
    struct TBlockSlots
    {
        std::unique_ptr<std::atomic<uint8_t>[]> states;
        std::vector<std::unique_ptr<TBlockEnd>> ends;
        std::size_t size = 0;
        // Room for `items` slots, none filled; a state's storage stays for the next one there.
        void Clear(std::size_t items)
        {
            if (ends.size() < items) {
                states = std::make_unique<std::atomic<uint8_t>[]>(items);
                ends.resize(items);
            }
            size = items;
            for (std::size_t i = 0; i < items; ++i)
                states[i].store(kNone, std::memory_order_relaxed);
        }
    };
    std::vector<TBlockSlots> m_blocks;
    std::size_t m_size = 0;
};
