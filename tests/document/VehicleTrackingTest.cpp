// Where a tracked vehicle should be: the stop of its last report, the next stop still ahead of
// it, the leg between them with the point for the tracking time, and the report read for the
// trailer's own plate only.

#include "document/VehicleTracking.h"

#include "DocumentProcess.h"
#include "TempFolder.h"
#include "model/Orders.h"
#include "model/Trailer.h"
#include "model/TruckTrips.h"
#include "params/FetchFieldRecord.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// One stop of a trip as AddTrip takes it, with times in minutes on the same scale as the reports
// and the clock. A row without the last value, such as the depot or the return, keeps order -1 and
// so belongs to no order.
struct TStopSpec
{
    int type;
    int place; // index into the fixture's places
    int arrival;
    int departure;
    int order = -1;
};

// Runs TrackVehicle on one planned trip of four stops, with callbacks that record the leg asked
// for and answer the nearest stop from members. A test sets those members before Track and reads
// track, legs and routeName after it.
class VehicleTrackingTest : public ::testing::Test
{
  protected:
    VehicleTrackingTest()
    {
        // Orders, trailers, drivers, lorries and pairs live in program-wide tables, so the state
        // is reset before the set-up and again in the destructor; otherwise one test's plates and
        // order codes could reach the next.
        ResetProgramState();
        for (int index = 0; index < 4; ++index) {
            TLocationData& place = places.emplace_back();
            place.code = "L" + std::to_string(index);
            place.name = "Place " + std::to_string(index);
            place.coordinates.longitude = -3.0 + index * 0.1;
            place.coordinates.latitude = 40.0 + index * 0.1;
        }
        for (const char* code : {"A7", "B8"}) {
            COrder& order = *ModelContext().orders.AddOrder();
            order.plan.index = ModelContext().orders.GetSize() - 1;
            order.EditText(ORDER_CODE) = code;
        }
        CTrailer* trailer = Resources().trailers.GetOrAdd("R1");
        CDriver* driver = Resources().drivers.AddNew();
        driver->name = "Ann";
        int existed = 0;
        pair = Resources().pairs.Add(Resources().lorries.Add(nullptr, trailer), driver, existed);
        plan.ClearTrips();
        // Depot, the two orders' customers (their place codes are not the order codes), return.
        AddTrip({{STOP_DEPOT, 0, 480, 480},
                 {STOP_DELIVERY, 1, 540, 560, 0},
                 {STOP_DELIVERY, 2, 600, 620, 1},
                 {STOP_RETURN, 0, 680, 680}});
    }
    ~VehicleTrackingTest() override { ResetProgramState(); }

    void AddTrip(const std::vector<TStopSpec>& stops)
    {
        CTrip& trip = plan.AddTrip();
        for (const TStopSpec& spec : stops) {
            CStopPoint& stop = trip.AddStop();
            stop.type = spec.type;
            stop.place = &places[static_cast<std::size_t>(spec.place)];
            stop.start = spec.arrival;
            stop.end = spec.departure;
            stop.order = spec.order;
        }
    }

    TVehicleReport Report(const std::string& place, int minute)
    {
        TVehicleReport report;
        report.placeText = place;
        report.minute = minute;
        return report;
    }

    // Tracks with a leg that records its stops and gives three points from departure to arrival.
    void Track(const TTrackingRequest& request)
    {
        const auto leg = [this](const CStopPoint& from, const CStopPoint& to,
                                const std::string& name, std::vector<TTrackPoint>& points) {
            legs.push_back({from.place->code, to.place->code});
            routeName = name;
            // Halfway gives a point that is neither end: from stop 2 to stop 3, departure 620 and
            // arrival 680 put it at 650, so the points are at 620, 650 and 680.
            const int middle = (from.end + to.start) / 2;
            points.push_back({from.place->coordinates.longitude, 0, from.end});
            points.push_back({0, 0, middle});
            points.push_back({to.place->coordinates.longitude, 0, to.start});
        };
        const auto nearest = [this](double, double, int& trip, int& stop) {
            trip = nearestTrip;
            stop = nearestStop;
            return nearestTrip >= 0;
        };
        TrackVehicle(*pair, track, plan, {}, request, nearest, leg);
    }

    // Stops point into this container. A deque keeps its elements where they are when it grows at
    // the end, and being declared before the plan it is destroyed after it.
    std::deque<TLocationData> places;
    CLorryDriver* pair = nullptr;
    TVehicleTrack track;
    CTruckTrips plan;
    std::vector<std::pair<std::string, std::string>> legs;
    std::string routeName;
    int nearestTrip = -1;
    int nearestStop = -1;
};

} // namespace

TEST_F(VehicleTrackingTest, ReportsLeadToTheNextStopAndThePointForTheTime)
{
    struct Case
    {
        const char* place; // "COD_LOCALIZACION"
        int reportMinute;
        int nowMinute;
        std::pair<std::string, std::string> leg;
        int trackedStop;
        int trackingTime;
        int currentPoint;
    };
    // The tracking time is the clock plus the delay of the report. For B8, arrival 600 reported at
    // 610 gives 615 + 10 = 625, and the current point is the first at or after it: of 620, 650 and
    // 680, index 1. For A7 at 590, points 560, 580 and 600 give index 2.
    const Case cases[] = {
        // The order code names stop 2 although its place is "L2"; 10 minutes late.
        {"B8", 610, 615, {"L2", "L0"}, 3, 625, 1},
        // Reported on time at the arrival: delay 0, tracking time is the clock.
        {"A7", 540, 590, {"L1", "L2"}, 2, 590, 2},
        // A location name finds its stop too.
        {"Place 1", 540, 580, {"L1", "L2"}, 2, 580, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        // Track only appends to this list, so the leg of the case before would still be in front.
        legs.clear();
        Track({0, c.nowMinute, Report(c.place, c.reportMinute)});
        ASSERT_EQ(legs.size(), 1u);
        EXPECT_EQ(legs[0], c.leg);
        EXPECT_EQ(track.trackedStop, c.trackedStop);
        EXPECT_EQ(track.trackingTime, c.trackingTime);
        EXPECT_EQ(track.currentPoint, c.currentPoint);
        EXPECT_EQ(track.trackedRoute.size(), 3u);
    }
}

TEST_F(VehicleTrackingTest, WithoutAPlaceTheNearestStopOfThePlanStarts)
{
    // The start comes from the callback here: stop 1 of trip 0. Stop 2 is the next one because its
    // arrival at 600 is still ahead of the delayed time, 570 + 20 = 590.
    nearestTrip = 0;
    nearestStop = 1;
    TVehicleReport report = Report("", 560);
    Track({0, 570, report});
    ASSERT_EQ(legs.size(), 1u);
    EXPECT_EQ(legs[0], std::make_pair(std::string("L1"), std::string("L2")));
    EXPECT_EQ(track.trackingTime, 590); // arrival 540 reported at 560: twenty minutes late
}

TEST_F(VehicleTrackingTest, PastItsLastStopTheVehicleWaitsThereAtTheClock)
{
    // B8 is reported on time at 600, so the tracking time is the clock, 700, which is later than
    // the return's arrival at 680. With no stop ahead no leg is requested, and the route is one
    // point at the return's place.
    Track({0, 700, Report("B8", 600)});
    EXPECT_TRUE(legs.empty());
    ASSERT_EQ(track.trackedRoute.size(), 1u);
    EXPECT_DOUBLE_EQ(track.trackedRoute[0].x, places[0].coordinates.longitude);
    EXPECT_DOUBLE_EQ(track.trackedRoute[0].y, places[0].coordinates.latitude);
    EXPECT_EQ(track.trackedRoute[0].minute, 700);
    EXPECT_EQ(track.trackedStop, 2); // where the report placed it
    EXPECT_EQ(track.trackingTime, 700);
    EXPECT_EQ(track.currentPoint, 0);
}

TEST_F(VehicleTrackingTest, AReferenceTimePassesOverLoadedAndServedOrders)
{
    SetTranslation("RutaVehiculoX", "Route of %s");
    // A7 is loaded and served, so its stop is passed and becomes the start of the leg; B8 is
    // loaded but not served, so its stop is the target. The time is the reference 550, not the
    // clock 900, and as the leg starts at 560 the current point is the first one.
    ModelContext().orders[0]->plan.realTimeLoaded = 1;
    ModelContext().orders[0]->plan.realTimeServed = 1;
    ModelContext().orders[1]->plan.realTimeLoaded = 1;
    Track({550, 900, std::nullopt});
    ASSERT_EQ(legs.size(), 1u);
    EXPECT_EQ(legs[0], std::make_pair(std::string("L1"), std::string("L2")));
    EXPECT_EQ(track.trackedStop, 2);
    EXPECT_EQ(track.trackingTime, 550);
    EXPECT_EQ(track.currentPoint, 0);
    EXPECT_EQ(routeName, "Route of " + pair->GetDriverName());
}

TEST_F(VehicleTrackingTest, NeitherReportNorReferenceLeavesTheRouteEmpty)
{
    // A point left from an earlier call has to go, or a vehicle without data would still show an
    // old route. The request's reference time of 0 counts as none.
    track.trackedRoute.push_back({1, 1, 1});
    Track({0, 600, std::nullopt});
    EXPECT_TRUE(legs.empty());
    EXPECT_TRUE(track.trackedRoute.empty());
}

TEST(VehicleTrackingLeg, WithoutRoadDataTheLegIsStraightFromDepartureToArrival)
{
    TLocationData from;
    from.coordinates.longitude = -3.5;
    from.coordinates.latitude = 40.1;
    TLocationData to = from;
    to.coordinates.longitude = -3.2;
    CStopPoint start;
    start.place = &from;
    start.start = 500;
    start.end = 530;
    CStopPoint next;
    next.place = &to;
    next.start = 600;
    std::vector<TTrackPoint> points;
    RoutingTrackingLeg(nullptr, start, next, "route", points);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_DOUBLE_EQ(points[0].x, -3.5);
    EXPECT_EQ(points[0].minute, 530);
    EXPECT_DOUBLE_EQ(points[1].x, -3.2);
    EXPECT_EQ(points[1].minute, 600);
    // A time before the leg gives the first point and one past it the last; between them it is the
    // next point, so 531 already gives index 1. An empty list gives -1.
    EXPECT_EQ(TrackPointAt(points, 529), 0);
    EXPECT_EQ(TrackPointAt(points, 531), 1);
    EXPECT_EQ(TrackPointAt(points, 700), 1);
    EXPECT_EQ(TrackPointAt({}, 700), -1);
}

// A plate holding a double quote is one literal of the filter: only its own record is read.
TEST(VehicleReport, ThePlateIsReadAsOneLiteral)
{
    ResetProgramState();
    trv::test::TempFolder folder("trv_tracking");
    const std::string definitions =
        folder.Write("Data.ini", "[BOOL]\nDEFAULT=S,N\n[TIME]\nDEFAULT=HH:MM\n"
                                 "[DATE]\nDEFAULT=DD/MM/YYYY\n"
                                 "[HORARIO_REAL_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\n"
                                 "[HORARIO_REAL]\nTRUCK=1\nHORA=2\nLONGITUD=3\nLATITUD=4\n"
                                 "COD_LOCALIZACION=5\n");
    // The second record's plate contains the filter's own syntax. Put in unescaped, it would make
    // the condition accept TRUCK equal to X or to Y, and the first record, minute 100, would
    // match; 200 shows that the whole text was compared.
    const std::string file = folder.Write("real.csv", "Y;100;-3.5;40.5;L1\n"
                                                      "X\" OR TRUCK=\"Y;200;-3.6;40.6;L2\n");
    CFetchRecordSource source(definitions, file);
    const std::optional<TVehicleReport> own = ReadVehicleReport(source, "X\" OR TRUCK=\"Y");
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->minute, 200);
    EXPECT_DOUBLE_EQ(own->longitude, -3.6);
    EXPECT_DOUBLE_EQ(own->latitude, 40.6);
    EXPECT_EQ(own->placeText, "L2");
    const std::optional<TVehicleReport> other = ReadVehicleReport(source, "Y");
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->minute, 100);
    EXPECT_FALSE(ReadVehicleReport(source, "Z").has_value());
    ResetProgramState();
}
