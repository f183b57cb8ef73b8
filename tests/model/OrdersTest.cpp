// The order record: construction, copies, queries against warehouses and the fleet, assignment
// and the optimiser's partition copies.

#include "model/Orders.h"

#include "CleanModelTest.h"
#include "model/ModelContext.h"
#include "model/OrdersNavigation.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A fleet of pairs by row: driver codes, sweeper trailers and trailer capacities.
class CFakeFleet : public COrderFleetLookups
{
  public:
    // One row of the fake fleet. The tests fill it by position and leave the tail at its defaults,
    // so {"SW", true} is a sweeper without capacity; moving a member would change what those lists
    // mean.
    struct TPair
    {
        std::string driver;
        bool sweeper = false;
        float capacity = 0;
        int warehouseClass = 0;
    };
    std::vector<TPair> pairs;

    int GetPairCount() const override { return static_cast<int>(pairs.size()); }
    // Searches from row 0, so the first of two equal codes wins; -1 means that no pair has the
    // driver.
    int FindByDriverCode(const std::string& code) const override
    {
        for (size_t row = 0; row < pairs.size(); ++row)
            if (pairs[row].driver == code)
                return static_cast<int>(row);
        return -1;
    }
    // Truck and trailer are ignored: the driver's code alone decides the row.
    int FindLorryDriver(const std::string&, const std::string&,
                        const std::string& driver) const override
    {
        return FindByDriverCode(driver);
    }
    bool IsSweeperTrailer(int row) const override { return Valid(row) && pairs[row].sweeper; }
    // Writes the two outputs only when it returns true. The driver row equals the pair row because
    // this fleet keeps no separate list of drivers.
    bool GetPairDriver(int row, std::string& code, int& driverRow) const override
    {
        if (!Valid(row) || pairs[row].driver.empty())
            return false;
        code = pairs[row].driver;
        driverRow = row;
        return true;
    }
    const TLocationData* GetTruckBase(int) const override { return nullptr; }
    int GetWarehouseClass(int row) const override
    {
        return Valid(row) ? pairs[row].warehouseClass : 0;
    }
    // A row outside the fleet gives -1, which stays distinct from the 0 of a pair without
    // capacity.
    float GetTrailerFirstCapacity(int row) const override
    {
        return Valid(row) ? pairs[row].capacity : -1;
    }
    int GetFirstBaseNode() const override { return 77; }

  private:
    // The row queries pass through this check, so -1 for no pair gets a neutral answer instead of
    // reading outside the vector.
    bool Valid(int row) const { return row >= 0 && row < GetPairCount(); }
};

// Holds the rejection reasons by pair row, whatever order is asked about. A row without an entry
// gives 0, which stands for a pair that accepts the order.
class CFakeRejections : public COrderRejections
{
  public:
    std::map<int, uint32_t> maskByRow;
    uint32_t GetMask(int, int row) const override
    {
        const auto found = maskByRow.find(row);
        return found == maskByRow.end() ? 0 : found->second;
    }
};

// Reports the same stop for whatever order is asked about, so a test controls the comparison by
// setting that one stop.
class CFakePlan : public CRunningPlan
{
  public:
    TPlannedStop stop;
    bool FindOrderStop(int, TPlannedStop& found) const override
    {
        found = stop;
        return true;
    }
};

class OrdersTest : public CleanModelTest
{
  protected:
    // Warehouses W0..W(n-1) at nodes 10, 11, ... each holding `products` products.
    static void AddWareHouses(int count)
    {
        for (int i = 0; i < count; ++i) {
            CWareHouse* wareHouse = ModelContext().wareHouses.AddWareHouse();
            wareHouse->index = i;
            wareHouse->location.code = "W" + std::to_string(i);
            // Each warehouse gets a node of its own, so a node returned by a query tells which
            // warehouse it came from: 11 is W1.
            wareHouse->location.nodeIndex = 10 + i;
        }
    }

    // Hands the new line over to the order's list; the tests never delete it. The totals in the
    // header are not touched here, so a test that needs one writes it itself.
    static void AddLine(COrder& order, int product, float volume)
    {
        auto* line = new COrderLine;
        line->productIndex = product;
        line->volume = volume;
        order.lines.Add(line);
    }
};

TEST_F(OrdersTest, NewOrderStartsAsTheParametersSay)
{
    COrder delivery;
    EXPECT_EQ(delivery.plan.kind, ORDER_DELIVERY);
    EXPECT_EQ(delivery.plan.partitionNumber, 1);
    // The largest int, so a new order in effect has no limit on customers.
    EXPECT_EQ(delivery.plan.maximumCustomers, 2147483647);
    EXPECT_EQ(delivery.lines.GetGrowBy(), 10);

    // Has to be set before the next order is built, because the constructor reads it to choose the
    // kind.
    UserParameters().DeliveryProblem = 1;
    COrder collection;
    EXPECT_EQ(collection.plan.kind, ORDER_COLLECTION);
}

TEST_F(OrdersTest, CopyTakesFieldsLinesAndExactlyTheSourceLists)
{
    COrder source;
    source.plan.index = 3;
    source.plan.kind = ORDER_DELIVERY_LOOSE;
    source.EditText(ORDER_CODE) = "A7";
    source.EditText(ORDER_FARE_ID) = "F1";
    source.EditText(ZONA2) = "Z2";
    source.EditText(GRUPO_ZONA) = "G";
    // The two fare lists get different lengths, two and one, so a copy that confused them would
    // fail the size checks.
    source.rare.Edit().fixedFares.Add(10);
    source.rare.Edit().fixedFares.Add(20);
    source.rare.Edit().fixedReturnFares.Add(5);
    source.customer.location.code = "C1";
    source.customer.location.nodeIndex = 9;
    source.customer.postcodeIndex = 4;
    AddLine(source, 1, 2);
    AddLine(source, 2, 3);
    // Written by hand as the sum of the two lines, 2 + 3, since AddLine leaves the total alone.
    source.lines.header.totalVolume = 5;

    COrder copy;
    copy.rare.Edit().fixedFares.Add(99); // an earlier value is replaced, not kept
    copy = source;
    copy = source; // copying twice must not double the lists
    EXPECT_EQ(copy.plan.index, 3);
    EXPECT_EQ(copy.plan.kind, ORDER_DELIVERY_LOOSE);
    EXPECT_EQ(copy.Text(ORDER_CODE), "A7");
    EXPECT_EQ(copy.Text(ORDER_FARE_ID), "F1");
    EXPECT_EQ(copy.Text(ZONA2), "Z2");
    EXPECT_EQ(copy.Text(GRUPO_ZONA), "G");
    ASSERT_EQ(copy.rare.Read().fixedFares.GetSize(), 2);
    EXPECT_FLOAT_EQ(copy.rare.Read().fixedFares[1], 20);
    EXPECT_EQ(copy.rare.Read().fixedReturnFares.GetSize(), 1);
    EXPECT_EQ(copy.customer.location.code, "C1");
    EXPECT_EQ(copy.customer.postcodeIndex, 4);
    ASSERT_EQ(copy.lines.GetSize(), 2);
    // The lines are duplicated, not shared, so the two orders can change and release theirs
    // independently.
    EXPECT_NE(copy.lines[0], source.lines[0]);
    // A line's reference to itself has to be redirected to the copy; taken over unchanged it would
    // still point into the source order.
    EXPECT_EQ(copy.lines[0]->representedLines[0], copy.lines[0]);
    EXPECT_FLOAT_EQ(copy.lines.header.totalVolume, 5);
}

TEST_F(OrdersTest, KindDecidesDeliveryAndLoadingWarehouse)
{
    AddWareHouses(2);
    struct Case
    {
        int kind;
        int loadingProblem;
        bool delivery;
        int expected; // -1 none, -2 the order's own copy, else the warehouse index
    };
    // Under problem 3 the plain collection takes the warehouse at its plan index, and under 2 and
    // 4 the order's own copy is used. Both loose kinds get none, whatever the problem, and neither
    // does a plain delivery under 0.
    const Case cases[] = {
        {ORDER_DELIVERY, 2, true, -2},
        {ORDER_COLLECTION, 3, false, 1},
        {ORDER_COLLECTION_EXCLUSIVE, 4, false, -2},
        {ORDER_COLLECTION_LOOSE, 3, false, -1},
        {ORDER_DELIVERY_LOOSE, 2, true, -1},
        {ORDER_DELIVERY, 0, true, -1},
    };
    for (const Case& c : cases) {
        UserParameters().LoadingProblem = c.loadingProblem;
        COrder order;
        order.plan.kind = c.kind;
        // The order is given both sources at once, index 1 with node 11 and its own copy with node
        // 5, so the result shows which of them the kind selected.
        order.plan.warehouseIndex = 1;
        order.wareHouse.Edit().location.nodeIndex = 5;
        // Filled only when a warehouse is found, so the cases that expect none do not check it.
        int node = -1;
        const CWareHouse* found =
            order.GetLoadingWarehouse(-1, nullptr, -1, &node, -1, nullptr, false);
        EXPECT_EQ(order.IsDelivery(), c.delivery) << c.kind;
        if (c.expected == -1) {
            EXPECT_EQ(found, nullptr) << c.kind << " " << c.loadingProblem;
        } else if (c.expected == -2) {
            EXPECT_EQ(found, &*order.wareHouse) << c.kind << " " << c.loadingProblem;
            EXPECT_EQ(node, 5);
        } else {
            EXPECT_EQ(found, ModelContext().wareHouses[c.expected]) << c.kind;
            EXPECT_EQ(node, 11);
        }
    }
    // Asked to ignore the kind, a loose order has its warehouse too.
    UserParameters().LoadingProblem = 2;
    COrder loose;
    loose.plan.kind = ORDER_DELIVERY_LOOSE;
    EXPECT_EQ(loose.GetLoadingWarehouse(-1, nullptr, -1, nullptr, -1, nullptr, true),
              &*loose.wareHouse);
}

TEST_F(OrdersTest, RankedWarehousesWithStocksTakeTheFirstThatFits)
{
    UserParameters().LoadingProblem = 3;
    AddWareHouses(3);
    CWareHouseNearnessTable& table = ModelContext().wareHouses.GetNearnessTable();
    table.Create(1, {0}, 1, {0}, 1, 3);
    // Best first: warehouse 2, then 0, then 1. This differs from the list order, so a search that
    // ignored the ranking would give another answer.
    const int32_t ranked[] = {2, 0, 1};
    table.SetRanked(0, 0, 0, ranked);

    COrder order;
    order.plan.index = 0;
    order.customer.location.nodeIndex = 0;
    AddLine(order, 0, 5);
    CRemainingQuantities stocks;
    stocks.Resize(3, 1);

    bool stockOk = false;
    // Stock control is still off, so the first ranked warehouse is taken although no stock was
    // entered for it, and the stock counts as sufficient.
    EXPECT_EQ(order.GetLoadingWarehouse(-1, &stocks, -1, nullptr, -1, &stockOk, false),
              ModelContext().wareHouses[2]);
    EXPECT_TRUE(stockOk);

    UserParameters().ControlStocks = 1;
    stocks.Set(0, 0, 6);
    // With control on, warehouse 2 has too little for the volume of 5, and the search moves on to
    // warehouse 0, which holds 6.
    EXPECT_EQ(order.GetLoadingWarehouse(-1, &stocks, -1, nullptr, -1, &stockOk, false),
              ModelContext().wareHouses[0]);
    EXPECT_TRUE(stockOk);
    // Takes the order's 5 out of warehouse 0 and leaves 1. The next query depends on this step:
    // without it warehouse 0 would still fit.
    order.TakeCapacity(stocks, 0);
    EXPECT_FLOAT_EQ(stocks.Get(0, 0), 1);

    // None fits: the last ranked warehouse, with the stock short.
    EXPECT_EQ(order.GetLoadingWarehouse(-1, &stocks, -1, nullptr, -1, &stockOk, false),
              ModelContext().wareHouses[1]);
    EXPECT_FALSE(stockOk);

    // Without a vehicle state there is no search.
    EXPECT_EQ(order.GetLoadingWarehouse(-1, nullptr, -1, nullptr, -1, &stockOk, false), nullptr);
}

TEST_F(OrdersTest, LocatedNeedsTheLoadingAndDeliveryNodes)
{
    AddWareHouses(1);
    COrder order;
    order.customer.location.nodeIndex = 3;
    order.customer.location.reference = 0;
    // No loading warehouse is needed under the default parameters, so the customer's node is
    // enough.
    EXPECT_TRUE(order.IsLocated());
    UserParameters().LoadingProblem = 2;
    EXPECT_FALSE(order.IsLocated()); // the warehouse copy has no node
    order.wareHouse.Edit().location.nodeIndex = 1;
    EXPECT_TRUE(order.IsLocated());

    // From here the node comes from the lines' customers, and the order's own node 3 no longer
    // counts.
    UserParameters().CustomerInOrderLines = 1;
    EXPECT_FALSE(order.IsLocated()); // no lines
    AddLine(order, 0, 1);
    order.lines[0]->customer.location.nodeIndex = 8;
    EXPECT_TRUE(order.IsLocated());
    // The line's node is returned, although the order's customer still holds 3.
    EXPECT_EQ(order.GetNode(), 8);
}

TEST_F(OrdersTest, AssignmentWithoutSubtripFreesTheOrder)
{
    COrder order;
    order.plan.deactivated = true;
    // The 0 after trip 2 is the subtrip. Without one the order is left unassigned and its windows
    // unset, even though windows were passed in; the trip number is still stored, and an earlier
    // deactivation is lifted.
    order.SetAssignment(-1, -1, "TRUCK", "TRAILER", "D1", 2, 0, true, CTimeWindow(600, 660),
                        CTimeWindow(300, 360), CTimeWindow(400, 460), "");
    EXPECT_FALSE(order.plan.deactivated);
    EXPECT_EQ(order.plan.assigned, 0);
    EXPECT_EQ(order.plan.assignedTrip, 2);
    EXPECT_TRUE(order.customer.assignedWindow.IsUnset());
    EXPECT_TRUE(order.plan.assignedLoadingWindow.IsUnset());
    EXPECT_TRUE(order.plan.changedByUser);

    // The same call with subtrip 1. The true after it marks a change by the user and gives 2 in
    // assigned, where false gives 1, as the next test shows.
    order.SetAssignment(-1, -1, "TRUCK", "TRAILER", "D1", 2, 1, true, CTimeWindow(600, 660),
                        CTimeWindow(300, 360), CTimeWindow(400, 460), "");
    EXPECT_EQ(order.plan.assigned, 2);
    // The first window passed is the customer's; of the other two a delivery uses the first for
    // loading, so the 400 appears nowhere.
    EXPECT_EQ(order.customer.assignedWindow.start, 600);
    EXPECT_EQ(order.plan.assignedLoadingWindow.start, 300); // a delivery loads in its window

    order.ClearAssignment();
    EXPECT_EQ(order.plan.assigned, 0);
    EXPECT_TRUE(order.Text(ASSIGNED_TRUCK).empty());
    EXPECT_TRUE(order.customer.assignedWindow.IsUnset());
}

TEST_F(OrdersTest, AssignmentFindsDriversAndSweepersKeepTheOrdersDriver)
{
    CFakeFleet fleet;
    fleet.pairs = {{"D0"}, {"D1"}, {"SW", true}};
    ModelContext().fleet = &fleet;

    COrder order;
    // The driver code is left empty, so driver and driver row are taken from the pair at row 1.
    order.SetAssignment(-1, 1, "T", "R", "", 1, 1, false, {}, {}, {}, "");
    EXPECT_EQ(order.Text(ASSIGNED_DRIVER), "D1");
    EXPECT_EQ(order.plan.assignedDriverRow, 1);
    EXPECT_EQ(order.plan.assignedPairRow, 1);
    EXPECT_EQ(order.plan.assigned, 1);

    // Row 2 is a sweeper: its driver goes into a field of its own, and D1 with row 1 stays from
    // the call before. The two calls must therefore act on the same order, in this sequence.
    order.SetAssignment(-1, 2, "T", "R", "SW", 1, 1, false, {}, {}, {}, "");
    EXPECT_EQ(order.Text(ASSIGNED_ESCOBADO), "SW");
    EXPECT_EQ(order.Text(ASSIGNED_DRIVER), "D1");
    EXPECT_EQ(order.plan.assignedDriverRow, 1);
}

TEST_F(OrdersTest, AssignmentIsComparedWithTheRunningPlan)
{
    CFakePlan runningPlan;
    // The order counts as unchanged with trip 2 and position 5, one above the position of 4 held
    // here.
    runningPlan.stop = {"T", "R", "D", 4, 2, 4};
    struct Case
    {
        const char* truck;
        int position;
        int trip;
        int changed;
    };
    // The three changed cases each differ from the plan in one value: another truck gives 3,
    // another position 2, another trip 1. The last case agrees in all of them and gives 0.
    for (const Case& c :
         {Case{"OTHER", 5, 2, 3}, Case{"T", 3, 2, 2}, Case{"T", 5, 1, 1}, Case{"T", 5, 2, 0}}) {
        COrder order;
        // Cleared in every round because the round before left the plan set; with no plan, even
        // another truck must leave the order unmarked.
        ModelContext().runningPlan = nullptr;
        order.CompareWithPlan(c.truck, "R", "D", c.position, c.trip);
        EXPECT_EQ(order.plan.assignmentChanged, 0) << "no engine, no comparison";
        ModelContext().runningPlan = &runningPlan;
        order.CompareWithPlan(c.truck, "R", "D", c.position, c.trip);
        EXPECT_EQ(order.plan.assignmentChanged, c.changed) << c.truck << c.position << c.trip;
    }
}

TEST_F(OrdersTest, LargestTrailerSkipsPairsThatRejectTheOrder)
{
    COrder order;
    // With no fleet in the context there is no trailer to choose, which gives -1 just as a fleet
    // that rejects the order does.
    EXPECT_EQ(order.GetLargestCapacityTrailer(), -1);
    CFakeFleet fleet;
    fleet.pairs = {{"A", false, 10}, {"B", false, 30}, {"C", false, 20}};
    CFakeRejections rejections;
    // Row 1 has the largest capacity, 30, so rejecting it leaves row 2 with 20 as the answer,
    // ahead of row 0 with 10.
    rejections.maskByRow[1] = 0x100;
    ModelContext().fleet = &fleet;
    ModelContext().rejections = &rejections;
    EXPECT_EQ(order.GetLargestCapacityTrailer(), 2);
    rejections.maskByRow = {{0, 1}, {1, 1}, {2, 1}};
    EXPECT_EQ(order.GetLargestCapacityTrailer(), -1);
}

TEST_F(OrdersTest, PartitionCopiesDoubleTheOrdersAndLeaveTheParameter)
{
    // Created at full size and never grown, so the addresses collected in the list stay valid.
    std::vector<COrder> orders(7);
    std::vector<const COrder*> list;
    for (size_t i = 0; i < orders.size(); ++i) {
        orders[i].plan.index = static_cast<int>(i);
        AddLine(orders[i], 0, 1);
        list.push_back(&orders[i]);
    }
    COrdersParticionesData copies;
    copies.Build(list);
    // With the parameter at its default no copies are made, even though seven orders were passed.
    EXPECT_EQ(copies.GetSize(), 0);
    EXPECT_EQ(copies.GetPartitionCount(), 0);

    UserParameters().Particiones = 1;
    copies.Build(list);
    // Each order is copied twice, as two consecutive runs of seven.
    ASSERT_EQ(copies.GetSize(), 14);
    EXPECT_EQ(copies.GetPartitionCount(), 7);
    EXPECT_EQ(UserParameters().Particiones, 1);
    // Copy 9 lies in the second run: 9 - 7 is order 2.
    EXPECT_EQ(copies[9].plan.index, 2);
    EXPECT_EQ(copies[9].lines.GetSize(), 1);
}

TEST_F(OrdersTest, PartitionCopiesFollowTheOrderCountAndRoundTripThroughASavedState)
{
    UserParameters().Particiones = 1;
    COrders& orders = ModelContext().orders;
    // Fills the list up to the given count and does not add that many: the later call with 9 adds
    // two orders to the seven.
    auto addOrders = [&](int count) {
        while (orders.GetSize() < count) {
            COrder* order = orders.AddOrder();
            order->plan.index = orders.GetSize() - 1;
            order->plan.derivationIndex = order->plan.index;
            // The volume is the position plus one, so a copied line reveals its order: 9 means
            // order 8.
            AddLine(*order, 0, static_cast<float>(order->plan.index + 1));
        }
    };
    COrdersParticionesData& current = ModelContext().partitionCopies;
    addOrders(7);
    EXPECT_EQ(current.Rebuild(), 1);
    EXPECT_EQ(current.GetSize(), 14);
    addOrders(9);
    current.Rebuild();
    ASSERT_EQ(current.GetSize(), 18);
    EXPECT_EQ(current.GetPartitionCount(), 9);
    EXPECT_EQ(UserParameters().Particiones, 1);
    // The reset clears the positions of the first P copies only.
    EXPECT_EQ(current[8].plan.index, -1);
    EXPECT_EQ(current[8].plan.derivationIndex, -1);
    // The second run keeps its positions: 17 - 9 is order 8.
    EXPECT_EQ(current[17].plan.index, 8);
    EXPECT_EQ(current.GetValue(0), -1);

    // A saved state built for another count is brought to the current one.
    COrdersParticionesData saved;
    // The saved state starts empty and takes its size from the current copies.
    saved.CopyFromCurrent();
    ASSERT_EQ(saved.GetSize(), 18);
    EXPECT_EQ(saved.GetPartitionCount(), 9);
    EXPECT_EQ(saved[17].plan.index, 8);
    ASSERT_EQ(saved[17].lines.GetSize(), 1);
    // The lines travel with the copies, and order 8 has volume 9.
    EXPECT_FLOAT_EQ(saved[17].lines[0]->volume, 9);

    current.SetValue(3, 12);
    current.Rebuild();
    // Set only in the saved state, while the 12 above was set only in the current one. After the
    // restore the 7 must be there and the 12 gone.
    saved.SetValue(4, 7);
    saved.CopyToCurrent();
    EXPECT_EQ(current.GetValue(4), 7);
    EXPECT_EQ(current.GetValue(3), -1);
    EXPECT_EQ(current[17].lines.GetSize(), 1);
    // Copy 10 is order 1 in the second run, and its volume is 1 + 1.
    EXPECT_FLOAT_EQ(current[10].lines[0]->volume, 2);
}

} // namespace

namespace {

TEST_F(OrdersTest, CatalogueReachesTheCustomerAndLinesOfAnOrder)
{
    COrdersNavigation navigation;
    COrder order;
    // Refers to the order itself, so what the catalogue changes through it can be read directly
    // from the order below.
    const TEntityRef orderRef(order);
    EXPECT_EQ(navigation.GetOrderDeliveryPoint(orderRef).Get<CCustomer>(), &order.customer);
    EXPECT_TRUE(navigation.IsDeliveryOrder(orderRef));

    struct Read
    {
        const char* code;
        int priority;
        float volume;
    };
    // The third record differs from the first only in case, which must not keep it from joining
    // that line. Priorities run against the order of reading, so P1, read second, has to end up
    // first.
    for (const Read& read : {Read{"P2", 2, 1}, Read{"P1", 1, 1}, Read{"p2", 0, 3}}) {
        // The holder lives for one round only, so a line that joins the order has to be a copy.
        const std::unique_ptr<CEntityHolder> holder = navigation.NewOrderLine();
        COrderLine* line = holder->Get().Get<COrderLine>();
        ASSERT_NE(line, nullptr);
        line->productCode = read.code;
        line->compartmentPriority = read.priority;
        line->volume = read.volume;
        const int index = navigation.FindOrderLine(orderRef, holder->Get(), false);
        if (index < 0)
            navigation.AddOrderLineCopy(orderRef, holder->Get());
        else
            navigation.AccumulateOrderLine(orderRef, index, holder->Get());
    }
    ASSERT_EQ(navigation.GetOrderLineCount(orderRef), 2);
    const COrderLine* first = navigation.GetOrderLine(orderRef, 0).Get<COrderLine>();
    EXPECT_EQ(first->productCode, "P1");
    EXPECT_FLOAT_EQ(order.lines[1]->volume, 4); // the second "P2" record joined the first
    // The total holds only the volumes of the two added lines, 1 + 1; the 3 accumulated afterwards
    // is not in it.
    EXPECT_FLOAT_EQ(order.lines.header.totalVolume, 2);
    // An index equal to the line count gives a null reference.
    EXPECT_TRUE(navigation.GetOrderLine(orderRef, 2).IsNull());
    EXPECT_EQ(
        navigation.GetLineDeliveryPoint(navigation.GetOrderLine(orderRef, 1)).Get<CCustomer>(),
        &order.lines[1]->customer);
    // Another entity is not an order.
    EXPECT_TRUE(navigation.GetOrderDeliveryPoint(TEntityRef(*order.lines[0])).IsNull());
}

// A line handed over from its holder joins the order as a copy would: standing for itself, with
// its values; a holder of another kind is copied.
TEST_F(OrdersTest, ALineHandedOverJoinsAsACopyWould)
{
    COrdersNavigation navigation;
    COrder order;
    const TEntityRef orderRef(order);
    const std::unique_ptr<CEntityHolder> holder = navigation.NewOrderLine();
    // Kept so that the line later found in the order can be compared with this very object.
    COrderLine* read = holder->Get().Get<COrderLine>();
    ASSERT_NE(read, nullptr);
    read->productCode = "P1";
    read->quantity = 5;
    EXPECT_EQ(navigation.AddOrderLineFrom(orderRef, *holder), 0);
    // A holder of another type than the one the catalogue hands out, so its line cannot be taken
    // over.
    TEntityHolder<COrderLine> foreign;
    foreign.m_entity.productCode = "P2";
    foreign.m_entity.quantity = 7;
    EXPECT_EQ(navigation.AddOrderLineFrom(orderRef, foreign), 1);

    ASSERT_EQ(order.lines.GetSize(), 2);
    // Looked up by product, so the check does not depend on where the list places the line.
    const int taken = order.lines.FindLine("P1", 0, "");
    ASSERT_GE(taken, 0);
    EXPECT_EQ(order.lines[taken], read); // taken, not copied
    // The holder gave its line up, which leaves the order as the only owner.
    EXPECT_TRUE(holder->Get().IsNull());
    EXPECT_EQ(foreign.m_entity.productCode, "P2"); // copied, still there
    for (int i = 0; i < 2; ++i) {
        const COrderLine& line = *order.lines[i];
        ASSERT_EQ(line.representedLines.GetSize(), 1);
        // A line stands for itself by address, so a copied line must point to the copy and not to
        // the one in the holder.
        EXPECT_EQ(line.representedLines[0], &line);
    }
    EXPECT_FLOAT_EQ(order.lines[0]->quantity + order.lines[1]->quantity, 12);
    // Adding a line raises the header total in both ways of joining, 5 taken and 7 copied.
    EXPECT_FLOAT_EQ(order.lines.header.totalQuantity, 12);
    // Without an order nothing is added and the holder keeps its line.
    const std::unique_ptr<CEntityHolder> kept = navigation.NewOrderLine();
    // The reference names a line, not an order, so the call returns -1 before anything changes
    // hands.
    EXPECT_EQ(navigation.AddOrderLineFrom(TEntityRef(foreign.m_entity), *kept), -1);
    EXPECT_FALSE(kept->Get().IsNull());
}

} // namespace
