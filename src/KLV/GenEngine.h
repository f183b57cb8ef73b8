#pragma once

#include "KLV/CriticalSection.h"
#include "KLV/Gen.h"
#include "KLV/GenEngineInterface.h"
#include "KLV/GenRandom.h"
#include "KLV/GenTeam.h"
#include "KLV/MapGenToCola.h"
#include "KLV/Poblacion.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// The local search's interchange k (0 .. L(L - 1)/2 - 1) as its pair of positions (i, j),
// i < j: i ascending, and for each i, j descending from L - 1. Decoded in integers, so it holds
// for every gene length a 16-bit item allows.
std::pair<int, int> InterchangePair(std::int64_t k, int length);

// The perturbation's moves of the vehicle count, on a gene whose separators are the items
// without near items in table (near items a row). OpenRunWith moves the items of moved, in
// their order in gene, into the first run that is empty (a separator followed by another or by
// the gene's end): false without one. EmptyRunOf moves each item of the run holding item, in
// turn, to its cheapest place beside a near item of another run: false for a separator, an
// item out of gene or an item without such a place. Both leave the gene evaluated.
// With trials, each item's places are costed side by side on the team, genes[t] serving member
// t; without, on gene alone. Either way the cheapest place wins, the first of equal ones.
// With places, EmptyRunOf tries each item beside its near items of those tables (of table's
// shape) instead, a place both give once. With eject, an item whose cheapest place raises the
// cost by more than the whole gene cost before the emptying (a broken rule, not a detour) may
// instead take the place of one of its near items, which goes to its own cheapest place; where
// neither keeps to the rules EmptyRunOf stops there and answers false.
struct TPlaceTrials
{
    const TThreadTeam& team;
    const std::unique_ptr<TGen>* genes;
};
struct TPlaceTables
{
    const unsigned short* first = nullptr;
    const unsigned short* second = nullptr; // null: none
};
bool OpenRunWith(TGen& gene, const std::vector<unsigned short>& moved, const unsigned short* table,
                 int near);
bool EmptyRunOf(TGen& gene, unsigned short item, const unsigned short* table, int near,
                const TPlaceTrials* trials = nullptr, const TPlaceTables* places = nullptr,
                bool eject = false);
// The item of items whose run is the shortest, the first of equally short ones; items.front()
// when none is in a run. items is not empty.
unsigned short ShortestRunOf(const TGen& gene, const std::vector<unsigned short>& items,
                             const unsigned short* table, int near);

// Linear rank selection over n genes sorted best first: index r with chance (n - r) / h,
// h = n(n + 1)/2, from one draw 0..32767.
int RankSelection(int n, int draw);

// The genetic search: populations, reference genes, per-thread workspaces and the fitness
// cache; generations run in the optimiser's worker thread (Ejecuta) with a team of threads
// inside each; the best gene is read by everyone else only through Incumbente.
//
// Lock order: generation lock, readers' lock, best-gene lock. The evaluation gate is apart:
// a data change takes the step lock first, then the gate. All locks are recursive.
class TGenEngine : public IGenEngine, public IStepLockEngine
{
  public:
    // threadCount is "NumProcs", the team's size (at least 1).
    explicit TGenEngine(int threadCount);
    // Only after the run loop has ended, with no lock held.
    ~TGenEngine() override;

    TGenEngine(const TGenEngine&) = delete;
    TGenEngine& operator=(const TGenEngine&) = delete;

    // ---- Virtual operations ---------------------------------------------------------------

    // A new population of the problem's class with the block.
    virtual std::unique_ptr<TPoblacion> CreaPoblacion(const TParametrosPoblacion& block) = 0;
    // Takes both populations, builds every gene and the first generation. firstSequence (gene
    // length items, kept by the caller for the run) when firstGiven.
    virtual void Inicializa(std::unique_ptr<TPoblacion> populationA,
                            std::unique_ptr<TPoblacion> populationB, int geneLength, int itemBound,
                            bool firstGiven, const unsigned short* firstSequence);
    // Removes item everywhere and closes the gap in the values; false (nothing changed) when
    // item is not below the item bound or no gene held it.
    virtual bool QuitaElementoRenumera(unsigned short item, bool rebuildThreadGenes);
    // count new item values, numbered at .. at + count - 1 (the old values from at move up),
    // or at the end when at is -1.
    virtual void InsertaElementos(int count, int at);
    virtual void PreparaGeneracion(int /*flag*/) {}
    // Re-evaluates everything after a change of data: populations, betters, first, best and
    // incumbent genes; the cache is emptied and the next statistics step publishes.
    virtual void Revalora();
    virtual void PasoExtra() {}
    // For each item value below the item bound, count rows of its nearest items among those of
    // gene, nearest first, padded with kNoNearItem (one flat row of count per value); empty
    // when the problem has no notion of nearness, and the local search tries every move.
    virtual std::vector<unsigned short> NearItems(const TGen& /*gene*/, int /*count*/)
    {
        return {};
    }
    // The near items by another measure, beside which the reinsertions may also put an item
    // (SetReinsertionPlaces), in NearItems' shape; empty when the problem knows none other than
    // NearItems'.
    virtual std::vector<unsigned short> ReinsertionNearItems(const TGen& /*gene*/, int /*count*/)
    {
        return {};
    }
    // A re-seed of the current population (partial, full, or bringing betters back).
    virtual void Bombea();

    // ---- Running --------------------------------------------------------------------------

    // The run loop, until running is 0 when tested (or the generation limit is reached).
    void Ejecuta(const std::atomic<int>& running);
    // One generation in the calling thread.
    void Generacion();
    // Wakes a run loop waiting (paused, stopped or without items) to test its state at once.
    void Wake();
    // After the loop returned at the generation limit: waits until running is 0 (Wake tests
    // it at once), so the engine stays readable until the stop.
    void WaitWhileRunning(const std::atomic<int>& running);
    // A run that stops by itself once it has run limit generations (0: no limit). The local
    // search advances the generation counter too, so the limit counts generations run instead.
    void SetGenerationLimit(int limit) { m_generationLimit = limit; }
    // The stream of the run: Inicializa starts the engine's stream and the child slots' from
    // it (TGenRandom::kDefaultSeed unless set).
    void SetSeed(std::uint64_t seed) { m_seed = seed; }
    // The local search's neighbourhoods: with count above 0 and a problem that knows which
    // items lie near (NearItems), an item is moved only beside its count nearest items (an item
    // without near ones, such as a separator, by at most count places) and interchanged only
    // with them; 0 tries every insertion and interchange of the gene.
    void SetLocalSearchNeighbours(int count) { m_localSearchNeighbours = std::max(count, 0); }
    int GetLocalSearchNeighbours() const { return m_localSearchNeighbours; }
    // Which local search passes are focused (with near items to move by): a focused pass moves
    // only the items around what changed since a reference. An item counts when its neighbours
    // in the sequence differ from the reference's, and with it every item of its run and its
    // near items; the route-emptying pass takes only runs holding one.
    enum class EFocus
    {
        None,       // every pass moves every item
        AroundBest, // a gene searched around the best gene, against gene 0
        All,        // those too, and gene 0's own, against its sequence at its previous pass
    };
    void SetFocusedLocalSearch(EFocus focus) { m_focusedLocalSearch = focus; }
    EFocus GetFocusedLocalSearch() const { return m_focusedLocalSearch; }
    // The focus of the next passes on gene (SetFocusedLocalSearch) against reference; every
    // item when the search is not focused or the reference is empty. The passes clear it.
    void FocusOn(const TGen& gene, const std::vector<unsigned short>& reference);
    // Whether the passes move item: always without a focus.
    bool InFocus(unsigned short item) const
    {
        return m_focus.empty() || (item < m_focus.size() && m_focus[item] != 0);
    }
    // With count above 0 and near items: once gene 0's local search finds nothing more, each
    // generation moves count orders of gene 0 lying near each other (a drawn item and its
    // nearest) each to its cheapest other place beside a near item, searches the places that
    // changed, and keeps the result in the population (gene 0 when it is cheaper). 0: the
    // re-seeds' search around the best gene (SetReseedAroundBest) or nothing.
    void SetPerturbation(int count) { m_perturbation = std::max(count, 0); }
    int GetPerturbation() const { return m_perturbation; }
    // With every above 0, the perturbation also changes the vehicle count: after every
    // relocating perturbations the next moves its items into an empty run (a vehicle opens),
    // and after every more the next empties the run of its drawn item into the others; 0 only
    // relocates. A vehicle opened or emptied rarely pays by itself, only with the search after.
    void SetVehiclePerturbation(int every) { m_vehiclePerturbation = std::max(every, 0); }
    int GetVehiclePerturbation() const { return m_vehiclePerturbation; }
    // The run the emptying perturbation empties (SetVehiclePerturbation). A long run rarely
    // goes into the others even with the search after it; a short one often does.
    enum class EEmptiedVehicle
    {
        DrawnItem,     // the run of the perturbation's drawn item
        ShortestNear,  // the shortest run holding one of the perturbation's items
        ShortestDrawn, // the shortest of kEmptiedVehicleDraws runs drawn from the whole gene
    };
    void SetEmptiedVehicle(EEmptiedVehicle which) { m_emptiedVehicle = which; }
    EEmptiedVehicle GetEmptiedVehicle() const { return m_emptiedVehicle; }
    static constexpr int kEmptiedVehicleDraws = 3;
    // The places an item goes to when the perturbations move it or a run is emptied: beside its
    // near items (NearItems), or also or only beside those of ReinsertionNearItems. An item
    // moved by force or out of a run may have no good place beside the items the single moves
    // search by.
    enum class EReinsertionPlaces
    {
        Near,        // beside its near items only
        Both,        // beside its near items, then beside its reinsertion near items
        Reinsertion, // beside its reinsertion near items only
    };
    void SetReinsertionPlaces(EReinsertionPlaces places) { m_reinsertionPlaces = places; }
    EReinsertionPlaces GetReinsertionPlaces() const { return m_reinsertionPlaces; }
    // With every above 0, a perturbation that follows every fruitless ones in a row (none made
    // gene 0 cheaper) moves SetPerturbation's count more items, up to kMostPerturbationSteps
    // times the count, then the count again: a converged plan a few moves cannot leave is shaken
    // harder before the search starts over small. 0: always the count.
    void SetPerturbationGrowth(int every) { m_perturbationGrowth = std::max(every, 0); }
    int GetPerturbationGrowth() const { return m_perturbationGrowth; }
    static constexpr int kMostPerturbationSteps = 4;
    // The items the next perturbation moves (SetPerturbation, SetPerturbationGrowth).
    int PerturbationStrength() const;
    // With on, a grown perturbation moves no more items than an item has near ones
    // (SetLocalSearchNeighbours), or the count when that is more. Past them a relocating one's
    // drawn item has no near item left in place, so it changes nothing, and one that opens a
    // vehicle costs several times the evaluations of a small one for rarely a better plan.
    void SetGrowthWithinNearItems(bool on) { m_growthWithinNearItems = on; }
    bool GetGrowthWithinNearItems() const { return m_growthWithinNearItems; }
    // The items the next perturbation moves, SetGrowthWithinNearItems' bound applied.
    int PerturbedCount() const;
    // With longest above 1, the near insertions also move chains of 2 .. longest consecutive
    // items of a run into another run: right after a near item of the chain's first item, or
    // right before a near item of its last. A chain whose items each cost more alone than
    // together goes by no single move. With SetPerturbationGrowth above 0 only while the
    // perturbations have grown: until the search stalls, the time goes to the cheaper single
    // moves. 1 or less: single items only.
    void SetLocalSearchChains(int longest) { m_localSearchChains = std::max(longest, 1); }
    int GetLocalSearchChains() const { return m_localSearchChains; }
    // The longest chain the near insertions move now (SetLocalSearchChains).
    int LocalSearchChains() const;
    // With perturbations above 0, the chains run only once that many perturbations (in a row or
    // not) have left gene 0 as it was, then on every pass until the items change: a short run
    // keeps the cheaper single moves, a long one gets the chains everywhere. 0: while the
    // perturbations have grown (SetPerturbationGrowth).
    void SetChainsAfterStall(int perturbations) { m_chainsAfterStall = std::max(perturbations, 0); }
    int GetChainsAfterStall() const { return m_chainsAfterStall; }
    // With seconds above 0, a run known at its start to last at least that long
    // (SetKnownRunningSeconds) waits for perturbations fruitless ones instead of
    // SetChainsAfterStall's count: the chains make a short run longer but pay over a long one.
    // 0 seconds: every run waits for SetChainsAfterStall's count.
    void SetLongRunChains(double seconds, int perturbations)
    {
        m_longRunSeconds = std::max(seconds, 0.0);
        m_longRunChainsAfterStall = std::max(perturbations, 0);
    }
    // The running time a run is known at its start to have; 0 (the default) when none is, as in
    // a run by generations or one the planner stops, which then never counts as long.
    void SetKnownRunningSeconds(double seconds) { m_knownRunningSeconds = std::max(seconds, 0.0); }
    // The fruitless perturbations the chains wait for in this run (0: the growth decides).
    int ChainsAfterStall() const;
    // With items above 0, the search's emptying pass (EmptyRuns) tries only runs of at most that
    // many items: a long run rarely fits into the others, and emptying it costs an evaluation
    // per near place of each of its items. 0: every run. The perturbations that empty a run do
    // so whatever this says.
    void SetLongestRunEmptied(int items) { m_longestRunEmptied = std::max(items, 0); }
    int GetLongestRunEmptied() const { return m_longestRunEmptied; }
    // With on, an item of a run the search's emptying pass (EmptyRuns) empties whose cheapest
    // place breaks a rule rather than makes a detour may take the place of one of its near
    // items, which goes to its own cheapest place (EmptyRunOf's eject): a vehicle whose orders
    // fit nowhere as the others stand may still go. An emptying that breaks a rule all the
    // same stops there, since only a cheaper gene is kept. Off: every item to its cheapest
    // place. The perturbations' forced emptying is the same either way.
    void SetEmptyingEjection(bool on) { m_emptyingEjection = on; }
    bool GetEmptyingEjection() const { return m_emptyingEjection; }
    // With perturbations above 0 and a count above 0: once count perturbations from gene 0
    // have left it as it was, the next one that opens a vehicle is kept whatever it costs (as
    // long as it breaks no rule), and the perturbations start from that plan instead, each
    // result kept when cheaper than it, until count in a row are not; then from gene 0 again.
    // A stalled plan's better neighbours often have one vehicle more, which no single cheaper
    // step reaches. Gene 0 stays the best plan found. 0: always from gene 0.
    void SetStallWalk(int count) { m_stallWalk = std::max(count, 0); }
    int GetStallWalk() const { return m_stallWalk; }
    // A run known at its start (SetKnownRunningSeconds) to last less than seconds starts no walk
    // (SetStallWalk): a short run has not converged when it first stalls, and a walk then takes
    // the time gene 0 still needed. A run of unknown length walks. 0 seconds: every run walks.
    void SetShortestWalkingRun(double seconds) { m_shortestWalkingRun = std::max(seconds, 0.0); }
    double GetShortestWalkingRun() const { return m_shortestWalkingRun; }
    // A run known at its start to last seconds waits for at least perSecond * seconds fruitless
    // perturbations before and within a walk instead of SetStallWalk's count: a long run's
    // stalls are longer, and an early walk leaves it less time on the best plan. 0: the count.
    void SetStallWalkPerSecond(double perSecond)
    {
        m_stallWalkPerSecond = std::max(perSecond, 0.0);
    }
    double GetStallWalkPerSecond() const { return m_stallWalkPerSecond; }
    // The fruitless perturbations a walk waits for in this run (SetStallWalk,
    // SetStallWalkPerSecond).
    int StallWalk() const;
    // Whether the perturbations start from a walk's plan now (SetStallWalk).
    bool Walking() const { return !m_walk.empty(); }
    // With on, each parallel loop of the search waits only for the threads that came while it
    // was open (TThreadTeam::EJoin::OnTime); off, for every thread. What a loop computes does
    // not depend on which threads share it.
    void SetThreadsJoinOnTime(bool on)
    {
        m_team.SetJoin(on ? TThreadTeam::EJoin::OnTime : TThreadTeam::EJoin::Every);
    }
    // When the search after a perturbation tries to empty the runs holding a changed item
    // (EmptyRuns): each emptying tries every item of a run beside its near items, most of that
    // search's evaluations on long runs. The perturbations that empty a run do so whatever this
    // says.
    enum class EPerturbationEmptying
    {
        EveryRound, // after the moves of every round of the search
        Never,
        Once, // once, after the rounds of moves stop paying
    };
    void SetPerturbationEmptying(EPerturbationEmptying when) { m_perturbationEmptying = when; }
    EPerturbationEmptying GetPerturbationEmptying() const { return m_perturbationEmptying; }
    // With times above 0, the search after a perturbation gives up, emptying included, once the
    // trial is farther above the cost it must beat (gene 0's, or the walk's) than times what its
    // last round gained: later rounds gain less, so it cannot come back. A trial that may start
    // a walk (SetStallWalk) is searched to the end. 0: the rounds go on while they pay.
    void SetPerturbationCut(int times) { m_perturbationCut = std::max(times, 0); }
    int GetPerturbationCut() const { return m_perturbationCut; }
    // With on, every re-seed of both populations takes copies of the best gene moved by
    // segment mutations instead of random genes (TPoblacion::SetReseedAroundBest).
    void SetReseedAroundBest(bool on);
    // Before the run: genes 1 .. N - 1 of the first population become mutated copies of its
    // gene 0 instead of the random genes Inicializa drew.
    void SeedAroundBest();
    // The padding of a row of NearItems with fewer near items than asked.
    static constexpr unsigned short kNoNearItem = 0xFFFF;
    std::uint64_t GetSeed() const { return m_seed; }

    // What a run has done so far, readable from any thread while it runs: generations,
    // evaluations (every decoding of a gene, cache hits not counted), local search passes
    // begun (insertions and interchanges of gene 0, with the problem's own pass after them)
    // and the best cost published.
    struct TProgress
    {
        int generations = 0;
        std::int64_t evaluations = 0;
        int localSearchPasses = 0;
        float bestCost = TGen::kNotEvaluated;
    };
    TProgress GetProgress() const;

    void Estadisticas();
    // The local search of the best gene, when the search has stagnated long enough.
    void MutacionesGeneticas();
    // One pass of every insertion move, then one of every interchange, on the current
    // population's gene 0 (parallel, in rounds).
    void Inserciones();
    void Intercambios();
    // A problem's own local search pass in the same rounds: candidate k (0 .. count - 1) is
    // made by move on a copy of the pass's best sequence, move answering whether it made one;
    // strict improvements reach gene 0 as the interchanges' do, whatever the thread count.
    void LocalSearchRounds(std::int64_t count, TThreadTeam::ESchedule schedule,
                           const std::function<bool(TGen&, std::int64_t)>& move);
    // The local search's near items, GetLocalSearchNeighbours() a row per item value (rows of
    // items without near ones start with kNoNearItem); null when the passes try every move.
    const unsigned short* LocalSearchNearItems();
    // The tables the reinsertions place items by (SetReinsertionPlaces): the near items alone
    // when the problem gives no others.
    TPlaceTables ReinsertionPlaces() const;

    // ---- The result -----------------------------------------------------------------------

    // The incumbent gene; with update it first takes the best gene (or the betters' best when
    // cheaper), fully re-evaluated when reevaluate. A consistent read holds the readers' lock.
    TGen* Incumbente(const char* caller, bool reevaluate, bool update);
    // Makes the sequence gene 0 and publishes it. The caller holds the step lock. A sequence
    // of another length than the genes', or with an item out of bound or repeated, is refused.
    bool ImponeGen(const unsigned short* items, int count);

    // ---- Item changes (under the step lock) -----------------------------------------------

    bool AnadeElemento(unsigned short item, bool revalue);
    bool QuitaElemento(unsigned short item);
    void AnadeElementos(int count, const unsigned short* items);
    void QuitaElementos(int count, const unsigned short* items);

    // ---- Evaluation gate ------------------------------------------------------------------

    // Holds new evaluations back and waits until none is in flight, then holds the gate.
    // Paused it does nothing. True when it took the gate: pass it to SalePausa.
    bool EntraPausa() override;
    void SalePausa(bool taken) override;
    // Holders of and waiters for the gate.
    int GetPauseCounter() const;
    int GetEvaluationsInFlight() const;

    // ---- Pause and locks ------------------------------------------------------------------

    void SetPaused(bool paused);
    std::recursive_mutex& GetReadersLock() { return m_readersLock; }
    std::recursive_mutex& GetBestGeneLock() { return m_bestGeneLock; }
    std::recursive_mutex& GetFullEvaluationLock() { return m_fullEvaluationLock; }
    void SetRevalueRequest() { m_revalueRequest = 1; }
    void SetHookRequest() { m_hookRequest = 1; }

    // ---- State ----------------------------------------------------------------------------

    int GetGeneration() const { return m_generation.load(); }
    // Generations the loop has run since Start, local search passes not counted.
    int GetGenerationsRun() const { return m_generationsRun.load(); }
    // Genes made anew each generation, for the windows: read from the first population, which
    // the search never swaps out (the current one changes at every generation's end).
    int GetNewPerGeneration() const;
    float GetBestValue() const { return m_bestValue; }
    bool GetImproved() const { return m_improved != 0; }
    bool GetBestChanged() const { return m_bestChanged != 0; }
    int GetLastBestImprovement() const { return m_lastBestImprovement; }
    int GetReseedCounter() const { return m_reseedCounter; }
    int GetLastLocalSearchStart() const { return m_lastLocalSearchStart; }
    int GetLastLocalSearchEnd() const { return m_lastLocalSearchEnd; }
    TPoblacion* GetNextPopulation() { return m_next; }
    TGen* GetBestGene() { return m_best.get(); }
    const TThreadTeam& GetTeam() const { return m_team; }

    // ---- IGenEngine -----------------------------------------------------------------------

    int GetItemBound() const override { return m_itemBound; }
    void RaiseItemBound(int bound) override { m_itemBound = std::max(m_itemBound, bound); }
    TPoblacion* GetCurrentPopulation() override { return m_current; }
    TPoblacion* GetBetters() override { return m_betters.get(); }
    TGen* GetFirstGene() override { return m_first.get(); }
    const unsigned short* GetFirstSequence() const override
    {
        return m_firstGiven ? m_firstSequence : nullptr;
    }
    CMapGenToCola& GetCache() override { return m_cache; }
    TGenRandom& GetRandom() override { return m_random; }
    void ForEachGene(int first, int last, const std::function<void(int, int)>& body) override;
    int GetThreadCount() const override { return static_cast<int>(m_workspaces.size()); }
    const std::shared_ptr<TEstructurasOptimizacion>& GetThreadWorkspace(int thread) override
    {
        return m_workspaces[thread];
    }
    void PublishBest() override;
    void EsperaPaso() override;
    bool IsPaused() const override { return m_paused.load() != 0; }
    void SetImproved() override { m_improved = 1; }
    void RaiseReseedCounter() override { ++m_reseedCounter; }
    void ResetForTotalReseed() override;
    void MarkLocalSearchEnd() override { m_lastLocalSearchEnd = m_generation.load(); }
    void EnterEvaluation() override;
    void LeaveEvaluation() override;

    // ---- IStepLockEngine ------------------------------------------------------------------

    void EnterGenerationStep() override { m_generationLock.lock(); }
    void LeaveGenerationStep() override { m_generationLock.unlock(); }
    void SetPopulationStopFlags(int value) override;

  private:
    // One generation's work after the local search, under the generation lock. A stop cuts the
    // breeding short: Reproduce, BreedChild and SettleSlot then answer false, and Breed leaves
    // the population as it was, the children bred so far unused.
    void ReseedTest();
    bool Reproduce();
    bool BreedChild(int slot, int thread, int& tries, bool againstLowerSlots);
    void SettleBredSlots(int thread);
    bool SettleSlot(int slot, int thread);
    bool IsDuplicate(const TGen& child, int slot, bool againstLowerSlots) const;
    void Fusiona();
    bool Breed();
    int WatchedRank() const;
    void CreaGenesHilos();
    void ReiniciaEstructuras();
    // Shared by both passes: count candidate moves, candidate k applied to a gene by move. With
    // ownTrials, a round of fewer candidates than threads runs them one after the other on the
    // calling thread, and each move spreads its own trials over the team (PlaceTrials): a few
    // long moves on as many threads would leave the others idle.
    template <class Move>
    void LocalSearchPass(std::int64_t count, TThreadTeam::ESchedule schedule, Move move,
                         bool ownTrials = false);
    // Per thread, a gene for the local search's candidates and one for a candidate's own trials
    // (the second half), kept from pass to pass with what their evaluations keep of the best
    // sequence (SetEvaluationReference, one set shared by all) until the items or the data
    // change.
    const std::vector<std::unique_ptr<TGen>>& SearchGenes();
    // The team and trial genes while a move may spread its trials, else null.
    const TPlaceTrials* PlaceTrials() const { return m_placeTrials; }
    // The near items of every item of gene 0 for the local search, made once per item set:
    // false when the passes try every move (no neighbour count, or the problem knows none).
    bool PrepareNearItems();
    // The neighbour passes: gene 0's items at the pass's start are the movers, each with a
    // fixed number of candidates.
    void NearInsertions();
    void NearInterchanges();
    // With near items: each run of items between two separators (a vehicle's orders) in turn
    // is emptied, its items one by one going to the cheapest place beside a near item of
    // another run. A vehicle too many rarely goes by single moves, each of which must pay.
    void EmptyRuns();
    // The items of the gene the passes work on, as the pass starts: all of them, or those in
    // the focus.
    std::vector<unsigned short> SearchedItems() const;
    // With the re-seeds around the best and gene 0 at its local search's end: the best gene
    // not searched yet (by cost) gets the insertion and interchange passes, and the population
    // is sorted again.
    void SearchAroundBest();
    // SetPerturbation's step on the population's last gene.
    void Perturb();
    enum class EPerturbationKind
    {
        Relocate,
        OpenVehicle,
        EmptyVehicle,
    };
    // The kind of the next perturbation (SetVehiclePerturbation).
    EPerturbationKind NextPerturbationKind();
    // An item of the run the emptying perturbation empties on gene, moved the perturbation's
    // items (SetEmptiedVehicle).
    unsigned short EmptiedRunItem(const TGen& gene, const std::vector<unsigned short>& moved);
    // count items of gene for a perturbation: a drawn item with near ones, then its nearest in
    // gene, then theirs, nearest first.
    std::vector<unsigned short> PerturbedItems(const TGen& gene, int count);
    // The plan the next perturbation starts from: the walk's (SetStallWalk) or gene 0's.
    std::vector<unsigned short> PerturbationStart() const;
    // Keeps or ends the walk after a perturbation of kind whose result is trial (null: it
    // found no place for some item), gene 0 having cost bestCost before it (SetStallWalk).
    void FollowWalk(EPerturbationKind kind, const TGen* trial, float bestCost);
    // Whether this run walks at all (SetStallWalk, SetShortestWalkingRun).
    bool WalksInThisRun() const;
    // Whether a perturbation of kind may start a walk with its result (FollowWalk).
    bool MayStartWalk(EPerturbationKind kind) const;
    // Whether the search after a perturbation gives up after a round that took the trial from
    // before to after, goal being the cost it must beat (SetPerturbationCut).
    bool PerturbationHopeless(float before, float after, float goal) const;
    // The focus on the items of gene whose neighbours in the sequence differ from reference's,
    // whatever the focus setting.
    void FocusOnChanges(const TGen& gene, const std::vector<unsigned short>& reference);
    // The local search's period and the generations it counts: N - S, at least 1.
    int ChildrenPerGeneration() const;
    bool StopRequested() const;
    void WaitIdle(const std::atomic<int>& running);
    // The cache's key length becomes the genes' length.
    void FollowGeneLength();
    void StampImprovement();
    // A level-2 trace line of GetProgress at most once a second of the run loop.
    void TraceProgress();
    // One generation more on both counters.
    void CountGeneration();

    std::recursive_mutex m_bestGeneLock;
    std::recursive_mutex m_readersLock;
    std::recursive_mutex m_fullEvaluationLock;
    std::recursive_mutex m_generationLock;

    // One thread's evaluations so far and in flight, on a cache line of its own: every
    // evaluation of every team thread counts in and out, and one line passed between the
    // threads at each would slow them all. Threads past the lines' count share them.
    struct alignas(64) TEvaluationCounters
    {
        std::atomic<std::int64_t> evaluations{0};
        std::atomic<int> inFlight{0};
    };
    static constexpr int kCounterLines = 64;
    TEvaluationCounters& ThreadCounters();
    int InFlight() const;

    // Evaluation gate: in-flight evaluations and the holder of the gate. The counters are
    // atomic so that an evaluation enters and leaves without the mutex while no pause is asked;
    // they change under the mutex otherwise, so that waiters are woken. The pause counter, read
    // at each evaluation, keeps a line of its own too.
    mutable std::mutex m_gateMutex;
    std::condition_variable m_gateChanged;
    alignas(64) std::atomic<int> m_pauseCounter{0};
    std::array<TEvaluationCounters, kCounterLines> m_counters{};
    std::atomic<int> m_localSearchPasses{0};
    // The run loop's trace of its progress, once a second.
    std::chrono::steady_clock::time_point m_nextProgressTrace{};
    int m_gateDepth = 0;
    std::thread::id m_gateOwner;

    // The run loop's idle wait.
    std::mutex m_idleMutex;
    std::condition_variable m_idleWake;
    std::uint64_t m_wakeups = 0;

    TThreadTeam m_team;
    std::uint64_t m_seed = TGenRandom::kDefaultSeed;
    TGenRandom m_random;
    std::vector<TGenRandom> m_slotStreams;
    std::vector<int> m_slotTries;
    // Slots whose child is bred, the first slot not settled yet, and whether a member is
    // settling (SettleBredSlots).
    std::vector<std::atomic<bool>> m_slotBred;
    std::atomic<int> m_firstUnsettled{0};
    std::atomic<bool> m_settling{false};
    CMapGenToCola m_cache;
    int m_localSearchNeighbours = 0;
    int m_perturbation = 0;
    int m_vehiclePerturbation = 0;
    EEmptiedVehicle m_emptiedVehicle = EEmptiedVehicle::DrawnItem;
    // Perturbations so far, for the kind of the next.
    int m_perturbations = 0;
    int m_perturbationGrowth = 0;
    bool m_growthWithinNearItems = false;
    // Perturbations in a row that left gene 0 as it was, since the items or gene 0's own search
    // last changed it.
    int m_fruitlessPerturbations = 0;
    int m_localSearchChains = 1;
    int m_chainsAfterStall = 0;
    double m_longRunSeconds = 0.0;
    int m_longRunChainsAfterStall = 0;
    double m_knownRunningSeconds = 0.0;
    // Perturbations that left gene 0 as it was since the items last changed, in a row or not.
    int m_fruitlessInAll = 0;
    int m_longestRunEmptied = 0;
    bool m_emptyingEjection = false;
    int m_stallWalk = 0;
    double m_shortestWalkingRun = 0.0;
    double m_stallWalkPerSecond = 0.0;
    // Perturbations from gene 0 that left it as it was since it last improved or a walk ended.
    int m_walkGate = 0;
    // The walk's plan (empty: none) and cost, and its results in a row not cheaper than it.
    std::vector<unsigned short> m_walk;
    float m_walkCost = 0.0f;
    int m_walkFruitless = 0;
    EPerturbationEmptying m_perturbationEmptying = EPerturbationEmptying::EveryRound;
    int m_perturbationCut = 0;
    // The gene the local search passes work on: 0 but in SearchAroundBest.
    int m_searchTarget = 0;
    std::vector<float> m_searchedCosts;
    // NearItems for the current item set (empty until a pass asks, and after any change of the
    // items or of the data).
    std::vector<unsigned short> m_nearItems;
    bool m_nearItemsKnown = false;
    // ReinsertionNearItems for the same item set when the reinsertions use them, else empty.
    std::vector<unsigned short> m_reinsertionItems;
    EReinsertionPlaces m_reinsertionPlaces = EReinsertionPlaces::Near;
    EFocus m_focusedLocalSearch = EFocus::None;
    // Gene 0 at the start of its last local search pass (empty: none since the items or the
    // data changed), and the current passes' items by value (empty: every item).
    std::vector<unsigned short> m_passReference;
    std::vector<char> m_focus;
    std::vector<std::shared_ptr<TEstructurasOptimizacion>> m_workspaces;
    std::vector<std::unique_ptr<TGen>> m_threadGenes;
    std::vector<std::unique_ptr<TGen>> m_searchGenes;
    const TPlaceTrials* m_placeTrials = nullptr;

    int m_initialisations = 0;
    int m_revalueRequest = 0;
    int m_hookRequest = 0;
    std::atomic<int> m_bestChanged{0};
    std::unique_ptr<TGen> m_incumbent;
    std::unique_ptr<TGen> m_best;
    std::unique_ptr<TGen> m_first;
    std::unique_ptr<TPoblacion> m_betters;
    int m_itemBound = 0;
    std::atomic<int> m_generation{0};
    std::atomic<int> m_generationsRun{0};
    int m_generationLimit = 0;
    int m_improved = 0;
    int m_forcePublish = 0;
    int m_lastBestImprovement = 0;
    int m_lastWatchedImprovement = 0;
    float m_watchedValue = TGen::kNotEvaluated;
    std::unique_ptr<TPoblacion> m_populationA;
    std::unique_ptr<TPoblacion> m_populationB;
    TPoblacion* m_current = nullptr;
    TPoblacion* m_next = nullptr;
    bool m_firstGiven = false;
    const unsigned short* m_firstSequence = nullptr;
    float m_bestValue = TGen::kNotEvaluated;
    int m_reseedCounter = 0;
    int m_lastReseed = 0;
    int m_lastFullReseed = 0;
    int m_lastPartialReseed = 0;
    int m_lastBadTribesReseed = 0;
    int m_lastGoodTribesReseed = 0;
    int m_correctedGeneration = 0;
    int m_localSearchEnabled = 0;
    int m_lastLocalSearchEnd = 0;
    int m_lastLocalSearchStart = -1;
    std::atomic<std::int64_t> m_lastImprovementTime{0};
    std::atomic<int> m_paused{0};
};
