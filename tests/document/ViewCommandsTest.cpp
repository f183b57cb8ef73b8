/*
 * Sends menu command ids to a document and checks what reaches its windows, along with the
 * enabled, ticked and text state it reports for commands. The windows are recorders: they append
 * calls, moves and routes to lists and answer questions from plain members, so a test steers the
 * document by setting members first and reads the lists afterwards. OpenShown gives a document
 * that has not been started; StartShown builds on it, loads a sequence and presses play, which
 * leaves the engine paused. Tests that start the engine stop it before their document goes out of
 * scope.
 */
#include "KLV/Translate.h"
#include "RunDocumentFixture.h"
#include "containers/BoolTable.h"
#include "document/RoutePagesWindow.h"
#include "platform/UserPrompt.h"
#include "routing/RoutingContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Stands in for the window that draws routes. The visible flag follows Show, so a caller that
// toggles by asking IsVisible sees the effect of its last call.
class CRecordingRoutePages : public RoutePagesWindow
{
  public:
    void Create() override { calls.push_back("Create"); }
    bool IsVisible() const override { return visible; }
    void Show(bool show) override
    {
        visible = show;
        calls.push_back(show ? "Show" : "Hide");
    }
    void BringToFront() override { calls.push_back("BringToFront"); }
    void CenterWindow() override { calls.push_back("CenterWindow"); }
    int CalcRoute(int row, int entry, TRouteExport*) override
    {
        routes.emplace_back(row, entry);
        // Runs while the caller is still inside its route command, which lets a test look at the
        // document in mid-route. An empty std::function would throw when called, hence the check.
        if (onRoute)
            onRoute();
        return 1;
    }

    bool visible = false;
    std::vector<std::string> calls;
    std::vector<std::pair<int, int>> routes;
    std::function<void()> onRoute;
};

// The run's recording windows with an info panel selection, route pages and grids that are
// made, shown and placed.
class ViewCommandViews : public RecordingRunViews
{
  public:
    int SelectedPanelRow() const override { return selectedRow; }
    int FocusedPanelEntry() const override { return focusedEntry; }
    void FillOrdersOfSelection() override
    {
        calls.push_back(printing ? "PrintOrdersOfSelection" : "FillOrdersOfSelection");
    }
    void SetPanelPrinting(bool on) override { printing = on; }
    RoutePagesWindow* RoutingPages() override { return &pages; }
    // Having been made and being shown are kept apart: HideGrid takes a grid out of the shown set
    // only, so a hidden grid still exists and need not be created again.
    bool GridExists(TGridKind grid) const override { return made.count(grid) > 0; }
    void CreateGrid(TGridKind grid) override
    {
        made.insert(grid);
        gridCalls.push_back({grid, "create"});
    }
    void ShowGrid(TGridKind grid) override
    {
        grids.insert(grid);
        gridCalls.push_back({grid, "show"});
    }
    void HideGrid(TGridKind grid) override
    {
        grids.erase(grid);
        gridCalls.push_back({grid, "hide"});
    }
    void MoveGrid(TGridKind grid, const TWindowRect& rect) override
    {
        moves.emplace_back(grid, rect);
    }
    // A fixed work area makes the docking exact: two grids stacked in it get 300 of the 600 each.
    TWindowRect MapViewRect() const override { return {0, 0, 900, 600}; }

    int selectedRow = -1;
    int focusedEntry = -1;
    bool printing = false;
    CRecordingRoutePages pages;
    std::set<TGridKind> made;
    std::vector<std::pair<TGridKind, TWindowRect>> moves;
};

// A provider that takes every batch of real distances and never answers.
class CSilentRouting : public CFakeRouting
{
  public:
    void GeoToRouting(double x, double y, int& outX, int& outY) override
    {
        outX = static_cast<int>(x * 100000);
        outY = static_cast<int>(y * 100000);
    }
    bool CalculaDistanciaRealParaEuclideas(const std::vector<TRoutingPoint>&, bool, int, int,
                                           int) override
    {
        // Accepting the batch without delivering results keeps the document's distance pass open
        // for as long as the test needs.
        return true;
    }
};

class SilentRoutingDocument : public RecordingRunDocument
{
  public:
    using RecordingRunDocument::RecordingRunDocument;
    CRouting* RoutingProvider() override { return &silent; }
    CSilentRouting silent;
};

constexpr unsigned kShowAllTrips = 32824;
constexpr unsigned kGridTrucks = 32796;
constexpr unsigned kGridOrders = 32797;
constexpr unsigned kCalculateDistances = 33027;
constexpr unsigned kGridWarehouses = 33031;
constexpr unsigned kRouting = 33071;
constexpr unsigned kHideDeactivated = 33123;
constexpr unsigned kHideRepeatedDrivers = 33154;
constexpr unsigned kShowOneTrip = 33217;

class ViewCommandsTest : public RunDocumentTest
{
  protected:
    // The plan and a document over the windows of these tests, not started.
    template <class Document = RecordingRunDocument> std::unique_ptr<Document> OpenShown()
    {
        plan.BuildRandom(8, 5);
        plan.PlaceOnMap();
        UserParameters().EuclideanInEffect = 1;
        auto document = std::make_unique<Document>(&shown);
        auto manual = std::make_unique<CManualTimerService>();
        // The pointer is taken before the move, since the service is handed over to the document
        // below; timers is therefore usable only while that service lives.
        timers = manual.get();
        document->SetTimerService(std::move(manual));
        return document;
    }

    // Started paused on the stored sequence, the first pair selected in the panel.
    template <class Document = RecordingRunDocument> std::unique_ptr<Document> StartShown()
    {
        auto document = OpenShown<Document>();
        // The sequence has to be in place before play is pressed, as the start takes it up and
        // comes to rest paused.
        document->SetLoadedSequence(StoredSequence());
        document->OnPlay();
        EXPECT_TRUE(document->IsPaused());
        shown.selectedRow = 0;
        return document;
    }

    ViewCommandViews shown;
};

TEST_F(ViewCommandsTest, AGridCommandShowsAndHidesItsGridDockedInTheWorkArea)
{
    auto document = OpenShown();
    // The warehouses command depends on this parameter: it is enabled at 3 and disabled once the
    // value is 0 at the end of the test.
    UserParameters().LoadingProblem = 3;
    EXPECT_TRUE(document->UpdateCommandUi(kGridWarehouses).enabled);

    ASSERT_TRUE(document->OnCmdMsg(kGridTrucks));
    EXPECT_TRUE(document->UpdateCommandUi(kGridTrucks).checked);
    ASSERT_TRUE(document->OnCmdMsg(kGridOrders));
    // Shown last, the orders grid takes the bottom half.
    EXPECT_EQ(shown.moves.back(), std::pair(TGridKind::orders, TWindowRect{0, 300, 900, 600}));
    // Showing the second grid also places the first, which gets the top half, 0 to 300. Hiding the
    // first later gives the orders grid the full height of 600.
    EXPECT_EQ(shown.moves[shown.moves.size() - 2],
              std::pair(TGridKind::resources, TWindowRect{0, 0, 900, 300}));

    ASSERT_TRUE(document->OnCmdMsg(kGridTrucks));
    EXPECT_FALSE(document->UpdateCommandUi(kGridTrucks).checked);
    EXPECT_EQ(shown.moves.back(), std::pair(TGridKind::orders, TWindowRect{0, 0, 900, 600}));
    ASSERT_TRUE(document->OnCmdMsg(kGridTrucks));
    using Call = RecordingRunViews::GridCall;
    // Three presses are traced here. The first creates the grid, shows it and deals with its
    // widths, the second hides it, and the third fills and shows the existing grid without another
    // create.
    const std::vector<Call> trucks{
        {TGridKind::resources, "create"}, {TGridKind::resources, "show"},
        {TGridKind::resources, "widths"}, {TGridKind::resources, "hide"},
        {TGridKind::resources, "fill"},   {TGridKind::resources, "show"}};
    std::vector<Call> seen;
    for (const Call& call : shown.gridCalls)
        if (call.grid == TGridKind::resources)
            seen.push_back(call);
    EXPECT_EQ(seen, trucks);
    EXPECT_TRUE(document->UpdateCommandUi(kGridTrucks).checked);

    UserParameters().LoadingProblem = 0;
    EXPECT_FALSE(document->UpdateCommandUi(kGridWarehouses).enabled);
}

TEST_F(ViewCommandsTest, DisplayFlagsToggleWithTheirTickAndRefreshThePanel)
{
    auto document = OpenShown();
    ASSERT_TRUE(document->OnCmdMsg(kHideDeactivated));
    EXPECT_EQ(UserParameters().HideDeactivated, 1);
    EXPECT_TRUE(document->UpdateCommandUi(kHideDeactivated).checked);
    // The status pass runs at once.
    EXPECT_EQ(timers->DueIn(134), 1);
    ASSERT_TRUE(document->OnCmdMsg(kHideDeactivated));
    EXPECT_EQ(UserParameters().HideDeactivated, 0);
    EXPECT_FALSE(document->UpdateCommandUi(kHideDeactivated).checked);

    ASSERT_TRUE(document->OnCmdMsg(kHideRepeatedDrivers));
    EXPECT_EQ(UserParameters().HideRepeatedDrivers, 1);
    EXPECT_EQ(shown.calls.back(), "FillInfoPanel");
}

TEST_F(ViewCommandsTest, RoutingCommandMakesThePagesOnceThenShowsAndHidesThem)
{
    auto document = OpenShown();
    for (int press = 0; press < 3; ++press)
        ASSERT_TRUE(document->OnCmdMsg(kRouting));
    // The first press gives the first four calls. The second only hides the window, and the third
    // only shows it, without creating, raising or centring it again.
    EXPECT_EQ(shown.pages.calls, (std::vector<std::string>{"Create", "Show", "BringToFront",
                                                           "CenterWindow", "Hide", "Show"}));
    EXPECT_EQ(shown.mapMode, 3);
}

TEST_F(ViewCommandsTest, RedrawingTheMapOfOneTripRoutesThatTripAgain)
{
    auto document = StartShown();
    shown.focusedEntry = 0;
    ASSERT_TRUE(document->OnCmdMsg(kShowOneTrip));
    EXPECT_EQ(shown.mapMode, 5);
    ASSERT_EQ(shown.pages.routes, (std::vector<std::pair<int, int>>{{0, 0}}));

    // The redraw takes no arguments, so the document itself has to find the trip; the same row and
    // entry are recorded a second time.
    EXPECT_TRUE(document->RedrawMapView());
    EXPECT_EQ(shown.pages.routes, (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}}));

    // With the focused row on no entry there is no trip to route.
    shown.focusedEntry = -1;
    ASSERT_TRUE(document->OnCmdMsg(kShowOneTrip));
    // The command counts as handled, yet no third route is recorded.
    EXPECT_EQ(shown.pages.routes.size(), 2u);
    StopQuietly(*document);
}

TEST_F(ViewCommandsTest, RouteCommandsWaitForAPausedEngineAndNoRouteUnderWay)
{
    auto document = StartShown();
    const TCommandUi ready = document->UpdateCommandUi(kShowOneTrip);
    EXPECT_TRUE(ready.enabled);
    EXPECT_EQ(ready.text, "MenuShowTripRoute");
    std::vector<TCommandUi> duringRoute;
    // The states are taken inside CalcRoute, while the route is under way; once OnCmdMsg has
    // returned, the command is enabled again and the difference could not be seen.
    shown.pages.onRoute = [&] {
        for (const unsigned id : {kShowAllTrips, kShowOneTrip, kRouting})
            duringRoute.push_back(document->UpdateCommandUi(id));
    };
    ASSERT_TRUE(document->OnCmdMsg(kShowAllTrips));
    EXPECT_EQ(shown.mapMode, 3);
    // Three entries, one for each id, also mean that CalcRoute ran once; a second call would have
    // made six.
    ASSERT_EQ(duringRoute.size(), 3u);
    for (const TCommandUi& ui : duringRoute)
        EXPECT_FALSE(ui.enabled);
    EXPECT_EQ(duringRoute[1].text, "MenuShowTripRouteDisable");
    EXPECT_TRUE(document->UpdateCommandUi(kShowAllTrips).enabled);

    // Play pressed on the paused document sets it running, and then the three route commands and
    // the distance command are all disabled.
    document->OnPlay();
    ASSERT_FALSE(document->IsPaused());
    for (const unsigned id : {kShowAllTrips, kShowOneTrip, kRouting, kCalculateDistances})
        EXPECT_FALSE(document->UpdateCommandUi(id).enabled) << id;
    StopQuietly(*document);
}

// A route drawn while real distances are out leaves their pass running: the flag is given
// back as it was, not cleared.
TEST_F(ViewCommandsTest, ARouteDrawnDuringAPassOfRealDistancesLeavesItRunning)
{
    auto document = StartShown<SilentRoutingDocument>();
    // Starts the pass of real distances. The silent provider accepts it and gives no results, so
    // the document is still calculating when the route is drawn.
    document->OnRefreshCustomize();
    ASSERT_TRUE(document->IsCalculatingDistances());
    shown.focusedEntry = 0;
    EXPECT_EQ(document->OnShowRoute(0, 0), 1);
    EXPECT_EQ(shown.pages.routes.size(), 1u);
    EXPECT_TRUE(document->IsCalculatingDistances());
    StopQuietly(*document);
}

TEST_F(ViewCommandsTest, RecalculatingWithoutAnEngineForgetsTheKnownLegsAndBuildsAgain)
{
    auto document = OpenShown();
    CBoolTable& known = *RoutingContext().AddRoutedPairsTable();
    // A set bit and nonzero sums go in first, so that the zeros found afterwards come from the
    // command and not from a fresh start.
    known.Create(4, 4);
    known.SetBit(1, 2);
    document->RoadDistanceSums() = {12.5f, 90, 10.0f, 0};
    EXPECT_TRUE(document->UpdateCommandUi(kCalculateDistances).enabled);

    trv::RecordingUserPrompt prompt;
    ASSERT_TRUE(document->OnCmdMsg(kCalculateDistances));
    // The planner is told what was measured, not left with nothing to see.
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "DistancesCalculated");
    EXPECT_EQ(prompt.calls[0].text,
              TranslateFormat("DistancesCalculated", RoutingContext().nodes.GetSize(),
                              Translate("DistancesStraight")));
    const TRoadDistanceSums& sums = document->RoadDistanceSums();
    EXPECT_EQ(sums.roadKm, 0.0f);
    EXPECT_EQ(sums.roadMinutes, 0);
    EXPECT_EQ(sums.straightKm, 0.0f);
    // The row condition tests the pointer first, so an entry without a table is passed over.
    for (const auto& table : RoutingContext().routedPairs)
        for (int row = 0; table && row < table->GetRows(); ++row)
            for (int column = 0; column < table->GetColumns(); ++column)
                EXPECT_EQ(table->GetBit(column, row), 0);
    EXPECT_TRUE(RoutingContext().matricesBuilt);
    EXPECT_FALSE(RoutingContext().matrices.empty());
    EXPECT_EQ(document->GetTimerBusyCount(), 0);
}

} // namespace
