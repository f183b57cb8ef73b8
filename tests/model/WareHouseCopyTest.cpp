// An order's loading warehouse copy: shared between equal copies, its own once edited.

#include "CleanModelTest.h"
#include "model/Orders.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Supplies orders whose warehouse copies start out equal, so that a difference between two of them
// comes from the change a test passes in.
class WareHouseCopyTest : public CleanModelTest
{
  protected:
    // An order whose copy is W1 at node 3, open 480-600, made its own since `stage`.
    COrder& Add(const std::function<void(CWareHouse&)>& change = {})
    {
        COrder& order = *orders.AddOrder();
        CWareHouse& copy = order.wareHouse.Edit();
        copy.location.code = "W1";
        copy.location.nodeIndex = 3;
        copy.location.openingHours.InsertWindow(480, 600);
        copy.requirements.Init(2);
        if (change)
            change(copy);
        return order;
    }
    COrders orders;
};

TEST_F(WareHouseCopyTest, EqualCopiesAreSharedAndAnyFieldKeepsThemApart)
{
    // Each entry alters one thing, some of them deep inside the copy, such as a window's end or a
    // product's speed. The -0.0f entry is there because == calls it equal to 0.0f, so a plain
    // float comparison could merge copies that differ in their bits.
    const std::function<void(CWareHouse&)> changes[] = {
        [](CWareHouse& w) { w.location.code = "W2"; },
        [](CWareHouse& w) { w.location.nodeIndex = 4; },
        [](CWareHouse& w) { w.location.serviceMinutes = 15; },
        [](CWareHouse& w) { w.location.openingHours[0].end = 601; },
        [](CWareHouse& w) { w.location.openingHours.firstDay = 1; },
        [](CWareHouse& w) { w.location.coordinates.kind = 1; },
        [](CWareHouse& w) { w.location.coordinates.height = 0.5; },
        [](CWareHouse& w) { w.location.phoneNumber = "9"; },
        [](CWareHouse& w) { w.dockDataIndex = 1; },
        [](CWareHouse& w) { w.dockCode = "D"; },
        [](CWareHouse& w) { w.docksPerSlot.Add(2); },
        [](CWareHouse& w) { w.dateFrom = trv::OleDate(2026, 3, 2, 0, 0, 0); },
        [](CWareHouse& w) { w.capacityReducePercent = -0.0f; },
        [](CWareHouse& w) { w.requirements.SetValue(1, 7); },
        [](CWareHouse& w) { w.products.AddProduct()->loadingSpeed = 2; },
        [](CWareHouse& w) { w.fixedTimes.Add(20); },
    };
    // The stage must be opened before the orders are added: sharing takes in copies made since
    // then and leaves older ones alone.
    const uint64_t stage = CWareHouseCopy::OpenStage();
    COrder& first = Add();
    COrder& second = Add();
    for (const auto& change : changes)
        Add(change);
    orders.ShareWarehouseCopies(stage);
    ASSERT_TRUE(first.wareHouse.IsShared());
    EXPECT_EQ(&*first.wareHouse, &*second.wareHouse);
    // The first two orders are the equal pair, so order i carries change i - 2. IsShared holds for
    // these too although their content differs from the first copy, so it does not mean that two
    // orders have the same copy.
    for (int i = 2; i < orders.GetSize(); ++i) {
        EXPECT_TRUE(orders[i]->wareHouse.IsShared()) << i;
        EXPECT_NE(&*orders[i]->wareHouse, &*first.wareHouse) << "change " << i - 2;
    }

    // An edit leaves the other holders as they were.
    second.wareHouse.Edit().location.nodeIndex = 8;
    EXPECT_EQ(first.wareHouse->location.nodeIndex, 3);
    EXPECT_EQ(second.wareHouse->location.nodeIndex, 8);
    // The untouched code shows that the edit began from the shared content and not from an empty
    // warehouse.
    EXPECT_EQ(second.wareHouse->location.code, "W1");
}

TEST_F(WareHouseCopyTest, CopiesMadeBeforeTheStageStayWhereTheyStand)
{
    COrder& older = Add();
    // The address is kept to prove that neither opening a stage, nor sharing, nor a later edit
    // moves the copy.
    const CWareHouse* place = &*older.wareHouse;
    const uint64_t stage = CWareHouseCopy::OpenStage();
    Add();
    orders.ShareWarehouseCopies(stage);
    // A plan may point into the older copy: it keeps its storage and takes edits in place.
    EXPECT_FALSE(older.wareHouse.IsShared());
    EXPECT_EQ(&older.wareHouse.Edit(), place);
}

TEST_F(WareHouseCopyTest, AssignmentKeepsTheTargetsLookupState)
{
    COrder source;
    // The values differ from field to field, so the checks can tell what came from the source:
    // longitude 4.0 and latitude 5.0 do, while kind, X and height stay the target's.
    source.wareHouse.Edit().location.coordinates = {3, 1, 1, 2, 3, 4.0, 5.0, 6};
    for (bool targetOwnsACopy : {false, true}) {
        COrder target;
        if (targetOwnsACopy)
            target.wareHouse.Edit().location.coordinates.kind = 7;
        // Taken by value, because the assignment changes the target's copy and a reference would
        // show the new state on both sides of the comparison.
        const TGeoCoordinate before = target.wareHouse->location.coordinates;
        target = source;
        const TGeoCoordinate& after = target.wareHouse->location.coordinates;
        EXPECT_EQ(after.kind, before.kind) << targetOwnsACopy;
        EXPECT_EQ(after.X, before.X) << targetOwnsACopy;
        EXPECT_EQ(after.height, before.height) << targetOwnsACopy;
        EXPECT_EQ(after.longitude, 4.0) << targetOwnsACopy;
        EXPECT_EQ(after.latitude, 5.0) << targetOwnsACopy;
    }
    // A target in the source's state takes the source's own edits.
    COrder edited;
    edited.wareHouse.Edit().location.code = "EDITED";
    COrder target;
    target = edited;
    EXPECT_EQ(target.wareHouse->location.code, "EDITED");
    // Targets in the same state share the source's copy.
    const uint64_t stage = CWareHouseCopy::OpenStage();
    // The coordinates are cleared so that this copy has the same lookup state as a new order.
    // Nothing of the target's then has to be preserved, and the assignment can hand over the
    // shared copy itself, as the equal addresses below show.
    COrder& shared = Add([](CWareHouse& w) { w.location.coordinates = {}; });
    orders.ShareWarehouseCopies(stage);
    COrder other;
    other = shared;
    EXPECT_EQ(&*other.wareHouse, &*shared.wareHouse);
}

TEST_F(WareHouseCopyTest, AnEditOfEveryCopyKeepsThemShared)
{
    const uint64_t stage = CWareHouseCopy::OpenStage();
    for (int i = 0; i < 3; ++i)
        Add();
    Add([](CWareHouse& w) { w.location.code = "W2"; });
    orders.ShareWarehouseCopies(stage);
    // The edit goes through the collection, not through each order's Edit, which would give an
    // order its own copy as in the first test. The three equal orders therefore still share one
    // address afterwards.
    orders.EditWarehouseCopies([](CWareHouse& copy) { copy.location.nodeIndex = -1; });
    for (const COrder* order : orders) {
        EXPECT_TRUE(order->wareHouse.IsShared());
        EXPECT_EQ(order->wareHouse->location.nodeIndex, -1);
    }
    EXPECT_EQ(&*orders[0]->wareHouse, &*orders[2]->wareHouse);
    // Setting the same node everywhere does not merge the groups: the fourth order still differs
    // by its code W2.
    EXPECT_NE(&*orders[0]->wareHouse, &*orders[3]->wareHouse);
    EXPECT_EQ(orders[3]->wareHouse->location.code, "W2");
}

} // namespace
