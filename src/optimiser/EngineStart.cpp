#include "optimiser/EngineStart.h"

#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/UserPrompt.h"

namespace {
constexpr const char* kGeneticSection = "Algoritmo Genetico";
} // namespace

// ---- The search's parameter block ---------------------------------------------------------------

TParametrosPoblacion ReadGeneticParameters(const std::string& configFile)
{
    auto read = [&](const char* key, int defaultValue) {
        return trv::GetProfileInt(kGeneticSection, key, defaultValue, configFile);
    };
    TParametrosPoblacion block;
    const int population = read("Poblacion", 100);
    block.survivors = population - read("CalculosPorGeneracion", 24);
    block.populationSize = population;
    block.fullReseedCount = read("Nueva Poblacion", 25000);
    block.stagnationForReseed = read("Bombeo", 12500);
    block.watchedRankOffset = read("Posicion Bombeo", 15);
    block.reseedStart = read("Desde donde bombeo", 10);
    block.badTribesReseedCount = read("IncorporacionTribusMalas", 7500);
    block.goodTribesReseedCount = read("IncorporacionTribusBuenas", 10000);
    block.localSearchStart = read("Inicio intercambios", 7000);
    block.localSearchStep = read("Step intercambios", 7000);
    block.mostKeptGoodGenes = read("Buenos Maximos", 5);
    block.workerThreadPriority = read("Prioridad", -2);
    // A partial re-seed keeps gene 0: the planner's imposed or loaded plan stays in the search.
    block.reseedBest = 0;
    block.randomFirstGene = read("Azar", 0);
    return block;
}

TParametrosPoblacion ReadGeneticParameters()
{
    return ReadGeneticParameters(trv::GetProgramFolder() + "Config.ini");
}

// ---- The item bound -----------------------------------------------------------------------------

int PlanningItemBound(int pairs, int orders, int partitionCopies)
{
    return pairs + orders + partitionCopies;
}

bool CheckPlanningItemBound(int pairs, int orders, int partitionCopies)
{
    const int bound = PlanningItemBound(pairs, orders, partitionCopies);
    if (bound <= kMostPlanningItems)
        return true;
    TRV_TRACE(1, "StartEngine", "Too many planning items: %d pairs, %d orders, %d copies", pairs,
              orders, partitionCopies);
    trv::GetUserPrompt().ShowMessage(
        "TooManyPlanningItems", TranslateFormat("TooManyPlanningItems", bound, kMostPlanningItems),
        trv::MessageKind::Error);
    return false;
}
