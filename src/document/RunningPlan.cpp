#include "KLV/CriticalSection.h"
#include "KLV/Poblacion.h"
#include "KLV/Trace.h"
#include "document/DlgElegirConductor.h"
#include "document/DocumentLocks.h"
#include "document/DocumentShared.h"
#include "document/DocumentViews.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "optimiser/CheapestInsertion.h"
#include "optimiser/EngineRestart.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/TrevantorGen.h"
#include "optimiser/WorkingTables.h"
#include "params/Parameters.h"
#include "platform/Dispatcher.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#define PLAN_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorDoc::" method, __VA_ARGS__)

namespace {

using document::StraightLines;

using Items = std::vector<unsigned short>;

constexpr unsigned kDripTimer = 543;
// A new order joins the search only after it has had this many generations to settle.
constexpr std::int64_t kDripGenerations = 200;

// The grids' bits of RefreshGrids: the resources and the rejections.
constexpr unsigned kResourcesGridBit = 2;
constexpr unsigned kRejectionsGridBit = 8;

Items ItemsOf(const TGen& gene)
{
    return Items(gene.GetItems(), gene.GetItems() + gene.GetLength());
}

// `items` with `item` at its cheapest place, tried on the engine's thread team from `source`'s
// workspaces; an `item` already in `items` is moved. The plan runs: a vehicle put to use costs
// what it costs.
Items CheapestSequence(CTrevantorGen& source, Items items, unsigned short item)
{
    TInsertionGenes genes = MakeInsertionGenes(source);
    genes.scratch->constructionMark = 0;
    for (auto& trial : genes.trials)
        trial->constructionMark = 0;
    genes.a = std::move(items);
    InsertaYPruebaNuevoNucleotido(genes, item);
    return std::move(genes.a);
}

// Whether the search may place the order: active, not on a fixed sub-trip, located, with a node.
bool SearchableOrder(const COrder& order)
{
    const bool onSubtrip = order.plan.assigned != 0 && order.plan.assignedSubtrip >= 1;
    return !order.plan.deactivated && !onSubtrip && order.IsLocated() &&
           order.customer.location.nodeIndex >= 0;
}

// Whether a hand assignment without trip may change this order alone: outside relation groups
// (whose rejections are shared), not split, not deactivated (the assignment activates it), not on
// a fixed or real-time loaded trip (gene 0's baseline). Read before the assignment is written;
// the engine checks the genes' items.
bool OrderChangesAlone(const COrder& order)
{
    const TOrderPlanFields& plan = order.plan;
    const bool onFixedTrip =
        plan.assigned != 0 && plan.assignedTrip > 0 && plan.assignedSubtrip > 0;
    const bool realTime =
        plan.realTimeServed != 0 || plan.realTimeLoaded != 0 || plan.realTimeLoadPool >= 1;
    return plan.relatedOrderIndex < 0 && !order.lines.header.maySplit && !plan.deactivated &&
           !onFixedTrip && !realTime;
}

} // namespace

// ---- Engine update ------------------------------------------------------------------------------

void CTrevantorDoc::UpdateEngineData(bool recompute, int resource, int revalue)
{
    CTrevantorEngine* engine = pEngine.load();
    {
        const CStepLock step("CTrevantorDoc::UpdateEngineData");
        if (recompute) {
            // The resource value is the pass's first argument: a resource asks for its report,
            // 0 (every caller's value) for a silent pass over all.
            ModelContext().rejectionModel.SetRejections(resource != 0, -1, -1, true);
            InicializaRelacionadosEnElGen();
            RefreshGrids(kResourcesGridBit | kRejectionsGridBit, true);
        }
        if (engine != nullptr) {
            PLAN_TRACE(3, "UpdateEngineData", "Reconstruyo los elementos del motor (%d)", revalue);
            engine->ReconstruyeElementos();
            engine->SetRevalueRequest();
            const std::lock_guard<std::recursive_mutex> readers(engine->GetReadersLock());
            engine->Incumbente("CTrevantorDoc::UpdateEngineData", false, true);
        }
    }
    FinishEngineUpdate();
}

bool CTrevantorDoc::UpdateEngineDataForOrder(int order, int previousRow)
{
    CTrevantorEngine* engine = pEngine.load();
    if (engine == nullptr)
        return false;
    {
        const CStepLock step("CTrevantorDoc::UpdateEngineData");
        if (!ModelContext().rejectionModel.SetOrderRejections(order) ||
            !engine->FollowOrderAssignment(order, previousRow))
            return false;
        RefreshGrids(kResourcesGridBit | kRejectionsGridBit, true);
        const std::lock_guard<std::recursive_mutex> readers(engine->GetReadersLock());
        engine->Incumbente("CTrevantorDoc::UpdateEngineData", false, true);
    }
    FinishEngineUpdate();
    return true;
}

void CTrevantorDoc::FinishEngineUpdate()
{
    if (m_views) {
        // The windows show the changed plan from now on.
        PublishPlanSnapshot();
        m_views->RefillProductsList();
    }
    SetModifiedFlag(true);
    RefreshSoon();
}

// ---- Replay -------------------------------------------------------------------------------------

int CTrevantorDoc::RePlay(bool append, bool quiet)
{
    PLAN_TRACE(2, "RePlay", "Entro en la función RePlay");
    PLAN_TRACE(2, "RePlay", "Replay: Antes del EnterStep");
    int result = 0;
    {
        const CStepLock step("CTrevantorDoc::RePlay");
        PLAN_TRACE(2, "RePlay", "Replay: Antes del RestartEngine");
        result = RestartEngine(*this, append, quiet) ? 1 : 0;
        if (result != 0) {
            CTrevantorEngine* engine = pEngine.load();
            // The sequence as the search had it before the engine follows the change: the
            // orders it lacks are then put at their cheapest places rather than at the end.
            Items working;
            if (engine != nullptr) {
                const std::lock_guard<std::recursive_mutex> readers(engine->GetReadersLock());
                working = ItemsOf(*engine->Incumbente("CTrevantorDoc::RePlay", false, false));
            }
            // Orders that joined during the run stand where the engine put them, not where
            // they cost least: they are inserted again with the missing ones.
            DropOrdersToReinsert(working);
            PLAN_TRACE(2, "RePlay", "Replay: Antes del UpdateEngineData");
            UpdateEngineData(true, 0, 1);
            if (engine != nullptr)
                ReinsertMissingOrders(*engine, working);
            PLAN_TRACE(2, "RePlay", "Replay: Antes del LeaveStep");
        }
    }
    if (result == 0) {
        PLAN_TRACE(1, "RePlay",
                   "Replay, No se ha podido realizar un Replay porque la función RestartEngine ha "
                   "devuelto error");
        RequestDeferredStop(!StraightLines());
    } else {
        if (m_views) {
            m_views->EnableMainWindow(false);
            m_views->ResetMapViewLayout();
        }
        PLAN_TRACE(2, "RePlay", "Replay: Antes del OnRefreshCustomize");
        OnRefreshCustomize();
        if (m_views)
            m_views->EnableMainWindow(true);
    }
    PLAN_TRACE(2, "RePlay", "Salgo de la función RePlay");
    return result;
}

// The working sequence loses the orders that can no longer be planned, takes back what the
// engine's genes hold and the cheapest insertion does not place (separators, the pairs of
// kept orders, split pieces), and the schedulable orders it lacks go to their cheapest places;
// the result becomes the best gene.
void CTrevantorDoc::ReinsertMissingOrders(CTrevantorEngine& engine, const Items& from)
{
    CTrevantorGen working(&engine, 0, nullptr);
    working.SetItems(from.data(), static_cast<int>(from.size()));
    RemoveUnschedulableOrders(working);

    const Items held = ItemsOf(*engine.GetCurrentPopulation()->GetGen(0));
    const std::size_t bound =
        std::max<std::size_t>(static_cast<std::size_t>(engine.GetItemBound()), 1);
    std::vector<char> inHeld(bound, 0);
    for (unsigned short item : held)
        if (item < bound)
            inHeld[item] = 1;
    Items gone;
    for (int k = 0; k < working.GetLength(); ++k) {
        const unsigned short item = working.GetItems()[k];
        if (item >= bound || !inHeld[item])
            gone.push_back(item);
    }
    if (!gone.empty())
        working.QuitaElementos(false, static_cast<int>(gone.size()), gone.data());

    const int pairCount = Resources().pairs.GetSize();
    const COrders& orders = ModelContext().orders;
    int missing = 0;
    for (unsigned short item : held) {
        if (working.Contiene(item))
            continue;
        const int index = item - pairCount;
        const bool order = item >= pairCount && index < orders.GetSize();
        if (order && orders[index]->IsPlannable())
            ++missing;
        else
            working.AnadeElemento(item, true, false, true);
    }
    PLAN_TRACE(2, "RePlay", "Replay: Antes del ProcesoCheapest");
    ProcesoCheapest(*this, working, missing, -1, nullptr);
}

void CTrevantorDoc::DropOrdersToReinsert(Items& items)
{
    const COrders& orders = ModelContext().orders;
    const int pairCount = Resources().pairs.GetSize();
    for (int index = 0; index < orders.GetSize(); ++index) {
        if (std::find(m_ordersToReinsert.begin(), m_ordersToReinsert.end(), orders[index]) ==
            m_ordersToReinsert.end())
            continue;
        std::erase(items, static_cast<unsigned short>(pairCount + index));
    }
    m_ordersToReinsert.clear();
}

void CTrevantorDoc::RequestDeferredStop(bool releaseMatrices)
{
    m_deferredStop.pending = true;
    m_deferredStop.releaseMatrices = m_deferredStop.releaseMatrices || releaseMatrices;
    CarryOutDeferredStop();
}

void CTrevantorDoc::CarryOutDeferredStop()
{
    if (!m_deferredStop.pending)
        return;
    if (trv::GetStepCriticalSection().GetSections() > 0) {
        // Asked inside a caller's step lock: the main loop comes back once every level is
        // left.
        const std::weak_ptr<CTrevantorDoc*> alive = m_alive;
        trv::GetDispatcher().Post([alive] {
            if (const std::shared_ptr<CTrevantorDoc*> document = alive.lock())
                (*document)->CarryOutDeferredStop();
        });
        return;
    }
    const bool releaseMatrices = m_deferredStop.releaseMatrices;
    m_deferredStop = {};
    PLAN_TRACE(2, "RequestDeferredStop", "Paro el motor fuera del paso de la generación");
    StopEngine(releaseMatrices);
}

// ---- Drip feeding -------------------------------------------------------------------------------

void CTrevantorDoc::Goteo()
{
    CTrevantorEngine* engine = pEngine.load();
    if (PendingOrders.GetSize() == 0 || engine == nullptr)
        return;
    const std::int64_t generation = engine->GetGeneration();
    if (generation - LastDripGeneration <= kDripGenerations)
        return;
    const int orderIndex = PendingOrders[0];
    const auto item = static_cast<unsigned short>(Resources().pairs.GetSize() + orderIndex);
    {
        const CStepLock step("CTrevantorDoc::Goteo");
        COrders& orders = ModelContext().orders;
        if (orderIndex >= 0 && orderIndex < orders.GetSize()) {
            orders[orderIndex]->plan.deactivated = 0;
            Items incumbent;
            {
                const std::lock_guard<std::recursive_mutex> readers(engine->GetReadersLock());
                incumbent = ItemsOf(*engine->Incumbente("CTrevantorDoc::Goteo", false, false));
            }
            auto& source = static_cast<CTrevantorGen&>(*engine->GetCurrentPopulation()->GetGen(0));
            const Items best = CheapestSequence(source, std::move(incumbent), item);
            engine->AnadeElemento(item, false);
            engine->ImponeGen(best.data(), static_cast<int>(best.size()));
        } else {
            PLAN_TRACE(1, "Goteo", "El pedido pendiente %d no existe", orderIndex);
        }
        PendingOrders.RemoveAt(0);
        {
            const std::lock_guard<std::recursive_mutex> readers(engine->GetReadersLock());
            engine->Incumbente("CTrevantorDoc::Goteo", true, true);
        }
        LastDripGeneration = engine->GetGeneration();
        if (PendingOrders.GetSize() == 0)
            KillTimer(kDripTimer);
    }
    bRefreshPending = 1;
    OnRefreshCustomize();
}

// ---- One order to one pair ----------------------------------------------------------------------

void CTrevantorDoc::AssignOrderToResource(int order, int row, const std::string& truckCode,
                                          const std::string& trailerCode,
                                          const std::string& driverCode, int trip, int subtrip,
                                          bool fixed)
{
    ++iNoquieroQueRefresque;
    const CScopeExit lower([this] { --iNoquieroQueRefresque; });
    // Callers hold the lock already; taken again (it is recursive) so that no caller can
    // change the genes under a running generation.
    const CStepLock step("CTrevantorDoc::AssignOrderToResource");
    COrders& orders = ModelContext().orders;
    CTrevantorEngine* engine = pEngine.load();
    const bool insert =
        trip == 0 && subtrip == 0 && engine != nullptr && order >= 0 && order < orders.GetSize();
    const auto item = static_cast<unsigned short>(Resources().pairs.GetSize() + order);
    // One order changed alone needs only its own rejections and picture: the whole update
    // costs many times the insertion that follows.
    const bool alone = insert && OrderChangesAlone(*orders[order]);
    const int previousRow = insert ? orders[order]->plan.possibleRow : -1;
    orders.AssignOrderToResource(order, row, truckCode, trailerCode, driverCode, trip, subtrip,
                                 fixed, "");
    if (!alone || !UpdateEngineDataForOrder(order, previousRow))
        UpdateEngineData(true, 0, 1);
    engine = pEngine.load();
    if (!insert || engine == nullptr)
        return;

    auto& first = static_cast<CTrevantorGen&>(*engine->GetCurrentPopulation()->GetGen(0));
    Items sequence = ItemsOf(first);
    // At the front the order stands on no vehicle; the search starts from there.
    if (const auto found = std::find(sequence.begin(), sequence.end(), item);
        found != sequence.end())
        std::rotate(sequence.begin(), found, found + 1);
    if (SearchableOrder(*orders[order]))
        sequence = CheapestSequence(first, std::move(sequence), item);
    engine->ImponeGen(sequence.data(), static_cast<int>(sequence.size()));
}

void CTrevantorDoc::ChooseDriverForVehicle(int row, std::string& driverText, int order, bool reuse)
{
    driverText.clear();
    const CLorriesDrivers& pairs = Resources().pairs;
    if (row < 0 || row >= pairs.GetSize())
        return;
    const CLorryDriver& pair = *pairs[row];
    const bool sweeper = pair.GetTrailer() && pair.GetTrailer()->sweeper != 0;
    if (!sweeper && pair.driver)
        return;
    COrders& orders = ModelContext().orders;
    COrder* target = order >= 0 && order < orders.GetSize() ? orders[order] : nullptr;
    const std::string proposal = target ? target->Text(ASSIGNED_ESCOBADO) : std::string();
    if (target && reuse) {
        driverText = proposal;
        return;
    }
    CDlgElegirConductor* dialog = m_views ? m_views->DriverChoiceDialog() : nullptr;
    std::string chosen;
    if (dialog == nullptr || !dialog->DoModal(row, proposal, chosen))
        return;
    driverText = chosen;
    if (!target)
        return;
    if (target->lines.header.hasReturnOrder != 0 && sweeper)
        driverText.clear();
    target->CalculateFields(PlanningDate(), false, false, false, CalculatedOrderFields());
}
