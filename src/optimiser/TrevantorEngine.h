#pragma once

#include "KLV/GenEngine.h"
#include "KLV/Poblacion.h"
#include "model/OrderServices.h"
#include "model/Resources.h"

#include <cstdint>
#include <memory>
#include <vector>

class CTrevantorGen;
class TEstructurasOptimizacionTrevantor;

// When the population refines its best gene after the local search: key
// "Refinamiento" of [Algoritmo Genetico], read at every engine start. 0 (the default, the
// original rule): only with the parameter "ApuraHorarioFactoriaHastaElFinal"; 1: always.
void SetRefinementAlways(bool always);
bool GetRefinementAlways();

// The planning problem's population: its genes are planning genes of the block's length.
class CTrevantorPob : public TPoblacion
{
  public:
    using TPoblacion::TPoblacion;
    TGen* NuevoGen(std::shared_ptr<TEstructurasOptimizacion> workspace) override;
    // The improvement pass after the local search is the refinement of the best gene.
    void IntercambiosPersonalizados() override { Refine(); }
    // With "ApuraHorarioFactoriaHastaElFinal" (or "Refinamiento" 1): every trip of gene 0 is
    // tried as one block of
    // its orders at every other place of the gene, in its own order and reversed; strict
    // improvements stay. The engine's rounds make the result the same on any thread count.
    void Refine();
};

// The planning problem's search engine. Besides the search it keeps the genes in step with the
// plan's orders and pairs, and it is the engine the fleet's changes reach.
// How near order b lies to order a for the local search, in travel minutes: the travel
// between them either way round, the cheaper, where a leg from a to b also counts a fifth of the
// wait it forces (b opening after a's latest departure) and all the lateness it cannot avoid (b
// closing before a's earliest departure arrives). Orders that can follow each other on time
// and without waiting are as near as their travel; distant windows push orders apart that lie
// together on the map.
struct TNearOrder
{
    int node = -1;
    int32_t open = 0;  // the first window's start
    int32_t close = 0; // the last window's end
    int32_t service = 0;
};
float NearByWindows(const TNearOrder& a, const TNearOrder& b, int minutesThere, int minutesBack);

class CTrevantorEngine : public TGenEngine, public CFleetEngine, public COrderListEngineHooks
{
  public:
    // The framework's engine alone; Inicializa builds the populations.
    explicit CTrevantorEngine(int threadCount);
    // An engine with its populations built from both (Inicializa), every thread's workspace
    // prepared for the current plan and gene 0's decoding tables made in each. The first
    // sequence is copied; the run's stream starts from seed. threadsJoinOnTime is
    // SetThreadsJoinOnTime's, already for the first plan's loops.
    CTrevantorEngine(int threadCount, std::unique_ptr<TPoblacion> populationA,
                     std::unique_ptr<TPoblacion> populationB, int geneLength, int itemBound,
                     bool firstGiven, const unsigned short* firstSequence,
                     std::uint64_t seed = TGenRandom::kDefaultSeed, bool threadsJoinOnTime = false);
    ~CTrevantorEngine() override;

    std::unique_ptr<TPoblacion> CreaPoblacion(const TParametrosPoblacion& block) override;
    // The first plan's deadline has passed (ConstructionOverdue).
    bool StartOverdue() const override;
    // An order item's near items are the order items of gene nearest to it by the km both ways
    // between their nodes (a partition copy stands at its order's node); a separator and an
    // order without a node have none. On plans of SetNearByWindows' orders or more, nearest by
    // the closeness of NearByWindows instead.
    std::vector<unsigned short> NearItems(const TGen& gene, int count) override
    {
        return NearTable(gene, count, false);
    }
    // The order items nearest by the closeness of NearByWindows, where NearItems goes by the km;
    // none where it already goes by the windows.
    std::vector<unsigned short> ReinsertionNearItems(const TGen& gene, int count) override
    {
        return NearTable(gene, count, true);
    }
    // Near items weigh the orders' windows beside the travel on plans of at least fromOrders
    // order items (key "Vecinos por horario"); 0 never.
    void SetNearByWindows(int fromOrders) { m_nearByWindowsFrom = std::max(fromOrders, 0); }
    // After the orders or the fleet changed: the program-wide derived tables rebuilt, every
    // workspace sized and reset for them, the reference genes' workspaces loaded from them.
    void RebuildWorkingTables();
    // Under the step lock: gene 0's baseline again, then every gene re-evaluated.
    void Revalora() override;
    // After a hand assignment of one order that leaves gene 0's baseline as it was, its
    // rejections already written (caller holds the step lock): when the genes keep their items
    // (the order stays in them, the pair it may now go to is there, the pair it could go to
    // before is there by its own right) the order's picture is brought up to date, the cached
    // costs are dropped and the genes are re-evaluated before the next generation. False, with
    // nothing done, when the items change: ReconstruyeElementos is needed.
    bool FollowOrderAssignment(int order, int previousRow);
    // Whether a re-evaluation waits for the next generation.
    bool RevaluePending() const { return m_revaluePending; }
    // The re-evaluation a hand assignment left for the generation to come.
    void PreparaGeneracion(int flag) override;

    // ---- Keeping the genes in step with the plan (the caller holds the step lock) ----------
    // Every gene's items brought in line with the current orders and pairs: excluded orders
    // and unusable pairs leave, new ones join; a pair that serves a kept order stays.
    void ReconstruyeElementos();
    // Every workspace gets the trips of the pair appended last.
    void AnadeViajesRecurso();
    // Every workspace loses the trips of the pair at row.
    void QuitaViajesRecurso(int row);

    // The listed orders right behind the vehicle item, in list order, in gene 0 of the current
    // population, which is imposed; a listed order no longer schedulable leaves the genes. A
    // listed order met before the vehicle is struck from `orders`. Nothing when no gene holds
    // the vehicle item.
    void PlaceOrdersAfterVehicle(unsigned short vehicleItem, std::vector<int>& orders);
    // Every gene's workspace and decoding tables made again for changed data.
    void ResetEvaluationState();

    // ---- The fleet's and the order list's calls ---------------------------------------------
    // Makes this the engine the fleet's changes and the order list's derivation reach; the
    // destructor takes it back.
    void Install();
    // The pair row's item out of every gene (the items above it renumbered), then everything
    // re-evaluated; whether some gene held it.
    bool RemovePairItem(int row) override;
    // The item out of every gene (the items above it renumbered), then everything re-evaluated;
    // whether some gene held it.
    bool RemoveItem(int item) override;
    // The working tables rebuilt for the changed orders.
    void RebuildWorkspaces() override { RebuildWorkingTables(); }
    // The workspace of the current population's first gene starts its trips over.
    void RecreateFirstWorkspaceTrips() override;
    // The incumbent's workspace starts its trips over, letting go of its last detail decoding's
    // stops: for a search that has ended, whose plan is read from then on where it was published.
    void ReleaseIncumbentTrips();
    // Every kept gene's repair tables freed, for a search that has ended.
    void ReleaseRepairTables();
    // New orders appended to the list: their items join every gene, before any partition item.
    void InsertItems(int count) override;
    // Whether orders returning to the same place are marked: no part of the search sets it.
    bool ReturnSetting() const override { return m_returnSetting; }

    // ---- Run preparation --------------------------------------------------------------------
    // Every distinct workspace of the engine's genes and threads, each once.
    std::vector<TEstructurasOptimizacionTrevantor*> Workspaces();

  private:
    // The genes of the populations and the betters, then the incumbent, the best and the first.
    std::vector<TGen*> KeptGenes();
    // NearItems' table, or with reinsertion ReinsertionNearItems'.
    std::vector<unsigned short> NearTable(const TGen& gene, int count, bool reinsertion);
    // The baseline every evaluation starts from, prepared in gene 0's workspace.
    void CalculateAssignedOnGene0();

    // The first sequence, read by the populations for as long as the run lasts.
    std::vector<unsigned short> m_firstSequence;
    bool m_returnSetting = false;
    bool m_installed = false;
    int m_nearByWindowsFrom = 0;
    // Written and read under the generation lock.
    bool m_revaluePending = false;
};
