#include "optimiser/RejectionGene.h"

#include "model/ModelContext.h"
#include "model/Trailer.h"
#include "params/Parameters.h"

namespace {

void CopyLines(CTruckOrderLines& to, const CTruckOrderLines& from)
{
    to.Clear();
    to.LoadVehicleLinesIntoTanks(from, false);
}

} // namespace

COptimiserRejectionGene::COptimiserRejectionGene() : m_gene(std::make_unique<CTrevantorGen>()) {}

void COptimiserRejectionGene::ResetInitialData()
{
    m_gene->Workspace().Prepare();
}

CTrailerGen& COptimiserRejectionGene::StateOf(const CTrailer& trailer)
{
    CTrailerGen* state = m_gene->Workspace().TrailerStateOf(&trailer);
    if (!state || state->trailer != &trailer || state->GetTankCount() != trailer.tanks.GetSize()) {
        // A trailer the workspace was not prepared for: loaded without history.
        state = &m_scratch;
        if (m_scratch.trailer != &trailer || m_scratch.GetTankCount() != trailer.tanks.GetSize())
            m_scratch.Init(trailer);
    }
    return *state;
}

void COptimiserRejectionGene::ClearUnfixedTankLoads(const CTrailer& trailer)
{
    ::ClearUnfixedTankLoads(StateOf(trailer));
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

bool COptimiserRejectionGene::LoadOrderInTanks(const CTrailer& trailer,
                                               const CTruckOrderLines& onBoard)
{
    CopyLines(m_copy, onBoard);
    float excess = 0;
    float free = 0;
    const TTankLoadOptions trial{false, UserParameters().OnlyOneProductOverload != 0};
    return ::LoadOrderInTanks(StateOf(trailer), 0, m_copy, trial, excess, free) != TANKS_NO_FIT;
}

void InstallOptimiserRejectionGene()
{
    ModelContext().rejectionModel.SetGene(std::make_unique<COptimiserRejectionGene>());
}
