#pragma once

#include "KLV/GenEngine.h"
#include "KLV/Poblacion.h"

#include <memory>

// The planning problem's population: its genes are planning genes of the block's length.
class CTrevantorPob : public TPoblacion
{
  public:
    using TPoblacion::TPoblacion;
    TGen* NuevoGen(std::shared_ptr<TEstructurasOptimizacion> workspace) override;
};

// The planning problem's search engine.
class CTrevantorEngine : public TGenEngine
{
  public:
    using TGenEngine::TGenEngine;
    std::unique_ptr<TPoblacion> CreaPoblacion(const TParametrosPoblacion& block) override;
    // After the orders or the fleet changed: the program-wide derived tables rebuilt, every
    // workspace sized and reset for them, the reference genes' workspaces loaded from them.
    void RebuildWorkingTables();
};
