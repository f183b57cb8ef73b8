// The planner's first steps in the window, on a copy of the sample company: the program plans
// the sample headless into a plan file, then the application object the program runs starts with
// windows and opens that plan through its "open" command. What the planner sees is read from the
// widgets: the info panel's pairs and trips, the map's stops, the status bar's totals and the
// title; Save As and a start on the saved copy show the same totals.

#include "EvalRoads.h"
#include "KLV/AdoDB.h"
#include "KLV/AppGlobals.h"
#include "KLV/SqlDialect.h"
#include "KLV/Translate.h"
#include "PlannerWindowFixture.h"
#include "ScreenshotCheck.h"
#include "app/MainFrm.h"
#include "app/RibbonBar.h"
#include "app/RoutingWindows.h"
#include "app/TrevantorApp.h"
#include "controls/GeneralListCtrl.h"
#include "dialogs/CustomersTabDayOff.h"
#include "dialogs/DlgEditOrderTab.h"
#include "dialogs/DlgEditTruckTab.h"
#include "dialogs/DlgEditWarehouseTab.h"
#include "dialogs/DlgGrid.h"
#include "dialogs/DlgRoadEditor.h"
#include "dialogs/DlgSetDate.h"
#include "dialogs/DlgUserFilter.h"
#include "dialogs/OrderEntityEditors.h"
#include "dialogs/TrucksTabDayOff.h"
#include "document/PlanSnapshot.h"
#include "model/Locations.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/StopPoint.h"
#include "platform/Process.h"
#include "reports/DlgCR.h"
#include "reports/DlgStatistics.h"
#include "views/DlgInfo.h"
#include "views/MapGuideView.h"
#include "views/MapWidget.h"
#include "views/RoadTiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>

namespace {

using namespace planner_window;

constexpr unsigned kShowDetailsCommand = 32927;
constexpr unsigned kImportOrdersWithoutDateCommand = 33043;
constexpr unsigned kGridTrucksCommand = 32796;
constexpr unsigned kGridOrdersCommand = 32797;
constexpr unsigned kGridWarehousesCommand = 33031;
constexpr unsigned kFirstReportCommand = 62400;
// The plan's box lies inside the map's visible area and fills at least a third of its width or
// height: the map was fitted to it, not left on the whole world.
bool FittedTo(const trv::map::TMapRect& visible, const trv::map::TMapRect& plan)
{
    const auto span = [](int a, int b) { return std::abs(static_cast<double>(b) - a); };
    const auto inside = [](int value, int a, int b) {
        return value >= std::min(a, b) && value <= std::max(a, b);
    };
    return inside(plan.left, visible.left, visible.right) &&
           inside(plan.right, visible.left, visible.right) &&
           inside(plan.top, visible.top, visible.bottom) &&
           inside(plan.bottom, visible.top, visible.bottom) &&
           (span(plan.left, plan.right) * 3 >= span(visible.left, visible.right) ||
            span(plan.top, plan.bottom) * 3 >= span(visible.top, visible.bottom));
}

class PlannerWindowTest : public PlannerWindowFixture
{
  protected:
    // Prepared before the fixture hides the tools from the program's PATH.
    static void SetUpTestSuite() { trv::test::EvalRoads::Folder(); }

    // The sample planned by the program itself, headless and bounded by generations, so its
    // plan is the same on every run.
    void PlanSampleHeadless(const std::string& file)
    {
        ASSERT_EQ(PlanSampleByProgram(kSampleGenerations, file, printed), 0) << printed;
        ASSERT_FALSE(PrintedFigure(printed, "Total km").empty()) << printed;
    }

    // Waits until the status bar shows the plan's kilometres (the totals follow every 5 s).
    // The pane shows two decimals and the summary one, each rounded from the same figure (7659.45
    // and 7659.5): they agree within half the summary's last digit.
    bool WaitForTotals(const std::string& km)
    {
        const double wanted = std::atof(km.c_str());
        return QTest::qWaitFor(
            [&] {
                const std::string shown = StatusKm(*frame);
                return !shown.empty() && std::fabs(std::atof(shown.c_str()) - wanted) <= 0.051;
            },
            60000);
    }
};

// The pairs the info panel's trucks list shows, by their rows' pair index.
std::set<int> PanelPairs(const CDlgInfo& panel)
{
    std::set<int> pairs;
    const CGeneralListCtrl& list = *panel.TrucksList();
    const int pairCount = Resources().pairs.GetSize();
    for (int row = 0; row < list.GetItemCount(); ++row)
        if (const int pair = list.GetRowData(row); pair >= 0 && pair < pairCount)
            pairs.insert(pair);
    return pairs;
}

// Per pair, the trips the orders list shows serving an order, as the batch counts them.
std::vector<int> PanelTrips(CDlgInfo& panel, const std::set<int>& pairs)
{
    std::vector<int> trips;
    for (const int pair : pairs) {
        panel.SelectResources(pair, {pair});
        panel.FillOrdersOfSelection();
        const info_rows::TOrdersRows& rows = panel.OrdersRows();
        std::set<int> withOrders;
        for (std::size_t row = 0; row < rows.orders.size(); ++row)
            if (rows.orders[row] >= 0 && rows.tripPositions[row] >= 0 &&
                IsOrderStopType(rows.kinds[row]))
                withOrders.insert(rows.tripPositions[row]);
        trips.push_back(static_cast<int>(withOrders.size()));
    }
    return trips;
}

TEST_F(PlannerWindowTest, OpensTheSamplePlanShowsItAndSavesItWithTheSameTotals)
{
    TRV_REQUIRE_SCREENSHOT_DISPLAY();
    ASSERT_NO_FATAL_FAILURE(PlanSampleHeadless("Demo.opt"));
    const std::string km = PrintedFigure(printed, "Total km");
    const std::string plan = program.File("Demo.opt");

    ASSERT_NO_FATAL_FAILURE(StartApplication({}));
    RunFileCommand(kOpenCommand, plan);
    ASSERT_TRUE(WaitForTotals(km)) << frame->StatusPane(1)->text().toStdString() << " for " << km;
    EXPECT_THAT(frame->windowTitle().toStdString(), ::testing::StartsWith("Demo - "));

    // The info panel lists every pair of the plan with its trips.
    CDlgInfo* panel = frame->InfoPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(frame->InfoPane()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->ShowsData(); }, 10000));
    const std::set<int> pairs = PanelPairs(*panel);
    EXPECT_EQ(static_cast<int>(pairs.size()), Resources().pairs.GetSize());
    EXPECT_EQ(pairs.size(), 15u);
    const std::vector<int> trips = PanelTrips(*panel, pairs);
    EXPECT_EQ(std::accumulate(trips.begin(), trips.end(), 0),
              std::stoi(PrintedFigure(printed, "Trips")));
    EXPECT_EQ(std::count_if(trips.begin(), trips.end(), [](int count) { return count > 0; }),
              std::stoi(PrintedFigure(printed, "Vehicles used")));

    // The map holds a customer stop for every order served, fitted to the plan.
    CMapGuideView* map = frame->MapView();
    ASSERT_NE(map, nullptr);
    // The map reads the plan when it paints.
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    const trv::map::CPlanRenderList& drawn = map->PlanRenderList();
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn.Box().located; }, 10000));
    const long customerStops =
        std::count_if(drawn.stops.begin(), drawn.stops.end(), [](const trv::map::TPlanStop& stop) {
            return stop.type == STOP_DELIVERY || stop.type == STOP_COLLECTION;
        });
    const std::string served = PrintedFigure(printed, "Orders served");
    EXPECT_GE(customerStops, std::stol(served.substr(0, served.find(' '))));
    EXPECT_TRUE(FittedTo(map->Map()->VisibleArea(), drawn.Box().Rect()));
    // Planned on straight lines: its legs stay straight.
    EXPECT_FALSE(map->RoadLegs().Shown());

    // The run's view commands are there to use.
    frame->UpdateCommandStates();
    for (const unsigned command : {kShowDetailsCommand, kStatisticsCommand})
        for (const QAction* action : frame->Ribbon()->ActionsOf(command))
            EXPECT_TRUE(action->isEnabled()) << command;

    trv::test::ExpectMatchesReference(trv::test::CaptureWindow(*frame),
                                      "app/planner_sample_plan.png");

    // The statistics window the run made shows by its command, and its chart follows the
    // refreshes; the command hides it again.
    CStatisticsPage* statistics = frame->ToolWindows().StatisticsPage();
    ASSERT_NE(statistics, nullptr);
    ASSERT_NE(statistics->Window(), nullptr);
    frame->Ribbon()->ActionsOf(kStatisticsCommand).front()->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return statistics->Window()->isVisible(); }, 5000));

    // Saved under another name and opened again by a new start: the same totals as the window
    // showed when it was saved (a status pass every 5 s).
    QTest::qWait(6000);
    EXPECT_FALSE(statistics->Window()->Chart()->Points().empty());
    frame->Ribbon()->ActionsOf(kStatisticsCommand).front()->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !statistics->Window()->isVisible(); }, 5000));
    const std::string savedKm = StatusKm(*frame);
    const std::string copy = program.File("Demo copy.opt");
    RunFileCommand(kSaveAsCommand, copy);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->Document()->GetPathName() == copy; }, 30000))
        << app->Document()->GetPathName();
    EXPECT_TRUE(CloseApplication());
    ASSERT_NO_FATAL_FAILURE(StartApplication({copy}));
    EXPECT_TRUE(WaitForTotals(savedKm))
        << "the saved copy reopens with " << StatusKm(*frame) << " km, saved with " << savedKm;
    EXPECT_THAT(frame->windowTitle().toStdString(), ::testing::StartsWith("Demo copy - "));
    EXPECT_TRUE(CloseApplication());
}

} // namespace

// The order editor of an order of the opened sample plan, as the info panel and the orders grid
// open it: its "Customer closed" page lists the days the company's days-off file closes the
// order's customer.
TEST_F(PlannerWindowTest, TheOrderEditorListsTheDaysTheCustomerIsClosed)
{
    TRV_REQUIRE_SCREENSHOT_DISPLAY();
    ASSERT_NO_FATAL_FAILURE(PlanSampleHeadless("Demo.opt"));
    const std::string km = PrintedFigure(printed, "Total km");
    ASSERT_NO_FATAL_FAILURE(StartApplication({}));
    RunFileCommand(kOpenCommand, program.File("Demo.opt"));
    ASSERT_TRUE(WaitForTotals(km)) << frame->StatusPane(1)->text().toStdString() << " for " << km;
    int found = 0;
    const int order = ModelContext().orders.FindOrderByCode("PED-0087", found, 0, false);
    ASSERT_GE(order, 0);

    std::string caption;
    std::vector<std::string> rows;
    ReadModal<CDlgEditOrderTab>([&caption, &rows](CDlgEditOrderTab& editor) {
        const auto* pages =
            qobject_cast<QListWidget*>(editor.GetDlgItem(CGeneralPageContainerDlg::kPageListId));
        for (int page = 0; page < editor.GetPageCount(); ++page) {
            if (dynamic_cast<CCustomersTabDayOff*>(editor.GetPage(page)) == nullptr)
                continue;
            caption = pages != nullptr ? pages->item(page)->text().toStdString() : "";
            const auto* list = qobject_cast<CGeneralListCtrl*>(
                editor.GetPage(page)->GetDlgItem(CDaysOffTab::kListId));
            for (int row = 0; list != nullptr && row < list->GetItemCount(); ++row)
                rows.push_back(list->GetItemText(row, 0) + "|" + list->GetItemText(row, 1) + "|" +
                               list->GetItemText(row, 2) + "|" + list->GetItemText(row, 3));
        }
        editor.OnCancel();
    });
    COrderEntityEditors(frame, &Document()).EditOrder(order, "");
    modalAnswer.stop();
    EXPECT_EQ(caption, Translate("DayOffCustomer"));
    EXPECT_EQ(rows, std::vector<std::string>{"CLI-0087|01/03/2027|01/03/2027|Fiesta local"});
    EXPECT_TRUE(CloseApplication());
}

namespace {

// The rows of the report the viewer shows, each row's cells in column order.
using TShownRows = std::vector<std::vector<std::string>>;

TShownRows ViewerRows(const CDlgCR& viewer)
{
    TShownRows rows;
    const auto* table = viewer.findChild<QTableView*>();
    if (table == nullptr)
        return rows;
    const QAbstractItemModel& model = *table->model();
    for (int row = 0; row < model.rowCount(); ++row) {
        rows.emplace_back();
        for (int column = 0; column < model.columnCount(); ++column)
            rows.back().push_back(model.index(row, column).data().toString().toStdString());
    }
    return rows;
}

// The grid's first entity row alone selected, as a planner's click leaves it.
void SelectFirstRow(CDlgGrid& grid)
{
    grid.Grid().SetSelectedRange(1, 0, 1, grid.Grid().GetColumnCount() - 1);
}

// The pages of an editor of the given page class.
template <class Page> int PagesOf(const CGeneralPageContainerDlg& editor)
{
    int pages = 0;
    for (int index = 0; index < editor.GetPageCount(); ++index)
        pages += dynamic_cast<const Page*>(editor.GetPage(index)) != nullptr ? 1 : 0;
    return pages;
}

// The order codes of the sample's orders file that load at `warehouse`.
std::set<std::string> SampleOrdersOf(const std::filesystem::path& orders,
                                     const std::string& warehouse)
{
    std::set<std::string> codes;
    std::ifstream in(orders);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, ';');)
            fields.push_back(field);
        if (fields.size() > 11 && fields[11] == warehouse)
            codes.insert(fields[0]);
    }
    return codes;
}

} // namespace

// The sample company as a planner first meets it: the order import offers the company's saved
// filters, the depots have their grid and editor, the order and vehicle editors their days-off
// pages, a code finds its place, and the Reports menu lists the company's reports, whose delivery
// list is the published plan's stops, driver by driver.
TEST_F(PlannerWindowTest, TheSampleShowsItsFilterDepotsDaysOffPlacesAndReports)
{
    TRV_REQUIRE_SCREENSHOT_DISPLAY();
    // The filter chosen last is kept in the temporary folder: this run's own.
    std::filesystem::create_directories(program.File("tmp"));
    trv::test::EnvironmentOverride temporary("TMPDIR", program.File("tmp"));
    ASSERT_NO_FATAL_FAILURE(PlanSampleHeadless("Demo.opt"));
    const std::string km = PrintedFigure(printed, "Total km");
    ASSERT_NO_FATAL_FAILURE(StartApplication({}));

    // The import of the company's orders lists its saved filters; the Alcalá depot's keeps the
    // orders loading there, and only those.
    // The planning day asked first is the sample's Monday.
    std::vector<std::string> offered;
    AnswerModal([&offered](QWidget* modal) {
        if (auto* day = qobject_cast<CSetDateWindow*>(modal)) {
            if (auto* calendar =
                    qobject_cast<QCalendarWidget*>(day->GetDlgItem(CSetDateWindow::kCalendarId)))
                calendar->setSelectedDate(QDate(2027, 3, 1));
            day->OnOK();
            return false;
        }
        auto* filter = dynamic_cast<CDlgSimpleFilter*>(modal);
        if (filter == nullptr)
            return false;
        auto* list = qobject_cast<QTreeView*>(filter->GetDlgItem(CDlgSimpleFilter::kListId));
        if (list == nullptr || list->model() == nullptr)
            return false;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            offered.push_back(list->model()->index(row, 0).data().toString().toStdString());
        const auto alcala = std::find(offered.begin(), offered.end(), "Depósito Alcalá");
        if (alcala != offered.end())
            list->setCurrentIndex(
                list->model()->index(static_cast<int>(alcala - offered.begin()), 0));
        filter->OnOK();
        return true;
    });
    frame->PostCommand(kImportOrdersWithoutDateCommand);
    ASSERT_TRUE(QTest::qWaitFor([] { return ModelContext().orders.GetSize() > 0; }, 30000));
    modalAnswer.stop();
    EXPECT_EQ(offered,
              (std::vector<std::string>{"All orders", "Depósito Villaverde", "Depósito Alcalá"}));
    std::set<std::string> imported;
    for (int index = 0; index < ModelContext().orders.GetSize(); ++index) {
        const COrder& order = *ModelContext().orders[index];
        EXPECT_EQ(order.wareHouse->location.code, "ALC") << order.Text(ORDER_CODE);
        imported.insert(order.Text(ORDER_CODE));
    }
    EXPECT_EQ(imported, SampleOrdersOf(program.Path() / "Demo" / "Orders.ord", "ALC"));

    // The saved plan replaces them (the imported orders are not saved).
    AnswerModal([plan = QString::fromStdString(program.File("Demo.opt"))](QWidget* modal) {
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            files->selectFile(plan);
            static_cast<QDialog*>(files)->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal);
                   box && box->button(QMessageBox::No)) {
            box->button(QMessageBox::No)->click();
        }
        return false;
    });
    frame->PostCommand(kOpenCommand);
    ASSERT_TRUE(WaitForTotals(km)) << frame->StatusPane(1)->text().toStdString() << " for " << km;
    modalAnswer.stop();

    // The depots: their grid is on the ribbon and its editor opens on the first one.
    frame->UpdateCommandStates();
    const std::vector<QAction*> depots = frame->Ribbon()->ActionsOf(kGridWarehousesCommand);
    ASSERT_FALSE(depots.empty());
    EXPECT_TRUE(depots.front()->isEnabled());
    depots.front()->trigger();
    CDlgGrid* depotsGrid = frame->EntityGrids().Grid(TGridKind::warehouses);
    ASSERT_NE(depotsGrid, nullptr);
    EXPECT_EQ(depotsGrid->GetItemCount(), 2);
    int depotRecord = 0;
    AnswerModal([&depotRecord](QWidget* modal) {
        auto* editor = dynamic_cast<CDlgEditWarehouseTab*>(modal);
        if (editor == nullptr)
            return false;
        depotRecord = editor->GetCurrentRecord();
        editor->OnCancel();
        return true;
    });
    SelectFirstRow(*depotsGrid);
    depotsGrid->EditFocusedItem(-1);
    modalAnswer.stop();
    EXPECT_EQ(depotRecord, 1);

    // The order editor and the vehicle editor each have their days-off page.
    const auto daysOffPages = [this](unsigned gridCommand, TGridKind kind) {
        frame->PostCommand(gridCommand);
        EXPECT_TRUE(QTest::qWaitFor([&] { return frame->EntityGrids().Grid(kind) != nullptr; }));
        int pages = -1;
        AnswerModal([&pages](QWidget* modal) {
            if (auto* orders = dynamic_cast<CDlgEditOrderTab*>(modal)) {
                pages = PagesOf<CCustomersTabDayOff>(*orders);
                orders->OnCancel();
            } else if (auto* trucks = dynamic_cast<CDlgEditTruckTab*>(modal)) {
                pages = PagesOf<CTrucksTabDayOff>(*trucks);
                trucks->OnCancel();
            }
            return pages >= 0;
        });
        if (CDlgGrid* grid = frame->EntityGrids().Grid(kind)) {
            SelectFirstRow(*grid);
            grid->EditFocusedItem(-1);
        }
        modalAnswer.stop();
        return pages;
    };
    EXPECT_EQ(daysOffPages(kGridOrdersCommand, TGridKind::orders), 1);
    EXPECT_EQ(daysOffPages(kGridTrucksCommand, TGridKind::resources), 1);

    // A customer's code finds its place in the company's places table.
    TLocationData place;
    ModelContext().locations.Close();
    ASSERT_TRUE(ModelContext().locations.ReadLocationByCode(0, "CLI-0002", &place, LOCATION_COPY, 0,
                                                            0, nullptr));
    // Upper case, as the program keeps every place it compares.
    EXPECT_EQ(place.name, "TALLERES OLMEDA");
    EXPECT_EQ(place.city, "TRES CANTOS");
    ModelContext().locations.Close();

    // The Reports menu lists the company's two reports.
    std::map<unsigned, std::string> menu;
    for (const unsigned command : {kFirstReportCommand, kFirstReportCommand + 1})
        for (const QAction* action : frame->Ribbon()->ActionsOf(command))
            menu[command] = action->text().toStdString();
    EXPECT_EQ(menu, (std::map<unsigned, std::string>{
                        {kFirstReportCommand, "Customer summary"},
                        {kFirstReportCommand + 1, "Deliveries per driver"}}));

    // Each report run shows its rows (a question to pause the search is answered No).
    const auto runReport = [this](unsigned command, std::string& title) {
        TShownRows rows;
        AnswerModal([&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->button(QMessageBox::No))
                box->button(QMessageBox::No)->click();
            auto* viewer = dynamic_cast<CDlgCR*>(modal);
            if (viewer == nullptr)
                return false;
            title = viewer->windowTitle().toStdString();
            rows = ViewerRows(*viewer);
            viewer->OnCancel();
            return true;
        });
        frame->Ribbon()->ActionsOf(command).front()->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&title] { return !title.empty(); }, 60000)) << command;
        modalAnswer.stop();
        return rows;
    };
    std::string listTitle;
    const TShownRows list = runReport(kFirstReportCommand + 1, listTitle);
    EXPECT_EQ(listTitle, "Deliveries per driver");

    // The delivery list is the published plan's stops: per driver, the orders of its trips in
    // the order they are visited.
    const TPlanSnapshotPtr plan = app->Document()->PlanSnapshot();
    ASSERT_NE(plan, nullptr);
    std::map<std::string, std::vector<std::string>> planned;
    for (int row = 0; row < plan->PairCount(); ++row)
        for (const int order : SnapshotPairOrders(*plan, row, ModelContext().orders.GetSize()))
            planned[Resources().pairs[row]->GetDriverCode()].push_back(
                ModelContext().orders[order]->Text(ORDER_CODE));
    std::map<std::string, std::vector<std::string>> listed;
    for (const std::vector<std::string>& row : list) {
        ASSERT_GE(row.size(), 7u);
        std::vector<std::string>& orders = listed[row[0]];
        if (orders.empty() || orders.back() != row[6])
            orders.push_back(row[6]);
    }
    EXPECT_FALSE(planned.empty());
    EXPECT_EQ(listed, planned);

    // The customer summary counts the same stops, customer by customer.
    std::string summaryTitle;
    const TShownRows summary = runReport(kFirstReportCommand, summaryTitle);
    EXPECT_EQ(summaryTitle, "Customer summary");
    int summedStops = 0;
    for (const std::vector<std::string>& row : summary) {
        ASSERT_GE(row.size(), 5u);
        summedStops += std::stoi(row[4]);
    }
    EXPECT_EQ(summedStops, static_cast<int>(list.size()));
    CloseApplication();
}

// A report command of the running program: the reports the shell installed show the rows of the
// definition's SQL in the viewer, under the prefixed title.
TEST_F(PlannerWindowTest, AReportCommandShowsTheDefinitionsRowsInTheViewer)
{
    TRV_REQUIRE_SCREENSHOT_DISPLAY();
    ASSERT_NO_FATAL_FAILURE(StartApplication({}));
    const std::string company = trv::GetCompanyName();
    const std::string connection = "Driver=SQLite3;Database=" + program.File("reports.db");
    {
        CAdoDBPtr database = CreateAdoDB(connection);
        ASSERT_TRUE(database->m_pConnection) << database->m_strLastError;
        std::string error;
        for (const std::string& statement :
             {std::string("CREATE TABLE deliveries (Customer VARCHAR(30), Empresa VARCHAR(60))"),
              "INSERT INTO deliveries VALUES ('Bakery Sol', " +
                  trv::CSqlDialect().TextLiteral(company) +
                  "), ('Other', 'Rival'), ('Farm Norte', " +
                  trv::CSqlDialect().TextLiteral(company) + ")"})
            ASSERT_GE(database->Execute(database->m_pConnection, statement, error), 0) << error;
    }
    program.Write("Reports/Crystal/deliveries.rpt", "layout");
    program.Write(
        "Reports/Crystal/Historical/deliveries.ini",
        "[STRINGS]\nREPORT_TITLE=Deliveries\nREPORT_FILE_NAME=deliveries.rpt\nCONNECTION=" +
            connection + "\nSQL_SENTENCE1=SELECT Customer FROM deliveries CRT\n");

    std::string title;
    std::vector<std::string> rows;
    ReadModal<CDlgCR>([&title, &rows](CDlgCR& viewer) {
        title = viewer.windowTitle().toStdString();
        if (const auto* table = viewer.findChild<QTableView*>())
            for (int row = 0; row < table->model()->rowCount(); ++row)
                rows.push_back(table->model()->index(row, 0).data().toString().toStdString());
        viewer.OnCancel();
    });
    frame->PostCommand(62600);
    ASSERT_TRUE(QTest::qWaitFor([&title] { return !title.empty(); }, 30000));
    modalAnswer.stop();
    EXPECT_EQ(title, Translate("Historicals: ") + "Deliveries");
    EXPECT_EQ(rows, (std::vector<std::string>{"Bakery Sol", "Farm Norte"}));
    EXPECT_TRUE(CloseApplication());
}

// The sample company on Monaco's places, planned on Monaco's roads: with no tile source
// configured, the map draws the roads of the program's road data under the plan.
TEST_F(PlannerWindowTest, APlanOnRoadsShowsTheRoadsUnderIt)
{
    TRV_REQUIRE_SCREENSHOT_DISPLAY();
    TRV_REQUIRE_EVAL_ROADS();
    // The map reads the road data through the road-network tools, and draws into its cache.
    trv::test::EnvironmentOverride path("PATH", "/usr/bin:/bin");
    trv::test::EnvironmentOverride cache("XDG_CACHE_HOME", program.File("desktop/cache"));
    WriteMonacoCompany("Demo", 40, 4);
    AskForRoads(trv::test::EvalRoads::Folder());
    ASSERT_EQ(RunSamplePlan(5, "Monaco.opt", printed), 0) << printed;
    const std::string km = PrintedFigure(printed, "Total km");

    ASSERT_NO_FATAL_FAILURE(StartApplication({}));
    // The file dialog picks the plan; the list of orders no pair can serve is taken note of.
    const QString plan = QString::fromStdString(program.File("Monaco.opt"));
    AnswerModal([plan](QWidget* modal) {
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            files->selectFile(plan);
            static_cast<QDialog*>(files)->accept();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->accept();
        }
        return false;
    });
    frame->PostCommand(kOpenCommand);
    ASSERT_TRUE(WaitForTotals(km)) << frame->StatusPane(1)->text().toStdString() << " for " << km;
    modalAnswer.stop();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    CMapGuideView* view = frame->MapView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->PlanRenderList().Box().located; }, 10000));
    MapWidget* map = view->Map();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return map->Tiles()->Roads() && map->Tiles()->PendingDownloads() == 0; }, 60000));

    // The tile under the plan's centre holds roads of the road data at the map's zoom.
    const trv::map::CMapViewport& viewport = map->Viewport();
    const int z = viewport.TileZoom();
    const double tile = 2.0 * trv::map::kWorldHalfMetres / (1 << z);
    const int column =
        static_cast<int>(std::floor((viewport.CentreX() + trv::map::kWorldHalfMetres) / tile));
    const int row =
        static_cast<int>(std::floor((trv::map::kWorldHalfMetres - viewport.CentreY()) / tile));
    EXPECT_GT(map->Tiles()->Roads()->SegmentsIn(z, column, row).size(), 20u) << "zoom " << z;
    EXPECT_EQ(map->Tiles()->Settings().attribution, "\u00a9 OpenStreetMap contributors");

    // The plan's distances are on roads: its legs follow them, each from stop to stop.
    const trv::map::CRoadLegs& legs = view->RoadLegs();
    ASSERT_TRUE(legs.Shown());
    ASSERT_TRUE(QTest::qWaitFor([&] { return legs.Known() > 0 && legs.Waiting() == 0; }, 60000));
    int roadLegs = 0;
    for (const trv::map::TPlanSegment& segment : view->PlanRenderList().segments) {
        const trv::map::TRoadLeg* leg = legs.Find(segment.from, segment.to);
        if (leg == nullptr)
            continue;
        ++roadLegs;
        EXPECT_GT(leg->points.size(), 2u);
        EXPECT_EQ(leg->points.front(), segment.from);
        EXPECT_EQ(leg->points.back(), segment.to);
    }
    EXPECT_GT(roadLegs, 0);

    QTest::qWait(200);
    // The road data's folder is a temporary one, named in the info panel's title and the
    // status bar: those two strips are blanked so the picture holds only what is the same on
    // every run.
    QImage picture = trv::test::CaptureWindow(*frame);
    {
        QPainter blank(&picture);
        const QPoint pane = frame->InfoPane()->mapTo(frame, QPoint(0, 0));
        const int titleHeight =
            frame->InfoPane()->widget()->mapTo(frame, QPoint(0, 0)).y() - pane.y();
        blank.fillRect(QRect(0, pane.y(), picture.width(), titleHeight), Qt::white);
        const QPoint bar = frame->StatusPane(0)->mapTo(frame, QPoint(0, 0));
        blank.fillRect(QRect(0, bar.y(), picture.width(), picture.height() - bar.y()), Qt::white);
    }
    trv::test::ExpectMatchesReference(picture, "app/planner_monaco_roads.png");
    EXPECT_TRUE(CloseApplication());
}

// Monaco's roads in the program's window: the planner frames the harbour's quay with Shift held,
// the road editor closes every road inside it, and the map draws them closed.
TEST_F(PlannerWindowTest, ARectangleOfRoadsFramedOnTheMapIsClosedByTheRoadEditor)
{
    TRV_REQUIRE_SCREENSHOT_DISPLAY();
    TRV_REQUIRE_EVAL_ROADS();
    trv::test::EnvironmentOverride path("PATH", "/usr/bin:/bin");
    trv::test::EnvironmentOverride cache("XDG_CACHE_HOME", program.File("desktop/cache"));
    // The road data's own dump is an XML extract, whose roads the road editor can close.
    std::string dump;
    ASSERT_TRUE(trv::CaptureProcessOutput(
        {"filedumper", "--dir=" + trv::test::EvalRoads::Folder(), "--dump-osm"}, dump));
    program.Write("monaco.osm", dump);
    std::string error;
    ASSERT_TRUE(PrepareRoadData(program.File("monaco.osm"), program.File("roads"), true, error))
        << error;
    AskForRoads(program.File("roads"));

    ASSERT_NO_FATAL_FAILURE(StartApplication({}));
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    CMapGuideView* view = frame->MapView();
    ASSERT_NE(view, nullptr);
    view->FitToRect({view->GeoToMapUnits({7.418, 43.741}).x, view->GeoToMapUnits({7.418, 43.741}).y,
                     view->GeoToMapUnits({7.431, 43.734}).x,
                     view->GeoToMapUnits({7.431, 43.734}).y});
    ASSERT_TRUE(frame->OnFrameCommand(CMainFrame::kRoadEditorCommand));
    CDlgRoadEditor& editor = frame->RoutingWindows().RoadEditor();
    ASSERT_TRUE(editor.isVisible());

    const QRect quay(view->GeoToScreen({7.4228, 43.7382}), view->GeoToScreen({7.4262, 43.7368}));
    MapWidget* map = view->Map();
    QTest::mousePress(map, Qt::LeftButton, Qt::ShiftModifier, quay.topLeft());
    QTest::mouseMove(map, quay.center());
    QTest::mouseMove(map, quay.bottomRight());
    QTest::mouseRelease(map, Qt::LeftButton, Qt::ShiftModifier, quay.bottomRight());
    const std::vector<long long> selected = view->SelectedWays();
    ASSERT_GT(selected.size(), 20u);
    // The editor's poll, on the window's own timer, takes the whole selection.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return editor.Editor().Segments().size() == selected.size(); }, 10000));

    const auto closedPixels = [&] {
        const QImage picture = map->grab().toImage();
        int count = 0;
        for (int y = quay.top(); y <= quay.bottom(); ++y)
            for (int x = quay.left(); x <= quay.right(); ++x) {
                const QColor colour = picture.pixelColor(x, y);
                count += colour.red() > 140 && colour.green() < 60 && colour.blue() < 60;
            }
        return count;
    };
    EXPECT_EQ(closedPixels(), 0);
    for (int id : {CDlgRoadEditor::kFirstOpenId, CDlgRoadEditor::kSecondOpenId})
        editor.findChild<QCheckBox*>(QString::number(id))->setChecked(false);
    editor.findChild<QPushButton*>(QString::number(CDlgRoadEditor::kStoreId))->click();
    EXPECT_TRUE(
        editor.findChild<QWidget*>(QString::number(CDlgRoadEditor::kRecalculateId))->isVisible());
    // At the editor's next tick the map draws every one of them closed.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view->RoadClosures().size() == selected.size(); }, 10000));
    for (long long id : selected)
        EXPECT_EQ(view->RoadClosures().at(id), std::make_pair(true, true)) << id;
    EXPECT_GT(closedPixels(), 200);
    CloseApplication();
}
