#pragma once

#include "KLV/Utils.h"
#include "containers/SmartArray.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "optimiser/OptimiserRecords.h"
#include "optimiser/PlanningProblem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The running tables an evaluation keeps per relation group, per indivisible group and per order
// slot. Each exists once program-wide (in the plan state every evaluation starts from) and once
// in every workspace, which resets it or copies it from and to the program-wide one.

// Slots of a relation group's record: five-minute slots over three days.
inline constexpr int kRelationGroupSlots = 864;

// An order's amounts: its totals and, when every line is planned on its own, each line's.
struct COrderQuantity
{
    float quantity = 0;
    float volume = 0;
    float surface = 0;
    std::vector<float> lineQuantities;
    std::vector<float> lineVolumes;
    std::vector<float> lineSurfaces;
    std::vector<int32_t> lineProducts;

    // Totals of the order's lines; with lines planned separately, each line's values for the
    // given day (its per-day lists) are kept line by line.
    void Fill(const COrder& order, int unitIndex);

    bool operator==(const COrderQuantity&) const = default;
};

// The amounts of every order slot. Tables built from the same orders hold one copy, read-only,
// instead of one each (a workspace per thread and per gene multiplied it); a table that is
// written gets a copy of its own first.
class COrderQuantities
{
  public:
    std::size_t size() const { return m_table ? m_table->size() : 0; }
    bool empty() const { return size() == 0; }
    const COrderQuantity& operator[](std::size_t slot) const { return (*m_table)[slot]; }
    // slotCount slots, the orders' first; the table built last is taken where it is equal.
    void Build(const COrders& orders, int slotCount);
    void clear();
    // The slot's amounts from the order as it stands now; equal amounts cost no copy.
    void Refill(std::size_t slot, const COrder& order);
    bool SharesStorageWith(const COrderQuantities& other) const
    {
        return m_table && m_table == other.m_table;
    }

  private:
    std::shared_ptr<std::vector<COrderQuantity>> m_table;
    bool m_own = false; // copied for a write: no other table is given it
};

// The slot count of a record whose group holds an order of an indivisible group: the plan's
// days of five-minute slots.
int IndivisibleSlotCount(const TDecodeRules& rules);

// A relation group's record back to its start for the group headed by order (null: a record
// that heads no group); obliged is the count of members bound to the same trip.
template <class Group>
void ResetRelationGroup(Group& record, const COrder* order, int obliged, const TDecodeRules& rules);

// The order tables: one record per index up to the highest relation-group head, one amount
// per order slot (the orders, then two per partition copy), the minute of each partitioned
// order code (kUnsetTime none), and a mark per order whose relation group an evaluation
// already handled.
template <class Group> struct TOrdersData
{
    std::vector<Group> relationGroups;
    COrderQuantities quantities;
    // Indexed by the orders' partition code index.
    std::vector<int32_t> recordedMinutes;
    std::vector<uint8_t> relatedOrdersHandled;

    void Clear();
    // Sized and filled from the program-wide orders; records not reset.
    void Build();
    // Every record to its start, the marks cleared and the minutes unset.
    void Reset(const TDecodeRules& rules);
    // A step of the engine's build: sized, filled and reset by the parameters as they stand,
    // which the planning problem may not picture yet.
    void Rebuild();
};

// A workspace's order tables, copied to and from the program-wide ones.
struct COrdersData : TOrdersData<COrderData>
{
    // Every record, the marks and the minutes into the program-wide tables; records they lack
    // are created.
    void SaveToGlobal() const;
    // From the program-wide tables: the records of the listed relation groups only, the marks
    // and the minutes.
    void RestoreFromGlobal();
};

// Per indivisible-group index, the group number an evaluation gave it (0 none).
struct COrdersIndexIndivisible
{
    std::vector<int32_t> numbers;

    // Sized to the highest indivisible-group index + 1, all 0.
    void Build();
    bool operator==(const COrdersIndexIndivisible&) const = default;
};

// One record per indivisible group (group g's at g - 1).
struct COrdersIndivisibleData
{
    std::vector<COrderIndivisibleData> groups;

    void Build();
    // The four times unset and the counter 0 in every record.
    void Reset();
    bool operator==(const COrdersIndivisibleData&) const = default;
};

// The group, driver and split tables of a plan state: a workspace's (Group = COrderData) and
// the program-wide baseline's (Group = TPlanStateEntry) hold the same.
template <class OrdersTables> struct TPlanStateTables
{
    OrdersTables ordersData;
    COrdersIndexIndivisible indexIndivisible;
    COrdersIndivisibleData indivisibleData;
    CDriversData drivers;
    CSmartPtrArray<COrder> splitPieces;
};

// The program-wide list of the distinct relation-group heads, rebuilt from every order.
void InicializaRelacionadosEnElGen();
// Lists the order's relation-group head when it has one not yet listed.
void AddRelationGroup(int order);
