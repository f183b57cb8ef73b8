#pragma once

#include "model/Rejections.h"
#include "optimiser/TrevantorGen.h"

#include <memory>

// The rejections' planning gene: whether an order could ever fit a trailer's compartments is
// asked of the evaluation's own loading, in trial mode, on trailer states of the trial's own.
class COptimiserRejectionGene : public CRejectionGene
{
  public:
    COptimiserRejectionGene();

    // The gene's workspace prepared again from the program-wide orders, pairs, vehicles and
    // warehouses.
    void ResetInitialData() override;
    std::unique_ptr<CTankTrial> NewTankTrial() const override;
    void LoadOrderLinesIntoTanks(const CTrailer& trailer, CTruckOrderLines& onBoard,
                                 const COrderLines& lines, bool mixBulk) override;
    void LoadVehicleLinesIntoTanks(const CTrailer& trailer, CTruckOrderLines& onBoard,
                                   bool mixBulk) override;

    CTrevantorGen& Gene() { return *m_gene; }

  private:
    std::unique_ptr<CTrevantorGen> m_gene;
    CTruckOrderLines m_copy;
};

// Gives the program-wide rejections the optimiser's loading.
void InstallOptimiserRejectionGene();
