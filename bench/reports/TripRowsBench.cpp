// A generation of 200 pairs with 10 trips of 10 deliveries each into ';' text files: 20,000
// scheduling rows, 20,000 order-file rows and 200 driver summaries, written from a plan read
// beforehand. The counter "generation_ms" is the whole generation's time; of it, only the
// preparation of the orders' values holds the step lock.

#include "../support/BenchPasses.h"
#include "BenchProgramFolder.h"
#include "RunFixture.h"
#include "document/IncumbentTrips.h"
#include "document/PlanDecoding.h"
#include "document/PlanSnapshot.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "model/TruckTrips.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/TrevantorGen.h"
#include "params/Parameters.h"
#include "platform/Profile.h"
#include "reports/Reports.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A tenth of the pairs in the test build's single pass.
constexpr int kPairs = trv::bench::SinglePassSize(200, 20);
constexpr int kTripsPerPair = 10;
constexpr int kStopsPerTrip = 10;

std::string BenchDefinition(const std::string& folder, const std::string& name,
                            const std::vector<std::string>& columns)
{
    std::string header;
    std::string fields;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        header += (k ? ";" : "") + columns[k];
        fields += columns[k] + "=" + std::to_string(k + 1) + "\n";
    }
    return "[" + name + "_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\nHEADERSIZE=1\nBUILD_HEADER=" + header +
           "\nFILENAME=" + folder + "/" + name + ".txt\n[" + name + "]\n" + fields;
}

// The pairs' trips generated straight into a gene's workspace: every trip of a pair delivers its
// kStopsPerTrip orders between two depot stops.
struct ReportBenchPlan
{
    ReportBenchPlan()
    {
        const std::string out = (folder.root / "out").string();
        std::filesystem::create_directories(out);
        std::ofstream(folder.root / "Data.ini")
            << "[BOOL]\nDEFAULT=1,0\n[TIME]\nDEFAULT=HH:MM\n[DATE]\nDEFAULT=DD/MM/YYYY\n"
               "[DEFAULT]\nDECIMAL_SEP=.\n"
            << BenchDefinition(out, "SCHEDULING_RESULT",
                               {"DATE", "ORDER_CODE", "CUSTOMER_CODE", "TRIP_NUMBER",
                                "SUBTRIP_NUMBER", "ARRIVAL_TIME_TO_CUSTOMER", "KM_TO_CUSTOMER",
                                "DRIVER_ID", "STOP_POINT_TYPE"})
            << BenchDefinition(out, "DRIVER_SUMMARY", {"DATE", "DRIVER_ID", "TOTAL_KM"})
            << BenchDefinition(out, "OUTPUTFILE", {"ORDER_CODE", "DRIVER_CODE", "TRIP"});
        CFetch::ResetDefinitionFiles();
        trv::ClearProfileCache();
        plan.Clear();
        for (int row = 0; row < kPairs; ++row)
            plan.AddPair();
        // Each trip of a pair visits the pair's orders again: 20,000 stops over 2,000 orders.
        for (int i = 0; i < kPairs * kStopsPerTrip; ++i)
            plan.AddOrder(static_cast<double>(i % 37), static_cast<double>(i % 41), i % kPairs);
        plan.PlaceOnMap();
        plan.Finish();
        UserParameters().OutputFileToImport = 1;
        gene = std::make_unique<CTrevantorGen>();
        gene->CalculateAssigned({});
        auto& trips = const_cast<CWorkspaceTrips&>(GeneTripsOf(*gene));
        for (int row = 0; row < kPairs; ++row)
            FillPair(*trips.GetPairPlan(row), row);
    }

    static void FillPair(CTruckTrips& pairPlan, int row)
    {
        pairPlan.ClearTrips();
        const TLocationData& depot = Resources().pairs[row]->lorry->truck->base;
        int minute = 300;
        for (int t = 0; t < kTripsPerPair; ++t) {
            int order = row;
            CTrip& trip = pairPlan.AddTrip();
            const auto stop = [&](int type, int reference, const TLocationData& place) {
                CStopPoint& added = trip.AddStop();
                added.type = type;
                added.order = reference;
                added.place = &place;
                added.start = minute;
                added.end = minute + 5;
                added.km = 7.5f;
                minute += 6;
            };
            stop(STOP_DEPOT, -1, depot);
            for (int s = 0; s < kStopsPerTrip; ++s, order += kPairs)
                stop(STOP_DELIVERY, order, ModelContext().orders[order]->customer.location);
            stop(STOP_DEPOT, -1, depot);
        }
    }

    BenchProgramFolder folder{"bench_reports"};
    CRunFixture plan;
    std::unique_ptr<CTrevantorGen> gene;
};

void BM_GenerateStopRows(benchmark::State& state)
{
    ReportBenchPlan bench;
    CTrevantorDoc document;
    // Read once, as the document publishes a plan; the gene outlives it.
    const TPlanSnapshotPtr plan =
        BuildPlanSnapshot(std::shared_ptr<TGen>(bench.gene.get(), [](TGen*) {}), 1);
    double heldMs = 0;
    int rows = 0;
    for (auto _ : state) {
        TReportRequest request;
        request.date = trv::OleDate(2025, 3, 12);
        request.plan = plan.get();
        const auto start = std::chrono::steady_clock::now();
        CReports reports(document);
        benchmark::DoNotOptimize(reports.Generate(0x08, request));
        heldMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        for (const TReportTarget& output : reports.Written())
            if (output.name == "SCHEDULING_RESULT")
                rows = output.rows;
    }
    state.counters["stop_rows"] = rows;
    state.counters["generation_ms"] = heldMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GenerateStopRows)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(trv::bench::FixedIterations(3));

} // namespace
