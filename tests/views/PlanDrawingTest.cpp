// The plan read into the map's render list: which stops, segments, colours, numbers and labels a
// plan gives in each mode and with each switch, and how it is painted.

#include "views/PlanDrawing.h"

#include "ViewsFixture.h"
#include "document/PlanDecoding.h"
#include "document/PlanSnapshot.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/Trip.h"
#include "model/TruckTrips.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <deque>

using namespace trv::map;

namespace {

// Braced lists in the tests build these, so the fields a test does not need can be left off the
// end: {STOP_DEPOT, 0} arrives at minute 0 and has no order.
struct TStopSpec
{
    int type;
    int place; // index into the fixture's places, -1 none
    // Minutes, with 1440 to a day; negative values lie before the planning day.
    int arrival = 0;
    // Index of an order in the model, counted from 0 in the order of the AddOrder calls.
    int order = -1;
};

// Each test follows the same order: NewPair, AddTrip on that pair's plan, then Published to take a
// snapshot, and only then a draw into the list. A change to the plan, pair or orders after
// Published shows only once it is called again.
class PlanDrawingTest : public ViewsTest
{
  protected:
    // Serves both as the node count given to the drawing and as the index of the one place whose
    // node falls outside it.
    static constexpr int kNodes = 8;

    PlanDrawingTest()
    {
        // Places 0 .. 7 with nodes; place 8 with a node outside the list.
        for (int index = 0; index <= kNodes; ++index) {
            TLocationData& place = places.emplace_back();
            place.name = "P" + std::to_string(index);
            place.nodeIndex = index;
            // Both coordinates grow with the index, so no two places share a point and a stop or
            // segment can be recognised by its position alone. Place 1 lies at -2.9, 40.05.
            place.coordinates.longitude = -3.0 + index * 0.1;
            place.coordinates.latitude = 40.0 + index * 0.05;
        }
    }

    // A pair of the program's fleet with its truck based at place 0.
    CLorryDriver& NewPair(bool fictitious = false)
    {
        // The current number of pairs keeps the plates apart; a repeated plate would hand two
        // pairs the same truck.
        const std::string plate = "T" + std::to_string(Resources().pairs.GetSize());
        CTruck* truck = Resources().trucks.GetOrAdd(plate);
        truck->base = places[0];
        CDriver* driver = Resources().drivers.AddNew();
        driver->code = "D" + plate;
        int existed = 0;
        CLorryDriver& pair =
            *Resources().pairs.Add(Resources().lorries.Add(truck, nullptr), driver, existed);
        pair.fictitious = fictitious ? 1 : 0;
        // Pair plans are added in step with the pairs, so the first NewPair call is row 0 for
        // PlanOf and AddLorry, the second row 1.
        plan.AddPairPlan();
        // The plan starts without the trip a fresh pair plan is given.
        plan.GetPairPlan(plan.GetPairCount() - 1)->ClearTrips();
        return pair;
    }

    CTruckTrips& PlanOf(int row) { return *plan.GetPairPlan(row); }

    // Appends one trip with its stops in the order given; calling it again on the same plan adds a
    // further trip.
    void AddTrip(CTruckTrips& trips, const std::vector<TStopSpec>& stops)
    {
        CTrip& trip = trips.AddTrip();
        for (const TStopSpec& spec : stops) {
            CStopPoint& stop = trip.AddStop();
            stop.type = spec.type;
            // The stop points into the fixture's places, so these must outlive the plan's use of
            // them. A negative index gives a stop without a place.
            stop.place = spec.place >= 0 ? &places[spec.place] : nullptr;
            stop.start = spec.arrival;
            stop.order = spec.order;
        }
    }

    // Nodes 0 to 7 are valid with this count; place 8, with node 8, is just past the end.
    TPlanDrawOptions Options(int mode = 1)
    {
        TPlanDrawOptions options;
        options.viewMode = mode;
        options.nodeCount = kNodes;
        return options;
    }

    // Goes through the same conversion as the drawing, which lets the tests compare points for
    // exact equality.
    trv::map::TMapPoint At(int place)
    {
        return GeoToMapUnits(
            {places[place].coordinates.longitude, places[place].coordinates.latitude});
    }

    // The plan as published now; the tests change it between draws.
    const TPlanSnapshot& Published()
    {
        // Starts from an empty snapshot so that nothing of an earlier reading is left in it. The
        // returned reference is to the member, so the next call replaces what it shows.
        published = TPlanSnapshot();
        ReadPlanSnapshot(plan, false, published);
        return published;
    }

    // A deque keeps its elements where they are while it grows at the end, so pointers to places
    // held by stops stay valid; a vector could move them.
    std::deque<TLocationData> places;
    CWorkspaceTrips plan;
    TPlanSnapshot published;
    CPlanRenderList list;
};

bool HasStopAt(const CPlanRenderList& list, const trv::map::TMapPoint& at)
{
    for (const TPlanStop& stop : list.stops)
        if (stop.at == at)
            return true;
    return false;
}

int CountSegments(const CPlanRenderList& list, bool thin)
{
    return static_cast<int>(
        std::count_if(list.segments.begin(), list.segments.end(),
                      [thin](const TPlanSegment& s) { return s.thin == thin; }));
}

} // namespace

// Only the fictitious pair visits place 6, so its absence shows that the whole pair was skipped,
// while places 1, 2, 4 and 5 cover both trips of the first pair and the trip of the second.
TEST_F(PlanDrawingTest, AllLorriesSkipTheFictitiousPairAndLeaveLabelsOut)
{
    CLorryDriver& first = NewPair();
    AddTrip(PlanOf(0),
            {{STOP_DEPOT, 0}, {STOP_DELIVERY, 1}, {STOP_COLLECTION, 2}, {STOP_DEPOT, 0}});
    AddTrip(PlanOf(0), {{STOP_LOAD, 3}, {STOP_DELIVERY, 4}, {STOP_UNLOAD, 3}, {STOP_RETURN, 0}});
    NewPair();
    AddTrip(PlanOf(1), {{STOP_DEPOT, 0}, {STOP_DELIVERY, 5}, {STOP_DEPOT, 0}});
    NewPair(true);
    AddTrip(PlanOf(2), {{STOP_DEPOT, 0}, {STOP_DELIVERY, 6}, {STOP_DEPOT, 0}});

    list.AddAllLorries(Published(), Options(1));

    for (int place : {1, 2, 4, 5})
        EXPECT_TRUE(HasStopAt(list, At(place))) << place;
    EXPECT_FALSE(HasStopAt(list, At(6)));
    EXPECT_TRUE(list.labels.empty());
    EXPECT_TRUE(list.Box().located);
    // The lorry's own colour while mode 1 draws it.
    ASSERT_FALSE(list.segments.empty());
    // The mask drops the top byte, leaving the 24 colour bits that a segment carries. The first
    // segment belongs to the first pair because rows are drawn in order.
    EXPECT_EQ(list.segments.front().color, first.GetColor() & 0xFFFFFFu);
}

// The trip has four legs counting the one from the start marker. Setting 1 draws all four
// normally, 0 leaves only two, and 2 draws those two normally and the other two thin.
TEST_F(PlanDrawingTest, DepotLegsFollowTheFromToBaseSetting)
{
    NewPair();
    // Depot, Unload, Delivery, Depot: the legs from and back to the depot are the question.
    AddTrip(PlanOf(0), {{STOP_DEPOT, 0}, {STOP_UNLOAD, 3}, {STOP_DELIVERY, 1}, {STOP_DEPOT, 0}});
    struct Case
    {
        int fromToBase;
        int normal;
        int thin;
    };
    // The start marker sits on the depot, so the trip's own depot stop makes the first leg.
    for (const Case& c : {Case{1, 4, 0}, Case{0, 2, 0}, Case{2, 2, 2}}) {
        TPlanDrawOptions options = Options(1);
        options.fromToBase = c.fromToBase;
        // Drawing appends to the list, so without this the counts of the earlier settings would be
        // added in.
        list.Clear();
        list.AddLorry(Published(), 0, false, -1, options);
        EXPECT_EQ(CountSegments(list, false), c.normal) << c.fromToBase;
        EXPECT_EQ(CountSegments(list, true), c.thin) << c.fromToBase;
    }
}

// The counter rises at a delivery or collection, and the other stops repeat its current value:
// depot 0, delivery 1, load and sleeping still 1, collection 2, return 2.
TEST_F(PlanDrawingTest, NumbersCountOnlyDeliveriesAndCollections)
{
    NewPair();
    AddTrip(PlanOf(0), {{STOP_DEPOT, 0},
                        {STOP_DELIVERY, 1},
                        {STOP_LOAD, 3},
                        {STOP_SLEEPING, 3},
                        {STOP_COLLECTION, 2},
                        {STOP_RETURN, 0}});
    TPlanDrawOptions options = Options(1);
    // Without lines the stops get numbered markers and no segments are made.
    options.linesShown = false;
    list.AddLorry(Published(), 0, false, -1, options);

    std::vector<std::pair<int, int>> numbered; // type, number
    // The start marker is of another kind, so the filter leaves it out and the depot appears once,
    // from the trip's own stop.
    for (const TPlanStop& stop : list.stops)
        if (stop.marker == TMarkerKind::kNumbered)
            numbered.emplace_back(stop.type, stop.number);
    const std::vector<std::pair<int, int>> expected{{STOP_DEPOT, 0},      {STOP_DELIVERY, 1},
                                                    {STOP_LOAD, 1},       {STOP_SLEEPING, 1},
                                                    {STOP_COLLECTION, 2}, {STOP_RETURN, 2}};
    EXPECT_EQ(numbered, expected);
    EXPECT_TRUE(list.segments.empty());
}

TEST_F(PlanDrawingTest, TripColoursRepeatAfterTheWholePalette)
{
    NewPair();
    // Two trips more than the palette has colours, so the last two must wrap round to the first
    // two.
    for (int trip = 0; trip < kRoutePaletteSize + 2; ++trip)
        AddTrip(PlanOf(0), {{STOP_DELIVERY, 1}, {STOP_DELIVERY, 2}});
    list.AddLorry(Published(), 0, true, -1, Options(2));

    // One segment a trip after the first leg from the start marker.
    std::vector<ColorRef> colours;
    // Matching both ends keeps just the leg from place 1 to place 2, one for each trip; legs from
    // the base or between trips would upset the count.
    for (const TPlanSegment& segment : list.segments)
        if (segment.from == At(1) && segment.to == At(2))
            colours.push_back(segment.color);
    ASSERT_EQ(colours.size(), static_cast<size_t>(kRoutePaletteSize + 2));
    EXPECT_NE(colours[0], colours[1]);
    EXPECT_EQ(colours[0], colours[kRoutePaletteSize]);
    EXPECT_EQ(colours[1], colours[kRoutePaletteSize + 1]);
    // Trip colours are looked up by a number starting at 1, so the first trip takes entry 1, not
    // 0.
    EXPECT_EQ(colours[0], RoutePaletteColor(1));
}

TEST_F(PlanDrawingTest, DayColoursTakeTheArrivalDayAlsoBeforeThePlanningDay)
{
    struct Case
    {
        int arrival;
        int index;
    };
    // The minutes are divided by 1440 with the fraction cut towards zero, so -10 is still day 0
    // while -1500 is day -1. Days then wrap at 46: -1 becomes 45 and 47 becomes 1.
    for (const Case& c : {Case{0, 0}, Case{1439, 0}, Case{1440 * 2 + 10, 2}, Case{-10, 0},
                          Case{-1500, 45}, Case{1440 * 47, 1}})
        EXPECT_EQ(DayColorIndex(c.arrival), c.index) << c.arrival;

    NewPair();
    // Minutes 2890 and 2950 both fall on day 2, since 2 * 1440 is 2880.
    AddTrip(PlanOf(0), {{STOP_DEPOT, 0}, {STOP_DELIVERY, 1, 2890}, {STOP_DELIVERY, 2, 2950}});
    // The two arrivals have different indexes, -1500 giving 45 and -1400 giving 0, so the expected
    // 45 shows that the segment takes its colour from the customer it leaves.
    AddTrip(PlanOf(0), {{STOP_DEPOT, 0}, {STOP_DELIVERY, 4, -1500}, {STOP_DELIVERY, 5, -1400}});
    TPlanDrawOptions options = Options(2);
    // Drops the legs to and from the depots, which leaves a single segment in each trip.
    options.paintOnlyCustomers = 1;
    options.schedulingTime = 1;
    list.AddLorry(Published(), 0, false, -1, options);

    // Each trip starts afresh: one segment between its two customers, in its day's colour.
    ASSERT_EQ(list.segments.size(), 2u);
    EXPECT_EQ(list.segments[0].from, At(1));
    EXPECT_EQ(list.segments[0].color, RoutePaletteColor(2));
    EXPECT_EQ(list.segments[1].from, At(4));
    EXPECT_EQ(list.segments[1].color, RoutePaletteColor(45));
}

// Two unusable stops in a row, one with no place and one with node 8 of 8, lie between places 1
// and 2. The line must run straight from 1 to 2 across both.
TEST_F(PlanDrawingTest, StopsWithoutAValidPlaceAreSkippedWithoutBreakingTheLine)
{
    NewPair();
    AddTrip(PlanOf(0), {{STOP_DEPOT, 0},
                        {STOP_DELIVERY, 1},
                        {STOP_DELIVERY, -1},
                        {STOP_DELIVERY, kNodes}, // node outside the list
                        {STOP_DELIVERY, 2}});
    list.AddLorry(Published(), 0, false, -1, Options(1));

    EXPECT_FALSE(HasStopAt(list, At(kNodes)));
    const auto joined =
        std::find_if(list.segments.begin(), list.segments.end(),
                     [this](const TPlanSegment& s) { return s.from == At(1) && s.to == At(2); });
    EXPECT_NE(joined, list.segments.end());
}

TEST_F(PlanDrawingTest, LorriesWithoutTripsOrTruckDrawNothing)
{
    NewPair(); // no trips
    CLorryDriver& noTruck = NewPair();
    AddTrip(PlanOf(1), {{STOP_DEPOT, 0}, {STOP_DELIVERY, 1}});
    // Set before Published is called, so the snapshot already has the pair without its lorry; its
    // trip alone is not enough to be drawn.
    noTruck.lorry = nullptr;
    list.AddAllLorries(Published(), Options(1));
    EXPECT_TRUE(list.Empty());
    EXPECT_FALSE(list.Box().located);
}

// What the map draws of the pair and its orders beside the stops comes with the published plan.
TEST_F(PlanDrawingTest, ATripPartlyServedMarksWhatIsStillToDoAndNumbersTakeThePairsOwnColour)
{
    CLorryDriver& pair = NewPair();
    // The first order added is index 0 and the second index 1, which are the numbers the two
    // deliveries below refer to.
    COrder& served = *ModelContext().orders.AddOrder();
    COrder& planned = *ModelContext().orders.AddOrder();
    served.plan.realTimeServed = 1;
    AddTrip(PlanOf(0), {{STOP_DEPOT, 0}, {STOP_DELIVERY, 1, 0, 0}, {STOP_DELIVERY, 2, 0, 1}});
    // Collects copies from the list as it stands at each call, so the results follow every Clear
    // and redraw.
    const auto deliveries = [this] {
        std::vector<TPlanStop> found;
        for (const TPlanStop& stop : list.stops)
            if (stop.type == STOP_DELIVERY)
                found.push_back(stop);
        return found;
    };
    list.AddLorry(Published(), 0, false, -1, Options(1));
    ASSERT_EQ(deliveries().size(), 2u);
    EXPECT_FALSE(deliveries()[0].pending);
    EXPECT_TRUE(deliveries()[1].pending);

    // Served in full, nothing is pending.
    planned.plan.realTimeLoaded = 1;
    // The loaded flag on the second order counts as done just as the served flag does on the
    // first. The flag reaches the drawing through a new snapshot, hence the redraw.
    list.Clear();
    list.AddLorry(Published(), 0, false, -1, Options(1));
    EXPECT_FALSE(deliveries()[1].pending);

    pair.customColor = 0x00ABCDEF;
    pair.customColorSet = 1;
    TPlanDrawOptions numbered = Options(1);
    // Switches to numbered markers, whose fill is what takes the pair's custom colour.
    numbered.linesShown = false;
    list.Clear();
    list.AddLorry(Published(), 0, false, -1, numbered);
    ASSERT_EQ(deliveries().size(), 2u);
    for (const TPlanStop& stop : deliveries())
        EXPECT_EQ(stop.fill, 0xABCDEFu);
    EXPECT_EQ(deliveries()[1].number, 2);
}

TEST_F(PlanDrawingTest, LabelsNumberTheTripOnlyWhenSeveralAreDrawn)
{
    NewPair();
    AddTrip(PlanOf(0), {{STOP_DEPOT, 0}, {STOP_DELIVERY, 1}, {STOP_COLLECTION, 2}});
    AddTrip(PlanOf(0), {{STOP_DEPOT, 0}, {STOP_DELIVERY, 4}});

    list.AddLorry(Published(), 0, true, -1, Options(2));
    // Labels read place, then trip and position within the trip, both from 1; the position starts
    // again in the second trip. The depots get no label.
    EXPECT_EQ(list.labels, (std::vector<std::string>{"P1 (1/1)", "P2 (1/2)", "P4 (2/1)"}));
    list.Clear();
    // The trip argument counts from 0, so 1 picks the second trip, and -1 elsewhere takes them
    // all. With a single trip drawn the label keeps only the position.
    list.AddLorry(Published(), 0, true, 1, Options(4));
    EXPECT_EQ(list.labels, (std::vector<std::string>{"P4 (1)"}));
    list.Clear();
    TPlanDrawOptions hidden = Options(2);
    hidden.namesShown = false;
    list.AddLorry(Published(), 0, true, -1, hidden);
    EXPECT_TRUE(list.labels.empty());
}

TEST_F(PlanDrawingTest, PaintingDrawsOnlyWhatIsVisible)
{
    NewPair();
    AddTrip(PlanOf(0), {{STOP_DEPOT, 0}, {STOP_DELIVERY, 1}, {STOP_DELIVERY, 2}});
    list.AddLorry(Published(), 0, false, -1, Options(1));

    CMapViewport viewport(200, 200);
    // Fits the window to the plan with a margin, so the stops at its edges fall inside the image.
    viewport.SetExtent(AddFitMargins(list.Box().Rect()));
    // Holds the viewport by reference, so the later pan also moves the points it converts.
    const auto toPixels = [&viewport](const trv::map::TMapPoint& at) {
        return QPointF(viewport.MapToPixelX(at.x), viewport.MapToPixelY(at.y));
    };
    CPlanPainter painter;
    QImage shown(200, 200, QImage::Format_RGB32);
    shown.fill(Qt::white);
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter onImage(&shown);
        painter.Paint(onImage, list, viewport.VisibleArea(), toPixels, false, 2);
    }
    const QPointF delivery = toPixels(At(2));
    // The pixel at the centre of the delivery at place 2 has the marker's pure green.
    EXPECT_EQ(shown.pixelColor(delivery.toPoint()), QColor(0, 255, 0));

    // Panned away: nothing of the plan lies in the window.
    viewport.SetCentre(viewport.CentreX() + 10000000, viewport.CentreY());
    QImage away(200, 200, QImage::Format_RGB32);
    away.fill(Qt::white);
    {
        QPainter onImage(&away);
        painter.Paint(onImage, list, viewport.VisibleArea(), toPixels, false, 2);
    }
    QImage blank(200, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    // Comparing the whole image catches a stray pixel anywhere, not just where a stop would be.
    EXPECT_EQ(away, blank);
}

TEST_F(PlanDrawingTest, ATrackedLorryShowsItsIconOnScreenOnly)
{
    NewPair();
    AddTrip(PlanOf(0), {{STOP_DEPOT, 0}, {STOP_DELIVERY, 1}, {STOP_DELIVERY, 2}});
    const auto& from = places[1].coordinates;
    const auto& to = places[2].coordinates;
    std::vector<TVehicleTrack> tracks(1);
    // The vehicle is at place 1 at minute 600 and at place 2 at minute 640.
    tracks[0].trackedRoute = {{from.longitude, from.latitude, 600},
                              {to.longitude, to.latitude, 640}};
    TPlanDrawOptions paper = Options(1);
    // On paper no vehicle is listed even though tracks are given.
    paper.paper = true;
    paper.vehicleTracks = &tracks;
    list.AddLorry(Published(), 0, false, -1, paper);
    EXPECT_TRUE(list.vehicles.empty());
    list.Clear();
    TPlanDrawOptions screen = Options(1);
    list.AddLorry(Published(), 0, false, -1, screen);
    EXPECT_TRUE(list.vehicles.empty()); // no tracks given
    screen.vehicleTracks = &tracks;
    list.AddLorry(Published(), 0, false, -1, screen);
    // The list was not cleared since the draw without tracks, which added no vehicle, so the count
    // is still one.
    ASSERT_EQ(list.vehicles.size(), 1u);
    EXPECT_EQ(list.vehicles[0].row, 0);

    const auto toPixels = [](const trv::map::TMapPoint& at) {
        // The coordinates are those of place 1, the track's start; any other point lands at 150,
        // 150, away from the pixels checked below.
        return at == GeoToMapUnits({-2.9, 40.05}) ? QPointF(50, 50) : QPointF(150, 150);
    };
    CPlanPainter painter;
    QImage shown(200, 200, QImage::Format_RGB32);
    shown.fill(Qt::white);
    QPixmap icon(8, 8);
    icon.fill(Qt::red);
    std::vector<int> chosen;
    {
        QPainter onImage(&shown);
        // Before the first point's minute the vehicle is at its start; side 144 / 6 = 24.
        chosen = painter.PaintVehicles(onImage, list, toPixels, 590, icon, 6.0);
    }
    EXPECT_EQ(chosen, std::vector<int>{0});
    // A side of 24 centred on 50, 50 reaches 12 pixels each way: 11 off in both directions is
    // still inside the icon, 13 is outside.
    EXPECT_EQ(shown.pixelColor(50 + 11, 50 - 11), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(50 + 13, 50), QColor(Qt::white));
    // The side is 144 divided by the scale, within limits: 0.5 would give 288 and is held at 36,
    // 100 gives 1, and 1000 comes to 0, for which 32 is used instead.
    EXPECT_EQ(VehicleIconSide(0.5), 36);
    EXPECT_EQ(VehicleIconSide(100), 1);
    EXPECT_EQ(VehicleIconSide(1000), 32);
}
