#pragma once

#include "containers/SmartArray.h"
#include "model/HeldApart.h"
#include "model/OrderLine.h"
#include "model/Tanks.h"

#include <vector>

class CTrailer;
class CTruckTrips;
class TEstructurasOptimizacionTrevantor;

// The product-group values (IF values) one compartment holds.
using TGroupState = std::vector<int>;

// The evaluation's state of one trailer of the fleet: what each compartment holds and which
// product groups it carries from trip to trip. One per trailer in each workspace, so loadings
// on several threads never share it.
class CTrailerGen
{
  public:
    CTrailerGen() = default;
    CTrailerGen(const CTrailerGen&) = delete;
    CTrailerGen& operator=(const CTrailerGen&) = delete;

    // Binds the trailer and sizes every per-compartment list; initial group states and fixed
    // flags come from the trailer's tanks.
    void Init(const CTrailer& trailer);
    // The current states and loads become the starting point Restore goes back to. A detail
    // evaluation (detail true) also keeps the compartments' lines without group tracking.
    void Save(bool detail);
    void Restore(bool detail);
    // The groups the trailer's hoses start from: Restore keeps them until a Save.
    void InitUnloadedGroups(const CTrailer& trailer);
    // Every state and load of another workspace's state of the same trailer.
    void CopyStateFrom(const CTrailerGen& from);

    int GetTankCount() const { return static_cast<int>(working.size()); }
    // Makes the compartments' line lists, once, for a loading that records lines.
    void MakeTankLoads();
    bool HasTankLoads() const { return current.GetSize() > 0; }

    // Written only by InitUnloadedGroups, Save, Restore and CopyStateFrom: Restore relies on it.
    CInfoGruposProductosDescargados unloadedGroups;
    const CTrailer* attachedTrailer = nullptr; // a towed trailer coupled for the current vehicle
    std::vector<TGroupState> committed;        // after the last successful loading
    // One per compartment once a detail or group-tracking loading ran, else none: every
    // compartment then holds nothing. Each workspace keeps a state per fleet trailer and most
    // never record lines.
    CSmartPtrArray<CProductsInTank> current;
    CSmartPtrArray<CProductsInTank> saved;
    const CTrailer* trailer = nullptr;
    std::vector<TGroupState> working; // while a loading runs
    std::vector<int> fixed;           // non-zero: the state never changes
    std::vector<TGroupState> initial; // what each compartment starts a loading with
    std::vector<int> used;            // given a line in the current loading
    std::vector<int> leadTried;       // per line on board: already tried in the lead compartment
    float leadLoadLimit = 0;
    float largestBoundedCapacity = 0;

  private:
    // What Save keeps for Restore. The states matter only with trip-incompatibility tables.
    struct TSavedStart
    {
        std::vector<TGroupState> committed;
        std::vector<TGroupState> working;
        CInfoGruposProductosDescargados unloadedGroups;
    };
    // Per workspace rather than on the shared trailer: each workspace restores its own starting
    // point. Held apart: few runs ever save, and each workspace has a state per fleet trailer.
    CKeptApart<TSavedStart> m_saved;
    // unloadedGroups are the starting ones (initialised or saved): Restore need not copy them.
    bool m_unloadedGroupsSaved = false;
    bool m_hasSaved = false; // the saved states are the last Save's with tables
};

// Loading results: the lines do not fit, fit, or fit only without the lead-compartment
// preference. Callers treat every non-zero result as success.
enum TankLoadResult : int
{
    TANKS_NO_FIT = 0,
    TANKS_FIT = 1,
    TANKS_FIT_WITHOUT_LEAD = 3,
};

// How one loading runs. A detail loading records each compartment's lines and volumes, a trial
// one touches the compartments only when product groups are tracked. With
// onlyOneProductOverload ("OnlyOneProductOverload") a single product may take the whole
// trailer, whatever its volume.
struct TTankLoadOptions
{
    bool detail = false;
    bool onlyOneProductOverload = false;
};

// Distributes the lines on board over the trailer's compartments. reducePercent is the loading
// warehouse's capacity reduction. excess is the volume that had to go above nominal capacities,
// freeCapacity the overloaded capacity left unused.
int LoadOrderInTanks(CTrailerGen& state, float reducePercent, CTruckOrderLines& lines,
                     TTankLoadOptions options, float& excess, float& freeCapacity);
// Empties the group states of the compartments whose state is not fixed (IF_THEN_USE 1).
void ClearUnfixedTankLoads(CTrailerGen& state);

// Platform transporters: whether the lines fit the lower platform with the given number of
// sweeper passes.
bool FitsOnPlatforms(const CTrailerGen& state, float totalQuantity, CTruckOrderLines& lines,
                     int passes);
// 1 when the lines fit with the given passes, 2 with one pass more (the upper level), else 0.
int FitsOnPlatformLevels(const CTrailerGen& state, float totalQuantity, CTruckOrderLines& lines,
                         int passes);

// The current trip's delivered and collected quantity (first) and volume (second).
struct TTripLoadTotals
{
    float delivered[2] = {0, 0};
    float collected[2] = {0, 0};
};

// Charges an overload into the workspace's extra penalties and, in a detail evaluation, copies
// every compartment's load into the vehicle's current trip. The charge.
float ChargeOverloadAndCopyTanks(TEstructurasOptimizacionTrevantor& workspace,
                                 const CTrailerGen& state, float excess,
                                 const TTripLoadTotals& trip, CTruckTrips* detailTrips);

// The workspace's trailer states: one per fleet trailer, initialised from it (Build), emptied
// (Clear), and saved as or restored from the starting point of every evaluation.
void BuildTrailerGens(TEstructurasOptimizacionTrevantor& workspace);
void ClearTrailerGens(TEstructurasOptimizacionTrevantor& workspace);
void SaveAllTrailerGens(TEstructurasOptimizacionTrevantor& workspace, bool detail);
void RestoreAllTrailerGens(TEstructurasOptimizacionTrevantor& workspace, bool detail);
