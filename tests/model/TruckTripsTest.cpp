/*
 * Builds small fleets and checks the plans a workspace keeps for each pair of lorry and driver:
 * resetting them, inserting and reordering trips, copying stops between plans, reducing quantities
 * and answering queries. Pairs are added before ResetTruckTrips, because it makes one plan per
 * pair, and a pair's row then indexes both the fleet's pairs and the plans. A reset plan already
 * holds a trip with its depot stop, so the first trip a test adds has index 1. Orders, parameters
 * and the rejection and running-plan hooks are program-wide, so tests that install a local object
 * there take it out at the end.
 */
#include "model/TruckTrips.h"

#include "CleanModelTest.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "params/StateColors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Orders that exist only inside a workspace.
class FakeAdditionalOrders : public CAdditionalOrders
{
  public:
    // The count and positions cover just these extra orders, starting at 0; a stop refers to the
    // first one by the size of the program-wide list.
    int GetCount() const override { return orders.GetSize(); }
    COrder* Get(int position) const override
    {
        // A position outside the list gives null, so callers may probe without checking the count
        // first.
        return position >= 0 && position < orders.GetSize() ? orders[position] : nullptr;
    }
    COrders orders;
};

class TruckTripsTest : public CleanFleetTest
{
  protected:
    // A pair of its own truck, trailer and (unless the code is empty) driver; its row.
    int AddPair(const std::string& id, const std::string& driverCode, int driverStart = 360)
    {
        CResources& fleet = Resources();
        CTrailer* trailer = fleet.trailers.GetOrAdd("R" + id);
        trailer->code = "R" + id;
        // This limit of 1000 is what the reduction tests measure their excess against.
        trailer->capacity[0] = 1000;
        CTruck* truck = fleet.trucks.GetOrAdd("T" + id);
        truck->code = "T" + id;
        return AddPairOn(fleet.lorries.Add(truck, trailer), driverCode, driverStart);
    }
    // Kept apart from AddPair so that pairs can be built on lorries that share a trailer, as the
    // twin test needs.
    int AddPairOn(CLorry* lorry, const std::string& driverCode, int driverStart = 360)
    {
        CResources& fleet = Resources();
        CDriver* driver = nullptr;
        if (!driverCode.empty()) {
            // A new record is made on each call, so two pairs given the same driver code have two
            // drivers that match by code alone.
            driver = fleet.drivers.AddNew();
            driver->code = driverCode;
            // The start of this window becomes the time of the depot stop when the plan is reset.
            driver->workingWindow = {driverStart, 1080};
        }
        int existed = 0;
        CLorryDriver* pair = fleet.pairs.Add(lorry, driver, existed);
        // The driver must know its row as well; a pair without a driver has no record to write it
        // to.
        if (driver)
            driver->pairRow = pair->row;
        return pair->row;
    }

    COrder& AddOrder()
    {
        COrders& orders = ModelContext().orders;
        COrder& order = *orders.AddOrder();
        // The position after adding is the size minus one; tests pass this index to stops.
        order.plan.index = orders.GetSize() - 1;
        return order;
    }

    static CStopPoint& AddStop(CTrip& trip, int type, int start, int order = -1,
                               const CLorry* lorry = nullptr)
    {
        CStopPoint& stop = trip.AddStop();
        stop.type = type;
        stop.start = start;
        // Each stop lasts 10 minutes, so tests give starts alone.
        stop.end = start + 10;
        stop.order = order;
        stop.lorry = lorry;
        return stop;
    }

    // A line the export may reduce.
    static COrderLine& AddReducibleLine(COrder& order, float quantity)
    {
        // Orders are reducible only with this flag at 0, so a test that wants a protected order
        // sets it after calling this helper.
        order.plan.doNotReduceQuantities = 0;
        auto* line = new COrderLine();
        line->adjustedQuantity = quantity;
        order.lines.Add(line);
        return *line;
    }

    // One trip loading `loaded` and delivering the orders, reduced for the lorry.
    static void Reduce(const CLorry* lorry, float loaded, const std::vector<int>& orders)
    {
        // The plan is local, but the stops refer to program-wide orders, so the reduced lines can
        // be read after it is gone.
        CTruckTrips plan;
        CTrip& trip = plan.AddTrip();
        // The load stop's quantity less the trailer's capacity is the excess to take away: 1300
        // against 1000 leaves 300.
        AddStop(trip, STOP_LOAD, 0).quantity = loaded;
        for (int order : orders)
            AddStop(trip, STOP_DELIVERY, 10, order);
        plan.ReduceQuantitiesAtExit({}, lorry, 0);
    }

    static std::vector<int> FirstStarts(const CTruckTrips& plan)
    {
        std::vector<int> starts;
        // Needs at least one stop in each trip, since front() on an empty list is undefined.
        for (int t = 0; t < plan.GetTripCount(); ++t)
            starts.push_back(plan.GetTrip(t)->stops.front().start);
        return starts;
    }

    CWorkspaceTrips workspace;
};

// ---- Initialisation ----------------------------------------------------------------------------

TEST_F(TruckTripsTest, EveryPairStartsWithItsDepotStop)
{
    AddPair("1", "D1", 420);
    AddPair("2", "");
    workspace.ResetTruckTrips();
    ASSERT_EQ(workspace.GetPairCount(), 2);

    const CTruckTrips& driven = *workspace.GetPairPlan(0);
    ASSERT_EQ(driven.GetTripCount(), 1);
    const CStopPoint& depot = driven.GetTrip(0)->stops.front();
    EXPECT_EQ(depot.type, STOP_DEPOT);
    EXPECT_EQ(depot.start, 420);
    // Compares addresses: the stop refers to the truck's own base and not to a copy of it.
    EXPECT_EQ(depot.place, &Resources().trucks[0]->base);
    EXPECT_EQ(driven.loadState.numberOfTrips, 1);
    EXPECT_EQ(driven.loadState.currentTime, 420);

    const CTruckTrips& driverless = *workspace.GetPairPlan(1);
    // Without a driver there is no working window to take a start from. The plan still has its
    // depot trip, but its load state counts no trips, which is why the total below is 1 for two
    // pairs.
    EXPECT_EQ(driverless.GetTrip(0)->stops.front().start, kUnsetTime);
    EXPECT_EQ(driverless.loadState.numberOfTrips, 0);
    EXPECT_EQ(driverless.loadState.latestTime, kLoadStateNoLimit);
    EXPECT_EQ(workspace.planTotals[kPlanTripCountTotal], 1);
}

TEST_F(TruckTripsTest, InitialisingAnInvalidRowResetsEveryPair)
{
    AddPair("1", "D1");
    AddPair("2", "D2");
    workspace.ResetTruckTrips();
    // Rows -1 and 2 lie just outside the two pairs. These rounds come first and reset both plans,
    // so the round for row 0 starts with one trip in each plan; row 1 then keeps its added trip, 2
    // in all, and its 99 minutes.
    for (int pair : {-1, 2, 0}) {
        for (int row = 0; row < 2; ++row) {
            CTruckTrips& plan = *workspace.GetPairPlan(row);
            AddStop(plan.AddTrip(), STOP_DELIVERY, 500);
            plan.loadState.accumulatedMinutes = 99;
        }
        workspace.InitTruckTrips(pair);
        for (int row = 0; row < 2; ++row) {
            const bool reset = pair != 0 || row == 0;
            EXPECT_EQ(workspace.GetPairPlan(row)->GetTripCount(), reset ? 1 : 2)
                << pair << " " << row;
            EXPECT_EQ(workspace.GetPairPlan(row)->loadState.accumulatedMinutes, reset ? 0 : 99);
        }
    }
}

TEST_F(TruckTripsTest, PlanDayOfWeekCountsFromMonday)
{
    AddPair("1", "D1");
    // 13 December 2026 is a Sunday.
    ASSERT_TRUE(ModelContext().planningDate.SetDate(2026, 12, 13));
    workspace.ResetTruckTrips();
    // Sunday is the last day of the week, 7 and not 0; the Monday after it is 1.
    EXPECT_EQ(workspace.GetPairPlan(0)->loadState.dayOfWeek, 7);
    ASSERT_TRUE(ModelContext().planningDate.SetDate(2026, 12, 14));
    // The load state is filled during initialisation, so the pair is initialised again after the
    // date has changed.
    workspace.InitTruckTrips(0);
    EXPECT_EQ(workspace.GetPairPlan(0)->loadState.dayOfWeek, 1);
}

// ---- Inserting trips ---------------------------------------------------------------------------

TEST_F(TruckTripsTest, AnEarlierTripTakesOverTheDepotStop)
{
    CTruckTrips plan;
    CTrip& first = plan.AddTrip();
    AddStop(first, STOP_DEPOT, 100);
    AddStop(first, STOP_LOAD, 300);
    // The pending trip is filled first and placed afterwards, because its position depends on the
    // start of its stops.
    AddStop(plan.NewPendingTrip(), STOP_LOAD, 200);
    plan.InsertTripByStart();
    ASSERT_EQ(plan.GetTripCount(), 2);
    EXPECT_EQ(plan.GetTrip(0)->stops[0].type, STOP_DEPOT);
    // The new trip at 200 goes ahead of the load at 300, and the depot stop moves to its front.
    // The plan reads depot 100 and load 200, then load 300, so the day still opens at the depot.
    EXPECT_EQ(plan.GetTrip(0)->stops[1].start, 200);
    EXPECT_EQ(FirstStarts(plan), (std::vector<int>{100, 300}));

    // A trip holding only the depot stop disappears once emptied.
    CTruckTrips alone;
    AddStop(alone.AddTrip(), STOP_DEPOT, 500);
    AddStop(alone.NewPendingTrip(), STOP_LOAD, 200);
    // The depot stop moves although its 500 is later than the load's 200. The trip it leaves has
    // no stops and is removed, so one trip with two stops remains.
    alone.InsertTripByStart();
    ASSERT_EQ(alone.GetTripCount(), 1);
    EXPECT_EQ(alone.GetTrip(0)->GetStopCount(), 2);

    AddStop(alone.NewPendingTrip(), STOP_LOAD, 900);
    // A later trip is simply appended: 900 comes after the first stop at 500, and the depot stays
    // where it is.
    alone.InsertTripByStart();
    EXPECT_EQ(FirstStarts(alone), (std::vector<int>{500, 900}));
}

TEST_F(TruckTripsTest, TripsAreReorderedOnlyByAPermutation)
{
    CTruckTrips plan;
    for (const int start : {100, 200, 300})
        AddStop(plan.AddTrip(), STOP_LOAD, start);
    // In turn: too short, a position named twice, a position past the end and a negative one. A
    // refused order must leave the plan as it was, not half moved.
    const std::vector<std::vector<int>> refused = {{0, 1}, {0, 1, 1}, {0, 1, 3}, {2, -1, 0}};
    for (const std::vector<int>& order : refused) {
        EXPECT_FALSE(plan.ReorderTrips(order));
        EXPECT_EQ(FirstStarts(plan), (std::vector<int>{100, 200, 300}));
    }
    // Entry i names the old position of the trip that comes to i, so 2, 0, 1 gives 300, 100, 200.
    // Read the other way round it would give 200, 300, 100.
    EXPECT_TRUE(plan.ReorderTrips({2, 0, 1}));
    EXPECT_EQ(FirstStarts(plan), (std::vector<int>{300, 100, 200}));
}

// ---- Copies ------------------------------------------------------------------------------------

TEST_F(TruckTripsTest, EscobaStopsGoToTheNamedDriversPairOnly)
{
    // A stop is copied when its text names the driver of another pair, without regard to case. Of
    // the four stops one qualifies: the sleeping stop is not copied, and the others name their own
    // pair's driver or one that does not exist.
    AddPair("1", "D1");
    AddPair("2", "D2");
    workspace.ResetTruckTrips();
    CTrip& trip = workspace.GetPairPlan(0)->AddTrip();
    AddStop(trip, STOP_DELIVERY, 600).texts.Edit().escobaDrivers = "d2";
    AddStop(trip, STOP_SLEEPING, 700).texts.Edit().escobaDrivers = "D2";
    AddStop(trip, STOP_DELIVERY, 800).texts.Edit().escobaDrivers = "D1"; // its own pair
    AddStop(trip, STOP_DELIVERY, 900).texts.Edit().escobaDrivers = "NOBODY";
    workspace.CopyEscobaStops();

    const CTruckTrips& target = *workspace.GetPairPlan(1);
    // The depot trip plus one trip for the single copied stop.
    ASSERT_EQ(target.GetTripCount(), 2);
    const CStopPoint& copy = target.GetTrip(1)->stops.front();
    EXPECT_EQ(copy.start, 600);
    EXPECT_EQ(copy.escobaCopy, 1);
    // The copy keeps the name as written, in lower case.
    EXPECT_EQ(copy.texts.Read().escobaDrivers, "d2");
    EXPECT_EQ(workspace.GetPairPlan(0)->GetTripCount(), 2);
}

// The two pairs share a trailer and a driver code but have different trucks. Stops are copied to
// the twin when HayEscobas is 0 and the twin has no stops beyond its depot stop.
TEST_F(TruckTripsTest, TwinStopsGoToAnEmptyTwinWithoutEscobaDrivers)
{
    CResources& fleet = Resources();
    CTruck* truck = fleet.trucks.GetOrAdd("T1");
    CTrailer* trailer = fleet.trailers.GetOrAdd("R1");
    trailer->code = "R1";
    CLorry* lorry = fleet.lorries.Add(truck, trailer);
    AddPairOn(lorry, "D1");
    const int twin = AddPairOn(fleet.lorries.Add(fleet.trucks.GetOrAdd("T2"), trailer), "D1");
    // AddPairOn does not set this, so the truck is given the twin's row by hand.
    truck->highestRow = twin;

    for (bool escobas : {true, false}) {
        UserParameters().HayEscobas = escobas ? 1 : 0;
        // Both rounds use the same workspace, so the plans are reset before stops are added again.
        workspace.ResetTruckTrips();
        CTrip& trip = *workspace.GetPairPlan(0)->GetTrip(0);
        AddStop(trip, STOP_LOAD, 500, -1, lorry);
        AddStop(trip, STOP_DELIVERY, 600, -1, lorry);
        workspace.CopyTwinStops();
        const CTruckTrips& twinPlan = *workspace.GetPairPlan(twin);
        // The depot stop opens the source trip, so the load and the delivery make two new trips
        // beside the twin's own: 3 in all.
        EXPECT_EQ(twinPlan.totals.hasCopies, escobas ? 0 : 1);
        // Each stop but the opening depot stop comes in a trip of its own.
        EXPECT_EQ(twinPlan.GetTripCount(), escobas ? 1 : 3);
        EXPECT_EQ(twinPlan.GetTrip(0)->GetStopCount(), 1);
    }

    // A twin with stops of its own receives nothing.
    workspace.ResetTruckTrips();
    AddStop(*workspace.GetPairPlan(0)->GetTrip(0), STOP_LOAD, 500, -1, lorry);
    // HayEscobas is still 0 from the last round, so it is this stop, and not the setting, that
    // prevents the copy. The twin keeps its depot stop and this load.
    AddStop(*workspace.GetPairPlan(twin)->GetTrip(0), STOP_LOAD, 700);
    workspace.CopyTwinStops();
    EXPECT_EQ(workspace.GetPairPlan(twin)->GetTrip(0)->GetStopCount(), 2);
    EXPECT_EQ(workspace.GetPairPlan(twin)->totals.hasCopies, 0);
}

TEST_F(TruckTripsTest, ProgramWideCopyTakesTheSharedTotalsAndLoadStates)
{
    AddPair("1", "D1", 480);
    workspace.ResetTruckTrips();
    // This 5 must not appear in the copy: the shared totals begin at kPlanTripCountTotal, which
    // holds 1, and the 7 behind it becomes entry 1.
    workspace.planTotals[0] = 5;
    workspace.planTotals[kPlanTripCountTotal + 1] = 7;
    workspace.GetPairPlan(0)->loadState.fareCounters = {1, 2, 3};
    // The copy is program-wide, so it is reset before use and again at the end to keep tests
    // independent.
    ResetPlanTripsCopy();
    CPlanTripsCopy& copy = PlanTripsCopy();
    // The array of plans has to exist before the workspace is copied into it.
    copy.CreateTruckTripsArray();
    copy.CopyTruckTripsToGlobal(workspace);
    EXPECT_EQ(copy.sharedTotals[0], 1); // the plan's trip count
    EXPECT_EQ(copy.sharedTotals[1], 7);
    EXPECT_EQ(copy.GetPairPlan(0)->loadState.currentTime, 480);
    EXPECT_EQ(copy.GetPairPlan(0)->loadState.fareCounters, (std::vector<int32_t>{1, 2, 3}));
    ResetPlanTripsCopy();
}

TEST_F(TruckTripsTest, PairStateColourAndOrderComparisonReadThePlan)
{
    AddPair("1", "D1");
    COrder& order = AddOrder();
    workspace.ResetTruckTrips();
    CTruckTrips& plan = *workspace.GetPairPlan(0);
    // Set by hand, so the colour can be checked without copying any stops.
    plan.totals.hasCopies = 1;
    TStateColors colors;
    EXPECT_EQ(Resources().pairs[0]->GetStateColor(plan.GetTripsView(), colors),
              colors.ByKey("ClonEscoba"));

    const CLorry* lorry = Resources().pairs[0]->lorry;
    CTrip& trip = plan.AddTrip();
    AddStop(trip, STOP_LOAD, 500, -1, lorry);
    AddStop(trip, STOP_DELIVERY, 600, 0, lorry);
    CWorkspaceRunningPlan running(workspace);
    TPlannedStop stop;
    ASSERT_TRUE(running.FindOrderStop(0, stop));
    EXPECT_EQ(stop.truckCode + stop.trailerCode + stop.driverCode, "T1R1D1");
    // Trips are counted from 1 here and stop positions from 0: the delivery is in the plan's
    // second trip, at position 1 after the load.
    EXPECT_EQ(stop.trip, 2);
    EXPECT_EQ(stop.stopPosition, 1);

    ModelContext().runningPlan = &running;
    // Truck, trailer and driver are the same as in the plan, and the order still counts as
    // changed.
    order.CompareWithPlan("T1", "R1", "D1", 0, 1);
    EXPECT_EQ(order.plan.assignmentChanged, 1);
    // The running plan is a local object, so the pointer must be cleared before the test ends.
    ModelContext().runningPlan = nullptr;
}

// ---- Plan queries ------------------------------------------------------------------------------

TEST_F(TruckTripsTest, AssignmentStatesCombine)
{
    // Differing states merge into a third one: 0x01 with 0x02 gives 0x04, and 0x08 with 0x10 gives
    // 0x20. A code of 0 has no say, and a merged state stays merged whatever follows.
    const struct
    {
        std::vector<int> codes;
        int expected;
    } cases[] = {
        {{}, 0},
        {{0, 0}, 0},
        {{0x08 | 0x01, 0x10 | 0x02}, 0x20 | 0x04},
        {{0x08 | 0x01, 0}, 0x08 | 0x01},
        {{0x10 | 0x02, 0x10 | 0x02, 0}, 0x10 | 0x02},
        {{0x20 | 0x04, 0x10 | 0x02}, 0x20 | 0x04},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CombineAssignmentStates(c.codes), c.expected);
}

TEST_F(TruckTripsTest, FirstTripLimits)
{
    AddPair("1", "D1");
    UserParameters().KmViajeLargo = 100;
    UserParameters().MinimoPorcentajeEficiencia = 50;
    // The return distance must exceed 100, so exactly 100 fails; an efficiency of 40 fails against
    // the minimum of 50.
    const struct
    {
        float efficiency;
        float returnKm;
        bool expected;
    } cases[] = {{60, 150, true}, {60, 100, false}, {40, 150, false}};
    for (const auto& c : cases) {
        CTruckTrips plan;
        CTrip& trip = plan.AddTrip();
        AddStop(trip, STOP_DEPOT, 0);
        AddStop(trip, STOP_LOAD, 10).efficiencyPercent = c.efficiency;
        // The outward leg makes up the rest of 300 km, so the total is the same in each row and
        // the result depends on the last leg alone.
        AddStop(trip, STOP_DELIVERY, 20).km = 300 - c.returnKm;
        AddStop(trip, STOP_DEPOT, 30).km = c.returnKm;
        EXPECT_EQ(plan.CheckFirstTripLimits({}), c.expected) << c.efficiency << " " << c.returnKm;
    }
}

// Rejects the orders of a set of pair rows.
class RowRejections : public CStopRejections
{
  public:
    uint32_t ComputeMask(int, int pairRow) const override
    {
        // The order is ignored, so a listed row is refused for whatever order is asked about.
        return std::find(rows.begin(), rows.end(), pairRow) != rows.end() ? 1u : 0u;
    }
    uint32_t GetStoredMask(int, int) const override { return 0; }
    bool IsUserRejected(int, int) const override { return false; }
    std::string GetRejectionText(uint32_t, int, int) const override { return {}; }
    std::vector<int> rows;
};

// A trip is big enough when its trailer is near the largest one that may serve an order, or that
// one has a single tank; of equal largest ones the first of the fleet counts.
TEST_F(TruckTripsTest, ATripIsBigEnoughAgainstTheLargestTrailerAllowed)
{
    const struct
    {
        float capacity;
        int tanks;
    } fleet[] = {{1000, 2}, {3000, 2}, {3000, 1}, {2000, 2}};
    for (int k = 0; k < 4; ++k) {
        const int row = AddPair(std::to_string(k), "D" + std::to_string(k));
        CTrailer& trailer = *Resources().pairs[row]->GetTrailer();
        trailer.capacity[0] = fleet[k].capacity;
        // The capacity is split evenly, so the number of tanks differs without changing the total.
        for (int tank = 0; tank < fleet[k].tanks; ++tank)
            trailer.tanks.AddTank(fleet[k].capacity / fleet[k].tanks, 0);
    }
    const int order = AddOrder().plan.index;
    CTruckTrips plan;
    CTrip& trip = plan.AddTrip();
    AddStop(trip, STOP_DEPOT, 0);
    AddStop(trip, STOP_DELIVERY, 20, order);
    RowRejections rejections;
    // Installs the local rejections and remembers the earlier pointer, which is put back below
    // before the local object ends.
    const CStopRejections* kept = std::exchange(ModelContext().stopRejections, &rejections);
    const struct
    {
        std::vector<int> rejecting;
        bool expected;
    } cases[] = {
        {{}, false},           // the first 3000 with two tanks, not the one-tank 3000
        {{1}, true},           // the one-tank 3000
        {{1, 2}, false},       // 2000: 1000 is below 85 %
        {{1, 2, 3}, true},     // the pair's own trailer
        {{0, 1, 2, 3}, false}, // none may serve it
    };
    for (const auto& c : cases) {
        rejections.rows = c.rejecting;
        // The plan is judged for row 0, whose trailer holds 1000. Against the two-tank 3000, 85 %
        // is 2550, so it is too small; with row 1 refused, the one-tank 3000 comes next and size
        // no longer matters.
        EXPECT_EQ(plan.GetTripTotals({}, 0, 0).bigEnough != 0, c.expected)
            << testing::PrintToString(c.rejecting);
    }
    ModelContext().stopRejections = kept;
}

TEST_F(TruckTripsTest, ReducingQuantitiesNeverGoesBelowZero)
{
    const CLorry* lorry = Resources().pairs[AddPair("1", "D1")]->lorry; // capacity 1000
    const struct
    {
        float percent;
        float loaded;
        float expectedBig;
        float expectedSmall;
    } cases[] = {
        {100, 1300, 800, 200}, // one line takes the whole excess of 300
        {50, 1300, 800, 200},  // halves until the excess is gone or another line is larger
        {0, 1300, 800, 200},
        {50, 5000, 0, 0}, // more excess than the lines hold: they end at 0, never below
    };
    for (const auto& c : cases) {
        // Gives each row a new order list, so the order added is number 0 again. The fleet must
        // survive this, as the lorry was fetched before the loop.
        ResetModelContext();
        UserParameters().PercentMaximoReducir = c.percent;
        COrder& order = AddOrder();
        COrderLine& big = AddReducibleLine(order, 1100);
        big.adjustedVolume = 110;
        // Volume follows quantity through this factor: 1100 at factor 10 is 110, and a reduction
        // to 800 must leave 80.
        big.factor = 10;
        COrderLine& small = AddReducibleLine(order, 200);
        Reduce(lorry, c.loaded, {0});
        EXPECT_NEAR(big.adjustedQuantity, c.expectedBig, 0.01) << c.percent;
        EXPECT_NEAR(big.adjustedVolume, c.expectedBig / 10, 0.01) << c.percent;
        EXPECT_NEAR(small.adjustedQuantity, c.expectedSmall, 0.01) << c.percent;
        EXPECT_GE(small.adjustedQuantity, 0);
    }
}

TEST_F(TruckTripsTest, PrioritisedOrdersAreReducedFirst)
{
    const CLorry* lorry = Resources().pairs[AddPair("1", "D1")]->lorry;
    COrderLine& plain = AddReducibleLine(AddOrder(), 900);
    COrder& first = AddOrder();
    first.plan.reduceQuantitiesFirst = 1;
    COrderLine& prioritised = AddReducibleLine(first, 400);
    COrderLine& kept = AddReducibleLine(AddOrder(), 5000);
    // Set after the helper, which clears the flag. This order has the largest line, so without the
    // flag it would be an obvious candidate.
    ModelContext().orders[2]->plan.doNotReduceQuantities = 1;
    Reduce(lorry, 1300, {0, 1, 2});
    EXPECT_NEAR(plain.adjustedQuantity, 900, 0.01);
    // The whole excess of 300 comes from the prioritised 400, although the plain line of 900 is
    // larger.
    EXPECT_NEAR(prioritised.adjustedQuantity, 100, 0.01);
    EXPECT_NEAR(kept.adjustedQuantity, 5000, 0.01);
}

TEST_F(TruckTripsTest, SummaryListsEachVehicleOnce)
{
    const int row = AddPair("1", "D1");
    const CLorry* lorry = Resources().pairs[row]->lorry;
    CTruckTrips plan;
    // An old value that the summary must replace, not extend.
    plan.totals.texts.Edit().trailersUsed = "kept";
    CTrip& trip = plan.AddTrip();
    AddStop(trip, STOP_DEPOT, 100);
    AddStop(trip, STOP_DELIVERY, 200, -1, lorry);
    // The same lorry appears in a second trip, yet its truck and trailer are listed once; the
    // depot stop has no lorry and adds nothing.
    AddStop(plan.AddTrip(), STOP_COLLECTION, 300, -1, lorry);
    plan.CalculateSummary();
    EXPECT_EQ(plan.totals.texts.Read().trailersUsed, "R1");
    EXPECT_EQ(plan.totals.texts.Read().trucksUsed, "T1");
    EXPECT_EQ(plan.totals.startTime, 100);
    EXPECT_EQ(plan.totals.totalTime, 200);
}

TEST_F(TruckTripsTest, PlanQueriesOverPairsAndCounters)
{
    AddPair("1", "D1");
    AddPair("2", "D2");
    for (int i = 0; i < 3; ++i)
        AddOrder();
    ModelContext().orders[2]->plan.mayStayUnserved = 1;
    FakeAdditionalOrders additional;
    additional.orders.AddOrder();
    workspace.scope.additionalOrders = &additional;
    workspace.scope.partitionCount = 1;
    workspace.ResetTruckTrips();
    // The stops lie in row 1's plan but carry row 0's lorry. The truck queries below go by the
    // stop's lorry, so truck 0 counts as used and truck 1 does not.
    const CLorry* lorry = Resources().pairs[0]->lorry;
    CTrip& trip = workspace.GetPairPlan(1)->AddTrip();
    AddStop(trip, STOP_LOAD, 400, -1, lorry);
    AddStop(trip, STOP_DELIVERY, 500, 2, lorry);
    // A second stop for the same order: it counts as one scheduled order and appears once in the
    // trip's orders, but it has its own row in the trip info.
    AddStop(trip, STOP_DELIVERY, 600, 2, lorry);
    AddStop(trip, STOP_DELIVERY, 700, 3, lorry); // the additional order

    // The additional order is planned too but is not counted here, so the result is 1.
    EXPECT_EQ(workspace.CountScheduledOrders(), 1);
    EXPECT_EQ(workspace.CountScheduledOptionalOrders(), 1);
    EXPECT_EQ(workspace.CountUsedLorries(), 1);
    int row = -1;
    int counter = -1;
    ASSERT_TRUE(workspace.FindOrderStop(2, row, counter));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(counter, 2); // after the depot trip's stop and the load
    EXPECT_FALSE(workspace.FindOrderStop(0, row, counter));
    EXPECT_TRUE(workspace.IsTruckInAnyTrip(0));
    EXPECT_FALSE(workspace.IsTruckInAnyTrip(1));

    // The counter runs over all stops of a pair: one stop in trip 0 plus position 2 in trip 1
    // gives 3. A trip, stop or row that does not exist gives -1.
    const struct
    {
        int row;
        int trip;
        int stop;
        int expected;
    } counters[] = {{1, 1, 2, 3},  {1, 0, 0, 0},  {1, 2, 0, -1},
                    {1, 1, 4, -1}, {2, 0, 0, -1}, {-1, 0, 0, -1}};
    for (const auto& c : counters)
        EXPECT_EQ(workspace.GetStopCounter(c.row, c.trip, c.stop), c.expected)
            << c.row << " " << c.trip << " " << c.stop;

    std::vector<int> orders;
    EXPECT_TRUE(workspace.GetTripOrders(1, 1, orders));
    EXPECT_EQ(orders, (std::vector<int>{2, 3}));
    COrdersTripInfo info;
    // Trip -1 takes in the pair's whole plan, while 5, which does not exist, is refused.
    EXPECT_TRUE(workspace.GetTripInfo(1, -1, info));
    EXPECT_EQ(info.rows.size(), 3u);
    EXPECT_FALSE(workspace.GetTripInfo(1, 5, info));
}

} // namespace
