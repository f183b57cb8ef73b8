#include "model/DateTable.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Each customer's days off taken from the company's table, as the orders' derivation takes them:
// a window for one customer in 40 (the sample company's share), walked window by window (0) or
// looked up by code within a pass (1).
void CopyCustomersDaysOff(benchmark::State& state)
{
    const auto customers = static_cast<int>(state.range(0));
    const bool lookup = state.range(1) != 0;
    const trv::OleDate day(2027, 3, 1, 0, 0, 0);
    CDateTable company;
    for (int customer = 0; customer < customers; customer += 40)
        company.AddNewWindow(day, day, "Closed", "CUSTOMER-" + std::to_string(customer), 0);
    std::vector<std::string> codes;
    for (int customer = 0; customer < customers; ++customer)
        codes.push_back("CUSTOMER-" + std::to_string(customer));
    for (auto _ : state) {
        int copied = 0;
        const auto copyAll = [&] {
            for (const std::string& code : codes) {
                CDateTable own;
                company.CopyMatchingWindows(own, code, "Madrid", "28001", day);
                copied += own.GetSize();
            }
        };
        if (lookup) {
            const CDaysOffLookupPass pass(company);
            copyAll();
        } else {
            copyAll();
        }
        benchmark::DoNotOptimize(copied);
    }
}

} // namespace

BENCHMARK(CopyCustomersDaysOff)
    ->ArgNames({"customers", "lookup"})
    ->ArgsProduct({{2000, 20000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
