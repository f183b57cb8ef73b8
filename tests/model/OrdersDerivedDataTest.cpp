// What the whole order list derives: heavy locations, closing-hour groups, returns to the same
// place, pools, merges, the product list, zone incompatibilities and the automatic line order.

#include "CleanModelTest.h"
#include "KLV/CriticalSection.h"
#include "model/ModelContext.h"
#include "model/OrderServices.h"
#include "model/Orders.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Distances from a function of the two nodes.
class CFunctionDistances : public CModelDistances
{
  public:
    explicit CFunctionDistances(std::function<float(int, int)> km) : m_km(std::move(km)) {}
    bool MatricesExist() const override { return true; }
    // The two nodes are passed on in the order given, so a function may return different distances
    // each way. The result is always true, so a missing road has to be expressed as a very large
    // distance.
    bool GetKmAndMinutes(int from, int to, float& km, int& minutes) const override
    {
        km = m_km(from, to);
        minutes = 0;
        return true;
    }
    int FindSpeedLevel(int) const override { return -1; }

  private:
    std::function<float(int, int)> m_km;
};

// Return marking on.
class CFakeListEngine : public COrderListEngineHooks
{
  public:
    bool ReturnSetting() const override { return returns; }
    bool returns = true;
};

// Counts the pauses taken and released.
class CPauseEngine : public IStepLockEngine
{
  public:
    void EnterGenerationStep() override {}
    void LeaveGenerationStep() override {}
    void SetPopulationStopFlags(int) override {}
    // Always grants the pause, so the caller has one to give back.
    bool EntraPausa() override
    {
        ++taken;
        return true;
    }
    // Counts only the return of a pause that was really taken, which makes the two counters
    // comparable.
    void SalePausa(bool wasTaken) override { released += wasTaken ? 1 : 0; }
    int taken = 0;
    int released = 0;
};

// Works on the global order list of the model context. The helpers append to it, so a test with
// several cases empties it between them.
class OrdersDerivedDataTest : public CleanModelTest
{
  protected:
    static COrders& orders() { return ModelContext().orders; }
    // Appends an order with one line of product P at warehouse W1. Index and code follow the
    // position, so the first order is O0. The header's quantity is set by hand, because several
    // tests run a single step without deriving the order first.
    static COrder& Add(const std::string& customer, float quantity = 0)
    {
        COrder* order = orders().AddOrder();
        order->plan.index = orders().GetSize() - 1;
        order->EditText(ORDER_CODE) = "O" + std::to_string(order->plan.index);
        order->customer.location.code = customer;
        order->wareHouse.Edit().location.code = "W1";
        auto* line = new COrderLine;
        line->productName = "P";
        line->productCode = "P";
        line->quantity = quantity;
        order->lines.Add(line);
        order->lines.header.totalQuantity = quantity;
        return *order;
    }
    // An order whose customer and service point are the given planning nodes.
    static COrder& AddAt(int kind, int customerNode, int serviceNode)
    {
        // Customer codes are numbered by position, so orders relate only through their nodes.
        COrder& order = Add("C" + std::to_string(orders().GetSize()));
        order.plan.kind = kind;
        order.customer.location.nodeIndex = customerNode;
        order.wareHouse.Edit().location.nodeIndex = serviceNode;
        return order;
    }
    // 0 means no return; any other value is the position, counted from 1, of the order that gives
    // the pair or chain its number.
    static int Mark(int i) { return orders()[i]->lines.header.hasReturnOrder; }
    // An order of the kind with lineCount lines at nodes 1, 2, ...
    static COrder& AddLined(int kind, int lineCount)
    {
        COrder& order = Add("C");
        order.plan.kind = kind;
        // Add has already made the first line, so the loop starts at 1: three lines end up at
        // nodes 1, 2 and 3.
        order.lines[0]->customer.location.nodeIndex = 1;
        for (int l = 1; l < lineCount; ++l) {
            auto* line = new COrderLine;
            line->customer.location.nodeIndex = 1 + l;
            order.lines.Add(line);
        }
        return order;
    }
};

// Reverses the lines of every order it is asked about.
class CReversingLines : public COrderLineOrdering
{
  public:
    // For three nodes it answers 2, 1, 0. A result that always differs from the current order
    // makes the caller really move the lines.
    std::vector<int> OrderLines(int order, int, std::span<const int> nodes) const override
    {
        asked.push_back(order);
        std::vector<int> positions;
        for (int i = static_cast<int>(nodes.size()) - 1; i >= 0; --i)
            positions.push_back(i);
        return positions;
    }
    mutable std::vector<int> asked;
};

// Counts the line routes measured, by order index.
class CCountingMeasurement : public CLineRouteMeasurement
{
  public:
    void Measure(int order, const COrderLines&, TLineRouteFigures&) const override
    {
        // Only notes the order and leaves the figures untouched; the list is mutable because the
        // interface method is const.
        measured.push_back(order);
    }
    mutable std::vector<int> measured;
};

TEST_F(OrdersDerivedDataTest, HeavyLocationsAddUpTheCustomersQuantity)
{
    struct Case
    {
        float first;
        float second;
        int expected;
    };
    // The quantities add up per customer: 15000 + 9000 = 24000 is heavy, 23999 isn't.
    for (const Case& c : {Case{15000.0f, 9000.0f, 1}, Case{15000.0f, 8999.0f, 0}}) {
        SCOPED_TRACE(c.second);
        orders().RemoveAllOrders();
        Add("SAME", c.first);
        Add("SAME", c.second);
        Add("OTHER", 30000.0f);
        orders().CalculateFields(trv::OleDate(), false, false);
        // Both of the customer's orders get the mark, although neither reaches the limit alone.
        EXPECT_EQ(orders()[0]->plan.heavyLocationMark, c.expected);
        EXPECT_EQ(orders()[1]->plan.heavyLocationMark, c.expected);
        EXPECT_EQ(orders()[2]->plan.heavyLocationMark, 1);
        EXPECT_FLOAT_EQ(orders().totalQuantity, c.first + c.second + 30000.0f);
    }
}

TEST_F(OrdersDerivedDataTest, ClosingHoursGroupLoadingWindowsThatEndNearTogether)
{
    UserParameters().ApuraHorarioFactoriaHastaElFinal = 1;
    struct Window
    {
        int start;
        int end; // start == end: no window at all
        const char* groupingIndex;
    };
    struct Case
    {
        const char* name;
        std::vector<Window> windows;
        std::vector<int> groups;
    };
    // Ends at 600 and 700 share a group, while 1300, 600 minutes later, starts another. An order
    // without a window counts as ending at 14400, which lies 15840 after -1440 and still joins,
    // but 15845 after -1445 and doesn't. Numbers run on from index A to B, and the later A order
    // goes back to group 1.
    const std::vector<Case> cases = {
        {"ends 600, 700, 1300", {{120, 600, "G"}, {220, 700, "G"}, {820, 1300, "G"}}, {1, 1, 2}},
        // No window: end 14400 (slot 7880), duration 15840, 15845 minutes after the first.
        {"empty table after 15845", {{-1545, -1445, "G"}, {0, 0, "G"}}, {1, 2}},
        {"empty table after 15840", {{-1540, -1440, "G"}, {0, 0, "G"}}, {1, 1}},
        {"numbers go on across indexes", {{0, 600, "A"}, {0, 600, "B"}, {0, 600, "A"}}, {1, 2, 1}},
        {"ends beyond the slots",
         {{-40000, -30000, "G"}, {-30000, -26000, "G"}, {0, 30000, "G"}},
         {1, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orders().RemoveAllOrders();
        for (const Window& w : c.windows) {
            COrder& order = Add("C");
            order.EditText(GROUPING_INDEX) = w.groupingIndex;
            if (w.start != w.end)
                order.wareHouse.Edit().location.openingHours.InsertWindow(w.start, w.end);
        }
        EXPECT_TRUE(orders().GroupByClosingHours());
        for (size_t i = 0; i < c.groups.size(); ++i)
            EXPECT_EQ(orders()[static_cast<int>(i)]->plan.grouping, c.groups[i]) << i;
        // The result tells whether a group changed, so a second run on the same orders returns
        // false.
        EXPECT_FALSE(orders().GroupByClosingHours());
    }
    // With SchedulingTime on, the step does nothing, which the value 7 left in place shows.
    UserParameters().SchedulingTime = 1;
    orders()[0]->plan.grouping = 7;
    EXPECT_FALSE(orders().GroupByClosingHours());
    EXPECT_EQ(orders()[0]->plan.grouping, 7);
}

TEST_F(OrdersDerivedDataTest, ZoneGroupTotalsSumTheLinesByGroupAndZone)
{
    UserParameters().ApuraHorarioFactoriaHastaElFinal = 1;
    for (const auto& [zone, zone2, quantity] :
         {std::tuple{"Z1", "Z2", 10.0f}, std::tuple{"Z1", "", 5.0f},
          std::tuple{"Z2", "Z9", 7.0f}}) {
        COrder& order = Add("C", quantity);
        // With the header at zero, correct totals can come only from the lines' quantities.
        order.lines.header.totalQuantity = 0; // recomputed from the lines
        order.EditText(ZONA_COMPATIBILIDAD) = zone;
        order.EditText(ZONA2) = zone2;
        order.plan.grouping = 1;
    }
    orders().SumQuantitiesByZoneGroup();
    // Zone Z1 gathers 10 + 5 = 15. The first order's second zone is Z2, whose total is the 7 of
    // the third order.
    EXPECT_FLOAT_EQ(orders()[0]->plan.zoneGroupingQuantity, 15.0f);
    EXPECT_FLOAT_EQ(orders()[0]->plan.secondZoneGroupingQuantity, 7.0f);
    EXPECT_FLOAT_EQ(orders()[2]->plan.zoneGroupingQuantity, 7.0f);
    // No order has zone "Z9" in group 1: the second total stays as it was.
    EXPECT_FLOAT_EQ(orders()[2]->plan.secondZoneGroupingQuantity, 0.0f);
    EXPECT_FLOAT_EQ(orders()[1]->lines.header.totalQuantity, 5.0f);
}

// Nodes equal: 0 km; any other two: 100 km.
float SamePlace(int a, int b)
{
    return a == b ? 0.0f : 100.0f;
}

TEST_F(OrdersDerivedDataTest, ReturnsPairAndChainOrdersAtTheSamePlaces)
{
    UserParameters().LoadingProblem = 2;
    CFunctionDistances distances(SamePlace);
    ModelContext().distances = &distances;
    CFakeListEngine engine;
    ModelContext().orderListEngine = &engine;

    // A delivery and a collection between the same two places pair up.
    AddAt(ORDER_DELIVERY, 1, 2);
    AddAt(ORDER_COLLECTION, 1, 2);
    AddAt(ORDER_DELIVERY, 5, 6);
    orders().MarkReturns();
    // Both orders of the pair carry the first one's position counted from 1. The third order is
    // 100 km from everything and stays at 0.
    EXPECT_EQ(Mark(0), 1);
    EXPECT_EQ(Mark(1), 1);
    EXPECT_EQ(Mark(2), 0);

    // n delivers, i collects at n's customer, j delivers to n's service point from i's.
    orders().RemoveAllOrders();
    AddAt(ORDER_DELIVERY, 1, 2);
    AddAt(ORDER_COLLECTION, 1, 3);
    AddAt(ORDER_DELIVERY, 2, 3);
    AddAt(ORDER_DELIVERY, 8, 9);
    // The first order's customer is node 1, like the collection's. The collection's service point
    // 3 is also the third order's, and that order's customer 2 is the first one's service point,
    // which closes the chain. The fourth order, at 8 and 9, fits nowhere.
    orders().FindReturnChain(0);
    EXPECT_EQ(Mark(0), 1);
    EXPECT_EQ(Mark(1), 1);
    EXPECT_EQ(Mark(2), 1);
    EXPECT_EQ(Mark(3), 0);

    // Without the return setting nothing is marked; round trips never are.
    for (const bool returns : {false, true}) {
        orders().RemoveAllOrders();
        engine.returns = returns;
        // In the second pass the setting is on, so the zero marks come from the round trip alone:
        // the collection has no other order to pair with.
        AddAt(ORDER_DELIVERY, 1, 2).plan.roundTrip = 1;
        AddAt(ORDER_COLLECTION, 1, 2);
        orders().MarkReturns();
        EXPECT_EQ(Mark(0), 0);
        EXPECT_EQ(Mark(1), 0);
    }
}

TEST_F(OrdersDerivedDataTest, ALongChainOfCloserPartnersIsWalkedToItsEnd)
{
    UserParameters().LoadingProblem = 2;
    // This many orders give a walk of 9,999 links, one after the other.
    constexpr int kCount = 10000;
    // Order k: customer node 2k, service point 2k + 1. Its only close partner is k + 1, each
    // a little closer than the one before.
    CFunctionDistances distances([](int from, int to) {
        const int k = from / 2;
        const int l = to / 2;
        // An order's own leg of 1000 km allows partners up to 5% of it, 50 km, so the roughly 10
        // km to the next order passes.
        if (k == l)
            return 1000.0f;
        if (l != k + 1)
            return 1.0e6f;
        // The customer leg shrinks from 10 km by 0.0009 per order and the other leg is 0, so each
        // sum is smaller than the last. At the final link, k = 9998, about 1 km is left, still
        // above zero.
        return from % 2 == 0 ? 10.0f - 0.0009f * static_cast<float>(k) : 0.0f;
    });
    ModelContext().distances = &distances;
    for (int k = 0; k < kCount; ++k)
        AddAt(ORDER_DELIVERY, 2 * k, 2 * k + 1);
    std::vector<char> visited(kCount, 0);
    const double best = orders().FindReturnPartner(std::numeric_limits<double>::max(), 0, visited);
    // The first step's sum, 10 km, is returned, although later steps find smaller ones.
    EXPECT_FLOAT_EQ(static_cast<float>(best), 10.0f);
    // Only the last two orders of the walk are paired, under the number of the one before last;
    // order 0, where the search began, stays unmarked.
    EXPECT_EQ(Mark(kCount - 2), kCount - 1);
    EXPECT_EQ(Mark(kCount - 1), kCount - 1);
    EXPECT_EQ(Mark(0), 0);
}

// The return marking as a plain scan of every order against every other, to compare the
// indexed search with.
struct TReferenceOrder
{
    int customer = -1;
    int service = -1;
    // Unset until the test fills it: round trips, deactivated orders, loose kinds and orders
    // without a customer node stay out of pairs and chains.
    bool eligible = false;
    // True for plain deliveries only; the other eligible kinds count as collections.
    bool delivers = false;
    int mark = 0;
};

// Keeps its own copy of the orders and marks, so it shares no state with the list it is compared
// with.
class CReferenceReturns
{
  public:
    CReferenceReturns(std::vector<TReferenceOrder> orders, std::function<float(int, int)> km)
        : o(std::move(orders)), m_km(std::move(km))
    {
    }

    // Pair and chain are searched for one order before moving to the next. The sequence matters,
    // because a marked order is no longer available to those after it.
    void MarkAll()
    {
        for (int n = 0; n < static_cast<int>(o.size()); ++n) {
            Partner(n);
            Chain(n);
        }
    }

    // Walks from the order to its closest partner, then to that one's closer partner, until no sum
    // gets smaller, and pairs the last two. If A to B sums to 0.8 km and B to C to 0.3 km, B and C
    // are marked and A stays free.
    void Partner(int order)
    {
        if (!Takes(order))
            return;
        std::vector<char> visited(o.size(), 0);
        double best = std::numeric_limits<double>::max();
        int n = order;
        int previous = -1;
        for (;;) {
            const int c = o[n].customer;
            const int w = o[n].service;
            const double g = m_km(w, c);
            int taken = -1;
            // Starting from the last sum means a next partner must be strictly closer, so the walk
            // can't go round in circles.
            double takenSum = best;
            for (int l = 0; l < static_cast<int>(o.size()); ++l) {
                if (l == n || visited[l] || !Takes(l))
                    continue;
                // An order of the opposite kind is compared customer to customer and service to
                // service; one of the same kind is compared crosswise, since one trip ends where
                // the other begins.
                const bool opposite = o[n].delivers != o[l].delivers;
                const double m = m_km(c, opposite ? o[l].customer : o[l].service);
                const double e = m_km(w, opposite ? o[l].service : o[l].customer);
                // A leg passes up to 0.5 km, or up to 5% of the order's own leg when that is more:
                // 100 km allows 5 km. Each leg is tested alone before the sum is compared, and on
                // equal sums the lower index wins.
                if ((m <= 0.5 || m <= 0.05 * g) && (e <= 0.5 || e <= 0.05 * g) &&
                    e + m < takenSum) {
                    takenSum = e + m;
                    taken = l;
                }
            }
            if (taken < 0)
                break;
            visited[n] = 1;
            previous = n;
            n = taken;
            best = takenSum;
        }
        // If no partner was found, previous is still -1 and nothing is marked.
        if (previous >= 0)
            o[previous].mark = o[n].mark = previous + 1;
    }

    // Looks for two more orders that close a loop with n, trying candidates by index and taking
    // the first that fits rather than the closest. The result therefore depends on the scanning
    // order, which an equivalent search must reproduce.
    void Chain(int n)
    {
        if (!Takes(n))
            return;
        // Chains accept only the fixed 0.5 km, with no share of the leg length, and the direction
        // from a to b counts.
        auto close = [&](int a, int b) { return m_km(a, b) <= 0.5; };
        auto C = [&](int x) { return o[x].customer; };
        auto W = [&](int x) { return o[x].service; };
        // Gives the first free order other than n and i that passes the test, or -1. The second
        // argument of the test says whether that order delivers.
        auto third = [&](int i, auto test) {
            for (int j = 0; j < static_cast<int>(o.size()); ++j)
                if (j != n && j != i && Takes(j) && test(j, o[j].delivers))
                    return j;
            return -1;
        };
        for (int i = 0; i < static_cast<int>(o.size()); ++i) {
            if (i == n || !Takes(i))
                continue;
            int j = -1;
            // If n collects and i delivers, neither branch applies and j stays -1, so a chain of
            // mixed kinds is found only from its delivery.
            if (o[n].delivers && !o[i].delivers) {
                // Here n and i meet at their customers, and j must link n's service point with
                // i's.
                if (close(C(n), C(i)))
                    j = third(i, [&](int x, bool d) {
                        return d ? close(C(x), W(n)) && close(W(i), W(x))
                                 : close(W(x), C(n)) && close(W(i), C(x));
                    });
                // The join at the service points is tried only when the one at the customers gave
                // no third order; swapping the two could mark another j.
                if (j < 0 && close(W(n), W(i)))
                    j = third(i, [&](int x, bool d) {
                        return d ? close(C(n), W(x)) && close(C(x), C(i))
                                 : close(C(n), C(x)) && close(W(x), C(i));
                    });
            } else if (o[n].delivers == o[i].delivers) {
                // For two orders of the same kind, one's customer must be near the other's service
                // point, first in one direction and then in the other.
                if (close(C(n), W(i)))
                    j = third(i, [&](int x, bool d) {
                        return d ? close(C(x), W(n)) && close(C(i), W(x))
                                 : close(W(x), W(n)) && close(C(i), C(x));
                    });
                if (j < 0 && close(W(n), C(i)))
                    j = third(i, [&](int x, bool d) {
                        return d ? close(C(n), W(x)) && close(C(x), W(i))
                                 : close(C(n), C(x)) && close(W(x), W(i));
                    });
            }
            if (j >= 0) {
                // All three get n's number, and the return limits each call to one chain.
                o[n].mark = o[i].mark = o[j].mark = n + 1;
                return;
            }
        }
    }

    std::vector<TReferenceOrder> o;

  private:
    // A marked order is never taken again, so it belongs to at most one pair or chain.
    bool Takes(int i) const { return o[i].eligible && o[i].mark == 0; }
    std::function<float(int, int)> m_km;
};

TEST_F(OrdersDerivedDataTest, IndexedReturnSearchMarksWhatAFullScanMarks)
{
    UserParameters().LoadingProblem = 2;
    CFakeListEngine engine;
    ModelContext().orderListEngine = &engine;
    // The kinds are drawn evenly, so two draws in five are plain deliveries; one in five is a
    // loose delivery, which must stay unmarked.
    const int kinds[] = {ORDER_DELIVERY, ORDER_DELIVERY, ORDER_COLLECTION,
                         ORDER_COLLECTION_EXCLUSIVE, ORDER_DELIVERY_LOOSE};
    int pairs = 0;
    int chains = 0;
    // Per seed: node count, order count, spread. Few nodes crowd many orders at near places; more
    // nodes spread them so that long legs widen the partner threshold.
    const struct
    {
        unsigned seed;
        int nodes;
        int orders;
        int spread; // tenths of a km the near places spread over
    } fixtures[] = {{1, 6, 60, 16},  {2, 12, 120, 16}, {3, 30, 150, 16}, {4, 60, 200, 16},
                    {5, 8, 200, 16}, {6, 40, 300, 40}, {7, 80, 300, 60}, {8, 20, 300, 30}};
    for (const auto& fixture : fixtures) {
        // A fixed seed gives the same numbers on every run, so a difference can be reproduced from
        // the seed in the message.
        std::minstd_rand random(fixture.seed);
        // Places within a km or two of each other, some far; one way often longer than the
        // other, so closeness depends on the direction, and some pairs have no road at all.
        std::vector<float> km(static_cast<size_t>(fixture.nodes * fixture.nodes));
        std::vector<float> place(static_cast<size_t>(fixture.nodes));
        // About one place in eight lies between 5 and 44.9 km. The others lie within the spread:
        // 16 gives 0 to 1.5 km, on both sides of the 0.5 km limit.
        for (float& p : place)
            p = static_cast<float>(random() % 8 == 0 ? 50 + random() % 400
                                                     : random() % fixture.spread) /
                10.0f;
        for (int a = 0; a < fixture.nodes; ++a)
            for (int b = 0; b < fixture.nodes; ++b) {
                // The extra 0.4 km is drawn for each direction separately, so a to b may be close
                // while b to a is not.
                const float detour = a != b && random() % 2 == 0 ? 0.4f : 0.0f;
                // About one entry in twenty has no road. The draw includes a == b, so even a
                // place's distance to itself can be huge.
                km[a * fixture.nodes + b] =
                    random() % 20 == 0 ? 1.0e7f : std::abs(place[a] - place[b]) + detour;
            }
        auto distance = [&km, size = fixture.nodes](int a, int b) { return km[a * size + b]; };
        CFunctionDistances distances(distance);
        ModelContext().distances = &distances;

        orders().RemoveAllOrders();
        std::vector<TReferenceOrder> reference;
        for (int k = 0; k < fixture.orders; ++k) {
            const int kind = kinds[random() % 5];
            // About one order in fifteen has no customer node, and the search must not use -1 as
            // an index into the distances.
            const int customer =
                random() % 15 == 0 ? -1 : static_cast<int>(random() % fixture.nodes);
            COrder& order = AddAt(kind, customer, static_cast<int>(random() % fixture.nodes));
            order.plan.roundTrip = random() % 20 == 0;
            order.plan.deactivated = random() % 20 == 0;
            // Eligibility is worked out here from the same fields the order has, and the scan then
            // relies on this flag alone.
            reference.push_back({customer, order.wareHouse.Edit().location.nodeIndex,
                                 !order.plan.roundTrip && !order.plan.deactivated &&
                                     customer >= 0 && !IsLooseKind(kind),
                                 kind == ORDER_DELIVERY});
        }
        // The whole pass, then the chain search alone from every order.
        CReferenceReturns scan(reference, distance);
        scan.MarkAll();
        orders().MarkReturns();
        for (int k = 0; k < fixture.orders; ++k)
            EXPECT_EQ(Mark(k), scan.o[k].mark) << "seed " << fixture.seed << " order " << k;
        // Starts again from the unmarked copy, while the loop below clears the program's marks, so
        // both chain searches begin equal.
        CReferenceReturns chainsOnly(reference, distance);
        for (COrder* order : orders())
            order->lines.header.hasReturnOrder = 0;
        // Both sides run through the orders in step, since each chain found limits what later
        // orders can use.
        for (int k = 0; k < fixture.orders; ++k) {
            chainsOnly.Chain(k);
            orders().FindReturnChain(k);
        }
        for (int k = 0; k < fixture.orders; ++k) {
            EXPECT_EQ(Mark(k), chainsOnly.o[k].mark) << "seed " << fixture.seed << " order " << k;
            // Counts the orders that carry number k + 1: two make a pair, three a chain.
            const auto marked = [&](const CReferenceReturns& r) {
                return std::count_if(r.o.begin(), r.o.end(),
                                     [&](const TReferenceOrder& x) { return x.mark == k + 1; });
            };
            pairs += marked(scan) == 2 ? 1 : 0;
            chains += marked(chainsOnly) == 3 ? 1 : 0;
        }
    }
    // The fixtures reach both kinds of marking.
    EXPECT_GT(pairs, 10);
    EXPECT_GT(chains, 10);
}

TEST_F(OrdersDerivedDataTest, PoolOrdersShareOneOnBoardRecord)
{
    CFakeListEngine engine;
    ModelContext().orderListEngine = &engine;
    COrder& loaded = Add("C", 100.0f);
    // This order is already loaded in pool 7 on trip 1; the next two share its vehicle and driver
    // but are on trip 2.
    loaded.plan.realTimeLoaded = 1;
    loaded.plan.realTimeLoadPool = 7;
    loaded.plan.assignedTrip = 1;
    for (COrder* order : {&loaded, &Add("C", 20.0f), &Add("C", 30.0f)}) {
        order->plan.assignedPairRow = 0;
        order->plan.assignedDriverRow = 0;
        order->lines[0]->volume = 5.0f;
        order->lines[0]->length = 2;
        // The header repeats the line's volume and length by hand, since no derivation runs before
        // the pools are built.
        order->lines.header.bulkVolume = 5.0f;
        order->lines.header.bulkLength = 2;
    }
    for (int i : {1, 2}) {
        orders()[i]->plan.assigned = 1;
        orders()[i]->plan.realTimeLoadPool = 0;
        orders()[i]->plan.assignedTrip = 2;
        orders()[i]->lines[0]->productName = "Q" + std::to_string(i);
    }
    COrder& elsewhere = Add("C", 1.0f);
    // Another vehicle row, and no pool expected for it.
    elsewhere.plan.assignedPairRow = 1;
    elsewhere.plan.assignedDriverRow = 0;
    elsewhere.plan.assignedTrip = 3;

    // The remaining lines are worked out first, and the pool step then runs on that state.
    orders().CalculaOrderLinesRestantesDespuesDeCargar();
    orders().CalculateOrderLinesRealTimeLoadPool();
    for (int i : {1, 2}) {
        // The two orders of trip 2 get one common pool number and lose their assignment.
        EXPECT_EQ(orders()[i]->plan.realTimeLoadPool, 1000000002) << i;
        EXPECT_EQ(orders()[i]->plan.assigned, 0) << i;
        EXPECT_EQ(orders()[i]->plan.assignedTrip, 0) << i;
    }
    // An order outside any pool ends with -1 and no on-board record.
    EXPECT_EQ(elsewhere.plan.realTimeLoadPool, -1);
    EXPECT_EQ(elsewhere.onBoardLines, nullptr);
    ASSERT_NE(orders()[1]->onBoardLines, nullptr);
    // Comparing the pointers shows one shared record rather than two equal ones; the loaded order
    // doesn't share it.
    EXPECT_EQ(orders()[1]->onBoardLines, orders()[2]->onBoardLines);
    EXPECT_NE(loaded.onBoardLines, orders()[1]->onBoardLines);
    const CTruckOrderLines& shared = *orders()[1]->onBoardLines;
    // The quantities of both orders are gathered, 20 + 30 = 50, without the loaded order's 100.
    EXPECT_FLOAT_EQ(shared.totalQuantity, 50.0f);
    // The joining order's line is on board beside the first one's, flagged as the newest, and
    // its volume and length are counted once.
    ASSERT_EQ(shared.GetSize(), 2);
    EXPECT_EQ(shared.lines[0]->productName, "Q1");
    EXPECT_EQ(shared.flags[0], 0);
    EXPECT_EQ(shared.lines[1]->productName, "Q2");
    EXPECT_EQ(shared.flags[1], 1);
    EXPECT_FLOAT_EQ(shared.totalVolume, 10.0f);
    EXPECT_FLOAT_EQ(shared.totalLength, 4.0f);
}

TEST_F(OrdersDerivedDataTest, FillingFromLinesTakesThoseWithAVolume)
{
    COrder& order = Add("C", 1.0f);
    // The line made by Add has no volume and must be skipped, so three lines give two entries.
    order.lines[0]->volume = 0;
    for (const float volume : {4.0f, 6.0f}) {
        auto* line = new COrderLine;
        line->volume = volume;
        line->compartmentPriority = 3;
        order.lines.Add(line);
    }
    order.lines.header.bulkVolume = 10.0f;
    order.lines.header.maySplit = 1;
    CTruckOrderLines record;
    record.FillFromOrderLines(order.lines);
    ASSERT_EQ(record.GetSize(), 2);
    // Entries keep the order of the lines here, 4 before 6, whereas PlaceLineInTanks puts the
    // larger volume first.
    EXPECT_FLOAT_EQ(record.volumes[1], 6.0f);
    EXPECT_EQ(record.compartmentPriorities[0], 3);
    EXPECT_EQ(record.flags[0], 1);
    EXPECT_EQ(record.bytes.GetSize(), 2);
    EXPECT_FLOAT_EQ(record.totalVolume, 10.0f);
    EXPECT_EQ(record.maySplit, 1);
}

TEST_F(OrdersDerivedDataTest, RelatedOrdersMergeWhenTheyGatherEnough)
{
    UserParameters().LoadingProblem = 2;
    struct Case
    {
        float minimumToGroup;
        int expectedCount;
    };
    // The orders with code R hold 10 + 20 + 30 = 60. A minimum of 100 isn't reached and all four
    // orders stay; a minimum of 0 joins the three and leaves two.
    for (const Case& c : {Case{100.0f, 4}, Case{0.0f, 2}}) {
        SCOPED_TRACE(c.minimumToGroup);
        orders().RemoveAllOrders();
        for (const float quantity : {10.0f, 5.0f, 20.0f, 30.0f}) {
            COrder& order = Add("SAME", quantity);
            order.EditText(RELATION_CODE) = quantity == 5.0f ? "" : "R";
        }
        // Every order of the code tries to gather in turn.
        for (COrder* order : orders())
            order->lines.header.minimumQuantityToGroup = c.minimumToGroup;
        orders().MergeRelatedOrders();
        ASSERT_EQ(orders().GetSize(), c.expectedCount);
        // After a merge removes orders, the indexes must match the positions again, or later
        // lookups by index would hit the wrong order.
        for (int i = 0; i < orders().GetSize(); ++i)
            EXPECT_EQ(orders()[i]->plan.index, i);
        if (c.expectedCount == 4) {
            EXPECT_EQ(orders()[0]->lines[0]->typeGroup, "O0");
        } else {
            // The first order of the group takes in the other two with their lines. O1, which
            // doesn't have the code, moves up behind it unchanged.
            EXPECT_FLOAT_EQ(orders()[0]->lines.header.totalQuantity, 60.0f);
            EXPECT_EQ(orders()[0]->lines.GetSize(), 3);
            EXPECT_EQ(orders()[1]->Text(ORDER_CODE), "O1");
        }
    }
}

TEST_F(OrdersDerivedDataTest, TheProductListKeepsANamesFirstCodeAndInfo)
{
    COrder& order = Add("C");
    order.lines[0]->productName = "GAS";
    order.lines[0]->productCode = "G1";
    order.lines[0]->productInfo = "first";
    // The repeated GAS must keep code G1 and the first info. Names match with exact case, so gas
    // becomes a second product.
    for (const char* name : {"GAS", "gas"}) {
        auto* line = new COrderLine;
        line->productName = name;
        line->productCode = std::string(name) + "-later";
        line->productInfo = "later";
        order.lines.Add(line);
    }
    orders().BuildProductList();
    const CProducts& products = ModelContext().products;
    ASSERT_EQ(products.GetSize(), 2);
    EXPECT_EQ(products[0]->code, "G1");
    EXPECT_EQ(products[0]->info, "first");
    // Every line is given its product's position, including lines whose own code or info was not
    // the one kept.
    EXPECT_EQ(order.lines[1]->productIndex, 0);
    EXPECT_EQ(order.lines[2]->productIndex, 1);
}

TEST_F(OrdersDerivedDataTest, ZoneIncompatibilitiesMarkBothWaysAtTheSameWarehouse)
{
    CModelContext& context = ModelContext();
    // The orders name their warehouse by code, so both warehouses must exist before the fields are
    // calculated.
    for (const char* code : {"W1", "W2"}) {
        CWareHouse* wareHouse = context.wareHouses.AddWareHouse();
        wareHouse->location.code = code;
    }
    Add("IN_ZONE").EditText(ZONA_COMPATIBILIDAD) = "NORTH";
    Add("REFUSES").rare.Edit().incompatibleZones.Add("NORTH");
    COrder& farAway = Add("FAR");
    farAway.rare.Edit().incompatibleZones.Add("NORTH");
    // This order refuses the same zone but loads at W2, so it never meets the NORTH order from W1.
    farAway.wareHouse.Edit().location.code = "W2";
    orders().CalculateFields(trv::OleDate(), false, false);

    const CNoCombinable& rules = context.noCombinable;
    ASSERT_EQ(rules.GetMatrixCount(), 2);
    // Customer indexes are given out by CalculateFields, so they can be read only after it.
    const int zone = orders()[0]->customer.location.codeIndex;
    const int refuses = orders()[1]->customer.location.codeIndex;
    const int far = orders()[2]->customer.location.codeIndex;
    // Only one order refuses the zone, yet the pair is barred whichever customer is asked about
    // first.
    EXPECT_TRUE(rules.IsNonCombinable(0, 0, zone, refuses));
    EXPECT_TRUE(rules.IsNonCombinable(0, 0, refuses, zone));
    EXPECT_FALSE(rules.IsNonCombinable(0, 1, zone, far));
    EXPECT_FALSE(rules.IsNonCombinable(0, 0, zone, far));
    EXPECT_FALSE(rules.IsUnchanged());

    // A new customer resizes the matrices.
    Add("NEW");
    orders().CalculateFields(trv::OleDate(), false, false);
    // The matrices must cover each customer code, or the new customer's index would fall outside
    // them.
    EXPECT_EQ(rules.GetCustomerCount(), context.customerCodes.GetSize());
    EXPECT_GE(context.customerCodes.Find("NEW"), 0);
}

TEST_F(OrdersDerivedDataTest, ARunningEnginePausesOnceAndIsReleased)
{
    Add("C", 1.0f);
    CPauseEngine engine;
    // The current engine is a global pointer to a local object, so it is cleared again before the
    // test ends.
    trv::SetCurrentStepEngine(&engine);
    orders().CalculateFields(trv::OleDate(), false, false);
    trv::SetCurrentStepEngine(nullptr);
    // One pause covers the whole calculation, and it is released exactly once.
    EXPECT_EQ(engine.taken, 1);
    EXPECT_EQ(engine.released, 1);
}

TEST_F(OrdersDerivedDataTest, SortingLinesFollowsTheSortingSetting)
{
    UserParameters().CustomerInOrderLines = 1;
    struct Case
    {
        int kind;
        int lines;
        int autoSort;
        bool sorted;
    };
    // Deliveries, loose ones included, are sorted without the flag, a collection only with it. An
    // order of one line has nothing to arrange and is never passed to the ordering.
    const std::vector<Case> cases = {
        {ORDER_DELIVERY, 2, 0, true},    {ORDER_DELIVERY_LOOSE, 3, 0, true},
        {ORDER_COLLECTION, 2, 0, false}, {ORDER_COLLECTION, 2, 1, true},
        {ORDER_DELIVERY, 1, 0, false},
    };
    UserParameters().SortingOrderLines = 2;
    CReversingLines ordering;
    ModelContext().lineOrdering = &ordering;
    for (const Case& c : cases)
        AddLined(c.kind, c.lines).plan.sortDestinations = c.autoSort;
    orders().SortOrderLines();
    // Orders are added in the order of the cases, so a case's position is its order's index; 0, 1
    // and 3 are expected.
    std::vector<int> expected;
    for (size_t i = 0; i < cases.size(); ++i)
        if (cases[i].sorted)
            expected.push_back(static_cast<int>(i));
    EXPECT_EQ(ordering.asked, expected);
}

// Each line order derives the order again; measuring each time made the step measure every
// sorted order three times.
TEST_F(OrdersDerivedDataTest, SortingLinesMeasuresEachSortedOrderOnce)
{
    UserParameters().CustomerInOrderLines = 1;
    UserParameters().SortingOrderLines = 1;
    CReversingLines ordering;
    CCountingMeasurement measurement;
    ModelContext().lineOrdering = &ordering;
    ModelContext().lineRouteMeasurement = &measurement;
    // The middle order has a single line, so it is neither sorted nor measured, which leaves
    // orders 0 and 2.
    for (const int lines : {3, 1, 2})
        AddLined(ORDER_DELIVERY, lines);
    orders().SortOrderLines();
    EXPECT_EQ(measurement.measured, (std::vector<int>{0, 2}));
    // Before a pass that measures every order, the sorting measures none.
    measurement.measured.clear();
    {
        // Measuring is held back for as long as this object lives; the inner braces end that
        // before the checks below.
        const CLineRoutesUnmeasured unmeasured;
        orders().SortOrderLines();
    }
    EXPECT_TRUE(measurement.measured.empty());
    // With the object gone, deriving an order measures it again, so the hold leaves nothing
    // switched off.
    orders()[0]->CalculateFields(trv::OleDate(), true, false, false, nullptr);
    EXPECT_EQ(measurement.measured, (std::vector<int>{0}));
}

} // namespace
