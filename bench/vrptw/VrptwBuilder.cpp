#include "VrptwBuilder.h"

#include "KLV/Folders.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "model/TruckTrips.h"
#include "optimiser/CheapestInsertion.h"
#include "optimiser/CostTotals.h"
#include "optimiser/EngineStart.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/PlanState.h"
#include "optimiser/RunContext.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/TrevantorGen.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Profile.h"
#include "routing/RoutingContext.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace vrptw {

namespace {

// Every run plans the same day: the windows are minutes of it.
trv::OleDate PlanningDate()
{
    return trv::OleDate(2026, 1, 5);
}

// Node coordinates are the instance's in thousandths of a degree: the node list wants points.
constexpr double kDegreesPerUnit = 0.001;

// The planning node of an instance node. The start's node check numbers the places in the order
// it visits them, customers first and the bases after: the runner numbers them alike, so the
// check keeps every node where it stands and the matrix's cells stay theirs.
int PlanningNode(const VrptwInstance& instance, int id)
{
    return id == 0 ? instance.CustomerCount() : id - 1;
}

// A place of the model at an instance node: its planning node and its point.
void PlaceAt(TLocationData& place, const VrptwInstance& instance, int node)
{
    const VrptwNode& at = instance.nodes[static_cast<std::size_t>(node)];
    place.nodeIndex = PlanningNode(instance, node);
    place.code = std::to_string(node);
    place.city = "N" + std::to_string(node);
    // Found in the locations table, so the place counts as located.
    place.reference = node;
    place.coordinates.longitude = at.x * kDegreesPerUnit;
    place.coordinates.latitude = at.y * kDegreesPerUnit;
}

int ScaledDown(double value)
{
    return static_cast<int>(std::floor(value * kMinutesPerTimeUnit + 1e-9));
}

int ScaledUp(double value)
{
    return static_cast<int>(std::ceil(value * kMinutesPerTimeUnit - 1e-9));
}

void LoadParameters()
{
    const std::string folder = ConfigurationFolder();
    ResetParameterFilePaths();
    // What a start writes (the configuration's switches) goes to the per-process folder.
    std::error_code ignored;
    std::filesystem::create_directories(GetTempFolder(1), ignored);
    SchedulerIniFilePath = GetTempFolder(1) + "Config.ini";
    ParamsFilePath = folder + "Params.ini";
    PntTableFilePath = folder + "TablaPen.txt";
    SystemProfilesDir = folder;
    UserProfilesDir = folder;
    if (!UserParameters().Load())
        throw std::runtime_error("the parameters in " + folder + " cannot be read");
}

void BuildNodesAndMatrix(const VrptwInstance& instance)
{
    CRoutingContext& routing = RoutingContext();
    const int count = static_cast<int>(instance.nodes.size());
    for (int i = 0; i < count; ++i) {
        CNode* node = routing.nodes.GetOrCreateNode(PlanningNode(instance, i));
        node->x = instance.nodes[static_cast<std::size_t>(i)].x * kDegreesPerUnit;
        node->y = instance.nodes[static_cast<std::size_t>(i)].y * kDegreesPerUnit;
        node->city = "N" + std::to_string(i);
        node->state = CNode::STATE_IN_USE;
    }
    // One class holds every node, each at its own row.
    for (int i = 0; i < count; ++i)
        routing.partition.GetEntry(i) = {0, i};
    CDistancesArray& matrix = *routing.AddMatrix();
    matrix.Allocate(count);
    matrix.SetStraightLineFlag(1);
    matrix.SetDate(PlanningDate());
    for (int from = 0; from < count; ++from)
        for (int to = 0; to < count; ++to) {
            const double distance = instance.Distance(from, to);
            matrix.SetCell(PlanningNode(instance, from), PlanningNode(instance, to),
                           {static_cast<float>(distance), LegMinutes(distance)});
        }
    routing.matricesBuilt = true;
    InstallRoutingDistances();
}

void BuildFleet(const VrptwInstance& instance, int horizonMinutes)
{
    const auto vehicleCost = static_cast<float>(
        VehicleCost(instance, UserParameters().CostForResourceUsed,
                    ReadVehicleCostPerDepotDistance(ConfigurationFolder() + "Params.ini")));
    CResources& fleet = Resources();
    for (int vehicle = 0; vehicle < instance.vehicles; ++vehicle) {
        const std::string name = "V" + std::to_string(vehicle + 1);
        CTruck* truck = fleet.trucks.GetOrAdd(name);
        truck->code = name;
        CTrailer* trailer = fleet.trailers.GetOrAdd("T" + name);
        trailer->code = "T" + name;
        for (TLocationData* place :
             {&truck->base, &truck->endBase, &truck->warehouse, &trailer->base})
            PlaceAt(*place, instance, 0);
        const auto capacity = static_cast<float>(instance.capacity);
        for (int k = 0; k < 3; ++k) {
            trailer->capacity[k] = capacity;
            trailer->overloadedCapacity[k] = capacity;
        }
        CLorry* lorry = fleet.lorries.Add(truck, trailer);
        CDriver* driver = fleet.drivers.AddNew();
        driver->code = "D" + name;
        PlaceAt(driver->base, instance, 0);
        driver->workingWindow = CTimeWindow(0, horizonMinutes);
        // A second trip is penalised, not refused: the depot horizon is one working day.
        driver->maximumTrips = 1;
        int existed = 0;
        CLorryDriver* pair = fleet.pairs.Add(lorry, driver, existed);
        driver->pairRow = pair->row;
        // A vehicle in use has a fixed cost: fewer vehicles win at equal distance.
        pair->costForResourceUsed = vehicleCost;
    }
    fleet.compatibilities.Build(fleet.pairs.GetSize());
}

void BuildOrders(const VrptwInstance& instance)
{
    CModelContext& model = ModelContext();
    CWareHouse& warehouse = *model.wareHouses.AddWareHouse();
    PlaceAt(warehouse.location, instance, 0);
    warehouse.location.serviceMinutes = 0;

    COrders& orders = model.orders;
    for (int customer = 1; customer <= instance.CustomerCount(); ++customer) {
        const VrptwNode& node = instance.nodes[static_cast<std::size_t>(customer)];
        COrder& order = *orders.AddOrder();
        order.plan.index = orders.GetSize() - 1;
        order.EditText(ORDER_CODE) = std::to_string(customer);
        auto* line = new COrderLine;
        line->productCode = "P";
        line->productName = "DEMAND";
        line->quantity = static_cast<float>(node.demand);
        order.lines.Add(line);
        order.lines.header.totalQuantity = static_cast<float>(node.demand);
        TLocationData& place = order.customer.location;
        PlaceAt(place, instance, customer);
        place.serviceMinutes = ScaledUp(node.service);
        place.openingHours.InsertWindow(ScaledUp(node.ready),
                                        LatestStartMinutes(instance, customer));
        order.wareHouse.Edit() = warehouse;
        order.plan.warehouseIndex = 0;
        order.plan.mayStayUnserved = 0;
        order.plan.penaltyLateService = 1;
    }
}

// Every customer the trips of the gene's workspace serve, trip by trip.
std::vector<Route> RoutesOf(const CTrevantorGen& gene)
{
    std::vector<Route> routes;
    const COrders& orders = ModelContext().orders;
    TEstructurasOptimizacionTrevantor& workspace = gene.Workspace();
    for (int row = 0; row < workspace.trips.GetPairCount(); ++row) {
        const CTruckTrips& trips = workspace.Trips(row);
        for (int t = 0; t < trips.GetTripCount(); ++t) {
            Route route;
            for (const CStopPoint& stop : trips.GetTrip(t)->stops)
                if (stop.type == STOP_DELIVERY && stop.HasOrder())
                    route.push_back(std::stoi(orders[stop.order]->Text(ORDER_CODE)));
            if (!route.empty())
                routes.push_back(std::move(route));
        }
    }
    return routes;
}

} // namespace

int LegMinutes(double distance)
{
    return ScaledUp(distance);
}

double MeanDepotDistance(const VrptwInstance& instance)
{
    const int customers = instance.CustomerCount();
    if (customers <= 0)
        return 0.0;
    double sum = 0.0;
    for (int customer = 1; customer <= customers; ++customer)
        sum += instance.Distance(0, customer);
    return sum / customers;
}

double VehicleCost(const VrptwInstance& instance, double fixedCost, double perDepotDistance)
{
    return fixedCost + perDepotDistance * MeanDepotDistance(instance);
}

double ReadVehicleCostPerDepotDistance(const std::string& paramsFile)
{
    const std::string value =
        trv::GetProfileString("Vrptw", "VehicleCostPerDepotDistance", "0", paramsFile);
    char* end = nullptr;
    const double share = std::strtod(value.c_str(), &end);
    // Unreadable, negative or not finite: no share, so a vehicle costs the fixed cost alone.
    if (end == value.c_str() || !std::isfinite(share) || share < 0.0)
        return 0.0;
    return share;
}

int LatestStartMinutes(const VrptwInstance& instance, int customer)
{
    const VrptwNode& node = instance.nodes[static_cast<std::size_t>(customer)];
    const int back = ScaledDown(instance.Depot().due) - ScaledUp(node.service) -
                     LegMinutes(instance.Distance(customer, 0));
    return std::min(ScaledDown(node.due), back);
}

std::string ConfigurationFolder()
{
    // Another profile for a trial of the runner's parameters.
    if (const char* folder = std::getenv("VRPTW_CONFIGURATION_FOLDER"); folder && *folder)
        return std::string(folder) + "/";
    return VRPTW_CONFIGURATION_FOLDER "/";
}

void BuildModel(const VrptwInstance& instance)
{
    ResetUserParameters();
    ResetModelContext();
    ResetResources();
    ResetPlanTripsCopy();
    ResetOptimiserPlanState();
    ResetRoutingContext();
    LoadParameters();
    BuildNodesAndMatrix(instance);
    BuildFleet(instance, ScaledDown(instance.Depot().due));
    BuildOrders(instance);
}

namespace {
// The planning node the model's place of an instance node stands at: the depot's through the
// first truck's base, a customer's through its order.
int NodeOfPlace(int id)
{
    if (id == 0)
        return Resources().trucks[0]->base.nodeIndex;
    return ModelContext().orders[id - 1]->customer.location.nodeIndex;
}
} // namespace

bool MatrixCellsKept(const VrptwInstance& instance)
{
    const CRoutingContext& routing = RoutingContext();
    const int count = static_cast<int>(instance.nodes.size());
    for (int from = 0; from < count; ++from)
        for (int to = 0; to < count; ++to) {
            float km = 0;
            int minutes = 0;
            const double distance = instance.Distance(from, to);
            if (!routing.GetKmAndMinutes(NodeOfPlace(from), NodeOfPlace(to), km, minutes) ||
                km != static_cast<float>(distance) || minutes != LegMinutes(distance))
                return false;
        }
    return true;
}

std::chrono::steady_clock::time_point
ConstructionDeadline(std::chrono::steady_clock::time_point runEnd, double seconds, int customers)
{
    const double reserve =
        std::min(kMostConstructionReserveShare * seconds,
                 kConstructionReserveSeconds + kConstructionReservePerCustomer * customers);
    return runEnd - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(reserve));
}

PlannedRoutes PlanWithEngine(const VrptwInstance& instance, const RunOptions& options)
{
    const auto runStart = std::chrono::steady_clock::now();
    const auto deadline =
        runStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(options.seconds));
    BuildModel(instance);

    HeadlessRunContext context(
        PlanningDate(), options.threads > 0
                            ? options.threads
                            : static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    context.seed = options.seed;
    std::unique_ptr<CTrevantorEngine> holder;
    {
        // The first gene's construction belongs to the instance's time: it stops where the
        // rest of the run would no longer fit, and a count of generations leaves it whole.
        struct ScopedDeadline
        {
            explicit ScopedDeadline(TConstructionDeadline at) { SetConstructionDeadline(at); }
            ~ScopedDeadline() { SetConstructionDeadline(std::nullopt); }
        } construction(options.generations > 0
                           ? TConstructionDeadline()
                           : TConstructionDeadline(ConstructionDeadline(deadline, options.seconds,
                                                                        instance.CustomerCount())));
        holder = StartEngine(context, 0, nullptr);
    }
    if (!holder)
        throw std::runtime_error("the engine did not start on the plan");
    // The engine is torn down after its run loop, also when the instance fails below.
    struct Teardown
    {
        std::unique_ptr<CTrevantorEngine>& holder;
        ~Teardown() { DestroyEngine(holder); }
    } teardown{holder};
    CTrevantorEngine& engine = *holder;
    if (!MatrixCellsKept(instance))
        throw std::runtime_error("the engine's start changed the distance matrix");
    // Without items the run loop would wait for some to come, past any generation limit.
    if (engine.GetCurrentPopulation()->GetGen(0)->GetLength() == 0)
        throw std::runtime_error("the engine has no order or pair to plan");

    // The per-second trace, from a thread of its own so that a run by generations has it too.
    std::mutex traceMutex;
    std::condition_variable traceWake;
    bool traceDone = false;
    std::thread tracer;
    if (options.trace) {
        tracer = std::thread([&] {
            // Seconds of the instance's time, the construction's included.
            std::unique_lock<std::mutex> lock(traceMutex);
            const auto built = std::chrono::steady_clock::now() - runStart;
            for (int second = static_cast<int>(
                                  std::chrono::duration_cast<std::chrono::seconds>(built).count()) +
                              1;
                 ; ++second) {
                if (traceWake.wait_until(lock, runStart + std::chrono::seconds(second),
                                         [&] { return traceDone; }))
                    return;
                const TGenEngine::TProgress progress = engine.GetProgress();
                std::printf("  trace %s %d s: generations %d, evaluations %lld, local searches "
                            "%d, best %.2f\n",
                            instance.name.c_str(), second, progress.generations,
                            static_cast<long long>(progress.evaluations),
                            progress.localSearchPasses, static_cast<double>(progress.bestCost));
                std::fflush(stdout);
            }
        });
    }
    struct StopTracer
    {
        std::mutex& mutex;
        std::condition_variable& wake;
        bool& done;
        std::thread& thread;
        ~StopTracer()
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                done = true;
            }
            wake.notify_all();
            if (thread.joinable())
                thread.join();
        }
    } stopTracer{traceMutex, traceWake, traceDone, tracer};

    std::atomic<int> running{1};
    if (options.generations > 0) {
        engine.SetGenerationLimit(options.generations);
        engine.Ejecuta(running);
    } else {
        engine.SetKnownRunningSeconds(options.seconds);
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::thread worker([&] {
            engine.Ejecuta(running);
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
            finished.notify_all();
        });
        {
            std::unique_lock<std::mutex> lock(mutex);
            finished.wait_until(lock, deadline, [&] { return done; });
        }
        running = 0;
        engine.SetPopulationStopFlags(1);
        engine.Wake();
        worker.join();
        engine.SetPopulationStopFlags(0);
    }

    if (options.trace) {
        // The whole run's work, for comparing settings at equal generations or seconds.
        const TGenEngine::TProgress progress = engine.GetProgress();
        std::printf("  trace %s end: generations %d, evaluations %lld, local searches %d\n",
                    instance.name.c_str(), progress.generations,
                    static_cast<long long>(progress.evaluations), progress.localSearchPasses);
    }
    // The incumbent in detail, as the views would see it.
    auto& best = static_cast<CTrevantorGen&>(*engine.Incumbente("vrptw_runner", true, true));
    PlannedRoutes plan;
    plan.hasEngineFigures = true;
    plan.engineCost = best.Evaluate(0);
    const TCostTotals& totals = best.Workspace().costTotals;
    plan.engineKm = totals.Float(COST_KM);
    plan.engineLateness = totals.Float(COST_LATENESS_PENALTY);
    const CUserParameters& parameters = UserParameters();
    plan.engineVehicleCost = Resources().pairs[0]->costForResourceUsed * parameters.CostFactor *
                             parameters.CostFactorCorrection;
    plan.routes = RoutesOf(best);
    return plan;
}

} // namespace vrptw
