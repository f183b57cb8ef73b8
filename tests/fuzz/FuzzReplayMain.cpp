// Runs a fuzz target over files instead of fuzzing: `fuzz_replay <target> [--max-rss-mb=N]
// paths...` runs the target named over every file named, and every file under the folders
// named, once each in name order; `fuzz_replay --list` names the targets. `fuzz_replay --all
// <corpus folder> <reproducers folder>` runs every target over its own folder of each, naming
// each input before it runs: the test suite replays the seed corpus and the committed
// reproducers this way, in one process (a sanitized start costs more than most targets' inputs),
// so a fault once found stays fixed. A crash is the failure, and so is a target without inputs;
// "--max-rss-mb=N" also fails when the peak resident size passes N MB (the check that a parser
// keeps its memory bounded on a large input).

#include "FuzzReplayTargets.h"
#include "FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <vector>

namespace {

const trv::fuzz::ReplayTarget* FindTarget(std::string_view name)
{
    for (const trv::fuzz::ReplayTarget& target : trv::fuzz::ReplayTargets())
        if (target.name == name)
            return &target;
    return nullptr;
}

void CollectFiles(const std::filesystem::path& path, std::vector<std::filesystem::path>& files)
{
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
        files.push_back(path);
        return;
    }
    if (!std::filesystem::is_directory(path, error))
        return; // a target without reproducers has no folder for them
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path, error))
        if (entry.is_regular_file(error))
            found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
}

void ReplayFile(const trv::fuzz::ReplayTarget& target, const std::filesystem::path& file)
{
    // Read at its size: the replay's own copy is one input's worth in the memory bound.
    std::ifstream in(file, std::ios::binary);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    std::string bytes(error ? 0 : static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    target.testOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// The last input's outcome on one line, at most a few hundred characters: a refusal may quote
// the input.
std::string LastOutcomeLine()
{
    std::string outcome = trv::fuzz::LastOutcome().substr(0, 300);
    std::replace_if(
        outcome.begin(), outcome.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return outcome.empty() ? "no outcome" : outcome;
}

long PeakResidentMb()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Every target over its folders under `corpus` and `reproducers`; 1 when a target has no input.
int ReplayEveryTarget(const std::filesystem::path& corpus, const std::filesystem::path& reproducers)
{
    int status = 0;
    for (const trv::fuzz::ReplayTarget& target : trv::fuzz::ReplayTargets()) {
        const std::string name(target.name);
        std::vector<std::filesystem::path> files;
        CollectFiles(corpus / name, files);
        CollectFiles(reproducers / name, files);
        if (files.empty()) {
            std::fprintf(stderr, "%s: no input files\n", name.c_str());
            status = 1;
            continue;
        }
        for (const std::filesystem::path& file : files) {
            // Named first, so that a crash's report follows the input that made it.
            std::printf("%s: %s\n", name.c_str(), file.c_str());
            std::fflush(stdout);
            ReplayFile(target, file);
        }
        std::printf("%s: %zu inputs replayed; last input: %s\n", name.c_str(), files.size(),
                    LastOutcomeLine().c_str());
    }
    std::printf("peak resident size %ld MB\n", PeakResidentMb());
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string_view(argv[1]) == "--list") {
        for (const trv::fuzz::ReplayTarget& known : trv::fuzz::ReplayTargets())
            std::printf("%.*s\n", static_cast<int>(known.name.size()), known.name.data());
        return 0;
    }
    if (argc == 4 && std::string_view(argv[1]) == "--all")
        return ReplayEveryTarget(argv[2], argv[3]);
    const trv::fuzz::ReplayTarget* target = argc > 1 ? FindTarget(argv[1]) : nullptr;
    if (target == nullptr) {
        std::fprintf(stderr,
                     "usage: %s <target> [--max-rss-mb=N] paths... (--list names them)\n"
                     "       %s --all <corpus folder> <reproducers folder>\n",
                     argv[0], argv[0]);
        return 1;
    }
    long maxResidentMb = 0;
    std::vector<std::filesystem::path> files;
    for (int index = 2; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument.starts_with("--max-rss-mb="))
            maxResidentMb = std::atol(argv[index] + 13);
        else
            CollectFiles(argument, files);
    }
    if (files.empty()) {
        std::fprintf(stderr, "no input files\n");
        return 1;
    }
    for (const std::filesystem::path& file : files)
        ReplayFile(*target, file);
    const long peak = PeakResidentMb();
    std::printf("%zu inputs replayed, peak resident size %ld MB; last input: %s\n", files.size(),
                peak, LastOutcomeLine().c_str());
    if (maxResidentMb > 0 && peak > maxResidentMb) {
        std::fprintf(stderr, "peak resident size %ld MB passes the limit of %ld MB\n", peak,
                     maxResidentMb);
        return 1;
    }
    return 0;
}
