#include "optimiser/OrderClustering.h"

#include "KLV/GenEngineInterface.h"
#include "KLV/GenTeam.h"
#include "KLV/Poblacion.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "model/Distances.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "optimiser/EngineStart.h"
#include "platform/Progress.h"
#include "routing/RoutingContext.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>

namespace {

constexpr float kUnreachable = std::numeric_limits<float>::infinity();
constexpr double kLeastDepotMean = 0.01;
// The rows of sums of a group of n orders hold at most n * n times this many floats (a 256th of
// the matrix's bytes for as many nodes). They stand beside the slots' table at its largest: at
// 20,000 orders a 32nd held 40 MB more there and clustered no faster.
constexpr double kSumRowShare = 1.0 / 128;
// A merged cluster whose history has at least this many steps takes a row of sums.
constexpr std::size_t kRowSteps = 3;
// How many clusters ahead the loops over clusters ask for the cells they will read.
constexpr int kAhead = 8;

// The matrix class of a node: the translation table's when the plan has one, else the single
// matrix's (0); -1 for a node without a cell.
int NodeClass(int node)
{
    if (node < 0)
        return -1;
    const CClasificacionNodos& partition = RoutingContext().partition;
    if (partition.Entries().empty())
        return 0;
    const TTranslationEntry entry = partition.FindEntry(node);
    return entry.Exists() ? entry.matrixClass : -1;
}

// The km from one node to another; kUnreachable without a cell.
float NodeKm(const CModelDistances& distances, int from, int to)
{
    float km = 0;
    int minutes = 0;
    if (from < 0 || to < 0 || !distances.GetKmAndMinutes(from, to, km, minutes))
        return kUnreachable;
    return km;
}

// What the depot mean adds for an order: the km from its loading place, none for the kinds that
// load nowhere of their own.
double DepotKm(const CModelDistances* distances, const COrder& order, int node)
{
    if (distances == nullptr || IsLooseKind(order.plan.kind))
        return 0;
    const float km = NodeKm(*distances, order.GetLoadingNode(), node);
    return std::isinf(km) ? 0 : km;
}

// A team whose loops wait only for the members that came while they were open, so that a member
// the system runs late holds nothing back (as the ranges' teams of ForRanges).
TThreadTeam OnTimeTeam(int size)
{
    TThreadTeam team(size);
    team.SetJoin(TThreadTeam::EJoin::OnTime);
    return team;
}

} // namespace

int ClusterNode(const COrder& order)
{
    return order.GetNode();
}

// Named, not file-local: the group tables hold these, and a member of file-local type warns in
// a unity build.
namespace order_clustering {
// A later cluster as a partner of a row, measured at its version; rows order them by distance,
// then by id, as a scan in id order that keeps only strictly closer ones.
struct TCandidate
{
    double distance = COrderClustering::kNoDistance;
    int partner = std::numeric_limits<int>::max();
    int version = 0;

    bool operator<(const TCandidate& other) const
    {
        return distance < other.distance || (distance == other.distance && partner < other.partner);
    }
};

// A row's closest later clusters in order, and a bound that no partner left out comes before: a
// merge that takes away the closest one usually finds the next here instead of a scan of the row.
struct TCandidateList
{
    static constexpr int kSize = 8;

    std::array<TCandidate, kSize> items;
    int count = 0;
    TCandidate bound; // none left out: no distance

    // Keeps candidate when it comes before the bound; past kSize the last becomes the bound.
    void Offer(const TCandidate& candidate)
    {
        if (candidate.distance >= COrderClustering::kNoDistance || !(candidate < bound))
            return;
        int at = count;
        while (at > 0 && candidate < items[static_cast<std::size_t>(at - 1)])
            --at;
        if (count == kSize) {
            if (at == kSize) {
                bound = candidate;
                return;
            }
            bound = items[kSize - 1];
        } else {
            ++count;
        }
        std::copy_backward(items.begin() + at, items.begin() + count - 1, items.begin() + count);
        items[static_cast<std::size_t>(at)] = candidate;
    }
    // The first candidate whose partner has not changed since it was measured; null when none is
    // left, and the row must be scanned again when something was left out.
    const TCandidate* Front(const std::vector<int>& versions)
    {
        int stale = 0;
        while (
            stale < count &&
            items[static_cast<std::size_t>(stale)].version !=
                versions[static_cast<std::size_t>(items[static_cast<std::size_t>(stale)].partner)])
            ++stale;
        if (stale > 0) {
            std::copy(items.begin() + stale, items.begin() + count, items.begin());
            count -= stale;
        }
        return count > 0 ? &items[0] : nullptr;
    }
    bool LeftSomethingOut() const { return bound.distance < COrderClustering::kNoDistance; }
};
} // namespace order_clustering
using order_clustering::TCandidate;
using order_clustering::TCandidateList;

// Distance tables of a group, by cluster id (its first position). Ids keep the clusters' order,
// so the clusters alive are ids in increasing order. Sum(i, j) is the km from every order of i
// to every order of j, added up merge by merge: a merge adds the two clusters' sums, so no pair of
// orders is measured twice and every sum keeps the rounding of its merge history.
//
// Only what the matrix does not hold is kept: the sums between two merged clusters, in a table of
// slots, and each merged cluster's history as a program (its orders' nodes, and an addition where
// two parts joined) that works out its sums with a cluster of one order from the matrix, adding
// in the order the merges did. Two clusters of one order read the matrix.
//
// A program reads the matrix once per order of its cluster, and a cluster that grows is measured
// against every cluster of one order after each of its merges. So merged clusters also keep, as
// far as a budget allows, a row of their sums with the clusters of one order in both directions,
// made merge by merge as the program would add them: one read instead of a walk. The rows'
// columns are the clusters of one order, numbered again when half of them have merged.
//
// Where every leg between the group's nodes is the same both ways (straight lines), every sum is
// too, added in the same order: the rows keep one direction, the table of slots one half (a
// slot's row with the slots before it), and a distance is read from the side whose memory the
// loop walks along (a merged cluster's own row, the matrix rows of its orders) instead of across
// other clusters' rows.
struct COrderClustering::TGroupTables
{
    static constexpr int32_t kAdd = -1; // in a program: the last two sums are added

    const CModelDistances* distances = nullptr;
    // The matrices' cells read directly, where the distances offer them: the scans read
    // every pair of orders, many times over.
    const TLegView* legs = nullptr;
    std::vector<int> nodes;          // per id: the node of its first order
    std::vector<int32_t> legColumns; // per id: its node's column in the legs' view, -1 none
    std::vector<int> sizes;
    std::vector<double> depotSums;
    std::vector<int> alive;
    std::vector<int> bestPartner;     // per id: the closest later cluster, -1 none
    std::vector<double> bestDistance; // per id; none once merged away
    // The closest pair's search reads a minimum per block of ids, found again only for the
    // blocks whose rows changed: a merge changes a few rows, not all.
    static constexpr std::size_t kBestBlock = 256;
    std::vector<int> blockBestId;           // per block: its row of least bestDistance, -1 none
    std::vector<std::uint8_t> staleBlocks;  // per block: a row changed since its minimum
    std::vector<TCandidateList> candidates; // per id: its row's closest later clusters
    std::vector<int> versions;              // per id: how many merges changed it
    // The mean distance over every pair, measured with this many clusters (-1 not yet).
    int measuredClusters = -1;
    double meanDistance = 0;
    double meanDepotMean = 0;
    std::vector<int> slots;     // per id: its slot once merged; -1 one order
    std::vector<int> mergedIds; // the merged clusters alive, by id: a merge reads only these
    std::vector<int> others;    // a merge's other merged clusters, kept from merge to merge
    std::vector<std::vector<int32_t>> programs; // per id: its merge history once merged
    // per slot: its sums with every slot; one way, with the slots up to its own only
    std::vector<std::vector<float>> slotSums;
    int slotCapacity = 0;
    std::vector<int> freeSlots;
    int usedSlots = 0;
    std::vector<int> columnOf;  // per id: its column while of one order
    std::vector<int> columnIds; // per column: its id, -1 once merged
    int liveColumns = 0;
    std::vector<int> rowOf;                  // per id: its row of sums, -1 none
    std::vector<std::vector<float>> sumRows; // per row: sums to each column, then from each
    std::vector<int> freeRows;               // rows without a cluster, their memory given back
    int lentRow = -1;                        // the row a merge lends, -1 none yet
    int rowsInUse = 0;
    std::size_t rowBudget = 0; // the floats all rows together may hold
    bool symmetric = false;    // every sum the same both ways: one direction kept

    // The node's row in the legs' view; none outside it.
    TLegRow LegRowOf(int node) const
    {
        if (legs == nullptr || static_cast<std::size_t>(node) >= legs->nodes.size())
            return {};
        return legs->nodes[static_cast<std::size_t>(node)].row;
    }
    [[gnu::always_inline]] float Km(int from, int to) const
    {
        if (legs)
            if (const TDistanceCell* cell = legs->Find(from, to))
                return cell->km;
        return distances == nullptr ? kUnreachable : NodeKm(*distances, from, to);
    }
    // The cell of the sum from one slot to another; one way, the later slot's row holds it.
    const float* SlotCell(int from, int to) const
    {
        if (symmetric && from < to)
            std::swap(from, to);
        return slotSums[static_cast<std::size_t>(from)].data() + to;
    }
    float& SlotSum(int from, int to) { return *const_cast<float*>(SlotCell(from, to)); }
    float SlotSum(int from, int to) const { return *SlotCell(from, to); }
    // The sum of a merged cluster with the node of a cluster of one order, in either direction.
    float ProgramSum(int id, int node, bool fromCluster) const
    {
        // A program holds no more sums at once than it has orders, half its steps: most fit on
        // this thread's stack. The others take one stack per thread, grown once.
        constexpr std::size_t kLocalSums = 64;
        const std::vector<int32_t>& program = programs[static_cast<std::size_t>(id)];
        if (program.size() < 2 * kLocalSums) {
            std::array<float, kLocalSums> stack;
            return RunProgram(program, node, fromCluster, stack.data());
        }
        thread_local std::vector<float> stack;
        stack.resize(std::max(stack.size(), program.size()));
        return RunProgram(program, node, fromCluster, stack.data());
    }
    float RunProgram(const std::vector<int32_t>& program, int node, bool fromCluster,
                     float* stack) const
    {
        // node's end of every leg looked up once: a step then reads its own end's place only.
        const std::size_t placeCount = legs ? legs->nodes.size() : 0;
        const bool placed = static_cast<std::size_t>(node) < placeCount;
        const TLegView::TNode fixed =
            placed ? legs->nodes[static_cast<std::size_t>(node)] : TLegView::TNode{};
        const auto km = [&](int step) {
            if (placed && static_cast<std::size_t>(step) < placeCount) {
                const TLegView::TNode& place = legs->nodes[static_cast<std::size_t>(step)];
                if (const TDistanceCell* cell = fromCluster ? LegCellAt(place.row, fixed.column)
                                                            : LegCellAt(fixed.row, place.column))
                    return cell->km;
            }
            return fromCluster ? Km(step, node) : Km(node, step);
        };
        std::size_t top = 0;
        for (const int32_t step : program) {
            if (step == kAdd) {
                --top;
                stack[top - 1] += stack[top];
            } else {
                stack[top++] = km(step);
            }
        }
        return stack[0];
    }
    // The sum of a cluster, merged or not, with the node of a cluster of one order.
    float PartSum(int id, int node, bool fromCluster) const
    {
        if (slots[static_cast<std::size_t>(id)] >= 0)
            return ProgramSum(id, node, fromCluster);
        const int own = nodes[static_cast<std::size_t>(id)];
        return fromCluster ? Km(own, node) : Km(node, own);
    }
    std::size_t ColumnCount() const { return columnIds.size(); }
    std::size_t Directions() const { return symmetric ? 1 : 2; }
    // Where a row keeps its sum with the cluster of one order at column, in that direction.
    std::size_t RowIndex(std::size_t column, bool fromCluster) const
    {
        return fromCluster || symmetric ? column : ColumnCount() + column;
    }
    // The sum of a merged cluster with a cluster of one order (single), either direction.
    float MergedSum(int merged, int single, bool fromCluster) const
    {
        const int row = rowOf[static_cast<std::size_t>(merged)];
        if (row < 0)
            return ProgramSum(merged, nodes[static_cast<std::size_t>(single)], fromCluster);
        const std::size_t column =
            static_cast<std::size_t>(columnOf[static_cast<std::size_t>(single)]);
        return sumRows[static_cast<std::size_t>(row)][RowIndex(column, fromCluster)];
    }
    float Sum(int from, int to) const
    {
        const int fromSlot = slots[static_cast<std::size_t>(from)];
        const int toSlot = slots[static_cast<std::size_t>(to)];
        if (fromSlot >= 0 && toSlot >= 0)
            return SlotSum(fromSlot, toSlot);
        if (fromSlot >= 0)
            return MergedSum(from, to, true);
        if (toSlot >= 0)
            return MergedSum(to, from, false);
        return Km(nodes[static_cast<std::size_t>(from)], nodes[static_cast<std::size_t>(to)]);
    }
    // Brings into the caches the cell Sum(from, to) reads, where it reads one: loops that ask
    // for it a few pairs ahead read cells that lie in rows of their own.
    void PrefetchSum(int from, int to) const
    {
        const int fromSlot = slots[static_cast<std::size_t>(from)];
        const int toSlot = slots[static_cast<std::size_t>(to)];
        if (fromSlot >= 0 && toSlot >= 0) {
            __builtin_prefetch(SlotCell(fromSlot, toSlot));
            return;
        }
        if (fromSlot < 0 && toSlot < 0)
            return;
        const bool fromCluster = fromSlot >= 0;
        const int merged = fromCluster ? from : to;
        const int single = fromCluster ? to : from;
        const int row = rowOf[static_cast<std::size_t>(merged)];
        if (row >= 0)
            __builtin_prefetch(
                sumRows[static_cast<std::size_t>(row)].data() +
                RowIndex(static_cast<std::size_t>(columnOf[static_cast<std::size_t>(single)]),
                         fromCluster));
    }
    std::size_t ProgramLength(int id) const
    {
        const auto at = static_cast<std::size_t>(id);
        return slots[at] >= 0 ? programs[at].size() : 1;
    }
    // Whether one more row stays within the budget.
    bool RowFits() const
    {
        return static_cast<std::size_t>(rowsInUse + 1) * Directions() * ColumnCount() <= rowBudget;
    }
    int TakeRow()
    {
        int row = 0;
        if (freeRows.empty()) {
            row = static_cast<int>(sumRows.size());
            sumRows.emplace_back();
        } else {
            row = freeRows.back();
            freeRows.pop_back();
        }
        sumRows[static_cast<std::size_t>(row)].resize(Directions() * ColumnCount());
        ++rowsInUse;
        return row;
    }
    void FreeRow(int row)
    {
        sumRows[static_cast<std::size_t>(row)] = {};
        freeRows.push_back(row);
        --rowsInUse;
    }
    // The row lent to a merged cluster that has none for the rest of its merge, outside the
    // budget: its scans then read it instead of walking the history once per cluster of one
    // order. Its memory stays for the next merge.
    int LendRow()
    {
        if (lentRow < 0) {
            lentRow = static_cast<int>(sumRows.size());
            sumRows.emplace_back();
        }
        sumRows[static_cast<std::size_t>(lentRow)].resize(Directions() * ColumnCount());
        return lentRow;
    }
    void ReturnLentRow(int id)
    {
        if (lentRow >= 0 && rowOf[static_cast<std::size_t>(id)] == lentRow)
            rowOf[static_cast<std::size_t>(id)] = -1;
    }
    // Where a merge adds the two clusters' sums with the clusters of one order.
    struct TRowMerge
    {
        int row = -1; // the merged cluster's row
        int keptRow = -1;
        int goneRow = -1;
        bool lent = false;
    };
    // Some live columns, resolved once for the loops that take the sums of one cluster with
    // each of them.
    struct TColumnBlock
    {
        static constexpr std::size_t kWidth = 256;

        std::size_t count = 0;
        std::array<std::size_t, kWidth> columns;
        std::array<int, kWidth> nodes;
        std::array<int32_t, kWidth> legColumns;
        std::array<TLegRow, kWidth> legRows;
    };
    // The live columns first .. last - 1 whose ids lie in [fromId, toId); their matrix rows for
    // the km to a cluster only.
    void GatherColumns(std::size_t first, std::size_t last, int fromId, int toId, bool toCluster,
                       TColumnBlock& block) const
    {
        block.count = 0;
        for (std::size_t column = first; column < last; ++column) {
            const int id = columnIds[column];
            if (id < fromId || id >= toId)
                continue;
            const auto at = static_cast<std::size_t>(id);
            block.columns[block.count] = column;
            block.nodes[block.count] = nodes[at];
            block.legColumns[block.count] = legColumns[at];
            if (toCluster)
                block.legRows[block.count] = LegRowOf(nodes[at]);
            ++block.count;
        }
    }
    // The km between node and each of the block's clusters, from node or to it, into out.
    void BlockKm(int node, const TColumnBlock& block, bool fromCluster, float* out) const
    {
        if (fromCluster) {
            const TLegRow row = LegRowOf(node);
            for (std::size_t i = 0; i < block.count; ++i) {
                const TDistanceCell* cell = LegCellAt(row, block.legColumns[i]);
                out[i] = cell ? cell->km : Km(node, block.nodes[i]);
            }
            return;
        }
        const int32_t column = legs && static_cast<std::size_t>(node) < legs->nodes.size()
                                   ? legs->nodes[static_cast<std::size_t>(node)].column
                                   : -1;
        for (std::size_t i = 0; i < block.count; ++i) {
            const TDistanceCell* cell = LegCellAt(block.legRows[i], column);
            out[i] = cell ? cell->km : Km(block.nodes[i], node);
        }
    }
    // PartSum of the cluster with each of the block's clusters, into out: a merged cluster's
    // history is walked once for the whole block, each sum added as the walk per column adds it.
    void BlockPartSums(int id, const TColumnBlock& block, bool fromCluster, float* out) const
    {
        const auto at = static_cast<std::size_t>(id);
        if (slots[at] < 0) {
            BlockKm(nodes[at], block, fromCluster, out);
            return;
        }
        // The stack's bottom is out; the levels above it one block each, on this thread.
        thread_local std::vector<float> stack;
        const std::size_t width = block.count;
        const auto level = [&](std::size_t depth) {
            return depth == 0 ? out : stack.data() + (depth - 1) * width;
        };
        std::size_t top = 0;
        for (const int32_t step : programs[at]) {
            if (step == kAdd) {
                --top;
                float* sums = level(top - 1);
                const float* added = level(top);
                for (std::size_t i = 0; i < width; ++i)
                    sums[i] += added[i];
                continue;
            }
            if (stack.size() < top * width)
                stack.resize(top * width);
            BlockKm(step, block, fromCluster, level(top));
            ++top;
        }
    }
    // The sums of a part (kept or gone) of a merge with the block's clusters: its row's, or
    // its history's.
    void PartRowSums(int id, int row, const TColumnBlock& block, bool fromCluster, float* out) const
    {
        if (row < 0) {
            BlockPartSums(id, block, fromCluster, out);
            return;
        }
        const float* sums = sumRows[static_cast<std::size_t>(row)].data();
        for (std::size_t i = 0; i < block.count; ++i)
            out[i] = sums[RowIndex(block.columns[i], fromCluster)];
    }
    // The merged row's columns first .. last - 1: kept's sum, then gone's, as the merged
    // history adds them. A lent row both ways takes only the direction its merge's scans read:
    // to the merged cluster from the clusters before it, from it to those after it.
    void MergeRowBlock(const TRowMerge& merge, int kept, int gone, std::size_t first,
                       std::size_t last)
    {
        TColumnBlock block;
        std::array<float, TColumnBlock::kWidth> keptSums;
        std::array<float, TColumnBlock::kWidth> goneSums;
        float* sums = sumRows[static_cast<std::size_t>(merge.row)].data();
        for (std::size_t direction = 0; direction < Directions(); ++direction) {
            const bool out = direction == 0;
            const bool halved = merge.lent && !symmetric;
            GatherColumns(first, last, halved && out ? kept + 1 : 0,
                          halved && !out ? kept : std::numeric_limits<int>::max(), !out, block);
            PartRowSums(kept, merge.keptRow, block, out, keptSums.data());
            PartRowSums(gone, merge.goneRow, block, out, goneSums.data());
            for (std::size_t i = 0; i < block.count; ++i)
                sums[RowIndex(block.columns[i], out)] = keptSums[i] + goneSums[i];
        }
    }
    // The row the merge of gone into kept fills; the two leave the columns.
    TRowMerge StartRowMerge(int kept, int gone)
    {
        TRowMerge merge{-1, rowOf[static_cast<std::size_t>(kept)],
                        rowOf[static_cast<std::size_t>(gone)], false};
        CloseColumn(kept);
        CloseColumn(gone);
        merge.row = merge.keptRow >= 0 ? merge.keptRow : merge.goneRow;
        if (merge.row >= 0)
            return merge;
        const std::size_t steps = ProgramLength(kept) + ProgramLength(gone) + 1;
        merge.lent = steps < kRowSteps || !RowFits();
        merge.row = merge.lent ? LendRow() : TakeRow();
        return merge;
    }
    // About how many matrix cells filling the merged row reads.
    double RowMergeWork(const TRowMerge& merge, int kept, int gone) const
    {
        const double keptCost = merge.keptRow >= 0 ? 1.0 : Cost(kept);
        const double goneCost = merge.goneRow >= 0 ? 1.0 : Cost(gone);
        return static_cast<double>(liveColumns) * (keptCost + goneCost) *
               static_cast<double>(Directions());
    }
    void FinishRowMerge(const TRowMerge& merge, int kept, int gone)
    {
        if (merge.keptRow >= 0 && merge.goneRow >= 0)
            FreeRow(merge.goneRow);
        rowOf[static_cast<std::size_t>(kept)] = merge.row;
        rowOf[static_cast<std::size_t>(gone)] = -1;
    }
    // A cluster of one order that merges leaves the columns.
    void CloseColumn(int id)
    {
        if (slots[static_cast<std::size_t>(id)] >= 0)
            return;
        columnIds[static_cast<std::size_t>(columnOf[static_cast<std::size_t>(id)])] = -1;
        --liveColumns;
    }
    // A slot for a cluster that merges for the first time. One way, a new slot brings its row
    // with the slots before it; both ways, the square table grows by a quarter.
    int TakeSlot()
    {
        if (!freeSlots.empty()) {
            const int slot = freeSlots.back();
            freeSlots.pop_back();
            return slot;
        }
        if (symmetric) {
            slotSums.emplace_back(static_cast<std::size_t>(usedSlots) + 1);
            return usedSlots++;
        }
        if (usedSlots == slotCapacity) {
            // Row by row, so the table is never held twice.
            slotCapacity = std::max(16, slotCapacity + slotCapacity / 4);
            for (std::vector<float>& row : slotSums) {
                std::vector<float> grown(static_cast<std::size_t>(slotCapacity));
                std::copy(row.begin(), row.end(), grown.begin());
                row = std::move(grown);
            }
            slotSums.resize(static_cast<std::size_t>(slotCapacity),
                            std::vector<float>(static_cast<std::size_t>(slotCapacity)));
        }
        return usedSlots++;
    }
    void MakeProgram(int id)
    {
        if (slots[static_cast<std::size_t>(id)] < 0)
            programs[static_cast<std::size_t>(id)] = {nodes[static_cast<std::size_t>(id)]};
    }
    double Distance(int first, int second, double& depotMean) const
    {
        const auto a = static_cast<std::size_t>(first);
        const auto b = static_cast<std::size_t>(second);
        const double members = static_cast<double>(sizes[a]) + sizes[b];
        depotMean = std::max((depotSums[a] + depotSums[b]) / members, kLeastDepotMean);
        const float sum = Sum(first, second);
        if (std::isinf(sum))
            return kNoDistance;
        return sum / (static_cast<double>(sizes[a]) * sizes[b] * depotMean);
    }
    double Distance(int first, int second) const
    {
        double depotMean = 0;
        return Distance(first, second, depotMean);
    }
    // Distance(id, other) for one id and many others, what depends on id read once: the scan of
    // a row then reads only the others' cells.
    struct TRowReader
    {
        TRowReader(const TGroupTables& of, int from)
            : tables(of), id(from), slot(of.slots[static_cast<std::size_t>(from)]),
              node(of.nodes[static_cast<std::size_t>(from)]),
              size(of.sizes[static_cast<std::size_t>(from)]),
              depotSum(of.depotSums[static_cast<std::size_t>(from)])
        {
            const int rowIndex = of.rowOf[static_cast<std::size_t>(from)];
            if (slot >= 0 && rowIndex >= 0)
                row = of.sumRows[static_cast<std::size_t>(rowIndex)].data();
        }
        // Sum(id, other).
        float Sum(int other) const
        {
            const auto at = static_cast<std::size_t>(other);
            const int otherSlot = tables.slots[at];
            if (slot >= 0 && otherSlot >= 0)
                return tables.SlotSum(slot, otherSlot);
            if (slot >= 0)
                return row ? row[tables.columnOf[at]]
                           : tables.ProgramSum(id, tables.nodes[at], true);
            if (otherSlot >= 0)
                return tables.MergedSum(other, id, false);
            return tables.Km(node, tables.nodes[at]);
        }
        double Distance(int other) const
        {
            const auto at = static_cast<std::size_t>(other);
            const double members = size + tables.sizes[at];
            const double depotMean =
                std::max((depotSum + tables.depotSums[at]) / members, kLeastDepotMean);
            const float sum = Sum(other);
            if (std::isinf(sum))
                return kNoDistance;
            return sum / (size * tables.sizes[at] * depotMean);
        }

        const TGroupTables& tables;
        int id;
        int slot;
        int node;
        double size;
        double depotSum;
        const float* row = nullptr; // id's row of sums with the clusters of one order, if any
    };
    // The distance of the pair with other first, read from anchor's side where sums are the same
    // both ways: a loop over many others with one anchor then walks along the anchor's memory.
    double DistanceFrom(int anchor, int other) const
    {
        return symmetric ? Distance(anchor, other) : Distance(other, anchor);
    }
    void PrefetchDistanceFrom(int anchor, int other) const
    {
        if (symmetric)
            PrefetchSum(anchor, other);
        else
            PrefetchSum(other, anchor);
    }
    // About how many matrix cells a distance involving the cluster reads.
    double Cost(int id) const
    {
        const auto at = static_cast<std::size_t>(id);
        return rowOf[at] >= 0 ? 1.0 : static_cast<double>(ProgramLength(id));
    }
    // The row's best partner from its first candidate.
    void TakeFront(int id)
    {
        const auto at = static_cast<std::size_t>(id);
        const TCandidateList& list = candidates[at];
        SetBest(id, list.count > 0 ? list.items[0].partner : -1,
                list.count > 0 ? list.items[0].distance : kNoDistance);
    }
    // Safe on the team: rows of one block may change on several threads at once.
    void SetBest(int id, int partner, double distance)
    {
        const auto at = static_cast<std::size_t>(id);
        bestPartner[at] = partner;
        bestDistance[at] = distance;
        std::atomic_ref<std::uint8_t>(staleBlocks[at / kBestBlock])
            .store(1, std::memory_order_relaxed);
    }
    // The least bestDistance of the stale blocks found again, ties to the lowest id.
    void RefreshBlocks()
    {
        for (std::size_t block = 0; block < staleBlocks.size(); ++block) {
            if (staleBlocks[block] == 0)
                continue;
            staleBlocks[block] = 0;
            const std::size_t end = std::min(bestDistance.size(), (block + 1) * kBestBlock);
            int bestId = -1;
            double best = kNoDistance;
            for (std::size_t id = block * kBestBlock; id < end; ++id)
                if (bestDistance[id] < best) {
                    best = bestDistance[id];
                    bestId = static_cast<int>(id);
                }
            blockBestId[block] = bestId;
        }
    }
    int PositionOf(int id) const
    {
        return static_cast<int>(std::lower_bound(alive.begin(), alive.end(), id) - alive.begin());
    }
};

// A scan of rows in parts, planned, run part by part, then gathered row by row.
struct COrderClustering::TRowScan
{
    struct TPart
    {
        std::size_t row = 0; // in ids
        int from = 0;        // positions in alive
        int to = 0;
    };
    std::vector<int> ids;
    std::vector<TPart> parts;
    std::vector<TCandidateList> bests; // per part
    double work = 0;
};

COrderClustering::COrderClustering(int threadCount, int threadPriority)
    : m_threadCount(std::max(threadCount, 1)), m_threadPriority(threadPriority),
      m_sumRowShare(kSumRowShare)
{
}

COrderClustering::~COrderClustering() = default;

void COrderClustering::Clear()
{
    m_groups.clear();
    m_tables.clear();
    m_legs.reset();
    m_keptScan.reset();
}

void COrderClustering::ReadLegs(const CModelDistances* distances)
{
    auto legs = std::make_unique<TLegView>();
    if (distances == nullptr || !distances->FillLegView(*legs))
        return;
    legs->Index();
    m_legs = std::move(legs);
}

void COrderClustering::BuildInitialClusters()
{
    Clear();
    const COrders& orders = ModelContext().orders;
    const CModelDistances* distances = ModelContext().distances;
    std::vector<int> groupOfClass;
    std::vector<std::vector<int>> nodes;
    for (int index = 0; index < orders.GetSize(); ++index) {
        const int node = ClusterNode(*orders[index]);
        const int matrixClass = NodeClass(node);
        if (matrixClass < 0)
            continue;
        if (static_cast<std::size_t>(matrixClass) >= groupOfClass.size())
            groupOfClass.resize(static_cast<std::size_t>(matrixClass) + 1, -1);
        int& group = groupOfClass[static_cast<std::size_t>(matrixClass)];
        if (group < 0) {
            group = static_cast<int>(m_groups.size());
            m_groups.push_back({matrixClass, {}});
            nodes.emplace_back();
        }
        m_groups[static_cast<std::size_t>(group)].clusters.push_back(
            {static_cast<unsigned>(index)});
        nodes[static_cast<std::size_t>(group)].push_back(node);
    }
    // Groups in class order, so the list does not depend on which class an early order had.
    std::vector<std::size_t> byClass(m_groups.size());
    for (std::size_t i = 0; i < byClass.size(); ++i)
        byClass[i] = i;
    std::sort(byClass.begin(), byClass.end(), [this](std::size_t a, std::size_t b) {
        return m_groups[a].matrixClass < m_groups[b].matrixClass;
    });
    std::vector<TClusterGroup> sortedGroups;
    std::vector<std::vector<int>> sortedNodes;
    for (std::size_t i : byClass) {
        sortedGroups.push_back(std::move(m_groups[i]));
        sortedNodes.push_back(std::move(nodes[i]));
    }
    m_groups = std::move(sortedGroups);

    ReadLegs(distances);
    m_tables.resize(m_groups.size());
    for (std::size_t group = 0; group < m_groups.size(); ++group) {
        TGroupTables& tables = m_tables[group];
        const std::vector<int>& groupNodes = sortedNodes[group];
        const int count = static_cast<int>(groupNodes.size());
        tables.distances = distances;
        tables.legs = m_legs.get();
        tables.nodes = groupNodes;
        tables.legColumns.resize(groupNodes.size());
        for (std::size_t id = 0; id < groupNodes.size(); ++id) {
            const auto node = static_cast<std::size_t>(groupNodes[id]);
            tables.legColumns[id] =
                m_legs && node < m_legs->nodes.size() ? m_legs->nodes[node].column : -1;
        }
        tables.sizes.assign(static_cast<std::size_t>(count), 1);
        tables.depotSums.resize(static_cast<std::size_t>(count));
        tables.alive.resize(static_cast<std::size_t>(count));
        tables.bestPartner.assign(static_cast<std::size_t>(count), -1);
        tables.bestDistance.assign(static_cast<std::size_t>(count), kNoDistance);
        const std::size_t blocks =
            (static_cast<std::size_t>(count) + TGroupTables::kBestBlock - 1) /
            TGroupTables::kBestBlock;
        tables.blockBestId.assign(blocks, -1);
        tables.staleBlocks.assign(blocks, 1);
        tables.candidates.assign(static_cast<std::size_t>(count), {});
        tables.versions.assign(static_cast<std::size_t>(count), 0);
        tables.measuredClusters = -1;
        tables.slots.assign(static_cast<std::size_t>(count), -1);
        tables.programs.assign(static_cast<std::size_t>(count), {});
        tables.columnOf.resize(static_cast<std::size_t>(count));
        tables.columnIds.resize(static_cast<std::size_t>(count));
        tables.liveColumns = count;
        tables.rowOf.assign(static_cast<std::size_t>(count), -1);
        tables.rowBudget = static_cast<std::size_t>(m_sumRowShare * count * count);
        for (int id = 0; id < count; ++id) {
            const unsigned order = m_groups[group].clusters[static_cast<std::size_t>(id)].front();
            tables.alive[static_cast<std::size_t>(id)] = id;
            tables.columnOf[static_cast<std::size_t>(id)] = id;
            tables.columnIds[static_cast<std::size_t>(id)] = id;
            tables.depotSums[static_cast<std::size_t>(id)] =
                DepotKm(distances, *orders[static_cast<int>(order)],
                        groupNodes[static_cast<std::size_t>(id)]);
        }
        if (distances == nullptr)
            continue; // no pair has a distance: nothing merges
        tables.symmetric = m_symmetryCheck && LegsSymmetric(tables);
        MeasureRows(tables, true);
    }
}

bool COrderClustering::LegsSymmetric(const TGroupTables& tables) const
{
    // The group's nodes once each, in square tiles of pairs, so that both a tile's rows and its
    // mirror's stay in the caches; a leg differing in any bit ends the check.
    constexpr std::size_t kTile = 64;
    std::vector<int> nodes = tables.nodes;
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    const std::size_t tiles = (nodes.size() + kTile - 1) / kTile;
    std::atomic<bool> differs{false};
    // Each node's row and column in the matrices, where the view places it: the pairs are then
    // two loads each.
    std::vector<TLegView::TNode> places(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (tables.legs && static_cast<std::size_t>(nodes[i]) < tables.legs->nodes.size())
            places[i] = tables.legs->nodes[static_cast<std::size_t>(nodes[i])];
    const auto same = [&](std::size_t a, std::size_t b) {
        const TDistanceCell* there = LegCellAt(places[a].row, places[b].column);
        const TDistanceCell* back = LegCellAt(places[b].row, places[a].column);
        const float km = there ? there->km : tables.Km(nodes[a], nodes[b]);
        const float kmBack = back ? back->km : tables.Km(nodes[b], nodes[a]);
        return std::bit_cast<std::uint32_t>(km) == std::bit_cast<std::uint32_t>(kmBack);
    };
    const auto pairs = static_cast<std::int64_t>(tiles * tiles);
    ForRanges(
        pairs, static_cast<double>(nodes.size() * nodes.size()),
        [&](std::int64_t begin, std::int64_t end) {
            for (std::int64_t pair = begin; pair < end; ++pair) {
                const std::size_t rowTile = static_cast<std::size_t>(pair) / tiles;
                const std::size_t columnTile = static_cast<std::size_t>(pair) % tiles;
                if (columnTile < rowTile || differs.load(std::memory_order_relaxed))
                    continue;
                const std::size_t rowEnd = std::min(nodes.size(), (rowTile + 1) * kTile);
                const std::size_t columnEnd = std::min(nodes.size(), (columnTile + 1) * kTile);
                bool tileDiffers = false;
                for (std::size_t a = rowTile * kTile; a < rowEnd; ++a) {
                    const TLegView::TNode& place = places[a];
                    for (std::size_t b = std::max(a + 1, columnTile * kTile); b < columnEnd; ++b) {
                        const TDistanceCell* there = LegCellAt(place.row, places[b].column);
                        const TDistanceCell* back = LegCellAt(places[b].row, place.column);
                        // Both cells in the matrices, the usual case: their bits compared.
                        if (there && back)
                            tileDiffers |= std::bit_cast<std::uint32_t>(there->km) !=
                                           std::bit_cast<std::uint32_t>(back->km);
                        else
                            tileDiffers |= !same(a, b);
                    }
                }
                if (tileDiffers)
                    differs.store(true, std::memory_order_relaxed);
            }
        });
    return !differs.load();
}

bool COrderClustering::SumsOneWay(int group) const
{
    return m_tables[static_cast<std::size_t>(group)].symmetric;
}

double COrderClustering::ClusterDistance(int a, int b, int group, double& depotMean) const
{
    const TGroupTables& tables = m_tables[static_cast<std::size_t>(group)];
    return tables.Distance(tables.alive[static_cast<std::size_t>(a)],
                           tables.alive[static_cast<std::size_t>(b)], depotMean);
}

// The distances from one cluster to every other of its group, pairs without one left out.
struct COrderClustering::TRowSums
{
    double distance = 0;
    double depotMean = 0;
    long long pairs = 0;
};

void COrderClustering::MeasureRows(TGroupTables& tables, bool firstScan) const
{
    const int count = static_cast<int>(tables.alive.size());
    std::vector<TRowSums> rows(static_cast<std::size_t>(count));
    const int priority = m_threadPriority;
    ++m_teamLoops;
    OnTimeTeam(m_threadCount)
        .For(
            TThreadTeam::ESchedule::Dynamic, count,
            [priority](int) { SetWorkerThreadPriority(priority); },
            [&](std::int64_t row, int) {
                TRowSums& sums = rows[static_cast<std::size_t>(row)];
                if (firstScan) {
                    MeasureFirstRow(tables, static_cast<int>(row), sums);
                    return;
                }
                const int from = tables.alive[static_cast<std::size_t>(row)];
                for (int column = 0; column < count; ++column) {
                    if (column == row)
                        continue;
                    const int to = tables.alive[static_cast<std::size_t>(column)];
                    double mean = 0;
                    const double distance = tables.Distance(from, to, mean);
                    // A pair without a distance would make every merge look close.
                    if (distance >= kNoDistance)
                        continue;
                    sums.distance += distance;
                    sums.depotMean += mean;
                    ++sums.pairs;
                }
            });
    // Summed in row order, so the mean does not depend on the threads.
    TRowSums total;
    for (const TRowSums& row : rows) {
        total.distance += row.distance;
        total.depotMean += row.depotMean;
        total.pairs += row.pairs;
    }
    tables.measuredClusters = count;
    if (total.pairs == 0) {
        tables.meanDepotMean = kLeastDepotMean;
        tables.meanDistance = 0;
    } else {
        tables.meanDepotMean = total.depotMean / static_cast<double>(total.pairs);
        tables.meanDistance = total.distance / static_cast<double>(total.pairs);
    }
    if (!firstScan)
        return;
    for (const int id : tables.alive)
        tables.TakeFront(id);
    tables.RefreshBlocks();
}

void COrderClustering::MeasureFirstRow(TGroupTables& tables, int row, TRowSums& sums) const
{
    // Every cluster has one order and its id is its position: a distance is the km over the two
    // orders' mean depot km, as Distance works it out, without its look-ups of merged clusters.
    // A block's distances first, in a loop the compiler vectorises, then added in column order.
    constexpr int kBlock = 256;
    const int count = static_cast<int>(tables.alive.size());
    const auto from = static_cast<std::size_t>(row);
    const int fromNode = tables.nodes[from];
    const double fromDepot = tables.depotSums[from];
    TCandidateList& list = tables.candidates[from];
    // The row's matrix row once, and each order's column from one contiguous list.
    const TLegRow legs = tables.LegRowOf(fromNode);
    std::array<float, kBlock> km;
    std::array<double, kBlock> means;
    std::array<double, kBlock> distances;
    // Added up in a local, which the compiler keeps in registers.
    TRowSums total = sums;
    const auto add = [&total](double distance, double mean) {
        if (distance >= kNoDistance)
            return;
        total.distance += distance;
        total.depotMean += mean;
        ++total.pairs;
    };
    for (int first = 0; first < count; first += kBlock) {
        const int size = std::min(kBlock, count - first);
        const auto at = static_cast<std::size_t>(first);
        for (int i = 0; i < size; ++i) {
            const TDistanceCell* cell = LegCellAt(legs, tables.legColumns[at + i]);
            km[i] = cell ? cell->km : tables.Km(fromNode, tables.nodes[at + i]);
        }
        // Two loops without a branch: one that chose between a division and none would not be
        // vectorised.
        for (int i = 0; i < size; ++i) {
            const double mean = (fromDepot + tables.depotSums[at + i]) / 2.0;
            means[i] = mean < kLeastDepotMean ? kLeastDepotMean : mean;
            distances[i] = km[i] / means[i];
        }
        for (int i = 0; i < size; ++i)
            distances[i] = std::isinf(km[i]) ? kNoDistance : distances[i];
        // The first scan reads every pair anyway: it also finds each row's later partners.
        const int own = std::clamp(row - first, 0, size);
        for (int i = 0; i < own; ++i)
            add(distances[i], means[i]);
        for (int i = own; i < size; ++i) {
            const int column = first + i;
            if (column == row)
                continue;
            if (distances[i] <= list.bound.distance)
                list.Offer(
                    {distances[i], column, tables.versions[static_cast<std::size_t>(column)]});
            add(distances[i], means[i]);
        }
    }
    sums = total;
}

double COrderClustering::MeanClusterDistance(int group, double& depotMean)
{
    TGroupTables& tables = m_tables[static_cast<std::size_t>(group)];
    // Clusters only merge, so the same count means the same clusters.
    if (tables.measuredClusters != static_cast<int>(tables.alive.size()))
        MeasureRows(tables, false);
    depotMean = tables.meanDepotMean;
    return tables.meanDistance;
}

template <class Body>
void COrderClustering::ForRanges(std::int64_t count, double work, Body&& body) const
{
    if (m_threadCount == 1 || count < 2 || work < m_parallelWork) {
        body(std::int64_t{0}, count);
        return;
    }
    // A few ranges a thread, so that a thread the machine runs late holds little back.
    const std::int64_t ranges = std::min<std::int64_t>(count, 4 * m_threadCount);
    const std::int64_t size = (count + ranges - 1) / ranges;
    const int priority = m_threadPriority;
    TThreadTeam team(static_cast<int>(std::min<std::int64_t>(m_threadCount, ranges)));
    team.SetJoin(TThreadTeam::EJoin::OnTime);
    ++m_teamLoops;
    team.For(
        TThreadTeam::ESchedule::Dynamic, (count + size - 1) / size,
        [priority](int) { SetWorkerThreadPriority(priority); },
        [&](std::int64_t range, int) { body(range * size, std::min(count, (range + 1) * size)); });
}

template <class Body>
void COrderClustering::ForTasks(std::int64_t count, double work, Body&& body) const
{
    if (m_threadCount == 1 || count < 2 || work < m_parallelWork) {
        for (std::int64_t task = 0; task < count; ++task)
            body(task);
        return;
    }
    const int priority = m_threadPriority;
    ++m_teamLoops;
    OnTimeTeam(static_cast<int>(std::min<std::int64_t>(m_threadCount, count)))
        .For(
            TThreadTeam::ESchedule::Dynamic, count,
            [priority](int) { SetWorkerThreadPriority(priority); },
            [&](std::int64_t task, int) { body(task); });
}

bool COrderClustering::FindClosestClusters(int& a, int& b, int group) const
{
    const TGroupTables& tables = m_tables[static_cast<std::size_t>(group)];
    // Blocks in id order, each its lowest id of least distance: ties go to the lowest id.
    int bestId = -1;
    double bestDistance = kNoDistance;
    for (const int id : tables.blockBestId)
        if (id >= 0 && tables.bestDistance[static_cast<std::size_t>(id)] < bestDistance) {
            bestDistance = tables.bestDistance[static_cast<std::size_t>(id)];
            bestId = id;
        }
    if (bestId < 0)
        return false;
    a = tables.PositionOf(bestId);
    b = tables.PositionOf(tables.bestPartner[static_cast<std::size_t>(bestId)]);
    return true;
}

void COrderClustering::MergeClusters(int a, int b, int group)
{
    TGroupTables& tables = m_tables[static_cast<std::size_t>(group)];
    std::vector<TCluster>& clusters = m_groups[static_cast<std::size_t>(group)].clusters;
    const int kept = tables.alive[static_cast<std::size_t>(a)];
    const int gone = tables.alive[static_cast<std::size_t>(b)];
    MergeSums(tables, kept, gone);
    tables.sizes[static_cast<std::size_t>(kept)] += tables.sizes[static_cast<std::size_t>(gone)];
    tables.depotSums[static_cast<std::size_t>(kept)] +=
        tables.depotSums[static_cast<std::size_t>(gone)];
    TCluster& target = clusters[static_cast<std::size_t>(a)];
    const TCluster& source = clusters[static_cast<std::size_t>(b)];
    target.insert(target.end(), source.begin(), source.end());
    clusters.erase(clusters.begin() + b);
    tables.alive.erase(tables.alive.begin() + b);
    tables.SetBest(gone, -1, kNoDistance);

    ++tables.versions[static_cast<std::size_t>(kept)];
    ++tables.versions[static_cast<std::size_t>(gone)];
    std::vector<int> rescans;
    UpdateBestPartners(tables, kept, gone, rescans);
    if (!rescans.empty())
        ScanRows(tables, rescans);
    tables.ReturnLentRow(kept);
    tables.RefreshBlocks();
}

void COrderClustering::UpdateBestPartners(TGroupTables& tables, int kept, int gone,
                                          std::vector<int>& rescans) const
{
    // Only pairs with the merged cluster changed: rows ahead of it are offered its new distance,
    // and rows whose best partner was one of the two take their next candidate. Only a row whose
    // candidates ran out while some were left out is scanned again. Kept's own row is scanned in
    // the same loop: one loop on the team less a merge.
    const int ahead = tables.PositionOf(gone);
    std::vector<char> rescan(static_cast<std::size_t>(ahead), 0);
    const int keptVersion = tables.versions[static_cast<std::size_t>(kept)];
    // Its tables kept from merge to merge: new ones each time leave holes in the heap between
    // the rows of sums.
    if (!m_keptScan)
        m_keptScan = std::make_unique<TRowScan>();
    TRowScan& keptScan = *m_keptScan;
    PlanScan(tables, {kept}, keptScan);
    const auto update = [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t position = begin; position < end; ++position) {
            if (position + kAhead < end)
                tables.PrefetchDistanceFrom(
                    kept, tables.alive[static_cast<std::size_t>(position + kAhead)]);
            const int id = tables.alive[static_cast<std::size_t>(position)];
            const auto at = static_cast<std::size_t>(id);
            const int partner = tables.bestPartner[at];
            const bool lost = partner == kept || partner == gone;
            if (id == kept || (!lost && id > kept))
                continue;
            TCandidateList& list = tables.candidates[at];
            if (id < kept)
                list.Offer({tables.DistanceFrom(kept, id), kept, keptVersion});
            // Only kept and gone changed: a front that is neither still holds.
            if (!lost && list.count > 0 && list.items[0].partner != kept)
                continue;
            if (const TCandidate* front = list.Front(tables.versions)) {
                if (front->partner != partner || front->distance != tables.bestDistance[at])
                    tables.SetBest(id, front->partner, front->distance);
            } else if (list.LeftSomethingOut()) {
                rescan[static_cast<std::size_t>(position)] = 1;
            } else {
                tables.SetBest(id, -1, kNoDistance);
            }
        }
    };
    // The update in a few ranges a thread, then kept's parts: a task each.
    const std::int64_t ranges = std::min<std::int64_t>(ahead, 4 * m_threadCount);
    const std::int64_t size = ranges > 0 ? (ahead + ranges - 1) / ranges : 1;
    const std::int64_t updates = ranges > 0 ? (ahead + size - 1) / size : 0;
    const auto parts = static_cast<std::int64_t>(keptScan.parts.size());
    ForTasks(updates + parts, ahead * (tables.Cost(kept) + 1) + keptScan.work,
             [&](std::int64_t task) {
                 if (task < updates)
                     update(task * size, std::min<std::int64_t>(ahead, (task + 1) * size));
                 else
                     ScanPart(tables, keptScan, static_cast<std::size_t>(task - updates));
             });
    FinishScan(tables, keptScan);
    for (int position = 0; position < ahead; ++position)
        if (rescan[static_cast<std::size_t>(position)])
            rescans.push_back(tables.alive[static_cast<std::size_t>(position)]);
}

void COrderClustering::MergeSums(TGroupTables& tables, int kept, int gone) const
{
    // The sums with the other merged clusters are kept; those with clusters of one order follow
    // from the merged cluster's history, or its row.
    int keptSlot = tables.slots[static_cast<std::size_t>(kept)];
    const int goneSlot = tables.slots[static_cast<std::size_t>(gone)];
    const bool fresh = keptSlot < 0;
    if (fresh)
        keptSlot = tables.TakeSlot();
    std::vector<int>& others = tables.others;
    others.clear();
    double work = 0;
    for (const int other : tables.mergedIds)
        if (other != kept && other != gone) {
            others.push_back(other);
            work += 2 * tables.Cost(other);
        }
    const TGroupTables::TRowMerge rowMerge = tables.StartRowMerge(kept, gone);
    // One loop for both: a task is a block of the merged row's columns or as many other merged
    // clusters, each with cells of its own.
    constexpr std::size_t kWidth = TGroupTables::TColumnBlock::kWidth;
    const std::size_t columns = tables.ColumnCount();
    const auto blocks = static_cast<std::int64_t>((columns + kWidth - 1) / kWidth);
    const auto runs = static_cast<std::int64_t>((others.size() + kWidth - 1) / kWidth);
    work += tables.RowMergeWork(rowMerge, kept, gone);
    ForRanges(blocks + runs, work, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t task = begin; task < end; ++task) {
            if (task < blocks) {
                const auto first = static_cast<std::size_t>(task) * kWidth;
                tables.MergeRowBlock(rowMerge, kept, gone, first,
                                     std::min(columns, first + kWidth));
                continue;
            }
            const auto first = static_cast<std::size_t>(task - blocks) * kWidth;
            MergeSlotSums(tables, kept, gone, keptSlot, fresh, others, first,
                          std::min(others.size(), first + kWidth));
        }
    });
    tables.FinishRowMerge(rowMerge, kept, gone);
    if (tables.liveColumns * 2 < static_cast<int>(columns))
        CompactColumns(tables);
    tables.MakeProgram(kept);
    tables.MakeProgram(gone);
    std::vector<int32_t>& program = tables.programs[static_cast<std::size_t>(kept)];
    std::vector<int32_t>& goneProgram = tables.programs[static_cast<std::size_t>(gone)];
    program.insert(program.end(), goneProgram.begin(), goneProgram.end());
    program.push_back(TGroupTables::kAdd);
    goneProgram = {};
    tables.slots[static_cast<std::size_t>(kept)] = keptSlot;
    std::vector<int>& merged = tables.mergedIds;
    if (fresh)
        merged.insert(std::lower_bound(merged.begin(), merged.end(), kept), kept);
    if (goneSlot >= 0) {
        tables.slots[static_cast<std::size_t>(gone)] = -1;
        tables.freeSlots.push_back(goneSlot);
        merged.erase(std::lower_bound(merged.begin(), merged.end(), gone));
    }
}

void COrderClustering::MergeSlotSums(TGroupTables& tables, int kept, int gone, int keptSlot,
                                     bool fresh, const std::vector<int>& others, std::size_t first,
                                     std::size_t last) const
{
    for (std::size_t i = first; i < last; ++i) {
        if (i + kAhead < last) {
            const int ahead = others[i + kAhead];
            __builtin_prefetch(
                tables.SlotCell(tables.slots[static_cast<std::size_t>(ahead)], keptSlot), 1);
            tables.PrefetchSum(gone, ahead);
            if (fresh)
                tables.PrefetchSum(kept, ahead);
        }
        const int other = others[i];
        const int otherSlot = tables.slots[static_cast<std::size_t>(other)];
        // One way, out and in are one cell.
        float& out = tables.SlotSum(keptSlot, otherSlot);
        if (fresh)
            out = tables.Sum(kept, other);
        out += tables.Sum(gone, other);
        if (tables.symmetric)
            continue;
        float& in = tables.SlotSum(otherSlot, keptSlot);
        if (fresh)
            in = tables.Sum(other, kept);
        in += tables.Sum(other, gone);
    }
}

void COrderClustering::CompactColumns(TGroupTables& tables) const
{
    std::vector<int> ids;
    ids.reserve(static_cast<std::size_t>(tables.liveColumns));
    for (const int id : tables.columnIds)
        if (id >= 0)
            ids.push_back(id);
    const std::size_t columns = tables.ColumnCount();
    const std::size_t kept = ids.size();
    std::vector<int> rows;
    for (std::size_t row = 0; row < tables.sumRows.size(); ++row)
        if (!tables.sumRows[row].empty())
            rows.push_back(static_cast<int>(row));
    // In place on the team: a column only moves forward (kept columns keep their order), each
    // direction's into a range below its source. A compact copy made on a team thread would
    // live in that thread's arena, where the slots this thread takes later could not reuse it
    // once freed.
    const auto compact = [&](float* sums) {
        for (std::size_t direction = 0; direction < tables.Directions(); ++direction)
            for (std::size_t column = 0; column < kept; ++column) {
                const auto from = static_cast<std::size_t>(
                    tables.columnOf[static_cast<std::size_t>(ids[column])]);
                sums[direction * kept + column] = sums[direction * columns + from];
            }
    };
    ForRanges(
        static_cast<std::int64_t>(rows.size()), static_cast<double>(rows.size() * kept),
        [&](std::int64_t begin, std::int64_t end) {
            for (std::int64_t i = begin; i < end; ++i)
                compact(tables.sumRows[static_cast<std::size_t>(rows[static_cast<std::size_t>(i)])]
                            .data());
        });
    // Shrunk here, one row at a time: the rows stay in this thread's arena.
    for (const int row : rows) {
        std::vector<float>& sums = tables.sumRows[static_cast<std::size_t>(row)];
        sums.resize(tables.Directions() * kept);
        sums.shrink_to_fit();
    }
    for (std::size_t column = 0; column < kept; ++column)
        tables.columnOf[static_cast<std::size_t>(ids[column])] = static_cast<int>(column);
    tables.columnIds = std::move(ids);
}

void COrderClustering::PlanScan(const TGroupTables& tables, std::vector<int> ids,
                                TRowScan& scan) const
{
    // Each row in parts of about this many distances, so that a few long rows (a large cluster
    // scanned again after its merge) still share the threads.
    constexpr double kPartWork = 1 << 13;
    const auto alive = static_cast<int>(tables.alive.size());
    scan.parts.clear();
    scan.work = 0;
    for (std::size_t row = 0; row < ids.size(); ++row) {
        const int from = tables.PositionOf(ids[row] + 1);
        const double rowWork = (alive - from) * (tables.Cost(ids[row]) + 1);
        scan.work += rowWork;
        const int length = alive - from;
        const int count = std::clamp(static_cast<int>(rowWork / kPartWork), 1, std::max(length, 1));
        const int size = std::max((length + count - 1) / count, 1);
        int start = from;
        do {
            scan.parts.push_back({row, start, std::min(alive, start + size)});
            start += size;
        } while (start < alive);
    }
    scan.ids = std::move(ids);
    scan.bests.assign(scan.parts.size(), {});
}

void COrderClustering::ScanPart(const TGroupTables& tables, TRowScan& scan, std::size_t part) const
{
    const TRowScan::TPart& range = scan.parts[part];
    const int id = scan.ids[range.row];
    TCandidateList& best = scan.bests[part];
    const TGroupTables::TRowReader reader(tables, id);
    for (int position = range.from; position < range.to; ++position) {
        if (position + kAhead < range.to)
            tables.PrefetchSum(id, tables.alive[static_cast<std::size_t>(position + kAhead)]);
        const int other = tables.alive[static_cast<std::size_t>(position)];
        best.Offer(
            {reader.Distance(other), other, tables.versions[static_cast<std::size_t>(other)]});
    }
}

void COrderClustering::FinishScan(TGroupTables& tables, const TRowScan& scan) const
{
    // The parts of a row together: the order of candidates is total, so the row's list is one
    // scan's whatever the parts. The bounds first, so that none is raised by a later part.
    const std::vector<int>& ids = scan.ids;
    for (const int id : ids)
        tables.candidates[static_cast<std::size_t>(id)] = {};
    for (std::size_t i = 0; i < scan.parts.size(); ++i) {
        TCandidate& bound =
            tables.candidates[static_cast<std::size_t>(ids[scan.parts[i].row])].bound;
        bound = std::min(bound, scan.bests[i].bound);
    }
    for (std::size_t i = 0; i < scan.parts.size(); ++i) {
        TCandidateList& list = tables.candidates[static_cast<std::size_t>(ids[scan.parts[i].row])];
        const TCandidateList& part = scan.bests[i];
        for (int item = 0; item < part.count; ++item)
            list.Offer(part.items[static_cast<std::size_t>(item)]);
    }
    for (const int id : ids)
        tables.TakeFront(id);
}

void COrderClustering::ScanRows(TGroupTables& tables, const std::vector<int>& ids) const
{
    TRowScan scan;
    PlanScan(tables, ids, scan);
    ForRanges(static_cast<std::int64_t>(scan.parts.size()), scan.work,
              [&](std::int64_t begin, std::int64_t end) {
                  for (std::int64_t part = begin; part < end; ++part)
                      ScanPart(tables, scan, static_cast<std::size_t>(part));
              });
    FinishScan(tables, scan);
}

void COrderClustering::StoreClusterNumbers() const
{
    COrders& orders = ModelContext().orders;
    for (const TClusterGroup& group : m_groups)
        for (std::size_t position = 0; position < group.clusters.size(); ++position)
            for (const unsigned order : group.clusters[position])
                orders[static_cast<int>(order)]->customer.location.cluster =
                    static_cast<int32_t>(position);
}

namespace {
// The groups of the live CClusteredAhead; null when none lives.
const std::vector<TClusterGroup>* g_groupsAhead = nullptr;

// Every plannable order of groups, group by group, cluster by cluster.
void CollectClustered(const std::vector<TClusterGroup>& groups, std::vector<int>& list,
                      bool dripMode)
{
    COrders& orders = ModelContext().orders;
    for (const TClusterGroup& group : groups)
        for (const TCluster& cluster : group.clusters)
            for (const unsigned index : cluster) {
                COrder& order = *orders[static_cast<int>(index)];
                if (!order.IsPlannable())
                    continue;
                list.push_back(static_cast<int>(index));
                if (dripMode)
                    order.plan.deactivated = 1;
            }
}

void TraceListed(const std::vector<int>& list, std::size_t first)
{
    const COrders& orders = ModelContext().orders;
    for (std::size_t i = first; i < list.size(); ++i) {
        const TLocationData& place = orders[list[i]]->customer.location;
        TRV_TRACE(3, "COrderClustering::ClusterOrders",
                  "Pedido: %d Poblacion: %s CP: %s Cliente: %s", list[i], place.city.c_str(),
                  place.postcode.c_str(), place.name.c_str());
    }
}
} // namespace

void COrderClustering::CollectClusteredOrders(std::vector<int>& list, bool dripMode) const
{
    CollectClustered(m_groups, list, dripMode);
}

void COrderClustering::ClusterGroup(int group)
{
    TGroupTables& tables = m_tables[static_cast<std::size_t>(group)];
    const int initial = static_cast<int>(tables.alive.size());
    trv::Progress& progress = trv::GetProgress();
    progress.SetPosition(0, initial);
    double depotMean = 0;
    const double mean = MeanClusterDistance(group, depotMean);
    bool numbersStored = false;
    bool halfTraced = false;
    int merged = 0;
    int a = 0;
    int b = 0;
    while (FindClosestClusters(a, b, group)) {
        const double closest =
            tables
                .bestDistance[static_cast<std::size_t>(tables.alive[static_cast<std::size_t>(a)])];
        // The numbers of an early stage of the merging, while clusters are still tight.
        if (!numbersStored && closest > 0.1 * mean) {
            numbersStored = true;
            TRV_TRACE(3, "COrderClustering::ClusterOrders",
                      "=================================================");
            StoreClusterNumbers();
        }
        if (!halfTraced && closest > 0.5 * mean) {
            halfTraced = true;
            TRV_TRACE(3, "COrderClustering::ClusterOrders",
                      "=================================================");
        }
        MergeClusters(a, b, group);
        progress.SetPosition(++merged, initial);
        // Past the first plan's deadline the insertion places nothing: the clusters stay as
        // they stand rather than hold a start already longer than the running time.
        if (merged % 64 == 0 && ConstructionOverdue())
            break;
    }
}

void COrderClustering::Cluster()
{
    TRV_TRACE(2, "COrderClustering::ClusterOrders", "Inicio Clusters");
    trv::Progress& progress = trv::GetProgress();
    progress.SetCaption(Translate("Clustering Orders By Distance"));
    BuildInitialClusters();
    for (int group = 0; group < static_cast<int>(m_groups.size()); ++group) {
        ClusterGroup(group);
        // Its clusters are listed from the groups alone: the next group's sums need not be
        // held on top of this one's.
        m_tables[static_cast<std::size_t>(group)] = {};
    }
}

void COrderClustering::ClusterOrders(std::vector<int>& list, bool dripMode)
{
    Cluster();
    const std::size_t first = list.size();
    CollectClusteredOrders(list, dripMode);
    TraceListed(list, first);
    Clear();
    TRV_TRACE(2, "COrderClustering::ClusterOrders", "Fin Clusters");
}

void ClusterOrders(IGenEngine* engine, std::vector<int>& list, bool dripMode)
{
    if (g_groupsAhead != nullptr && !dripMode) {
        const std::size_t first = list.size();
        CollectClustered(*g_groupsAhead, list, false);
        TraceListed(list, first);
        return;
    }
    int threads = 1;
    int priority = 0;
    if (engine) {
        threads = engine->GetThreadCount();
        if (const TPoblacion* population = engine->GetCurrentPopulation())
            priority = population->Parametros().workerThreadPriority;
    }
    COrderClustering(threads, priority).ClusterOrders(list, dripMode);
}

CClusteredAhead::CClusteredAhead(int threadCount, int threadPriority)
{
    assert(g_groupsAhead == nullptr && "one clustering ahead at a time");
    COrderClustering clustering(threadCount, threadPriority);
    clustering.Cluster();
    m_groups = clustering.Groups();
    g_groupsAhead = &m_groups;
}

CClusteredAhead::~CClusteredAhead()
{
    g_groupsAhead = nullptr;
}
