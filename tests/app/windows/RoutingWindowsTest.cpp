// The main window's routing tools: the route dialog the document asks for, the road editor its
// command shows, their map, the road editor's poll through the document's timers and the way
// index they share.

#include "app/RoutingWindows.h"

#include "EvalRoads.h"
#include "FrameTest.h"
#include "RoadFixture.h"
#include "TempFolder.h"
#include "controls/GeneralListCtrl.h"
#include "dialogs/DlgRoadEditor.h"
#include "dialogs/DlgRoutingMapGuide.h"
#include "params/Parameters.h"
#include "platform/Process.h"
#include "routing/RoadData.h"
#include "routing/RoutingMapAndGuideClient.h"
#include "views/MapGuideView.h"
#include "views/MapViewFrame.h"
#include "views/MapWidget.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>

namespace {

// The way one way northwards at 2.05 E, 41.02 to 41.025 N, and the primary road's middle.
constexpr long long kOneWayStreet = 27;
constexpr long long kPrimaryMiddle = 15;
constexpr double kWest[] = {2.031, 41.0202};
constexpr double kEast[] = {2.069, 41.0202};

class QuietMapFrame : public CMapViewFrame
{
  public:
    bool InfoPaneExists() const override { return false; }
    void MapMousePressed(Qt::MouseButton, const QPoint&) override {}
    void MapMouseReleased(Qt::MouseButton, const QPoint&) override {}
    void MapMouseMoved(Qt::MouseButtons, const QPoint&) override {}
};

class RoutingWindowsTest : public FrameTest
{
  protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        ResetUserParameters();
        frame->show();
    }

    void PrepareRoads()
    {
        std::string error;
        ASSERT_TRUE(PrepareRoadData(trv::test::RoadFixture::Extract(), Roads(), true, error))
            << error;
    }
    // Monaco's road data as an XML extract (the prepared data's own dump, one way a segment),
    // prepared again with its way index, so that closures apply to it.
    void PrepareMonacoRoads()
    {
        std::string dump;
        ASSERT_TRUE(trv::CaptureProcessOutput(
            {"filedumper", "--dir=" + trv::test::EvalRoads::Folder(), "--dump-osm"}, dump));
        folder.Write("monaco.osm", dump);
        std::string error;
        ASSERT_TRUE(PrepareRoadData(folder.File("monaco.osm"), Roads(), true, error)) << error;
    }
    // The provider on the prepared road data and its road-editor store in the test's folder;
    // the map shown over the fixture (or `area`, west, north, east, south) and handed to the
    // frame.
    void OpenRoadsAndMap(std::array<double, 4> area = {2.0, 41.06, 2.1, 40.94})
    {
        CRoutingMapAndGuide& routing = document.RoutingClient();
        ASSERT_TRUE(routing.EspabilaMatriz(Roads()));
        routing.RoadEditorDb().Release();
        ASSERT_TRUE(routing.RoadEditorDb().Open(folder.File("closures.sqlite")));
        map = std::make_unique<CMapGuideView>(nullptr, &mapFrame, TTileSettings{});
        map->resize(400, 300);
        map->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(map.get()));
        const trv::map::TMapPoint northWest = map->GeoToMapUnits({area[0], area[1]});
        const trv::map::TMapPoint southEast = map->GeoToMapUnits({area[2], area[3]});
        map->FitToRect({northWest.x, northWest.y, southEast.x, southEast.y});
        frame->SetRouteMap(map.get());
    }
    std::string Roads() const { return folder.File("roads"); }
    // How near a route on the map comes to a point (degrees), and its length, in metres.
    double MetresFrom(const std::vector<trv::map::TMapPoint>& route, double longitude,
                      double latitude) const
    {
        double nearest = std::numeric_limits<double>::max();
        for (const trv::map::TMapPoint& point : route) {
            const CDoublePoint at = map->MapPointToGeo(point);
            nearest = std::min(nearest, GreatCircleMetres(at.x, at.y, longitude, latitude));
        }
        return nearest;
    }
    double Length(const std::vector<trv::map::TMapPoint>& route) const
    {
        double metres = 0.0;
        for (std::size_t index = 1; index < route.size(); ++index) {
            const CDoublePoint from = map->MapPointToGeo(route[index - 1]);
            const CDoublePoint to = map->MapPointToGeo(route[index]);
            metres += GreatCircleMetres(from.x, from.y, to.x, to.y);
        }
        return metres;
    }
    static double GreatCircleMetres(double lon1, double lat1, double lon2, double lat2)
    {
        // Flat over a town: a degree of latitude is 111.2 km.
        const double toRadians = std::numbers::pi / 180.0;
        const double x = (lon2 - lon1) * std::cos((lat1 + lat2) / 2 * toRadians);
        return 111195.0 * std::hypot(x, lat2 - lat1);
    }
    bool Checked(int id) const
    {
        return qobject_cast<QCheckBox*>(Editor().GetDlgItem(id))->isChecked();
    }
    CDlgRoadEditor& Editor() const { return frame->RoutingWindows().RoadEditor(); }
    void Click(int id) const { qobject_cast<QPushButton*>(Editor().GetDlgItem(id))->click(); }
    int ArmedPeriod() const
    {
        const std::map<unsigned, int> armed = timers->ArmedTimers();
        const auto found = armed.find(CDlgRoadEditor::kPollTimer);
        return found == armed.end() ? 0 : found->second;
    }
    int RouteThrough(const double (&from)[2], const double (&to)[2])
    {
        frame->RoutingPages()->Create();
        CDlgRoutingTabMapGuide& dialog = *frame->RoutingWindows().RouteDialog();
        CGeneralListCtrl& stations = *dialog.RoutingPage()->StationsList();
        stations.DeleteAllRows();
        for (const double* station : {from, to})
            stations.AddRow({"", std::to_string(station[0]), std::to_string(station[1])});
        return dialog.CalcRoute(-1, -1, 0, 0);
    }

    trv::test::TempFolder folder;
    QuietMapFrame mapFrame;
    std::unique_ptr<CMapGuideView> map;
};

} // namespace

TEST_F(RoutingWindowsTest, TheRouteCommandMakesOneDialogOverTheDocument)
{
    RoutePagesWindow* pages = frame->RoutingPages();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(frame->RoutingPages(), pages);
    CDlgRoutingTabMapGuide* dialog = frame->RoutingWindows().RouteDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Geocoder(), dynamic_cast<CLocatorGeocoder*>(document.Locator()));

    // The first press of the route command makes the window and shows it; the next ones toggle
    // it.
    constexpr unsigned kRouteCommand = 33071;
    ASSERT_TRUE(document.OnCmdMsg(kRouteCommand));
    // The stations, the indications and the road speeds.
    EXPECT_EQ(dialog->GetPageCount(), 3);
    EXPECT_TRUE(pages->IsVisible());
    ASSERT_TRUE(document.OnCmdMsg(kRouteCommand));
    EXPECT_FALSE(pages->IsVisible());
    ASSERT_TRUE(document.OnCmdMsg(kRouteCommand));
    EXPECT_TRUE(pages->IsVisible());
    // A run's start hides it.
    frame->ShowRoutingPages(false);
    EXPECT_FALSE(pages->IsVisible());
    EXPECT_EQ(frame->RoutingPages(), pages);
}

// Closing the plan destroys the route window and its dialog.
TEST_F(RoutingWindowsTest, ClosingThePlanDestroysTheRouteWindow)
{
    constexpr unsigned kRouteCommand = 33071;
    ASSERT_TRUE(document.OnCmdMsg(kRouteCommand));
    const QPointer<QWidget> dialog(frame->RoutingWindows().RouteDialog());
    ASSERT_FALSE(dialog.isNull());
    frame->DestroyToolWindows();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(frame->RoutingWindows().RouteDialog(), nullptr);
}

TEST_F(RoutingWindowsTest, TheMapDrawsTheRouteAndSelectsTheRoadTheEditorShows)
{
    // Without a map there is no road editor to show.
    frame->SetRouteMap(nullptr);
    EXPECT_FALSE(frame->FrameCommandUi(CMainFrame::kRoadEditorCommand)->enabled);
    PrepareRoads();
    OpenRoadsAndMap();
    EXPECT_TRUE(frame->FrameCommandUi(CMainFrame::kRoadEditorCommand)->enabled);

    // The route dialog draws on the map.
    ASSERT_EQ(RouteThrough(kWest, kEast), 1);
    EXPECT_TRUE(frame->RoutingWindows().RouteDialog()->RouteShown());
    EXPECT_GE(map->Map()->Route().size(), 2u);

    // Shown by its command, the editor polls the map's selection on timer 135.
    ASSERT_TRUE(frame->OnFrameCommand(CMainFrame::kRoadEditorCommand));
    ASSERT_TRUE(Editor().isVisible());
    EXPECT_EQ(ArmedPeriod(), CDlgRoadEditor::kPollPeriodMs);
    map->SelectRoadAt(map->GeoToScreen({2.05, 41.0225}));
    int first = 0, second = -1;
    ASSERT_TRUE(static_cast<SelectedRoadSource&>(*map).SelectedSegment(first, second));
    EXPECT_EQ(first, kOneWayStreet);
    EXPECT_GE(timers->Advance(CDlgRoadEditor::kPollPeriodMs), 1);
    // The street's own directions, from the way index the map and the editor share.
    EXPECT_TRUE(Checked(CDlgRoadEditor::kFirstOpenId));
    EXPECT_FALSE(Checked(CDlgRoadEditor::kSecondOpenId));
    EXPECT_EQ(ArmedPeriod(), CDlgRoadEditor::kDescribedPollPeriodMs);

    // While other timer work holds the timers, the tick waits.
    map->SelectRoadAt(map->GeoToScreen({2.045, 41.0201}));
    ASSERT_TRUE(static_cast<SelectedRoadSource&>(*map).SelectedSegment(first, second));
    ASSERT_EQ(first, kPrimaryMiddle);
    document.PauseAllTimers(true);
    timers->Advance(CDlgRoadEditor::kDescribedPollPeriodMs);
    EXPECT_FALSE(Checked(CDlgRoadEditor::kSecondOpenId));
    document.PauseAllTimers(false);
    timers->Advance(1000);
    EXPECT_TRUE(Checked(CDlgRoadEditor::kSecondOpenId));

    // Hidden by its command, the poll stops.
    ASSERT_TRUE(frame->OnFrameCommand(CMainFrame::kRoadEditorCommand));
    EXPECT_FALSE(Editor().isVisible());
    EXPECT_FALSE(timers->IsArmed(CDlgRoadEditor::kPollTimer));
}

TEST_F(RoutingWindowsTest, TheWayIndexIsReadAgainAfterTheRoadDataWerePreparedAgain)
{
    EXPECT_TRUE(frame->RoutingWindows().Ways().Empty());
    PrepareRoads();
    // An index that says the one-way street is open both ways, until the data are prepared again.
    {
        std::ofstream doctored(folder.File("roads") + "/" + kWayIndexFile);
        WriteWayIndex(doctored, {{kOneWayStreet, true, true, {{2.05, 41.02}, {2.05, 41.025}}}});
    }
    OpenRoadsAndMap();
    bool firstClosed = true, secondClosed = true;
    CWayIndex& ways = const_cast<CWayIndex&>(frame->RoutingWindows().Ways());
    ASSERT_TRUE(ways.Describe(kOneWayStreet, 0, firstClosed, secondClosed));
    EXPECT_FALSE(secondClosed);
    EXPECT_FALSE(ways.Describe(kPrimaryMiddle, 0, firstClosed, secondClosed));

    // A closure stored through the editor makes the next route prepare the data again.
    ASSERT_TRUE(frame->OnFrameCommand(CMainFrame::kRoadEditorCommand));
    map->SelectRoadAt(map->GeoToScreen({2.05, 41.0225}));
    Editor().PollSelection();
    ASSERT_TRUE(Checked(CDlgRoadEditor::kSecondOpenId));
    qobject_cast<QCheckBox*>(Editor().GetDlgItem(CDlgRoadEditor::kSecondOpenId))->setChecked(false);
    Editor().CortarCarretera();
    // The map shows the closure on its road at the editor's next tick.
    frame->RoutingWindows().RoadEditorTimerStep();
    ASSERT_EQ(map->RoadClosures().count(kOneWayStreet), 1u);
    EXPECT_EQ(map->RoadClosures().at(kOneWayStreet), std::make_pair(false, true));
    ASSERT_EQ(RouteThrough(kWest, kEast), 1);
    EXPECT_EQ(document.RoutingClient().RoadDataPreparations(), 1);
    EXPECT_EQ(&frame->RoutingWindows().Ways(), &ways);
    ASSERT_TRUE(ways.Describe(kOneWayStreet, 0, firstClosed, secondClosed));
    EXPECT_TRUE(secondClosed);
    EXPECT_TRUE(ways.Describe(kPrimaryMiddle, 0, firstClosed, secondClosed));
}

// On Monaco's roads: a rectangle framed with Shift over the harbour's quay selects every road
// segment inside it, the road editor closes them all, the next route goes round them and the
// map draws them closed; reopened, the route takes the quay again.
TEST_F(RoutingWindowsTest, ARectangleOfMonacosRoadsIsClosedAndTheNextRouteGoesRoundIt)
{
    // The road-network tools prepare and dump the data.
    trv::test::EnvironmentOverride path("PATH", "/usr/bin:/bin");
    TRV_REQUIRE_EVAL_ROADS();
    PrepareMonacoRoads();
    OpenRoadsAndMap({7.405, 43.745, 7.440, 43.725});
    constexpr double kPalace[] = {7.4205, 43.7311};
    constexpr double kCasino[] = {7.4280, 43.7393};
    ASSERT_EQ(RouteThrough(kPalace, kCasino), 1);
    // The quay between the harbour and the town, which the route takes.
    constexpr double kQuay[] = {7.4228, 43.7382, 7.4262, 43.7368}; // west, north, east, south
    const std::vector<trv::map::TMapPoint> before = map->Map()->Route();
    const CWayIndex& ways = frame->RoutingWindows().Ways();
    const long long quay = ways.Nearest(7.42478, 43.73745, 5.0);
    ASSERT_NE(ways.Find(quay), nullptr);
    const auto [quayLongitude, quayLatitude] = ways.Find(quay)->points.front();
    EXPECT_LT(MetresFrom(before, quayLongitude, quayLatitude), 5.0);

    ASSERT_TRUE(frame->OnFrameCommand(CMainFrame::kRoadEditorCommand));
    const QPoint northWest = map->GeoToScreen({kQuay[0], kQuay[1]});
    const QPoint southEast = map->GeoToScreen({kQuay[2], kQuay[3]});
    QTest::mousePress(map->Map(), Qt::LeftButton, Qt::ShiftModifier, northWest);
    QTest::mouseMove(map->Map(), (northWest + southEast) / 2);
    QTest::mouseMove(map->Map(), southEast);
    QTest::mouseRelease(map->Map(), Qt::LeftButton, Qt::ShiftModifier, southEast);
    const std::vector<long long> selected = map->SelectedWays();
    // Every segment wholly inside, among them the quay's stretch under the route, and no other.
    EXPECT_GT(selected.size(), 20u);
    EXPECT_NE(std::find(selected.begin(), selected.end(), quay), selected.end()) << quay;
    for (long long id : selected)
        for (const auto& [longitude, latitude] : ways.Find(id)->points)
            ASSERT_TRUE(longitude >= kQuay[0] - 1e-4 && longitude <= kQuay[2] + 1e-4 &&
                        latitude >= kQuay[3] - 1e-4 && latitude <= kQuay[1] + 1e-4)
                << id;
    EXPECT_EQ(map->SelectedSegments().size(), selected.size());

    // The editor's commands close them all in both directions; the map draws them closed.
    EXPECT_GE(timers->Advance(CDlgRoadEditor::kPollPeriodMs), 1);
    ASSERT_EQ(Editor().Editor().Segments().size(), selected.size());
    for (int id : {CDlgRoadEditor::kFirstOpenId, CDlgRoadEditor::kSecondOpenId})
        qobject_cast<QCheckBox*>(Editor().GetDlgItem(id))->setChecked(false);
    Click(CDlgRoadEditor::kStoreId);
    frame->RoutingWindows().RoadEditorTimerStep();
    ASSERT_EQ(map->RoadClosures().size(), selected.size());
    for (long long id : selected)
        EXPECT_EQ(map->RoadClosures().at(id), std::make_pair(true, true)) << id;

    // The next route prepares the data again and keeps off the quay.
    ASSERT_EQ(RouteThrough(kPalace, kCasino), 1);
    EXPECT_EQ(document.RoutingClient().RoadDataPreparations(), 1);
    const std::vector<trv::map::TMapPoint> round = map->Map()->Route();
    EXPECT_GE(round.size(), 2u);
    EXPECT_GT(MetresFrom(round, quayLongitude, quayLatitude), 30.0);
    EXPECT_GT(Length(round), 1.3 * Length(before));

    // Shown again, the editor reads the selection's entries; released, the roads are open again
    // and the route takes the quay once more.
    ASSERT_TRUE(frame->OnFrameCommand(CMainFrame::kRoadEditorCommand));
    ASSERT_TRUE(frame->OnFrameCommand(CMainFrame::kRoadEditorCommand));
    EXPECT_GE(timers->Advance(CDlgRoadEditor::kPollPeriodMs), 1);
    EXPECT_FALSE(Checked(CDlgRoadEditor::kFirstOpenId));
    ASSERT_TRUE(Editor().GetDlgItem(CDlgRoadEditor::kReleaseId)->isEnabled());
    Click(CDlgRoadEditor::kReleaseId);
    frame->RoutingWindows().RoadEditorTimerStep();
    EXPECT_TRUE(map->RoadClosures().empty());
    ASSERT_EQ(RouteThrough(kPalace, kCasino), 1);
    EXPECT_EQ(document.RoutingClient().RoadDataPreparations(), 2);
    EXPECT_LT(MetresFrom(map->Map()->Route(), quayLongitude, quayLatitude), 5.0);
}
