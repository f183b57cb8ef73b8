// A small plan painted over the route map's graticule, shown under the fixture's Xvfb: every
// lorry with lines and names, and one lorry with its trips in their colours, each matching its
// reviewed reference picture.

#include "QtTestApplication.h"
#include "ScreenshotCheck.h"
#include "TempFolder.h"
#include "document/PlanDecoding.h"
#include "document/PlanSnapshot.h"
#include "model/Resources.h"
#include "model/Trip.h"
#include "model/TruckTrips.h"
#include "params/ParameterFiles.h"
#include "platform/Profile.h"
#include "views/MapGuideView.h"
#include "views/MapWidget.h"
#include "views/PlanDrawing.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <deque>

namespace {

// Two lorries around Madrid: three trips of deliveries, collections, a load and an unload.
class ScreenshotPlan
{
  public:
    // Resets the program-wide resources, then fills places, pairs and trips in that order, since
    // trips point at places and need their lorry's row in the plan.
    ScreenshotPlan()
    {
        ResetResources();
        // Longitude comes first, then latitude.
        const double points[][2] = {{-3.70, 40.42}, {-3.55, 40.55}, {-3.40, 40.45}, {-3.60, 40.30},
                                    {-3.90, 40.60}, {-4.00, 40.35}, {-3.85, 40.20}};
        for (int index = 0; index < 7; ++index) {
            TLocationData& place = places.emplace_back();
            place.name = "Stop " + std::to_string(index);
            place.nodeIndex = index;
            place.coordinates.longitude = points[index][0];
            place.coordinates.latitude = points[index][1];
        }
        // The resources' pair and the plan's row are added together, so that row 0 of the plan
        // belongs to lorry T0 and row 1 to T1.
        for (int row = 0; row < 2; ++row) {
            CTruck* truck = Resources().trucks.GetOrAdd("T" + std::to_string(row));
            truck->base = places[0];
            truck->highestRow = row;
            int existed = 0;
            Resources().pairs.Add(Resources().lorries.Add(truck, nullptr),
                                  Resources().drivers.AddNew(), existed);
            plan.AddPairPlan();
            plan.GetPairPlan(row)->ClearTrips();
        }
        // Each stop is a type and an index into the places. Lorry 0 gets two trips and lorry 1
        // gets one; place 0 is the base of both.
        Trip(0, {{STOP_DEPOT, 0}, {STOP_DELIVERY, 1}, {STOP_COLLECTION, 2}, {STOP_DEPOT, 0}});
        Trip(0, {{STOP_LOAD, 3}, {STOP_DELIVERY, 2}, {STOP_UNLOAD, 3}, {STOP_RETURN, 0}});
        Trip(1, {{STOP_DEPOT, 0}, {STOP_DELIVERY, 4}, {STOP_DELIVERY, 5}, {STOP_COLLECTION, 6}});
        // Matches the node indices 0 to 6 given to the places.
        options.nodeCount = 7;
    }

    // Mode 1 lists every lorry; any other mode lists only the lorry of row 0. The plan is read
    // into a fresh snapshot on each call, and the mode is also passed on in the options.
    trv::map::CPlanRenderList List(int mode)
    {
        trv::map::CPlanRenderList list;
        options.viewMode = mode;
        TPlanSnapshot published;
        ReadPlanSnapshot(plan, false, published);
        if (mode == 1)
            list.AddAllLorries(published, options);
        else
            list.AddLorry(published, 0, true, -1, options);
        return list;
    }

  private:
    void Trip(int row, const std::vector<std::pair<int, int>>& stops)
    {
        CTrip& trip = plan.GetPairPlan(row)->AddTrip();
        for (auto [type, place] : stops) {
            CStopPoint& stop = trip.AddStop();
            stop.type = type;
            stop.place = &places[place];
        }
    }

    // Stops keep pointers into this container, so it is declared before the plan and therefore
    // destroyed after it. Growing a deque at its end does not move its elements.
    std::deque<TLocationData> places;
    CWorkspaceTrips plan;
    trv::map::TPlanDrawOptions options;
};

void ExpectPlanPicture(int mode, const std::string& reference)
{
    trv::test::EnsureApplication();
    TRV_REQUIRE_SCREENSHOT_DISPLAY();
    trv::test::ProgramFolder folder;
    ResetParameterFilePaths();
    trv::ClearProfileCache();
    ScreenshotPlan plan;
    const trv::map::CPlanRenderList list = plan.List(mode);
    CMapGuideView view(nullptr, nullptr, TTileSettings{});
    view.setWindowFlag(Qt::FramelessWindowHint);
    view.setFixedSize(480, 360);
    view.OnInitialUpdate();
    // Fitting comes after the initial update, so that the picture is framed by the plan's own box.
    view.FitToRect(list.Box().Rect());
    trv::map::CPlanPainter painter;
    MapWidget* map = view.Map();
    // The overlay captures the painter, the list and the map by reference, so they must still be
    // alive whenever the map paints, as they are during the capture below. The inner function
    // turns map coordinates into pixels with the viewport of that moment.
    map->SetOverlay([&](QPainter& onMap) {
        const trv::map::CMapViewport& viewport = map->Viewport();
        painter.Paint(
            onMap, list, viewport.VisibleArea(),
            [&viewport](const trv::map::TMapPoint& at) {
                return QPointF(viewport.MapToPixelX(at.x), viewport.MapToPixelY(at.y));
            },
            false, 2);
    });
    const QImage picture = trv::test::CaptureWindow(view);
    ASSERT_FALSE(picture.isNull());
    trv::test::ExpectMatchesReference(picture, reference);
}

} // namespace

TEST(Screenshot, EveryLorryWithLinesAndNames)
{
    ExpectPlanPicture(1, "views/map_plan_all_lorries.png");
}

// Mode 2 takes the single-lorry branch, which draws row 0 with its two trips.
TEST(Screenshot, OneLorryWithItsTripsInTheirColours)
{
    ExpectPlanPicture(2, "views/map_plan_one_lorry.png");
}
