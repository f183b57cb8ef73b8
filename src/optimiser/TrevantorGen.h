#pragma once

#include "KLV/Gen.h"
#include "optimiser/CostTotals.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"

#include <memory>

class COrder;
class CTruckTrips;

// The planning gene. An item below the pair count L names a pair row (a vehicle separator);
// an item from L on names order item - L, an index from the order count N on naming a split
// piece of the workspace. Evaluate decodes the items into vehicles and trips in the gene's
// workspace and weighs the totals into the cost.
class CTrevantorGen : public TGen
{
  public:
    // A gene with a workspace of its own, outside any engine.
    CTrevantorGen();
    // A gene of engine: a new workspace when given one, else the engine's first thread's.
    CTrevantorGen(IGenEngine* engine, int length,
                  std::shared_ptr<TEstructurasOptimizacion> workspace);

    std::shared_ptr<TEstructurasOptimizacion> NuevaEstructura() override;
    // Mode 0 is the detail evaluation that leaves trips, stops and the unassigned list for the
    // views; any other mode only costs.
    float Evaluate(int mode) override;

    // ---- Decoding steps ---------------------------------------------------------------------
    void ProcessVehicleBlock();
    // The driver of trips takes (or resumes) the vehicle of pair row vehicle.
    void StartVehicle(CTruckTrips& trips, int homeRow, int vehicle, int order, int count);
    void HandleLooseOrder(int item, int vehicle);
    void ServeOnDefaultPair(int order, int vehicle);
    // 1 when the order is left unserved here.
    int DeferRelatedOrder(int order);
    // Serves the order on vehicle; 1 when it opened a new trip. A served order is one leg from
    // the vehicle's node and a stop there.
    int ServeOrder(int order, int homeRow, CTruckTrips& trips, int& vehicle, int force,
                   int newTrip);
    // Closes the open trip with its return leg to the base.
    void CloseTrip(CTruckTrips& trips, int homeRow, int vehicle, int final, int noRules,
                   int updateTruck, int toEndBase);
    void CloseAllVehicles();
    // Resets the workspace's plan state and, with store, makes it the program-wide baseline.
    void PrepareBaseline(bool store);
    // What a detail evaluation leaves for the views once decoded.
    void FinishPlanState();
    // The workspace's totals weighed into grossCost and bonus; the cost.
    float ComputeCost();

    TEstructurasOptimizacionTrevantor& Workspace() const;

    int evaluated = 0;
    int position = 0;
    float grossCost = 0;
    float bonus = 0;
    int evaluationMode = 1;

  private:
    // The order an item names (an order of the list or a split piece); null for none.
    const COrder* OrderOfItem(int item) const;
    int HomeRowOf(int pairRow) const;
    void Travel(CTruckTrips& trips, int vehicle, int toNode);
};

// The program-wide order list: the items' first N orders.
int OptimiserOrderCount();
