/*
 * Presses the buttons and fills the edits of the routing dialog, then checks its station list,
 * indications, totals and map calls. The geocoder, the routing, the map and the speed profile page
 * are fakes handed to the dialog, so a test decides what a search or a calculation yields and
 * reads back what it was asked. Stations come from applied search results, from rows added
 * directly, or from a pair's trips through readPairRoute. A calculation then either shows its
 * steps and draws them, or writes them as records to a sink. The later part runs the same dialog
 * through the window that the document uses.
 */
#include "KLV/Translate.h"
#include "QtTestApplication.h"
#include "RouteFakes.h"
#include "controls/ControlsForms.h"
#include "controls/GeneralListCtrl.h"
#include "dialogs/DlgRoutingMapGuide.h"
#include "routing/Locator.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Answers every search with the same candidates, out of text order.
class FixedGeocoder : public CLocatorGeocoder
{
  public:
    // The query is noted before the failure check, so a failing search is recorded too. On failure
    // the entry is left untouched and only the return code tells the caller.
    long SearchAddressAndFillPossibles(const std::string& country, const std::string&,
                                       const std::string& city, const std::string&,
                                       const std::string&,
                                       CLocatorPossibleLocations& entry) override
    {
        asked.push_back(country + "/" + city);
        if (fail)
            return kLocatorSearchFailed;
        for (const TLocatorData& candidate : candidates)
            entry.candidates.push_back(candidate);
        return kLocatorSearchOk;
    }
    std::vector<TLocatorData> candidates;
    std::vector<std::string> asked;
    bool fail = false;
};

// The speed profile page of the option dialogs: a plain page whose saves are counted.
class CountingModePage : public RoutingModePage
{
  public:
    // Keeps a reference to the caller's log, so that log must outlive the page. Sharing one log
    // with the routing callback is what lets a test check that saving comes before calculating.
    explicit CountingModePage(std::vector<std::string>& log) : m_log(log) {}
    CTab* CreatePage() override { return new CTab(DlgRouting::kTemplateId); }
    void SaveSpeedProfile() override { m_log.push_back("save profile"); }

  private:
    std::vector<std::string>& m_log;
};

// Postcode, street and house number are fixed, so candidates differ only in country, city and
// coordinates. With equal countries the text order is therefore decided by the city.
TLocatorData Candidate(int country, const char* city, double longitude, double latitude)
{
    TLocatorData candidate;
    candidate.country = country;
    candidate.postcode = "08001";
    candidate.city = city;
    candidate.street = "RAMBLA";
    candidate.houseNumber = "5";
    candidate.longitude = longitude;
    candidate.latitude = latitude;
    return candidate;
}

// Builds rows 0.01 day apart, which is 14 minutes 24 seconds: 08:05:09, 08:19:33 and 08:33:57. The
// 5.256 km of the middle row has a third decimal so that rounding in the list becomes visible.
TItinerary ThreeSteps()
{
    const double start = trv::OleDate(2026, 3, 4, 8, 5, 9).GetValue();
    TItinerary rows(3);
    const char* points[] = {"100,200", "150,260", "200,300"};
    const double km[] = {0.0, 5.256, 9.5};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].time = start + 0.01 * static_cast<double>(i);
        rows[i].km = km[i];
        rows[i].point = points[i];
    }
    return rows;
}

class RoutingDialogTest : public ::testing::Test
{
  protected:
    // The forms are registered and the fakes handed over before Create, so the dialog is built
    // with them in place. A failed assertion here makes gtest skip the test body, so the tests may
    // use the four widget pointers without checking them again.
    void SetUp() override
    {
        trv::ResetDictionary();
        RegisterControlsForms();
        RegisterRoutingForms();
        routing.itinerary = ThreeSteps();
        // Runs inside each calculation of the fake routing. Tests replace it when they need to act
        // while a calculation is under way.
        routing.during = [this] { log.push_back("calculate"); };
        dialog.SetGeocoder(&geocoder);
        dialog.SetRoutingModePage(&modePage);
        ASSERT_TRUE(dialog.Create());
        page = dialog.RoutingPage();
        ASSERT_NE(page, nullptr);
        ASSERT_NE(dialog.IndicationsPage(), nullptr);
        stations = page->StationsList();
        indications = dialog.IndicationsPage()->IndicationsList();
        results = qobject_cast<QComboBox*>(page->GetDlgItem(DlgRouting::kResultsId));
        ASSERT_NE(stations, nullptr);
        ASSERT_NE(indications, nullptr);
        ASSERT_NE(results, nullptr);
    }
    // The dictionary is shared by the whole process, so it is reset on both sides of a test to
    // keep translations from leaking into the next one.
    void TearDown() override { trv::ResetDictionary(); }

    // QPushButton::click runs the connected handlers before it returns, so results can be checked
    // on the next line. The id must belong to a push button on the routing page, as the cast is
    // not checked.
    void Click(int id) { qobject_cast<QPushButton*>(page->GetDlgItem(id))->click(); }
    std::string Text(int id) const
    {
        return qobject_cast<QLineEdit*>(page->GetDlgItem(id))->text().toStdString();
    }
    void AddStation(const char* name, const char* longitude, const char* latitude)
    {
        stations->AddRow({name, longitude, latitude});
    }

    // Members are built in the order they are declared, and Qt widgets need an application object
    // first. This member must stay above the dialog and the pages.
    struct ApplicationFirst
    {
        ApplicationFirst() { trv::test::EnsureApplication(); }
    } application;
    // The fakes stand above the dialog because members are destroyed in reverse order: the dialog
    // goes first, while everything it was given still exists. For the same reason the log stands
    // above the page that refers to it.
    ScriptedRouting routing;
    RecordingMap map;
    FixedGeocoder geocoder;
    std::vector<std::string> log;
    CountingModePage modePage{log};
    CDlgRoutingTabMapGuide dialog{routing, &map};
    // These four point at widgets that belong to the dialog, so they are not deleted here.
    DlgRouting* page = nullptr;
    CGeneralListCtrl* stations = nullptr;
    CGeneralListCtrl* indications = nullptr;
    QComboBox* results = nullptr;
};

TEST_F(RoutingDialogTest, SearchedStationsRouteFillsIndicationsTotalsAndMap)
{
    auto* pages = qobject_cast<QListWidget*>(dialog.GetDlgItem(CDlgRoutingTab::kPageListId));
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->count(), 3);
    EXPECT_EQ(pages->item(1)->text().toStdString(), Translate("RoutingIndications"));
    // A record control passes if the dialog lacks it or if it is hidden.
    for (int id : CDlgRoutingTab::kRecordControls) {
        const QWidget* control = dialog.GetDlgItem(id);
        EXPECT_TRUE(control == nullptr || control->isHidden()) << id;
    }
    EXPECT_EQ(indications->GetColumnCount(), kRouteStepColumns);
    EXPECT_EQ(stations->GetColumnCount(), 3);

    // Zaragoza is given first but Barcelona is expected at index 0, which shows that the box sorts
    // the lines by text and then selects the first.
    geocoder.candidates = {Candidate(34, "ZARAGOZA", 2.25, 41.75),
                           Candidate(34, "BARCELONA", 2.5, 41.5)};
    qobject_cast<QLineEdit*>(page->GetDlgItem(DlgRouting::kCountryId))->setText("E");
    qobject_cast<QLineEdit*>(page->GetDlgItem(DlgRouting::kCityId))->setText("X");
    Click(DlgRouting::kSearchId);
    EXPECT_EQ(geocoder.asked, std::vector<std::string>{"E/X"});
    ASSERT_EQ(results->count(), 2);
    EXPECT_EQ(results->currentIndex(), 0);
    EXPECT_EQ(results->itemText(0).toStdString(),
              "34 08001 BARCELONA RAMBLA 5 Long:2.500000 Lat:41.500000");
    // Each press appends the selected line as a station. The first takes Barcelona and the second,
    // after the index moves to 1, takes Zaragoza.
    Click(DlgRouting::kApplyId);
    results->setCurrentIndex(1);
    Click(DlgRouting::kApplyId);
    ASSERT_EQ(stations->GetItemCount(), 2);
    // A result line is cut at its "Long:" and "Lat:" marks and the pieces are not trimmed. The
    // blank before each mark therefore stays at the end of the name and of the longitude.
    EXPECT_EQ(stations->GetItemText(1, DlgRouting::kStationName), "34 08001 ZARAGOZA RAMBLA 5 ");
    EXPECT_EQ(stations->GetItemText(1, DlgRouting::kStationLongitude), "2.250000 ");
    EXPECT_EQ(stations->GetItemText(1, DlgRouting::kStationLatitude), "41.750000");

    // A failed search leaves the box as it was.
    geocoder.fail = true;
    Click(DlgRouting::kSearchId);
    EXPECT_EQ(results->count(), 2);

    Click(DlgRouting::kRouteId);
    // The speed profile must be saved before the calculation starts.
    EXPECT_EQ(log, (std::vector<std::string>{"save profile", "calculate"}));
    ASSERT_EQ(routing.lastStations.size(), 2u);
    EXPECT_EQ(routing.lastStations[0].x, RoutingPointFromDegrees(2.5, 41.5).x);
    EXPECT_EQ(routing.lastStations[1].y, RoutingPointFromDegrees(2.25, 41.75).y);
    ASSERT_EQ(indications->GetItemCount(), 3);
    // The middle row's 5.256 km is shown with two decimals.
    EXPECT_EQ(indications->GetItemText(1, 4), "5.26");
    EXPECT_EQ(indications->GetItemText(0, 3), "04-03-2026 08:05:09");
    // The totals are not read off the rows, whose last distance is 9.5. The time shows 125 minutes
    // as hours and minutes, 2 * 60 + 5, with the plain minutes in brackets.
    EXPECT_EQ(Text(DlgRouting::kDistanceId), "12.346");
    EXPECT_EQ(Text(DlgRouting::kTimeId), "02:05 (125)");
    EXPECT_EQ(map.calls, (std::vector<std::string>{"draw", "extent", "refresh0"}));
    EXPECT_TRUE(dialog.RouteShown());

    // The next route empties the indications first; the drawn route goes away.
    routing.itinerary = {ThreeSteps()[0]};
    // Drops the calls of the first route, so the list below holds only what the second press
    // causes: the old drawing is removed and refreshed before the new one is drawn.
    map.calls.clear();
    Click(DlgRouting::kRouteId);
    EXPECT_EQ(indications->GetItemCount(), 1);
    EXPECT_EQ(map.calls,
              (std::vector<std::string>{"remove", "refresh1", "draw", "extent", "refresh0"}));
    // With the single point "100,200" the extent has no width: both sides take its x of 100.
    EXPECT_EQ(map.extent.left, 100);
    EXPECT_EQ(map.extent.right, 100);
}

TEST_F(RoutingDialogTest, ResultLinesWithoutLatitudeAndDeletingStations)
{
    // The line is put straight into the box to get a text without a "Lat:" part, which the
    // geocoder fake would not produce.
    results->addItem("NOWHERE Long:1.5");
    results->setCurrentIndex(0);
    Click(DlgRouting::kApplyId);
    AddStation("B", "2", "3");
    AddStation("C", "4", "5");
    ASSERT_EQ(stations->GetItemCount(), 3);
    EXPECT_EQ(stations->GetItemText(0, DlgRouting::kStationLatitude), "");

    stations->SelectRow(1);
    Click(DlgRouting::kDeleteId);
    ASSERT_EQ(stations->GetItemCount(), 2);
    EXPECT_EQ(stations->GetItemText(1, DlgRouting::kStationName), "C");
    Click(DlgRouting::kRouteId);
    ASSERT_EQ(routing.lastStations.size(), 2u);
    // 1.5 degrees become 150000, at 100000 units per degree. The empty latitude counts as 0 and
    // the station is still routed.
    EXPECT_EQ(routing.lastStations[0].x, 150000);
    EXPECT_EQ(routing.lastStations[0].y, 0);

    Click(DlgRouting::kDeleteAllId);
    EXPECT_EQ(stations->GetItemCount(), 0);
    // Without a selection nothing is applied.
    results->setCurrentIndex(-1);
    Click(DlgRouting::kApplyId);
    EXPECT_EQ(stations->GetItemCount(), 0);
}

TEST_F(RoutingDialogTest, FewerThanTwoStationsAndASecondPressDuringTheCalculation)
{
    AddStation("A", "1", "1");
    // The arguments are pair, trip and export flag, then one that stays 0 here; -1 as the pair
    // means the stations in the list. One station is too few, so the result is 0 and the routing
    // is not called.
    EXPECT_EQ(dialog.CalcRoute(-1, -1, 0, 0), 0);
    EXPECT_EQ(routing.calls, 0);

    AddStation("B", "2", "2");
    int nested = -1;
    // Starts two more calculations from inside the running one, by call and by button. Both must
    // be turned away without reaching the routing, otherwise this callback would enter itself
    // again and again. The nested call still returns 1, and the starting value of -1 proves that
    // the callback ran.
    routing.during = [&] {
        nested = dialog.CalcRoute(-1, -1, 0, 0);
        Click(DlgRouting::kRouteId);
    };
    EXPECT_EQ(dialog.CalcRoute(-1, -1, 0, 0), 1);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(routing.calls, 1);
    EXPECT_FALSE(dialog.IsCalculating());
}

TEST_F(RoutingDialogTest, PlanStationsShowTwoDecimalsAndRouteTheSamePointsAgain)
{
    std::vector<int> pairsRead;
    dialog.readPairRoute = [&](int pair) {
        pairsRead.push_back(pair);
        TPairRoute route;
        // Of these four stops the one marked 6 is left out, while the one marked 14 is kept
        // although it has no name. That gives three stations, and they replace the typed row.
        route.trips = {{{1, 2.123456, 41.987654, "DEPOT"}, {6, 9.0, 9.0, "rest"}},
                       {{4, 2.654321, 41.111119, "SHOP"}, {14, 2.7, 41.2, ""}}};
        return route;
    };
    AddStation("typed", "0", "0");
    ASSERT_EQ(dialog.CalcRoute(3, -1, 0, 0), 1);
    EXPECT_EQ(pairsRead, std::vector<int>{3});
    ASSERT_EQ(stations->GetItemCount(), 3);
    EXPECT_EQ(stations->GetItemText(0, DlgRouting::kStationName), "DEPOT");
    EXPECT_EQ(stations->GetItemText(0, DlgRouting::kStationLongitude), "2.12");
    EXPECT_EQ(stations->GetItemText(1, DlgRouting::kStationLatitude), "41.11");
    // A copy, because the next calculation overwrites lastStations.
    const std::vector<TRoutingPoint> first = routing.lastStations;
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].x, RoutingPointFromDegrees(2.123456, 41.987654).x);

    // The cells show only two decimals, so reading 2.12 back would lose 0.003456 degrees. Equal
    // points prove that the full coordinates survive a second route from the list.
    Click(DlgRouting::kRouteId);
    ASSERT_EQ(routing.lastStations.size(), 3u);
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(routing.lastStations[i].x, first[i].x) << i;
        EXPECT_EQ(routing.lastStations[i].y, first[i].y) << i;
    }

    // One trip only: its driven stops.
    ASSERT_EQ(dialog.CalcRoute(3, 1, 0, 0), 1);
    // Trips count from 0, so trip 1 is the second one, with SHOP and the unnamed stop.
    EXPECT_EQ(stations->GetItemCount(), 2);
    EXPECT_EQ(stations->GetItemText(0, DlgRouting::kStationName), "SHOP");
}

TEST_F(RoutingDialogTest, ExportWritesRoutesRecordsListsNothingAndShowsTheTotals)
{
    dialog.readPairRoute = [](int) {
        TPairRoute route;
        // Trip 0 has a single stop, too few for a route, so the export below works only if trip 1
        // is really the one chosen.
        route.trips = {{{1, 2.0, 41.0, "A"}}, {{4, 2.5, 41.5, "B"}, {5, 2.6, 41.6, "C"}}};
        route.plate = "1234-ABC";
        route.date = trv::OleDate(2026, 3, 4);
        return route;
    };
    // The writer lives as long as the calculation: what it wrote is kept here.
    std::vector<TRouteRecord> written;
    dialog.makeRouteSink = [&] {
        struct Forwarding : RecordingSink
        {
            std::vector<TRouteRecord>* out = nullptr;
            void Write(const TRouteRecord& record) override { out->push_back(record); }
        };
        auto made = std::make_unique<Forwarding>();
        // Must be set before the pointer is turned into the base type, which does not know this
        // field.
        made->out = &written;
        return std::unique_ptr<RouteRecordSink>(std::move(made));
    };
    ASSERT_EQ(dialog.CalcRoute(0, 1, 1, 0), 1);
    ASSERT_EQ(written.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // There is one record for each itinerary step, not for each station: two stations give
        // three records. The stop id is the step's index, not the 4 and 5 of the trip's stops.
        EXPECT_EQ(written[i].stopId, i);
        EXPECT_EQ(written[i].plate, "1234-ABC");
        EXPECT_EQ(written[i].trip, 1);
        EXPECT_EQ(written[i].date.GetValue(), trv::OleDate(2026, 3, 4).GetValue());
    }
    EXPECT_EQ(written[0].time, "04-03-2026 08:05:09");
    // An export leaves the indications empty and the map alone, yet the totals are still shown.
    EXPECT_EQ(indications->GetItemCount(), 0);
    EXPECT_TRUE(map.calls.empty());
    EXPECT_EQ(Text(DlgRouting::kTimeId), "02:05 (125)");

    // The next calculation from the list neither exports nor keeps the pair.
    ASSERT_EQ(dialog.CalcRoute(-1, -1, 0, 0), 1);
    EXPECT_EQ(written.size(), 3u);
    EXPECT_EQ(indications->GetItemCount(), 3);
}

} // namespace

TEST_F(RoutingDialogTest, TheDocumentShowsTheDialogAndRoutesAPairThroughItsWindow)
{
    CRoutingPagesWindow window(dialog);
    window.Create();
    EXPECT_EQ(dialog.GetPageCount(), 3);
    EXPECT_FALSE(window.IsVisible());
    window.Show(true);
    window.CenterWindow();
    EXPECT_TRUE(window.IsVisible());

    dialog.readPairRoute = [](int) {
        TPairRoute route;
        route.trips = {{{1, 2.0, 41.0, "A"}, {4, 2.5, 41.5, "B"}}};
        route.plate = "9876-XYZ";
        return route;
    };
    int sinks = 0;
    dialog.makeRouteSink = [&] {
        ++sinks;
        return std::unique_ptr<RouteRecordSink>(std::make_unique<RecordingSink>());
    };
    // Without a report the window routes as usual: no sink is made and the steps go to the
    // indications.
    EXPECT_EQ(window.CalcRoute(0, -1, nullptr), 1);
    EXPECT_EQ(sinks, 0);
    EXPECT_EQ(indications->GetItemCount(), 3);
    TRouteExport report;
    // With a report the same pair is exported, and the three indications of the route before are
    // cleared.
    EXPECT_EQ(window.CalcRoute(0, 0, &report), 1);
    EXPECT_EQ(sinks, 1);
    EXPECT_EQ(indications->GetItemCount(), 0);
    // The report gets back each record written and the totals shown; a second export into the
    // same report starts it afresh.
    EXPECT_EQ(window.CalcRoute(0, 0, &report), 1);
    // Three records and not six, as the second export replaced those of the first.
    ASSERT_EQ(report.records.size(), 3u);
    EXPECT_EQ(report.records[2].stopId, 2);
    EXPECT_EQ(report.records[2].plate, "9876-XYZ");
    EXPECT_EQ(report.distance, "12.346");
    EXPECT_EQ(report.time, "02:05 (125)");
    // Not exporting, nothing is collected.
    EXPECT_EQ(window.CalcRoute(0, -1, nullptr), 1);
    EXPECT_EQ(report.records.size(), 3u);
    window.Show(false);
    EXPECT_FALSE(window.IsVisible());
}
