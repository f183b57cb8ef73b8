/*
 * Derives the running plan's data again after a change and edits gene sequences to match it. A
 * refresh goes from the data check through nodes, order fields, order tables and rejections to the
 * planning problem, and only then resets the engine's populations and genes. The other functions
 * work on 16-bit items numbered in three blocks: pairs, orders, split pieces. An order's item is
 * thus its index plus the pair count, so a sequence is only meaningful for the pair and order
 * counts it was built with. The model, the resources and the partition copies are global state
 * they all read.
 */
#include "KLV/Trace.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "optimiser/CheapestInsertion.h"
#include "optimiser/EngineRestart.h"
#include "optimiser/EngineStart.h"
#include "optimiser/GeneItems.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/RunContext.h"
#include "optimiser/RunNodes.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/TrevantorGen.h"
#include "optimiser/WorkingTables.h"
#include "params/Parameters.h"
#include "platform/Progress.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#define RESTART_TRACE(level, format, ...)                                                          \
    TRV_TRACE(level, "RestartEngine", format __VA_OPT__(, ) __VA_ARGS__)

// ---- Restart ------------------------------------------------------------------------------------

bool RestartEngine(IRunContext& context, bool append, bool quiet)
{
    context.SetRestartInProgress(true);
    // May be null: the data are then derived all the same, and only the two engine calls further
    // down are skipped.
    CTrevantorEngine* engine = context.Engine();
    CModelContext& model = ModelContext();
    CResources& fleet = Resources();

    std::vector<std::string> warnings;
    // Stands first because a confirmed check can deactivate orders that name an assigned driver
    // but have no pair row; the fields and tables derived below must already see that.
    if (!CheckDataIntegrity(context, warnings))
        return false;
    bool nodesMissing = false;
    // A failure ends the refresh in batch mode too, where the engine's start would carry on.
    if (!NodesAndDistancesArray(context, nodesMissing, {.append = append, .quiet = quiet}))
        return false;

    model.orders.CalculateFields(context.PlanningDate(), false, true,
                                 context.CalculatedOrderFields());
    RESTART_TRACE(2, "Antes de calcular No Combinables.");
    model.noCombinable.CalculaNoCombinables();
    RESTART_TRACE(2, "Antes de Inicia Relacionados en Gen");
    InicializaRelacionadosEnElGen();

    // Without usable locations the info pane takes the locator's place. With them the locator
    // comes forward only after an append; any other refresh leaves the panes as they are.
    if (!context.LocatorHasUsableLocations()) {
        context.ShowLocatorPane(false);
        context.ShowInfoPane(true);
    } else if (append) {
        context.ShowInfoPane(false);
        context.ShowLocatorPane(true);
    }

    RESTART_TRACE(2, "Antes de Iniciar Assigned");
    // Rebuilds the partition copies as well, whose count decides which split pieces HasSplitPiece
    // and FillRandomPool accept.
    BuildRunOrderTables();
    RESTART_TRACE(2, "Antes de Actualizar Listas Internas");
    if (engine)
        engine->RebuildWorkingTables();
    RESTART_TRACE(2, "Antes de rellenar Warehouse Index");
    model.orders.ResolveWarehouseIndexes();
    model.orders.SortOrderLines();
    // The dimensions are the counts of this moment, which appended data may have raised since the
    // last call.
    if (!model.rejectionModel.InitRejections(model.orders.GetSize(), fleet.pairs.GetSize(),
                                             model.wareHouses.GetSize(), false, true, true))
        return false;

    // Follows the order tables and rejections and precedes the reset of the evaluation state, so
    // that genes are not reset against the previous problem.
    RebuildPlanningProblem();
    RESTART_TRACE(2, "Antes de Actualizar Reparación");
    if (engine)
        engine->ResetEvaluationState();
    context.SetRestartInProgress(false);
    RESTART_TRACE(2, "RestartEngine: Fin de la función");
    return true;
}

// Handles whole populations first, then the incumbent, best and first genes, which the engine
// hands out separately. Any of them may be absent, hence the null tests.
void CTrevantorEngine::ResetEvaluationState()
{
    for (TPoblacion* population : {GetCurrentPopulation(), GetNextPopulation(), GetBetters()})
        if (population)
            population->AsignaEstructuras();
    for (TGen* gene : {Incumbente("CTrevantorEngine::ResetEvaluationState", false, false),
                       GetBestGene(), GetFirstGene()})
        if (gene)
            gene->Reinicia();
}

// ---- Re-insertion -------------------------------------------------------------------------------

namespace {
// False for an index outside the order list, so callers may pass an index taken from older data
// without checking it first.
bool Schedulable(int orderIndex)
{
    const COrders& orders = ModelContext().orders;
    return orderIndex >= 0 && orderIndex < orders.GetSize() && orders[orderIndex]->IsPlannable();
}
} // namespace

// Missing orders go in one by one in ascending item order. genes.a carries the sequence from one
// insertion to the next, so an order placed early changes the places open to later ones. The
// engine receives the plan once, at the end.
void ProcesoCheapest(IRunContext& context, CTrevantorGen& gene, int count, int start,
                     CLateOrdersList* lateOrders)
{
    CTrevantorEngine* engine = context.Engine();
    if (engine == nullptr)
        return;
    trv::Progress& progress = trv::GetProgress();
    progress.SetPosition(0, count);
    // Has to happen before genes.a is copied from the gene: were the item still in it, the loop
    // would take it as already placed and skip it.
    if (start >= 0)
        gene.QuitaElemento(static_cast<unsigned short>(start), false);

    TInsertionGenes genes = MakeInsertionGenes(gene);
    // The plan already runs: a vehicle put to use costs what it costs, unlike while a first
    // gene is built.
    genes.scratch->constructionMark = 0;
    for (auto& trial : genes.trials)
        trial->constructionMark = 0;
    genes.a.assign(gene.GetItems(), gene.GetItems() + gene.GetLength());
    genes.scratch->SetItems(genes.a.data(), static_cast<int>(genes.a.size()));
    // The cost of the plan before the first insertion, taken on the scratch gene loaded with that
    // same sequence.
    genes.aCost = genes.scratch->EvaluateCost(1);

    // The team's members try positions side by side; the list takes one record at a time.
    std::mutex lateLock;
    std::function<void(CTrevantorGen&, int)> late;
    if (lateOrders)
        late = [&](CTrevantorGen& trial, int order) {
            std::lock_guard<std::mutex> hold(lateLock);
            FillLateOrders(trial, order, *lateOrders);
        };

    const int pairCount = Resources().pairs.GetSize();
    const int orderCount = ModelContext().orders.GetSize();
    const int firstItem = start >= 0 ? start : 0;
    const int lastItem = start >= 0 ? start : engine->GetItemBound() - 1;
    int placed = 0;
    for (int item = firstItem; item <= lastItem; ++item) {
        const auto value = static_cast<unsigned short>(item);
        // Only items of the order block pass. With 3 pairs and 5 orders these are 3 to 7;
        // separators 0 to 2 and split pieces from 8 on are skipped, as are orders already in the
        // sequence.
        if (item < pairCount || item >= pairCount + orderCount || !Schedulable(item - pairCount) ||
            std::find(genes.a.begin(), genes.a.end(), value) != genes.a.end())
            continue;
        InsertaYPruebaNuevoNucleotido(genes, value, late);
        progress.SetPosition(++placed, count);
    }

    CTrevantorGen& result = *genes.scratch;
    // Loads the scratch gene again, since the final sequence is the one in genes.a, whatever the
    // insertions left in the scratch.
    result.SetItems(genes.a.data(), static_cast<int>(genes.a.size()));
    result.Repara();
    if (start >= 0 && !gene.Contiene(static_cast<unsigned short>(start)))
        gene.AnadeElemento(static_cast<unsigned short>(start), true, false, true);
    engine->ImponeGen(result.GetItems(), result.GetLength());
}

// Moves the listed orders right behind the vehicle's separator, in list order. With 2 pairs,
// sequence 0 2 1 3 4, vehicle 1 and orders 0 and 2 (items 2 and 4), the result is 0 1 2 4 3. The
// caller's list is altered: orders met before the vehicle are erased from it.
void CTrevantorEngine::PlaceOrdersAfterVehicle(unsigned short vehicleItem, std::vector<int>& orders)
{
    const int pairCount = Resources().pairs.GetSize();
    const std::vector<int> kept = orders;
    // Listed orders no longer schedulable leave every gene; schedulable ones all genes lack join.
    TGen& current = *GetCurrentPopulation()->GetGen(0);
    // Without the separator the walk below would never stop at it, and the orders would land at
    // the end of the sequence.
    if (!current.Contiene(vehicleItem))
        return;
    current.EsValido();
    for (int order : kept) {
        const auto item = static_cast<unsigned short>(pairCount + order);
        if (!Schedulable(order) && current.Contiene(item))
            QuitaElemento(item);
        else if (Schedulable(order) && !current.Contiene(item))
            AnadeElemento(item, false);
    }

    // Fetched again after the edits above, so that the item pointer and the length belong to the
    // changed gene.
    TGen& gene = *GetCurrentPopulation()->GetGen(0);
    const unsigned short* items = gene.GetItems();
    // Looks at the shrinking list, so an order stops being listed once the walk has erased it.
    auto listed = [&](unsigned short item) {
        return item >= pairCount &&
               std::find(orders.begin(), orders.end(), item - pairCount) != orders.end();
    };
    std::vector<unsigned short> sequence;
    sequence.reserve(static_cast<std::size_t>(gene.GetLength()));
    int position = 0;
    for (; position < gene.GetLength(); ++position) {
        const unsigned short item = items[position];
        if (listed(item)) {
            orders.erase(std::find(orders.begin(), orders.end(), item - pairCount));
            continue;
        }
        sequence.push_back(item);
        if (item == vehicleItem)
            break;
    }
    // Uses the untouched copy, since the list has by now lost the orders that stood before the
    // vehicle.
    for (int order : kept)
        if (Schedulable(order))
            sequence.push_back(static_cast<unsigned short>(pairCount + order));
    for (++position; position < gene.GetLength(); ++position) {
        const unsigned short item = items[position];
        if (!listed(item) || std::find(kept.begin(), kept.end(), item - pairCount) == kept.end())
            sequence.push_back(item);
    }
    ImponeGen(sequence.data(), static_cast<int>(sequence.size()));
}

// ---- Items of a gene ----------------------------------------------------------------------------

void RemoveUnschedulableOrders(TGen& gene)
{
    const int pairCount = Resources().pairs.GetSize();
    const int orderCount = ModelContext().orders.GetSize();
    // Gathered first and removed in one call, because removing during the walk would shift the
    // items still to be visited. Separators and split pieces stay.
    std::vector<unsigned short> removals;
    for (int k = 0; k < gene.GetLength(); ++k) {
        const int item = gene.GetItems()[k];
        if (item >= pairCount && item < pairCount + orderCount && !Schedulable(item - pairCount))
            removals.push_back(static_cast<unsigned short>(item));
    }
    if (!removals.empty())
        gene.QuitaElementos(false, static_cast<int>(removals.size()), removals.data());
}

// Two passes whose order matters: the first takes out the separator of each pair that is not
// freely usable, the second brings back those that a plannable order needs. Run the other way
// round, the first would undo the second.
void SyncVehicleSeparators(TGen& gene)
{
    const CLorriesDrivers& pairs = Resources().pairs;
    for (int row = 0; row < pairs.GetSize(); ++row) {
        const auto item = static_cast<unsigned short>(row);
        const bool plain = pairs[row]->IsFreelyUsable();
        if (!plain)
            gene.QuitaElemento(item, false);
        else if (!gene.Contiene(item))
            gene.AnadeElemento(item, true, false, true);
    }
    for (const COrder* order : ModelContext().orders) {
        const int row = order->plan.possibleRow;
        if (order->IsPlannable() && row >= 0 && row < pairs.GetSize() &&
            !pairs[row]->IsFreelyUsable())
            gene.AnadeElemento(static_cast<unsigned short>(row), true, false, true);
    }
}

// Refills the pool from scratch with freely usable pairs, plannable orders and split pieces. With
// 3 pairs and 5 orders, order 2 is item 5 and its split piece item 10.
void FillRandomPool(std::vector<unsigned short>& pool)
{
    pool.clear();
    const CLorriesDrivers& pairs = Resources().pairs;
    const COrders& orders = ModelContext().orders;
    const int pairCount = pairs.GetSize();
    const int orderCount = orders.GetSize();
    // Marks the pairs already in the pool.
    std::vector<char> inPool(static_cast<std::size_t>(pairCount), 0);
    for (int row = 0; row < pairCount; ++row) {
        if (!pairs[row]->IsFreelyUsable())
            continue;
        pool.push_back(static_cast<unsigned short>(row));
        inPool[static_cast<std::size_t>(row)] = 1;
    }
    for (int index = 0; index < orderCount; ++index) {
        const COrder& order = *orders[index];
        if (!order.IsPlannable())
            continue;
        pool.push_back(static_cast<unsigned short>(pairCount + index));
        // A pair the optimiser does not use freely stands behind the orders it serves.
        const int row = order.plan.possibleRow;
        if (row < pairCount && !inPool[static_cast<std::size_t>(row)]) {
            pool.push_back(static_cast<unsigned short>(row));
            inPool[static_cast<std::size_t>(row)] = 1;
        }
    }
    // Limited by the order count too, since each copy index is also used as an order index.
    const int partitions = std::min(ModelContext().partitionCopies.GetPartitionCount(), orderCount);
    for (int index = 0; index < partitions; ++index)
        if (HasSplitPiece(index))
            pool.push_back(static_cast<unsigned short>(pairCount + orderCount + index));
}

// With no partition copies the limit is 0 and the answer is false for every order.
bool HasSplitPiece(int orderIndex)
{
    const COrders& orders = ModelContext().orders;
    const int partitions =
        std::min(ModelContext().partitionCopies.GetPartitionCount(), orders.GetSize());
    if (orderIndex < 0 || orderIndex >= partitions)
        return false;
    const COrder& order = *orders[orderIndex];
    return order.IsPlannable() && order.lines.header.maySplit;
}
