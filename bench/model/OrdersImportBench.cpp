#include "BenchProgramFolder.h"
#include "model/ModelContext.h"
#include "model/OrdersImport.h"
#include "model/OrdersNavigation.h"
#include "model/Resources.h"
#include "params/FetchFieldRecord.h"
#include "params/Parameters.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

constexpr int kLinesPerOrder = 5;

// A plan's ".ord" of `records` line records, five lines per order over 500 customers.
std::string WriteOrders(const BenchProgramFolder& folder, int records)
{
    const std::string path = folder.File("plan" + std::to_string(records) + ".ord");
    std::ofstream ord(path);
    for (int i = 0; i < records; ++i) {
        const int order = i / kLinesPerOrder;
        const int customer = order % 500;
        ord << "O" << order << ";0;0;C" << customer << ";Customer " << customer
            << ";Madrid;28001;Calle " << customer << ";" << -3.7 + customer * 0.001 << ";"
            << 40.4 + customer * 0.001 << ";00:15;W1;P" << i % kLinesPerOrder << ";Product "
            << i % kLinesPerOrder << ";" << 100 + i % 37 << ";" << 1 + i % 5
            << ";0;0;;;;1;01/02/2026;03/02/2026;;0;;;;-1;N;;\n";
    }
    return path;
}

bool ImportOnce(CFetchRecordSource& definitions, const std::string& ord)
{
    TOrdersImport request;
    request.file = ord;
    request.planningDate = trv::OleDate(2026, 2, 2);
    CSmartStringArray messages;
    request.messages = &messages;
    return ModelContext().orders.GeneralImport(definitions, request) != 0;
}

// A replacing import of the plan's orders file; the companions are absent.
void ImportOrders(benchmark::State& state)
{
    ResetUserParameters();
    BenchProgramFolder folder("trv_orders_import_bench_");
    COrdersNavigation navigation;
    TrevantorVariables().SetEntityNavigation(&navigation);
    const int records = static_cast<int>(state.range(0));
    const std::string ord = WriteOrders(folder, records);
    CFetchRecordSource definitions;
    // One round before timing: the first touch of memory the process never had is the
    // machine's cost, not the import's, and would fall on the large case's single round only.
    ImportOnce(definitions, ord);
    for (auto _ : state) {
        if (!ImportOnce(definitions, ord) ||
            ModelContext().orders.GetSize() != records / kLinesPerOrder)
            state.SkipWithError("import failed");
    }
    state.counters["records"] = records;
    state.counters["per_record"] = benchmark::Counter(
        records, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetComplexityN(state.range(0));
    TrevantorVariables().SetEntityNavigation(nullptr);
    ResetResources();
}
BENCHMARK(ImportOrders)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
