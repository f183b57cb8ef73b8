#include "optimiser/CheapestInsertion.h"

#include "KLV/GenEngine.h"
#include "KLV/Trace.h"
#include "model/Distances.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "optimiser/EngineStart.h"
#include "optimiser/GeneItems.h"
#include "optimiser/OrderClustering.h"
#include "optimiser/PairAccess.h"
#include "optimiser/PlanState.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/RepairPass.h"
#include "optimiser/SortedLists.h"
#include "optimiser/TrevantorGen.h"
#include "optimiser/WorkingTables.h"
#include "params/Parameters.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <thread>
#include <utility>

using pair_access::DriverOwnRow;
using pair_access::DriverRejected;
using pair_access::PairAt;
using pair_access::PairRejected;

#define CHEAPEST_TRACE(level, method, ...)                                                         \
    WriteTrace("CheapestInsertion.cpp", __LINE__, (method), (level), false, __VA_ARGS__)

using Items = std::vector<unsigned short>;

// ---- The window ---------------------------------------------------------------------------------

namespace {
std::atomic<ICheapestObserver*> installedCheapestObserver{nullptr};
} // namespace

ICheapestObserver* InstallCheapestObserver(ICheapestObserver* observer)
{
    return installedCheapestObserver.exchange(observer);
}

CDlgCheapest::CDlgCheapest(trv::Progress& progress, TClock clock)
    : m_progress(progress), m_observer(installedCheapestObserver.load()), m_clock(std::move(clock))
{
    m_start = m_clock();
}

CDlgCheapest::~CDlgCheapest()
{
    if (m_started)
        m_observer->OnEnd();
}

void CDlgCheapest::InitProgress(int count, int seconds)
{
    m_count = count;
    m_seconds = seconds;
    m_start = m_clock();
    if (m_observer) {
        m_started = true;
        m_observer->OnStart(count, seconds);
    }
    m_progress.SetPosition(0, count);
}

void CDlgCheapest::UpdateProgress(int placed)
{
    if (m_observer)
        m_observer->OnProgress(placed, ElapsedSeconds());
    m_progress.SetPosition(placed, m_count);
}

EConstructionCut CDlgCheapest::StopCause(double reserveSeconds) const
{
    if (IsStopRequested())
        return EConstructionCut::Cancelled;
    if (m_deadline != std::numeric_limits<double>::infinity() &&
        m_clock() + reserveSeconds >= m_deadline)
        return EConstructionCut::Deadline;
    if (ElapsedSeconds() > static_cast<double>(m_seconds) && !GetEndProcess())
        return EConstructionCut::TimeLimit;
    return EConstructionCut::None;
}

// ---- Hooks --------------------------------------------------------------------------------------

TInsertionNeighbourChecks& InsertionNeighbourChecks()
{
    static TInsertionNeighbourChecks checks;
    return checks;
}

namespace {
std::function<bool()>& DripModeQuery()
{
    static std::function<bool()> query;
    return query;
}
} // namespace

namespace {
TConstructionDeadline& ConstructionDeadline()
{
    static TConstructionDeadline deadline;
    return deadline;
}
} // namespace

void SetConstructionDeadline(TConstructionDeadline deadline)
{
    ConstructionDeadline() = deadline;
}

TConstructionDeadline GetConstructionDeadline()
{
    return ConstructionDeadline();
}

namespace {
// Written and read by the thread that starts the engine.
TConstructionEnd& ConstructionEnd()
{
    static TConstructionEnd end;
    return end;
}
} // namespace

TConstructionEnd LastConstructionEnd()
{
    return ConstructionEnd();
}

void ResetConstructionEnd()
{
    ConstructionEnd() = {};
}

bool ConstructionStoppedEarly()
{
    return ConstructionEnd().cut != EConstructionCut::None;
}

namespace {
// A pass cut short: its untried orders count with the other passes', the worst cause stands.
void NoteConstructionCut(EConstructionCut cut, int untried)
{
    TConstructionEnd& end = ConstructionEnd();
    end.cut = std::max(end.cut, cut);
    end.untried += untried;
}

EInsertionOrder& InsertionOrder()
{
    static EInsertionOrder order = EInsertionOrder::DateThenCapacity;
    return order;
}
} // namespace

namespace {
int& InsertionNeighbours()
{
    static int neighbours = 0;
    return neighbours;
}
} // namespace

void SetInsertionNeighbours(int neighbours)
{
    InsertionNeighbours() = std::max(neighbours, 0);
}

int GetInsertionNeighbours()
{
    return InsertionNeighbours();
}

namespace {
bool& InsertionNearStartsOnly()
{
    static bool only = false;
    return only;
}
} // namespace

void SetInsertionNearStartsOnly(bool only)
{
    InsertionNearStartsOnly() = only;
}

bool GetInsertionNearStartsOnly()
{
    return InsertionNearStartsOnly();
}

namespace {
EInsertionWidening& InsertionWidening()
{
    static EInsertionWidening widening = EInsertionWidening::AllPositions;
    return widening;
}
} // namespace

void SetInsertionWidening(EInsertionWidening widening)
{
    InsertionWidening() = widening;
}

EInsertionWidening GetInsertionWidening()
{
    return InsertionWidening();
}

void SetInsertionOrder(EInsertionOrder order)
{
    InsertionOrder() = order;
}

EInsertionOrder GetInsertionOrder()
{
    return InsertionOrder();
}

namespace {
struct TAtomicInsertionCounts
{
    std::atomic<std::int64_t> placements{0};
    std::atomic<std::int64_t> trials{0};
    std::atomic<std::int64_t> widenings{0};
    std::atomic<std::int64_t> wideningTrials{0};
};
TAtomicInsertionCounts insertionCounts;

void Count(std::atomic<std::int64_t>& count, std::size_t added)
{
    count.fetch_add(static_cast<std::int64_t>(added), std::memory_order_relaxed);
}

// Positions a widening handed out: trials, and widening trials among them.
void CountWideningTrials(std::size_t positions)
{
    Count(insertionCounts.trials, positions);
    Count(insertionCounts.wideningTrials, positions);
}
} // namespace

TInsertionCounts InsertionCounts()
{
    return {insertionCounts.placements.load(), insertionCounts.trials.load(),
            insertionCounts.widenings.load(), insertionCounts.wideningTrials.load()};
}

void SetDripModeQuery(std::function<bool()> query)
{
    DripModeQuery() = std::move(query);
}

bool InDripMode()
{
    const std::function<bool()>& query = DripModeQuery();
    return query && query();
}

namespace {
int PairCount()
{
    return Resources().pairs.GetSize();
}

int OrderCount()
{
    return ModelContext().orders.GetSize();
}

// A pair the insertion places for itself: freely usable and with a truck (a driver still
// waiting for a lorry is not placed).
bool IsPlainPair(const CLorryDriver& pair)
{
    return pair.IsFreelyUsable() && pair.GetTruck() != nullptr;
}

bool IsSchedulable(const COrder& order)
{
    return order.IsPlannable();
}

// Active and on the matrix, with a pair to carry it.
bool IsPlaceableOrder(const COrder& order)
{
    return !order.plan.deactivated && order.IsLocated() && order.plan.possibleRow >= 0 &&
           order.plan.possibleRow < PairCount();
}

bool CarrierSkipsCheapest(const COrder& order)
{
    const int row = order.plan.possibleRow;
    return row >= 0 && row < PairCount() && PairAt(row).noCheapest != 0;
}

// The carrier pairs that are not plain, each once, in order of the orders that name them.
std::vector<int> NonPlainCarriers(bool (*accepts)(const COrder&))
{
    std::vector<int> rows;
    std::vector<char> seen(static_cast<std::size_t>(PairCount()), 0);
    for (const COrder* order : ModelContext().orders) {
        if (!accepts(*order))
            continue;
        const int row = order->plan.possibleRow;
        if (row < 0 || row >= PairCount() || IsPlainPair(PairAt(row)) ||
            seen[static_cast<std::size_t>(row)])
            continue;
        seen[static_cast<std::size_t>(row)] = 1;
        rows.push_back(row);
    }
    return rows;
}

// The order an item names among the list's orders; null for a separator or a split piece.
const COrder* ListedOrder(int item)
{
    const int index = item - PairCount();
    if (index < 0 || index >= OrderCount())
        return nullptr;
    return ModelContext().orders[index];
}

// The pair row of the block that holds position in items: the last separator before it.
int BlockRowAt(const Items& items, int position)
{
    const int pairs = PairCount();
    for (int p = position; p >= 0; --p)
        if (items[static_cast<std::size_t>(p)] < pairs)
            return items[static_cast<std::size_t>(p)];
    return -1;
}

bool ShouldRepair()
{
    return PlanningProblem().rules.shifts || ModelContext().orders.sameVehicleRelation ||
           ModelContext().rejectionModel.MatricesExist();
}

// The best trial place a thread found in a sweep: its cost and position (-1: the front); and
// the thread's own items buffer and whether its decoding of the base has begun.
struct alignas(64) TShareBest
{
    float cost = 0;
    int position = -1;
    bool skippedByNeighbours = false;
    bool decoding = false;
    // Where the item stands in the thread's trial gene, which holds A with it (-1: the gene
    // holds something else): the next trial moves the item instead of copying A again.
    int itemAt = -1;
    // The best place's items: A with the item alone added at index plainAt (written out only for
    // the winner), or, where plainAt is -1, items as the trial left them.
    int plainAt = -1;
    mutable Items items;
    Items work;
};

// The pair row of the block at each trial position (by its index among the positions), and the
// own row of the last driver at or before it (a lorry-only pair after its driver keeps that
// driver); -1 where none.
struct TPlaceRows
{
    std::vector<int> block;
    std::vector<int> driver;
};

// The length of the stretch a and b share from their starts (limit at most), compared a chunk
// at a time.
std::size_t CommonPrefix(const unsigned short* a, const unsigned short* b, std::size_t limit)
{
    constexpr std::size_t kChunk = 64;
    std::size_t same = 0;
    while (same + kChunk <= limit && std::memcmp(a + same, b + same, kChunk * sizeof(*a)) == 0)
        same += kChunk;
    while (same < limit && a[same] == b[same])
        ++same;
    return same;
}

// The same from their ends (one past the last item).
std::size_t CommonSuffix(const unsigned short* aEnd, const unsigned short* bEnd, std::size_t limit)
{
    constexpr std::size_t kChunk = 64;
    std::size_t same = 0;
    while (same + kChunk <= limit &&
           std::memcmp(aEnd - same - kChunk, bEnd - same - kChunk, kChunk * sizeof(*aEnd)) == 0)
        same += kChunk;
    while (same < limit && aEnd[-1 - static_cast<std::ptrdiff_t>(same)] ==
                               bEnd[-1 - static_cast<std::ptrdiff_t>(same)])
        ++same;
    return same;
}

// The next separator of items at or after from (before to), else to.
std::size_t NextSeparator(const Items& items, std::size_t from, std::size_t to)
{
    const int pairs = PairCount();
    while (from < to && items[from] >= pairs)
        ++from;
    return from;
}

// Whether a[aFrom, aTo) and b[bFrom, bTo) hold the same separators in the same order.
bool SameSeparators(const Items& a, std::size_t aFrom, std::size_t aTo, const Items& b,
                    std::size_t bFrom, std::size_t bTo)
{
    for (;;) {
        aFrom = NextSeparator(a, aFrom, aTo);
        bFrom = NextSeparator(b, bFrom, bTo);
        if (aFrom == aTo || bFrom == bTo)
            return aFrom == aTo && bFrom == bTo;
        if (a[aFrom++] != b[bFrom++])
            return false;
    }
}

std::size_t CountSeparators(const unsigned short* from, const unsigned short* to)
{
    const auto pairs = static_cast<unsigned short>(PairCount());
    return static_cast<std::size_t>(
        std::count_if(from, to, [pairs](unsigned short item) { return item < pairs; }));
}

std::vector<int> AllPositions(int n)
{
    std::vector<int> all(static_cast<std::size_t>(n));
    for (int p = 0; p < n; ++p)
        all[static_cast<std::size_t>(p)] = p;
    return all;
}
} // namespace

// Where each placed order and each vehicle block stands in the insertion's items, kept from one
// placement to the next: a change is found against the items last indexed and only the blocks it
// touched are walked again; the blocks behind it keep their orders' offsets and move by the
// change's length. Orders ahead of every separator count as not placed.
class CPlacedIndex
{
  public:
    // The index of items: from the last one where the separators keep their order, else walked
    // whole.
    void Sync(const Items& items)
    {
        if (m_pairs != PairCount() || m_orders != OrderCount() || !Update(items))
            Build(items);
    }
    // Changes with every change of the items indexed.
    std::uint64_t Version() const { return m_version; }

    // The last full search's km from a node to every order placed behind a separator, with its
    // place, rising: a second search from that node over the same items reads no km again.
    struct TScan
    {
        std::uint64_t version = 0;
        int node = -1;
        const CNearOrders* near = nullptr;
        std::vector<std::pair<float, int>> km;
    };
    TScan scan;
    // The order's place in the items and its block's separator's; -1 where it is not behind a
    // separator.
    int PlaceOf(int order) const
    {
        const int block = m_blockOf[static_cast<std::size_t>(order)];
        return block < 0 ? -1 : Start(block) + m_offsetOf[static_cast<std::size_t>(order)];
    }
    int StartOf(int order) const
    {
        const int block = m_blockOf[static_cast<std::size_t>(order)];
        return block < 0 ? -1 : Start(block);
    }
    int Blocks() const { return static_cast<int>(m_starts.size()); }
    int Start(int block) const { return m_starts[static_cast<std::size_t>(block)]; }
    int Row(int block) const { return m_rows[static_cast<std::size_t>(block)]; }
    // The own row of the last driver at or before the block; -1 none.
    int DriverRow(int block) const { return m_drivers[static_cast<std::size_t>(block)]; }
    // An order follows the block's separator.
    bool Serves(int block) const { return m_serves[static_cast<std::size_t>(block)] != 0; }
    // The block that holds position: the last separator at or before it; -1 none.
    int BlockAt(int position) const
    {
        return static_cast<int>(std::upper_bound(m_starts.begin(), m_starts.end(), position) -
                                m_starts.begin()) -
               1;
    }

  private:
    bool IsOrder(int item) const { return item >= m_pairs && item < m_pairs + m_orders; }
    void Build(const Items& items);
    bool Update(const Items& items);
    // The block's serving and its orders' places, from its start in m_items.
    void Walk(int block);

    int m_pairs = -1;
    int m_orders = -1;
    std::uint64_t m_version = 0;
    Items m_items;
    std::vector<int> m_starts;
    std::vector<int> m_rows;
    std::vector<int> m_drivers;
    std::vector<char> m_serves;
    // Per order: its block (-1 none) and its place's distance from the block's start.
    std::vector<int> m_blockOf;
    std::vector<int> m_offsetOf;
};

void CPlacedIndex::Build(const Items& items)
{
    ++m_version;
    m_pairs = PairCount();
    m_orders = OrderCount();
    m_items = items;
    m_starts.clear();
    m_rows.clear();
    m_drivers.clear();
    m_blockOf.assign(static_cast<std::size_t>(m_orders), -1);
    m_offsetOf.assign(static_cast<std::size_t>(m_orders), 0);
    int driver = -1;
    for (std::size_t p = 0; p < items.size(); ++p) {
        const int item = items[p];
        if (item >= m_pairs)
            continue;
        if (PairAt(item).driver)
            driver = DriverOwnRow(item);
        m_starts.push_back(static_cast<int>(p));
        m_rows.push_back(item);
        m_drivers.push_back(driver);
    }
    m_serves.assign(m_starts.size(), 0);
    for (int block = 0; block < Blocks(); ++block)
        Walk(block);
}

bool CPlacedIndex::Update(const Items& items)
{
    const std::size_t oldSize = m_items.size();
    const std::size_t common = std::min(oldSize, items.size());
    const std::size_t lo = CommonPrefix(m_items.data(), items.data(), common);
    if (lo == oldSize && lo == items.size())
        return true;
    const std::size_t same =
        CommonSuffix(m_items.data() + oldSize, items.data() + items.size(), common - lo);
    const std::size_t oldEnd = oldSize - same;
    const std::size_t newEnd = items.size() - same;
    if (!SameSeparators(m_items, lo, oldEnd, items, lo, newEnd))
        return false;
    ++m_version;
    for (std::size_t p = lo; p < oldEnd; ++p)
        if (IsOrder(m_items[p]))
            m_blockOf[m_items[p] - static_cast<std::size_t>(m_pairs)] = -1;
    // The separators inside the change take their new places; those behind it move by its length.
    const auto delta = static_cast<int>(items.size()) - static_cast<int>(oldSize);
    auto block = static_cast<std::size_t>(
        std::lower_bound(m_starts.begin(), m_starts.end(), static_cast<int>(lo)) -
        m_starts.begin());
    for (std::size_t p = lo; block < m_starts.size() && m_starts[block] < static_cast<int>(oldEnd);
         ++block, ++p) {
        p = NextSeparator(items, p, newEnd);
        m_starts[block] = static_cast<int>(p);
    }
    for (; block < m_starts.size(); ++block)
        m_starts[block] += delta;
    m_items = items;
    // From the block that holds the item before the change to the one that holds its last.
    const int first = std::max(lo > 0 ? BlockAt(static_cast<int>(lo) - 1) : 0, 0);
    const int last = newEnd > lo ? BlockAt(static_cast<int>(newEnd) - 1)
                                 : (lo > 0 ? BlockAt(static_cast<int>(lo) - 1) : -1);
    for (int walked = first; walked <= last; ++walked)
        Walk(walked);
    return true;
}

void CPlacedIndex::Walk(int block)
{
    const auto start = static_cast<std::size_t>(Start(block));
    const std::size_t n = m_items.size();
    m_serves[static_cast<std::size_t>(block)] = start + 1 < n && IsOrder(m_items[start + 1]);
    for (std::size_t p = start + 1; p < n && m_items[p] >= m_pairs; ++p)
        if (IsOrder(m_items[p])) {
            const std::size_t order = m_items[p] - static_cast<std::size_t>(m_pairs);
            m_blockOf[order] = block;
            m_offsetOf[order] = static_cast<int>(p - start);
        }
}

namespace {
CPlacedIndex& SyncedIndex(TInsertionGenes& genes, const Items& items)
{
    if (!genes.placed)
        genes.placed = std::make_shared<CPlacedIndex>();
    genes.placed->Sync(items);
    return *genes.placed;
}

TPlaceRows PlaceRowsOf(const CPlacedIndex& index, const std::vector<int>& positions)
{
    TPlaceRows rows;
    rows.block.assign(positions.size(), -1);
    rows.driver.assign(positions.size(), -1);
    for (std::size_t k = 0; k < positions.size(); ++k)
        if (const int block = index.BlockAt(positions[k]); block >= 0) {
            rows.block[k] = index.Row(block);
            rows.driver[k] = index.DriverRow(block);
        }
    return rows;
}
} // namespace

std::vector<std::pair<int, int>> PlacedOrders(TInsertionGenes& genes)
{
    const CPlacedIndex& index = SyncedIndex(genes, genes.a);
    std::vector<std::pair<int, int>> placed;
    for (int order = 0; order < OrderCount(); ++order)
        placed.emplace_back(index.PlaceOf(order), index.StartOf(order));
    return placed;
}

// Each order's nearest orders by km, nearest first, ties by order index: a fixed count of them,
// or every order with a km from it where that is fewer. The km are read through the matrices'
// cells where they show them, as the decoding reads its legs. The lists hold the orders alone,
// in the items' 16 bits, and their km are read again where needed: lists of some 4k orders per
// order were the largest part of the insertion's state.
class CNearOrders
{
  public:
    CNearOrders(const TInsertionGenes& genes, int perOrder) : m_perOrder(perOrder)
    {
        m_distances = ModelContext().distances;
        if (m_distances && m_distances->FillLegView(m_view)) {
            m_view.Index();
            m_viewed = true;
        }
        const std::vector<int>& nodes = genes.orderNodes;
        const std::size_t orders = nodes.size();
        m_entries.resize(orders * static_cast<std::size_t>(perOrder));
        m_counts.assign(orders, 0);
        m_whole.assign(orders, 0);
        std::vector<std::vector<TEntry>> scratch(static_cast<std::size_t>(genes.team->GetSize()));
        genes.team->For(
            TThreadTeam::ESchedule::Dynamic, static_cast<std::int64_t>(orders),
            [&](int) { SetWorkerThreadPriority(genes.priority); },
            [&](std::int64_t order, int thread) {
                List(nodes, static_cast<int>(order), scratch[static_cast<std::size_t>(thread)]);
            });
    }

    int PerOrder() const { return m_perOrder; }
    std::span<const unsigned short> Of(int order) const
    {
        return {m_entries.data() + static_cast<std::size_t>(order) * PerOrderSize(),
                static_cast<std::size_t>(m_counts[static_cast<std::size_t>(order)])};
    }
    // The order's entries are every order with a km from it.
    bool Whole(int order) const { return m_whole[static_cast<std::size_t>(order)] != 0; }
    // The km from one node to another; false where the matrices hold none.
    bool Km(int from, int to, float& km) const
    {
        if (m_viewed) {
            const TDistanceCell* cell = m_view.Find(from, to);
            if (cell)
                km = cell->km;
            return cell != nullptr;
        }
        int minutes = 0;
        return m_distances && m_distances->GetKmAndMinutes(from, to, km, minutes);
    }
    // The km of a listed order's node from the node of the order whose list it is in.
    float ListedKm(int from, int to) const
    {
        float km = 0;
        Km(from, to, km);
        return km;
    }

  private:
    struct TEntry
    {
        float km = 0;
        int order = -1;
    };

    std::size_t PerOrderSize() const { return static_cast<std::size_t>(m_perOrder); }

    void List(const std::vector<int>& nodes, int order, std::vector<TEntry>& near)
    {
        const int node = nodes[static_cast<std::size_t>(order)];
        near.clear();
        for (std::size_t other = 0; node >= 0 && other < nodes.size(); ++other) {
            float km = 0;
            if (static_cast<int>(other) != order && nodes[other] >= 0 && Km(node, nodes[other], km))
                near.push_back({km, static_cast<int>(other)});
        }
        const auto closer = [](const TEntry& a, const TEntry& b) {
            return a.km < b.km || (a.km == b.km && a.order < b.order);
        };
        const std::size_t kept = std::min(near.size(), PerOrderSize());
        std::nth_element(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(kept), near.end(),
                         closer);
        std::sort(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(kept), closer);
        std::transform(
            near.begin(), near.begin() + static_cast<std::ptrdiff_t>(kept),
            m_entries.begin() +
                static_cast<std::ptrdiff_t>(static_cast<std::size_t>(order) * PerOrderSize()),
            [](const TEntry& entry) { return static_cast<unsigned short>(entry.order); });
        m_counts[static_cast<std::size_t>(order)] = static_cast<int>(kept);
        m_whole[static_cast<std::size_t>(order)] = kept == near.size() ? 1 : 0;
    }

    const CModelDistances* m_distances = nullptr;
    TLegView m_view;
    bool m_viewed = false;
    int m_perOrder;
    std::vector<unsigned short> m_entries; // m_perOrder order indexes per order
    std::vector<int> m_counts;
    std::vector<char> m_whole;
};

namespace {
// Near lists this many times the neighbours long hold them once about a quarter of the orders are
// placed; before that a placement asks the km of every placed order, few as they are.
constexpr int kNearListsPerNeighbour = 4;

// (km, position) of the `wanted` nearest orders placed behind a separator in base, nearest
// first, ties by position: taken from order's near list (sized by the neighbours) where that holds
// them all (every order of the list as near as the last one taken is seen), else from the km of
// every placed order.
std::vector<std::pair<float, int>> NearestPlaced(TInsertionGenes& genes, CPlacedIndex& index,
                                                 const Items& base, int order, int node,
                                                 int neighbours, int wanted)
{
    const int n = static_cast<int>(base.size());
    const int pairs = PairCount();
    if (!genes.nearOrders || genes.nearOrders->PerOrder() != kNearListsPerNeighbour * neighbours)
        genes.nearOrders =
            std::make_shared<CNearOrders>(genes, kNearListsPerNeighbour * neighbours);
    const CNearOrders& near = *genes.nearOrders;
    const auto wantedCount = static_cast<std::size_t>(wanted);
    std::vector<std::pair<float, int>> placed;
    const bool listed = genes.orderNodes.size() == static_cast<std::size_t>(OrderCount()) &&
                        order < static_cast<int>(genes.orderNodes.size()) &&
                        node == genes.orderNodes[static_cast<std::size_t>(order)];
    bool settled = listed && near.Whole(order);
    if (listed)
        for (const unsigned short other : near.Of(order)) {
            const bool full = placed.size() >= wantedCount;
            const int p = index.PlaceOf(other);
            if (!full && p < 0)
                continue;
            const float km = near.ListedKm(node, genes.orderNodes[other]);
            // Every order of the list nearer than the last one taken was seen.
            if (full && km != placed[wantedCount - 1].first) {
                settled = true;
                break;
            }
            if (p >= 0)
                placed.emplace_back(km, p);
        }
    if (!settled) {
        CPlacedIndex::TScan& scan = index.scan;
        if (scan.version != index.Version() || scan.node != node || scan.near != &near) {
            scan.version = index.Version();
            scan.node = node;
            scan.near = &near;
            scan.km.clear();
            const int orders = static_cast<int>(genes.orderNodes.size());
            // The orders behind the first separator.
            for (int p = index.Blocks() > 0 ? index.Start(0) : n; p < n; ++p) {
                const int other = base[static_cast<std::size_t>(p)] - pairs;
                if (other < 0 || other >= orders)
                    continue;
                const int otherNode = genes.orderNodes[static_cast<std::size_t>(other)];
                float km = 0;
                if (otherNode >= 0 && near.Km(node, otherNode, km))
                    scan.km.emplace_back(km, p);
            }
        }
        // The nearest of them, without a copy of them all.
        placed.resize(std::min(scan.km.size(), wantedCount));
        std::partial_sort_copy(scan.km.begin(), scan.km.end(), placed.begin(), placed.end());
        return placed;
    }
    const std::size_t nearest = std::min(placed.size(), wantedCount);
    std::partial_sort(placed.begin(), placed.begin() + static_cast<std::ptrdiff_t>(nearest),
                      placed.end());
    placed.resize(nearest);
    return placed;
}

// The places beside each of the nearest placed orders (km, position): right before and right
// after it, and right after its vehicle's separator, as the last walk over base found it.
void AddPlacesBeside(const CPlacedIndex& index, const Items& base,
                     const std::vector<std::pair<float, int>>& nearest, std::vector<int>& positions)
{
    const int pairs = PairCount();
    for (const auto& [km, p] : nearest) {
        positions.push_back(p);
        positions.push_back(p - 1); // an order behind a separator has p >= 1
        positions.push_back(index.StartOf(base[static_cast<std::size_t>(p)] - pairs));
    }
}

void SortUnique(std::vector<int>& positions)
{
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
}

// The positions p (the item goes right after base[p]) an insertion of order tries, rising:
// every position without a neighbour count or an order node; otherwise the places beside the
// `neighbours` nearest orders placed behind a separator, right after the separator of every
// vehicle with orders, and right after the last separator of an empty vehicle.
std::vector<int> TrialPositions(TInsertionGenes& genes, CPlacedIndex& index, const Items& base,
                                unsigned short item, int neighbours)
{
    const int n = static_cast<int>(base.size());
    const int pairs = PairCount();
    const COrder* order = ListedOrder(item);
    const int node = order ? order->GetNode() : -1;
    if (neighbours <= 0 || node < 0 || ModelContext().distances == nullptr)
        return AllPositions(n);
    const bool nearStartsOnly = GetInsertionNearStartsOnly();
    std::vector<int> positions;
    int lastEmptySeparator = -1;
    for (int block = 0; block < index.Blocks(); ++block) {
        if (!index.Serves(block))
            lastEmptySeparator = index.Start(block);
        else if (!nearStartsOnly)
            positions.push_back(index.Start(block));
    }
    if (lastEmptySeparator >= 0)
        positions.push_back(lastEmptySeparator);
    AddPlacesBeside(index, base,
                    NearestPlaced(genes, index, base, item - pairs, node, neighbours, neighbours),
                    positions);
    SortUnique(positions);
    return positions;
}

// Right after every separator and after the last item of its vehicle, rising: where an order
// opens any vehicle, empty or not, or closes one.
std::vector<int> VehicleEnds(const CPlacedIndex& index, int n)
{
    std::vector<int> positions;
    for (int block = 0; block < index.Blocks(); ++block) {
        const int p = index.Start(block);
        if (p > 0)
            positions.push_back(p - 1);
        positions.push_back(p);
    }
    positions.push_back(n - 1);
    SortUnique(positions);
    return positions;
}

// Right after the last item of every vehicle that mayCarry accepts (an empty one's separator)
// and of the items ahead of every separator, and right after the separators of the `starts`
// vehicles with the fewest items (ties by their place) among those accepted that serve orders,
// rising. An order put first delays every stop behind it, so a long vehicle's start seldom
// wins, and it is the dearest place to try.
template <class TMayCarry>
std::vector<int> VehicleLastsAndShortStarts(const CPlacedIndex& index, int n, int starts,
                                            TMayCarry mayCarry)
{
    std::vector<int> positions;
    std::vector<std::pair<int, int>> serving; // (items, block)
    if (index.Blocks() > 0 && index.Start(0) > 0)
        positions.push_back(index.Start(0) - 1);
    for (int block = 0; block < index.Blocks(); ++block) {
        if (!mayCarry(block))
            continue;
        const int end = block + 1 < index.Blocks() ? index.Start(block + 1) : n;
        positions.push_back(end - 1);
        if (index.Serves(block))
            serving.emplace_back(end - index.Start(block), block);
    }
    const auto kept = static_cast<std::ptrdiff_t>(
        std::min(serving.size(), static_cast<std::size_t>(std::max(starts, 0))));
    std::nth_element(serving.begin(), serving.begin() + kept, serving.end());
    for (auto shortest = serving.begin(); shortest != serving.begin() + kept; ++shortest)
        positions.push_back(index.Start(shortest->second));
    SortUnique(positions);
    return positions;
}

void SpreadRemaining(Items& items, int first, const std::vector<int>& list)
{
    const int pairs = PairCount();
    const int orders = OrderCount();
    const auto listLength = static_cast<int>(list.size());
    int pairsLeft = 0;
    for (const CLorryDriver* pair : Resources().pairs)
        pairsLeft += IsPlainPair(*pair) ? 1 : 0;
    pairsLeft += static_cast<int>(NonPlainCarriers(IsSchedulable).size());

    std::vector<char> present(static_cast<std::size_t>(pairs + orders), 0);
    for (unsigned short item : items)
        if (item < present.size())
            present[item] = 1;
    auto isPresent = [&](int order) { return present[static_cast<std::size_t>(pairs + order)]; };

    std::vector<Items> behind(items.size());
    int next = first;
    int placed = 0;
    int counted = 0;
    for (int p = static_cast<int>(items.size()) - 1; p >= 0 && next < listLength; --p) {
        const int item = items[static_cast<std::size_t>(p)];
        if (item >= pairs) {
            ++counted;
            continue;
        }
        const int left = std::max(pairsLeft, 1);
        const int entriesLeft = listLength - next;
        int quota = std::max(entriesLeft / left, (listLength - placed) / left) - counted;
        quota = std::min(quota, entriesLeft);
        Items& given = behind[static_cast<std::size_t>(p)];
        while (quota > 0 && next < listLength) {
            const int order = list[static_cast<std::size_t>(next++)];
            if (isPresent(order))
                continue;
            given.push_back(static_cast<unsigned short>(pairs + order));
            present[static_cast<std::size_t>(pairs + order)] = 1;
            ++placed;
            --quota;
        }
        counted = 0;
        --pairsLeft;
    }
    Items spread;
    spread.reserve(items.size() + list.size());
    for (std::size_t p = 0; p < items.size(); ++p) {
        spread.push_back(items[p]);
        spread.insert(spread.end(), behind[p].begin(), behind[p].end());
    }
    // More orders than the separators took (or no separator at all): none is lost.
    for (; next < listLength; ++next) {
        const int order = list[static_cast<std::size_t>(next)];
        if (!isPresent(order)) {
            spread.push_back(static_cast<unsigned short>(pairs + order));
            present[static_cast<std::size_t>(pairs + order)] = 1;
        }
    }
    items = std::move(spread);
}
} // namespace

void SpreadRemainingOrders(TGen& gene, int first, const std::vector<int>& list)
{
    Items items(gene.GetItems(), gene.GetItems() + gene.GetLength());
    SpreadRemaining(items, first, list);
    gene.SetItems(items.data(), static_cast<int>(items.size()));
}

// ---- The planning gene's construction -----------------------------------------------------------

void CCheapestInsertion::CheapestInsertion()
{
    std::vector<int> clusterOrder;
    ClusterOrders(m_gene.GetEngine(), clusterOrder);
    CheapestInsertionFromClusters(clusterOrder);
}

std::vector<int> CCheapestInsertion::SortedOrderList(const std::vector<int>& clusterOrder) const
{
    constexpr const char* kMethod = "CCheapestInsertion::CheapestInsertion";
    COrders& orders = ModelContext().orders;
    CSortedOrdersByDate byDate;
    for (std::size_t position = 0; position < clusterOrder.size(); ++position) {
        const int index = clusterOrder[position];
        if (index >= 0 && index < orders.GetSize())
            byDate.ranks.Set(*orders[index], static_cast<int>(position));
    }
    for (COrder* order : orders)
        if (IsSchedulable(*order))
            byDate.Add(order);
    byDate.Sort();
    CHEAPEST_TRACE(3, kMethod, "Ordenado por fecha");

    std::vector<int> list;
    list.reserve(static_cast<std::size_t>(byDate.GetSize()));
    if (GetInsertionOrder() == EInsertionOrder::DateThenCluster) {
        for (int position = 0; position < byDate.GetSize(); ++position)
            list.push_back(byDate[position]->plan.index);
        return list;
    }
    CSortedOrdersByCapacity byCapacity;
    for (int position = 0; position < byDate.GetSize(); ++position) {
        byCapacity.ranks.Set(*byDate[position], position);
        byCapacity.Add(byDate[position]);
    }
    byCapacity.Sort();
    CHEAPEST_TRACE(3, kMethod, "Ordenado por capacidad");
    for (int position = 0; position < byCapacity.GetSize(); ++position)
        list.push_back(byCapacity[position]->plan.index);
    return list;
}

void CCheapestInsertion::CheapestInsertionFromClusters(const std::vector<int>& clusterOrder)
{
    constexpr const char* kMethod = "CCheapestInsertion::CheapestInsertion";
    m_gene.constructionMark = 1;
    const std::vector<int> list = SortedOrderList(clusterOrder);
    ConstructionEnd() = {.orders = static_cast<int>(list.size()),
                         .limitSeconds = UserParameters().CheapestTime};

    const auto start = std::chrono::steady_clock::now();
    CDlgCheapest window(trv::GetProgress(), [start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    if (const TConstructionDeadline deadline = GetConstructionDeadline())
        window.SetDeadline(std::chrono::duration<double>(*deadline - start).count());
    CheapestInsertionWithSortList(list, window);

    m_gene.constructionMark = 0;
    m_gene.EvaluateCost(1);
    CHEAPEST_TRACE(2, kMethod, "Fin del cheapest");
}

TInsertionGenes MakeInsertionGenes(CTrevantorGen& gene)
{
    TInsertionGenes genes;
    IGenEngine* engine = gene.GetEngine();
    auto* searchEngine = dynamic_cast<TGenEngine*>(engine);
    TPoblacion* population = engine ? engine->GetCurrentPopulation() : nullptr;
    if (searchEngine) {
        genes.team = &searchEngine->GetTeam();
    } else {
        genes.ownTeam = std::make_unique<TThreadTeam>(1);
        genes.team = genes.ownTeam.get();
    }
    if (population) {
        genes.priority = population->Parametros().workerThreadPriority;
        genes.populationSize = population->Parametros().populationSize;
    }
    auto makeGene = [&](std::shared_ptr<TEstructurasOptimizacion> workspace) {
        auto made = std::make_unique<CTrevantorGen>(engine, 0, std::move(workspace));
        made->constructionMark = 1;
        return made;
    };
    genes.scratch = makeGene(gene.GetWorkspace());
    const int threads = genes.team->GetSize();
    for (int t = 0; t < threads; ++t) {
        std::shared_ptr<TEstructurasOptimizacion> workspace;
        if (engine && t < engine->GetThreadCount())
            workspace = engine->GetThreadWorkspace(t);
        else
            workspace = gene.NuevaEstructura();
        genes.trials.push_back(makeGene(std::move(workspace)));
    }
    // Made by the first placement that needs them (MakeBases).
    genes.bases.resize(static_cast<std::size_t>(threads));
    genes.repair = ShouldRepair();
    genes.orderNodes.reserve(static_cast<std::size_t>(OrderCount()));
    for (const COrder* order : ModelContext().orders)
        genes.orderNodes.push_back(order->GetNode());
    return genes;
}

void CCheapestInsertion::PlaceSeparators(TInsertionGenes& genes, const CSortedVehicles& sorted,
                                         std::vector<char>& placed) const
{
    constexpr const char* kMethod = "CCheapestInsertion::CheapestInsertionWithSortList";
    const COrders& list = ModelContext().orders;
    Items& a = genes.a;
    auto place = [&](int row, std::size_t at) {
        a.insert(a.begin() + static_cast<std::ptrdiff_t>(at), static_cast<unsigned short>(row));
        placed[static_cast<std::size_t>(row)] = 1;
    };
    for (int k = 0; k < sorted.GetSize(); ++k) {
        const CLorryDriver& pair = *sorted[k];
        if (pair.driver && !pair.noCheapest) {
            CHEAPEST_TRACE(3, kMethod, "Insertando vehículo %d", pair.row);
            place(pair.row, a.size());
        }
    }
    for (int index = 0; index < OrderCount(); ++index) {
        const COrder& order = *list[index];
        const int row = order.plan.possibleRow;
        if (!IsPlaceableOrder(order) || IsPlainPair(PairAt(row)) ||
            placed[static_cast<std::size_t>(row)])
            continue;
        CHEAPEST_TRACE(3, kMethod,
                       "Insertando vehículo que lo puede llevar (desactivado) %d por que es el "
                       "que tiene que llevar el pedido %d",
                       row, index);
        place(row, a.size());
    }
    const CDriverVehicleMatrix* matrix = Resources().driverVehicleMatrix;
    for (int k = 0; k < sorted.GetSize(); ++k) {
        const CLorryDriver& pair = *sorted[k];
        if (pair.driver || placed[static_cast<std::size_t>(pair.row)])
            continue;
        std::size_t at = a.size();
        for (std::size_t p = 0; matrix && p < a.size(); ++p)
            if (matrix->MayDrive(a[p], pair.row)) {
                at = p + 1;
                break;
            }
        place(pair.row, at);
    }
}

void CCheapestInsertion::AppendUnplacedItems(Items& a)
{
    const COrders& list = ModelContext().orders;
    const int pairCount = PairCount();
    const int orderCount = OrderCount();
    // The split pieces of the first orders, as the engine numbers them.
    const int partitions = std::min(ModelContext().partitionCopies.GetPartitionCount(), orderCount);
    // The items a holds, marked: a search of a per item would take a plan of thousands of orders
    // a square of them.
    std::vector<char> held(std::numeric_limits<unsigned short>::max() + std::size_t{1}, 0);
    for (unsigned short item : a)
        held[item] = 1;
    const auto appendMissing = [&](unsigned short item) {
        if (!held[item]) {
            held[item] = 1;
            a.push_back(item);
        }
    };
    for (int index = 0; index < partitions; ++index) {
        const COrder& order = *list[index];
        if (IsPlaceableOrder(order) && order.lines.header.maySplit)
            appendMissing(static_cast<unsigned short>(pairCount + orderCount + index));
    }

    // Every gene of an engine holds the items of a random gene, so that all keep one length:
    // what the insertion did not place (a driver waiting for a lorry) goes to the end.
    Items pool;
    FillRandomPool(pool);
    for (unsigned short item : pool)
        appendMissing(item);
}

void CCheapestInsertion::CheapestInsertionWithSortList(const std::vector<int>& orders,
                                                       CDlgCheapest& window)
{
    // The insertion's genes, near lists and record are gone by now, and their pages given back:
    // at a large plan's start the detail decoding below and the first population would
    // otherwise be made on top of them.
    Items a = InsertOrders(orders, window);
    ReleaseFreeMemoryOfLargePlan(a.size());
    AppendUnplacedItems(a);
    m_gene.SetItems(a.data(), static_cast<int>(a.size()));
    m_gene.Reinicia();
    m_gene.Repara();
    m_gene.EvaluateCost(1);
}

Items CCheapestInsertion::InsertOrders(const std::vector<int>& orders, CDlgCheapest& window)
{
    TInsertionGenes genes = MakeInsertionGenes(m_gene);
    const CLorriesDrivers& pairs = Resources().pairs;
    CSortedVehicles sorted;
    for (CLorryDriver* pair : pairs)
        if (IsPlainPair(*pair))
            sorted.Add(pair);
    sorted.Sort();

    Items& a = genes.a;
    std::vector<char> placed(static_cast<std::size_t>(PairCount()), 0);
    PlaceSeparators(genes, sorted, placed);
    genes.scratch->SetItems(a.data(), static_cast<int>(a.size()));
    genes.aCost = genes.scratch->EvaluateCost(1);
    InsertWithSortOrderList(genes, orders, window, EInsertionPass::InsertedCarriers);

    // Pairs kept out of the insertion stand at the front with the orders only they carry.
    Items held;
    for (int k = 0; k < sorted.GetSize(); ++k) {
        const CLorryDriver& pair = *sorted[k];
        if (pair.driver && pair.noCheapest && !placed[static_cast<std::size_t>(pair.row)]) {
            held.push_back(static_cast<unsigned short>(pair.row));
            placed[static_cast<std::size_t>(pair.row)] = 1;
        }
    }
    if (!held.empty()) {
        a.insert(a.begin(), held.begin(), held.end());
        genes.scratch->SetItems(a.data(), static_cast<int>(a.size()));
        genes.aCost = genes.scratch->EvaluateCost(1);
        InsertWithSortOrderList(genes, orders, window, EInsertionPass::HeldCarriers);
    }
    return std::move(a);
}

namespace {
constexpr int kFirstTimedLength = 64;

// A plain decoding, as the population's are: a recording also writes each change down, which
// took twice as long and kept back twice the time. The faster of two, as a busy machine only
// ever adds to one.
void TimeWholeDecoding(TInsertionGenes& genes)
{
    double fastest = std::numeric_limits<double>::infinity();
    for (int timing = 0; timing < 2; ++timing) {
        const auto start = std::chrono::steady_clock::now();
        genes.scratch->SetItems(genes.a.data(), static_cast<int>(genes.a.size()));
        genes.scratch->EvaluateCost(1);
        fastest = std::min(
            fastest,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    genes.NoteWholeDecoding(fastest);
}
} // namespace

void CCheapestInsertion::InsertWithSortOrderList(TInsertionGenes& genes,
                                                 const std::vector<int>& orders,
                                                 CDlgCheapest& window, EInsertionPass pass)
{
    constexpr const char* kMethod = "CCheapestInsertion::InsertWithSortOrderList";
    const int pairCount = PairCount();
    const COrders& list = ModelContext().orders;
    const CUserParameters& parameters = UserParameters();
    const auto length = static_cast<int>(orders.size());
    CHEAPEST_TRACE(3, kMethod, "Tamaño FinalList %d", length);
    window.InitProgress(length, parameters.CheapestTime);
    OptimiserPlanState().relationGroupList.SetSize(0);

    const bool heldPass = pass == EInsertionPass::HeldCarriers;
    auto inPass = [&](int index) { return CarrierSkipsCheapest(*list[index]) == heldPass; };
    int processed = 0;
    EConstructionCut cut = EConstructionCut::None;
    int nextTiming = kFirstTimedLength;
    for (int k = 0; k < length; ++k) {
        // A whole decoding of A timed each time A doubles: a few decodings in all.
        if (k >= nextTiming) {
            TimeWholeDecoding(genes);
            nextTiming *= 2;
        }
        const int index = orders[static_cast<std::size_t>(k)];
        CHEAPEST_TRACE(3, kMethod, "Probando pedido %d", index);
        if (inPass(index)) {
            // The engine's first population is made after the insertion, within the deadline:
            // twice its decodings' time is kept for it, of genes that hold every order.
            const auto planItems = static_cast<double>(genes.a.size() + (length - k));
            cut = window.StopCause(2.0 * genes.populationSize * genes.wholeDecodeSecondsPerItem *
                                   planItems);
            if (cut != EConstructionCut::None)
                break;
            AddRelationGroup(index);
            InsertaYPruebaNuevoNucleotido(genes, static_cast<unsigned short>(pairCount + index));
            for (int back = k - 1; back >= 0 && !parameters.FastestCheapest; --back) {
                const int earlier = orders[static_cast<std::size_t>(back)];
                if (!inPass(earlier))
                    continue;
                const auto item = static_cast<unsigned short>(pairCount + earlier);
                const auto found = std::find(genes.a.begin(), genes.a.end(), item);
                if (found == genes.a.end())
                    continue;
                const float before = genes.aCost;
                genes.a.erase(found);
                InsertaYPruebaNuevoNucleotido(genes, item);
                if (!(genes.aCost < before))
                    break;
            }
        }
        processed = k + 1;
        window.UpdateProgress(processed);
    }
    if (cut != EConstructionCut::None) {
        const auto untried = static_cast<int>(std::count_if(
            orders.begin() + static_cast<std::ptrdiff_t>(processed), orders.end(), inPass));
        NoteConstructionCut(cut, untried);
        CHEAPEST_TRACE(2, kMethod,
                       "InsertWithSortOrderList, Se me ha acabado el tiempo, meto el resto");
        CHEAPEST_TRACE(2, kMethod, "Pedidos sin probar: %d de %d", untried, length);
        SpreadRemaining(genes.a, processed, orders);
        genes.scratch->SetItems(genes.a.data(), static_cast<int>(genes.a.size()));
        genes.aCost = genes.scratch->EvaluateCost(1);
    }
    CHEAPEST_TRACE(3, kMethod, "Antes de Inicializar Relacionados en el Gen");
    InicializaRelacionadosEnElGen();
    CHEAPEST_TRACE(3, kMethod, "Después de Inicializar Relacionados en el Gen");
}

namespace {
// Where one item goes among the insertion's items A: the trial positions are costed by the team's
// threads and the cheapest wins, equal costs going to the position nearest the end. The cost
// to beat is the item's ahead of every separator (the front, position -1), costed by whichever
// thread takes the first position, so that no evaluation runs outside the team.
class CItemPlacement
{
  public:
    CItemPlacement(TInsertionGenes& genes, unsigned short item, const TLateOrdersRefresh& late);
    // The winning trial: a thread's best place, or the front, its items written out.
    const TShareBest& Place();

  private:
    // A place the item may not take: a pair or driver that rejects the order, or (with
    // neighbourChecks) neighbours it may not share a vehicle with.
    bool RefusedAt(std::size_t k, bool neighbourChecks, TShareBest& mine) const;
    // Whether the pair of a block's row, or the driver of its driver row, rejects the order.
    bool RowsReject(int row, int driverRow) const;
    bool NeighboursRefuse(int p, int row) const;
    // Whether the repair leaves a trial at position p as it is: A is left so and the item
    // stays in its block.
    bool RepairKeeps(int p) const;
    // Whether the repair leaves A as it is: A is the last items known so, or those without one
    // order, or a walk over A finds nothing to move.
    bool RepairLeavesBase() const;
    // One trial at position p on thread's genes, kept when it beats the thread's best.
    void Try(int p, int thread);
    float TrialCost(int p, int thread);
    // The thread's trial gene as A with the item right after position p.
    void PutItemAt(CTrevantorGen& trial, TShareBest& mine, int p) const;
    // share with its items written out.
    const TShareBest& Settled(const TShareBest& share) const;
    // The position of A's items the item follows in the trial's, where those are A's with the
    // item alone added (-1 ahead of them all); -2 where the repair changed more.
    int PlaceOfItem(const unsigned short* items, int length) const;
    // The record of a whole decoding of A; null where A's blocks do not decode alone.
    const TDecodedSuffix* RecordedBase() const
    {
        return m_recordUsable ? &m_genes.record : nullptr;
    }
    // The trial positions, their rows and what the repair keeps of A.
    void SetUpTrials();
    // Made before the first sweep: inside one, the first thread to ask made it while the others
    // waited. On the workspace of the thread's trial, idle meanwhile (RecordingTrial).
    void RecordBase(int thread);
    // The trial whose workspace the thread records on: its own, unless that is scratch's, which
    // the set-up may read at the same time; then the next one's, as every trial waits for the
    // record.
    const CTrevantorGen& RecordingTrial(int thread) const;
    // The threads' decodings of A, made the first time a placement's trials go on from them:
    // while A's record serves the trials none is needed, and each holds a workspace.
    void MakeBases();
    // The trials' set-up and the record of A (resumable trials only), then the first sweep.
    // Neither job writes what the other reads and every trial reads both: the jobs are the first
    // two iterations of the sweep's team loop, and a trial handed out before they end waits for
    // them there. One loop per placement instead of one for the jobs and one for the trials,
    // whose members came only once the slower job's member had left the first.
    const TShareBest* PrepareAndPlace();
    const TShareBest* PrepareWithFirstSweep();
    // The record of A made from the last one block by block, where only a few blocks' orders
    // changed; false where a whole recording is needed.
    bool UpdateRecord(CTrevantorGen& recorder);
    // The positions go one at a time, rising, to whichever thread is free, so a slow processor
    // takes fewer; each thread's decoding of the base only moves on to its next position.
    const TShareBest* Sweep(bool neighbourChecks, bool withFront);
    void ClearShares();
    // The trial at index k of the positions (-1: the front).
    void TryTrial(std::int64_t k, bool neighbourChecks, int thread);
    // The threads' cheapest place, where it is as cheap as the front.
    const TShareBest* Winner() const;
    const TShareBest* PlaceAmong();
    // Past the first sweep's winner found: where the neighbours' checks alone left none, a sweep
    // without them.
    const TShareBest* AfterFirstSweep(const TShareBest* found);
    // The same over those of positions not tried yet, which it marks tried; null where none is.
    const TShareBest* PlaceAmongUntried(const std::vector<int>& positions,
                                        std::vector<char>& tried);
    // Where the near places all failed: the widening's steps, then every position.
    const TShareBest* Widen();

    TInsertionGenes& m_genes;
    const unsigned short m_item;
    const TLateOrdersRefresh& m_late;
    const Items m_base;
    const int m_n;
    const COrder* const m_order;
    const int m_orderIndex;
    const bool m_alwaysTried;
    const TInsertionNeighbourChecks& m_checks;
    std::vector<TShareBest> m_best;
    TShareBest m_front;
    // A trial the repair leaves as it is holds A's items up to its position: its decoding goes
    // on from the state a decoding of A reaches having read those items. A trial the repair
    // changed, or one that refreshes the late orders, is decoded in full. The insertion runs
    // under the step lock, so no data changes between.
    const bool m_resumable;
    // With the repair on, whether it leaves A as it is: its rows are then walked back from each
    // position asked, not over the whole of A.
    bool m_repairLeavesBase = false;
    // Where the repair takes the item from the front (RepairFrontPlace), -2 unknown.
    int m_frontPlace = -2;
    // The front was costed by a sweep: later sweeps of the item compare with that cost.
    bool m_frontCosted = false;
    std::vector<int> m_positions;
    TPlaceRows m_rows; // of m_positions
    bool m_recordUsable = false;
};

CItemPlacement::CItemPlacement(TInsertionGenes& genes, unsigned short item,
                               const TLateOrdersRefresh& late)
    : m_genes(genes), m_item(item), m_late(late), m_base(genes.a),
      m_n(static_cast<int>(m_base.size())), m_order(ListedOrder(item)),
      m_orderIndex(m_order ? m_order->plan.index : -1),
      m_alwaysTried(m_order && m_order->plan.mayStayUnserved && m_order->plan.assigned == 0 &&
                    m_order->plan.assignedPairRow < 0),
      m_checks(InsertionNeighbourChecks()), m_best(static_cast<std::size_t>(genes.team->GetSize())),
      m_resumable(!late)
{
}

void CItemPlacement::SetUpTrials()
{
    // The one walk of the placement over A: the index follows its changes.
    CPlacedIndex& index = SyncedIndex(m_genes, m_base);
    m_positions = TrialPositions(m_genes, index, m_base, m_item, GetInsertionNeighbours());
    m_rows = PlaceRowsOf(index, m_positions);
    // One walk over A here spares most trials a repair of the whole sequence each.
    if (m_genes.repair && m_n > 0 && (m_order || m_item >= PairCount()))
        m_repairLeavesBase = RepairLeavesBase();
    if (m_order && m_repairLeavesBase)
        m_frontPlace = RepairFrontPlace(m_orderIndex, m_base.data(), m_n);
}

const TShareBest* CItemPlacement::PrepareAndPlace()
{
    // The first near lists are made on the whole team, not inside one member's job.
    if (m_resumable && (GetInsertionNeighbours() <= 0 || m_genes.nearOrders))
        return PrepareWithFirstSweep();
    SetUpTrials();
    if (m_resumable) {
        RecordBase(0);
        if (!RecordedBase())
            MakeBases();
    }
    return PlaceAmong();
}

namespace {
// Waits for a short while on the processor: the team takes a member asleep inside a loop for one
// held off it by other work.
void AwaitNoneLeft(const std::atomic<int>& left)
{
    constexpr int kSpins = 1024;
    for (int round = 0; left.load(std::memory_order_acquire) > 0; ++round) {
        if (round >= kSpins)
            std::this_thread::yield();
#if defined(__x86_64__) || defined(__i386__)
        else
            __builtin_ia32_pause();
#endif
    }
}
} // namespace

const TShareBest* CItemPlacement::PrepareWithFirstSweep()
{
    ClearShares();
    // The record, the set-up, then the front and at most every position: the set-up lowers the
    // end to the trials it found.
    constexpr std::int64_t kJobs = 2;
    std::atomic<std::int64_t> end{kJobs + 1 + m_n};
    std::atomic<int> jobsLeft{kJobs};
    m_genes.team->For(
        TThreadTeam::ESchedule::Dynamic, end.load(),
        [&](int) { SetWorkerThreadPriority(m_genes.priority); },
        [&](std::int64_t iteration, int thread) {
            if (iteration == 0) {
                RecordBase(thread);
                if (!RecordedBase())
                    MakeBases();
            }
            if (iteration == 1) {
                SetUpTrials();
                end.store(kJobs + 1 + static_cast<std::int64_t>(m_positions.size()),
                          std::memory_order_relaxed);
            }
            if (iteration < kJobs) {
                jobsLeft.fetch_sub(1, std::memory_order_release);
                return;
            }
            AwaitNoneLeft(jobsLeft);
            if (iteration < end.load(std::memory_order_relaxed))
                TryTrial(iteration - kJobs - 1, true, thread);
        },
        &end);
    return AfterFirstSweep(Winner());
}

bool CItemPlacement::RepairLeavesBase() const
{
    const Items& known = m_genes.repairedItems;
    if (known == m_base)
        return true;
    // Without an order outside any group (the back passes' lift) the pass moves no more.
    if (known.size() == m_base.size() + 1) {
        const auto at = std::mismatch(m_base.begin(), m_base.end(), known.begin()).first;
        const COrder* lifted = ListedOrder(known[static_cast<std::size_t>(at - m_base.begin())]);
        if (lifted && lifted->plan.relatedOrderIndex < 0 &&
            std::equal(at, m_base.end(), known.begin() + (at - m_base.begin()) + 1))
            return true;
    }
    m_genes.scratch->SetItems(m_base.data(), m_n);
    return !m_genes.scratch->RepairWouldMove();
}

bool CItemPlacement::RepairKeeps(int p) const
{
    if (p < 0 || !m_repairLeavesBase)
        return false;
    // A split piece stays where the repair finds it.
    if (!m_order)
        return true;
    int block = -1;
    int driver = -1;
    RepairRowsAt(m_base.data(), p, block, driver);
    return RepairKeepsOrder(m_orderIndex, block, driver);
}

bool CItemPlacement::RefusedAt(std::size_t k, bool neighbourChecks, TShareBest& mine) const
{
    const int row = m_rows.block[k];
    if (!m_order || m_alwaysTried || row < 0)
        return false;
    if (RowsReject(row, m_rows.driver[k]))
        return true;
    if (!neighbourChecks)
        return false;
    const bool refused = NeighboursRefuse(m_positions[k], row);
    mine.skippedByNeighbours = mine.skippedByNeighbours || refused;
    return refused;
}

bool CItemPlacement::RowsReject(int row, int driverRow) const
{
    return PairRejected(m_orderIndex, row) ||
           (driverRow >= 0 && DriverRejected(m_orderIndex, driverRow));
}

bool CItemPlacement::NeighboursRefuse(int p, int row) const
{
    const bool fictitious = PairAt(row).fictitious != 0;
    const auto& rule = fictitious ? m_checks.fictitiousRule : m_checks.mayShare;
    if (!rule)
        return false;
    const COrder* before = ListedOrder(m_base[static_cast<std::size_t>(p)]);
    const COrder* after =
        p + 1 < m_n ? ListedOrder(m_base[static_cast<std::size_t>(p + 1)]) : nullptr;
    const bool beforeOk = !before || rule(row, *m_order, *before);
    const bool afterOk = !after || rule(row, *m_order, *after);
    return fictitious ? (before || after) && !beforeOk && !afterOk : !beforeOk || !afterOk;
}

float CItemPlacement::TrialCost(int p, int thread)
{
    TShareBest& mine = m_best[static_cast<std::size_t>(thread)];
    CTrevantorGen& trial = *m_genes.trials[static_cast<std::size_t>(thread)];
    // The front's place known, the item goes there without a pass over the whole of A.
    const bool frontKnown = p < 0 && m_frontPlace >= -1;
    const int at = frontKnown ? m_frontPlace : p;
    PutItemAt(trial, mine, at);
    const bool repairs = !frontKnown && (p < 0 || (m_genes.repair && !RepairKeeps(p)));
    if (repairs) {
        trial.Repara();
        mine.itemAt = -1;
    }
    // A repair that moved nothing but the item (the front's goes to its pair's block) leaves
    // A's items with the one more.
    const int after = repairs ? PlaceOfItem(trial.GetItems(), trial.GetLength()) : at;
    if (!m_resumable || after < 0)
        return trial.EvaluateCost(1);
    if (const TDecodedSuffix* suffix = RecordedBase())
        return trial.EvaluateInsertionAlone(*suffix, after, &m_genes.blockEnds);
    // The thread's decoding of A only moves on.
    if (after != p)
        return trial.EvaluateCost(1);
    CTrevantorGen& decoded = *m_genes.bases[static_cast<std::size_t>(thread)];
    if (!mine.decoding) {
        decoded.constructionMark = trial.constructionMark;
        decoded.SetItems(m_base.data(), m_n);
        decoded.BeginDecoding(1);
        mine.decoding = true;
    }
    decoded.DecodeUntil(p + 1);
    return trial.EvaluateCostFrom(decoded);
}

void CItemPlacement::PutItemAt(CTrevantorGen& trial, TShareBest& mine, int p) const
{
    const int at = p + 1;
    const int from = mine.itemAt;
    mine.itemAt = at;
    if (from < 0 || trial.GetLength() != m_n + 1) {
        Items& work = mine.work;
        work.assign(m_base.begin(), m_base.end());
        work.insert(work.begin() + at, m_item);
        trial.SetItems(work.data(), m_n + 1);
        return;
    }
    // Only A's items between the two places shift by one.
    unsigned short* items = trial.GetItems();
    if (from < at)
        std::copy(m_base.begin() + from, m_base.begin() + at, items + from);
    else
        std::copy(m_base.begin() + at, m_base.begin() + from, items + at + 1);
    items[at] = m_item;
}

int CItemPlacement::PlaceOfItem(const unsigned short* items, int length) const
{
    if (length != m_n + 1)
        return -2;
    const auto at = std::mismatch(m_base.begin(), m_base.end(), items).first - m_base.begin();
    if (items[at] != m_item || !std::equal(m_base.begin() + at, m_base.end(), items + at + 1))
        return -2;
    return static_cast<int>(at) - 1;
}

void CItemPlacement::RecordBase(int thread)
{
    // An order ahead of every pair is served on whichever pair it falls to.
    if (m_genes.recordRefused || m_n == 0 || m_base[0] >= PairCount())
        return;
    const CTrevantorGen& trial = RecordingTrial(thread);
    std::unique_ptr<CTrevantorGen>& recorder = m_genes.recorder;
    // A recording or an update starts from the plan's state, as a trial does: a workspace of
    // its own would only hold another copy of every vehicle's state.
    if (!recorder)
        recorder = std::make_unique<CTrevantorGen>(trial.GetEngine(), 0, trial.GetWorkspace());
    recorder->AssignWorkspace(trial.GetWorkspace());
    recorder->constructionMark = trial.constructionMark;
    const bool updated = UpdateRecord(*recorder);
    if (!updated) {
        recorder->SetItems(m_base.data(), m_n);
        recorder->RecordDecoding(m_genes.record);
    }
    // The rules that tie vehicles together stay for the whole construction; the pairs, asked
    // once, too.
    if (m_genes.pairsDecodeAlone < 0)
        m_genes.pairsDecodeAlone = recorder->PairsDecodeAlone() ? 1 : 0;
    m_genes.recordRefused =
        !recorder->RulesLetBlocksDecodeAlone(CTrevantorGen::EDayPlaces::ReplayedPerBlock) ||
        m_genes.pairsDecodeAlone == 0;
    m_recordUsable = !m_genes.recordRefused && recorder->ServedElsewhere() == 0;
    if (m_recordUsable) {
        m_genes.recordedItems = m_base;
        if (!updated) {
            m_genes.record.PrepareStretches();
            m_genes.blockEnds.Reset(m_genes.record.opens.size());
        }
    } else {
        m_genes.recordedItems.clear();
    }
}

const CTrevantorGen& CItemPlacement::RecordingTrial(int thread) const
{
    const std::vector<std::unique_ptr<CTrevantorGen>>& trials = m_genes.trials;
    const auto own = static_cast<std::size_t>(thread);
    if (trials.size() < 2 || trials[own]->GetWorkspace() != m_genes.scratch->GetWorkspace())
        return *trials[own];
    return *trials[(own + 1) % trials.size()];
}

namespace {
// More changed blocks than this cost more made one by one than a whole recording.
constexpr std::size_t kMostChangedBlocks = 4;

// The blocks whose items differ from before to after, in order: each block's index and change of
// length. False where the two do not hold `blocks` separators in the same
// order, or more than kMostChangedBlocks blocks changed. Only the blocks that hold the stretch
// between the items' common start and common end are walked.
struct TChangedBlocks
{
    std::array<CTrevantorGen::TBlockChange, kMostChangedBlocks> changes{};
    std::size_t count = 0;
};

bool FindChangedBlocks(const Items& before, const Items& after, std::size_t blocks,
                       TChangedBlocks& changed)
{
    if (before.empty() || CountSeparators(before.data(), before.data() + before.size()) != blocks)
        return false;
    const std::size_t common = std::min(before.size(), after.size());
    const std::size_t lo = CommonPrefix(before.data(), after.data(), common);
    const std::size_t oldEnd =
        before.size() -
        CommonSuffix(before.data() + before.size(), after.data() + after.size(), common - lo);
    const std::size_t newEnd = after.size() - (before.size() - oldEnd);
    if (!SameSeparators(before, lo, oldEnd, after, lo, newEnd))
        return false;
    if (lo == before.size() && lo == after.size())
        return true;
    // From the block that holds the item before the stretch (the first where none does).
    const std::size_t ahead = lo > 0 ? CountSeparators(before.data(), before.data() + lo) : 0;
    std::size_t from = 0;
    std::size_t to = 0;
    if (ahead > 0) {
        from = lo - 1;
        while (before[from] >= PairCount())
            --from;
        to = from;
    } else {
        from = NextSeparator(before, 0, before.size());
        to = NextSeparator(after, 0, after.size());
    }
    // A block that starts behind the stretch is as it was.
    for (int block = std::max(static_cast<int>(ahead) - 1, 0); from < oldEnd; ++block) {
        const std::size_t fromEnd = NextSeparator(before, from + 1, before.size());
        const std::size_t toEnd = NextSeparator(after, to + 1, after.size());
        if (!std::equal(before.begin() + static_cast<std::ptrdiff_t>(from),
                        before.begin() + static_cast<std::ptrdiff_t>(fromEnd),
                        after.begin() + static_cast<std::ptrdiff_t>(to),
                        after.begin() + static_cast<std::ptrdiff_t>(toEnd))) {
            if (changed.count == kMostChangedBlocks)
                return false;
            changed.changes[changed.count++] = {block, static_cast<int>(toEnd - to) -
                                                           static_cast<int>(fromEnd - from)};
        }
        from = fromEnd;
        to = toEnd;
    }
    return true;
}
} // namespace

bool CItemPlacement::UpdateRecord(CTrevantorGen& recorder)
{
    const Items& before = m_genes.recordedItems;
    TChangedBlocks changed;
    if (!FindChangedBlocks(before, m_base, m_genes.record.opens.size(), changed))
        return false;
    const std::span<const CTrevantorGen::TBlockChange> changes(changed.changes.data(),
                                                               changed.count);
    recorder.SetItems(m_base.data(), m_n);
    if (changes.empty())
        return true;
    for (const CTrevantorGen::TBlockChange& change : changes)
        m_genes.blockEnds.Forget(static_cast<std::size_t>(change.open));
    if (!recorder.RecordBlockChanges(m_genes.record, changes, m_genes.recordScratch))
        return false;
    // The stretches of the blocks the changes left alone keep what they do to the totals.
    std::array<int, kMostChangedBlocks> remade{};
    for (std::size_t k = 0; k < changes.size(); ++k)
        remade[k] = changes[k].open;
    m_genes.record.PrepareStretchesAfter({remade.data(), changes.size()});
    return true;
}

void CItemPlacement::Try(int p, int thread)
{
    const float cost = TrialCost(p, thread);
    CTrevantorGen& trial = *m_genes.trials[static_cast<std::size_t>(thread)];
    if (m_late) {
        // A detail evaluation repairs the gene first.
        m_best[static_cast<std::size_t>(thread)].itemAt = -1;
        trial.EvaluateCost(0);
        m_late(trial, m_orderIndex);
    }
    const int plainAt = m_best[static_cast<std::size_t>(thread)].itemAt;
    TShareBest& slot = p < 0 ? m_front : m_best[static_cast<std::size_t>(thread)];
    // Equal costs go to the position nearest the end.
    if (p < 0 || slot.position < 0 || cost < slot.cost ||
        (cost == slot.cost && p > slot.position)) {
        slot.cost = cost;
        slot.position = p;
        // A copy of the whole of A per better trial would cost the square of the plan.
        slot.plainAt = plainAt;
        if (plainAt < 0)
            slot.items.assign(trial.GetItems(), trial.GetItems() + trial.GetLength());
    }
}

const TShareBest& CItemPlacement::Settled(const TShareBest& share) const
{
    if (share.plainAt >= 0) {
        share.items.assign(m_base.begin(), m_base.end());
        share.items.insert(share.items.begin() + share.plainAt, m_item);
    }
    return share;
}

void CItemPlacement::ClearShares()
{
    for (TShareBest& share : m_best) {
        share.position = -1;
        share.skippedByNeighbours = false;
        share.decoding = false;
    }
}

void CItemPlacement::TryTrial(std::int64_t k, bool neighbourChecks, int thread)
{
    const int p = k < 0 ? -1 : m_positions[static_cast<std::size_t>(k)];
    if (p >= 0 && RefusedAt(static_cast<std::size_t>(k), neighbourChecks,
                            m_best[static_cast<std::size_t>(thread)]))
        return;
    Try(p, thread);
}

const TShareBest* CItemPlacement::Sweep(bool neighbourChecks, bool withFront)
{
    ClearShares();
    const int lowest = withFront ? -1 : 0;
    m_genes.team->For(
        TThreadTeam::ESchedule::Dynamic, static_cast<std::int64_t>(m_positions.size()) - lowest,
        [&](int) { SetWorkerThreadPriority(m_genes.priority); },
        [&](std::int64_t iteration, int thread) {
            TryTrial(iteration + lowest, neighbourChecks, thread);
        });
    return Winner();
}

const TShareBest* CItemPlacement::Winner() const
{
    const TShareBest* winner = nullptr;
    for (const TShareBest& share : m_best)
        if (share.position >= 0 &&
            (!winner || share.cost < winner->cost ||
             (share.cost == winner->cost && share.position > winner->position)))
            winner = &share;
    // A place as cheap as the front takes the item from it.
    return winner && winner->cost <= m_front.cost ? winner : nullptr;
}

const TShareBest* CItemPlacement::PlaceAmong()
{
    // A late-orders refresh follows every trial, the front's too.
    return AfterFirstSweep(Sweep(true, !m_frontCosted || m_late));
}

const TShareBest* CItemPlacement::AfterFirstSweep(const TShareBest* found)
{
    m_frontCosted = true;
    if (!found && std::any_of(m_best.begin(), m_best.end(),
                              [](const TShareBest& share) { return share.skippedByNeighbours; }))
        found = Sweep(false, false);
    return found;
}

const TShareBest* CItemPlacement::PlaceAmongUntried(const std::vector<int>& positions,
                                                    std::vector<char>& tried)
{
    m_positions.clear();
    for (const int p : positions)
        if (!tried[static_cast<std::size_t>(p)]) {
            tried[static_cast<std::size_t>(p)] = 1;
            m_positions.push_back(p);
        }
    if (m_positions.empty())
        return nullptr;
    m_rows = PlaceRowsOf(*m_genes.placed, m_positions);
    CountWideningTrials(m_positions.size());
    return PlaceAmong();
}

namespace {
// The widened step beside the nearest orders takes this many times the neighbours.
constexpr int kWiderNeighboursPerNeighbour = 4;
} // namespace

const TShareBest* CItemPlacement::Widen()
{
    // A place tried already was refused or dearer than the front: it cannot win now.
    std::vector<char> tried(static_cast<std::size_t>(m_n), 0);
    for (const int p : m_positions)
        tried[static_cast<std::size_t>(p)] = 1;
    // One sweep over them all: a step that stopped at its first place beating the front would
    // keep a dearer place than the next step's.
    const CPlacedIndex& index = *m_genes.placed;
    const int neighbours = GetInsertionNeighbours();
    std::vector<int> wider;
    if (GetInsertionWidening() == EInsertionWidening::EndsShortStartsAndNearer)
        wider = VehicleLastsAndShortStarts(
            index, m_n, kWiderNeighboursPerNeighbour * neighbours, [&](int block) {
                return m_alwaysTried || !RowsReject(index.Row(block), index.DriverRow(block));
            });
    else
        wider = VehicleEnds(index, m_n);
    AddPlacesBeside(index, m_base,
                    NearestPlaced(m_genes, *m_genes.placed, m_base, m_item - PairCount(),
                                  m_order->GetNode(), neighbours,
                                  kWiderNeighboursPerNeighbour * neighbours),
                    wider);
    SortUnique(wider);
    Count(insertionCounts.widenings, 1);
    if (const TShareBest* found = PlaceAmongUntried(wider, tried))
        return found;
    return PlaceAmongUntried(AllPositions(m_n), tried);
}

void CItemPlacement::MakeBases()
{
    CTrevantorGen& trial = *m_genes.trials.front();
    for (std::unique_ptr<CTrevantorGen>& base : m_genes.bases)
        if (!base) {
            base = std::make_unique<CTrevantorGen>(trial.GetEngine(), 0, trial.NuevaEstructura());
            base->constructionMark = 1;
        }
}

const TShareBest& CItemPlacement::Place()
{
    const TShareBest* winner = PrepareAndPlace();
    Count(insertionCounts.placements, 1);
    Count(insertionCounts.trials, m_positions.size());
    // The places beside the nearest orders all refused or dearer than the front: the order
    // may still fit a vehicle they left out, so every position is tried before it stays out.
    if (!winner && static_cast<int>(m_positions.size()) < m_n) {
        if (GetInsertionWidening() != EInsertionWidening::AllPositions && m_order) {
            winner = Widen();
        } else {
            m_positions = AllPositions(m_n);
            m_rows = PlaceRowsOf(*m_genes.placed, m_positions);
            Count(insertionCounts.widenings, 1);
            CountWideningTrials(m_positions.size());
            winner = PlaceAmong();
        }
    }
    const TShareBest& taken = Settled(winner ? *winner : m_front);
    // A trial the repair kept is a sequence it leaves as it is.
    m_genes.repairedItems.clear();
    if (taken.position >= 0 && RepairKeeps(taken.position) &&
        PlaceOfItem(taken.items.data(), static_cast<int>(taken.items.size())) == taken.position)
        m_genes.repairedItems = taken.items;
    return taken;
}
} // namespace

int InsertaYPruebaNuevoNucleotido(TInsertionGenes& genes, unsigned short item,
                                  const TLateOrdersRefresh& late)
{
    constexpr const char* kMethod = "InsertaYPruebaNuevoNucleotido";
    CHEAPEST_TRACE(3, kMethod, "Elemento a colocar: %d", static_cast<int>(item));
    Items& a = genes.a;
    // An item already placed (a spread order) is moved, never held twice.
    if (const auto found = std::find(a.begin(), a.end(), item); found != a.end())
        a.erase(found);
    CItemPlacement placement(genes, item, late);
    const TShareBest& taken = placement.Place();
    a = taken.items;
    genes.aCost = taken.cost;
    CHEAPEST_TRACE(3, kMethod, "Valor=%f", static_cast<double>(genes.aCost));
    const auto at = std::find(a.begin(), a.end(), item);
    return BlockRowAt(a, static_cast<int>(at - a.begin()));
}
