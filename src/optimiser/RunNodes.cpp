#include "optimiser/RunNodes.h"

#include "KLV/Folders.h"
#include "KLV/Geodesy.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "model/HourSpeeds.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/RunContext.h"
#include "params/Parameters.h"
#include "platform/Progress.h"
#include "platform/UserPrompt.h"
#include "routing/DistancesArray.h"
#include "routing/NodesCheck.h"
#include "routing/ParticionMatrices.h"
#include "routing/Routing.h"
#include "routing/RoutingContext.h"
#include "routing/SchNodesList.h"
#include "routing/StraightLineDistances.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <utility>

#define NODES_TRACE(level, format, ...)                                                            \
    TRV_TRACE(level, "NodesAndDistancesArray", format __VA_OPT__(, ) __VA_ARGS__)
#define HAS_TO_TRACE(level, format, ...)                                                           \
    TRV_TRACE(level, "HasToCalculateDistances", format __VA_OPT__(, ) __VA_ARGS__)

// ---- The plan's places
// ---------------------------------------------------------------------------

CModelPlanLocations::CModelPlanLocations() : m_stage(CWareHouseCopy::OpenStage()) {}

CModelPlanLocations::~CModelPlanLocations()
{
    ShareOrderOrigins();
}

void CModelPlanLocations::ShareOrderOrigins()
{
    ModelContext().orders.ShareWarehouseCopies(m_stage);
}

int CModelPlanLocations::GetOrderCount() const
{
    return ModelContext().orders.GetSize();
}

std::string CModelPlanLocations::GetOrderCode(int order) const
{
    return ModelContext().orders[order]->Text(ORDER_CODE);
}

void CModelPlanLocations::GetOrderDeliveries(int order, std::vector<TLocationData*>& locations)
{
    COrder& planned = *ModelContext().orders[order];
    if (!UserParameters().CustomerInOrderLines) {
        locations.push_back(&planned.customer.location);
        return;
    }
    for (COrderLine* line : planned.lines)
        locations.push_back(&line->customer.location);
}

TLocationData* CModelPlanLocations::GetOrderOrigin(int order)
{
    return &ModelContext().orders[order]->wareHouse.Edit().location;
}

int CModelPlanLocations::GetPairCount() const
{
    return Resources().pairs.GetSize();
}

TPairLocations CModelPlanLocations::GetPairLocations(int pair)
{
    const CLorryDriver& held = *Resources().pairs[pair];
    TPairLocations locations;
    if (CTruck* truck = held.GetTruck()) {
        locations.truckBase = &truck->base;
        locations.truckEndBase = &truck->endBase;
        locations.truckWarehouse = &truck->warehouse;
        locations.truckCode = truck->code;
    }
    if (CTrailer* trailer = held.GetTrailer()) {
        locations.trailerBase = &trailer->base;
        locations.trailerEndBase = &trailer->endBase;
        locations.trailerWarehouse = &trailer->warehouse;
    }
    if (held.driver) {
        locations.driverBase = &held.driver->base;
        locations.driverCode = held.driver->code;
    }
    return locations;
}

uint32_t CModelPlanLocations::GetRejectionMask(int order, int pair) const
{
    return ModelContext().rejectionModel.GetRejectionMask(order, pair, false, true);
}

int CModelPlanLocations::GetWarehouseCount() const
{
    return ModelContext().wareHouses.GetSize();
}

TLocationData* CModelPlanLocations::GetWarehouseLocation(int warehouse)
{
    return &ModelContext().wareHouses[warehouse]->location;
}

// ---- Node indexes -------------------------------------------------------------------------------

namespace {
bool StraightLineMode()
{
    return UserParameters().EuclideanInEffect == 1;
}

// Every place whose node index a node check gives: orders or their lines, their loading
// warehouses, the warehouses in warehouse planning, trucks, trailers and drivers. The visit
// depends on the place alone: orders sharing a warehouse copy share the visited one.
template <typename Visit> void ForEachRunPlace(Visit&& visit)
{
    for (COrder* order : ModelContext().orders) {
        if (UserParameters().CustomerInOrderLines)
            for (COrderLine* line : order->lines)
                visit(line->customer.location);
        else
            visit(order->customer.location);
    }
    ModelContext().orders.EditWarehouseCopies([&visit](CWareHouse& copy) { visit(copy.location); });
    if (static_cast<ELoadingProblem>(UserParameters().LoadingProblem) ==
        ELoadingProblem::WarehouseFromList)
        for (CWareHouse* warehouse : ModelContext().wareHouses)
            visit(warehouse->location);
    for (CLorryDriver* pair : Resources().pairs) {
        if (CTruck* truck = pair->GetTruck())
            visit(truck->base);
        if (CTrailer* trailer = pair->GetTrailer())
            visit(trailer->base);
    }
    for (CDriver* driver : Resources().drivers)
        visit(driver->base);
}

// The check numbers only the places it collects (no trailer base, no loading warehouse outside
// the kinds that plan them): one it passed by may still hold the number of a node that now
// stands elsewhere. Such a place takes the node at its own point, or none. On straight lines a
// place without a point has no distance to anywhere: it keeps no node, as the locator leaves it,
// so its order is listed and left out instead of being planned 0 km from everything.
void DropStaleNodeIndexes(const CSchNodesList& nodes)
{
    const bool straightLines = StraightLineMode();
    ForEachRunPlace([&nodes, straightLines](TLocationData& place) {
        if (place.nodeIndex < 0)
            return;
        if (straightLines && !place.IsLocated()) {
            place.nodeIndex = -1;
            return;
        }
        const CNode* node = nodes.GetNode(place.nodeIndex);
        if (node == nullptr ||
            !node->IsSamePoint(place.coordinates.longitude, place.coordinates.latitude))
            place.nodeIndex = place.IsLocated() ? nodes.FindNode(place) : -1;
    });
}
} // namespace

void ResetNodeIndexes()
{
    ForEachRunPlace([](TLocationData& place) { place.nodeIndex = -1; });
}

// ---- Whether a class's matrix is calculated -----------------------------------------------------

namespace {
const CDistancesArray* ClassMatrix(int classNumber)
{
    const auto& matrices = RoutingContext().matrices;
    if (classNumber < 0 || static_cast<std::size_t>(classNumber) >= matrices.size())
        return nullptr;
    return matrices[static_cast<std::size_t>(classNumber)].get();
}
} // namespace

bool OnlyChangesToCalculate(bool askedForChanges, int newOrReplaced, int nodeCount)
{
    return askedForChanges && 2 * newOrReplaced < nodeCount;
}

bool HasToCalculateDistances(bool sameNodes, int classNumber, const trv::OleDate& /*date*/,
                             bool& onlyChanges)
{
    const CDistancesArray* matrix = ClassMatrix(classNumber);
    const bool kept = matrix != nullptr && matrix->GetNodeCount() > 0 &&
                      (matrix->IsValid() || StraightLineMode());
    bool calculate = true;
    if (sameNodes && kept) {
        calculate = false;
        HAS_TO_TRACE(2, "HasToCalculateDistances, bCalculateDistances=0 por que bSameNodes=1");
    } else {
        HAS_TO_TRACE(2, "HasToCalculateDistances, bCalculateDistances=1 por que bSameNodes=0");
        if (!onlyChanges)
            return true;
    }
    // Vehicle types only matter to a matrix made for several of them.
    if (matrix == nullptr || matrix->Slots().size() <= 1)
        return calculate;
    if (!calculate)
        HAS_TO_TRACE(2, "HasToCalculateDistances, !bCalculateDistances No hay que calcular las "
                        "distancias");
    if (onlyChanges)
        HAS_TO_TRACE(2, "HasToCalculateDistances, bOnlyChanges Solo hay que calcular los cambios");
    HAS_TO_TRACE(2, "HasToCalculateDistances, nVehTypes>0 Hay tipos de vehiculos");
    const std::vector<int32_t>& types = matrix->Slots();
    for (const CLorryDriver* pair : Resources().pairs) {
        const CTruck* truck = pair->GetTruck();
        if (truck == nullptr || truck->speedLevel == -1)
            continue;
        if (std::find(types.begin(), types.end(), truck->speedLevel) == types.end()) {
            HAS_TO_TRACE(1, "HasToCalculateDistances, No he encontrado el tipo de vehiculo");
            onlyChanges = false;
            return true;
        }
    }
    return calculate;
}

// ---- Calculating the matrices -------------------------------------------------------------------

namespace {
// The wait dialog's text for a class.
void ShowClassCaption(trv::Progress& progress, int classNumber, int classCount)
{
    progress.SetCaption(Translate("ActualizaDistanciasEuclideas...") + "\n" +
                        TranslateFormat("DistanceArray", classNumber + 1, classCount));
}

// The speed levels of the plan's trucks, each once: the vehicle types a matrix is made for.
std::vector<int32_t> PlanVehicleTypes()
{
    std::vector<int32_t> types;
    for (const CLorryDriver* pair : Resources().pairs)
        if (const CTruck* truck = pair->GetTruck())
            if (truck->speedLevel != -1 &&
                std::find(types.begin(), types.end(), truck->speedLevel) == types.end())
                types.push_back(truck->speedLevel);
    return types;
}
} // namespace

bool CalculateClassMatrix(IRunContext& context, trv::Progress& progress,
                          const CClasificacionNodos& partition, int classNumber,
                          bool /*onlyChanges*/)
{
    CRoutingContext& routing = RoutingContext();
    CDistancesArray& matrix = *routing.AddMatrix();
    ShowClassCaption(progress, classNumber, partition.GetClassCount());
    CRouting* provider = context.RoutingProvider();
    const std::vector<int>* nodes = partition.GetClassNodes(classNumber);
    if (provider == nullptr || nodes == nullptr)
        return false;
    const std::vector<int32_t> types = PlanVehicleTypes();
    const bool calculated = provider->CalculateMatrix(
        partition.GetClassLastRow(classNumber), *nodes, matrix, context.PlanningDate(),
        context.RoutingServerMode(), types.empty() ? -1 : types.front());
    // A failed calculation may have left cells behind: they are never taken for a valid matrix.
    matrix.SetValid(calculated);
    if (calculated)
        matrix.Slots() = types;
    return calculated;
}

namespace {
// The point of every node slot, to tell afterwards which nodes are new or moved.
std::vector<std::pair<double, double>> NodePoints(const CSchNodesList& nodes)
{
    std::vector<std::pair<double, double>> points;
    for (int index = 0; index < nodes.GetSize(); ++index) {
        const CNode* node = nodes.GetNode(index);
        points.emplace_back(node ? node->x : kNotLocatedCoordinate,
                            node ? node->y : kNotLocatedCoordinate);
    }
    return points;
}

// A node's point with its matrix cell: the identity a cell is kept under.
struct TMatrixPlace
{
    double x = 0;
    double y = 0;
    int matrixClass = -1;
    int row = -1;
};

std::vector<TMatrixPlace> MatrixPlaces(const std::vector<std::pair<double, double>>& points)
{
    std::vector<TMatrixPlace> places;
    const CClasificacionNodos& partition = RoutingContext().partition;
    for (std::size_t node = 0; node < points.size(); ++node) {
        const TTranslationEntry entry = partition.FindEntry(static_cast<int>(node));
        if (entry.Exists())
            places.push_back(
                {points[node].first, points[node].second, entry.matrixClass, entry.row});
    }
    return places;
}

// Copies the previous matrix's cells into the new one between the same places, found by point.
void CopyKnownCells(const CDistancesArray& previous, CDistancesArray& matrix,
                    const std::vector<TMatrixPlace>& placesBefore, int matrixClass,
                    const std::vector<int>& classNodes)
{
    std::map<std::pair<double, double>, int> oldRows;
    for (const TMatrixPlace& place : placesBefore)
        if (place.matrixClass == matrixClass && place.row < previous.GetNodeCount())
            oldRows.emplace(std::make_pair(place.x, place.y), place.row);
    const CRoutingContext& routing = RoutingContext();
    std::vector<std::pair<int, int>> rows; // new row, old row
    for (int node : classNodes) {
        const CNode* point = routing.nodes.GetNode(node);
        const TTranslationEntry entry = routing.partition.FindEntry(node);
        if (point == nullptr || !entry.Exists() || entry.row >= matrix.GetNodeCount())
            continue;
        const auto found = oldRows.find({point->x, point->y});
        if (found != oldRows.end())
            rows.emplace_back(entry.row, found->second);
    }
    for (const auto& [newFrom, oldFrom] : rows)
        for (const auto& [newTo, oldTo] : rows)
            matrix.Cell(newFrom, newTo) = previous.Cell(oldFrom, oldTo);
}

int CountNewOrReplaced(const std::vector<std::pair<double, double>>& before,
                       const CSchNodesList& nodes)
{
    int count = 0;
    for (int index = 0; index < nodes.GetSize(); ++index) {
        const CNode* node = nodes.GetNode(index);
        if (node == nullptr || !node->HasPoint())
            continue;
        if (static_cast<std::size_t>(index) >= before.size() ||
            !node->IsSamePoint(before[static_cast<std::size_t>(index)].first,
                               before[static_cast<std::size_t>(index)].second))
            ++count;
    }
    return count;
}

// The orders whose places have no node after the check, by code: what the person is told.
std::vector<std::string> UnlocatedPlaces(CModelPlanLocations& plan)
{
    std::vector<std::string> codes;
    std::vector<TLocationData*> deliveries;
    for (int order = 0; order < plan.GetOrderCount(); ++order) {
        deliveries.clear();
        plan.GetOrderDeliveries(order, deliveries);
        for (const TLocationData* delivery : deliveries)
            if (delivery->nodeIndex < 0) {
                codes.push_back(plan.GetOrderCode(order) + " " + delivery->code + " " +
                                delivery->city);
                break;
            }
    }
    return codes;
}

} // namespace

// Node check, driver-vehicle table, rejections and partition: steps shared by both paths.
bool CheckNodesAndPartition(IRunContext& context, CModelPlanLocations& plan, int& status,
                            TNodeCheckResult& result, const TNodeCheckOptions& options)
{
    CRoutingContext& routing = RoutingContext();
    TNodeCheckHost host;
    host.plan = &plan;
    host.locator = context.Locator();
    host.locatorMode = context.LocatorMode();
    host.routingMethod = context.RoutingMethod();
    host.routing = context.RoutingProvider();
    host.ui = context.NodeCheckUi();
    status = routing.nodes.CheckTodayNodes(host, options, result);
    if (status == -2)
        return false;
    DropStaleNodeIndexes(routing.nodes);
    return true;
}

namespace {

bool RejectionsAndPartition(CModelPlanLocations& plan)
{
    CRoutingContext& routing = RoutingContext();
    Resources().compatibilities.BuildDriverVehicleMatrix(Resources().pairs);
    NODES_TRACE(2, "Antes del InitRejections");
    if (!ModelContext().rejectionModel.InitRejections(
            ModelContext().orders.GetSize(), Resources().pairs.GetSize(),
            ModelContext().wareHouses.GetSize(), false, false, true)) {
        NODES_TRACE(1, "Rejections.InitRejections ha devuelto FALSE");
        return false;
    }
    NODES_TRACE(2, "Antes del SeparaEnEquivalentes");
    routing.partition.SeparaEnEquivalentes(plan);
    NODES_TRACE(2, "Antes del AsignaMatrizPedido");
    routing.partition.AsignaMatrizPedido(plan);
    NODES_TRACE(2, "Antes del RegeneraINodeNumber");
    routing.partition.RegeneraINodeNumber(plan, routing.nodes, true);
    return true;
}
} // namespace

namespace {
// What the run does once the person was told of places without a node.
enum class EUnlocatedAnswer
{
    GoOn,        // the run goes on without them
    Stop,        // the run stops: the matrices are not ready
    StopAsReady, // appended orders wait for the locator; what stands is kept
};

// Tells of the places without a node: by mail in an unattended run, else by a warning or a
// question; calculate says whether matrices were to be calculated anyway.
EUnlocatedAnswer AnswerUnlocatedPlaces(IRunContext& context, CModelPlanLocations& plan, int status,
                                       bool noneLocated, const TNodesRunOptions& options,
                                       bool calculate)
{
    NODES_TRACE(2, status == 0 ? "CheckTodayNodes ha devuelto ERROR"
                               : "CheckTodayNodes ha devuelto CHECK_ERROR");
    context.SetNodeCheckFailed(true);
    const bool append = options.append;
    const std::string key = noneLocated ? "ThereIsntAnyNodeLocated"
                            : append    ? "ThereAreNodesNotLocated-Append"
                                        : "ThereAreNodesNotLocated";
    if (append && !noneLocated)
        context.SetNodeCheckFailed(false);
    const std::string text = trv::MessageListText(Translate(key), UnlocatedPlaces(plan));
    bool answeredYes = false;
    if (context.UnattendedMail()) {
        NODES_TRACE(2, "Hay error preparo el correo");
        if (context.MayMailErrors()) {
            context.MailError(text);
            context.SetMayMailErrors(false);
            NODES_TRACE(2, "Despues de enviar el correo");
        }
        answeredYes = true;
    } else {
        NODES_TRACE(2, "Hay error preparo el dialogo de error");
        if (noneLocated) {
            trv::GetUserPrompt().ShowMessage(key, text, trv::MessageKind::Warning);
            answeredYes = true;
        } else if (append) {
            trv::GetUserPrompt().ShowMessage(key, text, trv::MessageKind::Warning);
            context.ShowLocatorPane(false);
            if (context.NodeCheckFailed() || !calculate)
                return EUnlocatedAnswer::StopAsReady;
            answeredYes = true;
        } else {
            answeredYes = trv::GetUserPrompt().AskQuestion(
                              key, text, false, trv::PromptAnswer::Yes) == trv::PromptAnswer::Yes;
        }
    }
    if (options.fromPrepare && noneLocated)
        return EUnlocatedAnswer::Stop;
    if (!answeredYes && (!calculate || context.NodeCheckFailed()))
        return EUnlocatedAnswer::Stop;
    return EUnlocatedAnswer::GoOn;
}

// Whether kept matrices must be calculated again after the check: new or replaced nodes, or a
// class whose matrix does not fit them. onlyChanges says whether new nodes alone would do.
bool MatricesOutdated(IRunContext& context, bool append, int sizeBefore,
                      const std::vector<std::pair<double, double>>& pointsBefore, bool& onlyChanges)
{
    CRoutingContext& routing = RoutingContext();
    const int newOrReplaced = CountNewOrReplaced(pointsBefore, routing.nodes);
    onlyChanges = OnlyChangesToCalculate(append, newOrReplaced, routing.nodes.GetSize());
    if (append && !onlyChanges) {
        NODES_TRACE(2, "NodesAndDistancesArray bOnlyChanges=1, ponemos bOnlyChanges a FALSE");
        NODES_TRACE(2, "2*iNewOrReplaced>=SchNodesList.GetSize(), ponemos bOnlyChanges a FALSE");
        return true;
    }
    const bool sameNodes = routing.nodes.GetSize() == sizeBefore && newOrReplaced == 0;
    for (int classNumber = 0; classNumber < routing.partition.GetClassCount(); ++classNumber)
        if (ClassMatrix(classNumber) == nullptr ||
            HasToCalculateDistances(sameNodes, classNumber, context.PlanningDate(), onlyChanges))
            return true;
    return false;
}

// Every class's matrix from the routing provider; false when one cannot be calculated.
// Nodes the provider could not reach from most others are taken for unlocated and clear
// allRouted.
bool CalculateRoutedMatrices(IRunContext& context, trv::Progress& progress, bool onlyChanges,
                             bool& allRouted)
{
    CRoutingContext& routing = RoutingContext();
    const int classCount = routing.partition.GetClassCount();
    routing.routedPairs.clear();
    routing.ClearMatrices();
    for (int classNumber = 0; classNumber < classCount; ++classNumber) {
        CRouting* provider = context.RoutingProvider();
        const std::vector<int>* nodes = routing.partition.GetClassNodes(classNumber);
        if (provider != nullptr && nodes != nullptr)
            provider->PlaceNodes(*nodes, routing.nodes);
        NODES_TRACE(2, "calculando matriz=%d", classNumber);
        if (provider == nullptr ||
            !CalculateClassMatrix(context, progress, routing.partition, classNumber, onlyChanges)) {
            context.ClearPendingRoutes();
            return false;
        }
        for (const TRoutingFailure& failure : context.RoutingFailures())
            if (2 * failure.failures > routing.nodes.GetSize()) {
                context.MarkUnroutableNode(failure.node);
                context.ShowLocatorPane(true);
                allRouted = false;
            }
    }
    routing.nodes.Save(GetTempFolder(1) + "Nodes.dat");
    return true;
}

// Every class's matrix on straight lines. Cells measured before (a road cell, a planner's
// correction) are kept, each with the places it was measured between: the check may have
// renumbered them.
void CalculateStraightLineMatrices(IRunContext& context, trv::Progress& progress,
                                   const std::vector<TMatrixPlace>& placesBefore)
{
    CRoutingContext& routing = RoutingContext();
    std::vector<std::unique_ptr<CDistancesArray>> previous = std::move(routing.matrices);
    routing.matrices.clear();
    const int classCount = routing.partition.GetClassCount();
    for (int classNumber = 0; classNumber < classCount; ++classNumber) {
        const std::vector<int>* nodes = routing.partition.GetClassNodes(classNumber);
        CDistancesArray& matrix = *routing.AddMatrix();
        ShowClassCaption(progress, classNumber, classCount);
        ActualizaDistanciasEuclideas(
            matrix, &progress, routing.partition.GetClassLastRow(classNumber) + 1,
            nodes ? *nodes : std::vector<int>{}, context.PlanningDate(), classNumber + 1);
        matrix.SetStraightLineFlag(1);
        matrix.Slots() = PlanVehicleTypes();
        if (static_cast<std::size_t>(classNumber) < previous.size() &&
            previous[static_cast<std::size_t>(classNumber)] && nodes)
            CopyKnownCells(*previous[static_cast<std::size_t>(classNumber)], matrix, placesBefore,
                           classNumber, *nodes);
        matrix.SetValid(true);
    }
}
} // namespace

bool NodesAndDistancesArray(IRunContext& context, bool& nodesMissing,
                            const TNodesRunOptions& options)
{
    CRoutingContext& routing = RoutingContext();
    trv::Progress& progress = trv::GetProgress();
    CModelPlanLocations plan;
    nodesMissing = false;
    bool calculate = routing.matrices.empty();
    const int sizeBefore = routing.nodes.GetSize();
    const auto pointsBefore = NodePoints(routing.nodes);
    const std::vector<TMatrixPlace> placesBefore = MatrixPlaces(pointsBefore);
    int status = 1;
    TNodeCheckResult check;

    if (options.onlyDistances) {
        NODES_TRACE(2, "bOnlyDistances=1, solo calculamos las distancias");
        calculate = true;
        ResetNodeIndexes();
        if (!CheckNodesAndPartition(context, plan, status, check))
            return false;
        NODES_TRACE(2, "Después del check todays nodes");
    } else {
        NODES_TRACE(2, "bOnlyDistances=0, calculamos las distancias y comprobamos nodos");
        if (!CheckNodesAndPartition(context, plan, status, check))
            return false;
        NODES_TRACE(2, "Después del check todays nodes segundo");
    }
    if (!RejectionsAndPartition(plan))
        return false;
    // Before the matrices take their memory.
    plan.ShareOrderOrigins();
    // The partition is never split (the parameter is cleared on loading): one translation.
    routing.partition.Clear();
    routing.partition.SetSingleMatrixTranslation(routing.nodes);
    if (!options.onlyDistances && routing.matrices.size() == 1 &&
        (!routing.matrices.front() ||
         routing.matrices.front()->GetNodeCount() < routing.nodes.GetSize()))
        calculate = true;

    // Places without coordinates.
    if (status == 0 || status == 2) {
        nodesMissing = true;
        if (!options.quiet)
            switch (AnswerUnlocatedPlaces(context, plan, status, check.noneLocated, options,
                                          calculate)) {
            case EUnlocatedAnswer::Stop:
                return false;
            case EUnlocatedAnswer::StopAsReady:
                return true;
            case EUnlocatedAnswer::GoOn:
                break;
            }
    } else if (!options.quiet) {
        context.SetMayMailErrors(true);
    }

    NODES_TRACE(2, "Antes del bCalculateDistances");
    bool onlyChanges = false;
    if (!calculate)
        calculate =
            MatricesOutdated(context, options.append, sizeBefore, pointsBefore, onlyChanges);

    NODES_TRACE(2, "Antes del OnSetLocatorDialogIn");
    context.ShowLocatorPane(false);
    NODES_TRACE(2, "DriverVehiclesCompatibilities, Antes del InitRejections");

    bool result = true;
    const bool routed =
        !StraightLineMode() || (context.RoutingProviderReady() && context.Engine() == nullptr &&
                                UserParameters().PrimerCalculoSinEuclideas != 0);
    if (routed) {
        NODES_TRACE(2, "CALCULANDO LA MATRIZ COMO SIEMPRE SE HA HECHO");
        if (calculate && !CalculateRoutedMatrices(context, progress, onlyChanges, result))
            return false;
    } else {
        NODES_TRACE(2, "ESTAMOS EN EUCLIDEAS Y SE CALCULA LA MATRIZ COMO LO HACEN LAS EUCLIDEAS");
        CalculateStraightLineMatrices(context, progress, placesBefore);
    }
    routing.matricesBuilt = result;
    // The evaluation reads the run's matrices from here on.
    if (result) {
        InstallRoutingDistances();
        context.ShowDistancesUsed();
    }
    progress.SetCaption("");
    return result;
}

bool PrepareNodesAndDistances(IRunContext& context, bool onlyDistances)
{
    context.PauseTimers(true);
    bool nodesMissing = false;
    const bool result = NodesAndDistancesArray(
        context, nodesMissing, {.fromPrepare = true, .onlyDistances = onlyDistances});
    context.PauseTimers(false);
    UpdateTravelTimeAdjustmentFlag(HourSpeedsLoaded());
    return result;
}

void ReleaseDistanceMatrices()
{
    CRoutingContext& routing = RoutingContext();
    for (auto& matrix : routing.matrices)
        if (matrix)
            matrix->Free();
    routing.ClearMatrices();
    const std::filesystem::path folder = GetTempFolder(1);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() >= 13 && name.starts_with("Distance_") && name.ends_with(".dat"))
            std::filesystem::remove(entry.path(), error);
    }
}
