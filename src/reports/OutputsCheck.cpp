// The outputs checker. Its figures come from the published plan alone: the stops, trips and
// totals the snapshot holds, and the orders and pairs they name; it never reads the search.

#include "reports/OutputsCheck.h"

#include "KLV/AppGlobals.h"
#include "KLV/Fetch.h"
#include "KLV/Utils.h"
#include "document/PlanCatalogue.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/StopPoint.h"
#include "model/Trailer.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "reports/Reports.h"
#include "reports/RouteFileText.h"
#include "reports/SaturationIndex.h"
#include "reports/ServedRows.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <tuple>

namespace outputs_check {

// Limits the recorded texts, not the checking: Disagree drops what comes after this many while the
// checks go on, so the list may be shorter than the number of differences found.
constexpr int kRecordedDisagreements = 20;

// The result definitions a save writes, each checked when it is defined.
constexpr const char* kSchedulingNames[] = {"CUSTOMER_SCHEDULING_RESULT", "SCHEDULING_RESULT",
                                            "SCHEDULING_RESULT_BOTH"};
// These tables are tested for their shape only; none of their figures is compared with the plan.
constexpr const char* kSummaryNames[] = {"CUSTOMER_DRIVER_TRIP_SUMMARY", "DRIVER_TRIP_SUMMARY",
                                         "DRIVER_TRIP_SUMMARY_BOTH", "TANKS_SUMMARY",
                                         "PRODUCTS_IN_TANKS_SUMMARY"};
// The driver summaries: a workbook or a table, read through their definitions.
constexpr const char* kDriverSummaryNames[] = {"CUSTOMER_DRIVER_SUMMARY", "DRIVER_SUMMARY",
                                               "DRIVER_SUMMARY_BOTH"};
// These definitions are looked up in the saturation file given with the input, not among the usual
// ones.
constexpr const char* kSaturationNames[] = {"IS_CENTRO_CARGA", "IS_TRAMO_HORARIO", "IS_RECURSO"};
// Tested only in tables whose header has them; a table without such a column is not reported for
// it.
constexpr const char* kCommonColumns[] = {"DATE", "CREATION_ID", "EMPRESA"};

class CChecker;

// One row the writing pass makes of a stop of the plan.
struct TExpectedRow
{
    // Row of the pair in the plan and in the program-wide pair list, which share their numbering.
    int pairRow = -1;
    std::string driver;
    // Null only for a pause. The order and the stop are borrowed, so the rows must not outlive the
    // plan and the model's orders.
    const COrder* order = nullptr;
    const TSnapshotStop* stop = nullptr;
    int trip = 0;
    int subtrip = 0;
    // The same visit as the order stop before it: one route station.
    bool sameVisit = false;
    // Appended to the scheduling result (an order with its customer code).
    bool written = false;
    // Left empty for a pause, which belongs to no route file.
    std::string stationDay; // "DDMMYYYY" of the route file
};

// Gives the clock time alone, whatever the day: minute 1500 gives "01:00", the same as minute 60.
// An unset time gives an empty text, which is also what the scheduling check expects to find in
// the file.
std::string TimeOfDay(int minutes)
{
    if (minutes == kUnsetTime)
        return "";
    // The remainder of a negative number is negative in C++, so a day is added before the second
    // remainder: -30 becomes 1410, which is "23:30".
    const int minute = ((minutes % 1440) + 1440) % 1440;
    return trv::FormatC("%02d:%02d", minute / 60, minute % 60);
}

// The zero padding keeps the text at eight characters. It becomes the name of a route file in
// CheckRouteFiles, so the order of day, month and year is part of that path.
std::string DayText(const trv::OleDate& date)
{
    return trv::FormatC("%02d%02d%04d", date.GetDay(), date.GetMonth(), date.GetYear());
}

// Binary mode keeps the line ends as they stand in the file, so the caller has to deal with a
// carriage return. A file that cannot be opened gives an empty text and no error.
std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Keeps empty fields, because the shape check counts them: with ";" the line "a;;b" gives three
// fields, "a;" gives two, the second empty, and an empty line gives one empty field.
std::vector<std::string> SplitFields(const std::string& line, const std::string& separator)
{
    std::vector<std::string> fields;
    std::size_t from = 0;
    while (true) {
        // An empty separator would be found at `from` each time and the loop would never end; the
        // whole line is then one field.
        const std::size_t at = separator.empty() ? std::string::npos : line.find(separator, from);
        fields.push_back(
            line.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return fields;
        from = at + separator.size();
    }
}

// A text output as its definition describes it, or none when the definition does not exist or
// writes no text file. `missing` says a defined text target was not there.
std::optional<TOutputTable> ReadOutputTable(const std::string& name, const std::string& definitions,
                                            bool& missing)
{
    // Cleared before the first return, so the caller sees true only when a defined text file is
    // not on the disk, not when the definition is absent or of another type.
    missing = false;
    CFetch fetch;
    // IsDefined is asked only when no definitions file is given; with one, Init alone decides
    // whether the name can be used.
    if (definitions.empty() ? !fetch.IsDefined(name) : false)
        return std::nullopt;
    if (!fetch.Init(name, "", "", FETCH_MODE_CONSULT, "", "", "", 1, nullptr, "", definitions))
        return std::nullopt;
    // A definition that writes a workbook or a table ends here without `missing`, so it is passed
    // over and not reported.
    if (!trv::EqualsNoCase(fetch.m_strType, "ASCII") || fetch.m_strFile.empty())
        return std::nullopt;
    TOutputTable table;
    table.definition = name;
    table.path = fetch.m_strFile;
    std::error_code error;
    if (!std::filesystem::is_regular_file(table.path, error)) {
        missing = true;
        return std::nullopt;
    }
    // A definition that names no separator is read with a semicolon.
    const std::string separator = fetch.m_strSeparator.empty() ? ";" : fetch.m_strSeparator;
    std::istringstream in(ReadFileText(table.path));
    bool first = true;
    for (std::string line; std::getline(in, line);) {
        // getline removes only the line feed. A carriage return left behind would stick to the
        // last column, so its name would not be found and its values would not compare equal.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The first line is the header even when it is empty. Later empty lines are dropped, so
        // the row numbers in the messages count the data lines that hold something, from 1.
        if (first) {
            table.header = SplitFields(line, separator);
            first = false;
        } else if (!line.empty()) {
            table.rows.push_back(SplitFields(line, separator));
        }
    }
    return table;
}

// One delivery point, as the writing pass tells it: the same place, or the same address and
// point; without the places, the same node.
bool IsSamePoint(const TSnapshotStop& a, const TSnapshotStop& b)
{
    // The tests go from the strongest evidence to the weakest. Two places decide alone; failing
    // that, one known node is enough to compare nodes, so node 7 against -1 is a different point.
    // The coordinates count only when neither stop has a node.
    if (a.place != nullptr && b.place != nullptr)
        return a.place == b.place || a.place->IsSameAddressAndPoint(*b.place);
    if (a.node >= 0 || b.node >= 0)
        return a.node == b.node;
    return a.x == b.x && a.y == b.y;
}

// The rule the writing pass numbers trips by: a row with more than one trip, one trip beyond
// its depot and return, or any trip of pairs that need not return.
bool RowIsReported(const TPlanSnapshot& plan, int row)
{
    // Gives the same answer as PairHasOutputWork, worked out here on its own, so a change of the
    // rule has to reach both. A lone trip of two stops counts only when ResourcesReturnToBase is
    // 0; a pair without trips does not count.
    const auto trips = plan.PairTrips(row);
    return trips.size() > 1 || (trips.size() == 1 && (trips[0].stopCount > 2 ||
                                                      UserParameters().ResourcesReturnToBase == 0));
}

// The pointer leads into the plan's own stops and is null when the trip has none of that kind;
// callers test it.
const TSnapshotStop* FirstStopOfKind(const TPlanSnapshot& plan, const TSnapshotTrip& trip, int kind)
{
    for (const TSnapshotStop& stop : plan.TripStops(trip))
        if (stop.kind == kind)
            return &stop;
    return nullptr;
}

// The day of a route station: the stop's leaving, else the leaving of the warehouse its order
// is loaded or unloaded at, else the zero date.
std::string StationDay(const TPlanSnapshot& plan, const TSnapshotTrip& trip,
                       const TSnapshotStop& stop, const COrder& order,
                       const trv::OleDate& planningDate)
{
    // Both times must be set before the stop's own leaving is used. With a planning date at
    // midnight, leaving at minute 1439 gives that day and at minute 1440 the next.
    if (stop.startMinute != kUnsetTime && stop.endMinute != kUnsetTime)
        return DayText(planningDate + stop.endMinute / 1440.0);
    const TSnapshotStop* warehouse = FirstStopOfKind(plan, trip, STOP_LOAD);
    // A delivery was loaded during the trip, so its load stop stands for it. Other orders look for
    // the unload stop, and for a cleaning stop when the trip has no unloading.
    if (!order.IsDelivery()) {
        warehouse = FirstStopOfKind(plan, trip, STOP_UNLOAD);
        if (warehouse == nullptr)
            warehouse = FirstStopOfKind(plan, trip, STOP_CLEANING);
    }
    // Only the leaving time matters here; the warehouse stop's start may be unset.
    if (warehouse && warehouse->endMinute != kUnsetTime)
        return DayText(planningDate + warehouse->endMinute / 1440.0);
    // Stations without a usable time share this one date, so they meet in one route file per
    // driver.
    return DayText(trv::OleDate(0.0));
}

// The rows the writing pass makes of the plan, pair by pair, trip by trip: trips numbered from 1
// among a pair's trips that serve an order, subtrips from 1 in each trip, one visit's stops
// sharing theirs.
std::vector<TExpectedRow> ExpectedRows(const TPlanSnapshot& plan, const CPlanCatalogue& catalogue,
                                       const trv::OleDate& date, bool reportsWithStops)
{
    std::vector<TExpectedRow> rows;
    const CLorriesDrivers& pairs = Resources().pairs;
    const bool inLines = UserParameters().CustomerInOrderLines != 0;
    // The plan's pairs and the program's pairs are matched by row number. Both sizes bound the
    // loop, because either list may be the shorter one.
    for (int row = 0; row < plan.PairCount() && row < pairs.GetSize(); ++row) {
        if (pairs[row]->driver == nullptr || !RowIsReported(plan, row))
            continue;
        const std::string driver = pairs[row]->GetDriverCode();
        // Counts the trips that served an order so far; the number a row shows is one more than
        // this.
        int tripBase = 0;
        for (const TSnapshotTrip& trip : plan.PairTrips(row)) {
            bool tripHasOrder = false;
            int subtrip = 1;
            // Starts again with each trip, so a visit cannot reach over from one trip into the
            // next, even at the same point.
            const TSnapshotStop* previous = nullptr;
            for (const TSnapshotStop& stop : plan.TripStops(trip)) {
                const bool pause = IsPauseStopType(stop.kind);
                // A copied stop is left out in either mode. Without the stops in the reports, what
                // remains are the stops with an order that are neither pauses nor loading or
                // unloading.
                if (stop.copied || (!reportsWithStops && pause) ||
                    (!reportsWithStops && (stop.order < 0 || IsLoadOrUnloadStopType(stop.kind))))
                    continue;
                const COrder* order = catalogue.StopOrder(stop);
                tripHasOrder = tripHasOrder || order != nullptr;
                // Of the stops without an order only a pause gets a row, and it got past the
                // filter above only when the reports include stops.
                if (order == nullptr && !pause)
                    continue;
                TExpectedRow expected;
                expected.pairRow = row;
                expected.driver = driver;
                expected.order = order;
                expected.stop = &stop;
                // tripBase moves after the trip, and only if it served an order. With an order
                // trip, a trip holding only pauses and another order trip, the rows are numbered
                // 1, 2 and 2.
                expected.trip = tripBase + 1;
                expected.subtrip = subtrip;
                if (order) {
                    // When customers are given in the order lines, being at the same point is not
                    // enough: the two stops must also belong to the same order to share a visit.
                    expected.sameVisit = previous && IsSamePoint(*previous, stop) &&
                                         (!inLines || previous->order == stop.order);
                    // Two orders at point A and then one at B: the first takes subtrip 1 and the
                    // counter moves to 2, the second goes back to 1, and B takes 2.
                    expected.subtrip -= expected.sameVisit ? 1 : 0;
                    // An order that is not written stays in the list, because the output file and
                    // the route files are checked against it all the same; only the scheduling
                    // check filters on this flag.
                    expected.written = OrderIsWritten(*order);
                    expected.stationDay = StationDay(plan, trip, stop, *order, date);
                    // Only order stops move it, so a pause between two stops at one point does not
                    // split their visit.
                    previous = &stop;
                }
                subtrip = expected.subtrip + 1;
                rows.push_back(std::move(expected));
            }
            tripBase += tripHasOrder ? 1 : 0;
        }
    }
    return rows;
}

// Compares the outputs with one plan and gathers the differences. Run builds m_rows first because
// several checks read them. Checks that walk rows in step with the plan return at their first
// difference: one lost row shifts all that follow, and each of those would be reported again.
class CChecker
{
  public:
    // The plan is dereferenced here, so the input must already have been tested for one, as
    // CheckPlanOutputs does.
    explicit CChecker(const TOutputsCheckInput& input)
        : m_input(input), m_plan(*input.plan), m_catalogue(*input.plan)
    {
    }

    TOutputsCheckResult Run()
    {
        const bool reportsWithStops =
            trv::GetProfileInt("Parameters", "ReportsWithStops", 0, ConfigurationFile()) != 0;
        // Has to come before the checks: with m_rows still empty, every order row of a file would
        // look like one the plan does not have.
        m_rows = ExpectedRows(m_plan, m_catalogue, m_input.planningDate, reportsWithStops);
        // An output that is not defined, or not written as text, gives no table and is passed over
        // without a message.
        for (const char* name : kSchedulingNames)
            if (auto table = Read(name))
                CheckScheduling(*table);
        if (auto table = Read("OUTPUTFILE"))
            CheckOutputFile(*table);
        for (const char* name : kSummaryNames)
            if (auto table = Read(name))
                CheckShape(*table);
        if (auto table = Read("STOP_POINTS_OUTPUT"))
            CheckStopPoints(*table);
        for (const char* name : kDriverSummaryNames)
            CheckDriverSummary(name);
        CheckRouteFiles();
        CheckSaturation();
        for (const TServedTable& served : m_input.servedTables)
            CheckServedTable(served);
        return m_result;
    }

  private:
    // The arguments go to a printf-style format, so strings are handed over as c_str() and each
    // type must match its place in the format.
    template <typename... Args> void Disagree(const char* format, Args... args)
    {
        if (static_cast<int>(m_result.disagreements.size()) < kRecordedDisagreements)
            m_result.disagreements.push_back(trv::FormatC(format, args...));
    }

    // Opens an output and gives it the checks common to all tables. A missing file is a
    // disagreement and is not counted among the files; a table of the wrong shape is reported but
    // still returned, which is why later checks test the row width again.
    std::optional<TOutputTable> Read(const std::string& name, const std::string& definitions = "")
    {
        bool missing = false;
        std::optional<TOutputTable> table = ReadOutputTable(name, definitions, missing);
        if (missing)
            Disagree("%s: its file was not written", name.c_str());
        if (table) {
            ++m_result.files;
            CheckShape(*table);
        }
        return table;
    }

    // Every row as wide as the header, the common columns filled in.
    void CheckShape(const TOutputTable& table)
    {
        const std::string file = GetFileNameFromPath(table.path);
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            const auto& row = table.rows[r];
            // One row of another width ends the check of the table, as a wrong separator or header
            // would show in the other rows too.
            if (row.size() != table.header.size()) {
                Disagree("%s, row %zu: %zu fields under a header of %zu", file.c_str(), r + 1,
                         row.size(), table.header.size());
                return;
            }
            for (const char* column : kCommonColumns) {
                const int at = table.Column(column);
                // The index comes from the header; it is valid for the row only because the widths
                // were found equal above.
                if (at >= 0 && row[static_cast<std::size_t>(at)].empty()) {
                    Disagree("%s, row %zu: %s is empty", file.c_str(), r + 1, column);
                    return;
                }
            }
        }
    }

    // Each driver's rows in the plan's order: its orders, trips and subtrips, arrivals; the
    // orders outside the trips once each.
    void CheckScheduling(const TOutputTable& table)
    {
        const std::string file = GetFileNameFromPath(table.path);
        const int order = table.Column("ORDER_CODE");
        const int type = table.Column("STOP_POINT_TYPE");
        const int driver = table.Column("DRIVER_ID");
        const int trip = table.Column("TRIP_NUMBER");
        const int subtrip = table.Column("SUBTRIP_NUMBER");
        const int arrival = table.Column("ARRIVAL_TIME_TO_CUSTOMER");
        // These two columns identify a stop, so nothing can be compared without them. The trip,
        // subtrip and arrival columns are optional: each is at -1 when absent and its comparison
        // is then left out.
        if (order < 0 || type < 0) {
            Disagree("%s: no ORDER_CODE or STOP_POINT_TYPE column to check", file.c_str());
            return;
        }
        // Grouped by driver, so the file may mix the drivers in any sequence as long as each one's
        // own rows follow the plan. A driver of several pairs has them one after another, in row
        // order.
        std::map<std::string, std::vector<const TExpectedRow*>> expected;
        for (const TExpectedRow& row : m_rows)
            if (row.written)
                expected[row.driver].push_back(&row);
        // How many rows of each driver have been matched so far, which is also the index of the
        // next stop expected of that driver.
        std::map<std::string, std::size_t> seen;
        std::map<int, std::set<std::string>> outside; // stop type -> orders
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            const auto& fields = table.rows[r];
            if (fields.size() != table.header.size())
                return; // told by the shape check
            // Reads an absent column as an empty text, so that the code below needs no test of its
            // own before each access.
            const auto field = [&fields](int at) {
                return at >= 0 ? fields[static_cast<std::size_t>(at)] : std::string();
            };
            const int kind = std::atoi(field(type).c_str());
            // Rows of these kinds are set aside for CheckOrdersOutside and use up no place in a
            // driver's list.
            if (kind == STOP_DEACTIVATED || kind == STOP_NOT_LOCATED ||
                kind == STOP_NOT_SCHEDULED) {
                outside[kind].insert(field(order));
                continue;
            }
            const std::string key = field(driver);
            const auto list = expected.find(key);
            // A reference, so that the increment below is kept in the map. The first row of a
            // driver creates the entry at 0.
            std::size_t& next = seen[key];
            // Catches both a driver the plan does not use and a row too many for one that it does.
            if (list == expected.end() || next >= list->second.size()) {
                Disagree("%s, row %zu: order %s of driver %s is not a stop of the plan",
                         file.c_str(), r + 1, field(order).c_str(), key.c_str());
                return;
            }
            // The position moves on before the messages are built, so the stop number they show
            // counts from 1.
            const TExpectedRow& want = *list->second[next++];
            const std::string wantOrder = want.order->Text(ORDER_CODE);
            // The type is compared as well as the order, since one order may have several stops in
            // a trip, such as a loading and a delivery.
            if (field(order) != wantOrder || kind != want.stop->kind) {
                Disagree("%s, row %zu: driver %s's stop %zu is order %s (type %d), the plan's is "
                         "%s (type %d)",
                         file.c_str(), r + 1, key.c_str(), next, field(order).c_str(), kind,
                         wantOrder.c_str(), want.stop->kind);
                return;
            }
            if (trip >= 0 && std::atoi(field(trip).c_str()) != want.trip) {
                Disagree("%s, row %zu: order %s is in trip %s, the plan's trip %d of driver %s",
                         file.c_str(), r + 1, wantOrder.c_str(), field(trip).c_str(), want.trip,
                         key.c_str());
                return;
            }
            if (subtrip >= 0 && std::atoi(field(subtrip).c_str()) != want.subtrip) {
                Disagree("%s, row %zu: order %s has subtrip %s, the plan's stop %d of its trip",
                         file.c_str(), r + 1, wantOrder.c_str(), field(subtrip).c_str(),
                         want.subtrip);
                return;
            }
            // The texts are compared, so the field must have the form of TimeOfDay: "07:05"
            // matches minute 425 and "7:05" does not. A stop without a start time must show an
            // empty field.
            if (arrival >= 0 && field(arrival) != TimeOfDay(want.stop->startMinute)) {
                Disagree("%s, row %zu: order %s arrives at %s, the plan at %s", file.c_str(), r + 1,
                         wantOrder.c_str(), field(arrival).c_str(),
                         TimeOfDay(want.stop->startMinute).c_str());
                return;
            }
        }
        // The walk above finds rows that are wrong or too many; this finds the ones that are
        // lacking. A driver with no row at all gets a count of 0 from the lookup.
        for (const auto& [key, list] : expected)
            if (seen[key] != list.size()) {
                Disagree("%s: driver %s has %zu rows, the plan %zu stops", file.c_str(),
                         key.c_str(), seen[key], list.size());
                return;
            }
        // Reached only when each driver's rows matched, so a message about an order outside the
        // trips is not a consequence of shifted rows.
        CheckOrdersOutside(file, outside);
    }

    // An order outside the trips has its row of that kind, and no order both: served once.
    void CheckOrdersOutside(const std::string& file,
                            const std::map<int, std::set<std::string>>& outside)
    {
        // Codes are compared here and not order indexes, because the code is what the file's rows
        // hold.
        std::set<std::string> served;
        for (const TExpectedRow& row : m_rows)
            if (row.order && row.written)
                served.insert(row.order->Text(ORDER_CODE));
        for (const auto& [kind, codes] : outside)
            for (const std::string& code : codes)
                if (served.contains(code)) {
                    Disagree("%s: order %s is served by the plan and listed as type %d",
                             file.c_str(), code.c_str(), kind);
                    return;
                }
        const COrders& orders = ModelContext().orders;
        // Answers true when there is nothing to report: the index lies outside the order list, the
        // order is not one that is written, or its code is listed under the expected type. False
        // means that a disagreement was added and the check should end.
        const auto expectOutside = [&](int order, int kind) {
            if (order < 0 || order >= orders.GetSize() || !OrderIsWritten(*orders[order]))
                return true;
            const std::string code = orders[order]->Text(ORDER_CODE);
            const auto listed = outside.find(kind);
            if (listed != outside.end() && listed->second.contains(code))
                return true;
            Disagree("%s: order %s, outside the plan's trips, has no row of type %d", file.c_str(),
                     code.c_str(), kind);
            return false;
        };
        // The plan's two lists call for rows of two types. Orders listed as not located are only
        // tested above for being served as well; no row of that type is demanded.
        for (const std::int32_t order : m_plan.unassignedOrders)
            if (!expectOutside(order, STOP_NOT_SCHEDULED))
                return;
        for (const TSnapshotOrder& order : m_plan.deactivatedOrders)
            if (!expectOutside(order.order, STOP_DEACTIVATED))
                return;
    }

    // One row per order stop in the plan's order, with the stop's trip.
    void CheckOutputFile(const TOutputTable& table)
    {
        const std::string file = GetFileNameFromPath(table.path);
        const int order = table.Column("ORDER_CODE");
        const int driver = table.Column("DRIVER_CODE");
        const int trip = table.Column("TRIP");
        // Without the order column the table is passed over; no disagreement is recorded for it.
        if (order < 0)
            return;
        // One sequence over all pairs, not one per driver as in the scheduling check, so here the
        // drivers must follow each other in the plan's order as well. Pauses are left out, while
        // orders that are not written stay in.
        std::vector<const TExpectedRow*> expected;
        for (const TExpectedRow& row : m_rows)
            if (row.order)
                expected.push_back(&row);
        std::size_t next = 0;
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            const auto& fields = table.rows[r];
            if (fields.size() != table.header.size())
                return;
            // Without a driver column such rows cannot be recognised, and each row is then matched
            // with a stop.
            if (driver >= 0 && fields[static_cast<std::size_t>(driver)].empty())
                continue; // an order outside the trips
            if (next >= expected.size()) {
                Disagree("%s, row %zu: more order rows than the plan's %zu stops", file.c_str(),
                         r + 1, expected.size());
                return;
            }
            const TExpectedRow& want = *expected[next++];
            const std::string wantOrder = want.order->Text(ORDER_CODE);
            if (fields[static_cast<std::size_t>(order)] != wantOrder ||
                (driver >= 0 && fields[static_cast<std::size_t>(driver)] != want.driver)) {
                Disagree("%s, row %zu: order %s, the plan's stop there is order %s of driver %s",
                         file.c_str(), r + 1, fields[static_cast<std::size_t>(order)].c_str(),
                         wantOrder.c_str(), want.driver.c_str());
                return;
            }
            if (trip >= 0 &&
                std::atoi(fields[static_cast<std::size_t>(trip)].c_str()) != want.trip) {
                Disagree("%s, row %zu: order %s in trip %s, the plan's trip %d of driver %s",
                         file.c_str(), r + 1, wantOrder.c_str(),
                         fields[static_cast<std::size_t>(trip)].c_str(), want.trip,
                         want.driver.c_str());
                return;
            }
        }
        // Rows too many have been reported inside the loop, so a difference here means that the
        // file ended before the plan's stops did.
        if (next != expected.size())
            Disagree("%s: %zu order rows, the plan %zu order stops", file.c_str(), next,
                     expected.size());
    }

    // A row of the plan's date for every driver whose truck serves a stop; a workbook keeps the
    // rows of other dates.
    void CheckDriverSummary(const char* name)
    {
        CFetch fetch;
        if (!fetch.IsDefined(name))
            return;
        // The output is defined at this point, so failing to open it is a disagreement and not a
        // reason to pass it over.
        if (!fetch.Init(name, "", "", FETCH_MODE_READ)) {
            Disagree("%s: its target cannot be read: %s", name, fetch.m_strLastError.c_str());
            return;
        }
        ++m_result.files;
        // Rounding down removes the time of day, so that the planning date and the rows' dates are
        // compared as whole days.
        const double day = std::floor(m_input.planningDate.GetValue());
        std::set<std::string> listed;
        // The drivers are gathered in a set, so neither the sequence of the rows nor repeated ones
        // matter. A row without a date gets the default one and counts only if that is the planned
        // day.
        while (!fetch.IsEOF())
            if (fetch.MoveNext() &&
                std::floor(fetch.GetFieldDate("DATE", trv::OleDate()).GetValue()) == day)
                listed.insert(fetch.GetFieldString("DRIVER_ID"));
        // Goes one way only: a listed driver who does not work in the plan is not reported.
        for (const std::string& driver : WorkingDrivers())
            if (!listed.contains(driver)) {
                Disagree("%s: driver %s works in the plan and has no row of its day", name,
                         driver.c_str());
                return;
            }
    }

    // The drivers of the pairs whose truck serves a stop other than a depot.
    std::set<std::string> WorkingDrivers() const
    {
        const CLorriesDrivers& pairs = Resources().pairs;
        // Work is gathered by truck first and turned into drivers afterwards. When two pairs share
        // a truck, the stops of one make the drivers of both count as working.
        std::set<const CTruck*> serving;
        // A stop that names a lorry of its own counts for that lorry's truck, and only otherwise
        // for the truck of the pair.
        for (int row = 0; row < m_plan.PairCount() && row < pairs.GetSize(); ++row)
            for (const TSnapshotTrip& trip : m_plan.PairTrips(row))
                for (const TSnapshotStop& stop : m_plan.TripStops(trip))
                    if (stop.kind != STOP_DEPOT)
                        serving.insert(stop.lorry ? stop.lorry->truck : pairs[row]->GetTruck());
        std::set<std::string> drivers;
        // A pair without a truck is left out before the lookup, since a null truck may have
        // entered the set above.
        for (int row = 0; row < pairs.GetSize(); ++row)
            if (pairs[row]->driver && pairs[row]->GetTruck() &&
                serving.contains(pairs[row]->GetTruck()))
                drivers.insert(pairs[row]->GetDriverCode());
        return drivers;
    }

    // A row per stop of the reported pairs, pauses left out unless asked for.
    void CheckStopPoints(const TOutputTable& table)
    {
        const bool withPauses =
            trv::GetProfileInt("Parameters", "ReportsWithStops", 0, ParamsFilePath) != 0;
        // Counted from the plan directly and not from m_rows: this output also holds depots,
        // loadings and other stops without an order, and pairs without a driver are not excluded.
        std::size_t stops = 0;
        for (int row = 0; row < m_plan.PairCount(); ++row) {
            if (!RowIsReported(m_plan, row))
                continue;
            for (const TSnapshotTrip& trip : m_plan.PairTrips(row))
                for (const TSnapshotStop& stop : m_plan.TripStops(trip))
                    stops += withPauses || !IsPauseStopType(stop.kind) ? 1 : 0;
        }
        // Only the number of rows is compared; which stop a row shows is not looked at.
        if (table.rows.size() != stops)
            Disagree("%s: %zu rows, the plan %zu stops", GetFileNameFromPath(table.path).c_str(),
                     table.rows.size(), stops);
    }

    // Each driver's file of a day holds that day's order stops in the plan's order, one station
    // per visit.
    void CheckRouteFiles()
    {
        const std::string folder = RouteFilesFolder();
        // No folder for route files means that there are none to check.
        if (folder.empty())
            return;
        // The key is the path folder/driver/DDMMYYYY.BCR. All rows of one driver and day meet
        // there in the plan's order, whichever pair or trip they come from, and a trip that runs
        // past midnight is spread over two files.
        std::map<std::string, std::vector<const TExpectedRow*>> files;
        for (const TExpectedRow& row : m_rows)
            if (row.order && !row.driver.empty())
                files[trv::JoinPath(trv::JoinPath(folder, row.driver), row.stationDay + ".BCR")]
                    .push_back(&row);
        for (const auto& [path, rows] : files) {
            ++m_result.files;
            TRouteFileContent content;
            // A file that was not written arrives here as an empty text and is left to the parser
            // to refuse. The loop goes on with the next file, because the files do not depend on
            // each other.
            if (!ParseRouteFile(ReadFileText(path), content)) {
                Disagree("%s: not a route file", path.c_str());
                continue;
            }
            CheckRouteFile(path, content, rows);
        }
    }

    // Finds the first section of that name, ignoring case. The pointer leads into `content` and is
    // null when the section is absent.
    static const std::vector<std::pair<std::string, std::string>>*
    RouteSection(const TRouteFileContent& content, const char* name)
    {
        for (const TRouteFileSection& section : content)
            if (trv::EqualsNoCase(section.name, name))
                return &section.keys;
        return nullptr;
    }

    void CheckRouteFile(const std::string& path, const TRouteFileContent& content,
                        const std::vector<const TExpectedRow*>& rows)
    {
        // One order stands for each station: the first of its visit. The test for an empty list
        // matters when a visit spans midnight: if its first stop leaves at minute 1430 and its
        // second at 1445, the second one opens the next day's file and needs a station there,
        // although it is marked as the same visit.
        std::vector<const COrder*> stations;
        for (const TExpectedRow* row : rows)
            if (!row->sameVisit || stations.empty())
                stations.push_back(row->order);
        const auto* names = RouteSection(content, "DESCRIPTION");
        const auto* points = RouteSection(content, "COORDINATES");
        const std::size_t held = names ? names->size() : 0;
        // Both sections must have exactly as many entries as there are stations, because the loop
        // below indexes the two of them with the same number.
        if (held != stations.size() || !points || points->size() != stations.size()) {
            Disagree("%s: %zu stations, the plan's day %zu", path.c_str(), held, stations.size());
            return;
        }
        for (std::size_t s = 0; s < stations.size(); ++s) {
            const TLocationData& place = stations[s]->customer.location;
            // The stations are numbered from 1 within the file, so the first key is STATION1.
            const std::string key = "STATION" + std::to_string(s + 1);
            // Longitude comes first, each with the six decimals of "%f": longitude 2.5 and
            // latitude 41.25 give "2.500000,41.250000". The comparison is one of texts, so the
            // number of decimals counts.
            const std::string point =
                trv::FormatC("%f,%f", place.coordinates.longitude, place.coordinates.latitude);
            if ((*names)[s].first != key || (*names)[s].second != place.name ||
                (*points)[s].second != point) {
                Disagree("%s: %s is %s, the plan's stop %zu of the day is %s", path.c_str(),
                         key.c_str(), (*names)[s].second.c_str(), s + 1, place.name.c_str());
                return;
            }
        }
    }

    // Every index a share of the time available, for every slot of every day of the period.
    void CheckSaturation()
    {
        if (m_input.saturationFile.empty())
            return;
        std::error_code error;
        // An absent saturation file is not a disagreement, unlike a missing output in Read.
        if (!std::filesystem::is_regular_file(m_input.saturationFile, error))
            return;
        for (const char* name : kSaturationNames) {
            std::optional<TOutputTable> table = Read(name, m_input.saturationFile);
            if (table)
                CheckSaturationTable(*table);
            // Only a table with a row per vehicle can be compared with the work of each vehicle.
            if (table && table->Column("IS_TRUCK_PLATE") >= 0)
                CheckSaturationOccupation(*table);
        }
    }

    // Where and when a slot of a day is: "YYYYMMDD", slot number, centre, truck, trailer.
    using TSlotKey = std::tuple<std::string, std::string, std::string, std::string, std::string>;

    // The work of each vehicle in each slot of each day, counted for the centre its trip first
    // loads at: a trip's own stops, from its first stop's start to its last one's end.
    std::map<TSlotKey, long long> SlotWork() const
    {
        std::map<TSlotKey, long long> work;
        // The slots come from the same file that defines the tables. Their position in this list,
        // from 0, is the slot number in the key, so it has to agree with the numbers in the
        // tables.
        const std::vector<TSaturationSlot> slots = ReadSaturationSlots(
            trv::GetProfileString("TramosHorarios", "Inicio", "", m_input.saturationFile),
            trv::GetProfileString("TramosHorarios", "Fin", "", m_input.saturationFile));
        const CLorriesDrivers& pairs = Resources().pairs;
        for (int row = 0; row < m_plan.PairCount() && row < pairs.GetSize(); ++row) {
            const CLorryDriver& pair = *pairs[row];
            if (pair.driver == nullptr)
                continue;
            const std::string truck = pair.GetTruck() ? pair.GetTruck()->plate : "";
            const std::string trailer = pair.GetTrailer() ? pair.GetTrailer()->plate : "";
            for (const TSnapshotTrip& trip : m_plan.PairTrips(row)) {
                const std::span<const TSnapshotStop> stops = m_plan.TripStops(trip);
                const TSnapshotStop* load = FirstStopOfKind(m_plan, trip, STOP_LOAD);
                // Without a loading at a known place there is no centre to count the trip for, so
                // it adds no work anywhere.
                if (stops.empty() || load == nullptr || load->place == nullptr)
                    continue;
                // The whole span counts as work, the driving and waiting between the stops
                // included.
                const long long start = stops.front().startMinute;
                const long long end = stops.back().endMinute;
                for (int day = 0; day < PeriodDays(); ++day) {
                    const trv::OleDate date = m_input.planningDate + day;
                    const std::string dayText = trv::FormatC("%04d%02d%02d", date.GetYear(),
                                                             date.GetMonth(), date.GetDay());
                    for (std::size_t s = 0; s < slots.size(); ++s) {
                        // Slot times are minutes of a day and are moved on by whole days to meet
                        // the trip's own minutes. On day 1 the slot from 480 to 720 runs from 1920
                        // to 2160; a trip from 1900 to 2000 overlaps it by 2000 - 1920 = 80
                        // minutes.
                        const long long from = slots[s].start + 1440LL * day;
                        const long long to = slots[s].end + 1440LL * day;
                        const long long overlap = std::min(end, to) - std::max(start, from);
                        // Trips of one vehicle add up under one key. Where they do not meet the
                        // slot the difference is negative, and zero is added so that it cannot
                        // reduce the work of another trip.
                        work[{dayText, std::to_string(s), load->place->code, truck, trailer}] +=
                            overlap > 0 ? overlap : 0;
                    }
                }
            }
        }
        return work;
    }

    // Each vehicle's occupation of a slot is its work there in the plan.
    void CheckSaturationOccupation(const TOutputTable& table)
    {
        const std::string file = GetFileNameFromPath(table.path);
        // The first five columns follow the order of TSlotKey's parts and the sixth holds the
        // minutes. The code below relies on these positions.
        const int columns[] = {table.Column("IS_SCHEDULING_DATE"), table.Column("IS_TRAMO_HORARIO"),
                               table.Column("IS_CENTRO_CARGA"),    table.Column("IS_TRUCK_PLATE"),
                               table.Column("IS_TRAILER_PLATE"),   table.Column("IS_OCUPACION")};
        // One absent column is enough to leave the comparison out, since either the key or the
        // value would be incomplete.
        if (std::find(std::begin(columns), std::end(columns), -1) != std::end(columns))
            return;
        const std::map<TSlotKey, long long> work = SlotWork();
        // Counted before the comparison, because SlotWork adds up all pairs of a vehicle while the
        // table may have one row for each of them.
        std::map<TSlotKey, int> rows;
        for (const auto& fields : table.rows)
            if (fields.size() == table.header.size())
                ++rows[{fields[static_cast<std::size_t>(columns[0])],
                        fields[static_cast<std::size_t>(columns[1])],
                        fields[static_cast<std::size_t>(columns[2])],
                        fields[static_cast<std::size_t>(columns[3])],
                        fields[static_cast<std::size_t>(columns[4])]}];
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            const auto& fields = table.rows[r];
            if (fields.size() != table.header.size())
                return;
            const auto at = [&fields](int column) {
                return fields[static_cast<std::size_t>(column)];
            };
            const TSlotKey key{at(columns[0]), at(columns[1]), at(columns[2]), at(columns[3]),
                               at(columns[4])};
            if (rows[key] != 1)
                continue; // two pairs of one vehicle: not told apart
            const auto found = work.find(key);
            // A vehicle that does not work for that centre in the plan has no entry, and its row
            // must then show 0.
            const long long want = found == work.end() ? 0 : found->second;
            if (trv::ParseInt64(at(columns[5])) != want) {
                Disagree("%s, row %zu: vehicle %s occupies %s minutes of slot %s of %s at %s, "
                         "the plan works %lld there",
                         file.c_str(), r + 1, at(columns[3]).c_str(), at(columns[5]).c_str(),
                         at(columns[1]).c_str(), at(columns[0]).c_str(), at(columns[2]).c_str(),
                         want);
                return;
            }
        }
    }

    void CheckSaturationTable(const TOutputTable& table)
    {
        const std::string file = GetFileNameFromPath(table.path);
        const int day = table.Column("IS_SCHEDULING_DATE");
        // Distinct days only, so the many rows of one day count once.
        std::set<std::string> days;
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            const auto& fields = table.rows[r];
            if (fields.size() != table.header.size())
                return;
            for (const char* column :
                 {"IS_INDICE_SATURACION", "IS_INDICE_SATURACION_RECALCULADO"}) {
                const int at = table.Column(column);
                if (at < 0)
                    continue;
                const double index = trv::ParseDouble(fields[static_cast<std::size_t>(at)]);
                // Written as a negation so that a value that is not a number fails too, as every
                // comparison with it is false. The small excess over 1 leaves room for rounding.
                if (!(index >= 0 && index <= 1.0001)) {
                    Disagree("%s, row %zu: %s is %s, not between 0 and 1", file.c_str(), r + 1,
                             column, fields[static_cast<std::size_t>(at)].c_str());
                    return;
                }
            }
            if (day >= 0)
                days.insert(fields[static_cast<std::size_t>(day)]);
        }
        const int period = PeriodDays();
        // Fewer days than the period are reported; more are accepted.
        if (day >= 0 && static_cast<int>(days.size()) < period)
            Disagree("%s: %zu days measured, the plan's period has %d", file.c_str(), days.size(),
                     period);
    }

    // The period's days and every day the plan works on.
    int PeriodDays() const
    {
        // At least one day, even when the input gives zero or a negative period.
        int days = std::max(1, m_input.periodDays);
        for (const TSnapshotStop& stop : m_plan.stops)
            if (stop.endMinute != kUnsetTime && stop.endMinute >= 0)
                days = std::max(days, std::min(stop.endMinute / 1440 + 1, 366));
        return days;
    }

    void CheckServedTable(const TServedTable& served);
    void CheckServedVehicles(const TServedTable& served);
    void CheckServedTrips(const TServedTable& served);

    // Borrowed, like the plan below, so the caller's input has to live as long as the checker.
    const TOutputsCheckInput& m_input;
    const TPlanSnapshot& m_plan;
    const CPlanCatalogue m_catalogue;
    std::vector<TExpectedRow> m_rows;
    TOutputsCheckResult m_result;
};

// "H:MM" (hours as many as there are) in minutes; -1 when it is no such text.
int ServedMinutes(const std::string& text)
{
    // Hours may pass 24, as these are durations: "125:30" gives 7530. Text without a colon, or
    // with a part that is no number, gives -1.
    const std::size_t colon = text.find(':');
    int hours = 0;
    int minutes = 0;
    if (colon == std::string::npos || !trv::TryParseInt(text.substr(0, colon), hours) ||
        !trv::TryParseInt(text.substr(colon + 1), minutes))
        return -1;
    return hours * 60 + minutes;
}

// Null means that the row has no such member, which callers tell apart from an empty value. The
// pointer is valid only while the row lives.
const std::string* Member(const std::vector<std::pair<std::string, std::string>>& row,
                          const char* name)
{
    for (const auto& member : row)
        if (member.first == name)
            return &member.second;
    return nullptr;
}

void CChecker::CheckServedTable(const TServedTable& served)
{
    ++m_result.files;
    // A negative row marks the table of all vehicles; otherwise the table holds the trips of the
    // pair at that row.
    if (served.row < 0)
        CheckServedVehicles(served);
    else
        CheckServedTrips(served);
}

// Each vehicle's km, working time, late time and cost are the plan's, and they add up to its
// totals.
void CChecker::CheckServedVehicles(const TServedTable& served)
{
    const char* table = served.name.c_str();
    double km = 0;
    double cost = 0;
    long long late = 0;
    std::size_t pairs = 0;
    for (const auto& row : ParseServedRows(served.text)) {
        const std::string* id = Member(row, "ID");
        int pairRow = -1;
        // The ID is the pair's row in the plan and indexes it below, so a missing, unreadable or
        // out-of-range value ends the check.
        if (id == nullptr || !trv::TryParseInt(*id, pairRow) || pairRow < 0 ||
            pairRow >= m_plan.PairCount()) {
            Disagree("%s: a row names no vehicle of the plan", table);
            return;
        }
        const TSnapshotPair& pair = m_plan.pairs[static_cast<std::size_t>(pairRow)];
        // Counts rows for two uses further down: to decide whether the totals can be compared, and
        // to widen their tolerance.
        ++pairs;
        if (const std::string* text = Member(row, "TOTAL_KM")) {
            const double shown = trv::ParseDouble(*text);
            km += shown;
            // The served figure is a text with limited decimals, so a small difference from the
            // plan's value is accepted.
            if (std::fabs(shown - pair.km) > 0.05)
                Disagree("%s: vehicle %d drives %s km, the plan %.2f", table, pairRow,
                         text->c_str(), pair.km);
        }
        // Whole minutes on both sides, so no tolerance is needed.
        if (const std::string* text = Member(row, "WORKING_TIME"))
            if (ServedMinutes(*text) != pair.workingMinutes)
                Disagree("%s: vehicle %d works %s, the plan %d minutes", table, pairRow,
                         text->c_str(), pair.workingMinutes);
        if (const std::string* text = Member(row, "TIME_OUT_OF_TIME_WINDOWS")) {
            const int shown = ServedMinutes(*text);
            late += shown;
            if (shown != pair.lateMinutes)
                Disagree("%s: vehicle %d is %s outside the windows, the plan %d minutes late",
                         table, pairRow, text->c_str(), pair.lateMinutes);
        }
        if (const std::string* text = Member(row, "TOTAL_COST")) {
            const double shown = trv::ParseDouble(*text);
            // The sum is made of the served figures, not the plan's, so that the comparison with
            // the totals tests what is shown.
            cost += shown;
            if (std::fabs(shown - pair.vehicleCost) > 0.01)
                Disagree("%s: vehicle %d costs %s, the plan %.2f", table, pairRow, text->c_str(),
                         pair.vehicleCost);
        }
    }
    // Only a table of every working vehicle adds up to the plan's totals.
    std::size_t working = 0;
    // A pair counts as working as soon as it has a trip, however few stops that trip has.
    for (int row = 0; row < m_plan.PairCount(); ++row)
        working += m_plan.PairTrips(row).empty() ? 0 : 1;
    if (pairs < working)
        return;
    const TSnapshotTotals& totals = m_plan.totals;
    // Each row may be off by its own rounding, so the tolerance grows with their number: 30
    // vehicles may differ by 0.01 * 30 + 0.05 = 0.35 km in all.
    if (std::fabs(km - totals.km) > 0.01 * static_cast<double>(pairs) + 0.05)
        Disagree("%s: the vehicles drive %.2f km, the plan %.2f", table, km, totals.km);
    if (late != totals.lateMinutes)
        Disagree("%s: the vehicles are %lld minutes late, the plan %d", table, late,
                 totals.lateMinutes);
    if (std::fabs(cost - totals.moneyCost) > 0.01 * static_cast<double>(pairs) + 0.05)
        Disagree("%s: the vehicles cost %.2f, the plan %.2f", table, cost, totals.moneyCost);
}

// A row per stop of the vehicle's trips in the plan's order, each with its order and km.
void CChecker::CheckServedTrips(const TServedTable& served)
{
    // Takes in each stop of the vehicle, depots and pauses included, and puts the trips one after
    // another so that the row number alone finds the stop.
    std::vector<const TSnapshotStop*> stops;
    for (const TSnapshotTrip& trip : m_plan.PairTrips(served.row))
        for (const TSnapshotStop& stop : m_plan.TripStops(trip))
            stops.push_back(&stop);
    const auto rows = ParseServedRows(served.text);
    // The sizes must be equal before the loop, which uses one index for both lists.
    if (rows.size() != stops.size()) {
        Disagree("%s of vehicle %d: %zu rows, the plan %zu stops", served.name.c_str(), served.row,
                 rows.size(), stops.size());
        return;
    }
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const COrder* order = m_catalogue.StopOrder(*stops[k]);
        const std::string* shown = Member(rows[k], "NORDER");
        // The number is the order's index in the plan and not its code. A stop without an order
        // expects an empty text.
        const std::string want = order ? std::to_string(order->plan.index) : std::string();
        // An absent member and an empty one are treated alike. The row number in this message
        // counts from 0, while the file checks count from 1.
        if ((shown ? *shown : std::string()) != want) {
            Disagree("%s of vehicle %d, row %zu: order %s, the plan's stop serves %s",
                     served.name.c_str(), served.row, k, shown ? shown->c_str() : "none",
                     want.empty() ? "none" : want.c_str());
            return;
        }
    }
}

} // namespace outputs_check

using namespace outputs_check;

// The name must match exactly, case included. When the header repeats a name the first column is
// taken; -1 means there is none, and callers test for it before indexing.
int TOutputTable::Column(const std::string& name) const
{
    for (std::size_t at = 0; at < header.size(); ++at)
        if (header[at] == name)
            return static_cast<int>(at);
    return -1;
}

std::string TOutputsCheckResult::Line() const
{
    // Only the first difference fits the line; the others stay in the list. Taking the front
    // requires a non-empty list, so Agrees() must be false only when there is one.
    if (!Agrees())
        return "Outputs checked: " + disagreements.front();
    return trv::FormatC("Outputs checked: %d files, all agree with the plan", files);
}

TOutputsCheckResult CheckPlanOutputs(const TOutputsCheckInput& input)
{
    // No plan counts as a disagreement, so that a check that could compare nothing is not reported
    // as agreement. The checker dereferences the plan, so this test has to come first.
    if (input.plan == nullptr) {
        TOutputsCheckResult result;
        result.disagreements.push_back("no published plan to check against");
        return result;
    }
    // The checker lasts only for this statement; the result is returned by value and keeps no link
    // to it.
    return CChecker(input).Run();
}
