// Archiving and extracting a folder of 200 files (60 MB, text and binary), ours beside the
// command-line zip and unzip tools run on the same files in the same process.
#include "../support/BenchPasses.h"
#include "zip/ZipArchive.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A tenth of the files in the test build's single pass.
constexpr int kFileCount = trv::bench::SinglePassSize(200, 20);
// The 200 files of 300,000 bytes make the 60 MB. The size is a multiple of four, so the binary
// loop's four-byte writes cover the whole buffer.
const std::size_t kFileSize = 300 * 1000;

// The input files and everything the benchmarks write live under one root folder, made by the
// constructor and removed by the destructor. The process id in its name keeps two runs at the same
// time apart.
struct Workspace
{
    Workspace()
    {
        root = (fs::temp_directory_path() / ("trvzipbench" + std::to_string(::getpid()))).string();
        fs::create_directories(root + "/plan");
        // The standard fixes this engine's sequence for a given seed, so each run compresses the
        // same data and results can be compared.
        std::mt19937 generator(42);
        std::string content(kFileSize, '\0');
        for (int file = 0; file < kFileCount; ++file) {
            if (file % 2 == 0) {
                // Text like the plan's component files: records of codes, names and numbers.
                content.clear();
                while (content.size() < kFileSize) {
                    content += "ORD" + std::to_string(generator() % 100000) + ";Customer " +
                               std::to_string(generator() % 5000) + ";" +
                               std::to_string(generator() % 90000 / 100.0) + ";08:30;17:00\n";
                }
                // The last record overshoots the size and is cut here. Every file must be exactly
                // kFileSize long, because the benchmarks compute their byte totals from it.
                content.resize(kFileSize);
            } else {
                // Binary like a distance matrix: 32-bit values with some structure.
                for (std::size_t i = 0; i + 4 <= kFileSize; i += 4) {
                    // Values run from 1000 to 250999, below 2^24, so the highest byte is always
                    // zero and the compressor finds some redundancy.
                    const std::uint32_t value = 1000 + generator() % 250000;
                    std::memcpy(content.data() + i, &value, 4);
                }
            }
            // The stream is a temporary, closed at the end of this statement, so the file is
            // complete before the folder is listed.
            std::ofstream(root + "/plan/file" + std::to_string(file) + (file % 2 ? ".dst" : ".ord"),
                          std::ios::binary)
                << content;
        }
        files.clear();
        for (const auto& entry : fs::directory_iterator(root + "/plan")) {
            files.push_back(entry.path().string());
        }
    }
    ~Workspace()
    {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    std::string root;
    std::vector<std::string> files;
};

// Built on the first call. Each benchmark calls it before its loop, so creating the files is not
// timed.
Workspace& Shared()
{
    static Workspace workspace;
    return workspace;
}

void Shell(const std::string& command)
{
    // A missing or failing tool stops the run; otherwise its time would be reported for work that
    // was not done.
    if (std::system(command.c_str()) != 0) {
        std::abort();
    }
}

void CreateOurs(const std::string& archivePath)
{
    CZipArchive archive;
    archive.OpenArchive(archivePath, CZipArchive::zipCreate);
    for (const std::string& file : Shared().files) {
        archive.AddFileFromDisk(CZipAddFileInfo(file));
    }
    archive.CloseArchive();
}

void BM_ArchiveFolder_Ours(benchmark::State& state)
{
    const std::string archivePath = Shared().root + "/ours.zip";
    for (auto _ : state) {
        CreateOurs(archivePath);
    }
    // Counts uncompressed bytes, so archivers with different compression ratios stay comparable:
    // three passes over 200 files give 180 MB.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kFileCount * kFileSize);
    state.counters["archive_MB"] = double(fs::file_size(archivePath)) / 1e6;
}

void BM_ArchiveFolder_ZipTool(benchmark::State& state)
{
    const std::string archivePath = Shared().root + "/tool.zip";
    for (auto _ : state) {
        // The zip tool updates an archive that already exists, so without this later passes would
        // do different work from the first.
        fs::remove(archivePath);
        Shell("cd '" + Shared().root + "/plan' && zip -6 -r -q '" + archivePath + "' .");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kFileCount * kFileSize);
    state.counters["archive_MB"] = double(fs::file_size(archivePath)) / 1e6;
}

void BM_ExtractFolder_Ours(benchmark::State& state)
{
    const std::string archivePath = Shared().root + "/extract.zip";
    // Both extraction benchmarks read this same archive. Whichever runs first creates it, outside
    // the timed loop.
    if (!fs::exists(archivePath)) {
        CreateOurs(archivePath);
    }
    const std::string target = Shared().root + "/out-ours";
    for (auto _ : state) {
        CZipArchive archive;
        archive.OpenArchive(archivePath, CZipArchive::zipOpen);
        for (int i = 0; i < archive.GetCount(); ++i) {
            archive.ExtractFileToDisk(i, target);
        }
        archive.CloseArchive();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kFileCount * kFileSize);
}

void BM_ExtractFolder_Unzip(benchmark::State& state)
{
    const std::string archivePath = Shared().root + "/extract.zip";
    if (!fs::exists(archivePath)) {
        CreateOurs(archivePath);
    }
    const std::string target = Shared().root + "/out-tool";
    for (auto _ : state) {
        // -o overwrites without asking, which every pass after the first needs, and -j drops
        // stored folder names.
        Shell("unzip -o -q -j '" + archivePath + "' -d '" + target + "'");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kFileCount * kFileSize);
}

} // namespace

// Wall-clock time is used because the tools work in child processes, whose processor time is not
// counted in this one's.
BENCHMARK(BM_ArchiveFolder_Ours)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(trv::bench::FixedIterations(3));
BENCHMARK(BM_ArchiveFolder_ZipTool)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(trv::bench::FixedIterations(3));
BENCHMARK(BM_ExtractFolder_Ours)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(trv::bench::FixedIterations(5));
BENCHMARK(BM_ExtractFolder_Unzip)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(trv::bench::FixedIterations(5));
