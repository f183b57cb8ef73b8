// The published plan: read once from the decoded incumbent, answered from without the engine.

#include "document/PlanSnapshot.h"

#include "MemoryFieldRecord.h"
#include "PlanRulesFixture.h"
#include "document/IncumbentTrips.h"
#include "document/PlanCatalogue.h"
#include "document/PlanDecoding.h"
#include "document/WebExport.h"
#include "model/TruckTrips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---- Reading the plan ---------------------------------------------------------------------------

using PlanSnapshotTest = PlanRulesTest;

TEST_F(PlanSnapshotTest, AnAttachedPlanIsPublishedAsTheIncumbentDecodesIt)
{
    auto document = OpenPlan(12, true, {3, 7});
    const TPlanSnapshotPtr snapshot = document->PlanSnapshot();
    ASSERT_NE(snapshot, nullptr);

    CTrevantorEngine& engine = *document->Engine();
    const std::lock_guard<std::recursive_mutex> readers(engine.GetReadersLock());
    const CWorkspaceTrips& decoded = TripsOf(DecodedIncumbent(engine, "test")).trips;
    ASSERT_EQ(snapshot->PairCount(), decoded.GetPairCount());
    int servedStops = 0;
    for (int row = 0; row < decoded.GetPairCount(); ++row) {
        const CTruckTrips& plan = *decoded.GetPairPlan(row);
        const auto trips = snapshot->PairTrips(row);
        ASSERT_EQ(static_cast<int>(trips.size()), plan.GetTripCount()) << "pair " << row;
        for (int t = 0; t < plan.GetTripCount(); ++t) {
            const CTrip& trip = *plan.GetTrip(t);
            const auto stops = snapshot->TripStops(trips[t]);
            ASSERT_EQ(static_cast<int>(stops.size()), trip.GetStopCount());
            for (int s = 0; s < trip.GetStopCount(); ++s) {
                const CStopPoint& stop = trip.stops[s];
                EXPECT_EQ(stops[s].order, stop.order);
                EXPECT_EQ(stops[s].kind, stop.type);
                EXPECT_EQ(stops[s].startMinute, stop.start);
                EXPECT_EQ(stops[s].endMinute, stop.end);
                EXPECT_FLOAT_EQ(stops[s].km, stop.km);
                EXPECT_EQ(stops[s].node, stop.place ? stop.place->nodeIndex : -1);
                EXPECT_EQ(stops[s].place, stop.place);
                EXPECT_EQ(snapshot->Message(stops[s]), stop.messages.Read());
                EXPECT_EQ(stops[s].subtrip, stop.subTripNumber);
                servedStops += IsOrderStopType(stop.type) ? 1 : 0;
            }
            EXPECT_FLOAT_EQ(trips[t].km, plan.GetTripQuantities(t).km);
            EXPECT_EQ(trips[t].assignmentState, trip.GetAssignmentState());
            // The result rows' figures of the trip, for its own pair.
            const TTripTotalFigures figures = plan.GetTripTotals(decoded.scope, t, row);
            EXPECT_FLOAT_EQ(trips[t].totalKm, figures.km);
            EXPECT_EQ(trips[t].mixedZones, figures.mixedZones != 0);
            EXPECT_EQ(trips[t].bigEnough, figures.bigEnough != 0);
            const TSnapshotStop* start = snapshot->StopAt(trips[t].startStop);
            ASSERT_NE(start, nullptr);
            EXPECT_EQ(start->startMinute, plan.GetTripStartStop(t)->start);
        }
        // The pair's figures are the evaluation's, its summary completed at publish.
        const TSnapshotPair& pair = snapshot->pairs[row];
        EXPECT_FLOAT_EQ(pair.evaluatedKm, plan.loadState.totalKm);
        EXPECT_EQ(pair.firstTripWithinLimits, plan.CheckFirstTripLimits(decoded.scope));
        EXPECT_FLOAT_EQ(pair.driverCost, plan.loadState.driverCost);
        EXPECT_EQ(pair.assignmentState, plan.GetAssignmentState());
        if (plan.GetTripCount() > 0)
            EXPECT_EQ(pair.startMinute, plan.GetTrip(0)->stops.front().start);
        EXPECT_EQ(document->PairPlanOrders(row), PairOrders(plan));
    }
    EXPECT_GT(servedStops, 0);
    EXPECT_EQ(snapshot->totals.scheduledOrders, decoded.CountScheduledOrders());

    // Every order is either served, unassigned or deactivated.
    std::vector<int> deactivated;
    for (const TSnapshotOrder& order : snapshot->deactivatedOrders)
        deactivated.push_back(order.order);
    EXPECT_EQ(deactivated, (std::vector<int>{3, 7}));
    std::vector<int> accounted = snapshot->unassignedOrders;
    accounted.insert(accounted.end(), deactivated.begin(), deactivated.end());
    for (int row = 0; row < snapshot->PairCount(); ++row)
        for (int order : document->PairPlanOrders(row))
            accounted.push_back(order);
    std::sort(accounted.begin(), accounted.end());
    std::vector<int> all(12);
    for (int k = 0; k < 12; ++k)
        all[k] = k;
    EXPECT_EQ(accounted, all);
}

// The decoding a published plan keeps lives as long as the plan: its stop lists hold their
// stops and no room grown for more.
TEST_F(PlanSnapshotTest, APublishedDecodingKeepsNoSpareRoomForStops)
{
    auto document = OpenPlan(12);
    const TPlanSnapshotPtr snapshot = document->PlanSnapshot();
    ASSERT_NE(snapshot, nullptr);
    const CWorkspaceTrips* decoded = DecodedTrips(*snapshot);
    ASSERT_NE(decoded, nullptr);
    std::size_t stops = 0;
    for (int row = 0; row < decoded->GetPairCount(); ++row) {
        const CTruckTrips& plan = *decoded->GetPairPlan(row);
        for (int t = 0; t < plan.GetTripCount(); ++t) {
            const std::vector<CStopPoint>& list = plan.GetTrip(t)->stops;
            EXPECT_EQ(list.capacity(), list.size()) << "pair " << row << " trip " << t;
            stops += list.size();
        }
    }
    EXPECT_GT(stops, 0u);
}

TEST_F(PlanSnapshotTest, EachPublicationIsANewGenerationAndReadersKeepTheirs)
{
    auto document = OpenPlan(8);
    const TPlanSnapshotPtr first = document->PlanSnapshot();
    ASSERT_NE(first, nullptr);
    const std::size_t stops = first->stops.size();

    ASSERT_TRUE(document->PublishPlanSnapshot());
    const TPlanSnapshotPtr second = document->PlanSnapshot();
    EXPECT_GT(second->generation, first->generation);
    EXPECT_NE(second, first);
    // The reader still holding the first one reads it whole.
    EXPECT_EQ(first->stops.size(), stops);
    ASSERT_NE(DecodedTrips(*first), nullptr);
    EXPECT_EQ(DecodedTrips(*first)->GetPairCount(), first->PairCount());

    // Stopped, the plan of the stop stays readable, and nothing new is published without an
    // engine.
    StopQuietly(*document);
    const TPlanSnapshotPtr stopped = document->CurrentPlanSnapshot();
    ASSERT_NE(stopped, nullptr);
    EXPECT_GE(stopped->generation, second->generation);
    EXPECT_TRUE(document->HasStoppedPlan());
    EXPECT_FALSE(document->PublishPlanSnapshot());
    double distance = std::numeric_limits<double>::max();
    EXPECT_GE(document->NearestPlanStop(0, 0, distance).row, 0);

    // Once an order has left the list the stopped plan names orders that are not there: gone.
    ModelContext().orders.RemoveOrderLines(ModelContext().orders.GetSize() - 1);
    EXPECT_EQ(document->CurrentPlanSnapshot(), nullptr);
    EXPECT_FALSE(document->HasStoppedPlan());
    distance = std::numeric_limits<double>::max();
    EXPECT_EQ(document->NearestPlanStop(0, 0, distance).row, -1);
    EXPECT_TRUE(document->PairPlanOrders(0).empty());
}

TEST_F(PlanSnapshotTest, APlanWithoutEngineHasNoSnapshot)
{
    auto document = OpenPlan(8, false);
    EXPECT_EQ(document->PlanSnapshot(), nullptr);
    EXPECT_EQ(document->NearestDeactivatedOrder(0, 0), -1);
}

// Records the outputs asked for and the solution each was written from.
class SnapshotOutputs : public CNullReportOutputs
{
  public:
    bool Generate(int kind, const trv::OleDate&, const std::string&,
                  const TPlanSnapshot& solution) override
    {
        kinds.push_back(kind);
        solutions.push_back(&solution);
        return true;
    }

    std::vector<int> kinds;
    std::vector<const TPlanSnapshot*> solutions;
};

TEST_F(PlanSnapshotTest, AnOutputAskedForIsWrittenFromThePlanPublishedForIt)
{
    for (const bool started : {true, false}) {
        SCOPED_TRACE(started ? "with a search" : "without one");
        auto document = OpenPlan(8, started);
        auto owned = std::make_unique<SnapshotOutputs>();
        const SnapshotOutputs& outputs = *owned;
        document->SetReportOutputs(std::move(owned));
        const TPlanSnapshotPtr before = document->PlanSnapshot();
        EXPECT_EQ(document->GeneratePlanOutput(3), started);
        if (!started) {
            EXPECT_TRUE(outputs.kinds.empty());
            continue;
        }
        const TPlanSnapshotPtr written = document->PlanSnapshot();
        ASSERT_NE(written, nullptr);
        ASSERT_NE(before, nullptr);
        EXPECT_GT(written->generation, before->generation);
        EXPECT_EQ(outputs.kinds, std::vector<int>{3});
        EXPECT_EQ(outputs.solutions, std::vector<const TPlanSnapshot*>{written.get()});
    }
}

// ---- Queries over a hand-made plan -------------------------------------------------------------

TSnapshotStop Stop(int order, int kind, double x, double y, int node = 0)
{
    TSnapshotStop stop;
    stop.order = order;
    stop.kind = kind;
    stop.x = x;
    stop.y = y;
    stop.node = node;
    return stop;
}

// Two pairs: the first with a depot at the origin, order 1 at (1, 0), a pause at (2, 0) and order
// 2 at (4, 0); the second with order 3 at (1, 0) and an unlocated order 4.
TPlanSnapshot TwoPairs()
{
    TPlanSnapshot plan;
    plan.stops = {Stop(-1, STOP_DEPOT, 0, 0),     Stop(1, STOP_DELIVERY, 1, 0),
                  Stop(-1, STOP_SLEEPING, 2, 0),  Stop(2, STOP_DELIVERY, 4, 0),
                  Stop(3, STOP_COLLECTION, 1, 0), Stop(4, STOP_DELIVERY, 0, 0, -1)};
    plan.trips = {{0, 2}, {2, 2}, {4, 2}};
    plan.pairs = {{0, 2}, {2, 1}};
    plan.deactivatedOrders = {{5, 0, 3, 3}, {6, -1, 0, 0}, {7, 0, 1, 1}, {8, 0, 1, 1}};
    return plan;
}

// A hand-made pair plan: a depot, a wait for the window to open, a late delivery, the return.
TEST(PlanSnapshotRead, AStopKeepsItsArrivalWaitAndReasonsAndThePairItsSpan)
{
    CWorkspaceTrips decoded;
    decoded.AddPairPlan();
    decoded.GetPairPlan(0)->ClearTrips();
    CTrip& trip = decoded.GetPairPlan(0)->AddTrip();
    const struct
    {
        int type, order, start, end;
        const char* messages;
    } stops[] = {{STOP_DEPOT, -1, 480, 480, ""},
                 {STOP_WAITING_FOR_OPEN, -1, 500, 540, ""},
                 {STOP_DELIVERY, 7, 540, 560, "late by 20"},
                 {STOP_RETURN, -1, 600, 600, ""}};
    for (const auto& spec : stops) {
        CStopPoint& stop = trip.AddStop();
        stop.type = spec.type;
        stop.order = spec.order;
        stop.start = spec.start;
        stop.end = spec.end;
        stop.messages += spec.messages;
    }
    TPlanSnapshot snapshot;
    ReadPlanSnapshot(decoded, false, snapshot);
    ASSERT_EQ(snapshot.stops.size(), 4u);
    const TSnapshotStop& served = snapshot.stops[2];
    EXPECT_EQ(served.arrivalMinute, 500);
    EXPECT_EQ(served.waitMinutes, 40);
    EXPECT_EQ(served.startMinute, 540);
    EXPECT_EQ(snapshot.Message(served), "late by 20");
    EXPECT_EQ(snapshot.stops[1].waitMinutes, 0);
    EXPECT_EQ(snapshot.stops[1].arrivalMinute, 500);
    EXPECT_EQ(snapshot.Message(snapshot.stops[0]), "");
    EXPECT_EQ(snapshot.messages.size(), 1u);
    EXPECT_EQ(snapshot.pairs[0].startMinute, 480);
    EXPECT_EQ(snapshot.pairs[0].endMinute, 600);
    EXPECT_EQ(snapshot.pairs[0].stopCount, 4);
    int t = -1;
    int s = -1;
    ASSERT_TRUE(FindOrderStop(snapshot, 0, 7, t, s));
    EXPECT_EQ(std::make_pair(t, s), std::make_pair(0, 2));
    EXPECT_FALSE(FindOrderStop(snapshot, 0, 8, t, s));
    EXPECT_FALSE(FindOrderStop(snapshot, 3, 7, t, s));
}

// Two pairs, the first without trips; the second's first trip ends at the next trip's load.
TEST_F(PlanSnapshotTest, ATripsEndAndKilometresMayLieInTheNextTrip)
{
    // The program's catalogue, for the stop columns.
    const auto document = OpenPlan(2, false);
    auto decoded = std::make_shared<CWorkspaceTrips>();
    for (int row = 0; row < 2; ++row) {
        decoded->AddPairPlan();
        decoded->GetPairPlan(row)->ClearTrips();
    }
    CTruckTrips& plan = *decoded->GetPairPlan(1);
    const struct
    {
        int trip, type, start, subtrip;
        float km;
    } stops[] = {{0, STOP_DEPOT, 480, 0, 0},     {0, STOP_LOAD, 500, 0, 3},
                 {0, STOP_DELIVERY, 540, 1, 10}, {0, STOP_DELIVERY, 560, 1, 0},
                 {1, STOP_LOAD, 700, 0, 5},      {1, STOP_DAY_OFF, 720, 0, 0},
                 {1, STOP_DELIVERY, 760, 1, 8},  {1, STOP_DEPOT, 800, 0, 6}};
    for (const auto& spec : stops) {
        if (spec.trip == plan.GetTripCount())
            plan.AddTrip();
        CStopPoint& stop = plan.GetTrip(spec.trip)->AddStop();
        stop.type = spec.type;
        stop.start = spec.start;
        stop.end = spec.start + 10;
        stop.subTripNumber = spec.subtrip;
        stop.km = spec.km;
    }
    plan.GetTrip(1)->stops[1].offDayWindow = 2;
    plan.GetTrip(0)->stops[1].efficiencyPercent = 75;
    TPlanSnapshot snapshot;
    ReadPlanSnapshot(*decoded, false, snapshot);
    ASSERT_EQ(snapshot.stops.size(), 8u);
    const auto trips = snapshot.PairTrips(1);
    ASSERT_EQ(trips.size(), 2u);
    EXPECT_EQ(trips[0].startStop, 0);
    EXPECT_EQ(trips[0].endStop, 4); // the second trip's load
    EXPECT_EQ(trips[1].startStop, 4);
    EXPECT_EQ(trips[1].endStop, 7);
    EXPECT_FLOAT_EQ(trips[0].totalKm, 13 + 5); // and the leg to the next trip's first stop
    EXPECT_FLOAT_EQ(trips[1].totalKm, 8 + 6);
    EXPECT_EQ(snapshot.StopAt(8), nullptr);
    EXPECT_EQ(snapshot.StopAt(-1), nullptr);
    for (std::size_t k = 0; k < snapshot.stops.size(); ++k)
        EXPECT_EQ(snapshot.stops[k].subtrip, stops[k].subtrip) << k;
    EXPECT_EQ(snapshot.stops[5].offDayWindow, 2);
    EXPECT_FLOAT_EQ(snapshot.stops[1].efficiencyPercent, 75);

    // The catalogue finds the decoded stop behind each published one and shows the visit's km
    // without touching the plan; a stop outside the plan shows its own figures.
    KeepDecodedTrips(snapshot, decoded);
    const CPlanCatalogue catalogue(snapshot);
    for (std::size_t k = 0; k < snapshot.stops.size(); ++k) {
        CMemoryFieldRecord record;
        catalogue.WriteStopColumns(snapshot.stops[k], 42, record);
        EXPECT_EQ(record.Current()["STOP_POINT_START"], std::to_string(stops[k].start)) << k;
        EXPECT_EQ(record.Current()["STOP_POINT_KM"], "42") << k;
    }
    EXPECT_FLOAT_EQ(plan.GetTrip(1)->stops[2].km, 8);
    TSnapshotStop outside;
    outside.kind = STOP_NOT_SCHEDULED;
    outside.startMinute = kUnsetTime;
    CMemoryFieldRecord record;
    catalogue.WriteStopColumns(outside, 0, record);
    EXPECT_EQ(record.Current()["STOP_POINT_TYPE"], std::to_string(STOP_NOT_SCHEDULED));
}

TEST(PlanSnapshotQueries, NearestStop)
{
    const TPlanSnapshot plan = TwoPairs();
    struct TCase
    {
        double x, y, bound;
        int row; // searched pair, -1 every pair
        TSnapshotNearest expected;
        double distance;
    };
    const double any = std::numeric_limits<double>::max();
    const TCase cases[] = {
        // The depot at the origin never competes; the unlocated stop neither.
        {0, 0, any, -1, {1, 0, 0, 3}, 1},
        // A pause takes the order met before it.
        {2, 0.1, any, -1, {0, 1, 0, 1}, 0.1},
        {3.9, 0, any, -1, {0, 1, 1, 2}, 0.1},
        // Equal distances: the last stop met wins, across pairs too.
        {1, 0, any, -1, {1, 0, 0, 3}, 0},
        {1, 0, any, 0, {0, 0, 1, 1}, 0},
        // Nothing within the bound.
        {10, 0, 1, -1, {}, 1},
        // A row outside the plan finds nothing.
        {1, 0, any, 5, {}, any},
    };
    for (const TCase& c : cases) {
        double distance = c.bound;
        const TSnapshotNearest found = NearestStop(plan, c.x, c.y, distance, c.row);
        EXPECT_EQ(found.row, c.expected.row) << c.x << "," << c.y << " row " << c.row;
        EXPECT_EQ(found.trip, c.expected.trip) << c.x << "," << c.y << " row " << c.row;
        EXPECT_EQ(found.stop, c.expected.stop) << c.x << "," << c.y << " row " << c.row;
        EXPECT_EQ(found.order, c.expected.order) << c.x << "," << c.y << " row " << c.row;
        EXPECT_NEAR(distance, c.distance, 1e-9) << c.x << "," << c.y << " row " << c.row;
    }
}

TEST(PlanSnapshotQueries, NearestDeactivatedOrderAndRows)
{
    const TPlanSnapshot plan = TwoPairs();
    // The unlocated order 6 sits nearer but has no node; of 7 and 8 the last wins.
    EXPECT_EQ(NearestDeactivatedOrder(plan, 0, 0), 8);
    EXPECT_EQ(NearestDeactivatedOrder(plan, 3, 2.9), 5);
    EXPECT_EQ(NearestDeactivatedOrder(TPlanSnapshot{}, 0, 0), -1);

    // Orders beyond the list's count (split pieces) are left out.
    EXPECT_EQ(SnapshotPairOrders(plan, 0, 10), (std::vector<int>{1, 2}));
    EXPECT_EQ(SnapshotPairOrders(plan, 0, 2), (std::vector<int>{1}));
    EXPECT_TRUE(SnapshotPairOrders(plan, 2, 10).empty());
    EXPECT_EQ(FirstStopRow(plan, 0, 0), 0);
    EXPECT_EQ(FirstStopRow(plan, 0, 1), 2);
    EXPECT_EQ(FirstStopRow(plan, 0, 9), 4);
}

} // namespace
