// A refill of the info panel for a large plan: 300 pairs of 30 columns and 5,000 stops. The
// snapshot is what is built under the readers' lock; the refill adds writing it over the rows of
// the two list controls, sorted by a numeric column. The orders list shows the worst case: one
// pair holding all 5,000 stops. The plan benchmarks read the same sizes from a workspace's trips
// through the catalogue's columns, as the panel does.

#include "../support/BenchApplication.h"
#include "OptimiserFixture.h"
#include "controls/GeneralListCtrl.h"
#include "document/PlanDecoding.h"
#include "document/PlanSnapshot.h"
#include "model/FleetNavigation.h"
#include "model/Trip.h"
#include "model/VariableBuilders.h"
#include "params/ParameterFiles.h"
#include "params/StateColors.h"
#include "params/TrevantorVariables.h"
#include "platform/Profile.h"
#include "views/InfoLists.h"
#include "views/InfoPlanRead.h"
#include "views/InfoRows.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kPairs = 300;
constexpr int kColumns = 30;
constexpr int kStops = 5000;

info_rows::TTrucksInput Pairs(int refill)
{
    info_rows::TTrucksInput input;
    input.columnCount = kColumns;
    input.groupingColumn = 1;
    input.texts.groupingKey = "Depot";
    input.options.globalStatistics = "SI";
    for (int pair = 0; pair < kPairs; ++pair) {
        info_rows::TInfoPair p;
        for (int column = 0; column < kColumns; ++column) {
            const float value = static_cast<float>((pair * 31 + column * 7 + refill) % 997);
            p.texts.push_back(column == 1 ? "Depot " + std::to_string(pair % 6)
                                          : std::to_string(value));
            p.values.push_back(value);
            p.numeric.push_back(column >= 2);
        }
        p.tripCount = 2;
        p.firstTripStops = 5;
        p.holdsUnprefixedOrder = true;
        input.pairs.push_back(std::move(p));
    }
    return input;
}

// The trips of the selected pair: the plan's 5,000 stops in trips of 20.
info_rows::TOrdersInput Trips()
{
    info_rows::TOrdersInput input;
    input.pairCount = kPairs;
    input.orderStopOnly.assign(kColumns, 0);
    input.orderStopOnly[3] = 1;
    for (int stop = 0; stop < kStops; ++stop) {
        if (stop % 20 == 0)
            input.trips.emplace_back();
        info_rows::TInfoStop s;
        s.kind = stop % 20 == 0 ? 1 : (stop % 2 ? 5 : 4);
        s.order = stop / 2;
        for (int column = 0; column < kColumns; ++column)
            s.texts.push_back("cell " + std::to_string(column));
        s.tooltip = "stop";
        input.trips.back().stops.push_back(std::move(s));
    }
    return input;
}

// The two lists as the panel has them, the trucks list sorted by a numeric column.
void SetUpLists(CGeneralListCtrl& trucks, CGeneralListCtrl& orders)
{
    for (CGeneralListCtrl* list : {&trucks, &orders}) {
        for (int column = 0; column < kColumns; ++column)
            list->AddColumn(false, 70, 0, 0, "C" + std::to_string(column));
        list->EnableGroupView(true);
        list->resize(800, 600);
    }
    trucks.EnableSorting(true);
    trucks.SetTypedSort(true);
    trucks.SetSortState(5, -1);
}

void BM_InfoSnapshot(benchmark::State& state)
{
    const info_rows::TTrucksInput pairs = Pairs(0);
    const info_rows::TOrdersInput trips = Trips();
    for (auto _ : state) {
        benchmark::DoNotOptimize(info_rows::BuildTrucksRows(pairs));
        benchmark::DoNotOptimize(info_rows::BuildTripRows(trips));
    }
}
BENCHMARK(BM_InfoSnapshot)->Unit(benchmark::kMillisecond);

void BM_InfoRefill(benchmark::State& state)
{
    trv::bench::EnsureApplication();
    CGeneralListCtrl trucks;
    CGeneralListCtrl orders;
    SetUpLists(trucks, orders);
    const info_rows::TOrdersInput trips = Trips();
    // Every 5 s refill finds the lists already holding the plan's rows.
    ApplyInfoRows(trucks, info_rows::BuildTrucksRows(Pairs(0)));
    ApplyInfoRows(orders, info_rows::BuildTripRows(trips).snapshot);
    int refill = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const info_rows::TTrucksInput pairs = Pairs(++refill);
        state.ResumeTiming();
        ApplyInfoRows(trucks, info_rows::BuildTrucksRows(pairs));
        ApplyInfoRows(orders, info_rows::BuildTripRows(trips).snapshot);
    }
}
BENCHMARK(BM_InfoRefill)->Unit(benchmark::kMillisecond);

// ---- Read from a plan through the catalogue --------------------------------------------------

// The first 30 columns of the dialog's built-in layout that the list can show, all shown.
std::string ShownLayout(int dialog)
{
    CTrevantorVariables& catalogue = TrevantorVariables();
    int count = 0;
    catalogue.LoadDialogColumns(dialog, count, true);
    const TTrevantorVariablesShowed& set = *catalogue.GetDialogColumns(dialog);
    std::string kept;
    std::string shown;
    std::string sizes;
    int columns = 0;
    for (int column = 0; column < set.GetColumnCount() && columns < kColumns; ++column) {
        if (catalogue.GetShownColumnVariable(dialog, column) == nullptr)
            continue;
        kept += (columns ? "," : "") + set.GetVariable(column)->GetKeyName();
        shown += columns ? ",T" : "T";
        sizes += columns ? ",70" : "70";
        ++columns;
    }
    const std::string key = std::to_string(dialog);
    return key + "=" + kept + "\n" + key + "_BOOLS=" + shown + "\n" + key + "_WIDTHS=" + sizes +
           "\n" + key + "_DEFAULT=NO\n";
}

// 300 pairs, each with two trips of five stops, but the first, which holds 5,000 stops in trips
// of 20; 30 shown columns in both lists.
class CCataloguePlan
{
  public:
    CCataloguePlan()
        : m_columnsFile(std::filesystem::temp_directory_path() /
                        ("trv-info-bench-" + std::to_string(getpid()) + ".ini"))
    {
        for (int row = 0; row < kPairs; ++row)
            fixture.AddPair();
        for (int order = 0; order < kStops / 2; ++order)
            fixture.AddOrder(order % 100, order / 100, -1);
        for (int row = 0; row < kPairs; ++row) {
            trips.AddPairPlan();
            trips.GetPairPlan(row)->ClearTrips();
        }
        for (int stop = 0; stop < kStops; ++stop)
            AddStop(0, stop % 20 == 0, stop / 2);
        for (int row = 1; row < kPairs; ++row)
            for (int stop = 0; stop < 10; ++stop)
                AddStop(row, stop % 5 == 0, (row * 10 + stop) % (kStops / 2));

        ResetTrevantorVariables();
        InstallVariableBuilders(TrevantorVariables());
        TrevantorVariables().Init();
        std::ofstream(m_columnsFile)
            << "[Customizable dialogs]\n"
            << ShownLayout(info_plan::kTrucksDialog) << ShownLayout(info_plan::kOrdersDialog);
        ColumnsFilePath = m_columnsFile.string();
        trv::ClearProfileCache();
        ResetTrevantorVariables();
        InstallVariableBuilders(TrevantorVariables());
        TrevantorVariables().Init();
        TrevantorVariables().SetEntityNavigation(&m_navigation);
        for (int dialog : {info_plan::kTrucksDialog, info_plan::kOrdersDialog}) {
            int count = 0;
            TrevantorVariables().LoadDialogColumns(dialog, count, false);
        }
        trucksColumns = info_plan::ReadColumns(info_plan::kTrucksDialog);
        ordersColumns = info_plan::ReadColumns(info_plan::kOrdersDialog);
        ReadPlanSnapshot(trips, false, snapshot);
        // The bench owns the trips.
        KeepDecodedTrips(snapshot, std::shared_ptr<const CWorkspaceTrips>(
                                       &trips, [](const CWorkspaceTrips*) {}));
    }
    ~CCataloguePlan()
    {
        ResetTrevantorVariables();
        ColumnsFilePath.clear();
        std::filesystem::remove(m_columnsFile);
    }

    // What the panel reads of the published plan, over what it read the last time.
    void Read(info_rows::TTrucksInput& pairs, info_rows::TOrdersInput& stops)
    {
        info_plan::TrucksSettings(trucksColumns, pairs);
        info_plan::ReadPairs(snapshot, colors, pairs);
        info_plan::ReadTrips(snapshot, 0, ordersColumns, colors, stops);
    }

    COptimiserFixture fixture;
    CWorkspaceTrips trips;
    // Published once the trips are made; no order outside the plan.
    TPlanSnapshot snapshot;
    TLocationData depot;
    TStateColors colors;
    std::vector<info_plan::TInfoColumn> trucksColumns;
    std::vector<info_plan::TInfoColumn> ordersColumns;

  private:
    void AddStop(int row, bool depotStop, int order)
    {
        CTruckTrips& plan = *trips.GetPairPlan(row);
        CTrip& trip = depotStop ? plan.AddTrip() : *plan.GetLastTrip();
        CStopPoint& stop = trip.AddStop();
        stop.type = depotStop ? STOP_DEPOT : (order % 2 ? STOP_COLLECTION : STOP_DELIVERY);
        stop.order = depotStop ? -1 : order;
        stop.place = depotStop ? &depot : &OrderAt(order).customer.location;
        stop.km = 1.5f;
    }

    std::filesystem::path m_columnsFile;
    CModelNavigation m_navigation;
};

void BM_InfoPlanRead(benchmark::State& state)
{
    CCataloguePlan plan;
    info_rows::TTrucksInput pairs;
    info_rows::TOrdersInput stops;
    for (auto _ : state) {
        plan.Read(pairs, stops);
        benchmark::DoNotOptimize(pairs);
        benchmark::DoNotOptimize(stops);
    }
    state.counters["pairs"] = static_cast<double>(pairs.pairs.size());
    state.counters["columns"] = static_cast<double>(plan.trucksColumns.size());
}
BENCHMARK(BM_InfoPlanRead)->Unit(benchmark::kMillisecond);

void BM_InfoPlanRefill(benchmark::State& state)
{
    trv::bench::EnsureApplication();
    CCataloguePlan plan;
    CGeneralListCtrl trucks;
    CGeneralListCtrl orders;
    SetUpLists(trucks, orders);
    info_rows::TTrucksInput pairs;
    info_rows::TOrdersInput stops;
    info_rows::TOrdersRows stopRows;
    plan.Read(pairs, stops);
    ApplyInfoRows(trucks, info_rows::BuildTrucksRows(pairs));
    info_rows::BuildTripRows(stops, stopRows);
    ApplyInfoRows(orders, stopRows.snapshot);
    for (auto _ : state) {
        plan.Read(pairs, stops);
        ApplyInfoRows(trucks, info_rows::BuildTrucksRows(pairs));
        info_rows::BuildTripRows(stops, stopRows);
        ApplyInfoRows(orders, stopRows.snapshot);
    }
    state.counters["stops"] = static_cast<double>(orders.GetItemCount());
    state.counters["columns"] = static_cast<double>(plan.ordersColumns.size());
}
BENCHMARK(BM_InfoPlanRefill)->Unit(benchmark::kMillisecond);

} // namespace
