/*
 * Finds a short visiting order for one order's lines by a genetic search over their positions.
 * InstallSortLineOrdering puts the search into the model context; a call to OrderLines then runs
 * OrdenaLineas, which builds an engine with two populations, runs generations until the stopping
 * rule ends them and copies out the best gene. Genes hold positions only and read the nodes from
 * their engine, so the engine must outlive them.
 */
#include "optimiser/SortEngine.h"

#include "KLV/Trace.h"
#include "model/ModelContext.h"
#include "model/Orders.h"

#include <cassert>
#include <numeric>
#include <utility>

namespace {

constexpr int kMostGenerations = 100;
constexpr int kMostStagnantGenerations = 10;
// One fixed stream per run: the same lines always come out in the same order.
constexpr std::uint64_t kSortSeed = 314;
// Items are 16-bit line positions.
constexpr std::size_t kMostLines = 65535;

} // namespace

// ---- Gene -------------------------------------------------------------------------------------

CSortGen::CSortGen(CSortEngine& engine, int length,
                   std::shared_ptr<TEstructurasOptimizacion> workspace)
    : TGen(&engine, length, std::move(workspace)), m_sortEngine(engine)
{
}

float CSortGen::Evaluate(int /*mode*/)
{
    const std::vector<int>& lineNodes = m_sortEngine.GetLineNodes();
    const int length = GetLength();
    const unsigned short* items = GetItems();
    // The vector belongs to the gene and keeps its capacity, so repeated evaluations need no new
    // allocation.
    m_route.resize(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        assert(items[i] < lineNodes.size());
        // Turns positions into nodes: with line nodes 7, 3, 9 the items 2, 0, 1 give the route 9,
        // 7, 3. Each item must be below the line count, which is checked only in debug builds.
        m_route[static_cast<std::size_t>(i)] = lineNodes[items[i]];
    }
    const auto cost =
        static_cast<float>(COrder::MeasureLineChain(m_sortEngine.GetStartNode(), m_route));
    // The cost is stored in the gene as well as returned, so both always agree after an
    // evaluation.
    SetCoste(cost);
    return cost;
}

void CSortGen::FabricaGenMejor()
{
    CheapestInsertion();
}

// ---- Population -------------------------------------------------------------------------------

TGen* CSortPob::NuevoGen(std::shared_ptr<TEstructurasOptimizacion> workspace)
{
    // The gene needs the concrete engine for its start node and line nodes, so the population must
    // have been given to a CSortEngine.
    auto* engine = dynamic_cast<CSortEngine*>(GetEngine());
    assert(engine && "line-ordering populations belong to a line-ordering engine");
    return new CSortGen(*engine, Parametros().geneLength, std::move(workspace));
}

// ---- Engine -----------------------------------------------------------------------------------

CSortEngine::CSortEngine(int orderIndex, int startNode, std::vector<int> lineNodes)
    : TGenEngine(1), m_orderIndex(orderIndex), m_startNode(startNode),
      m_lineNodes(std::move(lineNodes))
{
}

TParametrosPoblacion CSortEngine::Parametros()
{
    // The gene length is not set here, as it depends on the order; OrdenaLineas hands the line
    // count to Inicializa.
    TParametrosPoblacion block;
    block.populationSize = 100;
    block.survivors = 80;
    block.breedingRetries = 1;
    block.fullReseedCount = 10000;
    block.stagnationForReseed = 9000;
    block.localSearchStart = 5000;
    block.localSearchStep = 4000;
    // The team of one is the caller's own thread: a lower priority would stay with it for good,
    // as an unprivileged thread cannot raise it again.
    block.workerThreadPriority = 0;
    return block;
}

std::unique_ptr<CSortPob> CSortEngine::NewPoblacion(const TParametrosPoblacion& block)
{
    return std::make_unique<CSortPob>(block);
}

std::unique_ptr<TPoblacion> CSortEngine::CreaPoblacion(const TParametrosPoblacion& block)
{
    return NewPoblacion(block);
}

// ---- The run ----------------------------------------------------------------------------------

int RunSortGenerations(const std::function<void()>& generation,
                       const std::function<int()>& lastImprovement)
{
    int count = 0;
    for (int i = 0; i < kMostGenerations; ++i) {
        generation();
        ++count;
        // Asked after each generation, and lastImprovement must count generations on the same
        // scale as i. If it stays at 5, the loop ends after the pass with i = 16, having run 17.
        if (i - lastImprovement() > kMostStagnantGenerations)
            break;
    }
    return count;
}

std::vector<int> OrdenaLineas(int orderIndex, int startNode, std::span<const int> lineNodes)
{
    std::vector<int> order(lineNodes.size());
    // The identity order is the answer for every early return below.
    std::iota(order.begin(), order.end(), 0);
    if (lineNodes.size() < 2)
        return order;
    // Must come before the conversion to int and the building of genes: with 65535 lines the
    // highest position, 65534, still fits a 16-bit item.
    if (lineNodes.size() > kMostLines) {
        TRV_TRACE(1, "OrdenaLineas",
                  "order %d: %zu lines are more than the search can order; they keep their order",
                  orderIndex, lineNodes.size());
        return order;
    }
    const int count = static_cast<int>(lineNodes.size());
    const TParametrosPoblacion block = CSortEngine::Parametros();
    // The engine takes its own copy of the nodes, so the caller's span is only read here.
    auto engine = std::make_unique<CSortEngine>(
        orderIndex, startNode, std::vector<int>(lineNodes.begin(), lineNodes.end()));
    // Set before Inicializa, so that the start of the search and its generations run on the same
    // fixed seed.
    engine->SetSeed(kSortSeed);
    engine->Inicializa(CSortEngine::NewPoblacion(block), CSortEngine::NewPoblacion(block), count,
                       count, false, nullptr);
    // Both callbacks hold the engine by reference, which works because RunSortGenerations calls
    // them only before it returns.
    RunSortGenerations([&] { engine->Generacion(); },
                       [&] { return engine->GetLastBestImprovement(); });
    const TGen& best = *engine->Incumbente("COrder::ReordenaLineasPedidoConGenetico", true, true);
    // The items are copied out because the engine is destroyed on return.
    order.assign(best.GetItems(), best.GetItems() + best.GetLength());
    return order;
}

std::vector<int> CSortLineOrdering::OrderLines(int orderIndex, int loadingNode,
                                               std::span<const int> customerNodes) const
{
    // The loading node becomes the start of the path. Each call builds its own engine, so the
    // ordering object keeps no state between calls.
    return OrdenaLineas(orderIndex, loadingNode, customerNodes);
}

void InstallSortLineOrdering()
{
    // The context keeps only the address, so the object must be static to outlive this call;
    // calling again installs the same one.
    static const CSortLineOrdering ordering;
    ModelContext().lineOrdering = &ordering;
}
