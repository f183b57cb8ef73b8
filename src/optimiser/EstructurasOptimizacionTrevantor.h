#pragma once

#include "KLV/GenEngineInterface.h"
#include "containers/LinkedIndexList.h"
#include "containers/SmartArray.h"
#include "model/Orders.h"
#include "model/StopPoint.h"
#include "model/TruckTrips.h"
#include "model/WareHousesData.h"
#include "optimiser/CostTotals.h"
#include "optimiser/DayAvailability.h"
#include "optimiser/DriverSlots.h"
#include "optimiser/OptimiserRecords.h"
#include "optimiser/RepairPass.h"
#include "optimiser/TankLoading.h"
#include "optimiser/TripAdmission.h"
#include "optimiser/VehicleRun.h"
#include "optimiser/WorkingTables.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

struct COptimiserPlanState;

// The evaluation workspace of the planning problem: a private copy of every piece of plan
// state a decoding changes, so that genes are evaluated at once on several threads while the
// program-wide fleet and orders are only read. One thread uses it at a time.
class TEstructurasOptimizacionTrevantor : public TEstructurasOptimizacion,
                                          public CAdditionalOrders,
                                          public TPlanStateTables<COrdersData>
{
  public:
    TEstructurasOptimizacionTrevantor();

    // Sizes every table to the current fleet and orders and empties it.
    void Prepare();
    // Empties every table, keeping the sizes.
    // Whether the tables sized by the orders' indexes hold the order's: a pass that derives the
    // orders one by one may give it a higher one than they were made for.
    bool CoversOrder(const COrder& order) const;
    // The order's amounts as it stands now.
    void RefreshOrderQuantities(const COrder& order);
    void Reset();
    // Copies the program-wide plan state in at the start of an evaluation. A detail evaluation
    // (mode 0) also starts every pair's trips over from its depot stop.
    void LoadPlanState(int mode);
    // What Reset then LoadPlanState(1) make of a workspace where since the last of them only the
    // pairs at rows (a lone vehicle's measurement of order) changed anything: their trips and
    // trucks alone are made again, not every pair's. False, nothing done, for an order of a
    // relation group or while the plan has some, whose records are the whole reset's.
    bool ResetPairs(std::span<const int> rows, const COrder& order);
    // LoadPlanState(1) for the vehicles of the pairs at rows alone, where nothing else a
    // cost-only decoding of them reads differs from the plan state; false, nothing loaded, where
    // the whole load is needed. A vehicle decoded alone so costs no load of the whole fleet.
    bool LoadPlanStateOf(std::span<const int> rows);
    // Every pair row, 0 .. the pair count - 1.
    std::span<const int> AllRows();
    // Copies the workspace into the program-wide plan state (the baseline preparation only).
    void StorePlanState() const;
    // Takes over where a cost-only decoding in from stands (both workspaces of the same plan),
    // so that a trial goes on from there instead of decoding its start again. The trips and
    // stops only a detail evaluation keeps are not copied. Refused (false, nothing copied)
    // while from holds split pieces, which load states and vehicle days point into, or
    // warehouse stocks.
    bool CopyDecodingState(const TEstructurasOptimizacionTrevantor& from);

    // The split pieces made during the evaluation, as trips and stops address them.
    int GetCount() const override { return splitPieces.GetSize(); }
    COrder* Get(int position) const override;

    // The decoding's vehicle of the driver whose home pair is at row.
    CTruckTrips& Trips(int row) const { return *trips.GetPairPlan(row); }
    // The state of the truck of the pair at row; null for no pair (-1) or a pair without a truck.
    CTruckGen* TruckStateOf(int row)
    {
        if (row < 0 || row >= static_cast<int>(pairTrucks.size()))
            return nullptr;
        const int truck = pairTrucks[static_cast<std::size_t>(row)];
        return truck < 0 ? nullptr : &trucks[static_cast<std::size_t>(truck)];
    }

    CWorkspaceTrips trips;
    TCostTotals costTotals;
    std::vector<CTruckGen> trucks;
    CWareHousesData wareHouses;
    // With stocks controlled where orders load at the listed warehouses (loading problem 3):
    // each warehouse's remaining stock by product, as the warehouse choice reads it; empty
    // otherwise. Filled from the warehouses' entries with their capacities.
    CRemainingQuantities warehouseStocks;
    // Takes the order's lines from the stock of the listed warehouse at index, in the table
    // and in the warehouse's entry.
    void TakeStock(const COrder& order, int warehouse);
    // Per pair row: the truck's position in the fleet (-1 none), resolved once by Prepare.
    std::vector<int> pairTrucks;
    // Per pair row: the towed trailer's pair row behind the vehicle in this trip; -1 none.
    std::vector<int> towedTrailerRows;
    // One loading state per trailer of the fleet, by the trailer's position.
    CSmartPtrArray<CTrailerGen> trailerGens;
    // The loading state of a fleet trailer; null for one outside the fleet.
    CTrailerGen* TrailerStateOf(const CTrailer* trailer);
    // Every trailer state's unloaded groups equal its saved ones, as a restore leaves them: a
    // cost-only restore without group tables has nothing to do. Cleared wherever they may differ.
    bool trailerGroupsSaved = false;
    // Per home pair row: the vehicle's day, its trip's admission record and its crew.
    std::vector<TVehicleRun> vehicleRuns;
    // Per home pair row, specialCodeCount counters: orders served of each special code.
    std::vector<int32_t> specialCodeCounts;
    // Per pair row: the vehicle carries a load put on board in real time (non-zero).
    std::vector<int32_t> realTimeMarks;
    std::size_t specialCodeCount = 0;
    // With sweepers: the drivers a sweeper may take as crew, by driver index.
    std::vector<int32_t> crewCandidates;
    // The run of the vehicle of trips, grown to its row when needed. Always inlined: every step
    // of a served order asks for it, and the call cost more than the look-up.
    [[gnu::always_inline]] TVehicleRun& RunOf(const CTruckTrips& trips)
    {
        const auto row = static_cast<std::size_t>(std::max(trips.loadState.pairRow, 0));
        if (row >= vehicleRuns.size()) [[unlikely]]
            return GrowVehicleRuns(row);
        return vehicleRuns[row];
    }
    // Out of line, so that RunOf's usual path stays small enough to inline.
    [[gnu::cold, gnu::noinline]] TVehicleRun& GrowVehicleRuns(std::size_t row);
    // The matrices as this workspace's decodings read them (CDecodingLegs).
    TLegView legView;
    // Per line incompatibility group: its place in the orders' incompatibility table, -1 none.
    std::vector<int32_t> productGroupColumns;
    // The repair's scratch: the sequence as a list of positions, the shift mark of every truck,
    // the distinct drivers of the blocks and the pass's tables.
    CLinkedIndexList positions;
    std::vector<int32_t> truckShiftMarks;
    std::vector<int> distinctDrivers;
    TRepairTables repair;
    // The run's places per day, booked by this evaluation's vehicles.
    TDayAvailability dayAvailability;
    // What vehicles' delayed departures cost in waiting penalties, this evaluation.
    float waitingPenalty = 0;

  private:
    void RestartDetailTrips();
    void FillWarehouseStocks();
    // LoadPlanState's parts: the trucks and the cost totals, the own state of the pairs of
    // rows (valid rows), the rest.
    void LoadTrucksAndTotals();
    void LoadPairStates(std::span<const int> rows);
    // The indivisible groups' tables as the plan state holds them, where the plan has groups.
    void RestoreIndivisibles(const COptimiserPlanState& plan);
    void LoadSharedState(int mode);
    // The fleet's position of the trailer at Prepare; -1 when it was not there or has moved since.
    int PreparedTrailerPosition(const CTrailer* trailer) const;
    std::vector<int> m_allRows;
    // The fleet's trailers at Prepare with their positions, by address: every capacity check
    // asks for a trailer's state, and a walk of the fleet per check grew with the fleet.
    std::vector<std::pair<const CTrailer*, int>> m_trailerPositions;
};
