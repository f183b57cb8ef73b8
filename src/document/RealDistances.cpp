// Road distances for the legs a straight-line plan actually drives: collected from the
// incumbent, routed in batches, written into the class matrices, and the straight-line cells
// left rescaled by the measured road factor and speed.

#include "KLV/CriticalSection.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "containers/BoolTable.h"
#include "document/IncumbentTrips.h"
#include "document/TrevantorDoc.h"
#include "model/Locations.h"
#include "model/ModelContext.h"
#include "model/StopPoint.h"
#include "model/Trip.h"
#include "model/TruckTrips.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/TrevantorEngine.h"
#include "params/Parameters.h"
#include "platform/UserPrompt.h"
#include "routing/RoutingContext.h"
#include "routing/StraightLineDistances.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>

#define DISTANCES_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

namespace {

// The provider takes at most this many legs a route.
constexpr int kDistanceBatchLegs = 200;

bool EndsRealDistanceLeg(int type)
{
    switch (type) {
    case STOP_DEPOT:
    case STOP_LOAD:
    case STOP_UNLOAD:
    case STOP_DELIVERY:
    case STOP_COLLECTION:
    case STOP_RETURN:
    case STOP_PLATFORM_COLLECTION:
    case STOP_PLATFORM_DELIVERY:
    case STOP_PARKING:
        return true;
    default:
        return false;
    }
}

int StopNode(const CStopPoint& stop)
{
    return stop.place != nullptr ? stop.place->nodeIndex : -1;
}

int NodeCount()
{
    return std::max(RoutingContext().nodes.GetMaxIndex() + 1, 0);
}

CSimpleList<TDistanceNodeRecord>::Node* LegAt(const CSimpleList<TDistanceNodeRecord>& list,
                                              int index)
{
    CSimpleList<TDistanceNodeRecord>::Node* node = list.GetFirst();
    for (int i = 0; node != nullptr && i < index; ++i)
        node = node->GetNext();
    return node;
}

// The cell of the leg in its class matrix, or null when a node has no row there.
TDistanceCell* LegCell(const TDistanceNodeRecord& leg)
{
    CRoutingContext& routing = RoutingContext();
    const TTranslationEntry from = routing.partition.FindEntry(leg.originNode);
    const TTranslationEntry to = routing.partition.FindEntry(leg.destinationNode);
    if (!from.Exists() || !to.Exists() || from.matrixClass != leg.matrixClass ||
        static_cast<std::size_t>(leg.matrixClass) >= routing.matrices.size())
        return nullptr;
    CDistancesArray* matrix = routing.matrices[static_cast<std::size_t>(leg.matrixClass)].get();
    if (matrix == nullptr || from.row >= matrix->GetNodeCount() || to.row >= matrix->GetNodeCount())
        return nullptr;
    return &matrix->Cell(from.row, to.row);
}

} // namespace

// ---- Known legs ---------------------------------------------------------------------------------

// The class's table over every node, made or grown (keeping its bits) when it does not cover
// them: a plan loaded without it starts all clear.
CBoolTable& CTrevantorDoc::KnownLegTable(int matrixClass)
{
    auto& tables = RoutingContext().routedPairs;
    if (tables.size() <= static_cast<std::size_t>(matrixClass))
        tables.resize(static_cast<std::size_t>(matrixClass) + 1);
    std::unique_ptr<CBoolTable>& table = tables[static_cast<std::size_t>(matrixClass)];
    if (!table)
        table = std::make_unique<CBoolTable>();
    const int nodes = NodeCount();
    if (table->GetColumns() < nodes || table->GetRows() < nodes)
        table->Resize(std::max(table->GetColumns(), nodes), std::max(table->GetRows(), nodes));
    return *table;
}

bool CTrevantorDoc::IsKnownLeg(const TDistanceNodeRecord& leg) const
{
    const auto& tables = RoutingContext().routedPairs;
    if (leg.matrixClass < 0 || static_cast<std::size_t>(leg.matrixClass) >= tables.size())
        return false;
    const CBoolTable* table = tables[static_cast<std::size_t>(leg.matrixClass)].get();
    return table != nullptr && leg.originNode < table->GetColumns() &&
           leg.destinationNode < table->GetRows() &&
           table->GetBit(leg.originNode, leg.destinationNode) != 0;
}

// ---- Collecting the incumbent's legs ------------------------------------------------------------

int CTrevantorDoc::sacarNodosIncumbente()
{
    CTrevantorEngine* engine = pEngine.load();
    if (engine == nullptr)
        return 0;
    // A new pass counts its batches from its first leg.
    if (PendingDistanceNodes.GetCount() == 0)
        m_sentDistanceNodes = 0;
    const int before = PendingDistanceNodes.GetCount();
    const std::lock_guard<std::recursive_mutex> readers(engine->GetReadersLock());
    const TEstructurasOptimizacionTrevantor& workspace =
        TripsOf(DecodedIncumbent(*engine, "CTrevantorDoc::sacarNodosIncumbente"));
    const int pairs = workspace.trips.GetPairCount();
    if (pairs <= 0)
        return 0;
    // A set of the plan's legs, not a nodes × nodes table: that table took tens of MB on every
    // call with thousands of orders.
    std::unordered_set<std::uint64_t> queued;
    for (int row = 0; row < pairs; ++row) {
        const CTruckTrips& plan = workspace.Trips(row);
        for (int index = 0; index < plan.GetTripCount(); ++index) {
            int previous = -1;
            int lastWarehouse = -1;
            for (const CStopPoint& stop : plan.GetTrip(index)->stops) {
                const int node = StopNode(stop);
                if (stop.type == STOP_LOAD || stop.type == STOP_UNLOAD)
                    lastWarehouse = node;
                if (node < 0 || !EndsRealDistanceLeg(stop.type))
                    continue;
                OfferLegBothWays(previous, node, queued);
                previous = node;
            }
            OfferLegBothWays(previous, lastWarehouse, queued);
        }
    }
    return PendingDistanceNodes.GetCount() - before;
}

// Both directions of the leg, unless its ends lie at the same routing position (or either has
// none): a leg of 0 km needs no road.
void CTrevantorDoc::OfferLegBothWays(int node, int other, std::unordered_set<std::uint64_t>& queued)
{
    const CSchNodesList& nodes = RoutingContext().nodes;
    const CNode* first = nodes.GetNode(node);
    const CNode* second = nodes.GetNode(other);
    if (first == nullptr || second == nullptr || !first->HasPoint() || !second->HasPoint())
        return;
    CRouting* provider = RoutingProvider();
    TRoutingPoint a;
    TRoutingPoint b;
    provider->GeoToRouting(first->x, first->y, a.x, a.y);
    provider->GeoToRouting(second->x, second->y, b.x, b.y);
    if (a.x == b.x && a.y == b.y)
        return;
    const int nodeCount = NodeCount();
    for (const auto& [origin, destination] : {std::pair{node, other}, std::pair{other, node}}) {
        const std::uint64_t key =
            static_cast<std::uint64_t>(origin) << 32 | static_cast<std::uint32_t>(destination);
        if (origin >= nodeCount || destination >= nodeCount || queued.contains(key))
            continue;
        if (QueueDistanceLeg(origin, destination))
            queued.insert(key);
    }
}

bool CTrevantorDoc::QueueDistanceLeg(int originNode, int destinationNode)
{
    const TTranslationEntry from = RoutingContext().partition.FindEntry(originNode);
    if (!from.Exists() || destinationNode < 0)
        return false;
    TDistanceNodeRecord leg;
    leg.originNode = originNode;
    leg.destinationNode = destinationNode;
    leg.matrixClass = from.matrixClass;
    if (IsKnownLeg(leg))
        return false;
    PendingDistanceNodes.AddTail(leg);
    return true;
}

// ---- Sending batches ----------------------------------------------------------------------------

bool CTrevantorDoc::calcularDistanciasReales()
{
    const int total = PendingDistanceNodes.GetCount();
    const int batch = std::min(kDistanceBatchLegs, total - m_sentDistanceNodes);
    if (total == 0 || batch <= 0)
        return false;
    CRouting* provider = RoutingProvider();
    const CSchNodesList& nodes = RoutingContext().nodes;
    std::vector<TRoutingPoint> stations;
    stations.reserve(static_cast<std::size_t>(batch) * 2);
    int added = 0;
    CSimpleList<TDistanceNodeRecord>::Node* node = LegAt(PendingDistanceNodes, m_sentDistanceNodes);
    for (int i = 0; i < batch && node != nullptr; ++i) {
        CSimpleList<TDistanceNodeRecord>::Node* next = node->GetNext();
        const TDistanceNodeRecord& leg = node->GetValue();
        const CNode* origin = nodes.GetNode(leg.originNode);
        const CNode* destination = nodes.GetNode(leg.destinationNode);
        // Known meanwhile (both directions of a leg are often answered by one batch), or no
        // longer a node of the plan: dropped before sending.
        if (IsKnownLeg(leg) || origin == nullptr || destination == nullptr) {
            PendingDistanceNodes.SetCurrent(node);
            PendingDistanceNodes.RemoveCurrent();
        } else {
            TRoutingPoint from;
            TRoutingPoint to;
            provider->GeoToRouting(origin->x, origin->y, from.x, from.y);
            provider->GeoToRouting(destination->x, destination->y, to.x, to.y);
            stations.push_back(from);
            stations.push_back(to);
            ++added;
        }
        node = next;
    }
    DISTANCES_TRACE(2, "calcularDistanciasReales", "Nodos a calcular=%d reales %d", batch, added);
    bool sent = false;
    if (added > 0)
        sent = provider->CalculaDistanciaRealParaEuclideas(stations, false, m_sentDistanceNodes,
                                                           added, PendingDistanceNodes.GetCount());
    DISTANCES_TRACE(2, "calcularDistanciasReales",
                    "recalculo de distancias=(%d distancias calculadas) vamos por %d", batch,
                    m_sentDistanceNodes);
    return sent;
}

// ---- Answers ------------------------------------------------------------------------------------

void CTrevantorDoc::OnRouteMessage(int wParam, std::intptr_t lParam)
{
    if (wParam == kRouteListed) {
        // A batch of a pass that ended meanwhile (a stop, an error) belongs to nobody.
        if (!bCalculatingDistances || lParam == 0) {
            DISTANCES_TRACE(2, "ActualizaDistancias", "Ruta calculada sin lote pendiente");
            return;
        }
        ActualizaDistancias(reinterpret_cast<const TItinerary*>(lParam), -1);
        return;
    }
    if (wParam == kRouteFailed && lParam >= 0 && bCalculatingDistances)
        ActualizaDistancias(nullptr, static_cast<int>(lParam));
}

// The provider's error ends the pass: the legs not yet answered go again at a later refresh.
void CTrevantorDoc::ClearPendingRoutes(bool /*both*/)
{
    bCalculatingDistances = 0;
}

void CTrevantorDoc::ActualizaDistancias(const TItinerary* itinerary, int code)
{
    if (code >= 0) {
        GiveUpIsolatedNode(code);
        return;
    }
    CRouting* provider = RoutingProvider();
    COrders& orders = ModelContext().orders;
    if (iHayUnTimerCorriendo != 0 || orders.ordersChanged != 0) {
        DISTANCES_TRACE(2, "ActualizaDistancias",
                        "Salgo de la función ActualizaDistancias porque hay un timer corriendo");
        provider->KillAndReleaseEverything(CRouting::TIPO_AMBOS, true);
        DISTANCES_TRACE(2, "ActualizaDistancias", "Despues del KillAndReleaseEverything");
        orders.ordersChanged = 0;
        bCalculatingDistances = 0;
        return;
    }
    DISTANCES_TRACE(2, "ActualizaDistancias", "Entrando Actualizando Distancias");
    int answered = 0;
    PauseAllTimers(true);
    {
        std::optional<CStepLock> step;
        if (pEngine.load() != nullptr)
            step.emplace("CTrevantorDoc::ActualizaDistancias");
        DISTANCES_TRACE(2, "ActualizaDistancias",
                        "Actualizando Distancias Después CriticalSection");
        if (itinerary != nullptr)
            answered = StoreBatchDistances(*itinerary);
    }
    PauseAllTimers(false);
    m_sentDistanceNodes += answered;
    provider->KillAndReleaseEverything(CRouting::TIPO_AMBOS, true);
    // An empty answer would send the same batch again for ever.
    if (answered == 0) {
        DISTANCES_TRACE(1, "ActualizaDistancias", "Lote sin distancias: se deja para más tarde");
        bCalculatingDistances = 0;
        return;
    }
    if (m_sentDistanceNodes < PendingDistanceNodes.GetCount()) {
        DISTANCES_TRACE(2, "ActualizaDistancias", "NodoActual Distancias=%d Trayectos en Total=%d",
                        m_sentDistanceNodes, PendingDistanceNodes.GetCount());
        // A batch that cannot go ends the pass: its legs go again at a later refresh.
        if (!calcularDistanciasReales())
            bCalculatingDistances = 0;
        return;
    }
    DISTANCES_TRACE(2, "ActualizaDistancias", "Saliendo Calculo Distancias");
    RescaleUnknownLegs();
    bRefreshPending = 1;
    CTrevantorEngine* engine = pEngine.load();
    if (engine != nullptr && !bEngineRebuilding)
        engine->Revalora();
    bCalculatingDistances = 0;
}

// The road values of the batch into the class matrices; the number of legs answered.
int CTrevantorDoc::StoreBatchDistances(const TItinerary& itinerary)
{
    std::vector<TRouteLeg> values;
    const int answered = RoutingProvider()->GetRouteValues(itinerary, values, 0);
    DISTANCES_TRACE(2, "ActualizaDistancias", "Actualizando Distancias (%d) quedan en trayectos %d",
                    answered, PendingDistanceNodes.GetCount() - m_sentDistanceNodes);
    CSimpleList<TDistanceNodeRecord>::Node* node = LegAt(PendingDistanceNodes, m_sentDistanceNodes);
    int stored = 0;
    for (; stored < answered && node != nullptr && static_cast<std::size_t>(stored) < values.size();
         ++stored, node = node->GetNext()) {
        TDistanceNodeRecord& leg = node->GetValue();
        leg.roadKm = values[static_cast<std::size_t>(stored)].km;
        leg.roadMinutes = values[static_cast<std::size_t>(stored)].minutes;
        if (IsKnownLeg(leg))
            continue;
        TDistanceCell* cell = LegCell(leg);
        if (cell == nullptr)
            continue;
        m_roadDistanceSums.straightKm += cell->km;
        cell->km = leg.roadKm;
        cell->minutes = leg.roadMinutes;
        m_roadDistanceSums.roadKm += leg.roadKm;
        m_roadDistanceSums.roadMinutes += leg.roadMinutes;
        KnownLegTable(leg.matrixClass).SetBit(leg.originNode, leg.destinationNode);
    }
    return stored;
}

// With every leg answered: the straight-line cells of every class take the road factor and the
// average road speed measured so far.
void CTrevantorDoc::RescaleUnknownLegs()
{
    const TRoadDistanceSums& sums = m_roadDistanceSums;
    const float factor = sums.straightKm > 0.0f ? sums.roadKm / sums.straightKm : 1.0f;
    if (sums.roadMinutes <= 0) {
        DISTANCES_TRACE(1, "ActualizaDistancias",
                        "Factor distancias=%.02f sin minutos por carretera: no se reescala",
                        factor);
        return;
    }
    const double averageSpeed = 60.0 / sums.roadMinutes * sums.roadKm;
    DISTANCES_TRACE(2, "ActualizaDistancias", "Factor distancias=%.02f velmedia=%.02f", factor,
                    averageSpeed);
    CUserParameters& parameters = UserParameters();
    if (parameters.FactorDistanciasEuclideas < 1.0f)
        return;
    const double speed = 59.999996 / sums.roadMinutes * sums.roadKm;
    CRoutingContext& routing = RoutingContext();
    for (std::size_t c = 0; c < routing.matrices.size(); ++c) {
        if (!routing.matrices[c])
            continue;
        const CBoolTable* known =
            c < routing.routedPairs.size() ? routing.routedPairs[c].get() : nullptr;
        RescaleStraightLineMatrix(NodeCount(), *routing.matrices[c], known, speed, factor);
    }
    parameters.FactorDistanciasEuclideas = factor;
}

// The planner gives up the node the provider cannot reach: every leg from and to it counts as
// known, so none is sent again.
void CTrevantorDoc::GiveUpIsolatedNode(int code)
{
    CSimpleList<TDistanceNodeRecord>::Node* node =
        LegAt(PendingDistanceNodes, m_sentDistanceNodes + code / 2);
    if (node == nullptr) {
        DISTANCES_TRACE(1, "ActualizaDistancias", "Nodo aislado %d fuera del lote", code);
        return;
    }
    const TDistanceNodeRecord& leg = node->GetValue();
    const int isolated = (code & 1) != 0 ? leg.originNode : leg.destinationNode;
    const CNode* place = RoutingContext().nodes.GetNode(isolated);
    const std::string question =
        TranslateFormat("NodoAislado", place ? place->postcode : std::string(),
                        place ? place->city : std::string());
    if (trv::GetUserPrompt().AskQuestion("NodoAislado", question, false, trv::PromptAnswer::Yes) ==
        trv::PromptAnswer::No)
        return;
    CBoolTable& table = KnownLegTable(leg.matrixClass);
    if (isolated < 0 || isolated >= table.GetRows() || isolated >= table.GetColumns())
        return;
    table.SetRange(0, table.GetColumns() - 1, isolated);
    for (int row = 0; row < table.GetRows(); ++row)
        table.SetBit(isolated, row);
}
