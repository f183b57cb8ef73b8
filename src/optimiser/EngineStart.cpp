#include "optimiser/EngineStart.h"

#include "KLV/CriticalSection.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "model/ModelContext.h"
#include "model/OrderServices.h"
#include "model/Resources.h"
#include "model/TruckTrips.h"
#include "model/WareHouseChoice.h"
#include "optimiser/CheapestInsertion.h"
#include "optimiser/ConstraintChecks.h"
#include "optimiser/DayAvailability.h"
#include "optimiser/DecodedPrefixes.h"
#include "optimiser/EngineRestart.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/LineRoute.h"
#include "optimiser/OrderClustering.h"
#include "optimiser/PlanState.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/RunContext.h"
#include "optimiser/RunNodes.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/TrevantorGen.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Memory.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/UserPrompt.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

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

EInsertionOrder ReadInsertionOrder(const std::string& configFile)
{
    const int value = trv::GetProfileInt(kGeneticSection, "Orden insercion", 0, configFile);
    return value == 1 ? EInsertionOrder::DateThenCluster : EInsertionOrder::DateThenCapacity;
}

EInsertionOrder ReadInsertionOrder()
{
    return ReadInsertionOrder(trv::GetProgramFolder() + "Config.ini");
}

namespace {
// A count of the section, 0 by default and for any negative value.
int ReadCount(const char* key, const std::string& configFile)
{
    return std::max(trv::GetProfileInt(kGeneticSection, key, 0, configFile), 0);
}
} // namespace

int ReadInsertionNeighbours(const std::string& configFile)
{
    return ReadCount("Vecinos insercion", configFile);
}

int ReadInsertionNeighbours()
{
    return ReadInsertionNeighbours(trv::GetProgramFolder() + "Config.ini");
}

int ReadLargePlanOrders(const std::string& configFile)
{
    return ReadCount("Pedidos plan grande", configFile);
}

int ReadInsertionNeighbours(const std::string& configFile, int orders)
{
    const int large = ReadLargePlanOrders(configFile);
    const int onLarge = ReadCount("Vecinos insercion plan grande", configFile);
    if (large > 0 && orders >= large && onLarge > 0)
        return onLarge;
    return ReadInsertionNeighbours(configFile);
}

bool ReadInsertionNearStartsOnly(const std::string& configFile)
{
    return ReadCount("Inicios insercion", configFile) == 1;
}

bool ReadInsertionNearStartsOnly()
{
    return ReadInsertionNearStartsOnly(trv::GetProgramFolder() + "Config.ini");
}

EInsertionWidening ReadInsertionWidening(const std::string& configFile)
{
    switch (ReadCount("Ampliacion insercion", configFile)) {
    case 1:
        return EInsertionWidening::EndsAndNearer;
    case 2:
        return EInsertionWidening::EndsShortStartsAndNearer;
    default:
        return EInsertionWidening::AllPositions;
    }
}

int ReadLocalSearchNeighbours(const std::string& configFile)
{
    return ReadCount("Vecinos busqueda local", configFile);
}

int ReadLocalSearchNeighbours()
{
    return ReadLocalSearchNeighbours(trv::GetProgramFolder() + "Config.ini");
}

TGenEngine::EFocus ReadFocusedLocalSearch(const std::string& configFile)
{
    return ReadFocusedLocalSearch(configFile, 0);
}

TGenEngine::EFocus ReadFocusedLocalSearch(const std::string& configFile, int orders)
{
    switch (ReadCount("Busqueda local enfocada", configFile)) {
    case 1:
        return TGenEngine::EFocus::AroundBest;
    case 2:
        return TGenEngine::EFocus::All;
    case 3: {
        // A whole pass over a large plan costs seconds and finds little a pass around its
        // last changes would not.
        const int large = ReadLargePlanOrders(configFile);
        return large > 0 && orders >= large ? TGenEngine::EFocus::All : TGenEngine::EFocus::None;
    }
    default:
        return TGenEngine::EFocus::None;
    }
}

TGenEngine::EFocus ReadFocusedLocalSearch()
{
    return ReadFocusedLocalSearch(trv::GetProgramFolder() + "Config.ini");
}

int ReadNearByWindows(const std::string& configFile)
{
    switch (ReadCount("Vecinos por horario", configFile)) {
    case 1:
        return 1;
    case 2:
        return ReadLargePlanOrders(configFile);
    default:
        return 0;
    }
}

int ReadNearByWindows()
{
    return ReadNearByWindows(trv::GetProgramFolder() + "Config.ini");
}

int ReadPerturbation(const std::string& configFile)
{
    return ReadCount("Perturbacion", configFile);
}

int ReadPerturbation()
{
    return ReadPerturbation(trv::GetProgramFolder() + "Config.ini");
}

int ReadVehiclePerturbation(const std::string& configFile)
{
    return ReadCount("Perturbacion vehiculos", configFile);
}

int ReadVehiclePerturbation()
{
    return ReadVehiclePerturbation(trv::GetProgramFolder() + "Config.ini");
}

TGenEngine::EEmptiedVehicle ReadEmptiedVehicle(const std::string& configFile)
{
    switch (ReadCount("Vehiculo vaciado", configFile)) {
    case 1:
        return TGenEngine::EEmptiedVehicle::ShortestNear;
    case 2:
        return TGenEngine::EEmptiedVehicle::ShortestDrawn;
    default:
        return TGenEngine::EEmptiedVehicle::DrawnItem;
    }
}

TGenEngine::EReinsertionPlaces ReadReinsertionPlaces(const std::string& configFile)
{
    switch (ReadCount("Reinsercion por horario", configFile)) {
    case 1:
        return TGenEngine::EReinsertionPlaces::Both;
    case 2:
        return TGenEngine::EReinsertionPlaces::Reinsertion;
    default:
        return TGenEngine::EReinsertionPlaces::Near;
    }
}

int ReadPerturbationGrowth(const std::string& configFile)
{
    return ReadCount("Perturbacion creciente", configFile);
}

int ReadPerturbationGrowth(const std::string& configFile, int orders)
{
    // A perturbation stirs one region of the plan: a large plan has many, and a run of fruitless
    // ones there says less about the whole.
    const int growth = ReadPerturbationGrowth(configFile);
    const int per = ReadCount("Perturbacion creciente pedidos", configFile);
    if (per <= 0 || orders <= per)
        return growth;
    return static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(growth) * orders / per,
                                                   std::numeric_limits<int>::max()));
}

bool ReadGrowthWithinNearItems(const std::string& configFile)
{
    return ReadCount("Perturbacion creciente tope", configFile) == 1;
}

int ReadLocalSearchChains(const std::string& configFile)
{
    return std::max(ReadCount("Cadenas busqueda local", configFile), 1);
}

int ReadLongestRunEmptied(const std::string& configFile)
{
    return ReadCount("Vaciado pedidos maximo", configFile);
}

bool ReadEmptyingEjection(const std::string& configFile)
{
    return ReadCount("Vaciado con expulsion", configFile) == 1;
}

int ReadStallWalk(const std::string& configFile)
{
    return ReadCount("Vehiculo abierto tras estancamiento", configFile);
}

double ReadShortestWalkingRun(const std::string& configFile, int orders)
{
    return ReadCount("Vehiculo abierto ejecucion minima", configFile) * std::max(orders, 0) / 100.0;
}

double ReadStallWalkPerSecond(const std::string& configFile, int orders)
{
    // A plan of more orders does fewer perturbations in a second.
    const int perHundred = ReadCount("Vehiculo abierto tras estancamiento por segundo", configFile);
    return perHundred * 100.0 / std::max(orders, 1);
}

int ReadChainsAfterStall(const std::string& configFile)
{
    return ReadCount("Cadenas tras estancamiento", configFile);
}

TLongRunChains ReadLongRunChains(const std::string& configFile, int orders)
{
    // A plan of more orders needs as many more perturbations to be stirred all over.
    const double perHundred = ReadCount("Cadenas ejecucion larga", configFile);
    return {perHundred * std::max(orders, 0) / 100.0,
            ReadCount("Cadenas tras estancamiento ejecucion larga", configFile)};
}

bool ReadThreadsJoinOnTime(const std::string& configFile)
{
    return ReadCount("Hilos a tiempo", configFile) == 1;
}

bool ReadThreadsJoinOnTime()
{
    return ReadThreadsJoinOnTime(trv::GetProgramFolder() + "Config.ini");
}

TGenEngine::EPerturbationEmptying ReadPerturbationEmptying(const std::string& configFile)
{
    switch (ReadCount("Vaciado tras perturbacion", configFile)) {
    case 1:
        return TGenEngine::EPerturbationEmptying::Never;
    case 2:
        return TGenEngine::EPerturbationEmptying::Once;
    default:
        return TGenEngine::EPerturbationEmptying::EveryRound;
    }
}

TGenEngine::EPerturbationEmptying ReadPerturbationEmptying()
{
    return ReadPerturbationEmptying(trv::GetProgramFolder() + "Config.ini");
}

int ReadPerturbationCut(const std::string& configFile)
{
    return ReadCount("Poda tras perturbacion", configFile);
}

bool ReadMovesDecodedPerVehicle(const std::string& configFile)
{
    return ReadCount("Evaluacion por vehiculo", configFile) == 1;
}

bool ReadMovesDecodedPerVehicle()
{
    return ReadMovesDecodedPerVehicle(trv::GetProgramFolder() + "Config.ini");
}

bool ReadSearchAroundBest(const std::string& configFile)
{
    return ReadCount("Poblacion desde el mejor", configFile) == 1;
}

bool ReadSearchAroundBest()
{
    return ReadSearchAroundBest(trv::GetProgramFolder() + "Config.ini");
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

// ---- Start-up -----------------------------------------------------------------------------------

namespace {
constexpr const char* kEnvironmentSection = "Enviroment options";
constexpr const char* kShowRejected = "Show Rejected";

#define START_TRACE(level, format, ...)                                                            \
    TRV_TRACE(level, "StartEngine", format __VA_OPT__(, ) __VA_ARGS__)

// A saved sequence the engine can take as its first gene: distinct items below the bound.
bool UsableSequence(const unsigned short* items, int count, int itemBound)
{
    std::vector<char> seen(static_cast<std::size_t>(std::max(itemBound, 0)), 0);
    for (int k = 0; k < count; ++k) {
        const int item = items[k];
        if (item >= itemBound || seen[static_cast<std::size_t>(item)])
            return false;
        seen[static_cast<std::size_t>(item)] = 1;
    }
    return true;
}

} // namespace

bool ConstructionOverdue()
{
    const TConstructionDeadline deadline = GetConstructionDeadline();
    return deadline && std::chrono::steady_clock::now() >= *deadline;
}

void ReleaseFreeMemoryOfLargePlan(std::size_t items)
{
    constexpr std::size_t kLargePlanItems = 2000;
    if (items >= kLargePlanItems)
        trv::ReleaseFreeMemory();
}

void BuildRunOrderTables()
{
    COptimiserPlanState& plan = OptimiserPlanState();
    // The partition copies first: the order tables give them slots by their count.
    ModelContext().partitionCopies.Rebuild();
    plan.ordersData.Rebuild();
    plan.indexIndivisible.Build();
    plan.indivisibleData.Build();
}

bool CheckDataIntegrity(IRunContext& context, std::vector<std::string>& warnings)
{
    CheckAssignedOrders(warnings);
    const std::string show =
        trv::GetProfileString(kEnvironmentSection, kShowRejected, "YES", ConfigurationFile());
    if (show != "YES" || warnings.empty())
        return true;
    const std::string heading =
        TranslateFormat("NextOrdersWillBeDeactivated", Translate("ServiceDetails"));
    if (!context.ConfirmWarnings("DataIntegrityErrors", heading, warnings)) {
        START_TRACE(1, "CheckDataIntegrity ha devuelto FALSE");
        return false;
    }
    if (UserParameters().DesactivarAsignacionesErroneas)
        for (COrder* order : ModelContext().orders)
            if (order->plan.assignedPairRow == -1 && !order->Text(ASSIGNED_DRIVER).empty())
                order->plan.deactivated = 1;
    return true;
}

namespace {
// The construction's settings of the search section: insertion order, near starts, widening,
// refinement.
void ReadConstructionSettings()
{
    SetInsertionOrder(ReadInsertionOrder());
    SetInsertionNearStartsOnly(ReadInsertionNearStartsOnly());
    SetInsertionWidening(ReadInsertionWidening(trv::GetProgramFolder() + "Config.ini"));
    SetRefinementAlways(trv::GetProfileInt(kGeneticSection, "Refinamiento", 0,
                                           trv::GetProgramFolder() + "Config.ini") == 1);
}

// The checks of the run's data before its tables are built: the fleet, the data's integrity,
// the nodes and distances. False stops the start.
bool CheckRunData(IRunContext& context, int count)
{
    CResources& fleet = Resources();
    // Every start shows the data check's warnings again.
    trv::WriteProfileString(kEnvironmentSection, kShowRejected, "YES", ConfigurationFile());
    if (count == 0 && UserParameters().DesactivaVirtualesAlPrincipio)
        fleet.pairs.DeactivateExtraLorries(true);
    if (fleet.pairs.GetSize() == 0) {
        trv::GetUserPrompt().ShowMessage("NoDatsAvaliable", Translate("NoDatsAvaliable"),
                                         trv::MessageKind::Warning);
        START_TRACE(1, "No hay recursos o Pedidos disponibles");
        return false;
    }
    context.EnterRunPhase(ERunPhase::Distances);
    std::vector<std::string> warnings;
    if (!CheckDataIntegrity(context, warnings))
        return false;
    // The engine's stream is seeded at its construction.
    if (!PrepareNodesAndDistances(context, false) && !context.BatchMode()) {
        START_TRACE(1, "NodesAndDistancesArray ha devuelto FALSE");
        return false;
    }
    return true;
}

// The tables derived from the orders and the fleet, the rejections and the baseline's
// tables; false when the rejections cannot be built or a restart was asked for meanwhile.
bool BuildDerivedTables(IRunContext& context)
{
    CModelContext& model = ModelContext();
    CResources& fleet = Resources();
    const trv::OleDate date = context.PlanningDate();
    context.EnterRunPhase(ERunPhase::OrderTables);
    START_TRACE(2, "Antes WareHouses.RellenaTablaMejorFactoriaCarga");
    ResetWareHouseGlobals();
    START_TRACE(2, "Antes WareHouses.RellenaTablaFactoriasPedidos");
    BuildOrderWarehouseMatrix();
    START_TRACE(2, "Antes OrdersList.CalculateFields");
    fleet.pairs.CalculateAll();
    model.orders.CalculateFields(date, false, true, context.CalculatedOrderFields());
    model.orders.BuildOrderPairMatrix();
    START_TRACE(2, "Antes Resources.CalculateFields");
    fleet.pairs.CalculateAll();
    START_TRACE(2, "Antes CombinarClientes.CalculaNoCombinables");
    model.noCombinable.CalculaNoCombinables();
    START_TRACE(2, "Antes InicializaRelacionadosEnElGen");
    InicializaRelacionadosEnElGen();

    if (!model.rejectionModel.InitRejections(model.orders.GetSize(), fleet.pairs.GetSize(),
                                             model.wareHouses.GetSize(), false, true, true) ||
        context.RestartRequested()) {
        START_TRACE(1, "Rejections.InitRejections ha devuelto FALSE");
        return false;
    }

    START_TRACE(2, "Antes InitAssignedTruckTrips");
    PlanTripsCopy().CreateTruckTripsArray();
    START_TRACE(2, "Antes InitAssignedOrderData");
    BuildRunOrderTables();
    START_TRACE(2, "Antes InitAssignedWareHousesData");
    model.wareHousesData.Build();
    START_TRACE(2, "Antes InitAssignedDriverData");
    OptimiserPlanState().drivers.ResetPlanningData(fleet.drivers.GetSize());
    START_TRACE(2, "Antes InitAssignedDisponibilidadVehiculosDias");
    BuildDayAvailability();
    return true;
}

// The planning problem, then the start gene with a workspace of its own: the orders derived
// again on the run's tables (deriving an order measures its line route on them from here on)
// and the pre-assigned orders served as the baseline every evaluation starts from.
void BuildBaseline(IRunContext& context)
{
    CModelContext& model = ModelContext();
    CResources& fleet = Resources();
    context.EnterRunPhase(ERunPhase::Problem);
    RebuildPlanningProblem();
    InstallLineRouteMeasurement();
    CTrevantorGen startGene;
    START_TRACE(2, "Antes OrdersList.FillUpWareHouseIndexs");
    model.orders.ResolveWarehouseIndexes();
    {
        // The derivation right after measures every order's line route.
        const CLineRoutesUnmeasured unmeasured;
        model.orders.SortOrderLines();
    }
    START_TRACE(2, "Antes del segundo OrdersList.CalculateFields");
    model.orders.CalculateFields(context.PlanningDate(), false, false,
                                 context.CalculatedOrderFields());
    model.rejectionModel.InitRejections(model.orders.GetSize(), fleet.pairs.GetSize(),
                                        model.wareHouses.GetSize(), false, false, true);
    BuildRunOrderTables();
    InicializaRelacionadosEnElGen();
    START_TRACE(2, "Antes del Genito.CalculateAssigned");
    startGene.CalculateAssigned({.store = true, .resetWorkspace = true});
}

// The usable pairs, plus the schedulable orders and their split pieces; in drip mode the pairs
// alone, the pending orders being clustered (and deactivated) instead.
int StartGeneLength(IRunContext& context)
{
    const COrders& orders = ModelContext().orders;
    const int usablePairs = Resources().pairs.CountUsableLorries();
    int geneLength = usablePairs;
    if (context.DripMode()) {
        START_TRACE(2, "Estoy en modo GOTEO");
        START_TRACE(2, "GenLength=%d Resources.LorriesDrivers.get_NActives=%d", geneLength,
                    usablePairs);
        std::vector<int> pending = context.PendingElements();
        ClusterOrders(nullptr, pending, true);
        return geneLength;
    }
    START_TRACE(2, "Estoy en modo NO GOTEO");
    geneLength += orders.CountSchedulableOrders();
    if (UserParameters().Particiones != 0)
        geneLength += orders.CountSplittableOrders();
    START_TRACE(2, "GenLength=%d Resources.LorriesDrivers.get_NActives=%d", geneLength,
                usablePairs);
    return geneLength;
}

// Whether the engine's first plan is the insertion of the clustered orders: not in drip mode,
// not from a saved sequence or at random, and not past the first plan's deadline.
bool FirstPlanClusters(IRunContext& context, const TParametrosPoblacion& block, int count)
{
    return !context.DripMode() && count == 0 && block.randomFirstGene == 0 &&
           !ConstructionOverdue();
}

// The engine over two populations of the search block, seeded with the saved sequence when
// count is not 0.
std::unique_ptr<CTrevantorEngine> MakeEngine(IRunContext& context,
                                             const TParametrosPoblacion& block, int geneLength,
                                             int itemBound, int count, const unsigned short* items,
                                             int orders)
{
    auto populationA = std::make_unique<CTrevantorPob>(block);
    auto populationB = std::make_unique<CTrevantorPob>(block);
    auto engine = std::make_unique<CTrevantorEngine>(
        context.ThreadCount(), std::move(populationB), std::move(populationA), geneLength,
        itemBound, count > 0, count > 0 ? items : nullptr, context.Seed(), ReadThreadsJoinOnTime());
    engine->SetLocalSearchNeighbours(ReadLocalSearchNeighbours());
    const std::string config = trv::GetProgramFolder() + "Config.ini";
    engine->SetFocusedLocalSearch(ReadFocusedLocalSearch(config, orders));
    engine->SetNearByWindows(ReadNearByWindows());
    engine->SetPerturbation(ReadPerturbation());
    engine->SetVehiclePerturbation(ReadVehiclePerturbation());
    engine->SetPerturbationEmptying(ReadPerturbationEmptying());
    engine->SetPerturbationCut(ReadPerturbationCut(config));
    engine->SetEmptiedVehicle(ReadEmptiedVehicle(config));
    engine->SetReinsertionPlaces(ReadReinsertionPlaces(config));
    engine->SetPerturbationGrowth(ReadPerturbationGrowth(config, orders));
    engine->SetGrowthWithinNearItems(ReadGrowthWithinNearItems(config));
    engine->SetLocalSearchChains(ReadLocalSearchChains(config));
    engine->SetLongestRunEmptied(ReadLongestRunEmptied(config));
    engine->SetEmptyingEjection(ReadEmptyingEjection(config));
    engine->SetChainsAfterStall(ReadChainsAfterStall(config));
    engine->SetStallWalk(ReadStallWalk(config));
    engine->SetShortestWalkingRun(ReadShortestWalkingRun(config, orders));
    engine->SetStallWalkPerSecond(ReadStallWalkPerSecond(config, orders));
    const TLongRunChains longRun = ReadLongRunChains(config, orders);
    engine->SetLongRunChains(longRun.seconds, longRun.chainsAfterStall);
    SetMovesDecodedPerVehicle(ReadMovesDecodedPerVehicle());
    if (ReadSearchAroundBest()) {
        engine->SetReseedAroundBest(true);
        // Past the deadline the population stays copies of the first plan: seeding around it
        // would decode every gene after the running time.
        if (!ConstructionOverdue())
            engine->SeedAroundBest();
    }
    // From here the fleet's and the order list's changes reach the running search.
    engine->Install();
    return engine;
}
} // namespace

std::unique_ptr<CTrevantorEngine> StartEngine(IRunContext& context, int count,
                                              const unsigned short* items)
{
    CModelContext& model = ModelContext();
    CResources& fleet = Resources();
    if (items == nullptr)
        count = 0;

    START_TRACE(2, "Se arranca el planificador StartEngine");
    const TParametrosPoblacion block = ReadGeneticParameters();
    ReadConstructionSettings();
    // Items are 16-bit: a larger plan is refused before any step changes it.
    const int partitionCopies = UserParameters().Particiones != 0 ? model.orders.GetSize() : 0;
    if (!CheckPlanningItemBound(fleet.pairs.GetSize(), model.orders.GetSize(), partitionCopies))
        return nullptr;
    // The start's steps each pass the rejections over the same data: the cells are computed
    // again only where what they read changed.
    std::optional<CRejectionCellReuse> reuse(std::in_place, model.rejectionModel);
    if (!CheckRunData(context, count))
        return nullptr;
    // A damaged plan file would hand the search repeated or unknown items, and deactivate what
    // it seems to lack: such a sequence is not used at all.
    const int itemBound =
        PlanningItemBound(fleet.pairs.GetSize(), model.orders.GetSize(), partitionCopies);
    if (!UsableSequence(items, count, itemBound)) {
        START_TRACE(1, "The saved sequence repeats items or holds items beyond %d: not used",
                    itemBound);
        count = 0;
    }
    NormalizaGenCargadoSolucionCalculada(count, items);
    if (!BuildDerivedTables(context))
        return nullptr;
    BuildBaseline(context);
    reuse.reset();
    const int geneLength = StartGeneLength(context);
    // Only now are the orders the plan takes known (located, with a possible vehicle).
    const int orders = model.orders.CountSchedulableOrders();
    SetInsertionNeighbours(ReadInsertionNeighbours(trv::GetProgramFolder() + "Config.ini", orders));

    START_TRACE(2, "GenLength=%d MaxNuc=%d FirstGenLong=%d", geneLength, itemBound, count);
    for (int k = 0; k < count; ++k)
        START_TRACE(3, "%d", items[k]);
    // A sequence saved for other data is dropped.
    if (count != geneLength) {
        START_TRACE(1, "Las longitudes no coindicen creo un FirstGen=nullptr");
        count = 0;
    }
    context.SetRestartInProgress(false);
    START_TRACE(2, "GenLength=%d MaxNuc=%d FirstGenLong=%d", geneLength, itemBound, count);
    context.EnterRunPhase(ERunPhase::FirstPlan);
    std::optional<CClusteredAhead> clustered;
    if (FirstPlanClusters(context, block, count)) {
        clustered.emplace(context.ThreadCount(), block.workerThreadPriority);
        // The clustering's tables (a large plan's tens of megabytes of rows, freed on the team's
        // threads) stay resident in the allocator unless given back before the engine grows.
        ReleaseFreeMemoryOfLargePlan(static_cast<std::size_t>(geneLength));
    }
    return MakeEngine(context, block, geneLength, itemBound, count, items, orders);
}

// ---- Teardown -----------------------------------------------------------------------------------

void DestroyEngine(std::unique_ptr<CTrevantorEngine>& holder)
{
    RemoveLineRouteMeasurement();
    ResetPlanTripsCopy();
    ModelContext().wareHousesData.RemoveAll();
    COptimiserPlanState& plan = OptimiserPlanState();
    plan.ordersData.Clear();
    plan.indexIndivisible = COrdersIndexIndivisible();
    plan.indivisibleData = COrdersIndivisibleData();
    if (!holder)
        return;
    std::unique_ptr<CTrevantorEngine> engine = std::move(holder);
    if (TPoblacion* population = engine->GetCurrentPopulation())
        if (TGen* first = population->GetGen(0))
            if (auto* workspace =
                    dynamic_cast<TEstructurasOptimizacionTrevantor*>(first->GetWorkspace().get()))
                workspace->Reset();
    // The document's stop waits on the step lock's engine: it must never see a deleted one.
    if (trv::GetCurrentStepEngine() == engine.get())
        trv::SetCurrentStepEngine(nullptr);
    engine.reset();
}
