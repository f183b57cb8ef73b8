#pragma once

#include "KLV/GenTeam.h"
#include "optimiser/BlockEnds.h"
#include "optimiser/DecodedSuffix.h"
#include "platform/Progress.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CNearOrders;
class CPlacedIndex;
class COrder;
class CSortedVehicles;
class CTrevantorGen;
class TGen;

// The face of the insertion's window that a GUI installs (none headless). Its calls come from
// the thread that runs the insertion, never from the team's: a window owned by another thread
// takes them as queued updates. The "EndProcess" box and Cancel are read back from atomics the
// window sets.
class ICheapestObserver
{
  public:
    virtual ~ICheapestObserver() = default;
    // A list of count orders to place within seconds ("CheapestTime").
    virtual void OnStart(int count, int seconds) = 0;
    // placed orders of the list done, elapsedSeconds after its start.
    virtual void OnProgress(int placed, double elapsedSeconds) = 0;
    // The insertion ended: its window goes.
    virtual void OnEnd() = 0;
    virtual bool EndProcess() const = 0;
    virtual bool Cancelled() const = 0;
};
// Installs the observer of the insertions that start from now on (owned by the caller, alive
// until replaced; null: none) and returns the one it replaces.
ICheapestObserver* InstallCheapestObserver(ICheapestObserver* observer);

// What cut a cheapest insertion short, the worst of its passes' (None: every order was tried).
enum class EConstructionCut
{
    None,
    Cancelled, // the planner's Cancel
    TimeLimit, // "CheapestTime" passed without "EndProcess": the search places the rest
    Deadline,  // the caller's deadline (SetConstructionDeadline): the running time's
};
// How the last cheapest insertion ended: the orders it spread over the vehicles untried when
// cut, of those it had to place, and its time limit.
struct TConstructionEnd
{
    EConstructionCut cut = EConstructionCut::None;
    int untried = 0;
    int orders = 0;
    int limitSeconds = 0;
};
// The insertion's window without its widgets: the orders placed of the list on the installed
// progress, its cancel as the stop request, the seconds elapsed against "CheapestTime" and
// the "EndProcess" box that lets the insertion run past that time (headless: not ticked).
// The clock is the caller's (seconds from any fixed point), so tests can move it. The installed
// observer, if any, shows the same and adds its own box and Cancel.
class CDlgCheapest
{
  public:
    using TClock = std::function<double()>;

    CDlgCheapest(trv::Progress& progress, TClock clock);
    ~CDlgCheapest();
    CDlgCheapest(const CDlgCheapest&) = delete;
    CDlgCheapest& operator=(const CDlgCheapest&) = delete;

    // A new list of count orders with a time limit of seconds; the elapsed time starts now.
    void InitProgress(int count, int seconds);
    // A hard end, on the clock, that "EndProcess" does not lift: the caller's own deadline.
    void SetDeadline(double clockSeconds) { m_deadline = clockSeconds; }
    // placed orders of the list done.
    void UpdateProgress(int placed);
    bool GetEndProcess() const { return m_endProcess || (m_observer && m_observer->EndProcess()); }
    void SetEndProcess(bool on) { m_endProcess = on; }
    bool IsStopRequested() const
    {
        return m_progress.IsCancelled() || (m_observer && m_observer->Cancelled());
    }
    double ElapsedSeconds() const { return m_clock() - m_start; }
    // What stops the insertion now: the stop request, the caller's deadline (`reserveSeconds`
    // ahead of it), or the time limit passed without "EndProcess"; None to go on.
    EConstructionCut StopCause(double reserveSeconds = 0) const;

  private:
    trv::Progress& m_progress;
    ICheapestObserver* const m_observer;
    bool m_started = false;
    TClock m_clock;
    double m_start = 0;
    int m_count = 0;
    int m_seconds = 0;
    bool m_endProcess = false;
    double m_deadline = std::numeric_limits<double>::infinity();
};

// The tests of an order against its neighbours at a trial position, which the product and
// compartment rules answer; both pass until those rules are installed. neighbour may be null.
struct TInsertionNeighbourChecks
{
    // The two orders may share a vehicle of the pair.
    std::function<bool(int pairRow, const COrder& order, const COrder& neighbour)> mayShare;
    // A fictitious pair's rule between the order and a neighbour.
    std::function<bool(int pairRow, const COrder& order, const COrder& neighbour)> fictitiousRule;
};
TInsertionNeighbourChecks& InsertionNeighbourChecks();

// A deadline the caller sets for the cheapest insertions that follow (a run with a wall-time
// budget); an insertion that reaches it stops as when cancelled. None: "CheapestTime" alone.
using TConstructionDeadline = std::optional<std::chrono::steady_clock::time_point>;
void SetConstructionDeadline(TConstructionDeadline deadline);
TConstructionDeadline GetConstructionDeadline();
TConstructionEnd LastConstructionEnd();
// Forgets the last insertion's end: a start from a saved sequence makes none.
void ResetConstructionEnd();
// Whether the last cheapest insertion stopped before it placed every order (its time, its
// deadline or a stop) and spread the rest over the vehicles.
bool ConstructionStoppedEarly();

// The order in which the cheapest insertion takes the orders: key "Orden insercion" of
// [Algoritmo Genetico] (read at every engine start).
enum class EInsertionOrder
{
    // The original list: the date list (service day, then cluster position) sorted again by the
    // capacity each order leaves free, the fullest first, which drives the insertion.
    DateThenCapacity = 0,
    // The date list itself: service day, then cluster position, so that near orders are
    // placed one after the other and build their vehicles together.
    DateThenCluster = 1,
};
void SetInsertionOrder(EInsertionOrder order);
EInsertionOrder GetInsertionOrder();

// The places an insertion tries for an order: key "Vecinos insercion" of [Algoritmo Genetico]
// (read at every engine start). 0, the original rule: every position of the partial sequence.
// k > 0:
// the places right before and right after each of the k orders already placed nearest to it,
// right after the separator of every vehicle that serves orders, and right after the last
// separator of an empty vehicle; the front (the cost to beat) always. A large plan so costs
// some k + vehicles trials per order instead of one per position.
void SetInsertionNeighbours(int neighbours);
int GetInsertionNeighbours();
// With k > 0 above, which vehicles' starts the insertion tries: key "Inicios insercion" of the
// same section. false (0, the default): every vehicle that serves orders; true (1): only those
// serving one of the k nearest orders, so a plan of many vehicles costs some k trials per order.
void SetInsertionNearStartsOnly(bool only);
bool GetInsertionNearStartsOnly();
// With k > 0 above, where an order goes once none of those places beats the front: key
// "Ampliacion insercion" of the same section.
enum class EInsertionWidening
{
    // Every position of the partial sequence.
    AllPositions = 0,
    // First, in one sweep, where the position's winner mostly lies: right after every vehicle's
    // separator and its last order, and beside the 4k nearest placed orders; every position
    // only where none of those beats the front either.
    EndsAndNearer = 1,
    // The same, but only the ends of the vehicles that may carry the order, and of their starts
    // only those of the 4k shortest and of the nearer orders' vehicles: an order put first delays
    // every stop behind it, so a long vehicle's start seldom wins, and it is the dearest place
    // to try.
    EndsShortStartsAndNearer = 2,
};
void SetInsertionWidening(EInsertionWidening widening);
EInsertionWidening GetInsertionWidening();

// What the insertions of this process tried so far, for measuring them: the placements, the
// positions they handed to trials (refused ones included; the front and a sweep again without
// the neighbours' checks aside), the placements that widened past the near places and the
// positions those widenings handed out.
struct TInsertionCounts
{
    std::int64_t placements = 0;
    std::int64_t trials = 0;
    std::int64_t widenings = 0;
    std::int64_t wideningTrials = 0;
};
TInsertionCounts InsertionCounts();

// Whether the plan takes its orders one by one (drip mode): its first genes are then random.
// The plan document installs the query; without one the plan is not in drip mode.
void SetDripModeQuery(std::function<bool()> query);
bool InDripMode();

// The working genes of one insertion: the partial sequence (A) with its cost, the calling
// thread's gene for the baseline and A's costs (C), one trial gene per team member on that
// member's workspace, and the team. Each member also decodes A without the item in a
// workspace of its own, so that its trials go on from the state reached just before their place.
struct TInsertionGenes
{
    std::vector<unsigned short> a;
    float aCost = 0;
    std::unique_ptr<CTrevantorGen> scratch;
    std::vector<std::unique_ptr<CTrevantorGen>> trials;
    std::vector<std::unique_ptr<CTrevantorGen>> bases;
    const TThreadTeam* team = nullptr;
    std::unique_ptr<TThreadTeam> ownTeam;
    int priority = 0;
    // Trials go through the repair: shifts, same-truck groups or rejections exist.
    bool repair = false;
    // Made when first needed: a gene that records a whole decoding of A, on the workspace of
    // the trial of the thread that records, and the record, so that a trial's blocks behind its
    // place make A's recorded changes instead of being decoded again; and whether A's blocks were
    // found not to decode alone (no more recordings then).
    std::unique_ptr<CTrevantorGen> recorder;
    TDecodedSuffix record;
    bool recordRefused = false;
    // Whether the pairs let blocks decode alone (CTrevantorGen::PairsDecodeAlone), -1 not asked.
    int pairsDecodeAlone = -1;
    // The items record holds while it is usable (else empty), and where the blocks that
    // changed are decoded before they take their place in it.
    std::vector<unsigned short> recordedItems;
    TDecodedSuffix recordScratch;
    // Where each of record's blocks stood at its last item, as trials at that block's end took
    // them: the next trial there decodes its one order.
    CBlockEnds blockEnds;
    // Items the repair is known to leave as they are (empty: none), so that the next placement
    // needs no walk over them.
    std::vector<unsigned short> repairedItems;
    // Per order index, its node (COrder::GetNode), read once: the trial places ask it of every
    // placed order.
    std::vector<int> orderNodes;
    // Made when a placement first looks for near orders: each order's nearest orders by km, so
    // that a placement finds its near placed orders among a few instead of asking the km of
    // every placed one. And where each order and vehicle block stands in A, kept up to date
    // from one placement to the next by walking only the blocks that changed.
    std::shared_ptr<CNearOrders> nearOrders;
    std::shared_ptr<CPlacedIndex> placed;
    // A whole decoding's seconds per item, of the longest A timed, and the genes of the
    // engine's first population: what the engine's start still does once the insertion ends
    // costs about their product times the items of the whole plan.
    double wholeDecodeSecondsPerItem = 0;
    std::size_t wholeDecodeItems = 0;
    int populationSize = 0;
    // Notes a whole decoding of A that took seconds. The longest A stands for the whole plan
    // best: a short one's time is mostly what every decoding costs whatever its length.
    void NoteWholeDecoding(double seconds)
    {
        if (a.empty() || a.size() < wholeDecodeItems)
            return;
        wholeDecodeItems = a.size();
        wholeDecodeSecondsPerItem = seconds / static_cast<double>(a.size());
    }
};

// After a trial with a late-orders list: the trial gene (just evaluated in detail) and the
// order placed.
using TLateOrdersRefresh = std::function<void(CTrevantorGen& trial, int order)>;

// The orders of list from first on that the gene lacks, spread behind the separators from the
// end of the gene, about as many behind each as the pairs left share.
void SpreadRemainingOrders(TGen& gene, int first, const std::vector<int>& list);

// The work genes of an insertion, on gene's engine team and workspaces.
TInsertionGenes MakeInsertionGenes(CTrevantorGen& gene);
// Item into genes.a at its cheapest position; the pair row of the block it joined (-1 ahead of
// every separator).
int InsertaYPruebaNuevoNucleotido(TInsertionGenes& genes, unsigned short item,
                                  const TLateOrdersRefresh& late = {});

// Per order index, its place in genes.a and its vehicle's separator's (-1 for both where it is
// not behind a separator), as the places the insertion keeps from one placement to the next hold
// them.
std::vector<std::pair<int, int>> PlacedOrders(TInsertionGenes& genes);

// Which carriers a pass of the insertion places: first those of the pairs it inserts, then
// those of the pairs kept out of it, whose separators stand at the front.
enum class EInsertionPass
{
    InsertedCarriers,
    HeldCarriers,
};

// A gene built by cheapest insertion, through the gene's public calls and on its engine's team
// and workspaces; the gene takes the result. While it is built the gene's constructionMark
// is set.
class CCheapestInsertion
{
  public:
    explicit CCheapestInsertion(CTrevantorGen& gene) : m_gene(gene) {}

    // The orders clustered by distance, then inserted from the clusters.
    void CheapestInsertion();
    // The insertion over the schedulable orders, clusterOrder (order indexes) breaking ties of
    // the service day.
    void CheapestInsertionFromClusters(const std::vector<int>& clusterOrder);
    // Separators first, then the orders of the list (order indexes) one by one at their
    // cheapest place.
    void CheapestInsertionWithSortList(const std::vector<int>& orders, CDlgCheapest& window);

  private:
    // The schedulable orders by service day, clusterOrder breaking ties, then (unless the
    // insertion order keeps that) by the capacity each leaves free.
    std::vector<int> SortedOrderList(const std::vector<int>& clusterOrder) const;
    // The separators of the pairs inserted, of the pairs that alone carry an order, and of the
    // lorry-only pairs after the first driver that may drive them; placed marks their rows.
    void PlaceSeparators(TInsertionGenes& genes, const CSortedVehicles& sorted,
                         std::vector<char>& placed) const;
    // One pass over the list: the orders of the pass's carriers, each at its cheapest place,
    // earlier ones placed again while that pays.
    void InsertWithSortOrderList(TInsertionGenes& genes, const std::vector<int>& orders,
                                 CDlgCheapest& window, EInsertionPass pass);
    // The separators and the orders of the list at their cheapest places, on working genes that
    // are gone when it returns.
    std::vector<unsigned short> InsertOrders(const std::vector<int>& orders, CDlgCheapest& window);
    // The split pieces and the random gene's items the insertion left out, at the end.
    static void AppendUnplacedItems(std::vector<unsigned short>& items);

    CTrevantorGen& m_gene;
};
