#include "KLV/Trace.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "optimiser/PairAccess.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TrevantorGen.h"
#include "params/Parameters.h"

#include <algorithm>
#include <cstdint>
#include <limits>

using pair_access::DriverOwnRow;
using pair_access::DriverRejected;
using pair_access::PairAt;
using pair_access::PairRejected;

namespace {
// A shift mark no driver's shift value is below.
constexpr int32_t kUnsetShift = std::numeric_limits<int32_t>::min();

int FrameworkPairCount()
{
    return Resources().pairs.GetSize();
}

const COrder& OrderAt(int index)
{
    return *ModelContext().orders[index];
}

bool AssignedWithSubtrip(const COrder& order)
{
    return order.plan.assigned != 0 && order.plan.assignedSubtrip > 0;
}

// Relation groups of these modes keep their orders on one truck.
bool KeepsOneTruck(int mode)
{
    return mode == 1 || mode == 3 || mode == 5;
}

// The group of one truck the order belongs to (its head's index), -1 none.
int TruckGroupOf(const COrder& order)
{
    const int head = order.plan.relatedOrderIndex;
    if (head < 0 || head >= static_cast<int>(ModelContext().orders.GetSize()) ||
        !KeepsOneTruck(order.plan.sameVehicleType))
        return -1;
    return head;
}

// An order the repair leaves where it is rather than moving it into a block.
bool StaysUnplanned(const COrder& order)
{
    if (PlanningProblem().rules.futureOrdersMayWait &&
        order.plan.toDay.GetValue() > ModelContext().planningDate.GetValue())
        return true;
    return order.plan.mayStayUnserved && order.plan.assigned == 0 && order.plan.assignedPairRow < 0;
}

bool IgnoresSeparator(int row)
{
    const CTrailer* trailer = PairAt(row).GetTrailer();
    return trailer && trailer->towedClass != 0;
}

bool IsSweeper(int row)
{
    const CTrailer* trailer = PairAt(row).GetTrailer();
    return trailer && trailer->sweeper != 0;
}

// The table a neighbour's time is checked against: the customer's own when it keeps one, else
// the warehouse's when orders load at warehouses; loose orders keep none (always open).
const CTimeTable& NeighbourTable(const COrder& order)
{
    static const CTimeTable none;
    if (IsLooseKind(order.plan.kind))
        return none;
    const CTimeTable& own = order.customer.location.openingHours;
    if (own.GetSize() > 0)
        return own;
    const ELoadingProblem loading = PlanningProblem().rules.loadingProblem;
    if (loading == ELoadingProblem::OrderWarehouse || loading == ELoadingProblem::WarehouseFromList)
        return order.wareHouse.location.openingHours;
    return own;
}
} // namespace

// ---- Random genes and validity ------------------------------------------------------------------

void CTrevantorGen::FillRandomPool(std::vector<unsigned short>& pool)
{
    pool.clear();
    const CLorriesDrivers& pairs = Resources().pairs;
    const COrders& orders = ModelContext().orders;
    const int pairCount = pairs.GetSize();
    const int orderCount = orders.GetSize();
    // Marks the pairs already in the pool.
    std::vector<char> inPool(static_cast<std::size_t>(pairCount), 0);
    for (int row = 0; row < pairCount; ++row) {
        if (!pairs[row]->IsFreelyUsable())
            continue;
        pool.push_back(static_cast<unsigned short>(row));
        inPool[static_cast<std::size_t>(row)] = 1;
    }
    for (int index = 0; index < orderCount; ++index) {
        const COrder& order = *orders[index];
        if (!order.IsPlannable())
            continue;
        pool.push_back(static_cast<unsigned short>(pairCount + index));
        // A pair the optimiser does not use freely stands behind the orders it serves.
        const int row = order.plan.possibleRow;
        if (row < pairCount && !inPool[static_cast<std::size_t>(row)]) {
            pool.push_back(static_cast<unsigned short>(row));
            inPool[static_cast<std::size_t>(row)] = 1;
        }
    }
    const int partitions = std::min(ModelContext().partitionCopies.GetPartitionCount(), orderCount);
    for (int index = 0; index < partitions; ++index)
        if (HasSplitPiece(index))
            pool.push_back(static_cast<unsigned short>(pairCount + orderCount + index));
}

bool CTrevantorGen::HasSplitPiece(int orderIndex)
{
    const COrders& orders = ModelContext().orders;
    const int partitions =
        std::min(ModelContext().partitionCopies.GetPartitionCount(), orders.GetSize());
    if (orderIndex < 0 || orderIndex >= partitions)
        return false;
    const COrder& order = *orders[orderIndex];
    return order.IsPlannable() && order.lines.header.maySplit;
}

void CTrevantorGen::Azar()
{
    FillRandomPool(m_pool);
    const int length = GetLength();
    if (static_cast<int>(m_pool.size()) != length) {
        // Drawing another count would leave items out or repeat them; the gene keeps its items.
        WriteTrace("GeneFramework.cpp", __LINE__, "CTrevantorGen::Azar", 1, false,
                   "The gene holds %d items, the plan %d: no random gene drawn", length,
                   static_cast<int>(m_pool.size()));
        EvaluaConCache();
        return;
    }
    unsigned short* items = GetItems();
    for (int k = 0; k < length; ++k) {
        const std::int64_t draw = Rand();
        const int index = static_cast<int>(draw * (length - k) / 32768);
        items[k] = m_pool[static_cast<std::size_t>(index)];
        m_pool[static_cast<std::size_t>(index)] = m_pool[static_cast<std::size_t>(length - k - 1)];
    }
    EvaluaConCache();
}

bool CTrevantorGen::EsValido() const
{
    if (!TGen::EsValido())
        return false;
    const int pairCount = FrameworkPairCount();
    const int orderCount = ModelContext().orders.GetSize();
    const unsigned short* items = GetItems();
    for (int k = 0; k < GetLength(); ++k) {
        const int item = items[k];
        if (item < pairCount)
            continue;
        // A split piece belongs only while partitions are on and its order may be split.
        if (item >= pairCount + orderCount) {
            if (!HasSplitPiece(item - pairCount - orderCount))
                return false;
            continue;
        }
        const COrder& order = OrderAt(item - pairCount);
        if (order.plan.deactivated || AssignedWithSubtrip(order))
            return false;
    }
    return true;
}

// ---- Decoding tables ----------------------------------------------------------------------------

void CTrevantorGen::Reinicia()
{
    movedOrders.clear();
    movedOrders.shrink_to_fit();
    groupRows.clear();
    blockStarts.clear();
    blockEnds.clear();
    rowsInOrder.clear();
    rowsInOrder.shrink_to_fit();
    EnsureDecodingTables();
    const COrders& orders = ModelContext().orders;
    const int schedulable = orders.CountSchedulableOrders() + orders.CountSplittableOrders();
    movedOrders.reserve(static_cast<std::size_t>(schedulable));
    if (!HasOwnWorkspace())
        return;
    // The list only belongs to a gene with a workspace of its own; shared ones keep theirs.
    std::vector<unsigned short> pool;
    FillRandomPool(pool);
    const int nodes = std::max(
        {static_cast<int>(pool.size()) + orders.CountSplittableOrders(), schedulable, GetLength()});
    Workspace().positions.Create(nodes);
    rowsInOrder.reserve(pool.size());
}

void CTrevantorGen::EnsureDecodingTables()
{
    const auto orderCount = static_cast<std::size_t>(ModelContext().orders.GetSize());
    const auto pairCount = static_cast<std::size_t>(FrameworkPairCount());
    if (groupRows.size() != orderCount)
        groupRows.assign(orderCount, -1);
    if (blockStarts.size() != pairCount) {
        blockStarts.assign(pairCount, -1);
        blockEnds.assign(pairCount, -1);
    }
    CLinkedIndexList& positions = Workspace().positions;
    if (positions.GetCount() < GetLength())
        positions.Create(GetLength());
    if (m_followerRows.size() < static_cast<std::size_t>(positions.GetCount()) + 2)
        m_followerRows.assign(static_cast<std::size_t>(positions.GetCount()) + 2, -1);
}

// ---- Repair -------------------------------------------------------------------------------------

bool CTrevantorGen::RepairRejects(int order, int row, int driverRow) const
{
    if (DriverRejected(order, driverRow))
        return true;
    if (!PairRejected(order, row))
        return false;
    // A pair without a driver is driven by the last driver met: his own pair must reject too.
    if (!PairAt(row).driver && driverRow >= 0)
        return PairRejected(order, driverRow);
    return true;
}

void CTrevantorGen::RecolocaPedidos(int passes)
{
    const int length = GetLength();
    if (length == 0)
        return;
    TEstructurasOptimizacionTrevantor& workspace = Workspace();
    const TDecodeRules& rules = PlanningProblem().rules;
    const COrders& orders = ModelContext().orders;
    CRejections& rejections = ModelContext().rejectionModel;
    const int pairCount = FrameworkPairCount();
    const int orderCount = orders.GetSize();
    EnsureDecodingTables();

    // 1. The list in the gene's order.
    CLinkedIndexList& list = workspace.positions;
    list.Reset(length);
    unsigned short* items = GetItems();
    for (int p = 0; p < length; ++p)
        list.SetValue(p, items[p]);
    const bool shifts = rules.shifts;
    if (shifts)
        workspace.truckShiftMarks.assign(workspace.trucks.size(), kUnsetShift);
    if (orders.sameVehicleRelation)
        std::fill(groupRows.begin(), groupRows.end(), -1);
    std::fill(blockStarts.begin(), blockStarts.end(), -1);
    std::fill(blockEnds.begin(), blockEnds.end(), -1);
    movedOrders.clear();
    rowsInOrder.clear();
    workspace.distinctDrivers.clear();

    // 2. The walk.
    const float quota = static_cast<float>(orderCount) * rules.preassignedChangesShare;
    int quotaCount = 0;
    int row = -1;
    int driverRow = -1;           // own row of the driver of the block (or the last met)
    int lastDriverSeparator = -1; // position of the separator of the last pair with a driver
    bool pendingMove = false;     // a block waiting to move to the front or the back
    bool pendingToFront = true;
    int pendingFrom = -1;
    bool blockMoved = false;
    auto makePendingMove = [&](int last) {
        if (!pendingMove)
            return;
        list.MoveRange(pendingToFront ? 1 : 0, pendingFrom, last);
        pendingMove = false;
        blockMoved = true;
    };
    for (int p = 0; p < length; ++p) {
        const int item = items[p];
        if (item < pairCount) {
            if (IgnoresSeparator(item))
                continue;
            if (row >= 0)
                blockEnds[static_cast<std::size_t>(row)] = p - 1;
            const CLorryDriver& pair = PairAt(item);
            if (pair.driver)
                makePendingMove(p - 1);
            row = item;
            blockStarts[static_cast<std::size_t>(row)] = p;
            rowsInOrder.push_back(row);
            if (!pair.driver)
                continue;
            driverRow = DriverOwnRow(row);
            lastDriverSeparator = p;
            if (rules.sweepers != ESweepers::None && !IsSweeper(row)) {
                std::vector<int>& drivers = workspace.distinctDrivers;
                if (std::find(drivers.begin(), drivers.end(), pair.driver->index) == drivers.end())
                    drivers.push_back(pair.driver->index);
            }
            if (!shifts || !pair.lorry)
                continue;
            const int truck = workspace.pairTrucks[static_cast<std::size_t>(row)];
            if (truck < 0)
                continue;
            int32_t& mark = workspace.truckShiftMarks[static_cast<std::size_t>(truck)];
            const int32_t driverShift = pair.driver->workingWindow.start;
            // The lorry's last shift met before any other of its shifts waits at the back.
            if (mark <= pair.lorry->firstStart && driverShift == pair.lorry->lastStart &&
                pair.shiftMode == 3) {
                pendingMove = true;
                pendingToFront = false;
                pendingFrom = lastDriverSeparator;
            } else if (mark > driverShift) {
                pendingMove = true;
                pendingToFront = true;
                pendingFrom = lastDriverSeparator;
            } else {
                mark = driverShift;
            }
            continue;
        }
        if (item >= pairCount + orderCount)
            continue; // a split piece stays where it is
        const int index = item - pairCount;
        const COrder& order = OrderAt(index);
        const int group = TruckGroupOf(order);
        const int groupRow = group >= 0 ? groupRows[static_cast<std::size_t>(group)] : -1;
        bool rejected = false;
        bool overQuota = false;
        bool separated = false;
        uint32_t mask = 0;
        if (row >= 0) {
            auto test = [&](int testedRow) {
                mask = rejections.MatricesExist()
                           ? rejections.GetRejectionMask(index, testedRow, false, false)
                           : 0;
                rejected = RepairRejects(index, testedRow, driverRow);
                if (rejected && IsSweeper(row))
                    rejected = (mask & ~REJECT_NO_FIT) != 0;
                overQuota = (mask & REJECT_PREFIXED_RESOURCE) != 0 &&
                            static_cast<float>(quotaCount + 1) > quota;
            };
            test(row);
            // Over several days each pair the driver drives is tested in turn; the last decides.
            if (rules.multiDay)
                if (const CDriver* driver = PairAt(row).driver)
                    for (const unsigned int driven : driver->pairRows)
                        if (static_cast<int>(driven) < pairCount)
                            test(static_cast<int>(driven));
            if (group >= 0 && !order.CanBeLeftUnserved() && groupRow >= 0 && groupRow != row &&
                groupRow != driverRow && PairAt(groupRow).GetTruck() != PairAt(row).GetTruck())
                separated = true;
            if ((mask & REJECT_PREFIXED_RESOURCE) != 0)
                ++quotaCount;
        }
        if (row >= 0 && !rejected && !overQuota && !separated) {
            const int head = order.plan.relatedOrderIndex;
            if (head == index && groupRows[static_cast<std::size_t>(head)] < 0)
                groupRows[static_cast<std::size_t>(head)] = row;
            continue;
        }
        if (StaysUnplanned(order))
            continue;
        movedOrders.push_back({index, p});
        const int head = order.plan.relatedOrderIndex;
        if ((rejected || overQuota) && head >= 0 && head < orderCount &&
            groupRows[static_cast<std::size_t>(head)] < 0)
            groupRows[static_cast<std::size_t>(head)] = order.plan.possibleRow;
    }

    // 3. The last block; a move still pending is made at the end.
    if (row >= 0)
        blockEnds[static_cast<std::size_t>(row)] = length - 1;
    makePendingMove(length - 1);
    if (movedOrders.empty() && !blockMoved)
        return;

    // 4. Each block's end becomes the node that follows it.
    std::fill(m_followerRows.begin(), m_followerRows.end(), -1);
    for (const int blockRow : rowsInOrder) {
        int& end = blockEnds[static_cast<std::size_t>(blockRow)];
        end = list.IndexOf(list.GetNode(end)->next);
        m_followerRows[static_cast<std::size_t>(end)] = blockRow;
    }

    // 5. The moved orders, in list order.
    auto follower = [&](int node) { return list.IndexOf(list.GetNode(node)->next); };
    // A node that follows a block hands that role to its successor before it moves.
    auto release = [&](int node) {
        const int blockRow = m_followerRows[static_cast<std::size_t>(node)];
        if (blockRow < 0)
            return;
        const int next = follower(node);
        m_followerRows[static_cast<std::size_t>(node)] = -1;
        blockEnds[static_cast<std::size_t>(blockRow)] = next;
        m_followerRows[static_cast<std::size_t>(next)] = blockRow;
    };
    auto toBlockEnd = [&](int node, int targetRow) {
        if (targetRow < 0 || targetRow >= pairCount ||
            blockStarts[static_cast<std::size_t>(targetRow)] < 0)
            return;
        const int end = blockEnds[static_cast<std::size_t>(targetRow)];
        if (end == node) {
            // Already the first node behind the block: it joins the block where it stands.
            release(node);
            return;
        }
        release(node);
        list.MoveNode(node, blockEnds[static_cast<std::size_t>(targetRow)], 1);
    };
    bool anotherPass = false;
    for (const TMovedOrder& moved : movedOrders) {
        const COrder& order = OrderAt(moved.order);
        const int node = moved.position;
        if (StaysUnplanned(order)) {
            const int first = list.IndexOf(list.GetHead()->next);
            if (first != node) {
                release(node);
                list.MoveNode(node, first, 0);
            }
            continue;
        }
        const int group = TruckGroupOf(order);
        if (group < 0) {
            toBlockEnd(node, order.plan.possibleRow);
            continue;
        }
        int& groupRow = groupRows[static_cast<std::size_t>(group)];
        if (groupRow < 0)
            groupRow = order.plan.possibleRow;
        if (groupRow < 0 || groupRow >= pairCount) {
            toBlockEnd(node, groupRow);
            continue;
        }
        const int groupDriverRow = DriverOwnRow(groupRow);
        const bool groupRejects =
            PairRejected(moved.order, groupRow) ||
            (groupDriverRow >= 0 && PairRejected(moved.order, groupDriverRow));
        if (order.plan.sameVehicleType != 1 && groupRejects &&
            blockStarts[static_cast<std::size_t>(groupRow)] >= 0) {
            release(node);
            list.MoveNode(node, blockStarts[static_cast<std::size_t>(groupRow)], 0);
            anotherPass = true;
            continue;
        }
        toBlockEnd(node, groupRow);
    }

    // 6. The list back into the items.
    int k = 0;
    for (const CLinkedIndexNode* node = list.GetHead()->next; node != list.GetTail();
         node = node->next)
        items[k++] = node->value;
    if (anotherPass && passes > 0)
        RecolocaPedidos(passes - 1);
}

// ---- Move filters -------------------------------------------------------------------------------

bool CTrevantorGen::AceptaInsercion(int from, int to) const
{
    if (!PlanningProblem().rules.waitWithinTripSlack)
        return true;
    const COrder* moved = ListedOrderAt(from);
    const int d = to < from ? to - 1 : to;
    const COrder* previous = ListedOrderAt(d);
    const COrder* next = ListedOrderAt(d + 1);
    if (!moved || !previous || !next)
        return true;
    return moved->TimeWindowsOverlap(NeighbourTable(*previous)) ||
           moved->TimeWindowsOverlap(NeighbourTable(*next));
}

bool CTrevantorGen::AceptaIntercambio(int i, int j) const
{
    const TDecodeRules& rules = PlanningProblem().rules;
    const COrder* atI = ListedOrderAt(i);
    const COrder* atJ = ListedOrderAt(j);
    if (rules.waitWithinTripSlack && atI && atJ) {
        const COrder* beforeI = ListedOrderAt(i - 1);
        const COrder* afterI = ListedOrderAt(i + 1);
        const COrder* beforeJ = ListedOrderAt(j - 1);
        const COrder* afterJ = ListedOrderAt(j + 1);
        if (beforeI && afterI && beforeJ && afterJ) {
            auto fits = [](const COrder& coming, const COrder& before, const COrder& after) {
                return coming.TimeWindowsOverlap(NeighbourTable(before)) ||
                       coming.TimeWindowsOverlap(NeighbourTable(after));
            };
            if (!fits(*atJ, *beforeI, *afterI) && !fits(*atI, *beforeJ, *afterJ))
                return false;
        }
    }
    if (!rules.multiDay || !atI || !atJ)
        return true;
    const COrder* afterI = ListedOrderAt(i + 1);
    const COrder* afterJ = ListedOrderAt(j + 1);
    if (!afterI || !afterJ)
        return true;
    for (const COrder* order : {atI, atJ, afterI, afterJ})
        if (order->plan.allowPastDates)
            return true;
    auto startsLater = [](const COrder& following, const COrder& arriving) {
        return following.plan.fromDay.GetValue() > arriving.plan.toDay.GetValue();
    };
    return !(startsLater(*afterI, *atJ) && startsLater(*afterJ, *atI));
}

const COrder* CTrevantorGen::ListedOrderAt(int position) const
{
    if (position < 0 || position >= GetLength())
        return nullptr;
    const int index = GetItems()[position] - FrameworkPairCount();
    if (index < 0 || index >= ModelContext().orders.GetSize())
        return nullptr;
    return &OrderAt(index);
}
