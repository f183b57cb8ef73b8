// The info panel over a plan: the pairs, stops and orders outside the plan read from the
// workspace's trips and the catalogue's columns, and the panel's window driven offscreen: its
// columns, its splitter, its refills of a running search and its route export.

#include "InfoFixturePlan.h"
#include "RunFixture.h"
#include "ViewsFixture.h"
#include "controls/DrawingUtils.h"
#include "controls/GeneralListCtrl.h"
#include "controls/SplitterControl.h"
#include "document/PlanCatalogue.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "model/Trip.h"
#include "model/TruckTrips.h"
#include "model/VariableBuilders.h"
#include "optimiser/PlanState.h"
#include "params/ParameterFiles.h"
#include "params/StateColors.h"
#include "params/TrevantorVariables.h"
#include "platform/Profile.h"
#include "platform/UserPrompt.h"
#include "views/DlgInfo.h"
#include "views/InfoLists.h"
#include "views/InfoPlanRead.h"
#include "views/PlanDialogForms.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <tuple>

namespace {

// The index found here is also the position of the column's value in the `texts` and `numeric` of
// every row read with the same columns. A missing key gives -1, which tests must rule out before
// using it as an index.
int ColumnOf(const std::vector<info_plan::TInfoColumn>& columns, const std::string& key)
{
    for (size_t column = 0; column < columns.size(); ++column)
        if (columns[column].key == key)
            return static_cast<int>(column);
    return -1;
}

// The hand-made plan over a document's catalogue; the orders list shows the order's code.
class InfoPlanTest : public ViewsTest
{
  protected:
    InfoPlanTest()
    {
        // Only dialog 5, the orders list, gets a layout here; dialog 4, the trucks list, falls
        // back to its built-in columns. The file has to be in place before the variables are reset
        // and the columns loaded, or the order's code would not be among them.
        ColumnsFilePath = folder.Write("Columns.ini", "[Customizable dialogs]\n"
                                                      "5=STOP_POINT_TYPE,ORDER_CODE,STOP_POINT_KM\n"
                                                      "5_BOOLS=T,T,T\n5_WIDTHS=70,70,70\n"
                                                      "5_DEFAULT=NO\n");
        ResetTrevantorVariables();
        document = std::make_unique<CTrevantorDoc>(nullptr);
        for (int dialog : {info_plan::kTrucksDialog, info_plan::kOrdersDialog}) {
            // The call needs somewhere to put a count, which nobody reads here.
            int count = 0;
            TrevantorVariables().LoadDialogColumns(dialog, count, false);
        }
    }
    ~InfoPlanTest() override
    {
        document.reset();
        ResetTrevantorVariables();
    }

    // Settings and columns are read anew on each call, so a test can change the grouping key or
    // hide idle pairs and simply call again. `TrucksSettings` gives the part that depends on the
    // columns and settings, then `ReadPairs` adds the pairs and the counts of orders outside the
    // plan.
    info_rows::TTrucksInput ReadTrucks()
    {
        const auto columns = info_plan::ReadColumns(info_plan::kTrucksDialog);
        info_rows::TTrucksInput input = info_plan::TrucksSettings(columns);
        info_plan::ReadPairs(plan.Snapshot(), colors, input);
        return input;
    }

    CInfoFixturePlan plan;
    // Bound to a member of `plan`, so it must stay declared after it.
    CWorkspaceTrips& trips = plan.trips;
    std::unique_ptr<CTrevantorDoc> document;
    TStateColors colors;
};

} // namespace

TEST_F(InfoPlanTest, ThePlanReadsIntoPairRowsTotalsAndTheRowsOutsideThePlan)
{
    const auto columns = info_plan::ReadColumns(info_plan::kTrucksDialog);
    ASSERT_FALSE(columns.empty());
    const info_rows::TTrucksInput input = ReadTrucks();
    ASSERT_EQ(input.pairs.size(), 3u);
    EXPECT_EQ(input.columnCount, static_cast<int>(columns.size()));
    const struct
    {
        // One line for each pair. Pair 0 has one trip of four stops: depot, two deliveries and the
        // return. Pair 1 has one trip of three, and pair 2 has no trip, so its figures are zero
        // and its flag false.
        int trips;
        int firstTripStops;
        bool unprefixed;
    } expected[] = {{1, 4, true}, {1, 3, true}, {0, 0, false}};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const info_rows::TInfoPair& pair = input.pairs[row];
        EXPECT_EQ(pair.texts.size(), columns.size());
        EXPECT_EQ(pair.tripCount, expected[row].trips);
        EXPECT_EQ(pair.firstTripStops, expected[row].firstTripStops);
        EXPECT_EQ(pair.holdsUnprefixedOrder, expected[row].unprefixed);
        EXPECT_EQ(pair.driverPairRow, row);
        // The expected colour is asked of the pair itself with the same trips and colours, so the
        // test follows the colour rules instead of repeating them.
        EXPECT_EQ(pair.textColor, Resources().pairs[row]->GetStateColor(
                                      trips.GetPairPlan(row)->GetTripsView(), colors));
    }
    // The trailer's code is a text column, the distance a numeric one.
    const int trailer = ColumnOf(columns, "TRAILER_CODE");
    ASSERT_GE(trailer, 0);
    EXPECT_FALSE(columns[trailer].numeric);
    EXPECT_EQ(input.pairs[1].texts[trailer], "RP1");
    const int km = ColumnOf(columns, "TOTAL_KM");
    ASSERT_GE(km, 0);
    EXPECT_TRUE(columns[km].numeric);
    EXPECT_TRUE(input.pairs[0].numeric[km]);
    EXPECT_EQ(input.deactivatedOrders, 1);
    EXPECT_EQ(input.notScheduledOrders, 1);

    const info_rows::TInfoSnapshot rows = info_rows::BuildTrucksRows(input);
    // Three pairs, the totals row and three rows outside the plan make seven. Row data goes on
    // counting past the pairs, so the last row holds 3 + 3 = 6; the panel later uses that number
    // to tell which list of orders to show.
    ASSERT_EQ(rows.rows.size(), 3u + 1u + 3u);
    EXPECT_EQ(rows.groups.front().title, "Recursos");
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(rows.rows[row].rowData, row);
    EXPECT_EQ(rows.rows[3].texts[0], "Rpt_Totals");
    EXPECT_EQ(rows.rows[3].textColor, info_rows::kGlobalTotalsColor);
    EXPECT_EQ(rows.rows[4].texts[0], "Deactivated (1)");
    EXPECT_EQ(rows.rows[5].texts[0], "NotScheduled (1)");
    EXPECT_EQ(rows.rows[6].texts[0], "NotLocated (0 - 0)");
    EXPECT_EQ(rows.rows[6].rowData, 6);
    EXPECT_EQ(rows.rows[6].textColor, colors.ByKey("NotLocated"));

    // A pair without work goes once the idle pairs are hidden.
    UserParameters().HideNotWorking = 1;
    // Pair 2 is the one without trips. It drops out and leaves 2 + 1 + 3 = 6 rows, while the
    // totals and the three outside rows remain.
    const info_rows::TInfoSnapshot hidden = info_rows::BuildTrucksRows(ReadTrucks());
    EXPECT_EQ(hidden.rows.size(), 2u + 1u + 3u);
}

TEST_F(InfoPlanTest, PairsAreGroupedByTheGroupingColumnShownOrKeptForGroupingOnly)
{
    // Two pairs share a driver's name but for its case, the third has its own.
    Resources().drivers[0]->name = "Ann";
    Resources().drivers[1]->name = "ann";
    Resources().drivers[2]->name = "Bob";
    // In the second layout the driver's name is marked S instead of T. `ReadColumns` then leaves
    // it out, yet the pairs must still be grouped by it, so both layouts have to give the same
    // titles.
    const std::string layouts[] = {
        "", // the built-in layout shows the driver's name
        "[Customizable dialogs]\n4=TRAILER_CODE,DRIVER_NAME,TOTAL_KM\n4_BOOLS=T,S,T\n"
        "4_WIDTHS=70,70,70\n4_DEFAULT=NO\n4_TOTALS_FILTER=DRIVER_NAME\n",
    };
    for (const std::string& layout : layouts) {
        SCOPED_TRACE(layout);
        if (!layout.empty()) {
            // The same path is written again, so the cached profile has to be dropped or the old
            // layout would be read. The document and the variables are then built afresh, as in
            // the constructor, before the columns are loaded.
            ColumnsFilePath = folder.Write("Columns.ini", layout);
            trv::ClearProfileCache();
            document.reset();
            ResetTrevantorVariables();
            document = std::make_unique<CTrevantorDoc>(nullptr);
            int count = 0;
            TrevantorVariables().LoadDialogColumns(info_plan::kTrucksDialog, count, false);
        }
        // Set on each pass after the possible reset above, which puts the variables back to their
        // starting values.
        TrevantorVariables().m_strGroupByKey = "DRIVER_NAME";
        const auto columns = info_plan::ReadColumns(info_plan::kTrucksDialog);
        EXPECT_EQ(ColumnOf(columns, "DRIVER_NAME") >= 0, layout.empty());
        const info_rows::TInfoSnapshot rows = info_rows::BuildTrucksRows(ReadTrucks());
        std::vector<std::string> titles;
        for (const info_rows::TInfoGroup& group : rows.groups)
            titles.push_back(group.title);
        // Each driver's group is followed by a group for its totals, then come the global totals
        // and the orders outside the plan, six groups in all.
        EXPECT_EQ(titles, (std::vector<std::string>{"DRIVER_NAME: Ann", "Totales: DRIVER_NAME: Ann",
                                                    "DRIVER_NAME: Bob", "Totales: DRIVER_NAME: Bob",
                                                    "Totales Globales", "No Planificados"}));
        // Ann's two pairs, her totals, Bob's pair, his totals, the global totals, three rows.
        EXPECT_EQ(rows.rows.size(), 2u + 1u + 1u + 1u + 1u + 3u);
    }
    // A key no column holds groups nothing.
    TrevantorVariables().m_strGroupByKey = "NO_SUCH_KEY";
    EXPECT_EQ(info_rows::BuildTrucksRows(ReadTrucks()).groups.front().title, "Recursos");
}

TEST_F(InfoPlanTest, TripsAndTheOrdersOutsideThePlanReadIntoTheOrdersListsRows)
{
    const auto columns = info_plan::ReadColumns(info_plan::kOrdersDialog);
    ASSERT_FALSE(columns.empty());
    // The second argument is the pair's row. Pair 0 has a single trip, so `trips` holds one entry
    // and its four stops become the four rows below.
    const info_rows::TOrdersInput input = info_plan::ReadTrips(plan.Snapshot(), 0, columns, colors);
    EXPECT_EQ(input.pairCount, 3);
    ASSERT_EQ(input.trips.size(), 1u);
    ASSERT_EQ(input.trips[0].stops.size(), 4u);
    const info_rows::TOrdersRows rows = info_rows::BuildTripRows(input);
    EXPECT_EQ(rows.kinds,
              (std::vector<int>{STOP_DEPOT, STOP_DELIVERY, STOP_DELIVERY, STOP_RETURN}));
    // Depot and return serve no order and carry -1. Code that indexes the orders with these values
    // has to check for that first.
    EXPECT_EQ(rows.orders, (std::vector<int>{-1, 0, 1, -1}));
    EXPECT_EQ(rows.snapshot.groups.front().title, "Viaje: 1");
    // The order's code shows on its delivery and on no other stop.
    const int code = ColumnOf(columns, "ORDER_CODE");
    ASSERT_GE(code, 0);
    // The flag is what blanks the column on stops without an order: row 1 is a delivery and shows
    // "O0", row 0 is the depot and shows an empty text.
    EXPECT_TRUE(columns[code].orderStopOnly);
    EXPECT_EQ(rows.snapshot.rows[1].texts[code], "O0");
    EXPECT_EQ(rows.snapshot.rows[0].texts[code], "");

    // A pair outside the fleet, or without trips, lists nothing.
    EXPECT_TRUE(info_plan::ReadTrips(plan.Snapshot(), 2, columns, colors).trips.empty());
    EXPECT_TRUE(info_plan::ReadTrips(plan.Snapshot(), 7, columns, colors).trips.empty());

    // Set before the read, so that the colour can be seen to travel from the order to the
    // background of its row.
    OrderAt(4).plan.colour = 0x123456;
    // Three steps: `OutsideOrders` picks the order indices for one list, `ReadOutsideOrders` turns
    // them into stops with texts for the columns, and `BuildOutsideRows` makes the rows under the
    // given title.
    const auto outside = info_rows::BuildOutsideRows(
        info_plan::ReadOutsideOrders(
            info_plan::OutsideOrders(plan.Snapshot(), info_plan::TOutsideList::notScheduled),
            columns),
        "NotScheduled");
    ASSERT_EQ(outside.kinds, (std::vector<int>{STOP_NOT_SCHEDULED}));
    EXPECT_EQ(outside.orders, (std::vector<int>{4}));
    EXPECT_EQ(outside.snapshot.rows[0].backColor, 0x123456);
    EXPECT_EQ(outside.snapshot.rows[0].texts[code], "O4");
}

// What the lists' columns are read from: the published plan's entities, none of them writable,
// and nothing outside the plan.
TEST_F(InfoPlanTest, TheCatalogueSeamHandsThePublishedPlanOutReadOnly)
{
    const TPlanSnapshot snapshot = plan.Snapshot();
    const CPlanCatalogue catalogue(snapshot);
    ASSERT_TRUE(catalogue.HasRows());
    // The arguments are the pair's row, the trip and the stop, counted from 0. Stop 0 is the
    // depot, so 1 is the first delivery, the one serving order 0.
    const TStopEntities delivery = catalogue.Stop(0, 0, 1);
    for (const TEntityRef* entity :
         {&delivery.stop, &delivery.place, &delivery.order, &delivery.pair}) {
        EXPECT_FALSE(entity->IsNull());
        EXPECT_TRUE(entity->IsReadOnly());
    }
    // Compares addresses, so the reference must lead to the model's own order and not to a copy
    // with equal contents.
    EXPECT_EQ(delivery.order.Read<COrder>(), &OrderAt(0));
    EXPECT_EQ(catalogue.StopLook(0, 0, 1, colors).orderIndex, OrderAt(0).plan.index);
    EXPECT_TRUE(catalogue.Stop(0, 0, 0).order.IsNull()); // the depot serves none
    EXPECT_EQ(catalogue.StopLook(0, 0, 0, colors).orderIndex, -1);
    // Each entry is just out of range in its own way: a second trip for a pair that has one, stop
    // 4 of a trip whose stops are 0 to 3, the first trip of an idle pair, and a row past the
    // fleet.
    for (const auto& [row, trip, stop] : {std::tuple{0, 1, 0}, {0, 0, 4}, {2, 0, 0}, {7, 0, 0}})
        EXPECT_TRUE(catalogue.Stop(row, trip, stop).stop.IsNull()) << row << trip << stop;
    // A pair without trips shows an empty plan; a row outside the fleet nothing.
    EXPECT_TRUE(catalogue.Pair(2).trips.IsReadOnly());
    EXPECT_TRUE(catalogue.Pair(7).pair.IsNull());
    // A snapshot made of figures alone has no rows to show.
    EXPECT_FALSE(CPlanCatalogue(TPlanSnapshot()).HasRows());
}

// The panel reads each refill over the last one's values: none of them may stay.
TEST_F(InfoPlanTest, AReadWrittenOverTheLastOneEqualsAFreshRead)
{
    const auto trucksColumns = info_plan::ReadColumns(info_plan::kTrucksDialog);
    info_rows::TTrucksInput pairs;
    info_rows::TInfoPair stale;
    // The stale arrays are four entries longer than the columns and there are five stale pairs for
    // a fleet of three. A read that overwrites values without also cutting the sizes back would
    // therefore show up in the comparisons.
    stale.texts.assign(trucksColumns.size() + 4, "a text of the last refill, long enough");
    stale.values.assign(trucksColumns.size() + 4, 7.0f);
    stale.numeric.assign(trucksColumns.size() + 4, 1);
    stale.groupValue = "Depot";
    stale.textColor = 0x123456;
    stale.deactivated = stale.mixesOrderKinds = stale.holdsUnprefixedOrder = true;
    stale.tripCount = stale.firstTripStops = 9;
    pairs.pairs.assign(5, stale);
    pairs.groupingColumn = 2;
    pairs.deactivatedOrders = 40;
    // The overloads that take the target as their last argument are the ones under test. Settings
    // come before the pairs, as in `ReadTrucks`, so that both results are made by the same steps.
    info_plan::TrucksSettings(trucksColumns, pairs);
    info_plan::ReadPairs(plan.Snapshot(), colors, pairs);
    const info_rows::TTrucksInput fresh = ReadTrucks();
    EXPECT_EQ(pairs.groupingColumn, fresh.groupingColumn);
    EXPECT_EQ(pairs.deactivatedOrders, fresh.deactivatedOrders);
    ASSERT_EQ(pairs.pairs.size(), fresh.pairs.size());
    for (size_t row = 0; row < fresh.pairs.size(); ++row) {
        SCOPED_TRACE(row);
        // `a` was written over the stale values and `b` into an empty input. A field added to the
        // pair should be given a stale value above and compared here as well, or leftovers in it
        // would go unnoticed.
        const info_rows::TInfoPair& a = pairs.pairs[row];
        const info_rows::TInfoPair& b = fresh.pairs[row];
        EXPECT_EQ(a.texts, b.texts);
        EXPECT_EQ(a.values, b.values);
        EXPECT_EQ(a.numeric, b.numeric);
        EXPECT_EQ(a.groupValue, b.groupValue);
        EXPECT_EQ(a.textColor, b.textColor);
        EXPECT_EQ(a.backColor, b.backColor);
        EXPECT_EQ(a.deactivated, b.deactivated);
        EXPECT_EQ(a.mixesOrderKinds, b.mixesOrderKinds);
        EXPECT_EQ(a.driverPairRow, b.driverPairRow);
        EXPECT_EQ(a.tripCount, b.tripCount);
        EXPECT_EQ(a.firstTripStops, b.firstTripStops);
        EXPECT_EQ(a.holdsUnprefixedOrder, b.holdsUnprefixedOrder);
    }

    // Pair 0's trip read over a longer, different read of another pair; then over nothing.
    const auto columns = info_plan::ReadColumns(info_plan::kOrdersDialog);
    info_rows::TOrdersInput stops;
    info_rows::TInfoStop staleStop;
    // All the fields get values the plan does not give them together, on three trips of nine
    // stops. Pair 0 has one trip of four, so both levels have to shrink as well as be overwritten.
    staleStop.kind = 99;
    staleStop.order = staleStop.orderLines = staleStop.assignedTrip = 5;
    staleStop.orderAssigned = staleStop.servedInRealTime = true;
    staleStop.texts.assign(columns.size() + 2, "a text of the last refill, long enough");
    staleStop.textColor = 0x654321;
    staleStop.backColor = 0x112233;
    staleStop.tooltip = "a tooltip of the last refill";
    info_rows::TInfoTrip staleTrip;
    staleTrip.mixesOrderKinds = true;
    staleTrip.stops.assign(9, staleStop);
    stops.trips.assign(3, staleTrip);
    stops.fictitious = true;
    stops.orderStopOnly.assign(columns.size() + 2, 1);
    info_plan::ReadTrips(plan.Snapshot(), 0, columns, colors, stops);
    const info_rows::TOrdersInput freshStops =
        info_plan::ReadTrips(plan.Snapshot(), 0, columns, colors);
    EXPECT_EQ(stops.fictitious, freshStops.fictitious);
    EXPECT_EQ(stops.orderStopOnly, freshStops.orderStopOnly);
    ASSERT_EQ(stops.trips.size(), freshStops.trips.size());
    for (size_t t = 0; t < freshStops.trips.size(); ++t) {
        EXPECT_EQ(stops.trips[t].mixesOrderKinds, freshStops.trips[t].mixesOrderKinds);
        ASSERT_EQ(stops.trips[t].stops.size(), freshStops.trips[t].stops.size());
        for (size_t stop = 0; stop < freshStops.trips[t].stops.size(); ++stop) {
            SCOPED_TRACE(stop);
            const info_rows::TInfoStop& a = stops.trips[t].stops[stop];
            const info_rows::TInfoStop& b = freshStops.trips[t].stops[stop];
            EXPECT_EQ(a.kind, b.kind);
            EXPECT_EQ(a.order, b.order);
            EXPECT_EQ(a.orderLines, b.orderLines);
            EXPECT_EQ(a.assignedTrip, b.assignedTrip);
            EXPECT_EQ(a.orderAssigned, b.orderAssigned);
            EXPECT_EQ(a.servedInRealTime, b.servedInRealTime);
            EXPECT_EQ(a.texts, b.texts);
            EXPECT_EQ(a.textColor, b.textColor);
            EXPECT_EQ(a.backColor, b.backColor);
            EXPECT_EQ(a.tooltip, b.tooltip);
        }
    }
    // The idle pair is read into the input just filled by pair 0, so the trip left from that read
    // must be removed.
    info_plan::ReadTrips(plan.Snapshot(), 2, columns, colors, stops);
    EXPECT_TRUE(stops.trips.empty());
}

// ---- The window ---------------------------------------------------------------------------

namespace {

class InfoPanelTest : public ViewsTest
{
  protected:
    // The forms have to be registered before a panel can be created. The fixture gets two pairs
    // but no orders and no plan, which is enough for the tests of the bare window.
    InfoPanelTest()
    {
        RegisterPlanDialogForms();
        ResetTrevantorVariables();
        fixture.AddPair();
        fixture.AddPair();
    }
    ~InfoPanelTest() override { ResetTrevantorVariables(); }
    // EXPECT is used instead of ASSERT because the function returns a value. The panel keeps a
    // plain pointer to `doc`, so the caller must destroy it before the document. The size of 600
    // by 400 is the base for the splitter test's sums.
    std::unique_ptr<CDlgInfo> Panel(CTrevantorDoc* doc)
    {
        auto panel = std::make_unique<CDlgInfo>(doc);
        EXPECT_TRUE(panel->Create());
        panel->resize(600, 400);
        panel->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        return panel;
    }

    CRunFixture fixture;
};

} // namespace

TEST_F(InfoPanelTest, WithoutARunningSearchTheListsKeepWhatTheyShow)
{
    auto document = std::make_unique<CTrevantorDoc>(nullptr);
    auto panel = Panel(document.get());
    CGeneralListCtrl& trucks = *panel->TrucksList();
    trucks.AddRowFromArray({"kept"}, 0, 0xFFFFFFFF);
    // 0 means that nothing was read, because no engine runs; 1 is the answer while a search
    // exists. The row put in by hand shows that the list is not emptied in that case.
    EXPECT_EQ(panel->FillData("InfoPanelTest"), 0);
    ASSERT_EQ(trucks.GetItemCount(), 1);
    EXPECT_EQ(trucks.GetItemText(0, 0), "kept");
    EXPECT_FALSE(panel->ShowsData());

    // The image list: the plain lorry, then each pair's lorry and mixed lorry in its colour.
    for (int pair = 0; pair < 2; ++pair)
        Resources().pairs[pair]->GetTruck()->highestRow = pair + 1;
    // Built again after the change to the trucks above, since the pictures depend on the trucks as
    // they are at this moment.
    panel->ResetImageList();
    const std::vector<QPixmap>& images = panel->Images();
    // One plain lorry plus two pictures for each of the two pairs gives 5. For pair p the lorry is
    // at 1 + p and the mixed one at 1 + 2 + p, hence 1 and 3 for the first pair, 2 and 4 for the
    // second.
    ASSERT_EQ(images.size(), 5u);
    for (int pair = 0; pair < 2; ++pair) {
        // The mask drops the byte above the three colour bytes before the conversion. The colour
        // must not be black, or the check could not tell a pair's picture from the plain one.
        const QColor colour = ToQColor(Resources().pairs[pair]->GetColor() & 0xFFFFFF);
        ASSERT_NE(colour, QColor(Qt::black));
        for (int image : {1 + pair, 3 + pair}) {
            const QImage picture = images[image].toImage();
            // Pixel (3, 5) lies on the lorry and (0, 0) on the background, so one shows that the
            // colour was applied and the other that it did not spill over.
            EXPECT_EQ(picture.pixelColor(3, 5), colour) << image;
            EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::white)) << image;
        }
    }
    EXPECT_EQ(images[0].toImage().pixelColor(3, 5), QColor(Qt::black));
}

TEST_F(InfoPanelTest, ColumnsComeFromTheCatalogueAndTheirWidthsGoBack)
{
    ColumnsFilePath = folder.File("Columns.ini");
    folder.Write("Columns.ini", "[Customizable dialogs]\n"
                                "4=DRIVER_CODE,DRIVER_NAME,TOTAL_KM\n"
                                "4_BOOLS=T,T,T\n"
                                "4_WIDTHS=120,-1,90\n"
                                "4_DEFAULT=NO\n");
    trv::ClearProfileCache();
    auto document = std::make_unique<CTrevantorDoc>(nullptr);
    auto panel = Panel(document.get());
    CGeneralListCtrl& trucks = *panel->TrucksList();
    ASSERT_EQ(trucks.GetColumnCount(), 3);
    const struct
    {
        // A stored width of -1 stands for no width, and the column gets 70. Format 1 is the
        // numeric column's, the total distance; the two text columns have 0.
        int width;
        int format;
    } expected[] = {{120, 0}, {70, 0}, {90, 1}};
    for (int column = 0; column < 3; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(trucks.columnWidth(column), expected[column].width);
        EXPECT_EQ(trucks.GetColumnFormat(column), expected[column].format);
    }

    trucks.setColumnWidth(1, 55);
    panel->SaveColumnSettings();
    // Without this the next read could be answered from the cache and would not show what was
    // saved to the file.
    trv::ClearProfileCache();
    // The layout lists every column the dialog may show, the shown ones first.
    EXPECT_TRUE(trv::GetProfileString("Customizable dialogs", "4_WIDTHS", "", ColumnsFilePath)
                    .starts_with("120,55,90,"));
    // Built again, the list takes the stored widths.
    panel->RebuildColumns();
    EXPECT_EQ(trucks.columnWidth(1), 55);
}

TEST_F(InfoPanelTest, DraggingTheSplitterWidensTheTrucksListAndKeepsTheOrdersListsRightEdge)
{
    auto document = std::make_unique<CTrevantorDoc>(nullptr);
    auto panel = Panel(document.get());
    auto* splitter = qobject_cast<CSplitterControl*>(panel->GetDlgItem(CDlgInfo::kSplitterId));
    ASSERT_NE(splitter, nullptr);
    // Copies of the rectangles, taken before the drag, so the later checks compare against the
    // starting layout.
    const QRect trucks = panel->TrucksList()->geometry();
    const QRect orders = panel->OrdersList()->geometry();
    const QPoint centre = splitter->rect().center();
    QTest::mousePress(splitter, Qt::LeftButton, {}, centre);
    // The move event names no button as its cause but has the left one in its pressed buttons,
    // which is how a drag looks to a widget.
    QMouseEvent move(QEvent::MouseMove, QPointF(centre + QPoint(40, 0)),
                     QPointF(splitter->mapToGlobal(centre + QPoint(40, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(splitter, &move);
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, centre + QPoint(40, 0));
    // The 40 pixels go from one list to the other: the trucks list grows by 40, while the orders
    // list starts 40 further right and keeps its right edge, so it becomes 40 narrower.
    EXPECT_EQ(panel->TrucksList()->geometry().width(), trucks.width() + 40);
    EXPECT_EQ(panel->OrdersList()->geometry().left(), orders.left() + 40);
    EXPECT_EQ(panel->OrdersList()->geometry().right(), orders.right());

    // A larger panel stretches both lists to its bottom and the orders list to its right.
    panel->resize(800, 500);
    QTest::qWait(10);
    // From 600 by 400 to 800 by 500 the panel gains 200 in width and 100 in height. The width goes
    // to the orders list, and the trucks list keeps the width it was dragged to.
    EXPECT_EQ(panel->OrdersList()->geometry().right(), orders.right() + 200);
    EXPECT_EQ(panel->TrucksList()->geometry().bottom(), trucks.bottom() + 100);
}

// ---- A running search ---------------------------------------------------------------------

namespace {

class InfoPanelRunTest : public InfoPanelTest
{
  protected:
    InfoPanelRunTest()
    {
        WriteConfig("[Algoritmo Genetico]\nPoblacion=12\nCalculosPorGeneracion=6\nPrioridad=0\n"
                    "[Enviroment options]\nShow Rejected=NO\n");
        fixture.BuildRandom(24, 3);
        fixture.PlaceOnMap();
        // A slash cannot stand in a file name. The export test relies on this plate to see it
        // replaced.
        for (CTrailer* trailer : Resources().trailers)
            trailer->plate = "A/B";
        UserParameters().EuclideanInEffect = 1;
        document = std::make_unique<CTrevantorDoc>(nullptr);
        document->SetAskUser(false);
    }
    // This body runs before the base class resets the variables, so the search has ended by then.
    // The panel goes before the document it points to.
    ~InfoPanelRunTest() override
    {
        panel.reset();
        if (document->Engine() != nullptr)
            document->StopStop();
    }

    // Selects the first pair whose trips the orders list shows; its row, or -1.
    int SelectPairWithTrips()
    {
        // The row is selected from code and the orders are filled by an explicit call, so the
        // result does not depend on mouse events. The return value is a row of the trucks list,
        // which after a sort is not the pair's index.
        CGeneralListCtrl& trucks = *panel->TrucksList();
        for (int row = 0; row < trucks.GetItemCount(); ++row) {
            if (trucks.GetRowData(row) >= PairCount())
                continue;
            trucks.SelectOnlyRow(row);
            panel->FillOrdersOfSelection();
            if (panel->OrdersList()->GetItemCount() > 0)
                return row;
        }
        return -1;
    }
    int PairCount() const { return Resources().pairs.GetSize(); }

    std::unique_ptr<CTrevantorDoc> document;
    std::unique_ptr<CDlgInfo> panel;
};

} // namespace

TEST_F(InfoPanelRunTest, RefillsOfARunningSearchKeepTheSortTheSelectionAndTheScrollPosition)
{
    // The search is not paused here: the point is that refills taken from a changing plan leave
    // the user's view alone.
    document->OnPlay();
    ASSERT_NE(document->Engine(), nullptr);
    panel = Panel(document.get());
    // Too low for the rows, so the list gets a scroll range; the assertion that `scroll` is above
    // 0 guards this.
    panel->resize(600, 120);
    ASSERT_EQ(panel->FillData("InfoPanelRunTest"), 1);
    EXPECT_TRUE(panel->ShowsData());
    CGeneralListCtrl& trucks = *panel->TrucksList();
    const int pairs = PairCount();
    ASSERT_EQ(trucks.GetItemCount(), pairs + 1 + 3);
    for (int outside = 1; outside <= 3; ++outside)
        EXPECT_EQ(trucks.GetRowData(pairs + outside), pairs + outside);
    EXPECT_EQ(trucks.GetRowColor(pairs), info_rows::kGlobalTotalsColor);

    trucks.SetSortState(0, -1);
    trucks.Resort();
    // Remembered as row data, since a refill may put the same pair in another row. The later
    // checks read the data of the selected row and do not compare row numbers.
    const int chosen = trucks.GetRowData(2);
    trucks.SelectOnlyRow(2);
    trucks.verticalScrollBar()->setValue(trucks.verticalScrollBar()->maximum());
    const int scroll = trucks.verticalScrollBar()->value();
    ASSERT_GT(scroll, 0);
    std::vector<std::string> before;
    for (int row = 0; row < pairs; ++row)
        before.push_back(trucks.GetItemText(row, 0));
    std::vector<std::string> sorted = before;
    // Sorting over reverse iterators leaves the largest text first, the order that direction -1
    // must give.
    std::sort(sorted.rbegin(), sorted.rend());
    ASSERT_EQ(before, sorted);

    for (int refill = 0; refill < 10; ++refill) {
        // Lets the search go on between two refills, so that they can read different plans.
        QTest::qWait(20);
        ASSERT_EQ(panel->FillData("InfoPanelRunTest"), 1);
        SCOPED_TRACE(refill);
        EXPECT_EQ(trucks.GetSortColumn(), 0);
        EXPECT_EQ(trucks.GetSortDirection(), -1);
        const int selected = trucks.GetFirstSelectedRow();
        ASSERT_GE(selected, 0);
        EXPECT_EQ(trucks.GetRowData(selected), chosen);
        EXPECT_EQ(panel->CurrentLorry(), chosen);
        // The position must come back exactly, though each refill writes the rows again and the
        // selected row need not be in view.
        EXPECT_EQ(trucks.verticalScrollBar()->value(), scroll);
        // The totals and the rows outside the plan stay below the pairs.
        for (int row = 0; row < pairs; ++row)
            EXPECT_LT(trucks.GetRowData(row), pairs);
    }
}

TEST_F(InfoPanelRunTest, PairsAddedAfterThePanelWasMadeGetTheirLorryImages)
{
    panel = Panel(document.get());
    // One plain picture and two for each pair. The same sum is checked again at the end with one
    // pair more, so it must grow by two.
    ASSERT_EQ(panel->Images().size(), static_cast<std::size_t>(2 * PairCount() + 1));
    fixture.AddPair();
    // The new pair has to be placed as well before the search starts, as the constructor did for
    // the first ones.
    fixture.PlaceOnMap();
    document->OnPlay();
    ASSERT_NE(document->Engine(), nullptr);
    ASSERT_EQ(panel->FillData("InfoPanelRunTest"), 1);
    EXPECT_EQ(panel->Images().size(), static_cast<std::size_t>(2 * PairCount() + 1));
}

TEST_F(InfoPanelRunTest, TheRowsOutsideThePlanListTheirOrdersAsNotScheduledRows)
{
    document->OnPlay();
    ASSERT_NE(document->Engine(), nullptr);
    QTest::qWait(50);
    document->OnPlay(); // paused: the plan holds still
    // The order is flagged and also entered in the optimiser's list by hand, as no step of the
    // paused search will do it. With that the list of deactivated orders has something to show.
    OrderAt(0).plan.deactivated = 1;
    OptimiserPlanState().deactivatedOrders = {0};
    panel = Panel(document.get());
    ASSERT_EQ(panel->FillData("InfoPanelRunTest"), 1);
    CGeneralListCtrl& trucks = *panel->TrucksList();
    const int pairs = PairCount();
    const struct
    {
        // The row data selects the list: one, two or three past the number of pairs.
        int rowData;
        info_plan::TOutsideList list;
    } cases[] = {{pairs + 1, info_plan::TOutsideList::deactivated},
                 {pairs + 2, info_plan::TOutsideList::notScheduled},
                 {pairs + 3, info_plan::TOutsideList::notLocated}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.rowData);
        // Unsorted, the rows outside the plan follow the pairs and the totals row.
        const int row = test.rowData;
        ASSERT_EQ(trucks.GetRowData(row), test.rowData);
        trucks.SelectOnlyRow(row);
        panel->FillOrdersOfSelection();
        // The expected orders come from the document's current snapshot. That is sound only while
        // the search is paused, because a newer plan could otherwise be published between the fill
        // and this read.
        const std::vector<int> orders =
            info_plan::OutsideOrders(*document->PlanSnapshot(), test.list);
        EXPECT_EQ(panel->OrdersRows().orders, orders);
        EXPECT_EQ(panel->OrdersRows().kinds, std::vector<int>(orders.size(), STOP_NOT_SCHEDULED));
        EXPECT_EQ(panel->OrdersList()->GetItemCount(), static_cast<int>(orders.size()));
        // -1 says that no pair is chosen, so commands that work on a pair find none while one of
        // these rows is selected.
        EXPECT_EQ(panel->CurrentLorry(), -1);
    }
}

TEST_F(InfoPanelRunTest, ASearchedOrderSelectsItsPairAndItsRow)
{
    document->OnPlay();
    ASSERT_NE(document->Engine(), nullptr);
    QTest::qWait(50);
    document->OnPlay(); // paused: the plan holds still
    panel = Panel(document.get());
    ASSERT_EQ(panel->FillData("InfoPanelRunTest"), 1);
    // The first pair that serves an order, and that order.
    CGeneralListCtrl& trucks = *panel->TrucksList();
    int order = -1;
    // The loop ends at the first pair with an order, since its condition fails as soon as `order`
    // is set. That pair is still selected, which is why `CurrentLorry` below names the pair
    // serving the order.
    for (int row = 0; row < PairCount() && order < 0; ++row) {
        trucks.SelectOnlyRow(row);
        panel->FillOrdersOfSelection();
        for (int served : panel->OrdersRows().orders)
            if (served >= 0 && order < 0)
                order = served;
    }
    ASSERT_GE(order, 0);
    const int pair = panel->CurrentLorry();
    // Another row selected first: the search moves the panel to the order's pair.
    trucks.SelectOnlyRow(trucks.GetItemCount() - 1);

    // The two fields are a request that the next `FillData` carries out: it selects the pair
    // serving the order and the order's row. The flag is taken back afterwards so that further
    // refills do not search again.
    panel->m_searchOrder = true;
    panel->m_orderToFind = order;
    ASSERT_EQ(panel->FillData("InfoPanelRunTest"), 1);
    panel->m_searchOrder = false;
    std::vector<int> selected;
    EXPECT_EQ(panel->GetSelectedResources(selected), pair);
    EXPECT_EQ(selected, std::vector<int>{pair});
    const int row = panel->OrdersList()->GetFirstSelectedRow();
    ASSERT_GE(row, 0);
    EXPECT_EQ(panel->OrdersRows().orders[row], order);
}

TEST_F(InfoPanelRunTest, TheRouteExportWritesOneLinePerRowOrSaysItCouldNot)
{
    const std::string exports = folder.File("exports");
    // The folder must exist before the export; the second half of the test shows that a missing
    // one ends in a message.
    std::filesystem::create_directories(exports);
    WriteConfig("[Algoritmo Genetico]\nPoblacion=12\nCalculosPorGeneracion=6\nPrioridad=0\n"
                "[Enviroment options]\nShow Rejected=NO\nPathTempFiles=" +
                exports + "\n");
    document->OnPlay();
    ASSERT_NE(document->Engine(), nullptr);
    QTest::qWait(50);
    document->OnPlay(); // paused: the plan holds still
    panel = Panel(document.get());
    ASSERT_EQ(panel->FillData("InfoPanelRunTest"), 1);
    ASSERT_GE(SelectPairWithTrips(), 0);

    // From here on, messages to the user are recorded in `calls` instead of waiting for an answer,
    // so both the silence after the first export and the message after the second can be checked.
    trv::RecordingUserPrompt prompt;
    // There is no separate export call: filling the orders list while printing is switched on also
    // writes the file. It is switched off right after, or later fills would write as well.
    panel->SetPrinting(true);
    panel->FillOrdersOfSelection();
    panel->SetPrinting(false);
    // The trailer's plate "A/B" becomes "A_B" in the name.
    const std::string file = exports + "/Rutas A_B.csv";
    std::ifstream written(file);
    ASSERT_TRUE(written.good()) << file;
    int lines = 0;
    for (std::string line; std::getline(written, line);)
        ++lines;
    // The count matches the list's rows exactly, so the file has no heading line.
    EXPECT_EQ(lines, panel->OrdersList()->GetItemCount());
    EXPECT_TRUE(prompt.calls.empty());

    // Neither folder of this path is created, so the file cannot be opened. The user must get one
    // message, and the orders list must still be filled.
    WriteConfig("[Enviroment options]\nPathTempFiles=" + folder.File("missing/deeper") + "\n");
    panel->SetPrinting(true);
    panel->FillOrdersOfSelection();
    panel->SetPrinting(false);
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "ErrorExportingExcel");
    EXPECT_GT(panel->OrdersList()->GetItemCount(), 0);
}
