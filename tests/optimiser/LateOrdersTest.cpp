/*
 * Checks how late deliveries are reported, how a minute becomes a dated text, and how a vehicle's
 * trips are put in order of time. The report test evaluates a small plan first and then compares
 * the filled record with times worked out by hand. The sorting test skips evaluation and writes
 * its trips straight into the gene's workspace. Dates in the texts count from the planning date in
 * the shared model context, so the tests that read them set it themselves.
 */
#include "optimiser/LateOrders.h"

#include "OptimiserFixture.h"
#include "optimiser/TrevantorGen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class LateOrdersTest : public ::testing::Test
{
  protected:
    // The fixture member is constructed before this body runs, so the date is set after the
    // fixture's own setup.
    LateOrdersTest() { ModelContext().planningDate = trv::OleDate(46000.0); } // 09/12/2025

    COptimiserFixture fixture;
};

TEST_F(LateOrdersTest, TheRecordSaysWhereTheOrderGoesAndWhoIsLate)
{
    // The day starts at 480 and both customers are 50 minutes away from the depot and 0 from
    // each other: the first is served at 530, after its window closed at 500; the second, open
    // until 1200 over two days, in time.
    const int row = fixture.AddPair();
    Resources().pairs[row]->GetTruck()->code = "T0";
    const int late = fixture.AddOrder(30, 40, row);
    const int inTime = fixture.AddOrder(30, 40, row);
    OrderAt(late).customer.location.openingHours.InsertWindow(420, 500);
    OrderAt(late).customer.location.name = "Late customer";
    CTimeTable& open = OrderAt(inTime).customer.location.openingHours;
    open.InsertWindow(480, 720);
    open.InsertWindow(900, 1200);
    OrderAt(inTime).plan.fromDay = trv::OleDate(46000.0);
    // Two plan days with two windows each give the four entries expected in serviceDays below.
    OrderAt(inTime).plan.toDay = trv::OleDate(46001.0);
    fixture.Finish();
    CTrevantorGen gene;
    // The list gives the visiting order, so the late customer comes first and the other follows at
    // the same place.
    fixture.SetBlock(gene, row, {late, inTime});
    gene.Evaluate(0);

    CSmartPtrArray<TRetrasados> list;
    FillLateOrders(gene, inTime, list);
    ASSERT_EQ(list.GetSize(), 1);
    const TRetrasados& record = *list[0];
    EXPECT_FLOAT_EQ(static_cast<float>(record.cost), gene.GetCoste());
    EXPECT_EQ(record.orderCode, "O1");
    EXPECT_EQ(record.pairRow, row);
    EXPECT_EQ(record.lorryText, "T0 / RP0");
    EXPECT_EQ(record.trip, 0);
    const CTrip& trip = *gene.Workspace().Trips(row).GetTrip(0);
    // Stops the test before a negative index is cast to an unsigned one and reads outside the
    // stops.
    ASSERT_GE(record.stop, 0);
    EXPECT_EQ(trip.stops[static_cast<std::size_t>(record.stop)].order, inTime);
    EXPECT_EQ(record.serviceDays, "09/12/2025|08:00-12:00#09/12/2025|15:00-20:00#"
                                  "10/12/2025|08:00-12:00#10/12/2025|15:00-20:00#");
    ASSERT_EQ(record.lateOrders.size(), 1u);
    const TLateOrder& entry = record.lateOrders.front();
    EXPECT_EQ(entry.orderCode, "O0");
    EXPECT_EQ(entry.name, "Late customer");
    // Arrival at 530 less the window's end at 500.
    EXPECT_EQ(entry.lateMinutes, 30);
    EXPECT_EQ(entry.arrival, "09/12/2025-08:50");
    // This order was given no plan days, and the day printed is day zero of OLE dates; 420 and 500
    // minutes are 07:00 and 08:20.
    EXPECT_EQ(entry.serviceDays, "30/12/1899|07:00-08:20#");

    // An order no vehicle serves has no place.
    FillLateOrders(gene, late, list);
    // Each call appends to the list, so this second record sits at index 1 and the next at 2.
    EXPECT_EQ(list[1]->pairRow, row);
    // Leaves the late order out of the vehicle; the plan must be evaluated again before the next
    // record is filled.
    fixture.SetBlock(gene, row, {inTime});
    gene.Evaluate(0);
    FillLateOrders(gene, late, list);
    EXPECT_EQ(list[2]->pairRow, -1);
    EXPECT_EQ(list[2]->trip, -1);
    EXPECT_TRUE(list[2]->arrival.empty());
    EXPECT_TRUE(list[2]->lateOrders.empty());
}

TEST(LateArrivalTextTest, MinutesFallOnTheirDay)
{
    ModelContext().planningDate = trv::OleDate(46000.25); // the time of day does not count
    struct Case
    {
        // Counted from midnight of the planning day: 1440 + 61 falls at 01:01 on the next day, and
        // -60 at 23:00 on the day before.
        int minute;
        const char* text;
    } const cases[] = {
        {0, "09/12/2025-00:00"},   {530, "09/12/2025-08:50"}, {1440 + 61, "10/12/2025-01:01"},
        {-60, "08/12/2025-23:00"}, {kUnsetTime, ""},          {kUnsetTime + 72, ""},
        {INT32_MAX, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LateArrivalText(c.minute), c.text) << c.minute;
    // The model context outlives the test, so the changed date must not reach the next one.
    ResetModelContext();
}

class SortTripsTest : public ::testing::Test
{
  protected:
    // A trip of stops of these types; the Load and Unload stops start at their minute.
    static void AddTrip(CTruckTrips& plan, const std::vector<std::pair<int, int>>& stops)
    {
        CTrip& trip = plan.AddTrip();
        for (const auto& [type, minute] : stops) {
            CStopPoint& stop = trip.AddStop();
            stop.type = type;
            stop.start = minute;
        }
    }
    // Needs a trip with at least one stop.
    static int Tag(const CTrip& trip) { return trip.stops.front().start; }

    COptimiserFixture fixture;
};

TEST_F(SortTripsTest, FictitiousVehiclesTakeTheirTripsInStartOrder)
{
    const int fictitious = fixture.AddPair();
    const int plain = fixture.AddPair();
    Resources().pairs[fictitious]->fictitious = 1;
    fixture.Finish();
    CTrevantorGen gene;
    gene.Workspace().Prepare();
    // Each trip opens with a depot stop whose start tags it.
    for (const int row : {fictitious, plain}) {
        // Both vehicles get identical trips, so only the fictitious flag can explain a different
        // result.
        CTruckTrips& plan = gene.Workspace().Trips(row);
        plan.ClearTrips();
        AddTrip(plan, {{STOP_DEPOT, 0}, {STOP_LOAD, 300}, {STOP_DELIVERY, 0}});    // 300
        AddTrip(plan, {{STOP_DEPOT, 1}, {STOP_DELIVERY, 0}, {STOP_UNLOAD, 100}});  // 100, after
        AddTrip(plan, {{STOP_DEPOT, 2}});                                          // none: after 1
        AddTrip(plan, {{STOP_DEPOT, 3}, {STOP_LOAD, 300}, {STOP_DELIVERY, 0}});    // 300 again
        AddTrip(plan, {{STOP_DEPOT, 4}, {STOP_LOAD, -100}, {STOP_COLLECTION, 0}}); // the day before
        AddTrip(plan, {{STOP_DEPOT, 5}, {STOP_DELIVERY, 0}});                      // none: after 4
    }
    std::vector<std::vector<unsigned>> permutations;
    SortTripsByStartTime(gene, permutations);
    EXPECT_TRUE(permutations.empty()) << "nothing moves without the mark";

    // The sort runs only on a marked gene and clears the mark when done.
    gene.tripsToSort = true;
    SortTripsByStartTime(gene, permutations);
    EXPECT_FALSE(gene.tripsToSort);
    std::vector<int> order;
    const CTruckTrips& sorted = gene.Workspace().Trips(fictitious);
    for (int trip = 0; trip < sorted.GetTripCount(); ++trip)
        order.push_back(Tag(*sorted.GetTrip(trip)));
    // The start times by tag are 300, 100, 100, 300, -100 and -100, where a trip without one takes
    // that of the trip before it. Equal times keep their former order, hence 4 before 5, 1 before
    // 2 and 0 before 3.
    EXPECT_EQ(order, (std::vector<int>{4, 5, 1, 2, 0, 3}));
    // Indexed by a trip's old position and holding its new one: old trip 0 is now fifth, so entry
    // 0 is 4, and old trip 4 is now first, so entry 4 is 0.
    EXPECT_EQ(permutations[static_cast<std::size_t>(fictitious)],
              (std::vector<unsigned>{4, 2, 3, 5, 0, 1}));
    const CTruckTrips& kept = gene.Workspace().Trips(plain);
    for (int trip = 0; trip < kept.GetTripCount(); ++trip)
        EXPECT_EQ(Tag(*kept.GetTrip(trip)), trip);
    // A vehicle whose trips were left alone has an empty entry, not an identity permutation.
    EXPECT_TRUE(permutations[static_cast<std::size_t>(plain)].empty());
}
