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
#include <cstdint>
#include <fstream>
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

// Latencies in 10 µs steps up to 2 s (slower ones in the last step), counted in place so that
// the run's own bookkeeping does not grow the memory it measures.
struct TLoadResults
{
    static constexpr std::size_t kSteps = 200000;
    std::vector<std::atomic<std::uint32_t>> counts =
        std::vector<std::atomic<std::uint32_t>>(kSteps);
    std::atomic<long> requests{0};
    std::atomic<long> errors{0};

    void Add(Clock::duration latency)
    {
        const auto step = static_cast<std::size_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(latency).count() / 10);
        ++counts[std::min(step, kSteps - 1)];
        ++requests;
    }

    // Milliseconds under which `share` of the requests were answered.
    double Percentile(double share) const
    {
        const auto wanted = static_cast<long>(share * static_cast<double>(requests.load()));
        long seen = 0;
        for (std::size_t step = 0; step < kSteps; ++step) {
            seen += counts[step].load();
            if (seen > wanted)
                return static_cast<double>(step + 1) / 100.0;
        }
        return static_cast<double>(kSteps) / 100.0;
    }
};

// One client: request after request until `until`, each on a connection of its own.
void RunClient(int port, int index, Clock::time_point until, TLoadResults& results)
{
    const std::string requests[] = {
        trv::test::CheckAliveRequest(),
        trv::test::SoapPost(trv::test::Envelope("<WSTrevantorGetOrdersGrid/>")),
    };
    for (int sent = index; Clock::now() < until; ++sent) {
        const auto start = Clock::now();
        const std::string answer = trv::test::RawExchange(port, requests[sent % 2], 20);
        results.Add(Clock::now() - start);
        if (answer.find("HTTP/1.1 200") != 0)
            ++results.errors;
    }
}

// `clients` clients for `length`; the operations' work runs on this thread meanwhile, as on the
// program's main thread.
void RunLoad(int port, int clients, std::chrono::seconds length, TLoadResults& results)
{
    const auto until = Clock::now() + length;
    std::atomic<int> running{clients};
    std::vector<std::thread> threads;
    for (int client = 0; client < clients; ++client)
        threads.emplace_back([&, client] {
            RunClient(port, client, until, results);
            --running;
        });
    while (running.load() > 0) {
        if (trv::GetDispatcher().Pump() == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (std::thread& thread : threads)
        thread.join();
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
    const long residentAtStart = ResidentKilobytes();
    // A short run first: the clients' threads and the allocator's arenas exist before the
    // measured one, so what it adds is the service's own.
    TLoadResults warmUp;
    RunLoad(server.Port(), clients, std::chrono::seconds(trv::bench::SinglePassSize(5, 1)), warmUp);
    for (auto _ : state) {
        TLoadResults results;
        const long residentBefore = ResidentKilobytes();
        RunLoad(server.Port(), clients, length, results);
        const double seconds = std::chrono::duration<double>(length).count();
        state.counters["requests_per_s"] = static_cast<double>(results.requests.load()) / seconds;
        state.counters["errors"] = static_cast<double>(results.errors.load());
        state.counters["p50_ms"] = results.Percentile(0.50);
        state.counters["p99_ms"] = results.Percentile(0.99);
        state.counters["rss_start_kB"] = static_cast<double>(residentAtStart);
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
