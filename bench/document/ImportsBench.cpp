// The document's orders import of 20,000 orders in the plan's own format, without an engine,
// next to the orders list's own import of the same file: what the document adds (before-load
// applications, warehouses, the bookkeeping of a run) should stay within a fifth of the read.

#include "../support/BenchPasses.h"
#include "KLV/Fetch.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/OrdersImport.h"
#include "model/Resources.h"
#include "params/FetchFieldRecord.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A tenth in the test build's single pass.
constexpr int kOrders = trv::bench::SinglePassSize(20000, 2000);

// A program folder with the program's definitions, one document and a ".ord" of kOrders orders
// of one line each over 500 customers.
struct ImportBench
{
    ImportBench()
    {
        static int argc = 1;
        static char name[] = "bench_document";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            application = std::make_unique<QCoreApplication>(argc, argv);
        root = fs::temp_directory_path() / ("trvimportbench" + std::to_string(::getpid()));
        fs::create_directories(root);
        for (const char* file : {"Data.ini", "TablaPen.txt", "Params.ini"})
            fs::copy_file(std::string(TRV_BENCH_PROGRAM_DIR) + "/" + file, root / file);
        ::setenv("TREVANTOR_HOME", root.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "share").c_str(), 1);
        PntTableFilePath = root.string() + "/TablaPen.txt";
        CFetch::ResetDefinitionFiles();
        document = std::make_unique<CTrevantorDoc>();
        document->OnNewDocument();
        ord = (root / "plan.ord").string();
        std::ofstream out(ord);
        for (int order = 0; order < kOrders; ++order) {
            const int customer = order % 500;
            out << "O" << order << ";0;0;C" << customer << ";Customer " << customer
                << ";Madrid;28001;Calle " << customer << ";" << -3.7 + customer * 0.001 << ";"
                << 40.4 + customer * 0.001 << ";00:15;W1;P" << order % 5 << ";Product " << order % 5
                << ";" << 100 + order % 37 << ";" << 1 + order % 5
                << ";0;0;;;;1;01/02/2026;03/02/2026;;0;;;;-1;N;;\n";
        }
    }
    ~ImportBench()
    {
        document.reset();
        std::error_code error;
        fs::remove_all(root, error);
    }

    std::unique_ptr<QCoreApplication> application;
    fs::path root;
    std::unique_ptr<CTrevantorDoc> document;
    std::string ord;
};

ImportBench& Bench()
{
    static ImportBench bench;
    return bench;
}

const trv::OleDate kDate(2026, 2, 2);

void CheckCount(benchmark::State& state)
{
    if (ModelContext().orders.GetSize() != kOrders)
        state.SkipWithError("import failed");
}

void DocumentImportOnce(ImportBench& bench)
{
    CSmartStringArray errors;
    int ran = 0;
    bench.document->OrdersGeneralImport(1, bench.ord, kDate, errors, true, &ran, false, nullptr,
                                        false, "");
}

void ListImportOnce(ImportBench& bench)
{
    CSmartStringArray errors;
    CFetchRecordSource definitions;
    TOrdersImport request;
    request.file = bench.ord;
    request.planningDate = kDate;
    request.messages = &errors;
    ModelContext().orders.GeneralImport(definitions, request);
}

// One round before timing: the first touch of memory is the machine's cost, not the import's.
template <void (*Import)(ImportBench&)> void TimeImport(benchmark::State& state)
{
    ImportBench& bench = Bench();
    Import(bench);
    for (auto _ : state) {
        Import(bench);
        CheckCount(state);
    }
}

void DocumentOrdersImport(benchmark::State& state)
{
    TimeImport<DocumentImportOnce>(state);
}
BENCHMARK(DocumentOrdersImport)->Unit(benchmark::kMillisecond);

void ListOrdersImport(benchmark::State& state)
{
    TimeImport<ListImportOnce>(state);
}
BENCHMARK(ListOrdersImport)->Unit(benchmark::kMillisecond);

} // namespace
