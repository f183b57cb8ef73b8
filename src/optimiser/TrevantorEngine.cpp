#include "optimiser/TrevantorEngine.h"

#include "optimiser/TrevantorGen.h"

TGen* CTrevantorPob::NuevoGen(std::shared_ptr<TEstructurasOptimizacion> workspace)
{
    return new CTrevantorGen(GetEngine(), Parametros().geneLength, std::move(workspace));
}

std::unique_ptr<TPoblacion> CTrevantorEngine::CreaPoblacion(const TParametrosPoblacion& block)
{
    return std::make_unique<CTrevantorPob>(block);
}
