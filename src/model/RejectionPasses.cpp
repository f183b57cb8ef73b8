// The passes that turn the per-pair check into the tables the optimiser plans with, and the
// rules of related orders.

#include "KLV/GenTeam.h"
#include "KLV/Trace.h"
#include "KLV/Utils.h"
#include "model/LookupTables.h"
#include "model/ModelContext.h"
#include "model/ModelDates.h"
#include "model/OrderLine.h"
#include "model/Orders.h"
#include "model/Rejections.h"
#include "model/Trailer.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Profile.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>

namespace {

constexpr const char* SetMethod = "CRejections::SetRejections";
constexpr const char* InitMethod = "CRejections::InitRejections";

// A pass's orders per worker's turn: a multiple of the 32 orders of a bit table's word.
constexpr int kOrderBlock = 256;
static_assert(kOrderBlock % 32 == 0);
// Below this many cells a pass runs on the calling thread alone.
constexpr long long kParallelCells = 1 << 16;

// Adds the scope's wall time to a total.
class CPassClock
{
  public:
    explicit CPassClock(double& seconds) : m_seconds(seconds) {}
    ~CPassClock()
    {
        // Added rather than assigned, so the total grows over several passes, and it is added on
        // whichever return leaves the scope.
        m_seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }
    // A copy would add the same stretch of time a second time.
    CPassClock(const CPassClock&) = delete;
    CPassClock& operator=(const CPassClock&) = delete;

  private:
    // A reference: the total must outlive the clock, which writes to it on destruction.
    double& m_seconds;
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

int PassThreads(int asked)
{
    // Zero or less asks for one thread per hardware thread. hardware_concurrency may return 0 when
    // it cannot tell, and the maximum turns that into 1.
    return asked > 0 ? asked : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// An order already given to a row keeps only the reasons no assignment overrides.
constexpr uint32_t AssignedKeeps = REJECT_DEACTIVATED_ORDER | REJECT_NOT_LOCATED;
// A match on the prefixed plate overrides less than an assignment does: REJECT_ASSIGNED_OTHER
// still stands.
constexpr uint32_t PrefixedKeeps = AssignedKeeps | REJECT_ASSIGNED_OTHER;

// Types 1, 3 and 5 bind an order to its group. UnlinkRelationGroup turns 3 into 4 and 5 into 6,
// which takes the order out of this set while its relatedOrderIndex stays.
bool LinksGroup(int relationType)
{
    return relationType == 1 || relationType == 3 || relationType == 5;
}

// The bound types that UnlinkRelationGroup may loosen. Type 1 is bound but not loose, so it
// survives an unlink.
bool IsLooseRelation(int relationType)
{
    return relationType == 3 || relationType == 5;
}

const std::string& PassTrailerPlate(const CLorryDriver& pair)
{
    // The result is a reference, so a pair without a trailer needs a string that outlives the
    // call. An empty plate must not count as a match, which is why AdjustedMask tests the prefixed
    // text for emptiness first.
    static const std::string empty;
    const CTrailer* trailer = pair.GetTrailer();
    return trailer ? trailer->plate : empty;
}

// The members of the order's relation group in index order; empty without a group.
std::vector<int> GroupMembers(const COrders& orders, int group)
{
    // Scans the whole order list on each call, which suits a single order; loops over all orders
    // take GroupsByLeader instead.
    std::vector<int> members;
    if (group < 0)
        return members;
    for (int i = 0; i < orders.GetSize(); ++i)
        if (orders[i]->plan.relatedOrderIndex == group)
            members.push_back(i);
    return members;
}

// Every group's members by the index of its first order, built once for a pass over all orders.
std::vector<std::vector<int>> GroupsByLeader(const COrders& orders)
{
    std::vector<std::vector<int>> groups(static_cast<size_t>(orders.GetSize()));
    for (int i = 0; i < orders.GetSize(); ++i) {
        // With relatedOrderIndex 2 on orders 2 and 5, groups[2] becomes {2, 5}. Members come out
        // in rising order, so front() is the lowest index; an index outside the list puts the
        // order in no group.
        const int group = orders[i]->plan.relatedOrderIndex;
        if (group >= 0 && group < orders.GetSize())
            groups[static_cast<size_t>(group)].push_back(i);
    }
    return groups;
}

// A date that is not valid or not set never separates two orders.
bool EndsBefore(const trv::OleDate& end, const trv::OleDate& start)
{
    // The comparison is strict: an end equal to the other start does not separate the two.
    return !IsZeroDate(end) && !IsZeroDate(start) && end < start;
}

bool HasLocatedStart(const CLorryDriver& pair)
{
    const CTruck* truck = pair.GetTruck();
    return truck && truck->base.IsLocated();
}

bool Bit(const CBoolTable& table, int column, int row)
{
    // A cell outside the table reads as not set, so a table that has not been created rejects
    // nothing.
    return column >= 0 && row >= 0 && column < table.GetColumns() && row < table.GetRows() &&
           table.GetBit(column, row) != 0;
}

void PutBit(CBoolTable& table, int column, int row, bool set)
{
    // A cell outside the table is ignored. Neighbouring orders share a word, so threads that write
    // at once must keep to different words; RejectCells cuts its blocks for that.
    if (column < 0 || row < 0 || column >= table.GetColumns() || row >= table.GetRows())
        return;
    if (set)
        table.SetBit(column, row);
    else
        table.ClearBit(column, row);
}

} // namespace

// ---- Adjusted masks and the possible resource -----------------------------------------------

uint32_t CRejections::AdjustedMask(const COrder& order, const CLorryDriver& pair,
                                   uint32_t mask) const
{
    const TOrderPlanFields& plan = order.plan;
    // An order assigned to this row keeps only the AssignedKeeps reasons, provided its driver
    // agrees too: either no separate driver row is given (-1), or that row's driver is this pair's
    // own. For example, a mask of REJECT_NOT_LOCATED plus a reason outside AssignedKeeps comes
    // down to REJECT_NOT_LOCATED.
    if (plan.assignedPairRow == pair.row) {
        if (plan.assignedDriverRow == -1)
            return mask & AssignedKeeps;
        const CLorriesDrivers& pairs = Resources().pairs;
        // The range test comes before the lookup, since an assigned driver row may lie outside the
        // current list. Drivers are compared by pointer, so the row number itself need not match.
        if (pair.driver && plan.assignedDriverRow >= 0 &&
            plan.assignedDriverRow < pairs.GetSize() &&
            pairs[plan.assignedDriverRow]->driver == pair.driver)
            return mask & AssignedKeeps;
    }
    // The second way out is a prefixed plate equal to the trailer's. A pair with any flag set gets
    // no such relief and keeps its full mask.
    const std::string& prefixed = order.Text(PREFIXED_RESOURCE);
    if (UserParameters().RespectPreFixedResource != 0 && !prefixed.empty() &&
        prefixed == PassTrailerPlate(pair) && pair.flags == 0)
        return mask & PrefixedKeeps;
    return mask;
}

bool CRejections::IsRowLocatedFor(int order, int row) const
{
    // Besides a truck with a located base, the row needs a clear bit in m_allRejections, so the
    // answer depends on how far the pass has filled that table.
    const CLorriesDrivers& pairs = Resources().pairs;
    return row >= 0 && row < pairs.GetSize() && HasLocatedStart(*pairs[row]) &&
           !Bit(m_allRejections, order, row);
}

int CRejections::FindCompatibleDriverRow(int row, int order) const
{
    // Without the matrix nobody is known to drive another row's vehicle, so a lorry without a
    // driver finds none.
    const CDriverVehicleMatrix* matrix = Resources().driverVehicleMatrix;
    if (!matrix)
        return -1;
    const CLorriesDrivers& pairs = Resources().pairs;
    // Here candidate is the row that lends its driver and row is the one that lends its vehicle.
    // The lowest row wins, so the same tables give the same driver each time.
    for (int candidate = 0; candidate < pairs.GetSize(); ++candidate)
        if (pairs[candidate]->driver && matrix->MayDrive(candidate, row) &&
            !Bit(m_driverRejections, order, candidate))
            return candidate;
    return -1;
}

bool CRejections::CanRowServeOrder(int order, int row, int driverRow)
{
    if (!IsRowLocatedFor(order, row))
        return false;
    const CLorryDriver& pair = *Resources().pairs[row];
    const COrder& served = *ModelContext().orders[order];
    // A pair that its warehouses reject still serves one sort of order: one whose prefixed plate
    // leads back to this very row.
    if (pair.flags & PAIR_WAREHOUSE_REJECTED) {
        const std::string& prefixed = served.Text(PREFIXED_RESOURCE);
        return !prefixed.empty() &&
               Resources().pairs.FindByTrailerPlate(prefixed, 0, -2, true) == row;
    }
    // A pair with a driver of its own accepts whatever driverRow is passed.
    if (pair.driver)
        return true;
    // For a lorry without a driver, the driver row passed must be the one this order is assigned
    // to, or else the one the search from the lowest row gives for this order. That can differ
    // from the row found for another member of its group.
    if (served.plan.assignedDriverRow != -1)
        return driverRow == served.plan.assignedDriverRow;
    return driverRow == FindCompatibleDriverRow(row, order);
}

bool CRejections::CanServeRelated(int row, int driverRow, int order)
{
    const COrders& orders = ModelContext().orders;
    const COrder& served = *orders[order];
    // An order without a group, or with a type that no longer binds, puts no condition on the
    // others.
    if (served.plan.relatedOrderIndex < 0 || !LinksGroup(served.plan.sameVehicleType))
        return true;
    const CLorriesDrivers& pairs = Resources().pairs;
    // A row outside the list leaves truck null, which also skips the search through the truck's
    // other lorries.
    const CTruck* truck = row >= 0 && row < pairs.GetSize() ? pairs[row]->GetTruck() : nullptr;
    for (const int member : GroupMembers(orders, served.plan.relatedOrderIndex)) {
        // The order itself has been tested by the caller, and a deactivated member must not hold
        // back the rest.
        if (member == order || orders[member]->plan.deactivated)
            continue;
        bool ok = CanRowServeOrder(member, row, driverRow);
        // Orders that must share a truck may still go on another lorry of that truck.
        if (!ok && served.plan.sameVehicleType == 1 && truck) {
            // On another lorry the member is tried with its own assigned driver row, not with the
            // one passed for the first order.
            const int memberDriverRow = orders[member]->plan.assignedDriverRow;
            for (int other = 0; other < pairs.GetSize() && !ok; ++other)
                if (pairs[other]->GetTruck() == truck)
                    ok = CanRowServeOrder(member, other, memberDriverRow);
        }
        if (!ok)
            return false;
    }
    return true;
}

void CRejections::FindPossibleResource(int order, std::vector<int>& unlinkList)
{
    COrder& served = *ModelContext().orders[order];
    const CLorriesDrivers& pairs = Resources().pairs;
    int candidateRow = -1;
    int candidateDriverRow = -1;
    // Both results are written together, so possibleRow and possibleDriverRow describe the same
    // choice.
    auto found = [&](int row, int driverRow) {
        served.plan.possibleRow = row;
        served.plan.possibleDriverRow = driverRow;
    };

    const std::string& prefixed = served.Text(PREFIXED_RESOURCE);
    const int prefixedRow = prefixed.empty() ? -1 : pairs.FindByTrailerPlate(prefixed, 0, -2, true);
    // The prefixed resource is tried before the rows in order. If it also suits the group the
    // search ends here; otherwise it becomes the fallback, which the loop below does not replace.
    if (prefixedRow >= 0 && IsRowLocatedFor(order, prefixedRow)) {
        if (CanServeRelated(prefixedRow, prefixedRow, order))
            return found(prefixedRow, prefixedRow);
        candidateRow = candidateDriverRow = prefixedRow;
    }
    for (int row = 0; row < pairs.GetSize(); ++row) {
        const CLorryDriver& pair = *pairs[row];
        const CTrailer* trailer = pair.GetTrailer();
        // These rows are passed over in the general search; the prefixed branch above does not
        // make this test.
        if (!pair.lorry || (trailer && trailer->towedClass != 0))
            continue;
        if (!IsRowLocatedFor(order, row) || (pair.flags & PAIR_WAREHOUSE_REJECTED) ||
            Bit(m_driverRejections, order, row))
            continue;
        // A pair with a driver is its own driver row; a lorry without one borrows the row of
        // another pair.
        int driverRow = row;
        if (!pair.driver) {
            if (served.plan.assignedDriverRow != -1)
                return found(row, served.plan.assignedDriverRow);
            driverRow = FindCompatibleDriverRow(row, order);
            if (driverRow == -1)
                continue;
        }
        if (CanServeRelated(row, driverRow, order))
            return found(row, driverRow);
        // Only the first row that serves the order alone is remembered. Say rows 2 and 6 accept it
        // and the group fits on 6: the result is 6. If the group fits on neither, the result is 2.
        if (candidateRow == -1) {
            candidateRow = row;
            candidateDriverRow = driverRow;
        }
    }
    // Reached when no row suits the whole group. With no fallback either, both rows become -1,
    // which SetRejections reads as an order that cannot be served.
    found(candidateRow, candidateDriverRow);
    // It could be served, but not together with its group.
    if (!served.plan.deactivated && served.plan.relatedOrderIndex >= 0 && candidateRow != -1 &&
        LinksGroup(served.plan.sameVehicleType))
        unlinkList.push_back(order);
}

bool CRejections::IsOrderNotServable(int order) const
{
    const COrders& orders = ModelContext().orders;
    // An index outside the list is not reported as unservable.
    if (order < 0 || order >= orders.GetSize())
        return false;
    // A place that cannot be located rules the order out whatever the vehicles are.
    if (CheckNotLocated(*orders[order]) & (REJECT_ORDER_NOT_LOCATED | REJECT_WAREHOUSE_NOT_LOCATED))
        return true;
    const CLorriesDrivers& pairs = Resources().pairs;
    // An empty list must leave here: the loop below finds no located pair in it and would end in
    // true.
    if (pairs.GetSize() == 0)
        return false;
    // One located pair is enough to make the order servable in this sense; other reasons for
    // rejection are not looked at.
    for (const CLorryDriver* pair : pairs)
        if (!pair->IsNotLocated())
            return false;
    return true;
}

// ---- Relation groups ------------------------------------------------------------------------

void CRejections::UnlinkRelationGroup(int order)
{
    COrders& orders = ModelContext().orders;
    // The group is named by the index of its leading order, so any member can be passed.
    const int leader = orders[order]->plan.relatedOrderIndex;
    if (leader < 0 || leader >= orders.GetSize())
        return;
    const int leaderKind = orders[leader]->plan.kind;
    for (const int member : GroupMembers(orders, leader)) {
        TOrderPlanFields& plan = orders[member]->plan;
        // Members of type 1, deactivated members and those of another kind than the leader keep
        // their type. A second call for the same group changes nothing, because types 4 and 6 are
        // not loose.
        if (!IsLooseRelation(plan.sameVehicleType) || plan.deactivated || plan.kind != leaderKind)
            continue;
        plan.sameVehicleType += 1; // 3 becomes 4, 5 becomes 6
    }
}

void CRejections::CompruebaRelacionados(int order)
{
    COrders& orders = ModelContext().orders;
    const int rows = Resources().pairs.GetSize();
    if (rows == 0 || order >= orders.GetSize())
        return;
    // Orders are marked first and unlinked after the scan. Unlinking changes sameVehicleType,
    // which the scan reads, so doing it at once would let the result depend on the order of the
    // loop.
    std::vector<bool> listed(static_cast<size_t>(orders.GetSize()), false);
    bool anyListed = false;
    const int first = order < 0 ? 0 : order;
    const int last = order < 0 ? orders.GetSize() - 1 : order;
    // A negative order asks for all orders, and the groups are then built in one go; for a single
    // order GroupMembers is called instead.
    const std::vector<std::vector<int>> groups =
        order < 0 ? GroupsByLeader(orders) : std::vector<std::vector<int>>();
    for (int i = first; i <= last; ++i) {
        const TOrderPlanFields& plan = orders[i]->plan;
        if (plan.deactivated || !LinksGroup(plan.sameVehicleType) || plan.relatedOrderIndex < 0 ||
            plan.relatedOrderIndex >= orders.GetSize())
            continue;
        const std::vector<int> members = order < 0
                                             ? groups[static_cast<size_t>(plan.relatedOrderIndex)]
                                             : GroupMembers(orders, plan.relatedOrderIndex);
        for (const int j : members) {
            const TOrderPlanFields& other = orders[j]->plan;
            if (j == i || other.deactivated)
                continue;
            // Two members are compatible when at least one row has a zero mask for both. With i
            // accepted by rows 1 and 2 and j by rows 2 and 3, row 2 settles it; with 1 and 3 alone
            // there is none.
            bool compatible = false;
            for (int row = 0; row < rows && !compatible; ++row)
                compatible = GetRejectionMask(i, row, false, false) == 0 &&
                             GetRejectionMask(j, row, false, false) == 0;
            // Loose relations must also have days that meet. If one order ends on day 10 and the
            // other starts on day 12 they are incompatible; a start on day 10 is still fine.
            if (compatible && IsLooseRelation(plan.sameVehicleType))
                compatible = !EndsBefore(plan.toDay, other.fromDay) &&
                             !EndsBefore(other.toDay, plan.fromDay);
            if (!compatible) {
                // Both orders are marked, though the scan may be for one order alone, so the
                // partner loses hasReturnOrder as well.
                listed[static_cast<size_t>(i)] = listed[static_cast<size_t>(j)] = true;
                anyListed = true;
            }
        }
    }
    if (!anyListed)
        return;
    for (int k = 0; k < orders.GetSize(); ++k) {
        if (!listed[static_cast<size_t>(k)])
            continue;
        // Several marked orders may belong to one group; the first call loosens it and the later
        // ones find nothing left to change. A member of type 1 keeps its type, and only
        // hasReturnOrder changes for it.
        UnlinkRelationGroup(k);
        orders[k]->lines.header.hasReturnOrder = 0;
    }
}

bool CRejections::GroupFitsTogether(int order)
{
    const CLorriesDrivers& pairs = Resources().pairs;
    // Without pairs there is nothing to measure against, and true keeps the caller from splitting
    // the group.
    if (pairs.GetSize() == 0)
        return true;
    const COrders& orders = ModelContext().orders;
    const std::vector<int> members = GroupMembers(orders, orders[order]->plan.relatedOrderIndex);
    if (members.empty())
        return true;
    const int groupKind = orders[members.front()]->plan.kind;
    const CUserParameters& parameters = UserParameters();
    // The capacity of a pair without a trailer: a group whose sums are above zero does not fit on
    // it.
    static const float none[3] = {0, 0, 0};
    const std::unique_ptr<CRejectionGene::CTankTrial> trial = m_gene->NewTankTrial();

    for (int row = 0; row < pairs.GetSize(); ++row) {
        const CLorryDriver& pair = *pairs[row];
        // Pairs with any flag, without a lorry or without a located start are not tried.
        if (pair.flags != 0 || !pair.lorry || !HasLocatedStart(pair))
            continue;
        const CTrailer* trailer = pair.GetTrailer();
        // Sums and lines start afresh for each row, because the rejection test below may break off
        // with only some members added.
        float sums[3] = {0, 0, 0};
        CTruckOrderLines onBoard;
        bool rejected = false;
        for (const int member : members) {
            const COrder& grouped = *orders[member];
            const TOrderPlanFields& plan = grouped.plan;
            // Types 4 and 6 are let in along with 3 and 5, so loosened members still count towards
            // the load. Type 1 is left out, as are members that are deactivated, may stay unserved
            // or are of another kind than the first.
            if (plan.deactivated || plan.mayStayUnserved || plan.sameVehicleType < 3 ||
                plan.sameVehicleType > 6 || plan.kind != groupKind)
                continue;
            // One member rejected by this row is enough to move on to the next row.
            if (Bit(m_allRejections, member, row)) {
                rejected = true;
                break;
            }
            // Lines with quantities per day count with the first day the first line loads.
            int day = -1;
            // Quantities {0, 0, 5} on the first line give day 2, and the member's other lines are
            // then read at day 2 as well.
            if (grouped.lines.GetSize() > 0 && grouped.lines[0]->quantitiesPerDay.GetSize() > 0) {
                const CSmartFloatArray& firstLine = grouped.lines[0]->quantitiesPerDay;
                for (int d = 0; d < firstLine.GetSize() && day < 0; ++d)
                    if (firstLine[d] > 0)
                        day = d;
                // Per-day quantities with no positive day rule out every row, since they do not
                // depend on the vehicle.
                if (day < 0)
                    return false;
            }
            for (const COrderLine* line : grouped.lines) {
                if (line->volume == 0)
                    continue;
                // With day -1 the whole amount counts. Otherwise the amount of that day counts,
                // and a list too short to reach the day gives 0.
                auto ofDay = [day](const CSmartFloatArray& values, float whole) {
                    return day < 0 ? whole : (day < values.GetSize() ? values[day] : 0.0f);
                };
                const float volume = ofDay(line->volumesPerDay, line->volume);
                sums[0] += ofDay(line->quantitiesPerDay, line->quantity);
                sums[1] += volume;
                sums[2] += ofDay(line->surfacesPerDay, line->surface);
                onBoard.AddLine(line, volume);
            }
            // Called after each member with the lines gathered so far, not just those of the
            // member added last.
            if (trailer)
                m_gene->LoadVehicleLinesIntoTanks(*trailer, onBoard, trailer->mixBulk != 0);
        }
        if (rejected)
            continue;
        // The three sums stand in the order of overloadedCapacity: quantity, volume, surface.
        // Exceeding one of them is enough to refuse the row, while reaching it exactly still fits.
        const float* capacity = trailer ? trailer->overloadedCapacity : none;
        if (sums[0] > capacity[0] || sums[1] > capacity[1] || sums[2] > capacity[2])
            continue;
        // The compartment trial comes last, after the comparison of sums, and only for bulk
        // trailers with Tanks switched on.
        if (parameters.Tanks != 0 && trailer && trailer->inBulk && !trial->Fits(*trailer, onBoard))
            continue;
        // A single row that takes the whole group settles the question.
        return true;
    }
    return false;
}

void CRejections::PreferenciarPedidosQueNoCabenJuntos()
{
    CModelContext& context = ModelContext();
    COrders& orders = context.orders;
    bool codesChanged = false;
    // Rewriting codes leaves the groups as they are until the list is derived again.
    const std::vector<std::vector<int>> groups = GroupsByLeader(orders);
    for (int i = 0; i < orders.GetSize(); ++i) {
        const TOrderPlanFields& plan = orders[i]->plan;
        if (plan.relatedOrderIndex < 0 || plan.relatedOrderIndex >= orders.GetSize() ||
            !IsLooseRelation(plan.sameVehicleType))
            continue;
        const std::vector<int>& members = groups[static_cast<size_t>(plan.relatedOrderIndex)];
        int typeGroup = 0;
        int groupingIndex = 0;
        bool differ = false;
        // Members differ when two of them carry different positive values; zero means nothing to
        // compare. Type groups 7, 0, 7 agree, whereas 7, 0, 9 differ. The grouping index is
        // compared separately in the same way.
        for (const int member : members) {
            const int memberTypeGroup = orders[member]->lines.header.commonTypeGroup;
            const int memberGrouping = orders[member]->plan.groupingIndex;
            if (memberTypeGroup > 0) {
                differ = differ || (typeGroup > 0 && typeGroup != memberTypeGroup);
                typeGroup = memberTypeGroup;
            }
            if (memberGrouping > 0) {
                differ = differ || (groupingIndex > 0 && groupingIndex != memberGrouping);
                groupingIndex = memberGrouping;
            }
        }
        // A rewrite appends each member's own grouping index and type group to its relation code.
        // Code "R" with values 2 and 5 becomes "R-2-5" and with 2 and 6 "R-2-6", so members that
        // differ no longer share a code.
        if (differ) {
            for (const int member : members) {
                COrder& rewritten = *orders[member];
                rewritten.SetText(RELATION_CODE,
                                  trv::FormatC("%s-%d-%d", rewritten.Text(RELATION_CODE).c_str(),
                                               rewritten.plan.groupingIndex,
                                               rewritten.lines.header.commonTypeGroup));
            }
            codesChanged = true;
        }
        // The load test reads m_allRejections and plan types, so it belongs after the cells are
        // filled. The kind is tested first, which spares other orders the search through the rows.
        if ((plan.kind == ORDER_DELIVERY || plan.kind == ORDER_COLLECTION) && !GroupFitsTogether(i))
            UnlinkRelationGroup(i);
    }
    if (!codesChanged)
        return;
    // The new codes take effect when the order fields are derived again, through the callback if
    // one is set and order by order otherwise.
    if (context.rederiveOrderList) {
        context.rederiveOrderList();
    } else {
        for (COrder* order : orders)
            order->CalculateFields(context.planningDate, true, false, false, nullptr);
    }
    // Has to follow the derivation above, since the relations it collects come from the rewritten
    // codes.
    m_gene->CollectRelationGroups();
}

void CRejections::ApplyRelatedRejections()
{
    const COrders& orders = ModelContext().orders;
    // The tables have m_orders columns, and the order list may be longer or shorter than that.
    const int count = std::min(orders.GetSize(), m_orders);
    const std::vector<std::vector<int>> groups = GroupsByLeader(orders);
    for (int i = 0; i < count; ++i) {
        const int group = orders[i]->plan.relatedOrderIndex;
        if (group < 0 || group >= orders.GetSize())
            continue;
        const std::vector<int>& members = groups[static_cast<size_t>(group)];
        // front() is there to read: order i carries this group index itself, so the list holds at
        // least i.
        const int groupKind = orders[members.front()]->plan.kind;
        for (const int s : members) {
            const TOrderPlanFields& plan = orders[s]->plan;
            // The conditions are on the member that passes its rejections on, not on order i.
            // Members already loosened to 4 or 6 pass on nothing.
            if (s == i || s >= count || !IsLooseRelation(plan.sameVehicleType) ||
                plan.deactivated || plan.kind != groupKind)
                continue;
            // If member s is rejected by row 4, order i is rejected by row 4 too. Bits are only
            // added, never taken back, so the table must be filled afresh or restored before the
            // next full pass gets here.
            for (int row = 0; row < m_rows; ++row)
                if (Bit(m_allRejections, s, row))
                    m_allRejections.SetBit(i, row);
        }
    }
}

void CRejections::DeactivateWareHouseRejectedLorries()
{
    CLorriesDrivers& pairs = Resources().pairs;
    // With no warehouses the loop below would not run and rejectsAll would stay true; starting
    // from tableExists keeps such pairs usable.
    const bool tableExists = m_warehouses > 0 && m_wareHouseRejections.GetRows() > 0;
    for (CLorryDriver* pair : pairs) {
        bool rejectsAll = tableExists;
        for (int w = 0; w < m_warehouses && rejectsAll; ++w)
            rejectsAll = IsWarehouseRejected(pair->row, w);
        // The flag is cleared as well as set, so a pair returns to use when a later pass finds a
        // warehouse that accepts it.
        pair->flags = rejectsAll ? (pair->flags | PAIR_WAREHOUSE_REJECTED)
                                 : (pair->flags & ~PAIR_WAREHOUSE_REJECTED);
        // The three fields repeat bits of flags and are refreshed here, after the warehouse bit
        // has its new value.
        pair->deactivated = (pair->flags & PAIR_DEACTIVATED) ? 1 : 0;
        pair->frozen = (pair->flags & PAIR_FROZEN) ? 1 : 0;
        pair->warehouseRejected = (pair->flags & PAIR_WAREHOUSE_REJECTED) ? 1 : 0;
    }
    // Once for all rows: the drivers read every pair's flags.
    for (CLorryDriver* pair : pairs)
        if (pair->driver)
            pair->driver->CalculateFields(pair->row);
}

// ---- The passes -----------------------------------------------------------------------------

bool CRejections::RejectCell(const COrder& order, int i, const CLorryDriver& pair, int r,
                             bool& found, CRejectionGene::CTankTrial* trial)
{
    const CListaCondicionantes& definitions = ModelContext().requirementDefinitions;
    const uint32_t mask = ComputeRejectionMask(order, pair, false, true, true, 0, trial);
    // Found looks at the mask before adjustment, so a reason that an assignment overrides still
    // counts as a rejection met.
    if (mask != 0)
        found = true;
    // The adjusted mask decides the bit and the return value. An order assigned to this pair may
    // thus have a non-zero mask in the cache and a clear bit in m_allRejections.
    const bool rejected = AdjustedMask(order, pair, mask) != 0;
    PutBit(m_allRejections, i, r, rejected);
    // Cells lie row by row, with one row per pair: with 1,000 orders, pair 2 and order 5 meet at 2
    // * 1000 + 5 = 2005. ShareEqualRows is given the same row length, m_orders. The factors are
    // widened first so that the product cannot overflow an int.
    const size_t index =
        static_cast<size_t>(r) * static_cast<size_t>(m_orders) + static_cast<size_t>(i);
    // Without requirement definitions every weight is 0: those tables stay empty.
    if (index < m_preferent.size()) {
        m_preferent[index] =
            definitions.CompareValues(pair.requirements, order.requirements, true, false, false);
        m_secondPreferent[index] =
            definitions.CompareValues(pair.requirements, order.requirements, true, true, false);
    }
    // Workers may store here at once only while the rows are expanded, which SizePassTables sees
    // to before a pass.
    m_masks.Set(index, mask);
    bool driverRejected =
        definitions.CompareValues(pair.requirements, order.requirements, false, true, false) != 0;
    // An order with an assigned driver is closed to other drivers. A pair without a driver is left
    // open, because its driver is looked for later by FindCompatibleDriverRow.
    if (!driverRejected && order.plan.assignedDriverRow != -1 && pair.driver)
        driverRejected = pair.driver->pairRow != order.plan.assignedDriverRow;
    PutBit(m_driverRejections, i, r, driverRejected);
    return rejected;
}

bool CRejections::SetOrderRejections(int order)
{
    COrders& orders = ModelContext().orders;
    const CLorriesDrivers& pairs = Resources().pairs;
    // The calls that return false do so before writing anything, so the tables stay as the last
    // pass left them.
    if (order < 0 || order >= std::min(m_orders, orders.GetSize()) || !PassTablesSized())
        return false;
    COrder& changed = *orders[order];
    // An order in a group takes on rejections from other members and may loosen them, so
    // recomputing it alone would not be enough.
    if (changed.plan.relatedOrderIndex >= 0)
        return false;
    // The cells written below no longer match the copy kept for reuse.
    ForgetKeptCells();
    int accepting = 0;
    const int rowCount = std::min(m_rows, pairs.GetSize());
    // This runs on the calling thread, so the mask rows may still be shared; the first cell stored
    // expands them.
    for (int r = 0; r < rowCount; ++r)
        if (!RejectCell(changed, order, *pairs[r], r, m_foundRejection))
            ++accepting;
    changed.plan.acceptingRows = accepting;
    // Stays empty, since orders with a group have been turned away above; FindPossibleResource
    // merely asks for it.
    std::vector<int> unlinkList;
    FindPossibleResource(order, unlinkList);
    // Kept in index order, as the full pass lists them.
    const auto at = std::lower_bound(m_notLocatedOrders.begin(), m_notLocatedOrders.end(), order);
    const bool listed = at != m_notLocatedOrders.end() && *at == order;
    // The list {2, 7} with order 5 newly unservable becomes {2, 5, 7}. If 5 is already listed and
    // still unservable, nothing is inserted, so no index appears twice.
    if (IsOrderNotServable(order) && !listed)
        m_notLocatedOrders.insert(at, order);
    else if (!IsOrderNotServable(order) && listed)
        m_notLocatedOrders.erase(at);
    return true;
}

bool CRejections::WeighsRequirements()
{
    return ModelContext().requirementDefinitions.GetSize() > 0;
}

void CRejections::SizePassTables()
{
    const size_t cells = static_cast<size_t>(m_rows) * static_cast<size_t>(m_orders);
    // The pass's workers write cells side by side: each row needs its own copy.
    m_masks.Expand();
    // The table only grows here. Cells already present keep their masks, which a filtered pass
    // relies on for the orders and pairs it does not compute.
    if (m_masks.size() < cells)
        m_masks.Resize(cells);
    if (!WeighsRequirements()) {
        // With no definitions left the weights are dropped and their memory freed. RejectCell sees
        // the empty tables and skips them.
        std::vector<int32_t>().swap(m_preferent);
        std::vector<int32_t>().swap(m_secondPreferent);
        return;
    }
    if (m_preferent.size() < cells)
        m_preferent.resize(cells, 0);
    if (m_secondPreferent.size() < cells)
        m_secondPreferent.resize(cells, 0);
}

bool CRejections::PassTablesSized() const
{
    const size_t cells = static_cast<size_t>(m_rows) * static_cast<size_t>(m_orders);
    // The mask cache reports its expanded size even while rows are shared, so a shared table
    // passes this test.
    return m_masks.size() >= cells &&
           (!WeighsRequirements() ||
            (m_preferent.size() >= cells && m_secondPreferent.size() >= cells));
}

void CRejections::RejectCells(int orderFilter, int rowFilter)
{
    COrders& orders = ModelContext().orders;
    const CLorriesDrivers& pairs = Resources().pairs;
    const int orderCount = std::min(m_orders, orders.GetSize());
    const int rowCount = std::min(m_rows, pairs.GetSize());
    // A filter of -1 takes the full range, and 7 takes the range from 7 up to but not including 8.
    // A filter past the end gives an empty range, and the pass returns below.
    const int firstOrder = orderFilter == -1 ? 0 : std::max(orderFilter, 0);
    const int endOrder = orderFilter == -1 ? orderCount : std::min(orderFilter + 1, orderCount);
    const int firstRow = rowFilter == -1 ? 0 : std::max(rowFilter, 0);
    const int endRow = rowFilter == -1 ? rowCount : std::min(rowFilter + 1, rowCount);
    // Besides saving work, this keeps the block count below from being worked out on an empty
    // range.
    if (firstOrder >= endOrder || firstRow >= endRow)
        return;
    // The province tables are built on first use: before the workers read them.
    if (trv::ProvinceNeighbours().GetRows() != ProvinceCount)
        BuildProvinceNeighbours();
    if (trv::PortugalProvinces().GetRows() != 1)
        BuildPortugalProvinces();
    // Blocks of orders, pair by pair inside each: a block's orders stay in cache while each
    // pair's cells are written side by side. A block is a whole number of a bit table's 32-order
    // words (a pass with an order filter has one order), so no two workers share a word.
    const int blocks = (endOrder - firstOrder + kOrderBlock - 1) / kOrderBlock;
    // One char per block rather than vector<bool>, whose packed bits would have workers writing to
    // the same byte.
    std::vector<char> found(static_cast<size_t>(blocks), 0);
    const long long cells = static_cast<long long>(endOrder - firstOrder) * (endRow - firstRow);
    m_computedCells += cells;
    // 400 orders by 100 pairs are 40,000 cells, below the limit of 65,536, and stay on the calling
    // thread.
    const TThreadTeam team(cells < kParallelCells ? 1 : PassThreads(m_passThreads));
    // Each worker loads compartments on states of its own.
    std::vector<std::unique_ptr<CRejectionGene::CTankTrial>> trials(
        static_cast<size_t>(team.GetSize()));
    // The vector has its full size before the team starts, so a thread fills its own slot without
    // moving the others.
    auto newTrial = [&](int thread) {
        std::unique_ptr<CRejectionGene::CTankTrial>& trial = trials[static_cast<size_t>(thread)];
        if (!trial)
            trial = m_gene->NewTankTrial();
    };
    auto rejectBlock = [&](std::int64_t block, int thread) {
        CRejectionGene::CTankTrial* trial = trials[static_cast<size_t>(thread)].get();
        const int from = firstOrder + static_cast<int>(block) * kOrderBlock;
        const int to = std::min(endOrder, from + kOrderBlock);
        // Counts are gathered in the block's own array and written to the plans once its rows are
        // done. An order belongs to one block, so no two workers write the same plan.
        std::array<int, kOrderBlock> accepting{};
        bool any = false;
        for (int r = firstRow; r < endRow; ++r) {
            const CLorryDriver& pair = *pairs[r];
            for (int i = from; i < to; ++i)
                if (!RejectCell(*orders[i], i, pair, r, any, trial))
                    ++accepting[static_cast<size_t>(i - from)];
        }
        for (int i = from; i < to; ++i)
            orders[i]->plan.acceptingRows = accepting[static_cast<size_t>(i - from)];
        found[static_cast<size_t>(block)] = any ? 1 : 0;
    };
    team.For(TThreadTeam::ESchedule::Dynamic, blocks, newTrial, rejectBlock);
    // The blocks' findings are joined on the calling thread. The flag is only raised here;
    // SetRejections lowers it at the start of a pass.
    if (std::find(found.begin(), found.end(), 1) != found.end())
        m_foundRejection = true;
}

// ---- Reusing a full pass's cells ----------------------------------------------------------------

namespace {

// FNV-1a over the values a cell reads.
class CFingerprint
{
  public:
    // Limited to arithmetic types: pointers thus go to the void pointer overload, and a struct
    // cannot have its padding bytes hashed by accident.
    template <class T> void Add(const T& value) requires std::is_arithmetic_v<T>
    {
        Bytes(&value, sizeof value);
    }
    // The length goes in first, so that "ab" followed by "c" differs from "a" followed by "bc".
    void Add(const std::string& text)
    {
        Add(text.size());
        Bytes(text.data(), text.size());
    }
    // The address alone is added. It shows that an object was replaced, not that its contents
    // changed, so callers add the contents separately.
    void Add(const void* pointer) { Add(reinterpret_cast<std::uintptr_t>(pointer)); }
    void Add(const CSmartStringArray& texts)
    {
        Add(texts.GetSize());
        for (const std::string& text : texts)
            Add(text);
    }
    void Add(const TRequirementValues& values)
    {
        Add(values.GetCount());
        for (int i = 0; i < values.GetCount(); ++i) {
            if (const CSmartSortNoRepeatStringArray* set = values.GetSet(i)) {
                Add(set->GetSize());
                for (const std::string& text : *set)
                    Add(text);
            } else {
                Add(values.GetInt(i));
            }
        }
    }
    // What the checks read of a place: where it is and its country.
    void Add(const TLocationData& place)
    {
        Add(place.coordinates.longitude);
        Add(place.coordinates.latitude);
        Add(place.country);
    }
    std::uint64_t Value() const { return m_value; }

  private:
    void Bytes(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        // Each byte is mixed into the running value, so the order of the Add calls matters. Two
        // fingerprints can be compared only if they were built by the same sequence.
        for (std::size_t i = 0; i < size; ++i)
            m_value = (m_value ^ bytes[i]) * 0x100000001b3ULL;
    }
    std::uint64_t m_value = 0xcbf29ce484222325ULL;
};

// The checks that read a value only under some parameters: the derivation between two passes
// may rewrite such a value without changing a cell.
struct TConditionalReads
{
    bool firstDay = false;       // the out-of-date check
    bool loadingPlace = false;   // GetProblemLoadingWarehouse's own-warehouse test
    bool truckWarehouse = false; // whether the pair is located, with loading at the trucks'
    bool localCards = false;     // the local transport cards measure from the truck's warehouse
};

// A value that a cell's computation reads from the order has to be added here, under the same
// condition as the check that reads it. If one is left out, changing it leaves the fingerprint as
// it was and the old cell is reused.
void AddOrder(CFingerprint& print, const COrder& order, TConditionalReads reads)
{
    const TOrderPlanFields& plan = order.plan;
    if (reads.firstDay)
        print.Add(order.customer.location.openingHours.firstDay);
    if (reads.loadingPlace) {
        const TLocationData& own = order.wareHouse->location;
        // The outcome of the test is added, not the node index: a change from node 4 to node 9
        // keeps the fingerprint, one from 4 to -1 changes it.
        print.Add(own.openingHours.GetSize() > 0 && own.nodeIndex >= 0);
    }
    print.Add(&order);
    // The assigned rows are here because AdjustedMask and the driver test in RejectCell read them.
    for (const int value :
         {plan.index, static_cast<int>(plan.deactivated), plan.kind, plan.warehouseIndex,
          static_cast<int>(plan.assigned), plan.assignedTrip, plan.assignedSubtrip,
          plan.assignedDriverRow, plan.assignedPairRow, order.warehouseProvince,
          order.customer.province, order.wareHouse->index})
        print.Add(value);
    const TOrderLinesHeader& totals = order.lines.header;
    for (const float value :
         {totals.totalQuantity, totals.totalSurface, totals.totalVolume, totals.packedVolume})
        print.Add(value);
    // The number of lines is added first, so lines added or removed show up as such.
    print.Add(order.lines.GetSize());
    for (const COrderLine* line : order.lines) {
        print.Add(line);
        for (const float value : {line->quantity, line->volume, line->surface,
                                  line->adjustedQuantity, line->adjustedVolume})
            print.Add(value);
        print.Add(line->typeBit);
        print.Add(line->productCode);
        print.Add(line->loadGroup);
        print.Add(line->customer.location);
    }
    print.Add(order.requirements);
    print.Add(order.customer.location);
    print.Add(order.wareHouse->location);
    for (const int text : {ASSIGNED_TRUCK, ASSIGNED_TRAILER, PREFIXED_RESOURCE})
        print.Add(order.Text(text));
    for (const CSmartStringArray& list : order.permissionLists)
        print.Add(list);
}

// As for the order, what the checks read of a vehicle must be added. A missing vehicle adds its
// null pointer and ends there, which still tells it apart from one that is present.
void AddVehicle(CFingerprint& print, const CVehicle* vehicle, bool withWarehouse)
{
    print.Add(vehicle);
    if (!vehicle)
        return;
    print.Add(vehicle->code);
    print.Add(vehicle->plate);
    print.Add(vehicle->trailerHitch);
    print.Add(vehicle->base);
    print.Add(vehicle->endBase);
    if (withWarehouse)
        print.Add(vehicle->warehouse);
}

void AddPair(CFingerprint& print, const CLorryDriver& pair, TConditionalReads reads)
{
    print.Add(&pair);
    print.Add(pair.lorry);
    for (const int value : {pair.row, pair.flags, pair.availableDays, pair.transportCardType,
                            pair.cardProvince, pair.internationalCard, pair.localCardRadius})
        print.Add(value);
    print.Add(pair.cardLocation);
    print.Add(pair.requirements);
    print.Add(pair.driver);
    // RejectCell compares the driver's pairRow with the order's assigned driver row, so the row is
    // part of the input.
    if (pair.driver) {
        print.Add(pair.driver->code);
        print.Add(pair.driver->pairRow);
    }
    // The truck's warehouse is added when loading takes place there, or when local cards are in
    // force and this pair's card is of type 2. Otherwise a change of warehouse leaves the
    // fingerprint alone.
    AddVehicle(print, pair.GetTruck(),
               reads.truckWarehouse || (reads.localCards && pair.transportCardType == 2));
    const CTrailer* trailer = pair.GetTrailer();
    AddVehicle(print, trailer, false);
    if (!trailer)
        return;
    for (const int value :
         {trailer->towedClass, trailer->inBulk, trailer->mixBulk, trailer->allowedProductTypes,
          trailer->ifThenUse, trailer->tanks.GetSize()})
        print.Add(value);
    for (int i = 0; i < 3; ++i) {
        print.Add(trailer->overloadedCapacity[i]);
        print.Add(trailer->minimumCapacity[i]);
    }
    print.Add(trailer->notInBulkCapacity1);
}

} // namespace

void CRejections::BeginCellReuse()
{
    // Calls may nest: cells stay reusable until the outermost EndCellReuse.
    ++m_reuseDepth;
    m_reuseCells = true;
}

void CRejections::EndCellReuse()
{
    // At depth 2 the first call only lowers it to 1 and returns, and the second switches reuse off
    // and drops the kept cells. A call at depth 0 also ends in the off state.
    if (m_reuseDepth > 0 && --m_reuseDepth > 0)
        return;
    m_reuseCells = false;
    ForgetKeptCells();
}

CRejections::TCellInputs CRejections::CellInputs() const
{
    const CModelContext& context = ModelContext();
    const CUserParameters& parameters = UserParameters();
    // The shared fingerprint covers what cells of any order may read, so a change in it spoils the
    // whole table. The separate order fingerprints below let a change in one order cost just that
    // order's cells.
    CFingerprint shared;
    shared.Add(m_gene.get());
    for (const int value :
         {m_orders, m_rows, context.orders.GetSize(), Resources().pairs.GetSize(),
          context.requirementDefinitions.GetSize(), parameters.QuantitiesControl, parameters.Tanks,
          parameters.OnlyOneProductOverload, parameters.SchedulingTime, parameters.OutOfDate,
          parameters.TransportCard, parameters.LoadingProblem, parameters.RespectPreFixedResource,
          parameters.CustomerInOrderLines})
        shared.Add(value);
    for (const CWareHouse* wareHouse : context.wareHouses)
        shared.Add(wareHouse->location);
    // The flags follow the parameters, which are themselves in the shared fingerprint. Two passes
    // with different flags therefore do not compare equal.
    const TConditionalReads reads{.firstDay =
                                      parameters.SchedulingTime == 1 && parameters.OutOfDate != 0,
                                  .loadingPlace = parameters.LoadingProblem == 3,
                                  .truckWarehouse = parameters.LoadingProblem == 1,
                                  .localCards = parameters.TransportCard != 0};
    // A pair meets every order, so pairs belong to the shared part, not to the orders' own.
    for (const CLorryDriver* pair : Resources().pairs)
        AddPair(shared, *pair, reads);
    TCellInputs inputs;
    inputs.shared = shared.Value();
    inputs.orders.reserve(static_cast<std::size_t>(context.orders.GetSize()));
    for (const COrder* order : context.orders) {
        CFingerprint print;
        AddOrder(print, *order, reads);
        // The position in this list is the order's index, which ReuseKeptCells relies on when it
        // compares the two lists.
        inputs.orders.push_back(print.Value());
    }
    return inputs;
}

bool CRejections::ReuseKeptCells(const TCellInputs& inputs, std::vector<int>& changed)
{
    COrders& orders = ModelContext().orders;
    changed.clear();
    // Reuse needs equal shared inputs, the same number of orders, tables of the right size, and
    // user and warehouse rejections equal to those kept. On a false return the tables are
    // untouched and the caller runs the whole pass.
    if (!m_kept.valid || m_kept.inputs.shared != inputs.shared ||
        m_kept.inputs.orders.size() != inputs.orders.size() ||
        inputs.orders.size() != static_cast<std::size_t>(m_orders) || !PassTablesSized() ||
        !UserRejectionsAsKept() || m_kept.wareHouse != m_wareHouseRejections)
        return false;
    // Up to an eighth of the orders may have changed: of 800, 100 are still recomputed one by one,
    // while 101 lead to a whole pass.
    for (int i = 0; i < orders.GetSize(); ++i)
        if (m_kept.inputs.orders[static_cast<std::size_t>(i)] !=
            inputs.orders[static_cast<std::size_t>(i)])
            changed.push_back(i);
    // With many changed orders the whole pass, on every thread, is quicker.
    if (changed.size() > inputs.orders.size() / 8)
        return false;
    // The driver table, the masks and the weights are as the kept pass left them: anything
    // else that writes them forgets the kept cells.
    m_allRejections = m_kept.all;
    // The counts are restored along with the bits, since later steps or a new derivation may have
    // altered the plans. Changed orders get a new count below.
    for (int i = 0; i < orders.GetSize(); ++i)
        orders[i]->plan.acceptingRows = m_kept.accepting[static_cast<std::size_t>(i)];
    const CLorriesDrivers& pairs = Resources().pairs;
    const int rowCount = std::min(m_rows, pairs.GetSize());
    // What the changed cells report is not enough for m_foundRejection, because an unchanged order
    // may have a reason too. The whole mask table is asked afterwards instead.
    bool ignored = false;
    for (const int i : changed) {
        int accepting = 0;
        for (int r = 0; r < rowCount; ++r)
            if (!RejectCell(*orders[i], i, *pairs[r], r, ignored))
                ++accepting;
        orders[i]->plan.acceptingRows = accepting;
    }
    m_computedCells += static_cast<long long>(changed.size()) * rowCount;
    // As a whole pass finds it: some cell of some order has a reason.
    m_foundRejection = m_masks.AnyReason();
    return true;
}

void CRejections::KeepCells(TCellInputs inputs)
{
    const COrders& orders = ModelContext().orders;
    m_kept.valid = true;
    m_kept.inputs = std::move(inputs);
    // Taken before ApplyRelatedRejections adds the bits of related orders. The copy thus holds
    // each order's own rejections, and the relations are worked out anew after a reuse.
    m_kept.all = m_allRejections;
    m_kept.userColumns = m_userRejections.GetColumns();
    m_kept.userRows = m_userRejections.GetRows();
    // A user table without a set bit is kept as its dimensions alone, which saves a copy;
    // UserRejectionsAsKept knows both cases.
    m_kept.user = m_userRejections.AnySet() ? m_userRejections : CBoolTable();
    m_kept.wareHouse = m_wareHouseRejections;
    m_kept.accepting.resize(static_cast<std::size_t>(orders.GetSize()));
    for (int i = 0; i < orders.GetSize(); ++i)
        m_kept.accepting[static_cast<std::size_t>(i)] = orders[i]->plan.acceptingRows;
}

bool CRejections::UserRejectionsAsKept() const
{
    // Rows in the kept table mean that a full copy was stored. Otherwise the kept table had no bit
    // set, and the current one matches if it has the same dimensions and no bit set either.
    if (m_kept.user.GetRows() > 0)
        return m_kept.user == m_userRejections;
    return m_userRejections.GetColumns() == m_kept.userColumns &&
           m_userRejections.GetRows() == m_kept.userRows && !m_userRejections.AnySet();
}

int CRejections::SetRejections(bool report, int orderFilter, int rowFilter, bool splitGroups)
{
    CModelContext& context = ModelContext();
    COrders& orders = context.orders;
    CLorriesDrivers& pairs = Resources().pairs;
    const CListaCondicionantes& definitions = context.requirementDefinitions;

    const CPassClock clock(m_passSeconds);
    TRV_TRACE(2, SetMethod, "Entro en la funcion SetRejections");
    m_foundRejection = false;
    std::vector<int> listed;
    const bool fullPass = orderFilter == -1 && rowFilter == -1;
    // A filtered pass overwrites some cells, after which the kept bits would no longer go with the
    // masks.
    if (!fullPass)
        ForgetKeptCells();
    if (report)
        listed.reserve(static_cast<size_t>(orders.GetSize()));
    m_notLocatedOrders.clear();

    TRV_TRACE(2, SetMethod, "Antes del bucle por warehouses");
    const CWareHouses& wareHouses = context.wareHouses;
    const int warehouses = std::min(m_warehouses, wareHouses.GetSize());
    // Warehouses are the columns and pair rows the rows of this table. It has to be complete
    // before the next step, which looks for pairs rejected by every warehouse.
    for (int w = 0; w < warehouses; ++w)
        for (const CLorryDriver* pair : pairs)
            PutBit(m_wareHouseRejections, w, pair->row,
                   definitions.CompareValues(pair->requirements, wareHouses[w]->requirements, false,
                                             false, true) != 0);
    TRV_TRACE(2, SetMethod, "Antes del DeactivateWareHouseRejectedLorries");
    DeactivateWareHouseRejectedLorries();

    TRV_TRACE(2, SetMethod, "Antes del bucle por orders");
    if (fullPass) {
        // Read after the warehouse table and the pairs' flags above: the cells read both.
        TCellInputs inputs;
        std::vector<int> changed;
        if (m_reuseCells)
            inputs = CellInputs();
        // CellInputs runs before the cells are computed, so the fingerprints describe the values
        // this pass reads, and KeepCells stores them with its results.
        if (!m_reuseCells || !ReuseKeptCells(inputs, changed)) {
            m_allRejections.ClearAll();
            m_driverRejections.ClearAll();
            // Clearing first makes SizePassTables create every cell anew with mask 0 and lets the
            // table of distinct masks fill from the start.
            m_masks.Clear();
            SizePassTables();
            RejectCells(-1, -1);
        }
        // Has to come before the relation steps below, which add to m_allRejections.
        if (m_reuseCells)
            KeepCells(std::move(inputs));
    } else {
        // Nothing is cleared here: cells outside the filter keep the results of earlier passes.
        SizePassTables();
        RejectCells(orderFilter, rowFilter);
    }
    // The workers are done, so rows can be shared. A mask row holds one pair's cells, hence the
    // number of orders as its length.
    m_masks.ShareEqualRows(static_cast<std::size_t>(m_orders));

    TRV_TRACE(2, SetMethod, "Antes del CompruebaRelacionados");
    // Incompatible groups are loosened before ApplyRelatedRejections, or their members would take
    // on each other's rejections.
    CompruebaRelacionados(-1);
    TRV_TRACE(2, SetMethod, "Antes del PreferenciarPedidosQueNoCabenJuntos");
    if (splitGroups)
        PreferenciarPedidosQueNoCabenJuntos();
    // After the splitting, for the same reason, and before FindPossibleResource, which reads the
    // bits this step adds.
    ApplyRelatedRejections();

    TRV_TRACE(2, SetMethod, "Antes del segundo bucle por orders");
    std::vector<int> unlinkList;
    bool anyNonPossible = false;
    bool filteredNonPossible = false;
    for (int i = 0; i < orders.GetSize(); ++i) {
        FindPossibleResource(i, unlinkList);
        const bool notLocated = IsOrderNotServable(i);
        const COrder& order = *orders[i];
        if (notLocated) {
            // The loop runs upwards, which leaves the list sorted; SetOrderRejections searches it
            // by halves.
            m_notLocatedOrders.push_back(i);
            if (context.runningPlan)
                TRV_TRACE(2, SetMethod,
                          "El pedido %d con código %s no se puede servir por bNotLocated", i,
                          order.Text(ORDER_CODE).c_str());
        }
        if ((notLocated || order.plan.possibleRow == -1) && report) {
            TRV_TRACE(2, SetMethod,
                      "El pedido %d con código %s no se puede servir por rechazo con todos los "
                      "recursos",
                      i, order.Text(ORDER_CODE).c_str());
            anyNonPossible = true;
            // With an order filter only that order is listed, though anyNonPossible reflects the
            // whole order list.
            if (orderFilter == -1 || orderFilter == i)
                listed.push_back(i);
            if (orderFilter == i)
                filteredNonPossible = true;
        }
    }
    TRV_TRACE(2, SetMethod, "Antes del segundo bucle por ListaDesrelacionados");
    // Groups are dissolved after the loop. FindPossibleResource collects members by
    // relatedOrderIndex, so clearing it earlier would hide an order from the members still to be
    // examined.
    for (const int i : unlinkList) {
        orders[i]->plan.unlinkedMark = 1;
        orders[i]->plan.relatedOrderIndex = -1;
    }
    TRV_TRACE(2, SetMethod, "Antes del DeactivateNotLocatedLorries");

    const bool cancelled = ShowNonPossible(report, anyNonPossible, !m_notLocatedOrders.empty(),
                                           orderFilter, filteredNonPossible, listed);
    SendNonPossibleMail(report, anyNonPossible);
    TRV_TRACE(2, SetMethod, "Salgo de la funcion SetRejections");
    // 0 means that the dialog was cancelled, 1 that the caller may go on.
    return cancelled ? 0 : 1;
}

bool CRejections::ShowNonPossible(bool report, bool anyNonPossible, bool anyNotLocated,
                                  int orderFilter, bool filteredNonPossible,
                                  const std::vector<int>& listed)
{
    CModelContext& context = ModelContext();
    // Only the lowest bit of the setting counts: 1 and 3 allow the dialog, 0 and 2 do not.
    const int showSetting =
        trv::GetProfileInt("Parameters", "ShowNonPossibleDlg", 1, ParamsFilePath);
    // Once the dialog has been shown, it returns only if some order is not located; other
    // rejections do not bring it up again.
    if (!report || !anyNonPossible || context.batchMode || (showSetting & 1) == 0 ||
        (!anyNotLocated && m_dialogShown))
        return false;
    CNonPossibleDialog* dialog = context.nonPossibleDialog;
    // Headless there is nobody to show it to.
    if (!dialog)
        return false;
    TRV_TRACE(2, SetMethod, "Antes de mostrar el diálogo de non possible");
    m_dialogShown = true;
    bool cancelled = false;
    // Only an unfiltered pass can be cancelled. With an order filter the dialog's answer is
    // ignored and the result is false.
    if (orderFilter == -1)
        cancelled = dialog->Show(listed, false);
    else if (filteredNonPossible)
        dialog->Show(listed, true);
    TRV_TRACE(2, SetMethod, "Después de mostrar el diálogo de non possible");
    return cancelled;
}

void CRejections::SendNonPossibleMail(bool report, bool anyNonPossible)
{
    CModelContext& context = ModelContext();
    TRV_TRACE(2, SetMethod,
              "Antes del si hubieramos tenido que mostrar una pantalla de error mandamos un "
              "correo.");
    if (!report || !context.batchMode)
        return;
    // A pass with nothing to report arms the mail again. Starting armed, passes that fail, fail,
    // succeed and fail send a mail at the first and the last, not at the second.
    if (!anyNonPossible) {
        context.errorMailArmed = true;
        return;
    }
    if (!context.errorMailArmed)
        return;
    if (context.sendMail)
        context.sendMail(2);
    // Disarmed even when no mail callback is set.
    context.errorMailArmed = false;
}

int CRejections::InitRejections(int orders, int rows, int warehouses, bool force, bool report,
                                bool splitGroups)
{
    TRV_TRACE(2, InitMethod, "Entro en la funcion InitRejections");
    // Held in an optional so that it can be stopped before the method returns; running on through
    // SetRejections, it would count that time twice.
    std::optional<CPassClock> clock(std::in_place, m_passSeconds);
    // The tables are rebuilt when forced, when none exist or when a dimension changes. Otherwise
    // their contents are left for SetRejections to renew.
    if (force || !m_tablesAllocated || orders != m_orders || rows != m_rows) {
        if (orders > 0 && rows > 0) {
            TRV_TRACE(2, InitMethod, "Antes de BackupUserRejections");
            // The user's rejections are saved before the tables are dropped below, and
            // RestoreUserRejections puts them back once the new table exists.
            BackupUserRejections();
        }
        m_userRejections = CBoolTable();
        m_allRejections = CBoolTable();
        m_driverRejections = CBoolTable();
        m_wareHouseRejections = CBoolTable();
        m_tablesAllocated = false;
        // Kept cells belong to the old dimensions and tables.
        ForgetKeptCells();
        m_masks.Clear();
        m_preferent.clear();
        m_secondPreferent.clear();
        // Negative counts become 0, which leaves the tables uncreated and m_tablesAllocated false.
        m_orders = std::max(orders, 0);
        m_rows = std::max(rows, 0);
        if (m_orders > 0 && m_rows > 0) {
            TRV_TRACE(2, InitMethod, "Antes de UserRejections.Create");
            // Orders are the columns and pairs the rows in all three tables.
            m_userRejections.Create(m_orders, m_rows);
            TRV_TRACE(2, InitMethod, "Antes de AllRejections.Create");
            m_allRejections.Create(m_orders, m_rows);
            TRV_TRACE(2, InitMethod, "Antes de DriverRejections.Create");
            m_driverRejections.Create(m_orders, m_rows);
            m_tablesAllocated = true;
        }
        if (trv::ProvinceNeighbours().GetRows() != ProvinceCount)
            BuildProvinceNeighbours();
        if (trv::PortugalProvinces().GetRows() != 1)
            BuildPortugalProvinces();
        const size_t cells = static_cast<size_t>(m_rows) * static_cast<size_t>(m_orders);
        TRV_TRACE(2, InitMethod, "Antes de Rejections.SetSize");
        m_masks.Assign(cells);
        TRV_TRACE(2, InitMethod, "Antes de PreferentRejections.SetSize");
        // Both weight tables were emptied above, so without definitions they stay that way.
        if (WeighsRequirements()) {
            m_preferent.assign(cells, 0);
            m_secondPreferent.assign(cells, 0);
        }
    }
    // The warehouse table is checked on its own, since the number of warehouses can change while
    // orders and pairs do not. After a rebuild above it has no rows and is created again here.
    if (force || m_wareHouseRejections.GetRows() == 0 || warehouses != m_warehouses ||
        rows != m_warehouseRows) {
        TRV_TRACE(2, InitMethod, "Dentro del if de warehouses");
        m_warehouses = std::max(warehouses, 0);
        m_warehouseRows = std::max(rows, 0);
        m_wareHouseRejections = CBoolTable();
        if (m_warehouses > 0 && m_warehouseRows > 0) {
            TRV_TRACE(2, InitMethod, "Antes del WareHouseRejections.Create");
            m_wareHouseRejections.Create(m_warehouses, m_warehouseRows);
        }
    }
    TRV_TRACE(2, InitMethod, "Antes del pGenito->ResetInitialData");
    m_gene->ResetInitialData();
    TRV_TRACE(2, InitMethod, "Antes del RestoreUserRejections");
    // Needs the user table at its final size, and comes before the pass so that the cells are
    // computed with the user's rejections in place.
    RestoreUserRejections();
    // Orders and pairs ask these tables from now on.
    Install();
    clock.reset(); // the pass times itself
    TRV_TRACE(2, InitMethod, "Salgo de la funcion InitRejections");
    return SetRejections(report, -1, -1, splitGroups);
}
