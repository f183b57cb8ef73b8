// Importing resources from a ';' file through the truck, trailer, driver and pair key sets,
// one of each per record, next to a loop that reads the same fields with the definition's
// typed readers. The catalogue should stay within 1.5 times the loop, and its time per record
// flat from 10,000 to 100,000 records.

#include "BenchProgramFolder.h"
#include "KLV/Fetch.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "params/FetchFieldRecord.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

constexpr const char* kDefinitions = R"([BOOL]
DEFAULT=1,0
[TIME]
DEFAULT=HH:MM
[DATE]
DEFAULT=DD/MM/YYYY
[DEFAULT]
DECIMAL_SEP=.
[RESOURCES_FORMAT]
TYPE=ASCII
SEPARATOR=;
[RESOURCES]
TRUCK_PLATE=1
TRUCK_BASE_CODE=2
TRUCK_BASE_LONGITUDE=3
TRUCK_BASE_LATITUDE=4
TRUCK_KM_COST=5
TRAILER_PLATE=6
TRAILER_CAPACITY=7
DRIVER_CODE=8
DRIVER_NAME=9
DRIVER_START=10
DRIVER_END=11
TRANSPORT_CARD_TYPE=12
COST_FOR_RESOURCE_USED=13
)";

// A scratch program folder with the definitions above and a resources file of `count` records.
class FleetFolder : public BenchProgramFolder
{
  public:
    explicit FleetFolder(int count)
        : BenchProgramFolder((ResetUserParameters(), "trv_fleet_keys_bench_"), kDefinitions)
    {
        std::ofstream file(File("resources.txt"));
        for (int i = 0; i < count; ++i)
            file << "T" << i << ";B" << i % 7 << ";-3.7;40.4;1." << i % 10 << ";R" << i << ";"
                 << 20000 + (i % 7) * 1000 << ";D" << i << ";Driver " << i << ";08:00;18:00;"
                 << i % 3 << ";" << i % 50 << ".5\n";
    }
};

// The entities one record fills.
struct TResource
{
    CTruck truck;
    CTrailer trailer;
    CDriver driver;
    CLorryDriver pair{nullptr, &driver};
};

void BM_ImportResourcesThroughKeySets(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    FleetFolder folder(count);
    CFetchRecordSource source(folder.File("Data.ini"), folder.File("resources.txt"));
    CTrevantorVariables& catalogue = TrevantorVariables();
    ReadEveryRecord(
        state, count, [&] { return source.Open("RESOURCES", {}); },
        [&](CFieldRecord& input) {
            TResource r;
            return catalogue.ReadEntity(ENTITY_TRUCK, r.truck, input, 0, nullptr) &&
                   catalogue.ReadEntity(ENTITY_TRAILER, r.trailer, input, 0, nullptr) &&
                   catalogue.ReadEntity(ENTITY_DRIVER, r.driver, input, 0, nullptr) &&
                   catalogue.ReadEntity(ENTITY_RESOURCE, r.pair, input, 0, nullptr) &&
                   r.driver.workingWindow.end == 1080;
        });
}

// The same fields read by hand into entities of the same shape.
void BM_ReadResourceFieldsDirectly(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    FleetFolder folder(count);
    ReadEveryRecord(
        state, count, [&] { return folder.OpenDirect("RESOURCES", "resources.txt"); },
        [](CFetch& fetch) {
            TResource r;
            r.truck.plate = fetch.GetFieldString("TRUCK_PLATE");
            r.truck.base.code = fetch.GetFieldString("TRUCK_BASE_CODE");
            r.truck.base.coordinates.longitude = fetch.GetFieldDouble("TRUCK_BASE_LONGITUDE");
            r.truck.base.coordinates.latitude = fetch.GetFieldDouble("TRUCK_BASE_LATITUDE");
            r.truck.kmCost = fetch.GetFieldFloat("TRUCK_KM_COST");
            r.trailer.plate = fetch.GetFieldString("TRAILER_PLATE");
            r.trailer.capacity[0] = fetch.GetFieldFloat("TRAILER_CAPACITY");
            r.driver.code = fetch.GetFieldString("DRIVER_CODE");
            r.driver.name = fetch.GetFieldString("DRIVER_NAME");
            r.driver.workingWindow.start = fetch.GetFieldTime("DRIVER_START");
            r.driver.workingWindow.end = fetch.GetFieldTime("DRIVER_END");
            r.pair.transportCardType = fetch.GetFieldInt("TRANSPORT_CARD_TYPE");
            r.pair.costForResourceUsed = fetch.GetFieldFloat("COST_FOR_RESOURCE_USED");
            return r.driver.workingWindow.end == 1080;
        });
}

BENCHMARK(BM_ImportResourcesThroughKeySets)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadResourceFieldsDirectly)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
