#include "optimiser/RejectionGene.h"

#include "model/ModelContext.h"
#include "model/Trailer.h"
#include "optimiser/TankLoading.h"
#include "params/Parameters.h"

#include <unordered_map>

namespace {

void CopyLines(CTruckOrderLines& to, const CTruckOrderLines& from)
{
    to.Clear();
    to.LoadVehicleLinesIntoTanks(from, false);
}

// The trailers' states one trial loads, each made as a workspace makes it. A test reads only
// what a state starts from (its compartments' fixed and initial groups) and resets the rest,
// so these give what the workspace's shared states gave, without a lock.
class COptimiserTankTrial final : public CRejectionGene::CTankTrial
{
  public:
    bool Fits(const CTrailer& trailer, const CTruckOrderLines& onBoard) override
    {
        CTrailerGen& state = StateOf(trailer);
        ::ClearUnfixedTankLoads(state);
        CopyLines(m_lines, onBoard);
        float excess = 0;
        float free = 0;
        const TTankLoadOptions trial{false, UserParameters().OnlyOneProductOverload != 0};
        return ::LoadOrderInTanks(state, 0, m_lines, trial, excess, free) != TANKS_NO_FIT;
    }

  private:
    CTrailerGen& StateOf(const CTrailer& trailer)
    {
        // A pass tests one trailer against a block of orders in a row.
        if (m_last == nullptr || m_last->trailer != &trailer) {
            std::unique_ptr<CTrailerGen>& state = m_states[&trailer];
            if (!state)
                state = std::make_unique<CTrailerGen>();
            m_last = state.get();
        }
        if (m_last->trailer != &trailer || m_last->GetTankCount() != trailer.tanks.GetSize())
            m_last->Init(trailer);
        return *m_last;
    }

    std::unordered_map<const CTrailer*, std::unique_ptr<CTrailerGen>> m_states;
    CTrailerGen* m_last = nullptr;
    CTruckOrderLines m_lines;
};

} // namespace

COptimiserRejectionGene::COptimiserRejectionGene() : m_gene(std::make_unique<CTrevantorGen>()) {}

void COptimiserRejectionGene::ResetInitialData()
{
    m_gene->Workspace().Prepare();
}

std::unique_ptr<CRejectionGene::CTankTrial> COptimiserRejectionGene::NewTankTrial() const
{
    return std::make_unique<COptimiserTankTrial>();
}

void COptimiserRejectionGene::LoadOrderLinesIntoTanks(const CTrailer& /*trailer*/,
                                                      CTruckOrderLines& onBoard,
                                                      const COrderLines& lines, bool mixBulk)
{
    onBoard.LoadOrderLinesIntoTanks(lines, mixBulk);
}

void COptimiserRejectionGene::LoadVehicleLinesIntoTanks(const CTrailer& /*trailer*/,
                                                        CTruckOrderLines& onBoard, bool mixBulk)
{
    // The lines were appended as they came: placed again in order, merged where allowed.
    CopyLines(m_copy, onBoard);
    onBoard.Clear();
    onBoard.LoadVehicleLinesIntoTanks(m_copy, mixBulk);
}

void InstallOptimiserRejectionGene()
{
    ModelContext().rejectionModel.SetGene(std::make_unique<COptimiserRejectionGene>());
}
