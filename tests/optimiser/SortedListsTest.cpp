/*
 * Checks in which order the sorted lists of vehicles and orders hand back their items. A test
 * builds the items, adds plain pointers to them to a list, sorts it, and compares the row or index
 * numbers read in list order with a fixed sequence. The vectors of unique_ptr own the items, so
 * they have to outlive the use of the list. The order tests share a fixture that resets the user
 * parameters around each test, since one test changes a parameter the capacity list depends on.
 */
#include "optimiser/SortedLists.h"

#include "model/Orders.h"
#include "model/Resources.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
template <class List, class Item> std::vector<int> Rows(const List& list, Item key)
{
    std::vector<int> rows;
    for (const auto* item : list)
        rows.push_back(key(*item));
    return rows;
}
} // namespace

TEST(SortedListsTest, VehiclesPutDriversFirstByTheirThreeValuesThenRow)
{
    struct Case
    {
        bool driver;
        int priority;
        int start;
        int worked;
    };
    // Rows 0..6; rows 2 and 5 share every key, so they keep row order.
    const std::vector<Case> cases = {
        {false, 0, 0, 0},   // 0
        {true, 2, 0, 0},    // 1
        {true, 1, 480, 30}, // 2
        {true, 1, 420, 90}, // 3
        {false, 0, 0, 0},   // 4
        {true, 1, 480, 30}, // 5
        {true, 1, 480, 10}, // 6
    };
    std::vector<std::unique_ptr<CDriver>> drivers;
    std::vector<std::unique_ptr<CLorryDriver>> pairs;
    CSortedVehicles list;
    // Added backwards: the sort, not the addition, gives the order.
    for (int row = static_cast<int>(cases.size()) - 1; row >= 0; --row) {
        const Case& c = cases[static_cast<std::size_t>(row)];
        CDriver* driver = nullptr;
        if (c.driver) {
            drivers.push_back(std::make_unique<CDriver>());
            driver = drivers.back().get();
            driver->workingWindow.start = c.start;
            driver->accumulatedWorkingMinutes = c.worked;
        }
        pairs.push_back(std::make_unique<CLorryDriver>(nullptr, driver));
        pairs.back()->row = row;
        pairs.back()->driverPriority = c.priority;
        list.Add(pairs.back().get());
    }
    list.Sort();
    // Row 3 leads with start 420, then row 6 with 10 worked minutes comes before the 30 of rows 2
    // and 5. Row 1 follows with priority 2, and rows 0 and 4, without a driver, come last although
    // their priority is 0.
    EXPECT_EQ(Rows(list, [](const CLorryDriver& pair) { return pair.row; }),
              (std::vector<int>{3, 6, 2, 5, 1, 0, 4}));
}

class SortedOrdersTest : public ::testing::Test
{
  protected:
    void SetUp() override { ResetUserParameters(); }
    void TearDown() override { ResetUserParameters(); }

    COrder& Add(double day, float quantity, int priority = 0, int sequence = -1)
    {
        orders.push_back(std::make_unique<COrder>());
        COrder& order = *orders.back();
        // The index is the position in the vector, so the expected sequences count the Add calls
        // from 0.
        order.plan.index = static_cast<int>(orders.size()) - 1;
        order.plan.serviceDate = trv::OleDate(day);
        order.lines.header.totalQuantity = quantity;
        order.plan.priority = priority;
        order.plan.predeterminedSequence = sequence;
        return order;
    }
    template <class List> std::vector<int> Sorted(List& list)
    {
        for (auto& order : orders)
            list.Add(order.get());
        list.Sort();
        return Rows(list, [](const COrder& order) { return order.plan.index; });
    }

    std::vector<std::unique_ptr<COrder>> orders;
};

TEST_F(SortedOrdersTest, ByDateThenByTheListsRank)
{
    Add(45000, 0);
    Add(44999, 0);
    Add(45000, 0);
    Add(45000, 0);
    CSortedOrdersByDate list;
    list.ranks.Set(*orders[3], 0);
    list.ranks.Set(*orders[0], 5); // order 2 has no rank of its own: it ranks by its index
    EXPECT_EQ(Sorted(list), (std::vector<int>{1, 3, 2, 0}));
}

TEST_F(SortedOrdersTest, ByCapacityLeftFreeComparedAsNumbers)
{
    // Capacity 20: 30 and 25 leave -10 and -5 free, which as text would sort -5 first.
    Add(0, 30);
    Add(0, 25);
    Add(0, 10);
    Add(0, 19.5f); // 0.5 free counts as 0
    Add(0, 20, 0, 3);
    Add(0, 20, 0, 1);
    CSortedOrdersByCapacity list;
    list.SetCapacity(20);
    // Orders 3, 4 and 5 tie at 0 free, and their sequences -1, 3 and 1 put them as 3, 5, 4; order
    // 2 with 10 free comes last.
    EXPECT_EQ(Sorted(list), (std::vector<int>{0, 1, 3, 5, 4, 2}));
}

TEST_F(SortedOrdersTest, ByCapacityTakesThePriorityOnlyWhenAsked)
{
    Add(0, 10, 1);
    Add(0, 10, 5);
    Add(0, 10, 3);
    {
        CSortedOrdersByCapacity list;
        EXPECT_EQ(Sorted(list), (std::vector<int>{0, 1, 2}));
    }
    // The three orders are equally large, so capacity cannot separate them; with the parameter at
    // 1 the larger priority goes first: 5, 3, 1.
    UserParameters().ApuraHorarioFactoriaHastaElFinal = 1;
    CSortedOrdersByCapacity list;
    EXPECT_EQ(Sorted(list), (std::vector<int>{1, 2, 0}));
}
