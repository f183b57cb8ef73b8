// An order's derivation, its relation chain, the checks between two orders and the order of its
// lines.

#include "CleanModelTest.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/VariableBuilders.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Distances by (from, to) node.
class CFakeDistances : public CModelDistances
{
  public:
    bool MatricesExist() const override { return true; }
    bool GetKmAndMinutes(int from, int to, float& km, int& minutes) const override
    {
        // The key is directed: with only (1, 2) stored, asking for (2, 1) misses. On a miss km and
        // minutes are left untouched, so a caller has to go by the return value.
        const auto found = cells.find({from, to});
        if (found == cells.end())
            return false;
        km = found->second.first;
        minutes = found->second.second;
        return true;
    }
    int FindSpeedLevel(int) const override { return -1; }

    // Km comes first in the value and minutes second. Tests fill the map directly, one entry per
    // direction they need.
    std::map<std::pair<int, int>, std::pair<float, int>> cells;
};

// Records the searches asked for and answers with the lines reversed.
class CRecordingOrdering : public COrderLineOrdering
{
  public:
    // The answer holds positions within customerNodes, not node numbers: for nodes {4, 5} it is
    // {1, 0}.
    std::vector<int> OrderLines(int, int loadingNode,
                                std::span<const int> customerNodes) const override
    {
        // The span only views the caller's memory, so the nodes are copied to stay readable after
        // the call has returned.
        calls.emplace_back(loadingNode,
                           std::vector<int>(customerNodes.begin(), customerNodes.end()));
        std::vector<int> reversed;
        // The size is cast to a signed int so that the countdown can reach -1 and stop. An empty
        // input starts at -1 and gives an empty order.
        for (int i = static_cast<int>(customerNodes.size()) - 1; i >= 0; --i)
            reversed.push_back(i);
        return reversed;
    }
    // Mutable because OrderLines is const in the interface yet has to log its calls.
    mutable std::vector<std::pair<int, std::vector<int>>> calls;
};

// Day offsets in these tests count from this date: 5 June is 2, 8 June is 5 and 10 June is 7.
const trv::OleDate kMonday{2024, 6, 3};

// Fixture whose orders live in the shared model context, where the derivation finds the other
// orders, the distances and the clock. The helpers build an order and its lines, and read the line
// order back as product codes.
class OrderDerivationTest : public CleanModelTest
{
  protected:
    COrder& Add(const char* code)
    {
        COrders& orders = ModelContext().orders;
        COrder* order = orders.AddOrder();
        // The index has to equal the order's position in the list, because relation chains refer
        // to orders by that number. It is taken after AddOrder, when the new order is the last
        // one.
        order->plan.index = orders.GetSize() - 1;
        order->EditText(ORDER_CODE) = code;
        // A warehouse copy without a code is reset by its derivation.
        order->wareHouse.Edit().location.code = "W1";
        return *order;
    }
    // The order's list takes over the new line. The returned pointer is for setting further
    // fields, such as a time window or a node, in the same statement.
    static COrderLine* AddLine(COrder& order, const char* customer, const char* product)
    {
        auto* line = new COrderLine;
        line->customer.location.code = customer;
        line->productCode = product;
        order.lines.Add(line);
        return line;
    }
    // Copies the codes in list order, so a test can compare the whole sequence at once.
    static std::vector<std::string> Products(const COrder& order)
    {
        std::vector<std::string> products;
        for (const COrderLine* line : order.lines)
            products.push_back(line->productCode);
        return products;
    }
};

// Table of independent cases: prepare sets up the order and the parameters, CalculateFields
// derives, and check looks at the result.
TEST_F(OrderDerivationTest, DerivedFields)
{
    // Declared outside the loop because a case captures it by reference and the context then keeps
    // a plain pointer to it.
    CFakeDistances distances;
    distances.cells[{1, 2}] = {12.5f, 20};
    struct Case
    {
        const char* what;
        std::function<void(COrder&, CUserParameters&)> prepare;
        std::function<void(const COrder&)> check;
        // Monday unless a case gives a fourth value, which moves day 0 of its offsets.
        trv::OleDate planningDate = kMonday;
    };
    const Case cases[] = {
        {"TO_DAY before FROM_DAY",
         [](COrder& o, CUserParameters&) {
             // The last day lies before the first and is raised to it. Both then stand at 5 June,
             // two days after the planning Monday.
             o.plan.fromDay = trv::OleDate(2024, 6, 5);
             o.plan.toDay = trv::OleDate(2024, 6, 4);
         },
         [](const COrder& o) {
             EXPECT_EQ(o.plan.toDay, o.plan.fromDay);
             EXPECT_EQ(o.customer.location.openingHours.firstDay, 2);
             EXPECT_EQ(o.customer.location.openingHours.lastDay, 2);
         }},
        {"Monday only: Saturday forward 2, Sunday back 6",
         [](COrder& o, CUserParameters& p) {
             p.ControlDiasApertura = 1;
             p.RespectPreFixedServiceDate = 0;
             // Saturday 8 June is offset 5 and moves forward 2 days to Monday 10 June, offset 7.
             // Sunday 9 June is offset 6 and moves back 6 days to Monday 3 June, offset 0. The
             // first day may therefore end up after the last.
             o.customer.location.openingHours.weekDayMask = 1;
             o.plan.fromDay = trv::OleDate(2024, 6, 8);
             o.plan.toDay = trv::OleDate(2024, 6, 9);
         },
         [](const COrder& o) {
             EXPECT_EQ(o.customer.location.openingHours.firstDay, 7);
             EXPECT_EQ(o.customer.location.openingHours.lastDay, 0);
         }},
        {"the last day never goes below 0",
         [](COrder& o, CUserParameters& p) {
             p.ControlDiasApertura = 1;
             p.RespectPreFixedServiceDate = 0;
             o.customer.location.openingHours.weekDayMask = 1;
             // Planning starts on Wednesday 5 June, so Sunday is offset 4. Going back 6 days to
             // Monday would give -2, which is cut to 0.
             o.plan.toDay = trv::OleDate(2024, 6, 9);
         },
         [](const COrder& o) { EXPECT_EQ(o.customer.location.openingHours.lastDay, 0); },
         trv::OleDate(2024, 6, 5)},
        {"without opening-day control the mask opens every day",
         [](COrder& o, CUserParameters&) { o.customer.location.openingHours.weekDayMask = 1; },
         [](const COrder& o) { EXPECT_EQ(o.customer.location.openingHours.weekDayMask, 0); }},
        {"a prefixed day pins both days",
         [](COrder& o, CUserParameters& p) {
             p.RespectPreFixedServiceDate = 1;
             o.plan.fromDay = kMonday;
             o.plan.toDay = trv::OleDate(2024, 6, 10);
             // 6 June lies 3 days after the planning day, and that offset replaces the wider range
             // of 0 to 7 on both ends.
             o.plan.prefixedDay = trv::OleDate(2024, 6, 6);
         },
         [](const COrder& o) {
             EXPECT_EQ(o.plan.prefixedDayOffset, 3);
             EXPECT_EQ(o.customer.location.openingHours.firstDay, 3);
             EXPECT_EQ(o.customer.location.openingHours.lastDay, 3);
         }},
        {"a four-character postcode in country 34",
         [](COrder& o, CUserParameters&) {
             // Four characters gain a leading zero, while the warehouse's five stay as they are.
             // The province equals the first two digits of the warehouse postcode, 28 from
             // "28001". CountryIDC is not set here, so the case rests on its value after the
             // reset.
             o.customer.location.postcode = "8020";
             o.wareHouse.Edit().location.postcode = "28001";
         },
         [](const COrder& o) {
             EXPECT_EQ(o.customer.location.postcode, "08020");
             EXPECT_EQ(o.wareHouse->location.postcode, "28001");
             EXPECT_EQ(o.warehouseProvince, 28);
         }},
        {"a four-character postcode elsewhere",
         [](COrder& o, CUserParameters& p) {
             p.CountryIDC = 33;
             o.customer.location.postcode = "8020";
         },
         [](const COrder& o) { EXPECT_EQ(o.customer.location.postcode, "8020"); }},
        {"black is no colour",
         [](COrder& o, CUserParameters&) { o.EditText(SERVICE_COLOR) = "RGB(0,0,0)"; },
         [](const COrder& o) {
             EXPECT_EQ(o.Text(SERVICE_COLOR), "");
             // -1 has to stand for no colour, since 0 is the value of black itself.
             EXPECT_EQ(o.plan.colour, -1);
         }},
        {"red", [](COrder& o, CUserParameters&) { o.EditText(SERVICE_COLOR) = "RGB(255,0,0)"; },
         [](const COrder& o) { EXPECT_EQ(o.plan.colour, 0x0000FF); }},
        {"no customer limit",
         [](COrder& o, CUserParameters&) {
             // Zero means no limit and becomes the largest 32-bit int, so a plain comparison with
             // the limit needs no special case for zero.
             o.plan.maximumCustomers = 0;
             o.plan.maximumSpecialCodes = 0;
         },
         [](const COrder& o) {
             EXPECT_EQ(o.plan.maximumCustomers, 2147483647);
             EXPECT_EQ(o.plan.maximumSpecialCodes, 2147483647);
         }},
        {"a collection without loading problems is a delivery",
         [](COrder& o, CUserParameters& p) {
             p.LoadingProblem = 0;
             p.DeliveryProblem = 1;
             o.plan.kind = ORDER_COLLECTION;
         },
         [](const COrder& o) { EXPECT_EQ(o.plan.kind, ORDER_DELIVERY); }},
        {"a collection stays one with both problems",
         [](COrder& o, CUserParameters& p) {
             p.LoadingProblem = 1;
             p.DeliveryProblem = 1;
             o.plan.kind = ORDER_COLLECTION;
         },
         [](const COrder& o) { EXPECT_EQ(o.plan.kind, ORDER_COLLECTION); }},
        {"teletransporting moves the delivery window by 1439",
         [](COrder& o, CUserParameters& p) {
             p.Teletransporting = 1;
             // 480 to 600 becomes 1919 to 2039: both ends move by the same amount, so the window
             // keeps its length of 120 minutes.
             o.customer.location.openingHours.InsertWindow(480, 600);
             o.wareHouse.Edit().location.openingHours.InsertWindow(500, 700);
         },
         [](const COrder& o) {
             EXPECT_EQ(o.customer.location.openingHours[0], CTimeWindow(480 + 1439, 600 + 1439));
         }},
        {"the loading window folds once",
         [](COrder& o, CUserParameters&) {
             o.plan.windowIsArrivalAndLeave = 1;
             o.wareHouse.Edit().location.openingHours.InsertWindow(480, 600);
             o.wareHouse.Edit().location.serviceMinutes = 15;
             AddLine(o, "C", "P")->minutesAtWarehouse = 30;
             // This is the first of two derivations, as the loop below runs another. The end moves
             // from 600 by the line's 30 minutes and the warehouse's 15 to 645, and the second
             // pass must leave it there.
             o.CalculateFields(kMonday, false, false, false, nullptr);
         },
         [](const COrder& o) {
             EXPECT_EQ(o.wareHouse->location.openingHours[0].end, 645);
             // This flag marks the window as already extended. The service minutes drop to 0
             // because they are now part of the window.
             EXPECT_EQ(o.plan.loadingWindowAdjusted, 1);
             EXPECT_EQ(o.wareHouse->location.serviceMinutes, 0);
         }},
        {"distance to the warehouse from the matrices",
         [&](COrder& o, CUserParameters& p) {
             ModelContext().distances = &distances;
             p.LoadingProblem = 2;
             // The pair is looked up from the warehouse's node 1 to the customer's node 2, the one
             // direction the fake holds.
             o.wareHouse.Edit().location.nodeIndex = 1;
             o.customer.location.nodeIndex = 2;
         },
         [](const COrder& o) {
             EXPECT_FLOAT_EQ(o.plan.kmToWarehouse, 12.5f);
             EXPECT_EQ(o.plan.minutesToWarehouse, 20);
         }},
        {"served in real time today",
         [&](COrder& o, CUserParameters&) {
             // 10:30 is minute 630 of the day, which becomes both ends of the assigned window. The
             // clock's date, the real-time date and the planning day agree, as the case is about
             // an order served today.
             ModelContext().clock = [] { return TClockReading{2024, 6, 3, 10, 30}; };
             ModelContext().realTimeDate = kMonday;
             o.plan.realTimeServed = 1;
         },
         [](const COrder& o) {
             EXPECT_EQ(o.plan.assigned, 1);
             EXPECT_EQ(o.customer.assignedWindow, CTimeWindow(630, 630));
             EXPECT_EQ(ModelContext().realTimeMark, 1);
         }},
    };
    for (const Case& c : cases) {
        // Both resets come before Add and prepare, which write to the context and the parameters;
        // resetting later would wipe the case's own setup.
        ResetUserParameters();
        ResetModelContext();
        COrder& order = Add("A7");
        c.prepare(order, UserParameters());
        order.CalculateFields(c.planningDate, false, false, false, nullptr);
        // Adds the case's name to each failure reported by its check, which would otherwise show
        // only a line shared with no description.
        SCOPED_TRACE(c.what);
        c.check(order);
    }
}

TEST_F(OrderDerivationTest, RequirementsFromOrderVariables)
{
    // The builders have to be installed before Init, which uses them to fill the catalogue that
    // order variables are looked up in.
    ResetTrevantorVariables();
    InstallVariableBuilders(TrevantorVariables());
    TrevantorVariables().Init();
    // The position of a definition is the slot it fills: the first definition writes requirement
    // 0, and so on. The last one names no variable.
    CListaCondicionantes& definitions = ModelContext().requirementDefinitions;
    for (const char* variable : {"ORDER_DEACTIVATED", "ORDER_BUDGET", "ORDER_PRIORITY", ""})
        definitions.NewElement()->orderVariable = variable;
    COrder& order = Add("A7");
    order.requirements.Init(4);
    order.requirements.SetValue(3, 9);
    // The three values show the conversion to whole numbers: a deactivation of 5 counts as the
    // flag 1, a budget of 2.6 rounds to 3, and the priority -4 keeps its sign.
    order.plan.deactivated = 5;
    order.plan.budget = 2.6f;
    order.plan.priority = -4;
    order.CalculateFields(kMonday, true, false, false, nullptr);
    EXPECT_EQ(order.requirements.GetInt(0), 1);
    EXPECT_EQ(order.requirements.GetInt(1), 3);
    EXPECT_EQ(order.requirements.GetInt(2), -4);
    EXPECT_EQ(order.requirements.GetInt(3), 9); // no variable: the slot stays
    // The catalogue is shared, so it is put back for the tests that follow.
    ResetTrevantorVariables();
}

TEST_F(OrderDerivationTest, RelationChainsFollowTheirPositions)
{
    // Orders 0, 1 and 2 get positions 3, 1 and 2, so the chain sorted by position reads 1, 2, 0.
    const int positions[] = {3, 1, 2};
    for (int i = 0; i < 3; ++i) {
        COrder& order = Add(("R" + std::to_string(i)).c_str());
        order.EditText(RELATION_CODE) = "group";
        order.plan.relationPosition = positions[i];
    }
    COrder& alone = Add("X");
    alone.plan.relationPosition = 7;
    ModelContext().orders[1]->plan.sameVehicleType = 3;
    // Runs after all orders are added and their positions set, because a chain holds the indexes
    // of other orders in the list.
    for (COrder* order : ModelContext().orders)
        order->CalculateIndexes();

    const COrders& orders = ModelContext().orders;
    const COrder& head = *orders[0];
    // The chain is kept by the group's first order in the list, not by the one at position 1. The
    // others point to it through relatedOrderIndex, and it points to itself. The assertion stops
    // the test before a shorter chain is indexed.
    ASSERT_EQ(head.relatedOrders.GetSize(), 3);
    EXPECT_EQ(head.relatedOrders[0], 1u);
    EXPECT_EQ(head.relatedOrders[1], 2u);
    EXPECT_EQ(head.relatedOrders[2], 0u);
    EXPECT_EQ(head.plan.relatedOrderIndex, 0);
    EXPECT_EQ(orders[2]->plan.relatedOrderIndex, 0);
    // One order of the group with a vehicle type relation is enough to raise this mark for the
    // whole list.
    EXPECT_EQ(orders.sameVehicleRelation, 1);
    // Without a relation code there is no chain: the index is -1 and the given position 7 falls
    // back to 1.
    EXPECT_EQ(alone.plan.relatedOrderIndex, -1);
    EXPECT_EQ(alone.plan.relationPosition, 1);
}

TEST_F(OrderDerivationTest, DaysAndWindowsBetweenOrders)
{
    COrder& mine = Add("A");
    COrder& other = Add("B");
    CTimeTable mineTable;
    CTimeTable otherTable;
    mine.customer.location.openingHours.lastDay = 2;
    other.customer.location.openingHours.firstDay = 3;
    // The check has a direction. It holds when the calling order's last day, 2, comes before the
    // argument's first day, 3, and not the other way round. The argument's timetable is passed
    // first, then the caller's own.
    EXPECT_TRUE(mine.DaysIncompatible(other, otherTable, mineTable));
    EXPECT_FALSE(other.DaysIncompatible(mine, mineTable, otherTable));

    // Both pinned to day 1: the hours decide.
    for (COrder* order : {&mine, &other}) {
        order->customer.location.openingHours.firstDay = 1;
        order->customer.location.openingHours.lastDay = 1;
    }
    for (CTimeTable* table : {&mineTable, &otherTable})
        table->firstDay = table->lastDay = 1;
    // On the same day the hours follow the same direction: mine closes at 600, before other opens
    // at 720.
    mine.customer.location.openingHours.InsertWindow(480, 600);
    other.customer.location.openingHours.InsertWindow(720, 840);
    EXPECT_TRUE(mine.DaysIncompatible(other, otherTable, mineTable));
    EXPECT_FALSE(other.DaysIncompatible(mine, mineTable, otherTable));
}

TEST_F(OrderDerivationTest, LinesByTimeKeysAndInversion)
{
    UserParameters().CustomerInOrderLines = 1;
    COrder& order = Add("A7");
    AddLine(order, "C1", "NONE");
    AddLine(order, "C2", "LATE")->customer.location.openingHours.InsertWindow(900, 1000);
    AddLine(order, "C3", "EARLY")->customer.location.openingHours.InsertWindow(480, 600);
    AddLine(order, "C4", "TIE")->customer.location.openingHours.InsertWindow(480, 700);
    // EARLY and TIE both open at 480, and EARLY, which closes sooner, goes first. NONE was added
    // first but has no window, so it goes to the end.
    order.SortLinesByTime();
    EXPECT_EQ(Products(order), (std::vector<std::string>{"EARLY", "TIE", "LATE", "NONE"}));

    CSmartStringArray keys;
    order.GetLineKeys(keys);
    ASSERT_EQ(keys.GetSize(), 4);
    // A key is the customer code, a middle dot in UTF-8 and the product code. The literal is split
    // because E and A are hex digits and would be read as part of the \xB7 escape.
    EXPECT_EQ(keys[0], "C3\xC2\xB7"
                       "EARLY");
    CSmartStringArray reordered;
    // The first key is in lower case and still has to match C1 and NONE.
    for (const char* key : {"c1\xC2\xB7none", "C2\xC2\xB7LATE",
                            "C3\xC2\xB7"
                            "EARLY",
                            "C4\xC2\xB7TIE"})
        reordered.Add(key);
    CSmartStringArray unknown = reordered;
    // Three of the four keys still match, yet one unknown key rejects the whole list and no line
    // moves.
    unknown[3] = "C9\xC2\xB7TIE";
    order.ReorderLinesByKeys(unknown);
    EXPECT_EQ(Products(order), (std::vector<std::string>{"EARLY", "TIE", "LATE", "NONE"}));
    order.ReorderLinesByKeys(reordered);
    EXPECT_EQ(Products(order), (std::vector<std::string>{"NONE", "LATE", "EARLY", "TIE"}));
    EXPECT_EQ(order.plan.linesOrderedBySortingEngine, 1);

    order.plan.invertCustomers = 1;
    // The flag is a request for one inversion: the call reverses the lines and clears it, so the
    // second call below leaves them alone.
    order.InvertLines();
    EXPECT_EQ(Products(order), (std::vector<std::string>{"TIE", "EARLY", "LATE", "NONE"}));
    EXPECT_EQ(order.plan.invertCustomers, 0);
    order.InvertLines();
    EXPECT_EQ(Products(order).front(), "TIE");

    // A list that is not a permutation changes nothing.
    order.ApplyLineOrder({0, 0, 1, 2});
    EXPECT_EQ(Products(order), (std::vector<std::string>{"TIE", "EARLY", "LATE", "NONE"}));
    EXPECT_EQ(order.lines.GetSize(), 4);
}

TEST_F(OrderDerivationTest, TheLineSearchRunsOncePerOrderWithLines)
{
    CRecordingOrdering ordering;
    ModelContext().lineOrdering = &ordering;
    UserParameters().CustomerInOrderLines = 1;
    UserParameters().LoadingProblem = 2;
    COrder& single = Add("ONE");
    AddLine(single, "C1", "P1");
    // A single line has nothing to reorder, so no search is asked for.
    single.ReordenaLineasPedidoConGenetico();
    EXPECT_TRUE(ordering.calls.empty());

    COrder& order = Add("TWO");
    order.wareHouse.Edit().location.nodeIndex = 9;
    AddLine(order, "C1", "P1")->customer.location.nodeIndex = 4;
    AddLine(order, "C2", "P2")->customer.location.nodeIndex = 5;
    order.ReordenaLineasPedidoConGenetico();
    // The repeated call must not search again. Since the fake reverses the lines, applying its
    // answer twice would also bring back P1, P2.
    order.ReordenaLineasPedidoConGenetico();
    ASSERT_EQ(ordering.calls.size(), 1u);
    EXPECT_EQ(ordering.calls[0].first, 9);
    // The nodes are passed in the line order before the search. The answer {1, 0} then puts P2
    // ahead of P1.
    EXPECT_EQ(ordering.calls[0].second, (std::vector<int>{4, 5}));
    EXPECT_EQ(Products(order), (std::vector<std::string>{"P2", "P1"}));
}

TEST_F(OrderDerivationTest, ALineOrderCostsTheKmFromTheLoadingNodeThroughTheLines)
{
    CFakeDistances distances;
    distances.cells[{9, 5}] = {10, 0};
    distances.cells[{5, 4}] = {2.5f, 0};
    distances.cells[{4, 6}] = {1, 0};
    // A source that answers for -1 must not bridge a line without a node.
    distances.cells[{-1, 4}] = {100, 0};
    distances.cells[{5, -1}] = {100, 0};
    ModelContext().distances = &distances;
    const struct
    {
        int loadingNode;
        std::vector<int> nodes;
        // The expected sum of km over consecutive pairs: 9 to 5 to 4 is 10 + 2.5, and going on to
        // 6 adds 1. With -1 between 5 and 4 only 9 to 5 and 4 to 6 count, 10 + 1 = 11. {4, 5}
        // costs 0 because only the direction 5 to 4 is held.
        double cost;
    } cases[] = {
        {9, {5, 4}, 12.5},
        {9, {5, 4, 6}, 13.5},
        // Without a loading node the constant carries the line-to-line km.
        {-1, {5, 4}, 2147483648.0 + 2.5},
        // A line without a node adds nothing and breaks the chain on both its sides.
        {9, {5, -1, 4, 6}, 11},
        {-1, {-1, 4, 6}, 2147483648.0 + 1},
        // A pair the matrices do not hold adds nothing.
        {9, {4, 5}, 0},
    };
    for (const auto& c : cases) {
        // The cost has to be a double: next to 2147483648 a float moves in steps of 256 and the
        // 2.5 km would be lost.
        EXPECT_DOUBLE_EQ(COrder::MeasureLineOrder(c.loadingNode, c.nodes), c.cost)
            << "from " << c.loadingNode << " through " << c.nodes.size() << " lines";
    }
    // The chain alone has no constant for a missing loading node: 2.5 + 1 = 3.5.
    EXPECT_DOUBLE_EQ(COrder::MeasureLineChain(-1, std::vector<int>{5, 4, 6}), 3.5);
}

TEST_F(OrderDerivationTest, MergingOrdersAndLines)
{
    COrder& order = Add("A");
    COrder& other = Add("B");
    AddLine(order, "C", "P1");
    AddLine(other, "C", "P2");
    AddLine(other, "C", "P3");
    // The header totals are set by hand, as the lines carry no quantities. The merge adds them up,
    // 2 + 5 = 7.
    order.lines.header.totalQuantity = 2;
    other.lines.header.totalQuantity = 5;
    // The window reaches beyond the allowed range on both sides and is cut to -1440 and 14400, one
    // day before and ten days after minute 0.
    order.wareHouse.Edit().location.openingHours.InsertWindow(-3000, 20000);
    other.customer.location.openingHours.InsertWindow(480, 600);
    // The receiving order sets no mask of its own, so the merged order takes over the other's 3.
    other.customer.location.openingHours.weekDayMask = 3;
    order.MergeOrder(other);
    EXPECT_EQ(Products(order), (std::vector<std::string>{"P1", "P2", "P3"}));
    // The lines are moved, not copied, so each belongs to one order afterwards.
    EXPECT_EQ(other.lines.GetSize(), 0);
    EXPECT_FLOAT_EQ(order.lines.header.totalQuantity, 7);
    EXPECT_EQ(order.wareHouse->location.openingHours[0], CTimeWindow(-1440, 14400));
    EXPECT_EQ(order.customer.location.openingHours.weekDayMask, 3);

    // The same product adds up, unless lines are never duplicated.
    COrderLine line;
    // AddLine set "P1" as a product code, and the new line gives it as a name; the two still meet.
    // The existing line had no quantity set, so the sum is 4 and the line count stays at 3.
    line.productName = "P1";
    line.quantity = 4;
    line.items = 2;
    line.customer.location.serviceMinutes = kUnsetTime;
    EXPECT_EQ(order.AddOrMergeLine(line), 1);
    EXPECT_EQ(order.lines.GetSize(), 3);
    EXPECT_FLOAT_EQ(order.lines[order.lines.FindLine("P1", 0, "")]->quantity, 4);
    // With this set, adding the same product again leaves the quantity at 4 instead of raising it
    // to 8. A product not yet in the order, P9 below, is still appended.
    UserParameters().NuncaDuplicarLineas = 1;
    order.AddOrMergeLine(line);
    EXPECT_FLOAT_EQ(order.lines[order.lines.FindLine("P1", 0, "")]->quantity, 4);
    line.productName = "P9";
    order.AddOrMergeLine(line);
    ASSERT_EQ(order.lines.GetSize(), 4);
    const COrderLine& added = *order.lines[order.lines.FindLine("P9", 0, "")];
    EXPECT_FLOAT_EQ(added.firstItemCount, 2);
    // An unset service time is replaced by the unload time parameter when the line is added.
    EXPECT_EQ(added.customer.location.serviceMinutes, UserParameters().UnloadTime);
}

} // namespace
