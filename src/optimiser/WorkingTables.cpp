/*
 * Builds, resets and copies the tables an evaluation runs on: relation-group records, order
 * amounts, minutes per partition code, handled marks and indivisible groups. Sizes come from the
 * program-wide orders, so the tables must be rebuilt when orders, groups or partition copies
 * change. Building fixes the sizes, and a reset then gives the records their start values by the
 * decode rules. Workspaces exchange running state with the program-wide plan state through a save
 * and a restore, while the amounts stay out of that exchange and are shared between equal tables
 * until one is written. The engine-wide rebuild at the end runs these steps in the order they
 * depend on.
 */
#include "optimiser/WorkingTables.h"

#include "KLV/Poblacion.h"
#include "KLV/Utils.h"
#include "model/ModelContext.h"
#include "model/TruckTrips.h"
#include "model/WareHouseChoice.h"
#include "optimiser/DayAvailability.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/PlanState.h"
#include "optimiser/TrevantorEngine.h"
#include "params/Parameters.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <utility>

namespace {
// A line's value for a day: its per-day entry at the day or the nearest non-zero one before it,
// else the first non-zero one after day 0. A line without per-day values has its own.
float DayValue(const CSmartFloatArray& perDay, float own, int day)
{
    const int count = perDay.GetSize();
    // Only an empty list falls back to the line's own value; a list holding nothing but zeros
    // gives 0.
    if (count == 0)
        return own;
    // The clamp lets a day past the end read the last entry. With {0, 5, 0, 7}, day 2 finds 0 at
    // index 2 and then returns 5 from index 1.
    for (int k = std::min(day, count - 1); k >= 0; --k)
        if (perDay[k] != 0.0f)
            return perDay[k];
    // Reached when the day and everything before it are zero, so this search can start at 1. With
    // {0, 5, 0, 7}, day 0 gives 5.
    for (int k = 1; k < count; ++k)
        if (perDay[k] != 0.0f)
            return perDay[k];
    return 0.0f;
}

// Sized to columns x 1 and cleared; the storage is kept when the size already fits.
void ClearSlots(CBoolTable& slots, int columns)
{
    if (slots.GetColumns() == columns && slots.GetRows() == 1)
        slots.ClearAll();
    else
        slots.Create(columns, 1);
}

// Tells which orders Reset counts as obliged in their relation group. An order that may stay
// unserved is left out even when its type binds it.
bool BoundToSameTrip(const COrder& order)
{
    const int type = order.plan.sameVehicleType;
    return (type == 3 || type == 5) && !order.plan.mayStayUnserved;
}
} // namespace

// ---- Amounts --------------------------------------------------------------------------------

void COrderQuantity::Fill(const COrder& order, int unitIndex)
{
    // Totals and lists start over because the same record can be filled more than once; without
    // this a second call would add to the first.
    quantity = volume = surface = 0;
    lineQuantities.clear();
    lineVolumes.clear();
    lineSurfaces.clear();
    lineProducts.clear();
    const bool perLine = UserParameters().CustomerInOrderLines != 0;
    for (const COrderLine* line : order.lines) {
        // In this mode the per-day lists are ignored, unitIndex has no effect and the four line
        // lists stay empty, so a reader of those lists must not expect one entry per line.
        if (!perLine) {
            quantity += line->quantity;
            volume += line->volume;
            surface += line->surface;
            continue;
        }
        const float lineQuantity = DayValue(line->quantitiesPerDay, line->quantity, unitIndex);
        const float lineVolume = DayValue(line->volumesPerDay, line->volume, unitIndex);
        const float lineSurface = DayValue(line->surfacesPerDay, line->surface, unitIndex);
        // The four lists grow together, so one index addresses the same line in all of them, in
        // the order of order.lines.
        lineQuantities.push_back(lineQuantity);
        lineVolumes.push_back(lineVolume);
        lineSurfaces.push_back(lineSurface);
        lineProducts.push_back(line->productIndex);
        quantity += lineQuantity;
        volume += lineVolume;
        surface += lineSurface;
    }
}

namespace {
using TQuantityTable = std::vector<COrderQuantity>;

// The table built last, or an equal one built before, so that every table built from the same
// orders shares it. Only the storage is kept alive by its holders.
std::shared_ptr<TQuantityTable> SharedQuantityTable(std::shared_ptr<TQuantityTable> built)
{
    // The lock covers both the comparison and the replacement, as tables may be built from several
    // threads and the weak pointer is a single shared variable.
    static std::mutex lock;
    static std::weak_ptr<TQuantityTable> last;
    const std::lock_guard<std::mutex> guard(lock);
    // The comparison goes by content, slot by slot. When the last holder of the earlier table is
    // gone, lock() gives null and the new table takes its place.
    if (std::shared_ptr<TQuantityTable> shared = last.lock(); shared && *shared == *built)
        return shared;
    // Only the latest table is remembered. Holders of an earlier, different table keep it, but
    // later builds can no longer join them.
    last = built;
    return built;
}
} // namespace

// Slots beyond the orders keep zero amounts until Refill writes them, and orders beyond slotCount
// are skipped. The amounts are those of day 0.
void COrderQuantities::Build(const COrders& orders, int slotCount)
{
    auto built = std::make_shared<TQuantityTable>(static_cast<std::size_t>(slotCount));
    for (int i = 0; i < orders.GetSize() && i < slotCount; ++i)
        (*built)[static_cast<std::size_t>(i)].Fill(*orders[i], 0);
    m_table = SharedQuantityTable(std::move(built));
    // The table may now be handed to another builder at any time, so it counts as not owned even
    // while this object is its sole holder.
    m_own = false;
}

void COrderQuantities::clear()
{
    m_table.reset();
    m_own = false;
}

// Copy on write: the amounts are computed aside and compared first, so an unchanged order leaves
// the storage shared. A slot outside the table is ignored, which also covers a table that was
// cleared.
void COrderQuantities::Refill(std::size_t slot, const COrder& order)
{
    if (slot >= size())
        return;
    COrderQuantity amounts;
    amounts.Fill(order, 0);
    if ((*m_table)[slot] == amounts)
        return;
    // A use count of 1 is not enough to write in place: a table from Build can still be found
    // through the weak pointer and given out later. An own table is out of its reach, but copying
    // this object shares it again, which the count reveals.
    if (!m_own || m_table.use_count() > 1) {
        m_table = std::make_shared<TQuantityTable>(*m_table);
        m_own = true;
    }
    (*m_table)[slot] = std::move(amounts);
}

// ---- Relation-group records -----------------------------------------------------------------

int IndivisibleSlotCount(const TDecodeRules& rules)
{
    // A day has 24 * 60 / 5 = 288 slots, so two days give 576. Zero or negative days count as one,
    // which keeps the record from being empty.
    return std::max(rules.availableDays, 1) * 288;
}

// The shape of a record depends on the rules. A single-day plan with a relation rule uses
// five-minute slots; otherwise there is one slot per available day and no list.
template <class Group>
void ResetRelationGroup(Group& record, const COrder* order, int obliged, const TDecodeRules& rules)
{
    record.pair = nullptr;
    record.referenceMinute = -1;
    // The member count is zeroed here too, so a caller that knows the count must set it after this
    // call.
    record.nextMember = record.memberCount = record.servedCount = 0;
    // The largest value stands for no trip yet, so any real trip number compares lower.
    record.trip = std::numeric_limits<int32_t>::max();
    record.stillToServe = obliged;
    record.consecutive = 0;
    const int rule = rules.relatedOrdersRule;
    if (rule != 0 && !rules.multiDay) {
        // A null order gets the fixed slot count, as does one outside an indivisible group.
        const int slots = order && order->plan.indivisibleGroupingIndex > 0
                              ? IndivisibleSlotCount(rules)
                              : kRelationGroupSlots;
        // Under rules 2 to 5 the list has one unset time per slot and must keep the same length as
        // the slot table; under the others it is empty.
        ClearSlots(record.slots, slots);
        if (rule >= 2 && rule <= 5)
            record.list.assign(static_cast<std::size_t>(slots), kUnsetTime);
        else
            record.list.clear();
        return;
    }
    // One column per available day, for example 7 for a week; a negative count becomes 0.
    ClearSlots(record.slots, std::max(rules.availableDays, 0));
    record.list.clear();
}

template void ResetRelationGroup<COrderData>(COrderData&, const COrder*, int, const TDecodeRules&);
template void ResetRelationGroup<TPlanStateEntry>(TPlanStateEntry&, const COrder*, int,
                                                  const TDecodeRules&);

// ---- Order tables ---------------------------------------------------------------------------

template <class Group> void TOrdersData<Group>::Clear()
{
    relationGroups.clear();
    quantities.clear();
    recordedMinutes.clear();
    relatedOrdersHandled.clear();
}

template <class Group> void TOrdersData<Group>::Build()
{
    Clear();
    const COrders& orders = ModelContext().orders;
    const int orderCount = orders.GetSize();
    // Two slots per partition copy: the copies the optimiser holds, not the switch.
    const int slotCount = orderCount + 2 * ModelContext().partitionCopies.GetPartitionCount();
    // Starting at -1 makes the sizes below come out as 0 when no order has a head or a code. If
    // the highest head is 9, there are 10 records, including those at indexes that head nothing.
    int highestHead = -1;
    int highestCode = -1;
    // With 100 orders and 3 partition copies, slotCount is 106 and slots 100 to 105 belong to the
    // copies.
    quantities.Build(orders, slotCount);
    for (int i = 0; i < orderCount; ++i) {
        const COrder& order = *orders[i];
        highestHead = std::max(highestHead, order.plan.relatedOrderIndex);
        highestCode = std::max(highestCode, order.plan.partitionCodeIndex);
    }
    // Codes that no order carries hold 0 only until Reset, which sets every entry to unset.
    recordedMinutes.assign(static_cast<std::size_t>(highestCode + 1), 0);
    for (int i = 0; i < orderCount; ++i)
        if (const int code = orders[i]->plan.partitionCodeIndex; code >= 0)
            recordedMinutes[static_cast<std::size_t>(code)] = kUnsetTime;
    relatedOrdersHandled.assign(static_cast<std::size_t>(orderCount), 0);
    relationGroups.resize(static_cast<std::size_t>(highestHead + 1));
}

// The rules are resolved from the parameters directly, so this step does not depend on the
// planning problem having been refreshed.
template <class Group> void TOrdersData<Group>::Rebuild()
{
    Clear();
    Build();
    Reset(ResolveDecodeRules(UserParameters()));
}

template <class Group> void TOrdersData<Group>::Reset(const TDecodeRules& rules)
{
    const COrders& orders = ModelContext().orders;
    const int orderCount = orders.GetSize();
    // The record count comes from the last Build. After Clear it is 0, and Reset then touches no
    // record, mark or minute.
    const auto recordCount = static_cast<int>(relationGroups.size());
    // Members, and those bound to one trip, counted per head in one pass.
    std::vector<int> obliged(relationGroups.size(), 0);
    std::vector<int> members(relationGroups.size(), 0);
    // Without relation groups no order counts anywhere: the pass over the orders is skipped.
    for (int i = 0; i < (recordCount > 0 ? orderCount : 0); ++i) {
        const COrder& order = *orders[i];
        const int head = order.plan.relatedOrderIndex;
        // A head outside the records can occur when the orders changed after Build; such an order
        // is left out of the counts.
        if (head < 0 || head >= recordCount)
            continue;
        ++members[static_cast<std::size_t>(head)];
        if (BoundToSameTrip(order))
            ++obliged[static_cast<std::size_t>(head)];
    }
    // Each record takes the counts of the group its own order belongs to, not only when that order
    // is the head. If orders 1 and 3 both have head 3, there are 4 records: 1 and 3 get a member
    // count of 2, while 0 and 2 get 0.
    for (int i = 0; i < recordCount; ++i) {
        const COrder* order = i < orderCount ? orders[i] : nullptr;
        const int head = order ? order->plan.relatedOrderIndex : -1;
        const bool counted = head >= 0 && head < recordCount;
        Group& record = relationGroups[static_cast<std::size_t>(i)];
        ResetRelationGroup(record, order, counted ? obliged[static_cast<std::size_t>(head)] : 0,
                           rules);
        // Must follow ResetRelationGroup, which sets the member count to 0.
        if (counted)
            record.memberCount = members[static_cast<std::size_t>(head)];
    }
    std::fill(relatedOrdersHandled.begin(), relatedOrdersHandled.end(), 0);
    std::fill(recordedMinutes.begin(), recordedMinutes.end(), kUnsetTime);
}

template struct TOrdersData<COrderData>;
template struct TOrdersData<TPlanStateEntry>;

void COrdersData::SaveToGlobal() const
{
    TOrdersData<TPlanStateEntry>& global = OptimiserPlanState().ordersData;
    // The program-wide table grows but does not shrink here, so a smaller workspace leaves surplus
    // records to be reset in the loop.
    global.relationGroups.resize(std::max(global.relationGroups.size(), relationGroups.size()));
    for (std::size_t i = 0; i < global.relationGroups.size(); ++i) {
        // Assigning through the base type copies the running state alone; whatever a plan state
        // entry holds beyond it is left as it was.
        TRelationGroupState& to = global.relationGroups[i];
        // A record this workspace no longer has goes back to its start values.
        to = i < relationGroups.size() ? static_cast<const TRelationGroupState&>(relationGroups[i])
                                       : TRelationGroupState{};
    }
    global.recordedMinutes = recordedMinutes;
    global.relatedOrdersHandled = relatedOrdersHandled;
}

void COrdersData::RestoreFromGlobal()
{
    const COptimiserPlanState& plan = OptimiserPlanState();
    const TOrdersData<TPlanStateEntry>& global = plan.ordersData;
    // A workspace cleared without a rebuild has no records yet: the listed ones are created
    // rather than written past the end.
    if (relationGroups.size() < global.relationGroups.size())
        relationGroups.resize(global.relationGroups.size());
    // Copying just the listed groups keeps a restore cheap. Records of heads not on the list keep
    // the workspace's values, so the list must be current before this runs.
    for (const int head : plan.relationGroupList) {
        if (head < 0 || static_cast<std::size_t>(head) >= global.relationGroups.size())
            continue;
        const auto at = static_cast<std::size_t>(head);
        // Both sides are treated as the shared base, since the workspace and program-wide record
        // types differ. The resize above guarantees that the index exists.
        static_cast<TRelationGroupState&>(relationGroups[at]) = global.relationGroups[at];
    }
    // Vector assignment reuses the storage: a steady-state restore allocates nothing. A baseline
    // never stored leaves the start values.
    if (!global.recordedMinutes.empty())
        recordedMinutes = global.recordedMinutes;
    else
        std::fill(recordedMinutes.begin(), recordedMinutes.end(), kUnsetTime);
    if (!global.relatedOrdersHandled.empty())
        relatedOrdersHandled = global.relatedOrdersHandled;
    else
        std::fill(relatedOrdersHandled.begin(), relatedOrdersHandled.end(), 0);
}

// ---- Indivisible groups ---------------------------------------------------------------------

namespace {
// Gives 0 when no order is in an indivisible group, as group numbers start at 1.
int HighestIndivisibleIndex()
{
    int highest = 0;
    for (const COrder* order : ModelContext().orders)
        highest = std::max(highest, order->plan.indivisibleGroupingIndex);
    return highest;
}
} // namespace

void COrdersIndexIndivisible::Build()
{
    numbers.assign(static_cast<std::size_t>(HighestIndivisibleIndex() + 1), 0);
}

void COrdersIndivisibleData::Build()
{
    const auto orderCount = static_cast<std::size_t>(ModelContext().orders.GetSize());
    groups.assign(static_cast<std::size_t>(HighestIndivisibleIndex()), COrderIndivisibleData{});
    // Every group gets one member entry per order, so the storage grows as groups times orders.
    for (COrderIndivisibleData& group : groups)
        group.members.assign(orderCount, 0);
    Reset();
}

// Running values only: the member entries are not touched, so a caller that needs them empty must
// clear them itself.
void COrdersIndivisibleData::Reset()
{
    for (COrderIndivisibleData& group : groups) {
        group.earliestStart = group.latestStart = kUnsetTime;
        group.earliestEnd = group.latestEnd = kUnsetTime;
        group.counter = 0;
    }
}

// ---- Relation-group list --------------------------------------------------------------------

void InicializaRelacionadosEnElGen()
{
    CSmartNoRepeatIntArray& list = OptimiserPlanState().relationGroupList;
    list.SetSize(0);
    const COrders& orders = ModelContext().orders;
    // Marks by head index spare a search of the list for every order; heads appear in the order
    // they are first met.
    std::vector<uint8_t> listed(static_cast<std::size_t>(orders.GetSize()), 0);
    for (const COrder* order : orders) {
        const int head = order->plan.relatedOrderIndex;
        if (head < 0)
            continue;
        if (static_cast<std::size_t>(head) < listed.size()) {
            if (listed[static_cast<std::size_t>(head)])
                continue;
            listed[static_cast<std::size_t>(head)] = 1;
            list.Add(head);
        } else {
            // A head beyond the order count has no mark, so the list itself has to reject a
            // repeat.
            list.AddUnique(head);
        }
    }
}

// RestoreFromGlobal copies only listed heads, so an order that joins a group after the list was
// built has to be registered here for that group's record to be restored.
void AddRelationGroup(int order)
{
    const COrders& orders = ModelContext().orders;
    if (order < 0 || order >= orders.GetSize())
        return;
    const int head = orders[order]->plan.relatedOrderIndex;
    if (head >= 0)
        OptimiserPlanState().relationGroupList.AddUnique(head);
}

// ---- Engine-wide rebuild --------------------------------------------------------------------

void CTrevantorEngine::RebuildWorkingTables()
{
    // The workspaces reset below read the rules: current ones, before the orders' picture.
    RefreshDecodeRules();
    CModelContext& model = ModelContext();
    CResources& fleet = Resources();
    model.rejectionModel.InitRejections(model.orders.GetSize(), fleet.pairs.GetSize(),
                                        model.wareHouses.GetSize(), false, false, true);
    ResetWareHouseGlobals();
    BuildOrderWarehouseMatrix();
    model.orders.BuildOrderPairMatrix();
    InicializaRelacionadosEnElGen();
    PlanTripsCopy().CreateTruckTripsArray();
    COptimiserPlanState& plan = OptimiserPlanState();
    // The program-wide tables are completed before any workspace is prepared below.
    plan.indexIndivisible.Build();
    plan.indivisibleData.Build();
    // The partition copies first: the order tables give them slots by their count.
    model.partitionCopies.Rebuild();
    plan.ordersData.Rebuild();
    model.wareHousesData.Build();
    plan.drivers.ResetPlanningData(fleet.drivers.GetSize());
    BuildDayAvailability();

    // Genes share the threads' workspaces: each workspace is prepared once.
    std::vector<TEstructurasOptimizacion*> prepared;
    // Null workspaces and those of another type are skipped, because the cast yields null for
    // both.
    auto prepare = [&prepared](TEstructurasOptimizacion* workspace) {
        auto* tables = dynamic_cast<TEstructurasOptimizacionTrevantor*>(workspace);
        if (!tables || std::find(prepared.begin(), prepared.end(), workspace) != prepared.end())
            return;
        prepared.push_back(workspace);
        tables->Prepare();
    };
    for (TPoblacion* population : {GetCurrentPopulation(), GetNextPopulation(), GetBetters()}) {
        if (!population)
            continue;
        for (int i = 0; i < population->GetGeneSlots(); ++i)
            if (TGen* gene = population->GetGen(i))
                prepare(gene->GetWorkspace().get());
    }
    // A thread's workspace keeps no amounts of its own: its records come from the program-wide
    // tables at each evaluation.
    for (int thread = 0; thread < GetThreadCount(); ++thread) {
        // This may be a workspace already prepared through a gene, yet the clearing below still
        // applies to it.
        TEstructurasOptimizacion* workspace = GetThreadWorkspace(thread).get();
        prepare(workspace);
        if (auto* tables = dynamic_cast<TEstructurasOptimizacionTrevantor*>(workspace)) {
            // Clear leaves no records, so the Reset after it works on empty tables.
            // RestoreFromGlobal creates the records again when the workspace is next loaded.
            tables->ordersData.Clear();
            tables->ordersData.Reset(PlanningProblem().rules);
        }
    }
    // These genes come last, because a plan state loaded earlier would be wiped by the clearing of
    // the thread workspaces they may share.
    for (TGen* gene : {Incumbente("CTrevantorEngine::RebuildWorkingTables", false, false),
                       GetBestGene(), GetFirstGene()}) {
        if (!gene)
            continue;
        prepare(gene->GetWorkspace().get());
        if (auto* tables =
                dynamic_cast<TEstructurasOptimizacionTrevantor*>(gene->GetWorkspace().get()))
            tables->LoadPlanState(1);
    }
}
