#pragma once

#include "model/Rejections.h"
#include "optimiser/TrevantorGen.h"

#include <memory>

// The rejections' planning gene: whether an order could ever fit a trailer's compartments is
// asked of the evaluation's own loading, in trial mode, on a gene and workspace of its own.
class COptimiserRejectionGene : public CRejectionGene
{
  public:
    COptimiserRejectionGene();

    // The workspace prepared again from the program-wide orders, pairs, vehicles and
    // warehouses, so its trailer states match the fleet.
    void ResetInitialData() override;
    void ClearUnfixedTankLoads(const CTrailer& trailer) override;
    void LoadOrderLinesIntoTanks(const CTrailer& trailer, CTruckOrderLines& onBoard,
                                 const COrderLines& lines, bool mixBulk) override;
    void LoadVehicleLinesIntoTanks(const CTrailer& trailer, CTruckOrderLines& onBoard,
                                   bool mixBulk) override;
    bool LoadOrderInTanks(const CTrailer& trailer, const CTruckOrderLines& onBoard) override;

    CTrevantorGen& Gene() { return *m_gene; }

  private:
    // The workspace's state of the trailer; a scratch one for a trailer outside the fleet.
    CTrailerGen& StateOf(const CTrailer& trailer);

    std::unique_ptr<CTrevantorGen> m_gene;
    CTrailerGen m_scratch;
    CTruckOrderLines m_copy;
};

// Gives the program-wide rejections the optimiser's loading.
void InstallOptimiserRejectionGene();
