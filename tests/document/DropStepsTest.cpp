// Dropping a dragged order in the info panel, on hand-made trips and fixes: the timing, the
// cursor over the trucks list, the refusals and where the order lands.

#include "document/DropSteps.h"

#include "IdleStepEngine.h"
#include "KLV/CriticalSection.h"

#include <gtest/gtest.h>

using namespace drop_steps;

namespace {

// Runs the steps of a drop as plain functions on hand-built trips and fixes. A trip list and a
// target stop go into AssignOrders, which returns a walk; ApplyDrop then writes that walk into the
// fixes, indexed by order, and returns a place that tells whether a trip was opened. The cursor
// and refusal checks are tables of inputs and expected answers. The step lock check depends on
// shared state, the current step engine and the lock held by this thread, so its test sets the
// engine and clears it again.
TEST(DropSteps, TimingCursorAndRefusals)
{
    // Reaching the span of 2'000'000 exactly is enough; one less is still too early.
    EXPECT_TRUE(DropTooEarly(1'000'000, 1'000'000 + 1'999'999));
    EXPECT_FALSE(DropTooEarly(1'000'000, 1'000'000 + 2'000'000));

    struct EffectCase
    {
        int row;
        std::uint32_t mask;
        bool ctrl;
        DropEffect effect;
    };
    // With 3 pairs, rows 0 to 2 are pairs, row 3 still takes a drop and rows 4 and -1 refuse it.
    // On a pair, kAssignedElsewhere alone does not block a move, but a further bit such as 0x2
    // does unless ctrl turns it into a copy. On row 3 that same bit is ignored.
    const EffectCase effects[] = {
        {1, 0, false, DropEffect::Move},
        {1, kAssignedElsewhere, false, DropEffect::Move},
        {1, kAssignedElsewhere | 0x2, false, DropEffect::None},
        {1, 0x2, true, DropEffect::Copy},
        {3, 0x2, false, DropEffect::Move}, // the row past the pairs
        {4, 0, false, DropEffect::None},
        {-1, 0, true, DropEffect::None},
    };
    for (const EffectCase& c : effects)
        EXPECT_EQ(TrucksDragOverEffect(c.row, 3, c.mask, c.ctrl), c.effect) << c.row << c.mask;

    struct RefusalCase
    {
        bool served, loaded;
        const char *truck, *trailer;
        bool compareTrailer;
        DropRefusal refusal;
    };
    // Served refuses even when both codes match. Differing codes count only for a loaded order, so
    // the first row passes with X and Y, and a differing trailer counts only with compareTrailer:
    // the two T/Y rows differ in nothing else.
    const RefusalCase refusals[] = {
        {false, false, "X", "Y", true, DropRefusal::None},
        {true, false, "T", "R", true, DropRefusal::Served},
        {false, true, "T", "R", true, DropRefusal::None},
        {false, true, "X", "R", false, DropRefusal::LoadedElsewhere},
        {false, true, "T", "Y", false, DropRefusal::None},
        {false, true, "T", "Y", true, DropRefusal::LoadedElsewhere},
    };
    for (const RefusalCase& c : refusals)
        EXPECT_EQ(
            CheckDropOrder(c.served, c.loaded, c.truck, c.trailer, "T", "R", c.compareTrailer),
            c.refusal);
}

TEST(DropSteps, RefusedWhileThisThreadHoldsTheStepLock)
{
    EXPECT_FALSE(DropRefusedForStepLock("COrdersDropTarget::OnDrop")) << "no engine";
    IdleStepEngine engine;
    trv::SetCurrentStepEngine(&engine);
    EXPECT_FALSE(DropRefusedForStepLock("COrdersDropTarget::OnDrop"));
    {
        CStepLock menu("CDlgInfo::OnRclickOrdersInfo");
        EXPECT_TRUE(DropRefusedForStepLock("COrdersDropTarget::OnDrop"));
    }
    EXPECT_FALSE(DropRefusedForStepLock("COrdersDropTarget::OnDrop"));
    // The engine is a local, so the global pointer has to be cleared before it goes out of scope.
    trv::SetCurrentStepEngine(nullptr);
}

// Pair 0 with two trips: Depot, Load, orders 0 and 1, Depot | Depot, Load, order 2, Depot.
std::vector<TTrip> TwoTrips()
{
    // Each stop is its kind and its order: 1 is the Depot, 2 the Load, 4 an order stop, and -1
    // means no order. Counted over both trips, the first holds stops 0 to 4 and the second 5 to 8.
    return {{{1, -1}, {2, -1}, {4, 0}, {4, 1}, {1, -1}}, {{1, -1}, {2, -1}, {4, 2}, {1, -1}}};
}

TEST(DropSteps, WhereTheDroppedOrderLands)
{
    // Order 3 comes from pair 1; orders 0..2 are fixed to pair 0 as the trips show.
    struct Case
    {
        const char* name;
        int target; // stop counted over both trips
        TOrderFix dropped;
        std::vector<TOrderFix> others; // orders 0, 1, 2 after the drop
        bool opensTrip;
    };
    // A fix reads pair, trip, subtrip. Target 6 opens a new trip 2, so order 2 moves from 2/1 to
    // 3/1. Target 3 takes place 1/2 and pushes order 1 to 1/3. Target 4, the Depot closing trip 1,
    // lands behind order 2 at 2/2, and target 40 gives 3/1 without setting opensTrip.
    const Case cases[] = {
        {"first Depot", 0, {0, 1, 1}, {{0, 2, 1}, {0, 2, 2}, {0, 3, 1}}, true},
        {"Load of trip 2", 6, {0, 2, 1}, {{0, 1, 1}, {0, 1, 2}, {0, 3, 1}}, true},
        {"onto order 1", 3, {0, 1, 2}, {{0, 1, 1}, {0, 1, 3}, {0, 2, 1}}, false},
        {"later Depot", 4, {0, 2, 2}, {{0, 1, 1}, {0, 1, 2}, {0, 2, 1}}, false},
        {"below the last row", 40, {0, 3, 1}, {{0, 1, 1}, {0, 1, 2}, {0, 2, 1}}, false},
    };
    for (const Case& c : cases) {
        // Built anew for each case because ApplyDrop writes into it; entry 3 is the dragged order,
        // still on pair 1.
        std::vector<TOrderFix> fixes = {{0, 1, 1}, {0, 1, 2}, {0, 2, 1}, {1, 1, 1}};
        const TDropWalk walk = AssignOrders(TwoTrips(), c.target);
        const TDropPlace place = ApplyDrop(fixes, 3, 0, walk);
        EXPECT_EQ(place.opensTrip, c.opensTrip) << c.name;
        const auto same = [](const TOrderFix& a, const TOrderFix& b) {
            return a.pair == b.pair && a.trip == b.trip && a.subtrip == b.subtrip;
        };
        EXPECT_TRUE(same(fixes[3], c.dropped))
            << c.name << ": " << fixes[3].trip << "/" << fixes[3].subtrip;
        for (int order = 0; order < 3; ++order)
            EXPECT_TRUE(same(fixes[order], c.others[order]))
                << c.name << " order " << order << ": " << fixes[order].trip << "/"
                << fixes[order].subtrip;
    }
}

TEST(DropSteps, ServedOrderOnTheWayAndRealPosition)
{
    std::vector<TTrip> trips = TwoTrips();
    trips[0][2].realTimeServed = true;
    // The number 7 differs from the trip's position in the list, so the result shows that the
    // dropped order takes the served stop's trip number and not a count from 1.
    trips[0][2].assignedTrip = 7;
    const TDropWalk walk = AssignOrders(trips, 3);
    EXPECT_TRUE(walk.servedMet);
    EXPECT_TRUE(walk.recalculate);
    // Order 1 alone gets a new fix: served order 0 before the target and order 2 in the next trip
    // are not listed.
    ASSERT_EQ(walk.fixes.size(), 1u);
    EXPECT_EQ(walk.fixes[0].order, 1);
    std::vector<TOrderFix> fixes(4);
    ApplyDrop(fixes, 3, 0, walk);
    EXPECT_EQ(fixes[3].trip, 7);

    // One line per trip: the row stands for the order's stop among all stops.
    EXPECT_EQ(CalculaPosicionReal(TwoTrips(), 0), 2);
    // Row 2 is the third order stop: five stops of trip 1 plus the Depot and Load of trip 2 give
    // 7. A row past the last order gives -1.
    EXPECT_EQ(CalculaPosicionReal(TwoTrips(), 2), 7);
    EXPECT_EQ(CalculaPosicionReal(TwoTrips(), 9), -1);
    EXPECT_EQ(AssignOrders({}, 0).trip, 0);
}

} // namespace
