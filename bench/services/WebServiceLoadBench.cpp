// The web service under load: 50 raw-socket clients on the loopback, each sending one health check
// or orders grid request after the other for a minute, answered by the planner's operations
// through the main thread as in the program. Requests per second, errors, p50/p99 latency and the
// process's resident memory before and after.

#include "../support/BenchPasses.h"
#include "WebServicePeer.h"
#include "platform/Dispatcher.h"
#include "services/PlanWebServiceOperations.h"
#include "services/WebServiceServer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

struct TLoadResults
{
    std::mutex lock;
    std::vector<double> milliseconds;
    long errors = 0;
};

// One client: request after request until `until`, each on a connection of its own.
void RunClient(int port, int index, Clock::time_point until, TLoadResults& results)
{
    const std::string requests[] = {
        trv::test::CheckAliveRequest(),
        trv::test::SoapPost(trv::test::Envelope("<WSTrevantorGetOrdersGrid/>")),
    };
    std::vector<double> own;
    long errors = 0;
    for (int sent = index; Clock::now() < until; ++sent) {
        const auto start = Clock::now();
        const std::string answer = trv::test::RawExchange(port, requests[sent % 2], 20);
        own.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (answer.find("HTTP/1.1 200") != 0)
            ++errors;
    }
    const std::lock_guard guard(results.lock);
    results.milliseconds.insert(results.milliseconds.end(), own.begin(), own.end());
    results.errors += errors;
}

double Percentile(std::vector<double>& values, double share)
{
    if (values.empty())
        return 0;
    const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at),
                     values.end());
    return values[at];
}

void BM_WebServiceFiftyClients(benchmark::State& state)
{
    const int clients = static_cast<int>(state.range(0));
    const auto length = std::chrono::seconds(trv::bench::SinglePassSize(60, 2));
    CPlanWebServiceOperations operations;
    operations.SetServing(true);
    WebServiceSettings settings;
    settings.port = 0;
    CWebServiceServer server(operations, settings);
    if (!server.Start()) {
        state.SkipWithError("the service did not start");
        return;
    }
    for (auto _ : state) {
        TLoadResults results;
        const long residentBefore = ResidentKilobytes();
        const auto until = Clock::now() + length;
        std::atomic<int> running{clients};
        std::vector<std::thread> threads;
        for (int client = 0; client < clients; ++client)
            threads.emplace_back([&, client] {
                RunClient(server.Port(), client, until, results);
                --running;
            });
        // The operations' work runs here, as on the program's main thread.
        while (running.load() > 0) {
            if (trv::GetDispatcher().Pump() == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        for (std::thread& thread : threads)
            thread.join();
        const double seconds = std::chrono::duration<double>(length).count();
        state.counters["requests_per_s"] =
            static_cast<double>(results.milliseconds.size()) / seconds;
        state.counters["errors"] = static_cast<double>(results.errors);
        state.counters["p50_ms"] = Percentile(results.milliseconds, 0.50);
        state.counters["p99_ms"] = Percentile(results.milliseconds, 0.99);
        state.counters["rss_before_kB"] = static_cast<double>(residentBefore);
        state.counters["rss_after_kB"] = static_cast<double>(ResidentKilobytes());
    }
    operations.SetServing(false);
    server.Stop();
}
BENCHMARK(BM_WebServiceFiftyClients)
    ->Arg(50)
    ->Iterations(trv::bench::FixedIterations(1))
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
