// The road editor's selection on Monaco's roads: the ways a rectangle frames in the way index,
// and the closures of a selection written to the road-editor database on disk.

#include "platform/Process.h"
#include "routing/RoadData.h"
#include "routing/RoadEditor.h"
#include "routing/WayIndex.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace {

// Monaco's roads, one way a segment as the prepared data's dump gives them (14,000 ways).
struct MonacoWays
{
    CWayIndex index;
    std::vector<TRoadSegment> segments;
    bool ready = false;

    MonacoWays()
    {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                             ("trv_bench_selection_" + std::to_string(::getpid()));
        std::string error, dump;
        if (PrepareRoadData(std::string(TRV_EVAL_DIR) + "/osm/monaco.osm.pbf", folder.string(),
                            true, error) &&
            trv::CaptureProcessOutput({"filedumper", "--dir=" + folder.string(), "--dump-osm"},
                                      dump)) {
            std::istringstream extract(dump);
            std::vector<TWayEntry> ways;
            ready = ReadExtractWays(extract, ways);
            for (const TWayEntry& way : ways)
                segments.emplace_back(static_cast<int>(way.id), 0);
            index.Assign(std::move(ways));
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

MonacoWays& Monaco()
{
    static MonacoWays ways;
    return ways;
}

struct NoDirections : SegmentDirections
{
    bool Describe(int, int, bool&, bool&) override { return false; }
};

// Argument 0: the harbour's quay (about 60 ways); 1: the whole town (about 10,000).
void BM_WaysInRectangle(benchmark::State& state)
{
    MonacoWays& monaco = Monaco();
    if (!monaco.ready) {
        state.SkipWithError("no extract in " TRV_EVAL_DIR "/osm");
        return;
    }
    const double quay[] = {7.4228, 43.7368, 7.4262, 43.7382};
    const double town[] = {7.405, 43.725, 7.440, 43.745};
    const double* box = state.range(0) == 0 ? quay : town;
    std::size_t found = 0;
    for (auto _ : state) {
        const std::vector<long long> ways = monaco.index.Within(box[0], box[1], box[2], box[3]);
        found = ways.size();
        benchmark::DoNotOptimize(ways.data());
    }
    state.counters["ways"] = static_cast<double>(found);
}
BENCHMARK(BM_WaysInRectangle)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Closing N selected segments and reopening them, in a database file on disk.
void BM_StoreSelection(benchmark::State& state)
{
    MonacoWays& monaco = Monaco();
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    if (!monaco.ready || monaco.segments.size() < count) {
        state.SkipWithError("no extract in " TRV_EVAL_DIR "/osm");
        return;
    }
    const std::filesystem::path file =
        std::filesystem::current_path() / ("trv_bench_closures_" + std::to_string(::getpid()));
    CRoadEditorDb db;
    if (!db.Open(file.string())) {
        state.SkipWithError("the road-editor database does not open");
        return;
    }
    NoDirections directions;
    CRoadEditor editor(directions);
    editor.Shown(&db);
    editor.ShowSegments({monaco.segments.begin(), monaco.segments.begin() + count});
    for (auto _ : state) {
        if (!editor.Store(false, false) || !editor.Release())
            state.SkipWithError("the store failed");
    }
    db.Release();
    std::filesystem::remove(file);
}
BENCHMARK(BM_StoreSelection)->Arg(1)->Arg(60)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
