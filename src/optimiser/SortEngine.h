#pragma once

#include "KLV/Gen.h"
#include "KLV/GenEngine.h"
#include "KLV/GenEngineInterface.h"
#include "KLV/Poblacion.h"
#include "model/OrderServices.h"

#include <functional>
#include <memory>
#include <span>
#include <vector>

// The genetic search's small instance: it orders the lines of one order so that a vehicle visits
// their delivery points along a short path. It runs on the caller's thread and ends by its
// generation bounds only.

class CSortEngine;

// A visiting order of the order's lines: each item is a line's position in the order.
class CSortGen : public TGen
{
  public:
    CSortGen(CSortEngine& engine, int length,
             std::shared_ptr<TEstructurasOptimizacion> workspace = nullptr);

    // Km from the start node through the lines' nodes in gene order. Without a start node the
    // cost is the line-to-line km alone: the 2^31 the order's measure adds then would swallow
    // every km in single precision and leave the search nothing to rank.
    float Evaluate(int mode) override;
    // The cheapest insertion, whatever the block says about random first genes.
    void FabricaGenMejor() override;

  private:
    const CSortEngine& m_sortEngine;
    // The lines' nodes in gene order, rebuilt by every evaluation.
    std::vector<int> m_route;
};

// The populations of the line-ordering search.
class CSortPob : public TPoblacion
{
  public:
    using TPoblacion::TPoblacion;

    // A line-ordering gene of the population's engine and gene length.
    TGen* NuevoGen(std::shared_ptr<TEstructurasOptimizacion> workspace) override;
};

class CSortEngine : public TGenEngine
{
  public:
    // The lines of the order at orderIndex, whose delivery points are at lineNodes (-1: none) in
    // the order's line order, visited from startNode (-1: none).
    CSortEngine(int orderIndex, int startNode, std::vector<int> lineNodes);

    // The search parameters of the line ordering.
    static TParametrosPoblacion Parametros();
    static std::unique_ptr<CSortPob> NewPoblacion(const TParametrosPoblacion& block);
    std::unique_ptr<TPoblacion> CreaPoblacion(const TParametrosPoblacion& block) override;

    int GetOrderIndex() const { return m_orderIndex; }
    int GetStartNode() const { return m_startNode; }
    const std::vector<int>& GetLineNodes() const { return m_lineNodes; }

  private:
    int m_orderIndex;
    int m_startNode;
    std::vector<int> m_lineNodes;
};

// Runs generations until the one after which more than 10 generations have passed since the last
// improvement of the best gene (lastImprovement), or 100 generations; returns how many ran.
int RunSortGenerations(const std::function<void()>& generation,
                       const std::function<int()>& lastImprovement);

// The visiting order of an order's lines: new place i holds the line at result[i]. Orders of
// fewer than two lines, or of more lines than a gene can hold, keep their order.
std::vector<int> OrdenaLineas(int orderIndex, int startNode, std::span<const int> lineNodes);

// The orders' line ordering answered by the search.
class CSortLineOrdering : public COrderLineOrdering
{
  public:
    std::vector<int> OrderLines(int orderIndex, int loadingNode,
                                std::span<const int> customerNodes) const override;
};

// Makes the orders ask the search for their line order.
void InstallSortLineOrdering();
