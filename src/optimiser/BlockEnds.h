#pragma once

#include "model/Resources.h"
#include "model/TruckTrips.h"
#include "model/VehicleLoadState.h"
#include "optimiser/CostTotals.h"
#include "optimiser/OptimiserRecords.h"
#include "optimiser/VehicleRun.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// Where a block decoded alone stood once it had read its last item, before its close: the
// state of its own vehicle and the changes it made to the totals from its opening. A trial that
// puts one order right after that item goes on from here instead of decoding the block again;
// the changes are made again on the totals the block opens with then.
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
    // With drivers' records: the block's driver's and the drivers' counters. With day places:
    // each day's as the block opened (the end holds only where they still open so) and here,
    // and the block's pair's holdings.
    CDriverData driver;
    bool hasDriver = false;
    std::vector<uint16_t> driverCounters;
    int32_t driversValue = 0;
    std::vector<int32_t> placesAtOpen;
    std::vector<int32_t> places;
    std::vector<int32_t> holdings;
    CCostJournal changes;
    TTotalWords atOpen{};
    TTotalWords atEnd{};
};

// One TBlockEnd per block of a record of the insertion's items, taken by the first trial at that
// block's end and kept while the block's items and the record's rules stay: every placement
// after puts one order at the end of most vehicles. A thread takes a slot to fill it while
// others read only the filled ones.
class CBlockEnds
{
  public:
    // Room for blocks, none filled; only while no thread reads them.
    void Reset(std::size_t blocks)
    {
        if (m_ends.size() < blocks)
            m_ends.resize(blocks);
        m_states = std::make_unique<std::atomic<uint8_t>[]>(blocks);
        m_size = blocks;
    }
    // The block's end forgotten: its items changed. Only while no thread reads them.
    void Forget(std::size_t block)
    {
        if (block < m_size)
            m_states[block].store(kNone, std::memory_order_relaxed);
    }
    std::size_t Size() const { return m_size; }
    // The block's end where one was taken; null otherwise.
    const TBlockEnd* Ready(std::size_t block) const
    {
        if (block >= m_size || m_states[block].load(std::memory_order_acquire) != kReady)
            return nullptr;
        return &m_ends[block];
    }
    // The slot to fill for the block, where no thread took it yet; Publish or Refuse it after.
    TBlockEnd* Take(std::size_t block)
    {
        if (block >= m_size)
            return nullptr;
        uint8_t none = kNone;
        if (!m_states[block].compare_exchange_strong(none, kBusy, std::memory_order_acquire))
            return nullptr;
        return &m_ends[block];
    }
    void Publish(std::size_t block) { m_states[block].store(kReady, std::memory_order_release); }
    // The block's end cannot be taken (it read past its last item): no trial tries again.
    void Refuse(std::size_t block) { m_states[block].store(kRefused, std::memory_order_release); }

  private:
    enum : uint8_t
    {
        kNone,
        kBusy,
        kReady,
        kRefused,
    };
    std::vector<TBlockEnd> m_ends;
    std::unique_ptr<std::atomic<uint8_t>[]> m_states;
    std::size_t m_size = 0;
};
