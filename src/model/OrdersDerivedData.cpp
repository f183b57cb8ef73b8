// What the whole order list derives after every import, edit or re-read: the product list,
// returns to the same place, closing-hour groups, automatic merges, real-time pools, heavy
// locations, zone incompatibilities and the automatic order of lines.

#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "model/DateTable.h"
#include "model/EnginePause.h"
#include "model/ModelContext.h"
#include "model/OrderServices.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "params/Parameters.h"
#include "platform/Progress.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr const char* kCaller = "COrders::CalculateFields";
// Half a kilometre is the absolute limit; FindReturnPartner additionally accepts a gap of up to
// kCloseShare of the order's own service-to-customer distance, while the three-order chains use
// this limit alone.
constexpr double kClose = 0.5;
constexpr double kCloseShare = 0.05;
constexpr float kHeavyLocation = 24000.0f;
// Added to a trip number to turn it into a pool number, so trip 2 becomes pool 1000000002 and
// stays distinct from pool numbers up to the base.
constexpr int kPoolTripBase = 1000000000;
// Stands in for a pool or trip of 0 inside sort keys, so that such orders sort after smaller
// numbers instead of first. It lies just below kPoolTripBase, so pools made from trips sort after
// it.
constexpr int kNoPoolKey = 999999999;
constexpr int kNoDerivedLimit = std::numeric_limits<int32_t>::max();
// Closing-hour slots: five minutes each from -25000 up to, not including, 25000.
constexpr int kFirstSlotMinute = -25000;
// A window end of 1080 gives slot (1080 + 25000) / 5 = 5216. Changing this, the first minute or
// the count requires changing the others so that they still span the same range.
constexpr int kSlotMinutes = 5;
constexpr int kSlotCount = 10000;
// The end assumed for a warehouse without opening hours. GroupOneGroupingIndex then takes end +
// 1440 = 15840 minutes as its duration, long enough to fit a group opened up to 15840 minutes
// earlier.
constexpr int32_t kNoWindowEnd = 14400;

// The place an order loads at for return marking and merging; null for none.
const CWareHouse* ServicePoint(const COrder& order)
{
    // Without a service point, a loose order gets service node -1, which keeps it out of return
    // marking, and it fails the merge test as well.
    if (IsLooseKind(order.plan.kind))
        return nullptr;
    return order.GetProblemLoadingWarehouse();
}

int ServiceNode(const COrder& order)
{
    const CWareHouse* point = ServicePoint(order);
    return point ? point->location.nodeIndex : -1;
}

// Km from one node to another; unreachable pairs are never close.
double Km(int from, int to)
{
    const CModelDistances* distances = ModelContext().distances;
    float km = 0;
    int minutes = 0;
    // A missing distance table is handled like an unreachable pair: the largest double exceeds the
    // closeness limit, so callers need no separate error path.
    if (!distances || !distances->GetKmAndMinutes(from, to, km, minutes))
        return std::numeric_limits<double>::max();
    return km;
}

// Direction matters: the distance is asked from the first node to the second, and the reverse may
// differ. The chain rules depend on the argument order for this reason.
bool Close(int from, int to)
{
    return Km(from, to) <= kClose;
}

} // namespace

// Nodes and eligibility of every order, resolved once per marking pass, with the orders at each
// node so that a search visits the orders at near nodes instead of all of them.
struct TReturnNodes
{
    // The values are used as the middle index of atSlot, so they must stay 0 and 1.
    enum End
    {
        kCustomer,
        kService
    };

    std::vector<int> customer;
    std::vector<int> service;
    std::vector<char> eligible; // everything but "not yet marked"
    std::vector<char> delivers;
    // Dense slots of the eligible orders' nodes; per slot, end and delivery flag the orders
    // there, ascending.
    std::vector<int> slotNode;
    // Both slot lists hold -1 for ineligible orders. Slot and Near index without checking, so
    // callers must confirm eligibility first, which TakesPart does.
    std::vector<int> customerSlot;
    std::vector<int> serviceSlot;
    // Indexed by slot, then End, then the delivery flag (0 or 1). An eligible order is entered
    // twice, once under its customer's slot and once under its service point's slot, even if both
    // are the same slot.
    std::vector<std::array<std::array<std::vector<int>, 2>, 2>> atSlot;
    // Orders a partner walk marked visited, so that only those are cleared for the next.
    mutable std::vector<int> walked;

    // Return marks are deliberately not captured here: they change while the pass runs, whereas
    // nodes and eligibility are fixed for it. Build a new object after orders are added, removed
    // or moved, because everything is held by position.
    explicit TReturnNodes(const COrders& orders)
    {
        const int count = orders.GetSize();
        customer.assign(count, -1);
        service.assign(count, -1);
        eligible.assign(count, 0);
        delivers.assign(count, 0);
        customerSlot.assign(count, -1);
        serviceSlot.assign(count, -1);
        std::unordered_map<int, int> slots;
        auto slotOf = [&](int node) {
            // The candidate slot number is the current size of slotNode, so the number and the
            // element appended next agree. For a node seen before, emplace inserts nothing and the
            // earlier slot is returned.
            const auto [found, added] = slots.emplace(node, static_cast<int>(slotNode.size()));
            if (added) {
                slotNode.push_back(node);
                atSlot.emplace_back();
            }
            return found->second;
        };
        for (int i = 0; i < count; ++i) {
            const COrder& order = *orders[i];
            customer[i] = order.customer.location.nodeIndex;
            service[i] = ServiceNode(order);
            eligible[i] = !order.plan.deactivated && customer[i] >= 0 && service[i] >= 0 &&
                          !order.plan.roundTrip && !IsLooseKind(order.plan.kind);
            if (!eligible[i])
                continue;
            delivers[i] = order.plan.kind == ORDER_DELIVERY;
            customerSlot[i] = slotOf(customer[i]);
            serviceSlot[i] = slotOf(service[i]);
            // Orders are visited by rising position, which is what keeps these lists ascending
            // without a sort.
            atSlot[customerSlot[i]][kCustomer][delivers[i]].push_back(i);
            atSlot[serviceSlot[i]][kService][delivers[i]].push_back(i);
        }
        // Sized once the slots are complete. The outer vectors do not grow afterwards, so the
        // references that Near hands out stay valid for the life of the object.
        near[0].resize(slotNode.size());
        near[1].resize(slotNode.size());
        nearDone[0].assign(slotNode.size(), 0);
        nearDone[1].assign(slotNode.size(), 0);
    }

    int Slot(int order, End end) const
    {
        return end == kCustomer ? customerSlot[order] : serviceSlot[order];
    }

    // Slots y whose node is close after the slot's (Close(s, y)) or before it (Close(y, s)).
    const std::vector<int>& Near(int slot, bool after) const
    {
        // Computed at the first request and kept, separately for each direction. One request costs
        // a distance lookup per slot; later ones cost none. This is why the caches are mutable,
        // and why one object must not be used from several threads at once.
        std::vector<int>& slots = near[after ? 1 : 0][slot];
        if (nearDone[after ? 1 : 0][slot])
            return slots;
        nearDone[after ? 1 : 0][slot] = 1;
        const int node = slotNode[slot];
        for (int y = 0; y < static_cast<int>(slotNode.size()); ++y)
            if (after ? Close(node, slotNode[y]) : Close(slotNode[y], node))
                slots.push_back(y);
        return slots;
    }

  private:
    mutable std::array<std::vector<std::vector<int>>, 2> near;
    mutable std::array<std::vector<char>, 2> nearDone;
};

namespace {

bool TakesPart(const COrders& orders, const TReturnNodes& nodes, int i)
{
    // The mark is read from the order itself at the moment of the call, so an order paired or
    // chained earlier in the pass drops out at once.
    return nodes.eligible[static_cast<size_t>(i)] && orders[i]->lines.header.hasReturnOrder == 0;
}

// The position of a name in a list compared exactly, appended when absent.
int FindOrAppend(std::vector<std::string>& names, const std::string& name)
{
    const auto found = std::find(names.begin(), names.end(), name);
    if (found != names.end())
        return static_cast<int>(found - names.begin());
    names.push_back(name);
    return static_cast<int>(names.size()) - 1;
}

bool GroupingActive()
{
    // Closing-hour groups and the zone sums share this switch. When it is off, both methods leave
    // the orders' existing values untouched.
    const CUserParameters& parameters = UserParameters();
    return parameters.SchedulingTime != 1 && parameters.ApuraHorarioFactoriaHastaElFinal;
}

// The customer's position in the program-wide customer code list.
int CustomerIndex(const COrder& order)
{
    return order.customer.location.codeIndex;
}

} // namespace

// ---- The whole derivation
// ------------------------------------------------------------------------

void COrders::CalculateFields(const trv::OleDate& planningDate, bool append, bool grouping,
                              CFetch* calculatedFields)
{
    // The order of the steps matters. Product indexes come before the tank calculation that
    // compares them, return marks before the orders' own derivation, merging before anything that
    // relies on final positions, and load pools after the step that assigns their numbers.
    CModelContext& context = ModelContext();
    const CUserParameters& parameters = UserParameters();
    trv::Progress& progress = trv::GetProgress();
    progress.SetCaption(Translate("CalculateFieldsOrders"));
    CEnginePause pause(kCaller);
    // Opened before any order is derived, so that both ShareSince in the loop and
    // ShareWarehouseCopies at the end refer to the copies made since this point.
    const uint64_t stage = CWareHouseCopy::OpenStage();

    context.partitionedCodes.RemoveAll();
    TRV_TRACE(2, kCaller, "Entro en la función CalculateFields");
    TRV_TRACE(2, kCaller, "CalculateProductsNumbers");
    BuildProductList();

    for (CDistinctTexts* list :
         {&context.postcodes, &context.typeGroups, &context.specialCodes, &context.tollZones,
          &context.groupingIndexes, &context.indivisibleGroupings, &context.groupOrders})
        list->RemoveAll();
    // This first grouping works on the opening hours as they stand before derivation. When the
    // caller asked for grouping, it is repeated below to see whether derivation changed the
    // outcome.
    GroupByClosingHours();
    SumQuantitiesByZoneGroup();
    // An empty text keeps position 0 where an index of 0 stands for "none".
    for (CDistinctTexts* list : {&context.specialCodes, &context.tollZones,
                                 &context.groupingIndexes, &context.groupOrders})
        if (list->GetSize() == 0)
            list->FindOrAdd("");
    sameVehicleRelation = 0;

    TRV_TRACE(2, kCaller, "Mirar Si tiene retornos");
    MarkReturns();

    TRV_TRACE(2, kCaller, "Inicio bucle MisRelacionados/CalculateFields.");
    const CLineRoutePass measuring(context.lineRouteMeasurement);
    const CDaysOffLookupPass daysOff(customerDaysOff);
    // The doubled total allows for a second derivation pass: 300 orders count as 600 steps. That
    // pass runs only if the regrouping changes something, so 600 is an upper bound.
    const long long total =
        static_cast<long long>(GetSize()) * (parameters.ApuraHorarioFactoriaHastaElFinal ? 2 : 1);
    long long done = 0;
    auto deriveAll = [&] {
        // Reset on each run, because the lambda may run twice and would otherwise add the second
        // pass on top of the first.
        totalQuantity = totalVolume = totalSurface = 0;
        for (COrder* order : *this) {
            // Emptied before the order is derived, so relations from an earlier pass are not kept
            // beside new ones.
            order->relatedOrders.SetSize(0);
            order->CalculateFields(planningDate, true, append, externalSource != 0,
                                   calculatedFields);
            // At once, so that the copies the derivation makes are never all held together.
            order->wareHouse.ShareSince(stage);
            totalQuantity += order->lines.header.totalQuantity;
            totalVolume += order->lines.header.totalVolume;
            totalSurface += order->lines.header.totalSurface;
            progress.SetPosition(++done, total);
        }
    };
    deriveAll();
    if (grouping) {
        const bool changed = GroupByClosingHours();
        SumQuantitiesByZoneGroup();
        // From here on the parameter means "the group numbers changed", no longer "the caller
        // wants grouping". If derivation left the groups as they were, the merge and the second
        // pass are skipped.
        grouping = changed;
    }
    if (parameters.ApuraHorarioFactoriaHastaElFinal && grouping) {
        MergeRelatedOrders();
        // Merging changes the lines of the surviving orders and shortens the list, so derived
        // fields and the three totals are worked out again from what is left.
        deriveAll();
    }
    TRV_TRACE(2, kCaller, "Fin bucle MisRelacionados");
    PropagatePairToRelated();

    TRV_TRACE(2, kCaller, "Antes del CombinarClientes.Inicializa");
    const int customers = context.customerCodes.GetSize();
    // At least one matrix is kept even when there are no warehouses.
    const int matrices = std::max(1, context.wareHouses.GetSize());
    CNoCombinable& noCombinable = context.noCombinable;
    // The matrices are set up again only when a dimension differs; with matching sizes this method
    // goes on to set bits in the existing ones.
    if (noCombinable.GetMatrixCount() != matrices || noCombinable.GetCustomerCount() != customers)
        noCombinable.InitMatrices(customers, matrices);

    TRV_TRACE(2, kCaller, "Antes Poner no Combinables.");
    // Customers of each compatibility zone at each warehouse, each customer once.
    std::unordered_map<std::string, std::unordered_map<int, std::vector<int>>> zoneCustomers;
    for (const COrder* order : *this) {
        const std::string& zone = order->Text(ZONA_COMPATIBILIDAD);
        if (zone.empty())
            continue;
        std::vector<int>& list = zoneCustomers[zone][order->plan.warehouseIndex];
        // The linear search keeps a customer with several orders in the zone from being listed
        // repeatedly, which would only set the same bits again.
        if (std::find(list.begin(), list.end(), CustomerIndex(*order)) == list.end())
            list.push_back(CustomerIndex(*order));
    }
    for (int j = 0; j < GetSize() && !zoneCustomers.empty(); ++j) {
        const COrder& order = *(*this)[j];
        // For an order of customer 4 at warehouse 2 that excludes zone N, where customers 7 and 9
        // have orders in N at warehouse 2, the pairs 4-7 and 4-9 are set in both directions for
        // that warehouse. Orders in N at other warehouses do not count.
        for (const std::string& zone : order.rare.Read().incompatibleZones) {
            const auto byZone = zoneCustomers.find(zone);
            if (byZone == zoneCustomers.end())
                continue;
            const auto atWarehouse = byZone->second.find(order.plan.warehouseIndex);
            if (atWarehouse == byZone->second.end())
                continue;
            for (const int customer : atWarehouse->second) {
                // Another order of the same customer in the zone is still a different order.
                noCombinable.SetPairBit(customer, CustomerIndex(order), 0,
                                        order.plan.warehouseIndex);
                noCombinable.SetPairBit(CustomerIndex(order), customer, 0,
                                        order.plan.warehouseIndex);
            }
        }
    }

    TRV_TRACE(2, kCaller, "Inicio bucle ProductIncompatibilityGroups");
    // The two lists are read in parallel, entry k of one against entry k of the other, so surplus
    // entries in the longer list are ignored.
    const int pairs = std::min(incompatibleGroups1.GetSize(), incompatibleGroups2.GetSize());
    groupIndexes1.SetSize(pairs);
    groupIndexes2.SetSize(pairs);
    for (int k = 0; k < pairs; ++k) {
        // Unknown group names are appended, so productGroups may grow here. BuildOrderPairMatrix
        // takes its size from that list and its pairs from these indexes, so it needs them filled
        // first.
        groupIndexes1[k] = FindOrAppend(productGroups, incompatibleGroups1[k]);
        groupIndexes2[k] = FindOrAppend(productGroups, incompatibleGroups2[k]);
    }
    TRV_TRACE(2, kCaller, "Fin bucle ProductIncompatibilityGroups");

    TRV_TRACE(2, kCaller, "Antes de CalculaOrderLinesRestantesDespuesDeCargar");
    CalculaOrderLinesRestantesDespuesDeCargar();
    TRV_TRACE(2, kCaller, "Antes de CalculateOrderLinesRealTimeLoadPool");
    CalculateOrderLinesRealTimeLoadPool();

    TRV_TRACE(2, kCaller, "Antes de CalculaKilosTotalesLocation");
    // Two passes are needed, since a customer's sum is complete only after the last order. Orders
    // of 14000 and 10000 for one customer reach 24000, and both are marked, although neither does
    // alone.
    std::unordered_map<int, float> quantityByCustomer;
    for (const COrder* order : *this)
        quantityByCustomer[CustomerIndex(*order)] += order->lines.header.totalQuantity;
    for (COrder* order : *this)
        order->plan.heavyLocationMark =
            quantityByCustomer[CustomerIndex(*order)] >= kHeavyLocation ? 1 : 0;
    TRV_TRACE(2, kCaller, "Saliendo Critical Section ValoraWrite");
    TRV_TRACE(2, kCaller, "Fin de la función");

    TRV_TRACE(2, kCaller, "Antes ZonasCondicionantes.CalculaNoCombinables");
    context.zones.CompruebaZonaCondicionante();
    ShareWarehouseCopies(stage);
}

// ---- Products and groups ------------------------------------------------------------------------

void COrders::BuildProductList()
{
    CProducts& products = ModelContext().products;
    std::unordered_map<std::string, int> byName;
    // With duplicate names emplace keeps the first, so lines resolve to the lowest product
    // position.
    for (int i = 0; i < products.GetSize(); ++i)
        byName.emplace(products[i]->name, i);
    auto indexOf = [&](const COrderLine& line) {
        const auto found = byName.find(line.productName);
        // Products are matched by exact name only. A new product takes its code and info from the
        // first line that carries the name; later lines with the same name but another code do not
        // alter it.
        if (found != byName.end())
            return found->second;
        CProduct* product = products.AddProduct();
        product->code = line.productCode;
        product->name = line.productName;
        product->info = line.productInfo;
        const int index = products.GetSize() - 1;
        // Kept in step with the product list, so the next line with this name finds the product
        // instead of adding a second one.
        byName.emplace(line.productName, index);
        return index;
    };
    for (COrder* order : *this)
        for (COrderLine* line : order->lines)
            line->productIndex = indexOf(*line);
    // Initial tank lines get indexes from the same list as order lines. The remaining-load
    // calculation matches the two by productIndex and would find nothing in common otherwise.
    for (CTrailer* trailer : Resources().trailers)
        for (COrderLine* line : trailer->tanks.GetInitialLines())
            line->productIndex = indexOf(*line);
}

void COrders::BuildOrderPairMatrix()
{
    const int groups = static_cast<int>(productGroups.size());
    groupMatrix.Create(groups, groups);
    for (int k = 0; k < groupIndexes1.GetSize() && k < groupIndexes2.GetSize(); ++k) {
        const int a = groupIndexes1[k];
        const int b = groupIndexes2[k];
        // Indexes outside the current group list are skipped, because they have no row or column
        // in the matrix.
        if (a < 0 || b < 0 || a >= groups || b >= groups)
            continue;
        // Incompatibility is mutual, so both cells are set and a reader may ask in either order.
        groupMatrix.SetBit(a, b);
        groupMatrix.SetBit(b, a);
    }
}

// ---- Returns to the same place ------------------------------------------------------------------

double COrders::FindReturnPartner(double best, int order, std::vector<char>& visited)
{
    // Resolves the nodes of the whole list for this one call, so loops should build TReturnNodes
    // once and use the other overload. The flags set in visited stay set on return, since the
    // record of the walk goes away with the temporary.
    return FindReturnPartner(TReturnNodes(*this), best, order, visited);
}

// Walks from the given order to ever closer partners and marks the last two orders reached. The
// result is the sum found at the first step, not the one of the marked pair; when no partner is
// found, it is the incoming best.
double COrders::FindReturnPartner(const TReturnNodes& nodes, double best, int order,
                                  std::vector<char>& visited)
{
    const int count = GetSize();
    if (order < 0 || order >= count || !TakesPart(*this, nodes, order))
        return best;
    // Existing flags are kept and only added positions start at 0, so orders the caller has
    // already flagged are not considered as partners.
    visited.resize(static_cast<size_t>(count), 0);
    // Each partner taken searches on for a closer one; only the last two of that walk are a
    // pair. A loop, not recursion: long walks must not exhaust the stack.
    const double given = best;
    int n = order;
    int previous = -1;
    double first = -1;
    for (;;) {
        const int c = nodes.customer[n];
        const int w = nodes.service[n];
        // The order's own service-to-customer distance sets the relative tolerance. At 100 km, a
        // gap of up to 5 km counts as near; at 4 km, the share gives 0.2 and the fixed 0.5
        // applies.
        const double g = Km(w, c);
        const bool nDelivers = nodes.delivers[n];
        auto near = [&](double km) { return km <= kClose || km <= kCloseShare * g; };
        // The smallest sum below the best so far; on a tie the lowest position.
        int taken = -1;
        // Starting from the best so far means a partner must be strictly better than the previous
        // step. The sums therefore fall at each step, which, together with visited, makes the walk
        // end.
        double takenSum = best;
        auto consider = [&](int l, double m, double e) {
            if (l == n || visited[l] || !TakesPart(*this, nodes, l) || !near(e))
                return;
            const double sum = e + m;
            // Candidates arrive in slot order, not by position, so ties need an explicit rule. If
            // orders 8 and 5 both give 2.0 km, 5 is taken whichever comes first. A sum that merely
            // equals the incoming best takes nobody.
            if (sum < takenSum || (taken >= 0 && sum == takenSum && l < taken)) {
                takenSum = sum;
                taken = l;
            }
        };
        // A partner of the other kind is near by its customer, one of the same kind by its
        // service point; both are the slot's node, so its km is asked once.
        for (int y = 0; y < static_cast<int>(nodes.slotNode.size()); ++y) {
            const auto& at = nodes.atSlot[y];
            // The delivery flag selects the list: for a delivery, collections are looked up by
            // customer and other deliveries by service point; for a collection, the flags swap.
            const auto& opposite = at[TReturnNodes::kCustomer][nDelivers ? 0 : 1];
            const auto& same = at[TReturnNodes::kService][nDelivers ? 1 : 0];
            if (opposite.empty() && same.empty())
                continue;
            const double m = Km(c, nodes.slotNode[y]);
            // Both distances must be near, so a slot that fails on this one is dropped before the
            // second distance is asked for its orders.
            if (!near(m))
                continue;
            for (const int l : opposite)
                consider(l, m, Km(w, nodes.service[l]));
            for (const int l : same)
                consider(l, m, Km(w, nodes.customer[l]));
        }
        if (taken < 0)
            break;
        if (first < 0)
            first = takenSum;
        // Only orders the walk leaves behind are flagged and recorded; the order it ends on is
        // not. The caller uses the record to clear exactly these flags.
        visited[n] = 1;
        nodes.walked.push_back(n);
        previous = n;
        n = taken;
        best = takenSum;
    }
    // The mark is a position plus one, so that 0 can mean unmarked. For a walk 3, 7, 5, orders 7
    // and 5 both get 8, while 3 stays unmarked and can still join a pair or chain later.
    if (previous >= 0) {
        (*this)[previous]->lines.header.hasReturnOrder = previous + 1;
        (*this)[n]->lines.header.hasReturnOrder = previous + 1;
    }
    return first < 0 ? given : first;
}

void COrders::FindReturnChain(int n)
{
    FindReturnChain(TReturnNodes(*this), n);
}

namespace {

using End = TReturnNodes::End;
constexpr End kC = TReturnNodes::kCustomer;
constexpr End kW = TReturnNodes::kService;

// Orders whose `to` end is close to the `from` end of a given order: after it (Close(from,
// to)) or before it (Close(to, from)); per delivery flag of the order found.
struct TNearRule
{
    End from;
    bool after;
    End to;
};

// The four ways a chain n, i, j closes. An i is tried only when the gate holds for n and i;
// a j only when its rule from n holds (per j's delivery flag) and its rule towards i.
struct TChainWay
{
    TNearRule gate;        // from n to i
    TNearRule third[2];    // from n to j; [0] j collects, [1] j delivers
    TNearRule thirdToI[2]; // from j to i
    bool bothDeliver;      // i of the same kind as n; else n delivers and i does not
};

// The rows restate, as lookup rules, the Close tests in the chain search: row k belongs to the
// findThird call with number k and to the gate in front of it. Change both together, because a
// rule narrower than its test silently loses chains.
constexpr TChainWay kChainWays[4] = {
    {{kC, true, kC}, {{kC, false, kW}, {kW, false, kC}}, {{kC, false, kW}, {kW, false, kW}}, false},
    {{kW, true, kW}, {{kC, true, kC}, {kC, true, kW}}, {{kW, true, kC}, {kC, true, kC}}, false},
    {{kC, true, kW}, {{kW, false, kW}, {kW, false, kC}}, {{kC, false, kC}, {kW, false, kC}}, true},
    {{kW, true, kC}, {{kC, true, kC}, {kC, true, kW}}, {{kW, true, kW}, {kC, true, kW}}, true},
};

// Calls visit for every order of the delivery flag (-1 either) near the order by the rule.
template <typename Visit>
void ForEachNear(const TReturnNodes& nodes, int order, const TNearRule& rule, int delivers,
                 Visit&& visit)
{
    // An order has one slot per end, so a single call visits it at most once. Marked orders and
    // the starting order itself are not filtered out here; the callers do that.
    for (const int y : nodes.Near(nodes.Slot(order, rule.from), rule.after))
        for (int d = 0; d < 2; ++d)
            if (delivers < 0 || delivers == d)
                for (const int x : nodes.atSlot[y][rule.to][d])
                    visit(x);
}

// Gives the number of visits ForEachNear would make, without making them, so that the cheaper
// search route can be chosen.
size_t CountNear(const TReturnNodes& nodes, int order, const TNearRule& rule, int delivers)
{
    size_t total = 0;
    for (const int y : nodes.Near(nodes.Slot(order, rule.from), rule.after))
        for (int d = 0; d < 2; ++d)
            if (delivers < 0 || delivers == d)
                total += nodes.atSlot[y][rule.to][d].size();
    return total;
}

} // namespace

// Looks for three orders that close a loop. In way 0 with a delivering j, n ends at its customer
// near i's customer, i ends at its service point near j's, and j ends at its customer near n's
// service point. An order already paired by FindReturnPartner returns at once.
void COrders::FindReturnChain(const TReturnNodes& nodes, int n)
{
    const int count = GetSize();
    if (n < 0 || n >= count || !TakesPart(*this, nodes, n))
        return;
    auto C = [&](int x) { return nodes.customer[static_cast<size_t>(x)]; };
    auto W = [&](int x) { return nodes.service[static_cast<size_t>(x)]; };
    const bool nDelivers = nodes.delivers[n];
    // Per way, the orders that may close the chain as its third, ascending: those near n by
    // the way's rule. Every j the tests below accept is among them.
    std::array<std::vector<int>, 4> thirds;
    std::array<bool, 4> thirdsBuilt{};
    auto thirdsOf = [&](int way) -> const std::vector<int>& {
        std::vector<int>& list = thirds[way];
        if (thirdsBuilt[way])
            return list;
        // Built on first use, as a way whose gate lets nobody through does not need its thirds.
        thirdsBuilt[way] = true;
        for (int d = 0; d < 2; ++d)
            ForEachNear(nodes, n, kChainWays[way].third[d], d, [&](int j) {
                if (j != n && TakesPart(*this, nodes, j))
                    list.push_back(j);
            });
        // Slots are visited in slot order, so sorting is what makes findThird return the lowest
        // matching position.
        std::sort(list.begin(), list.end());
        return list;
    };
    // The i worth trying: per way, those the gate lets through, or those near one of the
    // way's thirds when fewer.
    std::vector<int> tried;
    for (int way = 0; way < 4; ++way) {
        const TChainWay& chain = kChainWays[way];
        // Ways 0 and 1 need a delivering n and a collecting i. A collecting n therefore has only
        // ways 2 and 3, where i collects too.
        if (!chain.bothDeliver && !nDelivers)
            continue;
        const int iDelivers = chain.bothDeliver ? (nDelivers ? 1 : 0) : 0;
        const size_t gated = CountNear(nodes, n, chain.gate, iDelivers);
        if (gated == 0 || thirdsOf(way).empty())
            continue;
        // Picks the shorter route to the candidates. If the gate admits 40 orders and the thirds
        // lead to 3 + 5 = 8, the thirds are used; counting stops as soon as they no longer save
        // work.
        size_t viaThirds = 0;
        for (const int j : thirdsOf(way)) {
            viaThirds += CountNear(nodes, j, chain.thirdToI[nodes.delivers[j] ? 1 : 0], iDelivers);
            if (viaThirds >= gated)
                break;
        }
        if (viaThirds < gated) {
            for (const int j : thirdsOf(way))
                ForEachNear(nodes, j, chain.thirdToI[nodes.delivers[j] ? 1 : 0], iDelivers,
                            [&](int i) { tried.push_back(i); });
        } else {
            ForEachNear(nodes, n, chain.gate, iDelivers, [&](int i) { tried.push_back(i); });
        }
    }
    // The same order can come from several ways or thirds. Sorting and removing repeats tests it
    // once and lets the lowest i that closes a chain win, independent of the route that found it.
    std::sort(tried.begin(), tried.end());
    tried.erase(std::unique(tried.begin(), tried.end()), tried.end());

    // The first j of the way's thirds that closes the chain with n and i, -1 when none.
    auto findThird = [&](int way, int i, auto test) {
        for (const int j : thirdsOf(way))
            if (j != i && test(j, nodes.delivers[j] != 0))
                return j;
        return -1;
    };
    for (const int i : tried) {
        if (i == n || !TakesPart(*this, nodes, i))
            continue;
        const bool iDelivers = nodes.delivers[i];
        int j = -1;
        // Candidates are only a preselection: they may be marked, equal to n, or fail the gate
        // when they came through the thirds. Each Close condition is therefore tested again in
        // full here.
        if (nDelivers && !iDelivers) {
            if (Close(C(n), C(i)))
                j = findThird(0, i, [&](int x, bool delivery) {
                    return delivery ? Close(C(x), W(n)) && Close(W(i), W(x))
                                    : Close(W(x), C(n)) && Close(W(i), C(x));
                });
            // The second way is tried only if the first found no third order, so the
            // lower-numbered way wins when both would close.
            if (j < 0 && Close(W(n), W(i)))
                j = findThird(1, i, [&](int x, bool delivery) {
                    return delivery ? Close(C(n), W(x)) && Close(C(x), C(i))
                                    : Close(C(n), C(x)) && Close(W(x), C(i));
                });
        } else if (nDelivers == iDelivers) {
            if (Close(C(n), W(i)))
                j = findThird(2, i, [&](int x, bool delivery) {
                    return delivery ? Close(C(x), W(n)) && Close(C(i), W(x))
                                    : Close(W(x), W(n)) && Close(C(i), C(x));
                });
            if (j < 0 && Close(W(n), C(i)))
                j = findThird(3, i, [&](int x, bool delivery) {
                    return delivery ? Close(C(n), W(x)) && Close(C(x), W(i))
                                    : Close(C(n), C(x)) && Close(W(x), W(i));
                });
        }
        if (j >= 0) {
            // The three orders share the mark of the starting order: a chain found from position 4
            // writes 5 in each of them. TakesPart then keeps them out of later pairs and chains.
            for (const int marked : {n, i, j})
                (*this)[marked]->lines.header.hasReturnOrder = n + 1;
            return;
        }
    }
}

void COrders::MarkReturns()
{
    const COrderListEngineHooks* engine = ModelContext().orderListEngine;
    if (!engine || !engine->ReturnSetting())
        return;
    // One set of nodes serves the whole pass. That holds because the pass writes only return
    // marks, which are not part of it.
    const TReturnNodes nodes(*this);
    std::vector<char> visited(static_cast<size_t>(GetSize()), 0);
    for (int n = 0; n < GetSize(); ++n) {
        FindReturnPartner(nodes, std::numeric_limits<double>::max(), n, visited);
        // Clears just the flags this walk set. Resetting the full list for each order would make
        // the pass quadratic even when walks are short.
        for (const int walked : nodes.walked)
            visited[static_cast<size_t>(walked)] = 0;
        nodes.walked.clear();
        // Runs after the pair search, so a pair takes precedence and a chain is sought only for an
        // order that is still unmarked.
        FindReturnChain(nodes, n);
    }
}

// ---- Closing-hour groups ------------------------------------------------------------------------

bool COrders::GroupByClosingHours()
{
    if (!GroupingActive())
        return false;
    // Texts are kept in order of first appearance, because iterating over the unordered set could
    // number the groups differently. Stable numbers matter, since a changed number counts as a
    // change.
    std::vector<std::string> texts;
    std::unordered_set<std::string> seen;
    for (const COrder* order : *this)
        if (seen.insert(order->Text(GROUPING_INDEX)).second)
            texts.push_back(order->Text(GROUPING_INDEX));
    // Shared by the texts, so orders with different grouping indexes do not get the same group
    // number. Numbering starts at 1.
    int counter = 0;
    bool changed = false;
    for (const std::string& text : texts)
        changed = GroupOneGroupingIndex(text, counter) || changed;
    return changed;
}

bool COrders::GroupOneGroupingIndex(const std::string& text, int& counter)
{
    // -1 marks a slot in which no order's hours end; otherwise it holds the shortest duration
    // among the orders ending there.
    std::vector<int> durations(kSlotCount, -1);
    std::vector<int> groups(kSlotCount, 0);
    std::vector<std::pair<int, int>> members; // order, slot
    for (int i = 0; i < GetSize(); ++i) {
        const COrder& order = *(*this)[i];
        if (order.Text(GROUPING_INDEX) != text)
            continue;
        const CTimeTable& hours = order.wareHouse->location.openingHours;
        const int end = hours.GetSize() > 0 ? hours.GetLastEnd() : kNoWindowEnd;
        // The duration runs from the first opening to the last closing, ignoring gaps between
        // windows: 480 to 1080 gives 600.
        const int duration = hours.GetSize() > 0 ? end - hours.GetFirstStart() : end + 1440;
        // Ends beyond the slots fall into the first or the last one.
        const int slot = std::clamp((end - kFirstSlotMinute) / kSlotMinutes, 0, kSlotCount - 1);
        int& held = durations[static_cast<size_t>(slot)];
        held = held < 0 ? duration : std::min(held, duration);
        members.emplace_back(i, slot);
    }
    int opening = -1;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const int duration = durations[static_cast<size_t>(slot)];
        if (duration < 0)
            continue;
        // A new group starts when the slot's shortest window begins after the end that opened the
        // current group. With a group opened at 1080 and a slot at 1200, the gap is 120 minutes: a
        // 60-minute window starts a new group, a 300-minute one joins.
        if (opening < 0 || duration < (slot - opening) * kSlotMinutes) {
            ++counter;
            opening = slot;
        }
        groups[static_cast<size_t>(slot)] = counter;
    }
    bool changed = false;
    for (const auto& [index, slot] : members) {
        int32_t& grouping = (*this)[index]->plan.grouping;
        // Compared before the number is overwritten; the result decides in CalculateFields whether
        // orders are merged and derived again.
        changed = changed || grouping != groups[static_cast<size_t>(slot)];
        grouping = groups[static_cast<size_t>(slot)];
    }
    return changed;
}

void COrders::SumQuantitiesByZoneGroup()
{
    if (!GroupingActive())
        return;
    auto key = [](int grouping, const std::string& zone) {
        return trv::FormatC("%d,%s", grouping, zone.c_str());
    };
    std::unordered_map<std::string, float> sums;
    for (COrder* order : *this) {
        float quantity = 0;
        for (const COrderLine* line : order->lines)
            quantity += line->quantity;
        // Also refreshes the order's own total from its lines, so the sums do not depend on an
        // earlier derivation having filled the header.
        order->lines.header.totalQuantity = quantity;
        sums[key(order->plan.grouping, order->Text(ZONA_COMPATIBILIDAD))] += quantity;
    }
    // A separate pass, since a group's sum is complete only after the last order has been added.
    for (COrder* order : *this) {
        const auto first = sums.find(key(order->plan.grouping, order->Text(ZONA_COMPATIBILIDAD)));
        if (first != sums.end())
            order->plan.zoneGroupingQuantity = first->second;
        // The second zone is looked up among sums collected by first zone. An order in group 3
        // with second zone S gets the total of group 3 orders whose first zone is S; if there are
        // none, the field keeps its value.
        const auto second = sums.find(key(order->plan.grouping, order->Text(ZONA2)));
        if (second != sums.end())
            order->plan.secondZoneGroupingQuantity = second->second;
    }
}

// ---- Merging and relation groups ----------------------------------------------------------------

void COrders::MergeRelatedOrders()
{
    auto mergeable = [](const COrder& a, const COrder& b) {
        const CWareHouse* pa = ServicePoint(a);
        const CWareHouse* pb = ServicePoint(b);
        // Both orders must allow merging and agree in customer, service point, grouping index,
        // type group and kind. Special codes may differ only when neither order has a derived
        // limit on them. Quantity limits are checked separately by the loops below.
        return a.plan.mergeAutomatically && b.plan.mergeAutomatically &&
               a.customer.location.code == b.customer.location.code && pa && pb &&
               pa->location.code == pb->location.code &&
               a.Text(GROUPING_INDEX) == b.Text(GROUPING_INDEX) &&
               a.lines.header.commonTypeGroup == b.lines.header.commonTypeGroup &&
               a.plan.kind == b.plan.kind &&
               ((a.plan.maximumSpecialCodes == kNoDerivedLimit &&
                 b.plan.maximumSpecialCodes == kNoDerivedLimit) ||
                a.Text(SPECIAL_CODE) == b.Text(SPECIAL_CODE));
    };
    for (int p = 0; p < GetSize(); ++p) {
        COrder& head = *(*this)[p];
        // Taken as a copy, so the searches keep using the same code while the head absorbs other
        // orders.
        const std::string code = head.Text(RELATION_CODE);
        if (code.empty())
            continue;
        // A trial run without changes, to see whether the relation can reach the head's minimum.
        // The limits are tested before a quantity is added: with 10 per order and a maximum of 24,
        // three orders gather 30, whereas the real merge below tests the sum and stops at 20.
        float gathered = head.lines.header.totalQuantity;
        for (int k = FindOrderByRelationCode(code, p + 1); k >= 0;
             k = FindOrderByRelationCode(code, k + 1)) {
            const COrder& other = *(*this)[k];
            if (mergeable(head, other) && gathered <= head.lines.header.maximumQuantity &&
                gathered <= other.lines.header.maximumQuantity)
                gathered += other.lines.header.totalQuantity;
        }
        // Too little to group: nothing is merged into this head, and its first line gets the
        // order's own code as type group.
        if (head.lines.header.minimumQuantityToGroup > gathered) {
            if (head.lines.GetSize() > 0)
                head.lines[0]->typeGroup = head.Text(ORDER_CODE);
            continue;
        }
        for (int k = FindOrderByRelationCode(code, p + 1); k >= 0;) {
            COrder& other = *(*this)[k];
            const float together =
                head.lines.header.totalQuantity + other.lines.header.totalQuantity;
            if (mergeable(head, other) && together <= head.lines.header.maximumQuantity &&
                together <= other.lines.header.maximumQuantity) {
                head.MergeOrder(other);
                RemoveOrderLines(k);
                // Resumes at k, not k + 1, so an order that moves into the freed position is not
                // skipped.
                k = FindOrderByRelationCode(code, k);
            } else {
                k = FindOrderByRelationCode(code, k + 1);
            }
        }
    }
    // Removals shift the orders behind them, so the stored positions are renewed to match the
    // list.
    for (int i = 0; i < GetSize(); ++i)
        (*this)[i]->plan.index = i;
}

void COrders::PropagatePairToRelated()
{
    const COrderRejections* rejections = ModelContext().rejections;
    std::vector<char> visited(static_cast<size_t>(GetSize()), 0);
    for (int p = 0; p < GetSize(); ++p) {
        const COrder& head = *(*this)[p];
        const int related = head.plan.relatedOrderIndex;
        const int kind = head.plan.sameVehicleType;
        // A head must have a pair and a related order and be of one of the three listed types.
        // Orders reached from an earlier head are skipped, so the first suitable head decides for
        // them.
        if (visited[p] || head.plan.assignedPairRow == -1 || related < 0 ||
            (kind != 1 && kind != 3 && kind != 5))
            continue;
        for (int i = p; i < GetSize(); ++i) {
            COrder& order = *(*this)[i];
            // The search starts at the head's own position, so related orders further up the list
            // are not touched.
            if (i != p && order.plan.relatedOrderIndex != related)
                continue;
            visited[i] = 1;
            const bool accepted =
                !rejections || rejections->GetMask(i, head.plan.assignedPairRow) == 0;
            // An existing pair is kept; only orders without one are filled. A nonzero rejection
            // mask for this order and pair blocks the assignment, and without a rejection table
            // there is nothing to block it. Driver and pair are copied together.
            if (accepted && order.plan.assignedPairRow < 0) {
                order.plan.assignedPairRow = head.plan.assignedPairRow;
                order.plan.assignedDriverRow = head.plan.assignedDriverRow;
            }
        }
    }
}

// ---- Real-time loads and pools ------------------------------------------------------------------

void COrders::CalculaOrderLinesRestantesDespuesDeCargar()
{
    CResources& fleet = Resources();
    auto tanksOf = [&](int row) -> CTanks* {
        if (row < 0 || row >= fleet.pairs.GetSize())
            return nullptr;
        CTrailer* trailer = fleet.pairs[row]->GetTrailer();
        return trailer ? &trailer->tanks : nullptr;
    };
    // Working lines start again from the initial ones, so subtractions from an earlier calculation
    // do not carry over.
    for (CTrailer* trailer : fleet.trailers)
        trailer->tanks.CopyInitialLines();

    std::map<std::string, int> keys;
    for (int i = 0; i < GetSize(); ++i) {
        COrder& order = *(*this)[i];
        // Cleared for every order, including those skipped below, so that no order keeps a load
        // record from an earlier run.
        order.onBoardLines.reset();
        const TOrderPlanFields& plan = order.plan;
        if (!(plan.realTimeLoaded || plan.assignedTrip != 0) || plan.assignedPairRow < 0 ||
            plan.assignedDriverRow < 0)
            continue;
        // Zero-padded fields make text order equal number order for non-negative values: pair row,
        // served before unserved, pool, trip, subtrip, position. Row 3, served, no pool, trip 2,
        // subtrip 1, order 12 gives 0000000003, 0, 0999999999, 0000000002, 0000000001, 0000000012.
        // The position keeps keys unique.
        keys.emplace(trv::FormatC("%010d%01d%010d%010d%010d%010d", plan.assignedPairRow,
                                  plan.realTimeServed ? 0 : 1,
                                  plan.realTimeLoadPool == 0 ? kNoPoolKey : plan.realTimeLoadPool,
                                  plan.assignedTrip == 0 ? kNoPoolKey : plan.assignedTrip,
                                  plan.assignedSubtrip, i),
                     i);
    }
    // Stays true while the sequence continues from an order already loaded; the first order that
    // breaks it switches it off until another loaded one follows.
    bool running = false;
    int lastPool = -1;
    int previousRow = -1;
    for (const auto& [key, index] : keys) {
        // The pool and trip fields may be rewritten in this loop. The walk is unaffected, because
        // the keys were built beforehand.
        TOrderPlanFields& plan = (*this)[index]->plan;
        const int row = plan.assignedPairRow;
        if (plan.realTimeLoaded) {
            running = true;
            CTanks* tanks = tanksOf(row);
            if (tanks) {
                // A different pool starts from the trailer's initial lines again, while orders of
                // the same pool keep drawing on what the previous one left.
                if (plan.realTimeLoadPool != lastPool)
                    tanks->CopyInitialLines();
                CSmartPtrArray<COrderLine>& working = tanks->GetWorkingLines();
                for (const COrderLine* line : (*this)[index]->lines) {
                    for (int w = 0; w < working.GetSize(); ++w) {
                        // Only the first working line of the same product is reduced. With 20 on
                        // board, a line of 12 leaves 8 and a further line of 8 removes the entry.
                        // The break directly after the removal also keeps w from being used on the
                        // shifted list.
                        if (working[w]->productIndex != line->productIndex)
                            continue;
                        working[w]->volume -= line->volume;
                        if (working[w]->volume <= 0)
                            working.RemoveAt(w);
                        break;
                    }
                }
            }
            // A planned order right behind loaded ones on the same pair becomes a pool of its own
            // trip: trip 2 turns into pool 1000000002 and the trip fields are cleared. Orders
            // sharing the trip thus share the pool.
            lastPool = plan.realTimeLoadPool;
        } else if (running && row == previousRow && plan.assignedTrip >= 1) {
            plan.assigned = 0;
            plan.realTimeLoadPool = plan.assignedTrip + kPoolTripBase;
            plan.assignedTrip = 0;
            plan.assignedSubtrip = 0;
        } else {
            running = false;
            // A negative pool keeps the order out of CalculateOrderLinesRealTimeLoadPool, which
            // accepts only numbers above 0.
            plan.realTimeLoadPool = -1;
        }
        previousRow = row;
    }
}

void COrders::CalculateOrderLinesRealTimeLoadPool()
{
    std::map<std::string, int> keys;
    // Sorting by pool and then position puts the orders of a pool next to each other, which the
    // loop below needs: it compares only with the previous pool and would start a second record
    // otherwise.
    for (int i = 0; i < GetSize(); ++i)
        if ((*this)[i]->plan.realTimeLoadPool > 0)
            keys.emplace(trv::FormatC("%010d%010d", (*this)[i]->plan.realTimeLoadPool, i), i);
    int pool = -1;
    std::shared_ptr<CTruckOrderLines> shared;
    for (const auto& [key, index] : keys) {
        COrder& order = *(*this)[index];
        if (order.plan.assignedPairRow < 0)
            continue;
        if (order.plan.realTimeLoadPool != pool || !shared) {
            shared = std::make_shared<CTruckOrderLines>();
            shared->FillFromOrderLines(order.lines);
            shared->totalQuantity = order.lines.header.totalQuantity;
            pool = order.plan.realTimeLoadPool;
        } else {
            // The latest order to join decides whether the load may be split. The flags are
            // cleared so that only its lines end up marked as newest.
            shared->maySplit = order.lines.header.maySplit;
            for (int32_t& flag : shared->flags)
                flag = 0;
            // Every order of a pool rides on one pair, so the pool's record is what that pair's
            // trailer holds: the joining order's lines go on board beside the others (merged
            // where the product allows, flagged as the newest), their volume counted once.
            for (const COrderLine* line : order.lines) {
                if (line->volume == 0)
                    continue;
                shared->PlaceLineInTanks(line, true, line->volume, line->compartmentPriority);
                shared->totalLength += static_cast<float>(line->length);
            }
            shared->totalQuantity += order.lines.header.totalQuantity;
        }
        // Orders of a pool hold the same record, not copies. With orders 2 and 5 in one pool,
        // order 2 also shows the lines that 5 adds later, and the record lives until the last of
        // them lets go.
        order.onBoardLines = shared;
    }
}

void CTruckOrderLines::FillFromOrderLines(const COrderLines& source)
{
    // An empty source still clears a record that has lines; only when both are empty is there
    // nothing to do, and the other fields keep their values.
    if (source.GetSize() == 0 && lines.GetSize() == 0)
        return;
    lines.SetSize(0);
    volumes.SetSize(0);
    compartmentPriorities.SetSize(0);
    flags.SetSize(0);
    for (const COrderLine* line : source) {
        // The four lists run in parallel, so a line without volume must be left out of all of them
        // to keep their positions matching.
        if (line->volume == 0)
            continue;
        lines.Add(line);
        volumes.Add(line->volume);
        compartmentPriorities.Add(line->compartmentPriority);
        flags.Add(1);
    }
    bytes.SetSize(lines.GetSize());
    maySplit = source.header.maySplit;
    // Totals come from the source header, not from the lines copied. The total quantity is not set
    // here; the caller must do it.
    totalVolume = source.header.bulkVolume;
    totalLength = static_cast<float>(source.header.bulkLength);
}

// ---- Customers' days off and the order of lines -------------------------------------------------

void COrders::ApplyCustomerDaysOff(const trv::OleDate& date)
{
    const CDaysOffLookupPass lookup(customerDaysOff);
    for (COrder* order : *this)
        order->LoadCustomerDaysOff(customerDaysOff, false, date);
}

namespace {
// The driving order of the lines, then lines with opening hours first, by the start of their
// first window. Both orders derive the order again: its line route is left for the caller's
// derivation to measure, once.
void OrderLinesForDriving(COrder& order)
{
    // Must outlive both reorderings, so it is held to the end of the function.
    const CLineRoutesUnmeasured unmeasured;
    order.ReordenaLineasPedidoConGenetico();
    // Positions refer to the lines as the first reordering left them, so they must be built after
    // it.
    std::vector<int> positions(static_cast<size_t>(order.lines.GetSize()));
    for (int k = 0; k < order.lines.GetSize(); ++k)
        positions[static_cast<size_t>(k)] = k;
    auto windowed = [&](int k) {
        return order.lines[k]->customer.location.openingHours.GetSize() > 0;
    };
    // Stability preserves the driving order wherever the rule is silent. Lines A (no hours), B
    // (from 600), C (from 480) and D (no hours) become C, B, A, D.
    std::stable_sort(positions.begin(), positions.end(), [&](int a, int b) {
        if (windowed(a) != windowed(b))
            return windowed(a);
        // Two lines without hours count as equal. Returning here also prevents reading the first
        // window of an empty timetable below.
        if (!windowed(a))
            return false;
        return order.lines[a]->customer.location.openingHours[0].start <
               order.lines[b]->customer.location.openingHours[0].start;
    });
    order.ApplyLineOrder(positions);
}
} // namespace

void COrders::SortOrderLines()
{
    const CUserParameters& parameters = UserParameters();
    if (!parameters.CustomerInOrderLines)
        return;
    trv::Progress& progress = trv::GetProgress();
    progress.SetCaption(Translate("SortingCustomers"));
    const CLineRoutePass measuring(ModelContext().lineRouteMeasurement);
    const CDaysOffLookupPass daysOff(customerDaysOff);
    const uint64_t stage = CWareHouseCopy::OpenStage();
    int sorted = 0;
    for (int i = 0; i < GetSize(); ++i) {
        COrder& order = *(*this)[i];
        // An order that is not located or has at most one line is left as it is, without being
        // derived again.
        if (!order.IsLocated() || order.lines.GetSize() <= 1)
            continue;
        const int mode = parameters.SortingOrderLines;
        // Mode 1 sorts every order that gets this far, 2 only deliveries, 3 only the others. With
        // another value, only orders that ask for it themselves are sorted.
        const bool wanted = order.plan.sortDestinations || mode == 1 ||
                            (mode == 2 && order.IsDelivery()) || (mode == 3 && !order.IsDelivery());
        if (!wanted)
            continue;
        OrderLinesForDriving(order);
        // Fields that depend on the sequence of lines are stale after the reordering, so the order
        // is derived again before the next one is handled.
        order.CalculateFields(trv::OleDate(), true, false, false, nullptr);
        if (++sorted % 10 == 0)
            progress.SetPosition(i + 1, GetSize());
    }
    ShareWarehouseCopies(stage);
}
