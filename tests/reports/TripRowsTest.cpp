// Every stop, trip and driver of a plan as result rows: which rows, their numberings, the
// unplanned orders and the drivers' trip mails.

#include "GenePlan.h"
#include "KLV/CriticalSection.h"
#include "PlanReportsFixture.h"
#include "RecordingMailClient.h"
#include "model/Orders.h"
#include "platform/Text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <future>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Row = std::map<std::string, std::string>;

// The tests look values up by column name, so the order here is free. A column they ask for must
// be listed, though, since map::at throws for a name the header lacks.
const std::vector<std::string> kSchedulingColumns = {
    "ORDER_CODE",     "STOP_POINT_TYPE",         "TRIP_NUMBER",
    "SUBTRIP_NUMBER", "ABSOLUTE_SUBTRIP_NUMBER", "KM_TO_CUSTOMER",
    "DRIVER_ID",      "CUSTOMER_CODE",           "STOP_POINT_DESCRIPTION"};

// A test writes the run's configuration, opens a plan and takes a copy of its incumbent gene,
// which it may reshape stop by stop. Generate writes the outputs for that gene, and Rows reads
// them back from the text files, so the checks see what a reader of the files would see.
class TripRowsTest : public PlanReportsTest
{
  protected:
    TripRowsTest()
    {
        WriteDataIni(ColumnsDefinition("SCHEDULING_RESULT", kSchedulingColumns) +
                     ColumnsDefinition("DRIVER_SUMMARY", {"DRIVER_ID", "TANK_LIST"}) +
                     ColumnsDefinition("DRIVER_TRIP_SUMMARY",
                                       {"TRIP_NUMBER", "ARRIVAL_TIME_TO_LOAD", "KM_TO_UNLOAD"}) +
                     ColumnsDefinition("OUTPUTFILE", {"ORDER_CODE", "SERVICE_TIME"}));
    }

    // The Config.ini of the run with "ReportsWithStops" and the mail settings.
    void WriteRunConfig(int reportsWithStops, const std::string& webMapUrl = "")
    {
        // The file is written whole on each call, so the genetic, report and mail settings are
        // repeated even when a test changes only "ReportsWithStops".
        WriteConfig("[Algoritmo Genetico]\nPoblacion=12\nCalculosPorGeneracion=6\nPrioridad=0\n"
                    "[Parameters]\nReportsWithStops=" +
                    std::to_string(reportsWithStops) + "\n[Configuration]\nWebMapUrl=" + webMapUrl +
                    "\n[SMTP options]\nUserEmail=planner@north.example\n"
                    "ReceiverEmail=office@north.example\n");
    }

    // Null `gene`: the document's published plan.
    bool Generate(CTrevantorDoc& document, TGen* gene, int row = -1)
    {
        // The request holds only a plain pointer to the plan. This local keeps the snapshot alive
        // until the generation has returned.
        const TPlanSnapshotPtr plan = gene ? PlanOfGene(*gene) : nullptr;
        TReportRequest request;
        request.date = trv::OleDate(2025, 3, 12);
        request.plan = plan.get();
        request.row = row;
        UserParameters().OutputFileToImport = 1;
        return CReports(document).Generate(0x08, request);
    }

    // The rows of "out/<name>.txt" by their header's columns.
    std::vector<Row> Rows(const std::string& name) const
    {
        const std::vector<std::string> lines = OutputLines(name);
        std::vector<Row> rows;
        // An output without even a header gives no rows, which also keeps lines[0] from being read
        // in an empty list.
        if (lines.empty())
            return rows;
        const std::vector<std::string> header = ReportLineFields(lines[0]);
        for (std::size_t k = 1; k < lines.size(); ++k) {
            const std::vector<std::string> fields = ReportLineFields(lines[k]);
            Row& row = rows.emplace_back();
            // A line with fewer fields than the header gets empty texts for the rest, so each
            // column of the header can be asked for in each row. For example, the columns A, B, C
            // over the line "1;2" give C = "".
            for (std::size_t c = 0; c < header.size(); ++c)
                row[header[c]] = c < fields.size() ? fields[c] : "";
        }
        return rows;
    }

    // The result points into `rows`, so the caller must keep that vector while using it; on a
    // temporary only the test for null is sound. An order with several rows yields its first one,
    // and an order without a row yields null.
    static const Row* RowOfOrder(const std::vector<Row>& rows, int order)
    {
        const std::string code = OrderAt(order).Text(ORDER_CODE);
        const auto found = std::find_if(
            rows.begin(), rows.end(), [&](const Row& row) { return row.at("ORDER_CODE") == code; });
        return found == rows.end() ? nullptr : &*found;
    }
};

TEST_F(TripRowsTest, EveryOrderStopAndEveryUnplannedOrderIsAScheduledRow)
{
    WriteRunConfig(0);
    // Order 3 is the deactivated one. An order can thus miss the plan in two ways, and the rows
    // must tell them apart by their stop type.
    auto document = OpenPlan(12, true, {3});
    const std::unique_ptr<TGen> gene = IncumbentCopy(*document);
    std::vector<int> served;
    std::size_t working = 0; // pairs whose truck serves a stop
    for (int row = 0; row < Resources().pairs.GetSize(); ++row) {
        // The expected split into served and unplanned orders is taken from the gene itself, so
        // the test holds for whatever plan the opening produced.
        const std::vector<int> orders = PairOrders(*PairTripsOf(*gene, row));
        served.insert(served.end(), orders.begin(), orders.end());
        working += orders.empty() ? 0 : 1;
    }
    ASSERT_TRUE(Generate(*document, gene.get()));

    const std::vector<Row> rows = Rows("SCHEDULING_RESULT");
    // With "ReportsWithStops" 0 the depots, loads and returns add nothing here. If 10 orders were
    // served, there would be 10 stop rows and 2 unplanned rows.
    EXPECT_EQ(rows.size(), 12u) << "one per served order stop and per unplanned order";
    for (int order = 0; order < 12; ++order) {
        SCOPED_TRACE(testing::Message() << "order " << order);
        const Row* row = RowOfOrder(rows, order);
        ASSERT_NE(row, nullptr);
        const bool isServed = std::count(served.begin(), served.end(), order) > 0;
        if (isServed) {
            EXPECT_EQ(row->at("STOP_POINT_TYPE"), std::to_string(STOP_DELIVERY));
            EXPECT_NE(row->at("TRIP_NUMBER"), "0");
            EXPECT_FALSE(row->at("DRIVER_ID").empty());
        } else {
            EXPECT_EQ(row->at("STOP_POINT_TYPE"),
                      std::to_string(order == 3 ? STOP_DEACTIVATED : STOP_NOT_SCHEDULED));
            // An unplanned order belongs to no trip or driver, which its row shows as trip 0 and
            // an empty driver.
            EXPECT_EQ(row->at("TRIP_NUMBER"), "0");
            EXPECT_EQ(row->at("DRIVER_ID"), "");
        }
        EXPECT_EQ(row->at("CUSTOMER_CODE"), OrderAt(order).customer.location.code);
    }
    EXPECT_EQ(Rows("OUTPUTFILE").size(), 12u);
    // Each text output counts the rows it wrote.
    const TPlanSnapshotPtr plan = PlanOfGene(*gene);
    TReportRequest request;
    request.plan = plan.get();
    // The generation is repeated on a named object because Written is asked of the same CReports
    // that did the writing. The counts are then compared with the rows found in the files.
    CReports reports(*document);
    ASSERT_TRUE(reports.Generate(0x08, request));
    for (const TReportTarget& output : reports.Written())
        EXPECT_EQ(static_cast<std::size_t>(output.rows), Rows(output.name).size()) << output.name;
    EXPECT_EQ(Rows("DRIVER_SUMMARY").size(), working);
}

TEST_F(TripRowsTest, TwoDeliveriesAtOnePointShareTheirSubtripAndKilometres)
{
    WriteRunConfig(0);
    auto document = OpenPlan(12, true);
    const std::unique_ptr<TGen> gene = IncumbentCopy(*document);
    CStopPoint* first = nullptr;
    CStopPoint* second = nullptr;
    // The search stops at the first two neighbouring deliveries: `second` stays null until then
    // and ends the three loops together. The pointers lead into the gene's stops, so nothing may
    // be inserted there before they are last used.
    for (int row = 0; row < Resources().pairs.GetSize() && !second; ++row) {
        CTruckTrips& trips = OwnPairTrips(*gene, row);
        for (int t = 0; t < trips.GetTripCount() && !second; ++t) {
            auto& stops = trips.GetTrip(t)->stops;
            for (std::size_t s = 1; s < stops.size() && !second; ++s)
                if (stops[s - 1].type == STOP_DELIVERY && stops[s].type == STOP_DELIVERY) {
                    first = &stops[s - 1];
                    second = &stops[s];
                }
        }
    }
    ASSERT_NE(second, nullptr);
    // Both deliveries are moved to one place but keep different kilometres, say 20 and 25. Equal
    // values in the rows can then come only from the generation treating them as one visit.
    second->place = first->place;
    second->km = first->km + 5;
    ASSERT_TRUE(Generate(*document, gene.get()));

    const std::vector<Row> rows = Rows("SCHEDULING_RESULT");
    const Row* one = RowOfOrder(rows, first->order);
    const Row* two = RowOfOrder(rows, second->order);
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->at("SUBTRIP_NUMBER"), two->at("SUBTRIP_NUMBER"));
    // The visit is shared, but each stop still counts for the absolute numbering.
    EXPECT_NE(one->at("ABSOLUTE_SUBTRIP_NUMBER"), two->at("ABSOLUTE_SUBTRIP_NUMBER"));
    EXPECT_EQ(one->at("KM_TO_CUSTOMER"), two->at("KM_TO_CUSTOMER"));
    // The rows show the visit's kilometres; the plan's stop keeps its own for every other reader.
    EXPECT_FLOAT_EQ(second->km, first->km + 5);
}

// In line mode (each order line names its customer) every trip with an order counts for the
// trip numbers, and two consecutive stops of one order at one point are one visit.
TEST_F(TripRowsTest, InLineModeTripsAreNumberedAndOneOrdersStopsAtOnePointAreOneVisit)
{
    WriteRunConfig(0);
    auto document = OpenPlan(12, true);
    const std::unique_ptr<TGen> gene = IncumbentCopy(*document);
    CTruckTrips* trips = nullptr;
    // The pair needs two orders at least: one is served twice in the first trip and another is
    // moved to a trip of its own.
    for (int row = 0; row < Resources().pairs.GetSize() && !trips; ++row)
        if (PairOrders(*PairTripsOf(*gene, row)).size() >= 2)
            trips = &OwnPairTrips(*gene, row);
    ASSERT_NE(trips, nullptr);
    // Its first delivery served in two stops; its last one in a trip of its own, after the rest.
    std::vector<CStopPoint>& stops = trips->GetTrip(0)->stops;
    const auto first = std::find_if(stops.begin(), stops.end(), [](const CStopPoint& stop) {
        return stop.type == STOP_DELIVERY;
    });
    ASSERT_NE(first, stops.end());
    // The order is noted before the insertion, because inserting into the vector makes `first`
    // unusable.
    const int twice = first->order;
    stops.insert(first, *first);
    // The trips with an order are counted before the new one is added. The first trip still counts
    // after losing its last delivery, since it keeps the order that is served twice.
    int tripsWithOrders = 0;
    for (int t = 0; t < trips->GetTripCount(); ++t)
        tripsWithOrders +=
            std::any_of(trips->GetTrip(t)->stops.begin(), trips->GetTrip(t)->stops.end(),
                        [](const CStopPoint& stop) { return stop.HasOrder(); });
    CTrip& own = trips->AddTrip();
    const auto last = std::find_if(stops.rbegin(), stops.rend(), [](const CStopPoint& stop) {
        return stop.type == STOP_DELIVERY;
    });
    own.stops.push_back(*last);
    // A reverse iterator's base lies one element behind the one it shows. With depot, A, A, B,
    // return, `last` shows B at index 3, its base is index 4, and the base of the next one is
    // index 3, the stop to erase. The copy into the new trip had to be made first.
    stops.erase(std::next(last).base());
    const int alone = own.stops.front().order;
    // Were both the same order, it would have three stops and the checks on its two rows would
    // mean nothing.
    ASSERT_NE(alone, twice);
    UserParameters().CustomerInOrderLines = 1;
    // In this mode the customer is taken from the order's lines, so each line is given the
    // location of its order. The stops then lead to the same customers as before.
    for (int order = 0; order < ModelContext().orders.GetSize(); ++order)
        for (int line = 0; line < OrderAt(order).lines.GetSize(); ++line)
            OrderAt(order).lines[line]->customer.location = OrderAt(order).customer.location;
    ASSERT_TRUE(Generate(*document, gene.get()));

    const std::vector<Row> rows = Rows("SCHEDULING_RESULT");
    std::vector<const Row*> ofTwice;
    for (const Row& row : rows)
        if (row.at("ORDER_CODE") == OrderAt(twice).Text(ORDER_CODE))
            ofTwice.push_back(&row);
    // One visit does not mean one row: both stops are written, and only their subtrip number is
    // shared.
    ASSERT_EQ(ofTwice.size(), 2u);
    EXPECT_EQ(ofTwice[0]->at("SUBTRIP_NUMBER"), ofTwice[1]->at("SUBTRIP_NUMBER"));
    const Row* row = RowOfOrder(rows, alone);
    ASSERT_NE(row, nullptr);
    EXPECT_GT(tripsWithOrders, 0);
    // The new trip stands last in the pair, so its number is one more than the trips with orders
    // before it. With one such trip, the moved order is in trip 2.
    EXPECT_EQ(row->at("TRIP_NUMBER"), std::to_string(tripsWithOrders + 1));
}

// With "ReportsWithStops" 0 the loads and unloads go to the trip summary only; with 1 a lunch
// without order appends nothing but counts as a subtrip, and a closed customer's stop is named
// after its type, trip and subtrip.
TEST_F(TripRowsTest, ReportsWithStopsDecidesWhichStopsBecomeRows)
{
    auto document = OpenPlan(12, true);
    const std::unique_ptr<TGen> gene = IncumbentCopy(*document);
    const int row = RowWithOrders(*gene);
    ASSERT_GE(row, 0);
    CTrip& trip = *OwnPairTrips(*gene, row).GetTrip(0);
    // Loads and unloads are counted over the trips of all pairs, because the trip summary covers
    // the whole plan and not just the trip changed below.
    int loads = 0;
    for (int r = 0; r < Resources().pairs.GetSize(); ++r) {
        const CTruckTrips& trips = *PairTripsOf(*gene, r);
        for (int t = 0; t < trips.GetTripCount(); ++t)
            for (const CStopPoint& stop : trips.GetTrip(t)->stops)
                loads += IsLoadOrUnloadStopType(stop.type) ? 1 : 0;
    }
    const auto firstOrder = std::find_if(trip.stops.begin(), trip.stops.end(),
                                         [](const CStopPoint& s) { return s.HasOrder(); });
    ASSERT_NE(firstOrder, trip.stops.end());
    // The order is kept by its number, as the insertion of the lunch makes the iterator unusable.
    // It is also what finds the stop again afterwards.
    const int order = firstOrder->order;

    WriteRunConfig(0);
    ASSERT_TRUE(Generate(*document, gene.get()));
    EXPECT_EQ(static_cast<int>(Rows("DRIVER_TRIP_SUMMARY").size()), loads);
    const std::vector<Row> before = Rows("SCHEDULING_RESULT");
    // The subtrip number without the lunch is the reference for the checks that follow.
    const std::string subtrip = RowOfOrder(before, order)->at("SUBTRIP_NUMBER");

    // A lunch before the first order.
    CStopPoint lunch;
    lunch.type = STOP_LUNCHING;
    // The lunch takes no time and starts with the order's stop, so no later time of the trip has
    // to move.
    lunch.start = lunch.end = firstOrder->start;
    trip.stops.insert(trip.stops.begin() + (firstOrder - trip.stops.begin()), lunch);
    WriteRunConfig(1);
    ASSERT_TRUE(Generate(*document, gene.get()));
    EXPECT_TRUE(Rows("DRIVER_TRIP_SUMMARY").empty());
    const std::vector<Row> rows = Rows("SCHEDULING_RESULT");
    // The lunch has no row of its own, and only the shifted number shows it: an order in subtrip 1
    // before is in subtrip 2 now.
    EXPECT_EQ(RowOfOrder(rows, order)->at("SUBTRIP_NUMBER"),
              std::to_string(std::stoi(subtrip) + 1));

    // The order's stop as the customer's day off.
    auto closed = std::find_if(trip.stops.begin(), trip.stops.end(),
                               [order](const CStopPoint& s) { return s.order == order; });
    closed->type = STOP_DAY_OFF_CUSTOMER;
    ASSERT_TRUE(Generate(*document, gene.get()));
    const std::vector<Row> closedRows = Rows("SCHEDULING_RESULT");
    // The row is looked up by its stop type, because its order code no longer names the order.
    const auto named = std::find_if(closedRows.begin(), closedRows.end(), [](const Row& r) {
        return r.at("STOP_POINT_TYPE") == std::to_string(STOP_DAY_OFF_CUSTOMER);
    });
    ASSERT_NE(named, closedRows.end());
    // The first number is the trip and the second the subtrip, which still includes the lunch. A
    // reference subtrip of 1 gives "Customer closed 01-02".
    EXPECT_EQ(named->at("ORDER_CODE"),
              trv::FormatC("Customer closed 01-%02d", std::stoi(subtrip) + 1));
    EXPECT_EQ(named->at("CUSTOMER_CODE"), "");
    EXPECT_EQ(named->at("STOP_POINT_DESCRIPTION"), "Customer closed");
}

// An order without customer code goes only to the order file; without time table its service
// time is ten days.
TEST_F(TripRowsTest, AnOrderWithoutCustomerCodeIsOnlyInTheOrderFile)
{
    WriteRunConfig(0);
    auto document = OpenPlan(12, true);
    const std::unique_ptr<TGen> gene = IncumbentCopy(*document);
    // Only the model's order loses its code. Its stop, if the plan serves it, remains in the gene,
    // so it is the writing of the rows that must leave it out.
    OrderAt(5).customer.location.code.clear();
    ASSERT_TRUE(Generate(*document, gene.get()));
    EXPECT_EQ(RowOfOrder(Rows("SCHEDULING_RESULT"), 5), nullptr);
    // The rows need a name here because `file` points into them. The check above could use a
    // temporary since it only asks for null.
    const std::vector<Row> fileRows = Rows("OUTPUTFILE");
    const Row* file = RowOfOrder(fileRows, 5);
    ASSERT_NE(file, nullptr);
    // Ten days of 24 hours, written as hours and minutes.
    EXPECT_EQ(file->at("SERVICE_TIME"), "240:00");
}

// The driver's day as directions: one point per place in visiting order, repeats collapsed,
// six decimals with a point whatever the process's locale, mailed once the generation let the
// search go.
class TripMailTest : public TripRowsTest, public testing::WithParamInterface<const char*>
{
  protected:
    // The locale belongs to the whole process. Restoring it in the destructor also covers a test
    // that an ASSERT ends early, so later tests do not inherit a decimal comma.
    ~TripMailTest() override { std::setlocale(LC_NUMERIC, "C"); }
};

// The second locale writes a decimal comma, which would break a list of points whose coordinates
// are themselves separated by commas.
INSTANTIATE_TEST_SUITE_P(Locales, TripMailTest, testing::Values("C", "de_DE.UTF-8"));

TEST_P(TripMailTest, EachDriverWithAnAddressIsMailedTheDirectionsAfterTheLocks)
{
    // de_DE.UTF-8 is made by tools/install-deps.sh.
    ASSERT_NE(std::setlocale(LC_NUMERIC, GetParam()), nullptr) << GetParam();
    WriteRunConfig(0, "https://maps.north.example");
    auto document = OpenPlan(12, true);
    RecordingMailPeer peer;
    std::vector<bool> lockedAtMail;
    CTrevantorEngine& engine = *document->Engine();
    // The check hangs on the making of the mail client, the moment at which the locks must be
    // free. The function refers to locals of this test, so they must outlive the mails.
    // WaitForMails below sees to that before the results are read.
    document->SetMailClientFactory([&peer, &lockedAtMail, &engine, factory = peer.Factory()] {
        // The readers' lock is recursive: another thread tells whether this one still holds it.
        const bool readersFree = std::async(std::launch::async, [&engine] {
                                     // The attempt does not wait. If the lock is held elsewhere,
                                     // it fails at once and `readersFree` is false; if it
                                     // succeeds, the lock is released when the helper's function
                                     // returns.
                                     std::unique_lock<std::recursive_mutex> readers(
                                         engine.GetReadersLock(), std::try_to_lock);
                                     return readers.owns_lock();
                                 }).get();
        // The step lock can be asked directly whether this thread holds it, so it needs no helper
        // thread. Holding either of the two locks records true.
        lockedAtMail.push_back(trv::GetStepCriticalSection().HeldByCurrentThread() || !readersFree);
        return factory();
    });
    const std::unique_ptr<TGen> gene = IncumbentCopy(*document);
    const int row = RowWithOrders(*gene);
    ASSERT_GE(row, 0);
    // This is the one address the test sets, and the single mail expected below answers to it.
    Resources().pairs[row]->driver->email = "driver@north.example";
    std::string expected = "https://maps.north.example/maps/dir/";
    // No coordinate reaches 1e9, so the first point always differs from `last` and is added.
    std::pair<double, double> last{1e9, 1e9};
    const CTruckTrips& trips = *PairTripsOf(*gene, row);
    for (int t = 0; t < trips.GetTripCount(); ++t)
        for (const CStopPoint& stop : trips.GetTrip(t)->stops)
            if (stop.place && (stop.type == STOP_DEPOT || stop.type == STOP_LOAD ||
                               stop.type == STOP_UNLOAD || IsOrderStopType(stop.type))) {
                const std::pair<double, double> point{stop.place->coordinates.latitude,
                                                      stop.place->coordinates.longitude};
                // Only neighbouring repeats collapse. Depot, A, A, B, depot gives four points:
                // depot, A, B and the depot again. Stops of other types or without a place are
                // passed over without touching `last`, so a pause between two visits to A does not
                // add A twice.
                if (point != last)
                    expected += trv::FormatC("%f,%f/", point.first, point.second);
                last = point;
            }

    // No gene is given, so the mail describes the published plan, while the expected text was
    // built from the copy of the incumbent. The two must agree.
    ASSERT_TRUE(Generate(*document, nullptr));
    // Mails may still be under way when the generation returns, so their list is read only after
    // this wait.
    document->WaitForMails();
    const auto mails = peer.Mails();
    ASSERT_EQ(mails.size(), 1u);
    // One entry means that one client was made, and false means that neither lock was held at that
    // moment.
    EXPECT_EQ(lockedAtMail, std::vector<bool>{false});
    // Day and month are written without leading zeros, from the date that Generate puts in the
    // request.
    EXPECT_EQ(mails[0]->subject, "Route 12-3-2025 " + Resources().pairs[row]->GetTrailer()->plate);
    EXPECT_EQ(mails[0]->recipients, std::vector<std::string>{"driver@north.example"});
    ASSERT_FALSE(mails[0]->body.empty());
    EXPECT_EQ(mails[0]->body[0], expected);
    // The comparison above builds its numbers while the same locale is set. The pattern checks on
    // its own that each number has a point and six decimals, so a comma on both sides could not
    // pass.
    EXPECT_THAT(mails[0]->body[0],
                testing::MatchesRegex("https://maps\\.north\\.example/maps/dir/"
                                      "(-?[0-9]+\\.[0-9]{6},-?[0-9]+\\.[0-9]{6}/)+"));
}

// The summary lists each tank's capacity; a pair without driver writes no row at all.
TEST_F(TripRowsTest, TheDriverSummaryListsTanksAndAPairWithoutDriverWritesNothing)
{
    WriteRunConfig(0);
    auto document = OpenPlan(12, true);
    const std::unique_ptr<TGen> gene = IncumbentCopy(*document);
    const int row = RowWithOrders(*gene);
    ASSERT_GE(row, 0);
    CLorryDriver& pair = *Resources().pairs[row];
    // Two different capacities, one with a fraction, show that the tanks are listed one by one
    // with two decimals and not added up.
    pair.GetTrailer()->tanks.AddTank(10.0f, 0);
    pair.GetTrailer()->tanks.AddTank(12.5f, 0);
    ASSERT_TRUE(Generate(*document, gene.get()));
    const std::vector<Row> summaries = Rows("DRIVER_SUMMARY");
    const auto summary = std::find_if(summaries.begin(), summaries.end(), [&](const Row& r) {
        return r.at("DRIVER_ID") == pair.GetDriverCode();
    });
    ASSERT_NE(summary, summaries.end());
    // "10.00 12.50 ": a ';' text file trims the value's closing blank.
    EXPECT_EQ(summary->at("TANK_LIST"), "10.00 12.50");

    // The code is read while the pair still has its driver, because the checks need it after the
    // driver is gone.
    const std::string driverCode = pair.GetDriverCode();
    CDriver* driver = pair.driver;
    pair.driver = nullptr;
    ASSERT_TRUE(Generate(*document, gene.get()));
    // The driver is put back as soon as the files are written, since the pair belongs to the
    // shared resources. The checks below need only the files.
    pair.driver = driver;
    // The pair still has its stops in the gene, so the absence of its code shows that the missing
    // driver alone keeps its rows out of both files.
    for (const Row& written : Rows("SCHEDULING_RESULT"))
        EXPECT_NE(written.at("DRIVER_ID"), driverCode);
    for (const Row& written : Rows("DRIVER_SUMMARY"))
        EXPECT_NE(written.at("DRIVER_ID"), driverCode);
}

} // namespace
