// The sample company planned headless through the batch host and the document, bounded by
// generations on two threads: the best plan checked stop by stop against the printed totals,
// saved and reopened, and planned again by the program itself to the same totals.

#include "../BatchCompany.h"
#include "PlanMembers.h"
#include "app/BatchHost.h"
#include "document/BatchRun.h"
#include "document/TimerService.h"
#include "document/WebExport.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/StopPoint.h"
#include "model/Trailer.h"
#include "model/TruckTrips.h"
#include "optimiser/CostTotals.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/TrevantorGen.h"
#include "optimiser/VehicleDay.h"
#include "params/TrevantorVariables.h"
#include "platform/Dispatcher.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Enough for the search to change the first plan, few enough for a few seconds.
constexpr int kGenerations = kSampleGenerations;

// What one run leaves for the checks after its host is gone.
struct TSampleRun
{
    BatchSummary summary;
    std::string printed;
    std::vector<unsigned short> sequence;
    // Per order: its code and its customer's name and city.
    std::vector<std::string> orders;
};

struct TSharedSampleRun;

class SamplePlanTest : public BatchCompanyTest
{
  protected:
    SamplePlanTest() { WriteSampleCompany(); }

    // A host on hand-moved timers whose close command only marks the close asked, so the run
    // is read before it is torn down.
    std::unique_ptr<CBatchHost> StartHost(const std::vector<std::string>& words)
    {
        auto manual = std::make_unique<CManualTimerService>();
        timers = manual.get();
        auto host = std::make_unique<CBatchHost>(std::move(manual));
        EXPECT_EQ(host->Start(words), 0);
        closeAsked = false;
        if (host->Document())
            host->Document()->SetMainWindowCommandSink(
                [this](unsigned id) { closeAsked = closeAsked || id == 57602; });
        return host;
    }

    // Posted calls and the timers' ticks, as time passes, until the run's end asked for the
    // close; the sanitized copy is slow.
    bool PumpUntilCloseAsked()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (!closeAsked && std::chrono::steady_clock::now() < deadline) {
            trv::GetDispatcher().Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            timers->Advance(5);
        }
        return closeAsked;
    }

    static std::string Printed(const BatchSummary& summary)
    {
        char* buffer = nullptr;
        std::size_t size = 0;
        std::FILE* out = open_memstream(&buffer, &size);
        PrintBatchSummary(summary, out);
        std::fclose(out);
        std::string text(buffer, size);
        std::free(buffer);
        return text;
    }

    static std::vector<std::string> OrderTexts()
    {
        std::vector<std::string> texts;
        const COrders& orders = ModelContext().orders;
        for (int i = 0; i < orders.GetSize(); ++i) {
            const COrder& order = *orders[i];
            texts.push_back(order.Text(ORDER_CODE) + ";" + order.customer.location.name + ";" +
                            order.customer.location.city);
        }
        return texts;
    }

    // Plans the sample headless and reads it after the save, before the close.
    TSampleRun PlanSample(const std::function<void(const CTrevantorGen&, const TSampleRun&)>& check)
    {
        TSampleRun run;
        auto host = StartHost({"/BATCH", "/Distribuciones+Meseta", "/", "/",
                               "/G" + std::to_string(kGenerations), "/Sample+Plan.opt"});
        CTrevantorDoc* document = host->Document();
        if (document == nullptr)
            return run;
        timers->Advance(100);
        EXPECT_NE(document->Engine(), nullptr);
        EXPECT_TRUE(PumpUntilCloseAsked());
        if (document->Engine() == nullptr)
            return run;
        EXPECT_TRUE(CollectBatchSummary(*document, run.summary));
        run.printed = Printed(run.summary);
        const std::unique_ptr<TGen> copy =
            EvaluatedIncumbentCopy(*document->Engine(), "SamplePlanTest");
        const auto& incumbent = static_cast<const CTrevantorGen&>(*copy);
        run.sequence.assign(incumbent.GetItems(), incumbent.GetItems() + incumbent.GetLength());
        run.orders = OrderTexts();
        if (check)
            check(incumbent, run);
        document->OnCloseDocument();
        host.reset();
        Reset();
        return run;
    }

    // The run of PlanSample the tests check, installed in this test's folder (SharedSampleRun).
    TSampleRun SharedRun(const TSharedSampleRun*& shared);

    CManualTimerService* timers = nullptr;
    bool closeAsked = false;
};

// Lines sorted, and each field that is a lone blank made empty.
std::vector<std::string> NormalisedLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::string fields;
        std::istringstream cut(line);
        for (std::string field; std::getline(cut, field, ';');)
            fields += (field == " " ? std::string() : field) + ";";
        lines.push_back(fields);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A member a plan opened and saved again may write differently with the same content: the
// plan's import keeps an empty incompatibility group of an order line as a blank (".ord") and
// the customers' days off in its own order (".fstcmr"); a class without a pair table is given
// an all-zero one on opening, which the save writes ("_0.dyc": two header words, then zeros).
// Any other member must be the same bytes.
void ExpectSameContent(const std::string& name, const std::map<std::string, std::string>& opened,
                       const std::map<std::string, std::string>& saved)
{
    if (name == "Trevantor.ord" || name == "Trevantor.fstcmr") {
        EXPECT_EQ(NormalisedLines(saved.at(name)), NormalisedLines(opened.at(name))) << name;
        return;
    }
    if (name == "Trevantor_0.dyc" && !opened.contains(name)) {
        const std::string& table = saved.at(name);
        EXPECT_GT(table.size(), 8u);
        EXPECT_EQ(table.find_first_not_of('\0', 8), std::string::npos) << name;
        return;
    }
    ADD_FAILURE() << name << " differs between the opened plan and the plan saved again";
}

// The program-wide order a stop serves (a split piece's by its code); -1 when none.
int OrderOfStop(const TOrderScope& scope, const CStopPoint& stop)
{
    const COrders& orders = ModelContext().orders;
    if (stop.order < orders.GetSize())
        return stop.order;
    const COrder* piece = scope.Resolve(stop.order);
    int count = 0;
    return piece ? orders.FindOrderByCode(piece->Text(ORDER_CODE), count, 0, false) : -1;
}

// The rows of a workbook's first sheet as openpyxl reads them, one ';' line a row, header
// first; none when it cannot be read.
std::vector<std::string> SampleWorkbookRows(const std::string& workbook)
{
    const std::string listing = workbook + ".rows";
    const std::string command =
        "/usr/bin/python3 -c \"import sys, openpyxl\n"
        "for r in openpyxl.load_workbook(sys.argv[1]).worksheets[0].iter_rows(values_only=True):"
        " print(';'.join('' if v is None else str(v) for v in r))\" '" +
        workbook + "' > '" + listing + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::istringstream in(trv::test::ReadFileBytes(listing));
    std::filesystem::remove(listing);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);)
        rows.push_back(line);
    return rows;
}

// The save of the batch writes the customer results under the company's Outputs folder, each
// printed after the totals; each starts with its header, the workbook's in its first row.
void CheckResultFiles(const TSampleRun& run, const std::filesystem::path& company)
{
    const std::string header = "DATE;CREATION_ID;EMPRESA";
    const std::vector<std::string> files = {
        "CustomerDriverSummary.xlsx",   "CustomerDriverTripSummary.txt",
        "CustomerSchedulingResult.txt", "TanksSummary.txt",
        "ProductsInTanksSummary.txt",   "OutputFile.txt"};
    std::set<std::string> targets;
    for (const TReportTarget& output : run.summary.outputs)
        targets.insert(output.target);
    for (const std::string& name : files) {
        const std::string path = (company / "Outputs" / name).lexically_normal().string();
        SCOPED_TRACE(path);
        EXPECT_TRUE(targets.contains(path));
        EXPECT_THAT(run.printed,
                    ::testing::HasSubstr(trv::FormatC("%-19s %s (", "Result file:", path.c_str())));
        ASSERT_TRUE(std::filesystem::is_regular_file(path));
        const std::vector<std::string> sheet =
            name.ends_with(".xlsx") ? SampleWorkbookRows(path) : std::vector<std::string>{};
        const std::string first = name.ends_with(".xlsx")
                                      ? (sheet.empty() ? std::string() : sheet.front())
                                      : trv::test::ReadFileBytes(path);
        EXPECT_EQ(first.substr(0, header.size()), header);
    }
}

// The save writes a row per stop of the plan, header first: at least one per served order.
void CheckStopPoints(const BatchSummary& summary, const std::filesystem::path& company)
{
    const std::string path = (company / "Outputs" / "StopPoints.txt").string();
    ASSERT_TRUE(std::filesystem::is_regular_file(path));
    const std::string text = trv::test::ReadFileBytes(path);
    const std::string header = "DRIVER_CODE;TRUCK_PLATE;STOP_POINT_START;LOCATION_NAME";
    EXPECT_EQ(text.substr(0, header.size()), header);
    const auto rows = std::count(text.begin(), text.end(), '\n') - 1;
    EXPECT_GT(rows, summary.ordersServed) << text;
}

// Walks the best plan: each order in at most one trip, no compartment over its capacity, late
// stops counted in the late minutes, and every printed total the incumbent's own.
void CheckPlan(const CTrevantorGen& incumbent, const TSampleRun& run)
{
    const COrders& orders = ModelContext().orders;
    const TEstructurasOptimizacionTrevantor& workspace = incumbent.Workspace();
    std::vector<std::set<int>> vehiclesOfOrder(static_cast<std::size_t>(orders.GetSize()));
    int tripCount = 0;
    int vehicles = 0;
    int lateStops = 0;
    int tripsWithLorry = 0; // the decoding sets each stop's lorry: every trip is checked
    for (int row = 0; row < workspace.trips.GetPairCount(); ++row) {
        const CTruckTrips& trips = workspace.Trips(row);
        int tripsOfVehicle = 0;
        for (int t = 0; t < trips.GetTripCount(); ++t) {
            const CTrip& trip = *trips.GetTrip(t);
            const CLorry* lorry = nullptr;
            bool servesOrders = false;
            for (const CStopPoint& stop : trip.stops) {
                if (!IsOrderStopType(stop.type) || stop.escobaCopy || !stop.HasOrder())
                    continue;
                servesOrders = true;
                lorry = lorry ? lorry : stop.lorry;
                lateStops += (stop.validFlags & STOP_LATE) != 0 ? 1 : 0;
                const int order = OrderOfStop(workspace.trips.scope, stop);
                ASSERT_GE(order, 0) << "row " << row << " trip " << t;
                vehiclesOfOrder[static_cast<std::size_t>(order)].insert(row);
            }
            tripsOfVehicle += servesOrders ? 1 : 0;
            const CTrailer* trailer = lorry ? lorry->trailer : nullptr;
            if (trailer == nullptr)
                continue;
            tripsWithLorry += servesOrders ? 1 : 0;
            for (int k = 0; k < trip.productsInTanks.GetSize(); ++k) {
                const CProductsInTank* tank = trip.productsInTanks[k];
                if (tank == nullptr || tank->GetSize() == 0)
                    continue;
                ASSERT_LT(k, trailer->tanks.GetSize()) << "row " << row << " trip " << t;
                float held = 0;
                for (int q = 0; q < tank->quantities.GetSize(); ++q)
                    held += tank->quantities[q];
                EXPECT_LE(held, trailer->tanks[k]->overloadedCapacity + 0.5f)
                    << "row " << row << " trip " << t << " tank " << k;
            }
        }
        tripCount += tripsOfVehicle;
        vehicles += tripsOfVehicle > 0 ? 1 : 0;
    }
    EXPECT_EQ(tripsWithLorry, tripCount) << "trips whose compartments were checked";
    // A piece split off an order that did not fit goes in a later trip of the same vehicle.
    int served = 0;
    for (std::size_t order = 0; order < vehiclesOfOrder.size(); ++order) {
        EXPECT_LE(vehiclesOfOrder[order].size(), 1u)
            << orders[static_cast<int>(order)]->Text(ORDER_CODE);
        served += vehiclesOfOrder[order].empty() ? 0 : 1;
    }
    const TCostTotals& totals = workspace.costTotals;
    long long lateMinutes = 0;
    for (const TVehicleRun& run : workspace.vehicleRuns)
        lateMinutes += run.day.lateMinutes;
    if (lateStops > 0) {
        EXPECT_GT(lateMinutes, 0) << lateStops << " late stops";
    }

    const BatchSummary& summary = run.summary;
    EXPECT_EQ(summary.orders, orders.GetSize());
    EXPECT_EQ(summary.ordersServed, served);
    EXPECT_EQ(summary.ordersServed + summary.ordersNotServed, orders.GetSize());
    const auto expectLine = [&run](const char* label, const std::string& value) {
        EXPECT_THAT(run.printed,
                    ::testing::ContainsRegex(std::string("(^|\n)") + label + " +" + value + "\n"));
    };
    expectLine("Orders served:", trv::FormatC("%d of %d", served, orders.GetSize()));
    expectLine("Orders not served:", trv::FormatC("%d", orders.GetSize() - served));
    expectLine("Trips:", trv::FormatC("%d", tripCount));
    expectLine("Vehicles used:", trv::FormatC("%d", vehicles));
    expectLine("Total km:", trv::FormatC("%.1f", totals.Float(COST_KM)));
    expectLine("Working hours:", trv::FormatC("%.1f", totals.Int(COST_WORKING_MINUTES) / 60.0));
    expectLine("Plan value:",
               trv::FormatC("%.2f", WeighCostTotals(totals, UserParameters()).Value()));
    expectLine("Total cost:", trv::FormatC("%.2f", totals.Float(COST_MONEY)));
    expectLine("Late minutes:", trv::FormatC("%lld", lateMinutes));
    EXPECT_THAT(run.printed,
                ::testing::HasSubstr(trv::FormatC(", %d generations\n", kGenerations)));
}

// The fleet's bulk trailers by plate, each tank's identifier and capacity in the trailer's order,
// and the plates of those whose pair's trips serve orders.
struct TBulkTanks
{
    std::map<std::string, std::vector<std::pair<int, float>>> fleet;
    std::set<std::string> serving;
};

TBulkTanks BulkTanksOf(const CTrevantorGen& incumbent)
{
    TBulkTanks bulk;
    const CWorkspaceTrips& trips = incumbent.Workspace().trips;
    const CLorriesDrivers& pairs = Resources().pairs;
    for (int row = 0; row < pairs.GetSize(); ++row) {
        const CTrailer* trailer = pairs[row]->GetTrailer();
        if (!trailer || trailer->inBulk == 0)
            continue;
        auto& tanks = bulk.fleet[trailer->plate];
        tanks.clear();
        for (const CTank* tank : trailer->tanks)
            tanks.emplace_back(tank->identifier, tank->capacity);
        const CTruckTrips* plan = row < trips.GetPairCount() ? trips.GetPairPlan(row) : nullptr;
        for (int t = 0; plan && t < plan->GetTripCount(); ++t)
            for (const CStopPoint& stop : plan->GetTrip(t)->stops)
                if (IsOrderStopType(stop.type) && stop.HasOrder())
                    bulk.serving.insert(trailer->plate);
    }
    return bulk;
}

// The ';' fields of every line after the header.
std::vector<std::vector<std::string>> ResultFileRows(const std::filesystem::path& path)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(trv::test::ReadFileBytes(path));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream cut(line);
        for (std::string field; std::getline(cut, field, ';');)
            fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

// TANKS_SUMMARY lists every tank of every bulk trailer used, with its capacity; in
// PRODUCTS_IN_TANKS_SUMMARY one trip's product in one tank never adds up to more than the tank
// holds. Both are written by the generation's writing pass: without scheduling rows there is none.
void CheckTankFiles(const std::filesystem::path& company, const TBulkTanks& bulk)
{
    if (ResultFileRows(company / "Outputs" / "CustomerSchedulingResult.txt").empty())
        return;
    ASSERT_FALSE(bulk.serving.empty());
    std::set<std::string> listed;
    for (const auto& row : ResultFileRows(company / "Outputs" / "TanksSummary.txt")) {
        ASSERT_EQ(row.size(), 7u);
        ASSERT_TRUE(bulk.fleet.contains(row[3])) << row[3];
        const auto& tanks = bulk.fleet.at(row[3]);
        const std::size_t position = std::stoul(row[5]);
        ASSERT_LT(position, tanks.size()) << row[3];
        EXPECT_FLOAT_EQ(std::stof(row[4]), tanks[position].second) << row[3];
        listed.insert(row[3] + "#" + row[5]);
    }
    for (const std::string& plate : bulk.serving)
        for (std::size_t position = 0; position < bulk.fleet.at(plate).size(); ++position)
            EXPECT_TRUE(listed.contains(plate + "#" + std::to_string(position)))
                << plate << " tank " << position;

    std::map<std::string, float> carried;
    std::map<std::string, float> capacity;
    for (const auto& row : ResultFileRows(company / "Outputs" / "ProductsInTanksSummary.txt")) {
        ASSERT_EQ(row.size(), 9u);
        ASSERT_TRUE(bulk.fleet.contains(row[3])) << row[3];
        const int identifier = std::stoi(row[5]) - 1;
        const std::string key = row[3] + " trip " + row[4] + " tank " + row[5] + " " + row[7];
        carried[key] += std::stof(row[8]);
        for (const auto& [tankId, tankCapacity] : bulk.fleet.at(row[3]))
            if (tankId == identifier)
                capacity[key] = tankCapacity;
    }
    EXPECT_FALSE(carried.empty());
    for (const auto& [key, quantity] : carried) {
        ASSERT_TRUE(capacity.contains(key)) << key;
        EXPECT_LE(quantity, capacity.at(key) + 0.5f) << key;
    }
}

// The delivery and collection stops of the plan, and the pairs with a driver whose truck serves
// a stop.
struct TSampleStopCounts
{
    std::size_t orderStops = 0;
    std::size_t workingDrivers = 0;
};

TSampleStopCounts CountSampleStops(const CTrevantorGen& incumbent)
{
    TSampleStopCounts counts;
    const TEstructurasOptimizacionTrevantor& workspace = incumbent.Workspace();
    for (int row = 0; row < workspace.trips.GetPairCount(); ++row) {
        const CTruckTrips& trips = workspace.Trips(row);
        bool works = false;
        for (int t = 0; t < trips.GetTripCount(); ++t)
            for (const CStopPoint& stop : trips.GetTrip(t)->stops) {
                works = works || stop.type != STOP_DEPOT;
                counts.orderStops += (stop.type == STOP_DELIVERY || stop.type == STOP_COLLECTION) &&
                                             stop.HasOrder() && !stop.escobaCopy
                                         ? 1
                                         : 0;
            }
        counts.workingDrivers += works && Resources().pairs[row]->driver ? 1 : 0;
    }
    return counts;
}

// The in-process run the tests check, made once a process by the first test that asks: each run
// is most of a minute sanitized. It keeps the program folder as the run left it (the plan, the
// result files, the company's files the save updated), what the run's own steps and the checks of
// its best plan reported, and what the tests read of that plan.
struct TSharedSampleRun
{
    ~TSharedSampleRun()
    {
        std::error_code ignored;
        std::filesystem::remove_all(kept, ignored);
    }

    TSampleRun run;
    // The program folder it ran in, which the printed paths name.
    std::filesystem::path folder;
    // A copy of that folder but for its running instance's marker.
    std::filesystem::path kept;
    ::testing::TestPartResultArray runFailures;
    ::testing::TestPartResultArray planFailures;
    TBulkTanks bulkTanks;
    TSampleStopCounts counts;
};

// Reports in the running test the failures recorded while the shared run was made.
void ReportAgain(const ::testing::TestPartResultArray& failures)
{
    for (int i = 0; i < failures.size(); ++i) {
        const ::testing::TestPartResult& failure = failures.GetTestPartResult(i);
        if (failure.failed())
            ADD_FAILURE_AT(failure.file_name() ? failure.file_name() : "(unknown)",
                           failure.line_number())
                << failure.message();
    }
}

std::string Rebased(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Copies a program folder's files over another's, but for the running instance's marker.
void CopyProgramFolder(const std::filesystem::path& from, const std::filesystem::path& to)
{
    const auto options = std::filesystem::copy_options::recursive |
                         std::filesystem::copy_options::overwrite_existing;
    for (const auto& entry : std::filesystem::directory_iterator(from))
        if (entry.path().filename() != "runtime")
            std::filesystem::copy(entry.path(), to / entry.path().filename(), options);
}

// The shared run's program folder copied over this test's, the failures of its steps reported
// here, and the paths it printed made this folder's.
TSampleRun SamplePlanTest::SharedRun(const TSharedSampleRun*& shared)
{
    namespace fs = std::filesystem;
    static std::unique_ptr<TSharedSampleRun> made;
    if (!made) {
        auto run = std::make_unique<TSharedSampleRun>();
        run->folder = program.Path();
        {
            ::testing::ScopedFakeTestPartResultReporter recorder(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                &run->runFailures);
            TSharedSampleRun& facts = *run;
            run->run = PlanSample([&facts](const CTrevantorGen& incumbent, const TSampleRun& done) {
                {
                    ::testing::ScopedFakeTestPartResultReporter checks(
                        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                        &facts.planFailures);
                    CheckPlan(incumbent, done);
                }
                facts.bulkTanks = BulkTanksOf(incumbent);
                facts.counts = CountSampleStops(incumbent);
            });
        }
        run->kept = fs::temp_directory_path() / ("trv_sample_run_" + std::to_string(::getpid()));
        fs::remove_all(run->kept);
        fs::create_directories(run->kept);
        CopyProgramFolder(program.Path(), run->kept);
        made = std::move(run);
    } else {
        CopyProgramFolder(made->kept, program.Path());
    }
    ReportAgain(made->runFailures);
    shared = made.get();
    TSampleRun here = made->run;
    const std::string from = made->folder.string();
    const std::string to = program.Path().string();
    here.printed = Rebased(here.printed, from, to);
    here.summary.planPath = Rebased(here.summary.planPath, from, to);
    for (TReportTarget& output : here.summary.outputs)
        output.target = Rebased(output.target, from, to);
    return here;
}

TEST_F(SamplePlanTest, PlansTheSampleHeadlessSavesItAndPlansItAgainTheSame)
{
    const TSharedSampleRun* shared = nullptr;
    const TSampleRun first = SharedRun(shared);
    ReportAgain(shared->planFailures);
    const TBulkTanks& bulkTanks = shared->bulkTanks;
    ASSERT_FALSE(first.printed.empty());
    EXPECT_GT(first.summary.totalKm, 0);
    EXPECT_GT(first.summary.ordersServed, 0);
    EXPECT_EQ(first.summary.generations, kGenerations);
    const std::string plan = (program.Path() / "Sample Plan.opt").lexically_normal().string();
    EXPECT_EQ(first.summary.planPath, plan);
    CheckResultFiles(first, program.Path() / "Demo");
    CheckTankFiles(program.Path() / "Demo", bulkTanks);
    CheckStopPoints(first.summary, program.Path() / "Demo");

    // Reopened, the plan holds the same orders, accented names intact, and the best sequence;
    // saved under another name without a run, it keeps every member.
    const auto planMembers = trv::test::ReadPlanMembers(plan, program.File("members/plan"));
    // One catalogue per document, as the program has: a second document built in this process
    // would register the order lines a second time.
    ResetTrevantorVariables();
    {
        auto host = StartHost({"/BATCH", "/Distribuciones+Meseta"});
        ASSERT_NE(host->Document(), nullptr);
        ASSERT_TRUE(host->Document()->OnOpenDocument(plan));
        EXPECT_EQ(OrderTexts(), first.orders);
        EXPECT_THAT(OrderTexts(), ::testing::Contains(::testing::HasSubstr("Explotación Gredal")));
        EXPECT_EQ(host->Document()->GetLoadedSequence(), first.sequence);
        const std::string saved = program.File("Saved Again.opt");
        trv::RecordingUserPrompt prompt;
        prompt.fileAnswers = {saved};
        host->Document()->OnFileSaveAs();
        const auto savedMembers = trv::test::ReadPlanMembers(saved, program.File("members/saved"));
        for (const std::string& name : trv::test::DifferingPlanMembers(planMembers, savedMembers))
            ExpectSameContent(name, planMembers, savedMembers);
        host->Document()->OnCloseDocument();
    }
    Reset();

    // Opened by the program itself, which plans it again for the shortest time and saves it: the
    // run starts from the plan's sequence, so the saved plan has a whole sequence and its [Info].
    {
        std::string printed;
        ASSERT_EQ(
            RunProgram("-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM",
                       "/BATCH /Distribuciones+Meseta / / /0.01 /Opened+Again.opt '" + plan + "'",
                       printed),
            0)
            << printed;
        const auto again = trv::test::ReadPlanMembers(program.File("Opened Again.opt"),
                                                      program.File("members/again"));
        ASSERT_TRUE(again.contains("Trevantor.gen")) << printed;
        EXPECT_EQ(again.at("Trevantor.gen").size(), planMembers.at("Trevantor.gen").size());
        EXPECT_EQ(again.at("Trevantor.gen").size(), 8 + 2 * first.sequence.size());
        EXPECT_THAT(again.at("Trevantor.ini"), ::testing::HasSubstr("[Info]"));
    }
    Reset();

    // The same run again, as a batch runs, in a process of its own: the same totals, the
    // search's seconds aside.
    std::filesystem::remove(program.Path() / "Demo" / "Outputs" / "StopPoints.txt");
    std::string again;
    ASSERT_EQ(PlanSampleByProgram(kGenerations, "Again.opt", again), 0) << again;
    const auto totals = [](const std::string& printed) {
        const std::size_t start = printed.find("Orders served:");
        return start == std::string::npos
                   ? std::string()
                   : printed.substr(start, printed.find("\nSearch:") - start);
    };
    EXPECT_FALSE(totals(first.printed).empty());
    EXPECT_EQ(totals(again), totals(first.printed));
    EXPECT_THAT(again, ::testing::HasSubstr("Result file:"));
    CheckStopPoints(first.summary, program.Path() / "Demo");
}

// The program's batch save writes the saturation indices the company's saturation file defines:
// a record per centre, one per centre and slot, and rows whose recalculated figures keep to their
// rules. The files of the program's run that "sample.plan" kept, when there is one.
TEST_F(SamplePlanTest, TheProgramsBatchSaveWritesTheSaturationIndices)
{
    std::string printed;
    ASSERT_EQ(PlanSampleByProgram(kGenerations, "Saturation.opt", printed), 0) << printed;
    const std::filesystem::path outputs = program.Path() / "Demo" / "Outputs";
    const auto lines = [&outputs](const char* name) {
        std::vector<std::string> found;
        std::istringstream in(trv::test::ReadFileBytes((outputs / name).string()));
        for (std::string line; std::getline(in, line);)
            found.push_back(line);
        return found;
    };
    const auto fields = [](const std::string& line) {
        std::vector<std::string> cut;
        std::istringstream in(line);
        for (std::string field; std::getline(in, field, ';');)
            cut.push_back(field);
        return cut;
    };
    const std::vector<std::string> centres = lines("SaturationCentres.txt");
    const std::vector<std::string> slots = lines("SaturationSlots.txt");
    const std::vector<std::string> resources = lines("SaturationResources.txt");
    ASSERT_FALSE(centres.empty());
    EXPECT_EQ(centres[0].rfind("IS_FECHA;IS_HORA;IS_SCHEDULING_DATE;IS_TRANSPORTISTA;", 0), 0u);
    EXPECT_GT(centres.size(), 1u);
    EXPECT_EQ(slots.size() - 1, 3 * (centres.size() - 1));
    ASSERT_GT(resources.size(), 1u);
    for (std::size_t i = 1; i < resources.size(); ++i) {
        SCOPED_TRACE(resources[i]);
        const std::vector<std::string> row = fields(resources[i]);
        ASSERT_EQ(row.size(), 15u);
        EXPECT_EQ(row[3], "MESETA");
        EXPECT_EQ(row[12], row[9]) << "the recalculated occupation is the occupation";
        EXPECT_GE(std::stoi(row[11]), std::stoi(row[10])) << "recalculated availability";
        EXPECT_GE(std::stoi(row[10]), 0);
    }
}

// The customer results of the save hold one scheduling row per delivery or collection stop and
// per unplanned order (every sample order has a customer code), orders of several lines
// included, and the printed count of each is the rows its file holds.
TEST_F(SamplePlanTest, TheSavedResultsHoldARowPerStopAndUnplannedOrder)
{
    const TSharedSampleRun* shared = nullptr;
    const TSampleRun run = SharedRun(shared);
    const TSampleStopCounts& counts = shared->counts;
    ASSERT_GT(counts.orderStops, 0u);
    const std::filesystem::path outputs = program.Path() / "Demo" / "Outputs";
    const auto rowsOf = [&outputs](const char* name) {
        std::istringstream in(trv::test::ReadFileBytes((outputs / name).string()));
        std::size_t lines = 0;
        for (std::string line; std::getline(in, line);)
            ++lines;
        return lines == 0 ? 0 : lines - 1;
    };
    // Within these generations the sample serves every order; the rows of orders left out are
    // checked on plans of the reports' own tests.
    EXPECT_EQ(rowsOf("CustomerSchedulingResult.txt"),
              counts.orderStops + static_cast<std::size_t>(run.summary.ordersNotServed));
    EXPECT_EQ(rowsOf("OutputFile.txt"), rowsOf("CustomerSchedulingResult.txt"));
    // STOP_POINT_TYPE, the sixth column: 9, 10 or 11 for an order outside the trips.
    int unplanned = 0;
    for (const auto& row : ResultFileRows(outputs / "CustomerSchedulingResult.txt"))
        unplanned += row.size() > 5 && (row[5] == "9" || row[5] == "10" || row[5] == "11") ? 1 : 0;
    EXPECT_EQ(unplanned, run.summary.ordersNotServed);
    for (const char* name : {"CustomerSchedulingResult.txt", "OutputFile.txt"}) {
        const std::string path = (outputs / name).lexically_normal().string();
        const auto printed =
            std::find_if(run.summary.outputs.begin(), run.summary.outputs.end(),
                         [&path](const TReportTarget& output) { return output.target == path; });
        ASSERT_NE(printed, run.summary.outputs.end()) << path;
        EXPECT_EQ(static_cast<std::size_t>(printed->rows), rowsOf(name)) << path;
    }
}

// The driver summary of the save is a workbook: openpyxl reads its header and one row per pair
// with a driver whose truck serves a stop.
TEST_F(SamplePlanTest, TheSavedDriverSummaryWorkbookHoldsARowPerWorkingDriver)
{
    const TSharedSampleRun* shared = nullptr;
    SharedRun(shared);
    const TSampleStopCounts& counts = shared->counts;
    ASSERT_GT(counts.workingDrivers, 0u);
    const std::vector<std::string> sheet = SampleWorkbookRows(
        (program.Path() / "Demo" / "Outputs" / "CustomerDriverSummary.xlsx").string());
    ASSERT_FALSE(sheet.empty());
    EXPECT_EQ(sheet.front(), "DATE;CREATION_ID;EMPRESA;DRIVER_ID;VEHICLE_ID;START_TIME;END_TIME");
    EXPECT_EQ(sheet.size(), counts.workingDrivers + 1) << "the header and a row per driver";
}

// Run alone by CTest's setup test "sample.plan" (--gtest_also_run_disabled_tests): the program's
// plan of the sample, kept for the tests that plan it the same way.
TEST_F(SamplePlanTest, DISABLED_KeepsTheProgramsPlanForTheOtherTests)
{
    KeepSamplePlan(kGenerations);
}

} // namespace
