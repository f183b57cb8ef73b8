/*
 * Runs the search over genes that hold numbered items: pair rows first, then orders, then the
 * partition copies of orders. The constructor builds the first plan and readies a workspace per
 * thread; later calls keep the genes, the workspaces and the planning problem in step as pairs and
 * orders change. The baseline of assigned trips is calculated on gene 0 and stored before the
 * genes are revalued, as every evaluation starts from it. NearTable ranks for each order item its
 * nearest others, by km or by time windows.
 */
#include "optimiser/TrevantorEngine.h"

#include "KLV/CriticalSection.h"
#include "KLV/Trace.h"
#include "model/Distances.h"
#include "model/ModelContext.h"
#include "optimiser/EngineStart.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TrevantorGen.h"

#include <algorithm>
#include <mutex>

// A macro rather than a function, so that __LINE__ is the line of the caller.
#define ENGINE_TRACE(level, method, ...)                                                           \
    WriteTrace("TrevantorEngine.cpp", __LINE__, (method), (level), false, __VA_ARGS__)

namespace {
TEstructurasOptimizacionTrevantor* PlanningWorkspace(const TGen& gene)
{
    // The cast is unchecked, so the gene must carry this engine's type of workspace. The pointer
    // is borrowed from the gene's and is null when the gene has none.
    return static_cast<TEstructurasOptimizacionTrevantor*>(gene.GetWorkspace().get());
}

// A pair the genes carry as a separator: no state flags, a lorry with a truck (or none), and
// a priority the optimiser uses.
bool UsablePair(const CLorryDriver& pair)
{
    return pair.flags == 0 && (!pair.lorry || pair.GetTruck()) && pair.driverPriority <= 1;
}

// An order the genes leave out: off, on a fixed trip, without a place, or with no pair.
bool ExcludedOrder(const COrder& order)
{
    return order.plan.deactivated || (order.plan.assigned != 0 && order.plan.assignedSubtrip > 0) ||
           !order.IsLocated() || order.plan.possibleRow < 0;
}
} // namespace

TGen* CTrevantorPob::NuevoGen(std::shared_ptr<TEstructurasOptimizacion> workspace)
{
    return new CTrevantorGen(GetEngine(), Parametros().geneLength, std::move(workspace));
}

// ---- Construction -------------------------------------------------------------------------------

CTrevantorEngine::CTrevantorEngine(int threadCount) : TGenEngine(threadCount) {}

CTrevantorEngine::CTrevantorEngine(int threadCount, std::unique_ptr<TPoblacion> populationA,
                                   std::unique_ptr<TPoblacion> populationB, int geneLength,
                                   int itemBound, bool firstGiven,
                                   const unsigned short* firstSequence, std::uint64_t seed,
                                   bool threadsJoinOnTime)
    : TGenEngine(threadCount)
{
    constexpr const char* kMethod = "CTrevantorEngine::CTrevantorEngine";
    ENGINE_TRACE(2, kMethod, "Inicio constructor TrevantorEngine");
    // Seed and thread policy are set before Inicializa, which already works with both.
    SetSeed(seed);
    // Inicializa builds the first plan on the team: a loop of every member there waits, on a
    // busy machine, for the members the system runs late.
    SetThreadsJoinOnTime(threadsJoinOnTime);
    // The sequence is copied into the member, so the pointer handed to Inicializa doesn't depend
    // on the caller's array. A null or empty sequence leaves the member empty, and Inicializa is
    // then told that none was given.
    if (firstGiven && firstSequence && geneLength > 0)
        m_firstSequence.assign(firstSequence, firstSequence + geneLength);
    Inicializa(std::move(populationA), std::move(populationB), geneLength, itemBound,
               firstGiven && !m_firstSequence.empty(), m_firstSequence.data());
    ENGINE_TRACE(2, kMethod, "Después de inicializa");
    TGen& gene0 = *GetCurrentPopulation()->GetGen(0);
    // Gene 0 is lent each thread's workspace in turn, so that Reinicia runs once against every one
    // of them. Each must be reset and prepared before that.
    for (int thread = 0; thread < GetThreadCount(); ++thread) {
        auto& workspace =
            static_cast<TEstructurasOptimizacionTrevantor&>(*GetThreadWorkspace(thread));
        gene0.SetWorkspaceInUse(&workspace);
        workspace.Reset();
        workspace.Prepare();
        gene0.Reinicia();
        ENGINE_TRACE(2, kMethod, "Creando Estructura Optimización %d", thread);
    }
    // Ends the loan: gene 0 must not go on working in the last thread's workspace.
    gene0.SetWorkspaceInUse(nullptr);
}

CTrevantorEngine::~CTrevantorEngine()
{
    // Each global is cleared only while it still points here, so destroying an old engine doesn't
    // unhook one installed after it.
    if (m_installed && Resources().engine == this)
        Resources().engine = nullptr;
    if (m_installed && ModelContext().orderListEngine == this)
        ModelContext().orderListEngine = nullptr;
}

std::unique_ptr<TPoblacion> CTrevantorEngine::CreaPoblacion(const TParametrosPoblacion& block)
{
    return std::make_unique<CTrevantorPob>(block);
}

bool CTrevantorEngine::StartOverdue() const
{
    return ConstructionOverdue();
}

void CTrevantorEngine::Install()
{
    Resources().engine = this;
    ModelContext().orderListEngine = this;
    // Tells the destructor that there may be globals to withdraw.
    m_installed = true;
}

namespace {
// An order's node, the extent of its windows and its service, as NearByWindows weighs them.
TNearOrder NearOrderOf(int order, int node)
{
    const TPlanningProblem& problem = PlanningProblem();
    // An order without windows keeps the bounds of an empty timetable; one outside the problem
    // also keeps a service of 0.
    TNearOrder near{node, CTimeTable::EmptyFirstStart, CTimeTable::EmptyLastEnd, 0};
    if (order < 0 || static_cast<std::size_t>(order) >= problem.orders.size())
        return near;
    const TProblemOrder& picture = problem.orders[static_cast<std::size_t>(order)];
    near.service = picture.serviceMinutes;
    // The windows of an order are the half-open range begin to end of the problem's shared list.
    // Only the first start and the last end count, so gaps between windows are ignored: 480-600
    // and 900-1020 weigh as 480-1020.
    if (picture.windows.Size() > 0) {
        near.open = problem.windows[picture.windows.begin].start;
        near.close = problem.windows[picture.windows.end - 1].end;
    }
    return near;
}
} // namespace

// Scores both orders of visit and keeps the cheaper. Take a open 480-540 and b open 600-660, with
// service 30 and 20 minutes each way. From a to b the wait is 600-540-30-20 = 10 and nothing is
// late, so 20 + 0.2*10 = 22. From b to a the lateness is 600+30+20-540 = 110, so 130. The result
// is 22.
float NearByWindows(const TNearOrder& a, const TNearOrder& b, int minutesThere, int minutesBack)
{
    constexpr float kWaitWeight = 0.2f;
    auto directed = [&](const TNearOrder& from, const TNearOrder& to, int minutes) {
        // The wait left even when the first service starts as late as its window allows. The sums
        // are done in 64 bits so that bounds far apart don't overflow.
        const auto wait =
            std::max<std::int64_t>(0, std::int64_t{to.open} - from.close - from.service - minutes);
        // The lateness left even when the first service starts as early as it can. It counts in
        // full, five times as much as a minute of waiting.
        const auto late =
            std::max<std::int64_t>(0, std::int64_t{from.open} + from.service + minutes - to.close);
        return static_cast<float>(minutes) + kWaitWeight * static_cast<float>(wait) +
               static_cast<float>(late);
    };
    return std::min(directed(a, b, minutesThere), directed(b, a, minutesBack));
}

// The table has count entries per item, nearest first, starting at item * count: with count 10,
// item 7 has entries 70 to 79. An empty result means no table: no matrices, a count or bound that
// isn't positive, a stop request, or a reinsertion table that would repeat the plan's own.
std::vector<unsigned short> CTrevantorEngine::NearTable(const TGen& gene, int count,
                                                        bool reinsertion)
{
    const CModelDistances* distances = ModelContext().distances;
    const int bound = GetItemBound();
    if (!distances || count <= 0 || bound <= 0)
        return {};
    const int pairCount = Resources().pairs.GetSize();
    const COrders& orders = ModelContext().orders;
    const int orderCount = orders.GetSize();
    // The order of an item: an order's own, its partition copy's too; -1 for none.
    auto orderOf = [pairCount, orderCount](int item) {
        // With 5 pairs and 20 orders, item 8 is order 3 and item 28 is its partition copy, also
        // order 3. Item 4 is a pair and gives -1.
        const int index = item - pairCount;
        const int order = index < orderCount ? index : index - orderCount;
        return index < 0 || order >= orderCount ? -1 : order;
    };
    // The node of every order item the gene holds.
    std::vector<std::pair<unsigned short, int>> placed; // item, node
    for (int k = 0; k < gene.GetLength(); ++k) {
        const int item = gene.GetItems()[k];
        // Items without a node are left out: their rows stay at kNoNearItem and they appear in no
        // other row.
        if (const int order = orderOf(item); order >= 0)
            if (const int node = orders[order]->GetNode(); node >= 0)
                placed.emplace_back(static_cast<unsigned short>(item), node);
    }
    // On small plans the km alone searched better; on large ones, near by km are often orders
    // that cannot follow each other on time.
    const bool plansByWindows =
        m_nearByWindowsFrom > 0 && placed.size() >= static_cast<std::size_t>(m_nearByWindowsFrom);
    // A plan that is already near by windows would get the same table again for reinsertion, so
    // none is built.
    if (reinsertion && plansByWindows)
        return {};
    const bool byWindows = reinsertion || plansByWindows;
    std::vector<TNearOrder> near; // beside placed: their windows, for a plan near by windows
    if (byWindows)
        for (const auto& [item, node] : placed)
            near.push_back(NearOrderOf(orderOf(item), node));
    // Filled with kNoNearItem first, so rows of pairs and rows with fewer than count neighbours
    // end in that mark.
    std::vector<unsigned short> table(static_cast<std::size_t>(bound) * count, kNoNearItem);
    std::vector<std::pair<float, unsigned short>> around; // km both ways, item
    auto km = [distances](int from, int to) {
        float value = 0;
        int minutes = 0;
        // -1 marks a missing cell, as 0 is a valid distance. A pair of orders missing either
        // direction is skipped below.
        return distances->GetKmAndMinutes(from, to, value, minutes) ? value : -1.0f;
    };
    auto minutes = [distances](int from, int to) {
        float value = 0;
        int result = 0;
        return distances->GetKmAndMinutes(from, to, value, result) ? result : -1;
    };
    const TPoblacion* population = GetCurrentPopulation();
    for (std::size_t a = 0; a < placed.size(); ++a) {
        // Every order against every other: seconds on a large plan, which a stop need not wait
        // for (the engine keeps no table cut short).
        if (a % 64 == 0 && population && population->GetStopFlag())
            return {};
        const auto [item, node] = placed[a];
        around.clear();
        for (std::size_t b = 0; b < placed.size(); ++b) {
            const auto [other, otherNode] = placed[b];
            // Compares items, not orders, so an order and its partition copy can be each other's
            // neighbour.
            if (other == item)
                continue;
            if (byWindows) {
                const int there = minutes(node, otherNode);
                const int back = minutes(otherNode, node);
                if (there >= 0 && back >= 0)
                    around.emplace_back(NearByWindows(near[a], near[b], there, back), other);
                continue;
            }
            const float there = km(node, otherNode);
            const float back = km(otherNode, node);
            if (there >= 0 && back >= 0)
                around.emplace_back(there + back, other);
        }
        const auto nearest = std::min(around.size(), static_cast<std::size_t>(count));
        // Only the entries that are kept get sorted, which is cheaper than sorting all of them.
        // Equal scores go by the lower item number, so the table doesn't depend on the order of
        // the items in the gene.
        std::partial_sort(around.begin(), around.begin() + static_cast<std::ptrdiff_t>(nearest),
                          around.end());
        for (std::size_t n = 0; n < nearest; ++n)
            table[static_cast<std::size_t>(item) * count + n] = around[n].second;
    }
    return table;
}

// ---- Re-evaluation ------------------------------------------------------------------------------

void CTrevantorEngine::CalculateAssignedOnGene0()
{
    auto& gene0 = static_cast<CTrevantorGen&>(*GetCurrentPopulation()->GetGen(0));
    // Every evaluation starts from the stored baseline: after a data change one kept only in
    // gene 0's workspace would leave the search on the old fixed trips.
    gene0.CalculateAssigned({.store = true});
}

void CTrevantorEngine::Revalora()
{
    // The step section is held throughout, so the baseline and the values of the genes change as
    // one step. The baseline comes first, because the base class's revaluation evaluates the genes
    // from it.
    TCriticalSection& section = trv::GetStepCriticalSection();
    section.EnterStepFunc(this, "CTrevantorEngine::Revalora");
    m_revaluePending = false;
    CalculateAssignedOnGene0();
    TGenEngine::Revalora();
    section.LeaveStepFunc("CTrevantorEngine::Revalora");
}

// Takes over a changed assignment without rebuilding the genes. False means that the genes' items
// no longer suit the change; every refusal comes before the first write, so nothing has been
// altered then.
bool CTrevantorEngine::FollowOrderAssignment(int order, int previousRow)
{
    const COrders& orders = ModelContext().orders;
    const CLorriesDrivers& pairs = Resources().pairs;
    if (order < 0 || order >= orders.GetSize())
        return false;
    const COrder& changed = *orders[order];
    const int row = changed.plan.possibleRow;
    const TGen& gene = *GetCurrentPopulation()->GetGen(0);
    // Gene 0 stands for all the genes here. Exactly one of being in the genes and being excluded
    // should hold, so the two being equal below means that the order has to join or leave.
    const bool inGenes = gene.Contiene(static_cast<unsigned short>(pairs.GetSize() + order));
    // The order joins or leaves the genes, or the baseline's list of unplaceable orders.
    if (inGenes == ExcludedOrder(changed) || (previousRow < 0) != (row < 0))
        return false;
    // In the genes it keeps the pair it may go to; the one it could go to before stays only
    // when usable by its own right.
    if (inGenes && (row >= pairs.GetSize() || !gene.Contiene(static_cast<unsigned short>(row))))
        return false;
    // previousRow can't be negative here: an order in the genes has a row from 0, and a change of
    // sign was refused above.
    if (inGenes && previousRow != row && previousRow < pairs.GetSize() &&
        !UsablePair(*pairs[previousRow]))
        return false;
    RefreshProblemOrderAssignment(order);
    // Cached values rest on the old assignment, so they go once the problem has been refreshed.
    // The revaluation itself is only requested, and PreparaGeneracion carries it out.
    GetCache().Vacia();
    m_revaluePending = true;
    SetRevalueRequest();
    return true;
}

void CTrevantorEngine::PreparaGeneracion(int /*flag*/)
{
    // Revalora clears the flag, so several assignment changes between two generations cost one
    // revaluation.
    if (m_revaluePending)
        Revalora();
}

// ---- Keeping the genes in step with the plan ----------------------------------------------------

std::vector<TEstructurasOptimizacionTrevantor*> CTrevantorEngine::Workspaces()
{
    std::vector<TEstructurasOptimizacionTrevantor*> workspaces;
    auto add = [&](TEstructurasOptimizacionTrevantor* workspace) {
        // Genes may share a workspace, so each is listed once. Otherwise AnadeViajesRecurso would
        // add a row twice, and QuitaViajesRecurso would remove the following pair's row too.
        if (workspace &&
            std::find(workspaces.begin(), workspaces.end(), workspace) == workspaces.end())
            workspaces.push_back(workspace);
    };
    for (int thread = 0; thread < GetThreadCount(); ++thread)
        add(static_cast<TEstructurasOptimizacionTrevantor*>(GetThreadWorkspace(thread).get()));
    for (TGen* gene : KeptGenes())
        add(PlanningWorkspace(*gene));
    return workspaces;
}

std::vector<TGen*> CTrevantorEngine::KeptGenes()
{
    std::vector<TGen*> genes;
    for (TPoblacion* population : {GetCurrentPopulation(), GetNextPopulation(), GetBetters()})
        if (population)
            for (int i = 0; i < population->GetGeneSlots(); ++i)
                genes.push_back(population->GetGen(i));
    // These are added without looking for them in the populations, so a gene can be listed twice
    // and callers must tolerate that.
    for (TGen* gene :
         {Incumbente("CTrevantorEngine::KeptGenes", false, false), GetBestGene(), GetFirstGene()})
        if (gene)
            genes.push_back(gene);
    return genes;
}

// Compares the items the incumbent holds with those the current pairs and orders call for, then
// applies the difference to the genes. The incumbent speaks for all genes, which therefore must
// hold the same items.
void CTrevantorEngine::ReconstruyeElementos()
{
    RebuildWorkingTables();
    CalculateAssignedOnGene0();

    const CLorriesDrivers& pairs = Resources().pairs;
    const COrders& orders = ModelContext().orders;
    const int pairCount = pairs.GetSize();
    const int orderCount = orders.GetSize();
    const int partitions = ModelContext().partitionCopies.GetPartitionCount();
    const TGen& incumbent = *Incumbente("CTrevantorEngine::ReconstruyeElementos", false, false);
    // Sized for the larger of the old item bound and the current numbering, so that both the
    // incumbent's items and the wanted ones can index it.
    std::vector<char> present(
        static_cast<std::size_t>(std::max(GetItemBound(), pairCount + orderCount + partitions)), 0);
    for (int k = 0; k < incumbent.GetLength(); ++k)
        present[incumbent.GetItems()[k]] = 1;
    auto isPresent = [&](int item) { return present[static_cast<std::size_t>(item)] != 0; };

    std::vector<unsigned short> removals;
    std::vector<unsigned short> additions;
    // A pair serving a kept order stays (or joins) whether usable or not.
    std::vector<char> kept(static_cast<std::size_t>(pairCount), 0);
    for (int index = 0; index < orderCount; ++index) {
        const COrder& order = *orders[index];
        const int row = order.plan.possibleRow;
        // An order that isn't excluded has a row of at least 0, so only the upper end needs a
        // test.
        if (!ExcludedOrder(order) && row < pairCount)
            kept[static_cast<std::size_t>(row)] = 1;
    }
    for (int row = 0; row < pairCount; ++row) {
        const bool wanted = UsablePair(*pairs[row]) || kept[static_cast<std::size_t>(row)];
        if (wanted && !isPresent(row))
            additions.push_back(static_cast<unsigned short>(row));
        else if (!wanted && isPresent(row))
            removals.push_back(static_cast<unsigned short>(row));
    }
    for (int index = 0; index < orderCount; ++index) {
        const COrder& order = *orders[index];
        const int item = pairCount + index;
        const bool excluded = ExcludedOrder(order);
        if (excluded && isPresent(item))
            removals.push_back(static_cast<unsigned short>(item));
        else if (!excluded && !isPresent(item))
            additions.push_back(static_cast<unsigned short>(item));
        // Only the first orders, as many as there are partitions, have a copy; later ones have no
        // item to add or remove.
        if (index >= partitions)
            continue;
        // With 5 pairs and 20 orders, the copy of order 3 is item 28. It follows maySplit alone,
        // whether or not the order itself is excluded.
        const int piece = pairCount + orderCount + index;
        if (order.lines.header.maySplit && !isPresent(piece))
            additions.push_back(static_cast<unsigned short>(piece));
        else if (!order.lines.header.maySplit && isPresent(piece))
            removals.push_back(static_cast<unsigned short>(piece));
    }

    // No item is in both lists, as each is tested once and goes into one at most.
    QuitaElementos(static_cast<int>(removals.size()), removals.data());
    AnadeElementos(static_cast<int>(additions.size()), additions.data());
    CalculateAssignedOnGene0();
    Revalora();
}

void CTrevantorEngine::AnadeViajesRecurso()
{
    const CLorriesDrivers& pairs = Resources().pairs;
    // The new pair must already be the last of the list when this is called; with no pairs there
    // is nothing to add.
    const int row = pairs.GetSize() - 1;
    if (row < 0)
        return;
    RebuildPlanningProblem();
    const CTruck* truck = pairs[row]->GetTruck();
    for (TEstructurasOptimizacionTrevantor* workspace : Workspaces()) {
        workspace->trips.AddPairPlan();
        // The decoding's per-pair tables grow with the trips, so the new row is never read
        // outside them.
        const CTrucks& trucks = Resources().trucks;
        const auto found = std::find(trucks.begin(), trucks.end(), truck);
        // Holds the truck's index in the truck list, or -1 when the pair has no truck or the list
        // doesn't contain it.
        workspace->pairTrucks.push_back(
            truck && found != trucks.end() ? static_cast<int>(found - trucks.begin()) : -1);
        workspace->towedTrailerRows.push_back(-1);
    }
}

// Later rows move down by one in the trips and in both tables, which must stay aligned: removing
// row 2 of 5 turns rows 3 and 4 into 2 and 3.
void CTrevantorEngine::QuitaViajesRecurso(int row)
{
    RebuildPlanningProblem();
    for (TEstructurasOptimizacionTrevantor* workspace : Workspaces()) {
        if (row < 0 || row >= workspace->trips.GetPairCount())
            continue;
        workspace->trips.RemovePairPlan(row);
        // Each table is checked by its own size, as it may be shorter than the trips.
        if (row < static_cast<int>(workspace->pairTrucks.size()))
            workspace->pairTrucks.erase(workspace->pairTrucks.begin() + row);
        if (row < static_cast<int>(workspace->towedTrailerRows.size()))
            workspace->towedTrailerRows.erase(workspace->towedTrailerRows.begin() + row);
    }
}

// ---- The fleet's calls --------------------------------------------------------------------------

bool CTrevantorEngine::RemovePairItem(int row)
{
    // Pairs come first in the numbering, so a pair's row is also its item.
    return RemoveItem(row);
}

bool CTrevantorEngine::RemoveItem(int item)
{
    // Genes store items in 16 bits: without this test 65536 would become 0 in the cast and remove
    // another item.
    if (item < 0 || item > 0xFFFF)
        return false;
    const bool found = QuitaElementoRenumera(static_cast<unsigned short>(item), true);
    // Runs even when the item wasn't found; only the return value tells the difference.
    Revalora();
    return found;
}

void CTrevantorEngine::RecreateFirstWorkspaceTrips()
{
    PlanningWorkspace(*GetCurrentPopulation()->GetGen(0))->trips.ResetTruckTrips();
}

void CTrevantorEngine::ReleaseIncumbentTrips()
{
    // Code that needs both locks must take them in this order, readers first, or two threads could
    // block each other.
    const std::lock_guard<std::recursive_mutex> readers(GetReadersLock());
    const std::lock_guard<std::recursive_mutex> full(GetFullEvaluationLock());
    if (TGen* incumbent = Incumbente("CTrevantorEngine::ReleaseIncumbentTrips", false, false))
        PlanningWorkspace(*incumbent)->trips.ResetTruckTrips();
}

void CTrevantorEngine::ReleaseRepairTables()
{
    const std::lock_guard<std::recursive_mutex> readers(GetReadersLock());
    // A gene listed twice is simply released twice.
    for (TGen* gene : KeptGenes())
        static_cast<CTrevantorGen&>(*gene).ReleaseRepairTables();
}

void CTrevantorEngine::InsertItems(int count)
{
    if (count <= 0)
        return;
    // The orders must already be in the model's list, as the problem is rebuilt from it and the
    // position below counts them.
    RebuildPlanningProblem();
    // The new orders are the list's last: their values follow the orders already there.
    const int at = Resources().pairs.GetSize() + ModelContext().orders.GetSize() - count;
    // With 5 pairs and 20 orders of which 3 are new, at is 22 and the new items are 22 to 24.
    // Partition copies, which started at 22 before, have to move up to 25.
    InsertaElementos(count, at);
}
