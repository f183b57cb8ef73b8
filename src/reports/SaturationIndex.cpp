// The saturation computation: occupation, recalculation and availability, in memory.

#include "reports/SaturationIndex.h"

#include "KLV/Utils.h"
#include "model/StopPoint.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TravelMinutes.h"

#include <algorithm>
#include <cstdint>

namespace {

bool IsSetMinute(int minute)
{
    return minute != kUnsetTime;
}

// Overlap of [a, b] and [c, d] when positive, else 0; in 64 bits, as unset ends are extremes.
int OverlapMinutes(int a, int b, int c, int d)
{
    // Widening the first operand makes the whole subtraction 64-bit. [600, 720] with [660, 780]
    // gives 720 - 660 = 60; disjoint intervals come out negative and end as 0.
    const std::int64_t overlap = std::int64_t{std::min(b, d)} - std::max(a, c);
    return overlap > 0 ? static_cast<int>(std::min<std::int64_t>(overlap, INT32_MAX)) : 0;
}

// Touching ends count here, unlike in OverlapMinutes: [480, 600] and [600, 720] meet although they
// share 0 minutes.
bool IntervalsMeet(int a, int b, int c, int d)
{
    return std::max(a, c) <= std::min(b, d);
}

// A stop's own minutes; 0 when either end is unset.
int StopMinutes(const TSaturationStop& stop)
{
    return IsSetMinute(stop.start) && IsSetMinute(stop.end) ? stop.end - stop.start : 0;
}

// Travel minutes of the run's rules; 0 from or to no node.
int SaturationTravel(int fromNode, int toNode, int departureMinute, float speedRatio)
{
    // A missing node makes the journey cost nothing instead of reaching the travel lookup with a
    // negative index.
    if (fromNode < 0 || toNode < 0)
        return 0;
    return GetTravelMinutes(PlanningProblem().rules, fromNode, toNode, departureMinute, speedRatio)
        .minutes;
}

} // namespace

// Only a recalculation below the occupation adds time: a = 300, b = 240, c = 480 gives 540, while
// b = 350 leaves 480.
int CSaturationIndex::RecalculatedAvailability(int row, int slot, int warehouse) const
{
    const TCells& cells = m_cells[Cell(row, slot, warehouse)];
    return cells.c + std::max(cells.a - cells.b, 0);
}

void CSaturationIndex::Compute(const TSaturationPlan& plan)
{
    // The pointer is read only while Compute runs; the accessors need just the cells and the two
    // counts, so results stay readable after the plan is gone.
    m_plan = &plan;
    m_slotCount = plan.slots.size();
    m_warehouseCount = plan.warehouses.size();
    // Rows of pairs without a driver are skipped by both passes below and keep these zeros.
    m_cells.assign(plan.pairs.size() * m_slotCount * m_warehouseCount, TCells{});
    m_cursors.assign(m_slotCount, TCursor{});
    m_counted.assign(m_warehouseCount, 0);
    // One flag per order for the whole computation, not per pair: a delivery moved once is never
    // moved or counted again in a later recalculation.
    m_moved.assign(plan.orders.size(), 0);
    const int pairCount = static_cast<int>(plan.pairs.size());
    for (int row = 0; row < pairCount; ++row)
        if (plan.pairs[static_cast<std::size_t>(row)].driver >= 0)
            OccupySlots(row);
    // Needs a second pass: OccupySlots overwrites a row's availability, so a deduction made on
    // another pair's row before that row was occupied would be lost.
    for (int row = 0; row < pairCount; ++row)
        if (plan.pairs[static_cast<std::size_t>(row)].driver >= 0)
            SubtractAvailability(row);
    // Time a pair worked in a slot was time it had, whatever its window says: an index is the
    // share of the available time the plan occupies.
    for (TCells& cells : m_cells)
        cells.c = std::max(cells.c, cells.a);
}

// Later slots first: a slot's recalculation moves deliveries into the cursors of later ones.
void CSaturationIndex::OccupySlots(int row)
{
    const TSaturationPair& pair = m_plan->pairs[static_cast<std::size_t>(row)];
    const int slotCount = static_cast<int>(m_slotCount);
    const int warehouseCount = static_cast<int>(m_warehouseCount);
    for (int slot = slotCount - 1; slot >= 0; --slot) {
        const TSaturationSlot& bounds = m_plan->slots[static_cast<std::size_t>(slot)];
        // Cursors are per slot, not per pair, so the previous row's position must go. This happens
        // before any earlier slot of this row pushes deliveries into it.
        m_cursors[static_cast<std::size_t>(slot)] = TCursor{};
        // Every warehouse starts with the full shared time: a driver working 480 to 1080 has 240
        // minutes in a slot from 600 to 840.
        const int start =
            OverlapMinutes(pair.driverStart, pair.driverEnd, bounds.start, bounds.end);
        // All warehouses are occupied before any is recalculated, since they share the slot's
        // cursor and the recalculation departs from where it ends up.
        for (int warehouse = 0; warehouse < warehouseCount; ++warehouse) {
            TCells& cells = m_cells[Cell(row, slot, warehouse)];
            cells = TCells{0, 0, start};
            m_counted[static_cast<std::size_t>(warehouse)] = 0;
            OccupyWarehouse(row, slot, warehouse);
        }
        // Stays 0 when nothing is recalculated, as in the last slot; the cursor then keeps the
        // minute OccupyWarehouse gave it.
        m_accumulated = 0;
        for (int warehouse = 0; warehouse < warehouseCount; ++warehouse)
            if (m_counted[static_cast<std::size_t>(warehouse)])
                RecalculaOcupacionTramo(row, slot, warehouse);
        // The slot's cursor is put back to the end of the work that stayed, so earlier slots can
        // append there. With the slot at 600, the driver at 480 and 90 minutes kept, it becomes
        // 690, never past the slot's end.
        if (m_accumulated > 0)
            m_cursors[static_cast<std::size_t>(slot)].time =
                std::min(std::max(bounds.start, pair.driverStart) + m_accumulated, bounds.end);
    }
    for (int slot = 0; slot < slotCount; ++slot)
        for (int warehouse = 0; warehouse < warehouseCount; ++warehouse) {
            TCells& cells = m_cells[Cell(row, slot, warehouse)];
            // A zero is replaced by the occupation, so RecalculatedAvailability adds nothing for
            // it. It has to wait until all slots are done, because earlier slots still add to the
            // b of later ones.
            if (cells.b == 0)
                cells.b = cells.a;
        }
}

// Gives -1 for a trip without a Load, the same value as a Load without a code; callers must rule
// out -1 before comparing.
int CSaturationIndex::FirstLoadCode(const TSaturationTrip& trip) const
{
    for (int i = 0; i < trip.stopCount; ++i) {
        const TSaturationStop& stop = m_plan->stops[static_cast<std::size_t>(trip.firstStop + i)];
        if (stop.type == STOP_LOAD)
            return stop.code;
    }
    return -1;
}

// The trips whose first Load is at the warehouse: their time in the slot, and where the pair
// was last within it.
void CSaturationIndex::OccupyWarehouse(int row, int slot, int warehouse)
{
    const TSaturationPair& pair = m_plan->pairs[static_cast<std::size_t>(row)];
    const TSaturationSlot& bounds = m_plan->slots[static_cast<std::size_t>(slot)];
    const int code = m_plan->warehouses[static_cast<std::size_t>(warehouse)].code;
    TCells& cells = m_cells[Cell(row, slot, warehouse)];
    TCursor& cursor = m_cursors[static_cast<std::size_t>(slot)];
    std::uint8_t& counted = m_counted[static_cast<std::size_t>(warehouse)];
    for (int t = 0; t < pair.tripCount; ++t) {
        const TSaturationTrip& trip = m_plan->trips[static_cast<std::size_t>(pair.firstTrip + t)];
        // Without the test on code, a warehouse with code -1 would match every trip that has no
        // Load.
        if (trip.stopCount == 0 || code < 0 || FirstLoadCode(trip) != code)
            continue;
        counted = 1;
        const TSaturationStop* stops = &m_plan->stops[static_cast<std::size_t>(trip.firstStop)];
        // The trip's own work: the wait until the next trip (a night, often) occupies nothing.
        const int tripStart = stops[0].start;
        const int tripEnd = stops[trip.stopCount - 1].end;
        cells.a += OverlapMinutes(tripStart, tripEnd, bounds.start, bounds.end);
        // A trip that only touches the slot adds no minutes but still sets the time. Each matching
        // trip overwrites it, so the last one that meets the slot decides.
        if (IntervalsMeet(tripStart, tripEnd, bounds.start, bounds.end))
            cursor.time = std::min(tripEnd, bounds.end);
        const TSaturationStop* last = nullptr;
        for (int i = 0; i < trip.stopCount; ++i) {
            if (stops[i].order < 0)
                continue;
            // Ends the search at the first order stop starting at or after the cursor, which
            // relies on the stops being in time order.
            if (stops[i].start >= cursor.time)
                break;
            last = &stops[i];
        }
        // The last order stop begun must also reach into the slot; otherwise the node is left
        // alone and the warehouse is unmarked for recalculation. Each matching trip sets the mark
        // anew.
        if (last != nullptr && last->end > bounds.start)
            cursor.node = m_plan->orders[static_cast<std::size_t>(last->order)].node;
        else
            counted = 0;
    }
}

void CSaturationIndex::RecalculaOcupacionTramo(int row, int slot, int warehouse)
{
    const int slotCount = static_cast<int>(m_slotCount);
    // The last slot has no later one to move into.
    if (slot >= slotCount - 1)
        return;
    const TSaturationPair& pair = m_plan->pairs[static_cast<std::size_t>(row)];
    const int code = m_plan->warehouses[static_cast<std::size_t>(warehouse)].code;
    TCursor& cursor = m_cursors[static_cast<std::size_t>(slot)];
    // MoveOrStay shifts the cursor's node with every delivery that stays, so it is kept here and
    // restored for each later slot tried.
    const int startNode = cursor.node;
    for (int later = slot + 1; later < slotCount; ++later) {
        TCursor& target = m_cursors[static_cast<std::size_t>(later)];
        // Time 0 marks a slot where the pair has no position yet; moved deliveries then begin at
        // the slot's start.
        if (target.time == 0)
            target.time = m_plan->slots[static_cast<std::size_t>(later)].start;
        const int startTime = target.time;
        // Each pass recounts from zero the deliveries not yet moved. After the final pass, b and
        // m_accumulated therefore hold just those that fitted in no later slot, counted once.
        m_cells[Cell(row, slot, warehouse)].b = 0;
        m_accumulated = 0;
        cursor.node = startNode;
        // Deliveries that stay form a single round across all trips, with one loading; firstMove
        // below restarts with each trip, so each trip's first moved delivery pays for loading
        // again.
        bool firstStay = true;
        int movedBack = 0;
        int stayBack = 0;
        for (int t = 0; t < pair.tripCount; ++t) {
            const TSaturationTrip& trip =
                m_plan->trips[static_cast<std::size_t>(pair.firstTrip + t)];
            bool firstMove = true;
            int loadMinutes = 0;
            bool atWarehouse = false;
            for (int i = 0; i < trip.stopCount; ++i) {
                const TSaturationStop& stop =
                    m_plan->stops[static_cast<std::size_t>(trip.firstStop + i)];
                if (stop.type == STOP_LOAD) {
                    // The most recent Load governs the deliveries after it, so a trip that loads
                    // at two warehouses has its deliveries split between them.
                    loadMinutes = StopMinutes(stop);
                    atWarehouse = code >= 0 && stop.code == code;
                } else if (stop.type == STOP_DELIVERY && atWarehouse) {
                    MoveOrStay(row, slot, later, warehouse, stop, loadMinutes, firstMove, firstStay,
                               movedBack, stayBack);
                }
            }
        }
        // The return to the warehouse is added once, from the last delivery that stayed.
        if (!firstStay) {
            m_accumulated += stayBack;
            m_cells[Cell(row, slot, warehouse)].b += stayBack;
        }
        // The later slot is charged with the growth of its cursor, including one return: from 600,
        // a delivery of 70 minutes and 30 back reach 700 and add 100 to b.
        target.time += movedBack;
        m_cells[Cell(row, later, warehouse)].b += target.time - startTime;
    }
}

// One delivery of slot `slot`: into slot `later` when its window meets that slot and it fits
// before the slot's end and the driver's; else it stays and counts in the slot.
void CSaturationIndex::MoveOrStay(int row, int slot, int later, int warehouse,
                                  const TSaturationStop& stop, int loadMinutes, bool& firstMove,
                                  bool& firstStay, int& movedBack, int& stayBack)
{
    if (stop.order < 0 || m_moved[static_cast<std::size_t>(stop.order)])
        return;
    const TSaturationSlot& bounds = m_plan->slots[static_cast<std::size_t>(slot)];
    // An unset end counts as open on that side. A stop ending exactly at the slot's start is
    // outside, while one crossing a boundary belongs to both slots.
    const bool inSlot = (!IsSetMinute(stop.end) || stop.end > bounds.start) &&
                        (!IsSetMinute(stop.start) || stop.start < bounds.end);
    if (!inSlot)
        return;
    const TSaturationPair& pair = m_plan->pairs[static_cast<std::size_t>(row)];
    const TSaturationOrder& order = m_plan->orders[static_cast<std::size_t>(stop.order)];
    const TSaturationSlot& laterBounds = m_plan->slots[static_cast<std::size_t>(later)];
    TCursor& target = m_cursors[static_cast<std::size_t>(later)];
    if (order.windowEnd > laterBounds.start && order.windowStart < laterBounds.end) {
        const TLeg leg = CalculaTiempoEntrega(stop, pair, loadMinutes, firstMove, later, warehouse);
        const std::int64_t reach = std::int64_t{target.time} + leg.leg + leg.back;
        // The return must fit too. From 660, with 45 minutes for the delivery and 30 back, the
        // pair is done at 735: fine for a slot ending at 840, but not for a driver finishing at
        // 720.
        if (reach <= std::min(laterBounds.end, pair.driverEnd)) {
            // Overwritten, not summed: only the last moved delivery is followed by a return. The
            // cursor advances without it, so the next delivery leaves from this customer.
            movedBack = leg.back;
            target.time += leg.leg;
            target.node = order.node;
            m_moved[static_cast<std::size_t>(stop.order)] = 1;
            firstMove = false;
            return;
        }
    }
    // Priced from the slot's own cursor, whose node follows the deliveries that stay while its
    // time stands still during the recalculation.
    const TLeg leg = CalculaTiempoEntrega(stop, pair, loadMinutes, firstStay, slot, warehouse);
    m_accumulated += leg.leg;
    m_cells[Cell(row, slot, warehouse)].b += leg.leg;
    stayBack = leg.back;
    m_cursors[static_cast<std::size_t>(slot)].node = order.node;
    firstStay = false;
}

CSaturationIndex::TLeg CSaturationIndex::CalculaTiempoEntrega(const TSaturationStop& stop,
                                                              const TSaturationPair& pair,
                                                              int loadMinutes, bool first, int slot,
                                                              int warehouse) const
{
    const TCursor& cursor = m_cursors[static_cast<std::size_t>(slot)];
    const int departure = cursor.time;
    const int warehouseNode = m_plan->warehouses[static_cast<std::size_t>(warehouse)].node;
    const int customerNode = m_plan->orders[static_cast<std::size_t>(stop.order)].node;
    const int service = StopMinutes(stop);
    TLeg leg;
    // The first delivery of a round carries the loading and the trip out: 30 loading, 40 travel
    // and 15 service make 85. The next, 10 minutes away with 15 of service, costs 25.
    if (first)
        leg.leg = loadMinutes +
                  SaturationTravel(warehouseNode, customerNode, departure, pair.speedRatio) +
                  service;
    else
        leg.leg = SaturationTravel(cursor.node, customerNode, departure, pair.speedRatio) + service;
    // Uses the same departure minute as the way out, not the arrival at the customer.
    leg.back = SaturationTravel(customerNode, warehouseNode, departure, pair.speedRatio);
    return leg;
}

// The journeys to the centres the pair does not serve in a slot, and everything the other pairs
// of the same driver do in it: the pair's own work is its occupation, not less availability.
void CSaturationIndex::SubtractAvailability(int row)
{
    const TSaturationPair& pair = m_plan->pairs[static_cast<std::size_t>(row)];
    const int pairCount = static_cast<int>(m_plan->pairs.size());
    const int slotCount = static_cast<int>(m_slotCount);
    const int warehouseCount = static_cast<int>(m_warehouseCount);
    for (int slot = 0; slot < slotCount; ++slot) {
        // The pair's occupation over all warehouses with a node in this slot; it stays 0 without a
        // truck node, and the driver's other pairs then lose nothing.
        int total = 0;
        if (pair.truckNode >= 0)
            for (int warehouse = 0; warehouse < warehouseCount; ++warehouse) {
                const int node = m_plan->warehouses[static_cast<std::size_t>(warehouse)].node;
                if (node < 0)
                    continue;
                TCells& cells = m_cells[Cell(row, slot, warehouse)];
                total += cells.a;
                // An unserved centre costs a round trip from the truck's base. This may drive the
                // value below zero; Compute's last loop lifts it to at least the occupation.
                if (cells.a == 0)
                    cells.c -= 2 * GetMatrixLeg(pair.truckNode, node).minutes;
            }
        for (int other = 0; other < pairCount; ++other) {
            if (other == row ||
                m_plan->pairs[static_cast<std::size_t>(other)].driver != pair.driver)
                continue;
            for (int warehouse = 0; warehouse < warehouseCount; ++warehouse) {
                int& availability = m_cells[Cell(other, slot, warehouse)].c;
                // Taken from every warehouse of the other pair, as the driver is busy whichever
                // centre is considered: 480 available less 300 worked leaves 180, and never below
                // 0.
                availability = std::max(availability - total, 0);
            }
        }
    }
}
