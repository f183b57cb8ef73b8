#pragma once

// Saturation indices: the minutes of each pair's working time the plan occupies at every loading
// centre and time slot, and the availability recalculated as if the deliveries loaded there could
// move into later slots where they still fit.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CFetch;
class TPlanSnapshot;

// A time slot of the day, minutes from midnight.
struct TSaturationSlot
{
    int start = 0;
    int end = 0;
};

// A stop as the computation reads it; times may be unset (kUnsetTime).
struct TSaturationStop
{
    int type = 0;
    int start = 0;
    int end = 0;
    int order = -1; // in the order list; -1 without one or for an order outside the list
    int code = -1;  // the location code as an index into the plan's codes; -1 none
};

struct TSaturationTrip
{
    int firstStop = 0;
    int stopCount = 0;
};

struct TSaturationPair
{
    int driver = -1; // the driver's identity; -1: no driver, the pair takes no part
    int driverStart = 0;
    int driverEnd = 0;
    int truckNode = -1;
    float speedRatio = 1.0f;
    int firstTrip = 0;
    int tripCount = 0;
    // What the records show of it.
    int flags = 0;
    std::string gpsId;
    std::string truckPlate;
    std::string trailerPlate;
};

// An order's customer: its node and its delivery window with the unset ends resolved.
struct TSaturationOrder
{
    int node = -1;
    int windowStart = 0;
    int windowEnd = 0;
};

struct TSaturationWarehouse
{
    int code = -1; // index into the plan's codes
    int node = -1;
    std::string codeText;
};

// Everything one computation reads, flat and index-based, copied from the plan and the model.
struct TSaturationPlan
{
    std::vector<TSaturationSlot> slots;
    std::vector<TSaturationWarehouse> warehouses;
    std::vector<TSaturationPair> pairs;
    std::vector<TSaturationTrip> trips;
    std::vector<TSaturationStop> stops;
    std::vector<TSaturationOrder> orders;
    // Pair row x warehouse: the warehouse-rejection table's answer.
    std::vector<std::uint8_t> rejected;

    bool IsRejected(int row, int warehouse) const
    {
        return rejected[static_cast<std::size_t>(row) * warehouses.size() +
                        static_cast<std::size_t>(warehouse)] != 0;
    }
};

// The slots of the saturation file's "Inicio" and "Fin" texts: items split at ",", an empty item
// 0, an item that is no number (or lies more than 60 days from the planning day) 0 with one
// trace; starts without an end are dropped with a trace.
std::vector<TSaturationSlot> ReadSaturationSlots(const std::string& starts,
                                                 const std::string& ends);

// The plan of the program-wide pairs, warehouses and orders, each pair's trips from the
// published plan's.
TSaturationPlan ReadSaturationPlan(std::vector<TSaturationSlot> slots,
                                   const TPlanSnapshot& published);

// The days from the planning day a plan is measured on: the scheduling period's, and every day
// the plan works on.
int SaturationPeriodDays(int planningPeriod, const TSaturationPlan& plan);

// Moves the slots and the drivers' working windows `days` days on: the same times of a later day
// of the period.
void MoveSaturationPlanByDays(TSaturationPlan& plan, int days);

// One computation of occupation (A), recalculated occupation (B) and availability (C) per pair,
// slot and warehouse. The working arrays are contiguous, pair x slot x warehouse, and allocated
// once per computation.
class CSaturationIndex
{
  public:
    void Compute(const TSaturationPlan& plan);

    int Occupation(int row, int slot, int warehouse) const
    {
        return m_cells[Cell(row, slot, warehouse)].a;
    }
    int RecalculatedOccupation(int row, int slot, int warehouse) const
    {
        return m_cells[Cell(row, slot, warehouse)].b;
    }
    int Availability(int row, int slot, int warehouse) const
    {
        return m_cells[Cell(row, slot, warehouse)].c;
    }
    // The availability plus the occupation the recalculation freed.
    int RecalculatedAvailability(int row, int slot, int warehouse) const;

  private:
    struct TCells
    {
        int a = 0;
        int b = 0;
        int c = 0;
    };
    // Where the pair was last in a slot: a minute and a node.
    struct TCursor
    {
        int time = 0;
        int node = -1;
    };
    struct TLeg
    {
        int leg = 0;
        int back = 0;
    };

    std::size_t Cell(int row, int slot, int warehouse) const
    {
        return (static_cast<std::size_t>(row) * m_slotCount + static_cast<std::size_t>(slot)) *
                   m_warehouseCount +
               static_cast<std::size_t>(warehouse);
    }
    void OccupySlots(int row);
    void OccupyWarehouse(int row, int slot, int warehouse);
    void SubtractAvailability(int row);
    // Moves the deliveries of slot `slot` loaded at `warehouse` into later slots where they fit;
    // leaves in m_accumulated the minutes of those that stay.
    void RecalculaOcupacionTramo(int row, int slot, int warehouse);
    void MoveOrStay(int row, int slot, int later, int warehouse, const TSaturationStop& stop,
                    int loadMinutes, bool& firstMove, bool& firstStay, int& movedBack,
                    int& stayBack);
    TLeg CalculaTiempoEntrega(const TSaturationStop& stop, const TSaturationPair& pair,
                              int loadMinutes, bool first, int slot, int warehouse) const;
    int FirstLoadCode(const TSaturationTrip& trip) const;

    const TSaturationPlan* m_plan = nullptr;
    std::size_t m_slotCount = 0;
    std::size_t m_warehouseCount = 0;
    std::vector<TCells> m_cells;
    std::vector<TCursor> m_cursors;
    std::vector<std::uint8_t> m_counted;
    std::vector<std::uint8_t> m_moved;
    int m_accumulated = 0;
};

// The three definitions a computation writes, opened for writing.
struct TSaturationTables
{
    CFetch* centre = nullptr;   // "IS_CENTRO_CARGA"
    CFetch* slot = nullptr;     // "IS_TRAMO_HORARIO"
    CFetch* resource = nullptr; // "IS_RECURSO"
};
struct TSaturationStamp
{
    std::string date;           // "IS_FECHA"
    std::string time;           // "IS_HORA"
    std::string schedulingDate; // "IS_SCHEDULING_DATE"
    std::string carrier;        // "IS_TRANSPORTISTA"
};
// Writes the three tables of a computation: per warehouse, slot and pair an "IS_RECURSO" record
// (pairs without a driver, with a state flag or rejected at the warehouse left out), per warehouse
// and slot an "IS_TRAMO_HORARIO" record with the slot's sums, per warehouse an "IS_CENTRO_CARGA"
// record with the warehouse's sums.
void WriteSaturationRecords(const TSaturationPlan& plan, const CSaturationIndex& index,
                            const TSaturationStamp& stamp, const TSaturationTables& tables);
