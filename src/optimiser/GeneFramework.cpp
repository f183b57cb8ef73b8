/*
 * Fills a gene with its first sequence, checks and repairs that sequence, and filters moves within
 * it. Each item is a number in one of three ranges: first the pairs, then the orders, then the
 * split pieces, so with 3 pairs and 10 orders item 2 is a pair, item 3 is order 0 and item 13 is
 * piece 0. Azar and CheapestInsertion supply the items; Repara then runs repair passes on the
 * workspace's tables, which EnsureDecodingTables must have fitted beforehand. The Acepta filters
 * read only the neighbours of the positions concerned and accept a move whenever one of them is
 * not a listed order.
 */
#include "KLV/GenEngineInterface.h"
#include "KLV/Poblacion.h"
#include "KLV/Trace.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "optimiser/CheapestInsertion.h"
#include "optimiser/EngineStart.h"
#include "optimiser/GeneItems.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/RepairPass.h"
#include "optimiser/TrevantorGen.h"
#include "params/Parameters.h"

#include <algorithm>
#include <cassert>

namespace {
int FrameworkPairCount()
{
    return Resources().pairs.GetSize();
}

// The index is not checked here: callers first make sure that the item lies in the range of the
// orders.
const COrder& OrderAt(int index)
{
    return *ModelContext().orders[index];
}

bool AssignedWithSubtrip(const COrder& order)
{
    // Both parts count: an order that is assigned but has no subtrip above 0 may still stand in a
    // gene.
    return order.plan.assigned != 0 && order.plan.assignedSubtrip > 0;
}

// The table a neighbour's time is checked against: the customer's own when it keeps one, else
// the warehouse's when orders load at warehouses; loose orders keep none (always open).
const CTimeTable& NeighbourTable(const COrder& order)
{
    // It is static because the function returns a reference, which has to outlive the call.
    static const CTimeTable none;
    if (IsLooseKind(order.plan.kind))
        return none;
    const CTimeTable& own = order.customer.location.openingHours;
    if (own.GetSize() > 0)
        return own;
    const ELoadingProblem loading = PlanningProblem().rules.loadingProblem;
    // Only these two loading problems fall back on the warehouse; in the others the customer's
    // empty table is returned as it is.
    if (loading == ELoadingProblem::OrderWarehouse || loading == ELoadingProblem::WarehouseFromList)
        return order.wareHouse->location.openingHours;
    return own;
}
} // namespace

// ---- Random genes and validity ------------------------------------------------------------------

void CTrevantorGen::Azar()
{
    // Made for this draw alone: a pool kept by every gene grew with the population.
    std::vector<unsigned short> pool;
    FillRandomPool(pool);
    const int length = GetLength();
    if (static_cast<int>(pool.size()) != length) {
        // Drawing another count would leave items out or repeat them; the gene keeps its items.
        WriteTrace("GeneFramework.cpp", __LINE__, "CTrevantorGen::Azar", 1, false,
                   "The gene holds %d items, the plan %d: no random gene drawn", length,
                   static_cast<int>(pool.size()));
        // The unchanged gene is evaluated all the same, so it leaves with a value on either path.
        EvaluaConCache();
        return;
    }
    unsigned short* items = GetItems();
    // Draws without repetition: each round picks among the length - k items still at the front of
    // the pool.
    for (int k = 0; k < length; ++k) {
        const std::int64_t draw = Rand();
        // The draw is scaled from 0..32767 to the remaining count. With 4 items left, 16384 gives
        // 16384 * 4 / 32768 = 2, and the largest draw gives 3, so the index stays inside. The
        // 64-bit draw keeps the product from overflowing.
        const int index = static_cast<int>(draw * (length - k) / 32768);
        items[k] = pool[static_cast<std::size_t>(index)];
        // The last undrawn item fills the gap, so the undrawn ones stay together at the front and
        // no item can come up twice.
        pool[static_cast<std::size_t>(index)] = pool[static_cast<std::size_t>(length - k - 1)];
    }
    EvaluaConCache();
}

void CTrevantorGen::FabricaGenMejor()
{
    constexpr const char* kMethod = "CTrevantorGen::FabricaGenMejor";
    if (InDripMode()) {
        WriteTrace("GeneFramework.cpp", __LINE__, kMethod, 2, false,
                   "FabricaGenMejor, Modo GOTEO, voy a hacer un Azar");
        Azar();
        return;
    }
    WriteTrace("GeneFramework.cpp", __LINE__, kMethod, 2, false,
               "FabricaGenMejor, Modo NO GOTEO, voy a hacer un CheapestInsertion");
    // Without an engine or a current population there is no parameter to ask, and the gene is
    // built by insertion.
    TPoblacion* population = GetEngine() ? GetEngine()->GetCurrentPopulation() : nullptr;
    if (population && population->Parametros().randomFirstGene != 0)
        Azar();
    else
        CheapestInsertion();
}

void CTrevantorGen::CheapestInsertion()
{
    CCheapestInsertion insertion(*this);
    // Past its deadline the insertion places no order: clustering them for it would only add to
    // a start already longer than the running time.
    if (ConstructionOverdue())
        insertion.CheapestInsertionFromClusters({});
    else
        insertion.CheapestInsertion();
}

bool CTrevantorGen::EsValido() const
{
    // The general check of the base class comes first; the loop adds only what depends on the
    // current state of the orders.
    if (!TGen::EsValido())
        return false;
    const int pairCount = FrameworkPairCount();
    const int orderCount = ModelContext().orders.GetSize();
    const unsigned short* items = GetItems();
    for (int k = 0; k < GetLength(); ++k) {
        const int item = items[k];
        // A pair's item needs no further test here.
        if (item < pairCount)
            continue;
        // A split piece belongs only while partitions are on and its order may be split.
        if (item >= pairCount + orderCount) {
            if (!HasSplitPiece(item - pairCount - orderCount))
                return false;
            continue;
        }
        const COrder& order = OrderAt(item - pairCount);
        // Such an order makes the whole gene invalid, so a sequence built before the order was
        // deactivated or assigned fails here.
        if (order.plan.deactivated || AssignedWithSubtrip(order))
            return false;
    }
    return true;
}

// ---- Decoding tables ----------------------------------------------------------------------------

void CTrevantorGen::Reinicia()
{
    m_repairReference.Clear();
    TRepairTables& repair = Workspace().repair;
    // The old tables are released before EnsureDecodingTables fits them again to the current
    // counts.
    repair.Release();
    EnsureDecodingTables();
    const COrders& orders = ModelContext().orders;
    const int schedulable = orders.CountSchedulableOrders() + orders.CountSplittableOrders();
    repair.movedOrders.reserve(static_cast<std::size_t>(schedulable));
    if (!HasOwnWorkspace())
        return;
    // The list only belongs to a gene with a workspace of its own; shared ones keep theirs.
    std::vector<unsigned short> pool;
    FillRandomPool(pool);
    // The list must hold the largest of three counts. With a pool of 120 and 15 splittable orders,
    // 110 schedulable and a gene of 130, that is max(135, 110, 130) = 135.
    const int nodes = std::max(
        {static_cast<int>(pool.size()) + orders.CountSplittableOrders(), schedulable, GetLength()});
    // This may make the list longer than the repair tables were fitted for above. Each repair
    // entry point calls EnsureDecodingTables first, which fits them to the new count.
    Workspace().positions.Create(nodes);
    repair.rowsInOrder.reserve(pool.size());
}

void CTrevantorGen::EnsureDecodingTables()
{
    TEstructurasOptimizacionTrevantor& workspace = Workspace();
    CLinkedIndexList& positions = workspace.positions;
    // The list only grows here; a shorter gene goes on using the longer one.
    if (positions.GetCount() < GetLength())
        positions.Create(GetLength());
    // The fit reads the list's count, so it has to follow the growth above.
    workspace.repair.Fit(static_cast<std::size_t>(ModelContext().orders.GetSize()),
                         static_cast<std::size_t>(FrameworkPairCount()),
                         static_cast<std::size_t>(positions.GetCount()));
}

void CTrevantorGen::ReleaseRepairTables()
{
    // The tables come back with the next EnsureDecodingTables, so a gene can still be repaired
    // after this.
    Workspace().repair.Release();
}

// ---- Repair -------------------------------------------------------------------------------------

void CTrevantorGen::Repara()
{
    // With 3 further passes allowed, a repair makes at most four in all.
    if (!m_repairReference.LeavesAsItIs(*this))
        RecolocaPedidos(3);
}

void CTrevantorGen::RecolocaPedidos(int passes)
{
    if (GetLength() == 0)
        return;
    EnsureDecodingTables();
    // The pass stands first in the condition, so it also runs when passes is 0; the number limits
    // only the repeats. A pass that returns false ends them early.
    if (RepairPass(*this) && passes > 0)
        RecolocaPedidos(passes - 1);
}

bool CTrevantorGen::RepairWouldMove()
{
    return RepairWouldMove(GetItems(), GetLength());
}

bool CTrevantorGen::RepairWouldMove(const unsigned short* items, int length)
{
    if (length == 0)
        return false;
    assert(length == GetLength() && "the repair's tables are sized by the gene");
    EnsureDecodingTables();
    // The leading :: is needed to reach the free function: inside the class the plain name finds
    // only the member overloads.
    return ::RepairWouldMove(*this, items, length);
}

// ---- Move filters -------------------------------------------------------------------------------

bool CTrevantorGen::AceptaInsercion(int from, int to) const
{
    if (!PlanningProblem().rules.waitWithinTripSlack)
        return true;
    const COrder* moved = ListedOrderAt(from);
    // Taking the order out shifts the items behind it, so the new neighbours depend on the
    // direction. From 7 to 3 they are the items now at 2 and 3; from 3 to 7 they are those at 7
    // and 8.
    const int d = to < from ? to - 1 : to;
    const COrder* previous = ListedOrderAt(d);
    const COrder* next = ListedOrderAt(d + 1);
    if (!moved || !previous || !next)
        return true;
    // One neighbour with an overlapping window is enough; the move is refused only when neither
    // has one.
    return moved->TimeWindowsOverlap(NeighbourTable(*previous)) ||
           moved->TimeWindowsOverlap(NeighbourTable(*next));
}

bool CTrevantorGen::AceptaIntercambio(int i, int j) const
{
    const TDecodeRules& rules = PlanningProblem().rules;
    const COrder* atI = ListedOrderAt(i);
    const COrder* atJ = ListedOrderAt(j);
    if (rules.waitWithinTripSlack && atI && atJ) {
        const COrder* beforeI = ListedOrderAt(i - 1);
        const COrder* afterI = ListedOrderAt(i + 1);
        const COrder* beforeJ = ListedOrderAt(j - 1);
        const COrder* afterJ = ListedOrderAt(j + 1);
        // The window test needs all four neighbours to be listed orders; otherwise it is left out
        // and the day test below still applies.
        if (beforeI && afterI && beforeJ && afterJ) {
            auto fits = [](const COrder& coming, const COrder& before, const COrder& after) {
                return coming.TimeWindowsOverlap(NeighbourTable(before)) ||
                       coming.TimeWindowsOverlap(NeighbourTable(after));
            };
            // The exchange is refused only when both orders fit badly in their new places; one
            // good fit lets it through.
            if (!fits(*atJ, *beforeI, *afterI) && !fits(*atI, *beforeJ, *afterJ))
                return false;
        }
    }
    if (!rules.multiDay || !atI || !atJ)
        return true;
    const COrder* afterI = ListedOrderAt(i + 1);
    const COrder* afterJ = ListedOrderAt(j + 1);
    if (!afterI || !afterJ)
        return true;
    // One order among the four that allows past dates lifts the day test for the whole exchange.
    for (const COrder* order : {atI, atJ, afterI, afterJ})
        if (order->plan.allowPastDates)
            return true;
    // True when the follower's first day lies after the arriving order's last: a follower from day
    // 5 behind an order that ends on day 3.
    auto startsLater = [](const COrder& following, const COrder& arriving) {
        return following.plan.fromDay.GetValue() > arriving.plan.toDay.GetValue();
    };
    // Again both places must fail before the exchange is refused.
    return !(startsLater(*afterI, *atJ) && startsLater(*afterJ, *atI));
}

const COrder* CTrevantorGen::ListedOrderAt(int position) const
{
    if (position < 0 || position >= GetLength())
        return nullptr;
    // A pair's item gives a negative index and a split piece's one past the orders, so both yield
    // null, like a position off either end. The filters rely on this when they ask for i - 1 or j
    // + 1 unchecked.
    const int index = GetItems()[position] - FrameworkPairCount();
    if (index < 0 || index >= ModelContext().orders.GetSize())
        return nullptr;
    return &OrderAt(index);
}
