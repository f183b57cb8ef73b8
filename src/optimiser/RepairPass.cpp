// The repair of a gene's sequence: orders moved to the block of the pair that may serve them,
// groups bound to one truck kept together, and with shifts blocks moved to the front or back.

#include "optimiser/RepairPass.h"

#include "model/ModelContext.h"
#include "model/Resources.h"
#include "optimiser/GeneItems.h"
#include "optimiser/PairAccess.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TrevantorGen.h"

#include <algorithm>
#include <cstdint>
#include <limits>

using pair_access::DriverOwnRow;
using pair_access::DriverRejected;
using pair_access::PairAt;
using pair_access::PairRejected;

namespace {
// How many items ahead the walk asks for an order's object.
constexpr int kOrdersAhead = 12;

// A shift mark no driver's shift value is below.
constexpr int32_t kUnsetShift = std::numeric_limits<int32_t>::min();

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

// Whether the pair at row (with the driver's own row driverRow, -1 none) rejects the order.
bool PairOrDriverRejects(int order, int row, int driverRow)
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

// What testing an order against a block's pair found.
struct TRowTest
{
    bool rejected = false;
    bool overQuota = false;
    uint32_t mask = 0;
};

// The order (index) tested against the pair at row, the block's driver's own row driverRow (-1
// none), with quotaCount orders of a prefixed resource counted of quota so far.
TRowTest TestAtBlock(int index, int row, int driverRow, int quotaCount, float quota)
{
    CRejections& rejections = ModelContext().rejectionModel;
    const int pairCount = Resources().pairs.GetSize();
    TRowTest test;
    auto testAt = [&](int testedRow) {
        test.mask = rejections.MatricesExist()
                        ? rejections.GetRejectionMask(index, testedRow, false, false)
                        : 0;
        test.rejected = PairOrDriverRejects(index, testedRow, driverRow);
        if (test.rejected && IsSweeper(row))
            test.rejected = (test.mask & ~REJECT_NO_FIT) != 0;
        test.overQuota = (test.mask & REJECT_PREFIXED_RESOURCE) != 0 &&
                         static_cast<float>(quotaCount + 1) > quota;
    };
    testAt(row);
    // Over several days each pair the driver drives is tested in turn; the last decides.
    if (PlanningProblem().rules.multiDay)
        if (const CDriver* driver = PairAt(row).driver)
            for (const unsigned int driven : driver->pairRows)
                if (static_cast<int>(driven) < pairCount)
                    testAt(static_cast<int>(driven));
    return test;
}

// One pass of the repair over a gene's items. The walk notes each block's place, the orders
// their block may not serve and a block that must move to the front or the back (shifts); the
// moves then take each noted order to the block of its pair (or its group's) and the list goes
// back into the items.
class CRepairPass
{
  public:
    // A pass over items (length of them, the gene's own unless told) with the gene's tables.
    explicit CRepairPass(CTrevantorGen& gene);
    CRepairPass(CTrevantorGen& gene, const unsigned short* items, int length);
    // The walk over the items; false when it found nothing to move.
    bool Walk();
    // The noted orders moved in the list; true when a group's pair rejected a member that went
    // ahead of its block, so that another pass may place the rest of the group.
    bool MoveOrders();
    // The list back into the gene's items.
    void WriteBack();

  private:
    void ResetTables();
    void OpenBlock(int position, int row);
    // With shifts: a lorry's shift met out of turn marks its driver's block to move.
    void CheckShiftOrder(const CLorryDriver& pair);
    void CheckOrder(int position, int index);
    // An order of a one-truck group whose group already stands on another truck.
    bool SeparatedFromGroup(const COrder& order) const;
    void MakePendingMove(int last);
    int Follower(int node) const;
    // A node that follows a block hands that role to its successor before it moves.
    void Release(int node);
    void ToBlockEnd(int node, int targetRow);
    // An order of a one-truck group: to its group's block, or ahead of it when that pair
    // rejects it; true in that last case.
    bool MoveGroupMember(const TRepairTables::TMovedOrder& moved, const COrder& order, int group);

    TEstructurasOptimizacionTrevantor& m_workspace;
    const TDecodeRules& m_rules;
    CLinkedIndexList& m_list;
    CTrevantorGen& m_gene;
    const unsigned short* m_items;
    const int m_length;
    const int m_pairCount;
    const int m_orderCount;
    std::vector<TRepairTables::TMovedOrder>& m_moved;
    std::vector<int>& m_groupRows;
    std::vector<int>& m_blockStarts;
    std::vector<int>& m_blockEnds;
    std::vector<int>& m_rowsInOrder;
    std::vector<int>& m_followerRows;

    // The walk's state.
    float m_quota = 0;
    int m_quotaCount = 0;
    int m_row = -1;
    int m_driverRow = -1;           // own row of the driver of the block (or the last met)
    int m_lastDriverSeparator = -1; // position of the separator of the last pair with a driver
    bool m_pendingMove = false;     // a block waiting to move to the front or the back
    bool m_pendingToFront = true;
    int m_pendingFrom = -1;
    bool m_blockMoved = false;
};

CRepairPass::CRepairPass(CTrevantorGen& gene) : CRepairPass(gene, gene.GetItems(), gene.GetLength())
{
}

CRepairPass::CRepairPass(CTrevantorGen& gene, const unsigned short* items, int length)
    : m_workspace(gene.Workspace()), m_rules(PlanningProblem().rules),
      m_list(m_workspace.positions), m_gene(gene), m_items(items), m_length(length),
      m_pairCount(Resources().pairs.GetSize()), m_orderCount(ModelContext().orders.GetSize()),
      m_moved(m_workspace.repair.movedOrders), m_groupRows(m_workspace.repair.groupRows),
      m_blockStarts(m_workspace.repair.blockStarts), m_blockEnds(m_workspace.repair.blockEnds),
      m_rowsInOrder(m_workspace.repair.rowsInOrder), m_followerRows(m_workspace.repair.followerRows)
{
}

void CRepairPass::ResetTables()
{
    m_list.Reset(m_length);
    for (int p = 0; p < m_length; ++p)
        m_list.SetValue(p, m_items[p]);
    if (m_rules.shifts)
        m_workspace.truckShiftMarks.assign(m_workspace.trucks.size(), kUnsetShift);
    if (ModelContext().orders.sameVehicleRelation)
        std::fill(m_groupRows.begin(), m_groupRows.end(), -1);
    std::fill(m_blockStarts.begin(), m_blockStarts.end(), -1);
    std::fill(m_blockEnds.begin(), m_blockEnds.end(), -1);
    m_moved.clear();
    m_rowsInOrder.clear();
    m_workspace.distinctDrivers.clear();
}

bool CRepairPass::Walk()
{
    ResetTables();
    m_quota = static_cast<float>(m_orderCount) * m_rules.preassignedChangesShare;
    const COrders& orders = ModelContext().orders;
    for (int p = 0; p < m_length; ++p) {
        // Each order's object is read once, far from the last: on large plans those reads
        // missed the cache one by one, so the objects a few items ahead are asked for now.
        if (p + kOrdersAhead < m_length)
            if (const int ahead = m_items[p + kOrdersAhead] - m_pairCount;
                ahead >= 0 && ahead < m_orderCount)
                __builtin_prefetch(&orders[ahead]->plan.relatedOrderIndex);
        const int item = m_items[p];
        if (item < m_pairCount) {
            if (!IgnoresSeparator(item))
                OpenBlock(p, item);
            continue;
        }
        // A split piece stays where it is.
        if (item < m_pairCount + m_orderCount)
            CheckOrder(p, item - m_pairCount);
    }
    // The last block; a move still pending is made at the end.
    if (m_row >= 0)
        m_blockEnds[static_cast<std::size_t>(m_row)] = m_length - 1;
    MakePendingMove(m_length - 1);
    return !m_moved.empty() || m_blockMoved;
}

void CRepairPass::OpenBlock(int position, int row)
{
    if (m_row >= 0)
        m_blockEnds[static_cast<std::size_t>(m_row)] = position - 1;
    const CLorryDriver& pair = PairAt(row);
    if (pair.driver)
        MakePendingMove(position - 1);
    m_row = row;
    m_blockStarts[static_cast<std::size_t>(row)] = position;
    m_rowsInOrder.push_back(row);
    if (!pair.driver)
        return;
    m_driverRow = DriverOwnRow(row);
    m_lastDriverSeparator = position;
    if (m_rules.sweepers != ESweepers::None && !IsSweeper(row)) {
        std::vector<int>& drivers = m_workspace.distinctDrivers;
        if (std::find(drivers.begin(), drivers.end(), pair.driver->index) == drivers.end())
            drivers.push_back(pair.driver->index);
    }
    if (m_rules.shifts && pair.lorry)
        CheckShiftOrder(pair);
}

void CRepairPass::CheckShiftOrder(const CLorryDriver& pair)
{
    const int truck = m_workspace.pairTrucks[static_cast<std::size_t>(m_row)];
    if (truck < 0)
        return;
    int32_t& mark = m_workspace.truckShiftMarks[static_cast<std::size_t>(truck)];
    const int32_t driverShift = pair.driver->workingWindow.start;
    // The lorry's last shift met before any other of its shifts waits at the back.
    if (mark <= pair.lorry->firstStart && driverShift == pair.lorry->lastStart &&
        pair.shiftMode == 3) {
        m_pendingMove = true;
        m_pendingToFront = false;
        m_pendingFrom = m_lastDriverSeparator;
    } else if (mark > driverShift) {
        m_pendingMove = true;
        m_pendingToFront = true;
        m_pendingFrom = m_lastDriverSeparator;
    } else {
        mark = driverShift;
    }
}

void CRepairPass::CheckOrder(int position, int index)
{
    const COrder& order = *ModelContext().orders[index];
    TRowTest test;
    if (m_row >= 0) {
        test = TestAtBlock(index, m_row, m_driverRow, m_quotaCount, m_quota);
        const bool separated = SeparatedFromGroup(order);
        if ((test.mask & REJECT_PREFIXED_RESOURCE) != 0)
            ++m_quotaCount;
        if (!test.rejected && !test.overQuota && !separated) {
            const int head = order.plan.relatedOrderIndex;
            if (head == index && m_groupRows[static_cast<std::size_t>(head)] < 0)
                m_groupRows[static_cast<std::size_t>(head)] = m_row;
            return;
        }
    }
    if (StaysUnplanned(order))
        return;
    m_moved.push_back({index, position});
    const int head = order.plan.relatedOrderIndex;
    if ((test.rejected || test.overQuota) && head >= 0 && head < m_orderCount &&
        m_groupRows[static_cast<std::size_t>(head)] < 0)
        m_groupRows[static_cast<std::size_t>(head)] = order.plan.possibleRow;
}

bool CRepairPass::SeparatedFromGroup(const COrder& order) const
{
    const int group = TruckGroupOf(order);
    if (group < 0 || MayBeLeftOut(m_rules, order))
        return false;
    const int groupRow = m_groupRows[static_cast<std::size_t>(group)];
    return groupRow >= 0 && groupRow != m_row && groupRow != m_driverRow &&
           PairAt(groupRow).GetTruck() != PairAt(m_row).GetTruck();
}

void CRepairPass::MakePendingMove(int last)
{
    if (!m_pendingMove)
        return;
    m_list.MoveRange(m_pendingToFront ? 1 : 0, m_pendingFrom, last);
    m_pendingMove = false;
    m_blockMoved = true;
}

int CRepairPass::Follower(int node) const
{
    return m_list.IndexOf(m_list.GetNode(node)->next);
}

void CRepairPass::Release(int node)
{
    const int blockRow = m_followerRows[static_cast<std::size_t>(node)];
    if (blockRow < 0)
        return;
    const int next = Follower(node);
    m_followerRows[static_cast<std::size_t>(node)] = -1;
    m_blockEnds[static_cast<std::size_t>(blockRow)] = next;
    m_followerRows[static_cast<std::size_t>(next)] = blockRow;
}

void CRepairPass::ToBlockEnd(int node, int targetRow)
{
    if (targetRow < 0 || targetRow >= m_pairCount ||
        m_blockStarts[static_cast<std::size_t>(targetRow)] < 0)
        return;
    // Already the first node behind the block, it joins the block where it stands.
    const bool behindBlock = m_blockEnds[static_cast<std::size_t>(targetRow)] == node;
    Release(node);
    if (!behindBlock)
        m_list.MoveNode(node, m_blockEnds[static_cast<std::size_t>(targetRow)], 1);
}

bool CRepairPass::MoveGroupMember(const TRepairTables::TMovedOrder& moved, const COrder& order,
                                  int group)
{
    const int node = moved.position;
    int& groupRow = m_groupRows[static_cast<std::size_t>(group)];
    if (groupRow < 0)
        groupRow = order.plan.possibleRow;
    if (groupRow < 0 || groupRow >= m_pairCount) {
        ToBlockEnd(node, groupRow);
        return false;
    }
    const int groupDriverRow = DriverOwnRow(groupRow);
    const bool groupRejects = PairRejected(moved.order, groupRow) ||
                              (groupDriverRow >= 0 && PairRejected(moved.order, groupDriverRow));
    if (order.plan.sameVehicleType != 1 && groupRejects &&
        m_blockStarts[static_cast<std::size_t>(groupRow)] >= 0) {
        Release(node);
        m_list.MoveNode(node, m_blockStarts[static_cast<std::size_t>(groupRow)], 0);
        return true;
    }
    ToBlockEnd(node, groupRow);
    return false;
}

bool CRepairPass::MoveOrders()
{
    // Each block's end becomes the node that follows it.
    std::fill(m_followerRows.begin(), m_followerRows.end(), -1);
    for (const int blockRow : m_rowsInOrder) {
        int& end = m_blockEnds[static_cast<std::size_t>(blockRow)];
        end = Follower(end);
        m_followerRows[static_cast<std::size_t>(end)] = blockRow;
    }
    // The moved orders, in list order.
    bool anotherPass = false;
    for (const TRepairTables::TMovedOrder& moved : m_moved) {
        const COrder& order = *ModelContext().orders[moved.order];
        const int node = moved.position;
        if (StaysUnplanned(order)) {
            const int first = m_list.IndexOf(m_list.GetHead()->next);
            if (first != node) {
                Release(node);
                m_list.MoveNode(node, first, 0);
            }
            continue;
        }
        const int group = TruckGroupOf(order);
        if (group < 0)
            ToBlockEnd(node, order.plan.possibleRow);
        else if (MoveGroupMember(moved, order, group))
            anotherPass = true;
    }
    return anotherPass;
}

void CRepairPass::WriteBack()
{
    unsigned short* items = m_gene.GetItems();
    int k = 0;
    for (const CLinkedIndexNode* node = m_list.GetHead()->next; node != m_list.GetTail();
         node = node->next)
        items[k++] = node->value;
}

} // namespace

bool RepairPass(CTrevantorGen& gene)
{
    CRepairPass pass(gene);
    if (!pass.Walk())
        return false;
    const bool anotherPass = pass.MoveOrders();
    pass.WriteBack();
    return anotherPass;
}

bool RepairWouldMove(CTrevantorGen& gene)
{
    return RepairWouldMove(gene, gene.GetItems(), gene.GetLength());
}

bool RepairWouldMove(CTrevantorGen& gene, const unsigned short* items, int length)
{
    return CRepairPass(gene, items, length).Walk();
}

void TRepairTables::Fit(std::size_t orders, std::size_t pairs, std::size_t nodes)
{
    if (groupRows.size() != orders)
        groupRows.assign(orders, -1);
    if (blockStarts.size() != pairs) {
        blockStarts.assign(pairs, -1);
        blockEnds.assign(pairs, -1);
    }
    if (followerRows.size() < nodes + 2)
        followerRows.assign(nodes + 2, -1);
}

void TRepairTables::Release()
{
    // Swapped with empty ones, so that their storage goes too.
    std::vector<TMovedOrder>().swap(movedOrders);
    std::vector<int>().swap(groupRows);
    std::vector<int>().swap(blockStarts);
    std::vector<int>().swap(blockEnds);
    std::vector<int>().swap(rowsInOrder);
    std::vector<int>().swap(followerRows);
}

void RepairRowsOf(const unsigned short* items, int length, TRepairRows& rows)
{
    const int pairs = Resources().pairs.GetSize();
    rows.block.resize(static_cast<std::size_t>(length));
    rows.driver.resize(static_cast<std::size_t>(length));
    int block = -1;
    int driver = -1;
    for (int p = 0; p < length; ++p) {
        if (const int item = items[p]; item < pairs && !IgnoresSeparator(item)) {
            block = item;
            if (PairAt(item).driver)
                driver = DriverOwnRow(item);
        }
        rows.block[static_cast<std::size_t>(p)] = block;
        rows.driver[static_cast<std::size_t>(p)] = driver;
    }
}

void RepairRowsAt(const unsigned short* items, int position, int& block, int& driver)
{
    const int pairs = Resources().pairs.GetSize();
    block = -1;
    driver = -1;
    for (int p = position; p >= 0; --p) {
        const int item = items[p];
        if (item >= pairs || IgnoresSeparator(item))
            continue;
        if (block < 0)
            block = item;
        if (PairAt(item).driver) {
            driver = DriverOwnRow(item);
            return;
        }
    }
}

bool RepairKeepsOrder(int index, int row, int driverRow)
{
    const COrder& order = *ModelContext().orders[index];
    // A member of a group changes what the pass asks of the group's other members.
    if (order.plan.relatedOrderIndex >= 0)
        return false;
    if (row < 0)
        return StaysUnplanned(order);
    // A prefixed resource's order counts against the quota of the orders behind it.
    const TRowTest test = TestAtBlock(index, row, driverRow, 0, 0);
    if ((test.mask & REJECT_PREFIXED_RESOURCE) != 0)
        return false;
    return !test.rejected || StaysUnplanned(order);
}

int RepairFrontPlace(int index, const unsigned short* items, int length)
{
    const COrder& order = *ModelContext().orders[index];
    if (order.plan.relatedOrderIndex >= 0)
        return -2;
    // The pass moves it to its pair's block end; without that block it stays where it is (a
    // towed trailer's separator opens none).
    const int row = order.plan.possibleRow;
    const int pairs = Resources().pairs.GetSize();
    if (StaysUnplanned(order) || row < 0 || row >= pairs || IgnoresSeparator(row))
        return -1;
    const unsigned short* end = items + length;
    const unsigned short* opened = std::find(items, end, row);
    if (opened == end)
        return -1;
    if (std::find(opened + 1, end, row) != end)
        return -2;
    // The block ends ahead of the next separator that opens one.
    const unsigned short* next = std::find_if(opened + 1, end, [pairs](unsigned short item) {
        return item < pairs && !IgnoresSeparator(item);
    });
    return static_cast<int>(next - items) - 1;
}

namespace {
// The block a reference's order that is always asked about gets: no walk meets it.
constexpr int kAskAlways = -2;
} // namespace

void CRepairReference::Set(const unsigned short* items, int length)
{
    // A round that found nothing better starts from the same sequence again.
    if (m_walked != EWalked::Not &&
        std::equal(items, items + length, m_items.begin(), m_items.end()))
        return;
    m_items.assign(items, items + length);
    m_walked = EWalked::Not;
}

void CRepairReference::Clear()
{
    m_items.clear();
    m_walked = EWalked::Not;
}

void CRepairReference::Learn(CTrevantorGen& gene)
{
    const int length = static_cast<int>(m_items.size());
    m_walked = gene.RepairWouldMove(m_items.data(), length) ? EWalked::Moved : EWalked::Kept;
    if (m_walked == EWalked::Moved)
        return;
    RepairRowsOf(m_items.data(), length, m_rows);
    const int pairs = Resources().pairs.GetSize();
    const COrders& orders = ModelContext().orders;
    m_blockOf.assign(static_cast<std::size_t>(orders.GetSize()), kAskAlways);
    m_driverOf.assign(m_blockOf.size(), kAskAlways);
    for (int p = 0; p < length; ++p) {
        const int index = m_items[static_cast<std::size_t>(p)] - pairs;
        if (index < 0 || index >= orders.GetSize() || orders[index]->plan.relatedOrderIndex >= 0)
            continue;
        const int block = m_rows.block[static_cast<std::size_t>(p)];
        const int driver = m_rows.driver[static_cast<std::size_t>(p)];
        // A prefixed resource's order moved past another changes the other's count of quota.
        if (block >= 0 && (TestAtBlock(index, block, driver, 0, 0).mask & REJECT_PREFIXED_RESOURCE))
            continue;
        m_blockOf[static_cast<std::size_t>(index)] = block;
        m_driverOf[static_cast<std::size_t>(index)] = driver;
    }
}

bool CRepairReference::SameSeparators(const unsigned short* items, int first, int last) const
{
    const int pairs = Resources().pairs.GetSize();
    int r = first;
    for (int p = first; p <= last; ++p) {
        if (items[p] >= pairs)
            continue;
        while (r <= last && m_items[static_cast<std::size_t>(r)] >= pairs)
            ++r;
        if (r > last || m_items[static_cast<std::size_t>(r)] != items[p])
            return false;
        ++r;
    }
    for (; r <= last; ++r)
        if (m_items[static_cast<std::size_t>(r)] < pairs)
            return false;
    return true;
}

bool CRepairReference::LeavesAsItIs(CTrevantorGen& gene)
{
    const int length = gene.GetLength();
    if (length == 0 || static_cast<std::size_t>(length) != m_items.size())
        return false;
    if (m_walked == EWalked::Not)
        Learn(gene);
    if (m_walked != EWalked::Kept)
        return false;
    const unsigned short* items = gene.GetItems();
    const unsigned short* reference = m_items.data();
    const int first = FirstDifference(items, reference, length);
    if (first == length)
        return true;
    const int last = LastDifference(items, reference, length);
    // With shifts the order of the separators decides which blocks move.
    if (PlanningProblem().rules.shifts && !SameSeparators(items, first, last))
        return false;
    const int pairs = Resources().pairs.GetSize();
    const int orders = ModelContext().orders.GetSize();
    const auto at = [](const std::vector<int>& rows, int p) {
        return p < 0 ? -1 : rows[static_cast<std::size_t>(p)];
    };
    int block = at(m_rows.block, first - 1);
    int driver = at(m_rows.driver, first - 1);
    // From the first change on, each order whose block differs from the reference's is asked
    // about, until the blocks are the reference's again behind the last change.
    for (int p = first; p < length; ++p) {
        const int item = items[p];
        if (item < pairs) {
            if (!IgnoresSeparator(item)) {
                block = item;
                if (PairAt(item).driver)
                    driver = DriverOwnRow(item);
            }
        } else if (const int index = item - pairs; index < orders) {
            const auto i = static_cast<std::size_t>(index);
            if ((m_blockOf[i] != block || m_driverOf[i] != driver) &&
                !RepairKeepsOrder(index, block, driver))
                return false;
        }
        if (p >= last && block == at(m_rows.block, p) && driver == at(m_rows.driver, p))
            return true;
    }
    return true;
}
