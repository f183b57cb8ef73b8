// The plan over the map while a search runs: read once per redraw request under the engine's
// readers' lock, never for a pan or a zoom, and not at all while the data may be changing.

#include "EvalRoads.h"
#include "KLV/CriticalSection.h"
#include "RunFixture.h"
#include "ViewsFixture.h"
#include "model/ModelContext.h"
#include "model/OrderLine.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "optimiser/TrevantorEngine.h"
#include "params/Parameters.h"
#include "routing/RoutingMapAndGuideClient.h"
#include "views/MapGuideView.h"
#include "views/MapViewFrame.h"
#include "views/MapWidget.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <cstdio>

namespace {

class InfoFrame : public CMapViewFrame
{
  public:
    bool InfoPaneExists() const override { return true; }
    void MapMousePressed(Qt::MouseButton, const QPoint&) override {}
    void MapMouseReleased(Qt::MouseButton, const QPoint&) override {}
    void MapMouseMoved(Qt::MouseButtons, const QPoint&) override {}
    bool InfoPaneVisible() const override { return true; }
    void ShowServiceInInfoPanel(int row, int order) override { shown.emplace_back(row, order); }
    void ClearRouteOnMap() override { ++routeClears; }

    std::vector<std::pair<int, int>> shown;
    int routeClears = 0;
};

class MapPlanRunTest : public ViewsTest
{
  protected:
    MapPlanRunTest()
    {
        WriteConfig("[Algoritmo Genetico]\nPoblacion=12\nCalculosPorGeneracion=6\nPrioridad=0\n"
                    "[Enviroment options]\nShow Rejected=NO\n");
        plan.BuildRandom(8, 3);
        plan.PlaceOnMap();
        UserParameters().EuclideanInEffect = 1;
        document = std::make_unique<CTrevantorDoc>(nullptr);
        document->SetAskUser(false);
        view = std::make_unique<CMapGuideView>(document.get(), &frame, TTileSettings{});
        view->resize(400, 300);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    ~MapPlanRunTest() override
    {
        if (document->Engine() != nullptr)
            document->StopStop();
        view.reset();
    }

    // One paint of the map, as the screen would ask for it.
    void Paint() { view->Map()->repaint(); }

    CRunFixture plan;
    InfoFrame frame;
    std::unique_ptr<CTrevantorDoc> document;
    std::unique_ptr<CMapGuideView> view;
};

} // namespace

TEST_F(MapPlanRunTest, RedrawsReadThePlanOncePansAndZoomsNever)
{
    document->OnPlay();
    ASSERT_NE(document->Engine(), nullptr);
    ASSERT_TRUE(document->IsRunning());

    view->Redraw();
    Paint();
    const int reads = view->PlanReads();
    EXPECT_GE(reads, 1);
    EXPECT_FALSE(view->PlanRenderList().stops.empty());

    view->Map()->ZoomIn();
    Paint();
    view->Map()->SetCentre(view->Map()->VisibleArea().left, view->Map()->VisibleArea().top);
    Paint();
    view->Map()->ZoomOut();
    Paint();
    EXPECT_EQ(view->PlanReads(), reads);

    // Each refresh of the search reads the incumbent again, once whatever the paints.
    view->Redraw();
    Paint();
    Paint();
    EXPECT_EQ(view->PlanReads(), reads + 1);
}

TEST_F(MapPlanRunTest, ARouteOfTheRouteDialogIsRemovedBeforeThePlanIsDrawn)
{
    Paint();
    EXPECT_EQ(frame.routeClears, 0) << "no plan to draw over it yet";
    document->OnPlay();
    ASSERT_NE(document->Engine(), nullptr);
    view->Redraw();
    Paint();
    EXPECT_GE(frame.routeClears, 1);
}

TEST_F(MapPlanRunTest, NothingIsReadWhileTheDataMayChange)
{
    document->OnPlay();
    ASSERT_NE(document->Engine(), nullptr);

    // The GUI inside the step lock (an edit of the running plan).
    trv::GetStepCriticalSection().EnterStepFunc(document->Engine(), "MapPlanRunTest");
    view->Redraw();
    Paint();
    trv::GetStepCriticalSection().LeaveStepFunc("MapPlanRunTest");
    EXPECT_EQ(view->PlanReads(), 0);

    // The data being rebuilt.
    document->SetRestartInProgress(true);
    view->Redraw();
    Paint();
    document->SetRestartInProgress(false);
    EXPECT_EQ(view->PlanReads(), 0);

    // Once free again, the pending request is served.
    Paint();
    EXPECT_EQ(view->PlanReads(), 1);
}

// The search's refresh asks for its redraw from inside the document's timer work, where the
// overlay is refused: the map paints again by itself once that work is over, or it stays bare
// for the whole run.
TEST_F(MapPlanRunTest, ARefusedRedrawIsPaintedOnceTheWorkIsOver)
{
    document->OnPlay();
    ASSERT_NE(document->Engine(), nullptr);

    trv::GetStepCriticalSection().EnterStepFunc(document->Engine(), "MapPlanRunTest");
    view->Redraw();
    trv::GetStepCriticalSection().LeaveStepFunc("MapPlanRunTest");
    EXPECT_EQ(view->PlanReads(), 0);

    EXPECT_TRUE(QTest::qWaitFor([&] { return view->PlanReads() == 1; }, 2000));
    EXPECT_FALSE(view->PlanRenderList().stops.empty());
}

TEST_F(MapPlanRunTest, FindingAServiceShowsItsPairOnlyWithAllLorriesShown)
{
    document->OnPlay();
    ASSERT_NE(document->Engine(), nullptr);
    // Paused, so that the plan holds still between the clicks.
    document->OnPlay();
    const TLocationData& place = ModelContext().orders[0]->customer.location;
    const CDoublePoint at{place.coordinates.longitude, place.coordinates.latitude};
    double distance = 1e9;
    const TSnapshotNearest nearest = view->CalculateTruckAndOrderForThisClick(at, distance);
    ASSERT_GE(nearest.row, 0);
    EXPECT_DOUBLE_EQ(distance, 0.0);

    QMenu menu;
    for (int mode : {CTrevantorView::kSelectedResource, CTrevantorView::kSelectedTrip}) {
        view->SetViewMode(mode);
        view->BuildContextMenu(menu, view->GeoToScreen(at));
        view->RunContextMenuPick(view->ContextMenuIds()[CMapGuideView::kFindService]);
    }
    EXPECT_TRUE(frame.shown.empty());

    view->SetViewMode(CTrevantorView::kAllResources);
    view->BuildContextMenu(menu, view->GeoToScreen(at));
    view->RunContextMenuPick(view->ContextMenuIds()[CMapGuideView::kFindService]);
    ASSERT_EQ(frame.shown.size(), 1u);
    // The pair serving the clicked place (a pixel's rounding away from the order's).
    double again = 1e9;
    const CDoublePoint clicked = view->LastContextMenuPoint();
    EXPECT_EQ(frame.shown[0].first, view->CalculateTruckAndOrderForThisClick(clicked, again).row);
    EXPECT_FALSE(view->KeepExtent());
}

TEST_F(MapPlanRunTest, APrintDrawsThePlanUnlessAnEditHoldsTheStepLock)
{
    document->OnPlay();
    ASSERT_NE(document->Engine(), nullptr);
    document->OnPlay(); // paused: both pages print the same plan
    view->SetKeepExtent(true);
    const auto print = [this] {
        QImage page(800, 600, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        view->PaintPage(painter, page.size());
        return page;
    };
    trv::GetStepCriticalSection().EnterStepFunc(document->Engine(), "MapPlanRunTest");
    const QImage background = print();
    trv::GetStepCriticalSection().LeaveStepFunc("MapPlanRunTest");
    const QImage withPlan = print();
    EXPECT_NE(withPlan, background);
    EXPECT_FALSE(view->Printing());
    // The print reads its own plan: the screen's request stays pending.
    EXPECT_EQ(view->PlanReads(), 0);
}

TEST_F(MapPlanRunTest, FindingADeactivatedServiceLabelsTheNearestOne)
{
    document->OnPlay();
    ASSERT_NE(document->Engine(), nullptr);
    document->OnPlay();
    COrder& order = *ModelContext().orders[2];
    order.customer.location.name = "Bakery";
    order.plan.deactivated = 1;
    ModelContext().orders[5]->plan.deactivated = 1; // elsewhere on the map
    const CDoublePoint at{order.customer.location.coordinates.longitude,
                          order.customer.location.coordinates.latitude};

    QMenu menu;
    view->BuildContextMenu(menu, view->GeoToScreen(at));
    view->RunContextMenuPick(view->ContextMenuIds()[CMapGuideView::kFindDeactivatedService]);
    double quantity = 0;
    double volume = 0;
    for (int line = 0; line < order.lines.GetSize(); ++line) {
        quantity += order.lines[line]->quantity;
        volume += order.lines[line]->volume;
    }
    char expected[256];
    std::snprintf(expected, sizeof expected, "Bakery, %s (%.2f / %.2f)",
                  order.customer.location.city.c_str(), quantity, volume);
    EXPECT_EQ(view->DeactivatedServiceLabel(), expected);

    // The next menu takes the label away.
    view->BuildContextMenu(menu, view->GeoToScreen(at));
    EXPECT_TRUE(view->DeactivatedServiceLabel().empty());
}

TEST_F(MapPlanRunTest, TheTrackedVehicleSitsOnTheLegPointOfTheClock)
{
    const auto clockAt = [](int hour, int minute) {
        return [hour, minute] {
            TClockReading reading;
            reading.hour = hour;
            reading.minute = minute;
            return reading;
        };
    };
    ModelContext().clock = clockAt(10, 15);
    document->OnPlay();
    ASSERT_NE(document->Engine(), nullptr);
    document->OnPlay(); // paused: the incumbent holds still

    // The published plan: with a reference time and no order loaded there is no next stop, and
    // the vehicle waits at its last stop at the clock's minute.
    const CLorriesDrivers& pairs = Resources().pairs;
    const std::vector<TVehicleTrack>& tracks = document->VehicleTracks();
    int row = -1;
    for (int candidate = 0; candidate < pairs.GetSize() && row < 0; ++candidate) {
        document->CalcVehicleTracking(candidate, 600);
        if (candidate < static_cast<int>(tracks.size()) && !tracks[candidate].trackedRoute.empty())
            row = candidate;
    }
    ASSERT_GE(row, 0);
    ASSERT_EQ(tracks[row].trackedRoute.size(), 1u);
    EXPECT_EQ(tracks[row].trackedRoute[0].minute, 615);

    // A leg of three timed points: each paint puts the icon on the point of the clock's minute.
    TVehicleTrack leg;
    leg.trackedRoute = {{2.02, 40.02, 600}, {2.06, 40.03, 630}, {2.10, 40.04, 660}};
    document->SetVehicleTrack(row, std::move(leg));
    view->SetKeepExtent(true);
    view->SetMapScale(1.0);
    view->EnsureVisible({2.06, 40.03}, "", 1.0, false, true);
    view->Redraw();
    Paint();
    EXPECT_EQ(document->TrackedPoint(row), 1);
    // No icon is configured: the plain dark blue mark of side 36 stands for it.
    const QPoint at = view->GeoToScreen({2.06, 40.03});
    const QImage shown = view->Map()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(at + QPoint(10, 10)), QColor(0, 0, 160));

    ModelContext().clock = clockAt(11, 30);
    Paint();
    EXPECT_EQ(document->TrackedPoint(row), 2);
}

// A plan on Monaco's roads: the view asks for its legs once it has read the plan, and they come
// back along the roads without another read of the plan.
TEST_F(MapPlanRunTest, APlanOnRoadsIsDrawnAlongThem)
{
    // The road-network tools prepare the data.
    trv::test::EnvironmentOverride path("PATH", "/usr/bin:/bin");
    TRV_REQUIRE_EVAL_ROADS();
    int number = 0;
    for (COrder* order : ModelContext().orders) {
        ++number;
        order->customer.location.coordinates.longitude = 7.4180 + 0.0012 * (number % 9);
        order->customer.location.coordinates.latitude = 43.7330 + 0.0010 * (number % 5);
    }
    for (CTruck* truck : Resources().trucks)
        for (TLocationData* base : {&truck->base, &truck->endBase}) {
            base->coordinates.longitude = 7.4205;
            base->coordinates.latitude = 43.7311;
        }
    UserParameters().EuclideanInEffect = 0;
    CRoutingMapAndGuide& provider = document->RoutingClient();
    provider.SetMatrixWorkerPath("/nowhere/worker");
    ASSERT_TRUE(provider.EspabilaMatriz(trv::test::EvalRoads::Folder()))
        << provider.RoadDataProblem();
    document->OnPlay();
    ASSERT_NE(document->Engine(), nullptr);
    ASSERT_TRUE(PlanDistancesOnRoads(provider));

    view->Redraw();
    Paint();
    const trv::map::CRoadLegs& legs = view->RoadLegs();
    ASSERT_TRUE(legs.Shown());
    ASSERT_TRUE(QTest::qWaitFor([&] { return legs.Known() > 0 && legs.Waiting() == 0; }, 30000));
    const int reads = view->PlanReads();
    Paint();
    EXPECT_EQ(view->PlanReads(), reads);
    int roadLegs = 0;
    for (const trv::map::TPlanSegment& segment : view->PlanRenderList().segments)
        if (const trv::map::TRoadLeg* leg = legs.Find(segment.from, segment.to)) {
            ++roadLegs;
            EXPECT_GT(leg->points.size(), 2u);
        }
    EXPECT_GT(roadLegs, 0);
}
