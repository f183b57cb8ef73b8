#pragma once

#include "platform/OleDate.h"
#include "routing/NodesCheck.h"
#include "routing/PlanLocations.h"

#include <cstdint>
#include <string>
#include <vector>

class CClasificacionNodos;
class IRunContext;
namespace trv {
class Progress;
}

// The plan's places as the node check and the matrix partition read them: the order list, the
// fleet's pairs, the warehouses and the rejections.
class CModelPlanLocations : public CPlanLocations
{
  public:
    // The loading warehouse copies handed out for the check to write into are the orders' own
    // until ShareOrderOrigins, or the end, shares them again where equal.
    CModelPlanLocations();
    ~CModelPlanLocations() override;
    CModelPlanLocations(const CModelPlanLocations&) = delete;
    CModelPlanLocations& operator=(const CModelPlanLocations&) = delete;
    void ShareOrderOrigins();

    int GetOrderCount() const override;
    std::string GetOrderCode(int order) const override;
    void GetOrderDeliveries(int order, std::vector<TLocationData*>& locations) override;
    TLocationData* GetOrderOrigin(int order) override;
    int GetPairCount() const override;
    TPairLocations GetPairLocations(int pair) override;
    uint32_t GetRejectionMask(int order, int pair) const override;
    int GetWarehouseCount() const override;
    TLocationData* GetWarehouseLocation(int warehouse) override;

  private:
    uint64_t m_stage;
};

// Every node index the node check gives (orders or their lines, their loading warehouses, the
// warehouses in warehouse planning, trucks, trailers and drivers) back to -1.
void ResetNodeIndexes();

// Whether only new or replaced nodes are measured: when the caller asks for changes and fewer
// than half of the nodes are new or replaced; otherwise everything is calculated again.
bool OnlyChangesToCalculate(bool askedForChanges, int newOrReplaced, int nodeCount);

// Whether the class's matrix must be calculated again. `onlyChanges` says on entry whether only
// new or replaced nodes would be measured; a truck of a vehicle type the matrix was not made for
// clears it (the whole matrix is needed).
bool HasToCalculateDistances(bool sameNodes, int classNumber, const trv::OleDate& date,
                             bool& onlyChanges);

// Appends the class's matrix and has the routing provider calculate it; the matrix is marked
// valid only when that succeeds.
bool CalculateClassMatrix(IRunContext& context, trv::Progress& progress,
                          const CClasificacionNodos& partition, int classNumber, bool onlyChanges);

// How NodesAndDistancesArray runs.
struct TNodesRunOptions
{
    // Asked by a run's preparation: a plan without any located place stops it.
    bool fromPrepare = false;
    // Every node index is given again and every matrix calculated again.
    bool onlyDistances = false;
    // Orders were appended: only the new nodes may be measured, and unlocated places are told
    // of rather than asked about.
    bool append = false;
    // Nothing is shown or mailed about unlocated places.
    bool quiet = false;
};

// The plan's node check through the run context's locator, routing provider and windows:
// `status` is CheckTodayNodes's answer (-2 cancelled, 0 refused, 2 something left to put right,
// 1 done); false when cancelled. Places whose node went stale lose it. A run's preparation, which
// starts the node list over, checks with the default options.
bool CheckNodesAndPartition(IRunContext& context, CModelPlanLocations& plan, int& status,
                            TNodeCheckResult& result, const TNodeCheckOptions& options = {});

// Nodes, partition and class matrices made ready for a run; false when the run cannot start on
// them. `nodesMissing` tells that some place has no coordinates.
bool NodesAndDistancesArray(IRunContext& context, bool& nodesMissing,
                            const TNodesRunOptions& options = {});
// NodesAndDistancesArray for the document's commands, with its timers paused; then the travel
// times' adjustment switched on or off from the parameters.
bool PrepareNodesAndDistances(IRunContext& context, bool onlyDistances);

// Frees the class matrices and deletes their cache files of the per-process folder.
void ReleaseDistanceMatrices();
