// Dock slots and stocks while a plan is decoded: finding a slot run with room, booking it, and
// the lists of the warehouses and of the orders' loading docks at full capacity.

#include "model/WareHousesData.h"

#include "CleanModelTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tests either work on one bare day from Day() or fill the shared model context through
// AddOrder(), because CWareHousesData::Reset takes no arguments and reads the parameters,
// warehouses and orders from there.
class WareHousesDataTest : public CleanModelTest
{
  protected:
    // A day of 96 quarter-hour slots, every one holding `left`.
    static CWareHouseData Day(int mode, int left)
    {
        // 96 slots of 15 minutes are the 1440 minutes of a day, so slot s starts at minute 15 * s.
        CWareHouseData entry;
        entry.slotMinutes = 15;
        entry.dockMode = mode;
        entry.counters.assign(96, static_cast<uint16_t>(left));
        return entry;
    }
    // An order with an empty dockCode is keyed by its warehouse code instead, which is why both
    // are parameters. Writes to the warehouse record go through Edit(), while reads use the arrow.
    static COrder* AddOrder(const std::string& code, const std::string& dockCode,
                            std::vector<unsigned short> docks = {})
    {
        COrder* order = ModelContext().orders.AddOrder();
        order->wareHouse.Edit().location.code = code;
        order->wareHouse.Edit().dockCode = dockCode;
        for (unsigned short value : docks)
            order->wareHouse.Edit().docksPerSlot.Add(value);
        return order;
    }
};

// FindSlots returns the minutes between the arrival and the start of the run it settles on, and 0
// when the arrival's own run has room. Arrival 605 lies in slot 40 (600 to 614). With that slot
// full the run starts at slot 41, minute 615, so the shift is 10.
TEST_F(WareHousesDataTest, FindSlotsMovesALoadingToARunWithRoom)
{
    struct Case
    {
        const char* name;
        int mode;
        int quantity;
        std::vector<std::pair<int, int>> counters; // slot, value; every other slot holds 20
        int arrival;
        int duration;
        int shift;
        int firstSlot;
        int slotCount;
    };
    // Mode 1 needs one free dock in each slot of the run. Mode 2 needs more than half the quantity
    // (for 10, 6 passes and 5 does not) and searches backwards: with slot 40 short, the run
    // becomes 38 and 39, starting at 570. Mode 3 needs more than the whole quantity (11 passes, 10
    // does not) and searches forwards. The slot count comes from the duration alone, rounded up
    // and at least one. Arrivals outside the day, and runs reaching past its end, give no shift.
    const Case cases[] = {
        {"own run free", 1, 1, {}, 605, 30, 0, 40, 2},
        {"first slot full", 1, 1, {{40, 0}}, 605, 30, 10, 41, 2},
        {"half fits", 2, 10, {{40, 6}, {41, 6}}, 605, 30, 0, 40, 2},
        {"half does not fit", 2, 10, {{40, 5}}, 605, 30, 570 - 605, 38, 2},
        {"all must fit", 3, 10, {{40, 10}}, 605, 30, 615 - 605, 41, 2},
        {"more than all fits", 3, 10, {{40, 11}, {41, 11}}, 605, 30, 0, 40, 2},
        {"no duration is one slot", 1, 1, {}, 605, 0, 0, 40, 1},
        {"sixteen minutes are two", 1, 1, {}, 605, 16, 0, 40, 2},
        {"before the day", 1, 1, {}, -5, 30, 0, 0, 2},
        {"after the day", 1, 1, {}, 1441, 30, 0, 96, 2},
        {"run past the day's end", 1, 1, {}, 1430, 30, 0, 95, 2},
    };
    for (const Case& c : cases) {
        CWareHouseData entry = Day(c.mode, 20);
        for (const auto& [slot, value] : c.counters)
            entry.counters[static_cast<std::size_t>(slot)] = static_cast<uint16_t>(value);
        // -2 is no possible answer, whereas -1 is one (the slot before the day), so an output the
        // search failed to set would show up.
        int firstSlot = -2;
        int slotCount = -2;
        EXPECT_EQ(entry.FindSlots(c.arrival, c.duration, firstSlot, slotCount, c.quantity), c.shift)
            << c.name;
        EXPECT_EQ(firstSlot, c.firstSlot) << c.name;
        EXPECT_EQ(slotCount, c.slotCount) << c.name;
    }
}

TEST_F(WareHousesDataTest, ASearchWithoutRoomEndsAtTheDaysEdge)
{
    // Forwards the search stops past the last slot, which books nothing.
    CWareHouseData forwards = Day(1, 0);
    int firstSlot = 0;
    int slotCount = 0;
    // Slot 96 would start at minute 1440, so the shift is 835 even though no slot there exists.
    EXPECT_EQ(forwards.FindSlots(605, 30, firstSlot, slotCount, 1), 96 * 15 - 605);
    EXPECT_EQ(firstSlot, 96);
    // A run starting past the last slot returns its own first slot, 96, and not 96 + 2.
    EXPECT_EQ(forwards.TakeSlots(firstSlot, slotCount, 1), 96);

    // Backwards it stops at slot -1.
    CWareHouseData backwards = Day(2, 1);
    // Each slot holds 1 and half of 10 needs at least 6, so the search runs down through slot 0.
    // Slot -1 would start at minute -15, which makes the shift -620.
    EXPECT_EQ(backwards.FindSlots(605, 30, firstSlot, slotCount, 10), -15 - 605);
    EXPECT_EQ(firstSlot, -1);

    // An entry without counters has no day at all.
    CWareHouseData none;
    EXPECT_EQ(none.FindSlots(605, 30, firstSlot, slotCount, 1), 0);
    EXPECT_EQ(none.TakeSlots(0, 2, 1), 0);
}

// Slots 39 and 43 lie just outside the booked run of 40 to 42 and must keep their value. The
// return value is the first slot after the run, 40 + 3.
TEST_F(WareHousesDataTest, BookingLowersTheRunAndNeverWraps)
{
    struct Case
    {
        const char* name;
        int mode;
        int left;
        int quantity;
        int expected;
    };
    // Mode 1 takes one dock whatever the quantity, so 3 becomes 2. Modes 2 and 3 take the whole
    // quantity. Mode 2 can therefore book more than is left, since its search accepts 6 for a
    // quantity of 10, and the counter stops at 0. A negative quantity gives room back: 65530 + 10
    // would pass the 16-bit limit, so the counter stops at 65535.
    const Case cases[] = {
        {"one dock", 1, 3, 50, 2},
        {"quantity", 2, 30, 10, 20},
        {"beyond what is left", 2, 6, 10, 0},
        {"all of it", 3, 11, 11, 0},
        {"negative quantity", 3, 65530, -10, 65535},
    };
    for (const Case& c : cases) {
        CWareHouseData entry = Day(c.mode, c.left);
        // The negative quantity shows that an empty slot is skipped and not just held at zero:
        // otherwise slot 42 would rise to 10 in that case.
        entry.counters[42] = 0;
        EXPECT_EQ(entry.TakeSlots(40, 3, c.quantity), 43) << c.name;
        EXPECT_EQ(entry.counters[39], c.left) << c.name;
        EXPECT_EQ(entry.counters[40], c.expected) << c.name;
        EXPECT_EQ(entry.counters[41], c.expected) << c.name;
        EXPECT_EQ(entry.counters[42], 0) << c.name; // an empty slot stays empty
        EXPECT_EQ(entry.counters[43], c.left) << c.name;
    }
    // Slots outside the day are skipped.
    CWareHouseData entry = Day(1, 2);
    // The run covers slots -1 and 0. Only slot 0 is lowered, from 2 to 1, yet the return value
    // still counts both: -1 + 2 = 1.
    EXPECT_EQ(entry.TakeSlots(-1, 2, 1), 1);
    EXPECT_EQ(entry.counters[0], 1);
    // Slots 96 and 97 do not exist, but the result is still 95 + 3.
    EXPECT_EQ(entry.TakeSlots(95, 3, 1), 98);
    EXPECT_EQ(entry.counters[95], 1);
}

TEST_F(WareHousesDataTest, FindAndTakeAddsTheShiftToTheWait)
{
    CWareHouseData entry = Day(1, 1);
    entry.counters[40] = 0;
    int wait = 5;
    // Slot 40 is full, so the booking moves to slots 41 and 42 and returns 43. The 10 minutes of
    // shift are added to the 5 already waited, not stored over them.
    EXPECT_EQ(entry.FindAndTakeSlots(605, 30, wait, 1), 43);
    EXPECT_EQ(wait, 15);
    EXPECT_EQ(entry.counters[41], 0);
    EXPECT_EQ(entry.counters[42], 0);
    // TakeSlotsAt books at the arrival's own slot without searching. Sixteen minutes take slots 40
    // and 41, both already empty, so nothing changes and 42 comes back.
    EXPECT_EQ(entry.TakeSlotsAt(605, 16, 1), 42);
    EXPECT_EQ(entry.counters[43], 1);
}

TEST_F(WareHousesDataTest, ADocksListFillsTheDay)
{
    CWareHouseData entry = Day(1, 9);
    CSmartWordArray list;
    list.Add(1);
    list.Add(2);
    list.Add(3);
    entry.FillFromList(list);
    // The fill also lengthens the list it is given: its last value is repeated until there is one
    // per slot. Callers that must keep their list short have to pass a copy.
    ASSERT_EQ(list.GetSize(), 96);
    EXPECT_EQ(entry.counters[0], 1);
    EXPECT_EQ(entry.counters[1], 2);
    for (int slot = 2; slot < 96; ++slot)
        EXPECT_EQ(entry.counters[static_cast<std::size_t>(slot)], 3) << slot;

    CSmartWordArray empty;
    entry.counters[5] = 7;
    // An empty list has no last value to repeat, so the counters stay as they were.
    entry.FillFromList(empty);
    EXPECT_EQ(entry.counters[5], 7);
}

TEST_F(WareHousesDataTest, WarehousesGiveDocksAndStocksWithTheirOwnLoadingProblem)
{
    UserParameters().LoadingProblem = 3;
    UserParameters().ControlStocks = 1;
    ModelContext().products.FindOrAddProduct("P0", "Zero", "");
    ModelContext().products.FindOrAddProduct("P1", "One", "");
    for (int w = 0; w < 2; ++w) {
        CWareHouse* wareHouse = ModelContext().wareHouses.AddWareHouse();
        // The two warehouses get different docks (2 and 3) and stocks (100 and 200), so a 3 and a
        // 200 in entry 1 can only have come from the second warehouse.
        wareHouse->docksPerSlot.Add(static_cast<unsigned short>(w + 2));
        TProductWareHouse* product = wareHouse->products.AddProduct();
        // Stocks are placed by product index, not by position in the warehouse's list. The only
        // product here has index 1, so stocks has two places and place 0 stays at zero.
        product->productIndex = 1;
        product->stock = 100.0f * (w + 1);
    }
    struct Case
    {
        int controlDocks;
        int expectedCounter; // counters of entry 1
    };
    // Mode 1 leaves the counters as they were sized; modes 2 and 3 read the docks lists.
    const Case cases[] = {{1, 0}, {2, 3}, {3, 3}};
    for (const Case& c : cases) {
        UserParameters().ControlDocks = c.controlDocks;
        CWareHousesData list;
        list.Reset();
        ASSERT_EQ(list.GetSize(), 2);
        ASSERT_EQ(list[1]->GetSlotCount(), 96);
        EXPECT_EQ(list[1]->counters[95], c.expectedCounter) << c.controlDocks;
        ASSERT_EQ(list[1]->stocks.size(), 2u);
        EXPECT_EQ(list[1]->stocks[1], 200.0f);
        EXPECT_EQ(list[1]->stocks[0], 0.0f);

        // A decoding draws down; the refill puts back what the warehouses give.
        list[1]->stocks[1] = 5.0f;
        list[1]->TakeSlots(0, 1, 1);
        list.FillCapacities();
        EXPECT_EQ(list[1]->stocks[1], 200.0f);
        EXPECT_EQ(list[1]->counters[0], c.controlDocks == 1 ? 0 : 3);
        EXPECT_EQ(list[1]->counters[95], c.expectedCounter);
    }
}

// Keys are compared without regard to case, so "dock-a" and "DOCK-A" are one key. Orders without a
// dock code share an entry through their warehouse codes, "w3" and "W3".
TEST_F(WareHousesDataTest, OrdersSharingADockKeyShareAnEntry)
{
    UserParameters().LoadingProblem = 5;
    UserParameters().ControlDocks = 1;
    // With this parameter at 2 the day has 48 slots of 30 minutes, two in each hour.
    UserParameters().DocksDisponiblesPorHora = 2;
    ModelContext().wareHouses.AddWareHouse();
    COrder* first = AddOrder("W1", "dock-a", {4});
    COrder* second = AddOrder("W2", "DOCK-A", {9});
    COrder* third = AddOrder("w3", "", {1, 2});
    COrder* fourth = AddOrder("W3", "", {7});

    CWareHousesData list;
    list.Reset();
    // Key numbers start at 0 whatever the number of warehouses: one entry per warehouse, then
    // one per key.
    ASSERT_EQ(list.GetSize(), 3);
    EXPECT_EQ(first->wareHouse->dockDataIndex, 0);
    EXPECT_EQ(second->wareHouse->dockDataIndex, 0);
    EXPECT_EQ(third->wareHouse->dockDataIndex, 1);
    EXPECT_EQ(fourth->wareHouse->dockDataIndex, 1);
    ASSERT_EQ(list[0]->GetSlotCount(), 48);
    EXPECT_EQ(list[0]->counters[47], 4); // the key's first order gives the docks
    // The third order's list {1, 2} fills slot 0 with 1 and the remaining slots with 2. The fourth
    // order's 7 is ignored because its key already has docks.
    EXPECT_EQ(list[1]->counters[0], 1);
    EXPECT_EQ(list[1]->counters[47], 2);
    // Only two keys exist, numbered 0 and 1, so no order points at entry 2 and its counters stay
    // at zero.
    EXPECT_EQ(list[2]->counters[0], 0);
    EXPECT_EQ(list[0]->slotMinutes, 30);
    // The warehouses' own lists are shared by every workspace and stay as they were.
    EXPECT_EQ(first->wareHouse->docksPerSlot.GetSize(), 1);
}

TEST_F(WareHousesDataTest, TheProgramWideListTakesTheBestPlansState)
{
    // Built whatever the parameters say, and not filled.
    ModelContext().wareHouses.AddWareHouse()->docksPerSlot.Add(3);
    // Build makes one entry per warehouse without sizing its counters. The counters reach the
    // shared list later, through CopyToGlobal.
    ModelContext().wareHousesData.Build();
    ASSERT_EQ(ModelContext().wareHousesData.GetSize(), 1);
    EXPECT_EQ(ModelContext().wareHousesData[0]->GetSlotCount(), 0);

    UserParameters().LoadingProblem = 3;
    UserParameters().ControlDocks = 2;
    ModelContext().wareHousesData.Build();
    CWareHousesData workspace;
    workspace.Reset();
    // The quantity is subtracted here, not a single dock: 3 - 2 leaves 1 in slot 10, while slot 11
    // keeps 3.
    workspace[0]->TakeSlots(10, 1, 2);
    workspace.CopyToGlobal();
    // This refers to an entry inside the shared list, so it is read only before the list is
    // emptied below.
    const CWareHouseData& global = *ModelContext().wareHousesData[0];
    ASSERT_EQ(global.GetSlotCount(), 96);
    EXPECT_EQ(global.counters[10], 1);
    EXPECT_EQ(global.counters[11], 3);

    ClearGlobalWareHousesData();
    EXPECT_EQ(ModelContext().wareHousesData.GetSize(), 0);
    // Both parameters off: a workspace keeps no entries.
    UserParameters().ControlDocks = 0;
    // Reset also drops the entry that the workspace still held from the earlier plan.
    workspace.Reset();
    EXPECT_EQ(workspace.GetSize(), 0);
}

} // namespace
