/*
 * Reads the command line, prepares a program folder and its settings text, and runs the instances
 * through a planner supplied by the caller. RunInstances takes each file from InstanceFiles, has
 * it read, planned and checked, compares the engine's figures with the checker's through
 * EngineDisagreement, and builds a result against the tables BestKnownFor finds beside the file.
 * An exception stops only the instance it came from; the line for each instance is written at
 * once, the summaries and the CSV after the last one. The best-known tables are the one state that
 * outlives a call.
 */
#include "VrptwRun.h"

#include "VrptwReport.h"
#include "platform/Profile.h"
#include "platform/Text.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

namespace vrptw {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSearchSection = "Algoritmo Genetico";

// SECTION:KEY=VALUE, both names non-empty; false on any other text.
bool ParseSetting(const std::string& text, Setting& setting)
{
    const std::size_t colon = text.find(':');
    // The search for '=' starts at the colon, so one inside the section name is not taken for the
    // separator. The first '=' after the colon ends the key: "A:B=C=D" gives section A, key B and
    // value "C=D". An empty value is accepted.
    const std::size_t equals = text.find('=', colon == std::string::npos ? 0 : colon);
    if (colon == std::string::npos || equals == std::string::npos || colon == 0 ||
        equals == colon + 1)
        return false;
    setting = {text.substr(0, colon), text.substr(colon + 1, equals - colon - 1),
               text.substr(equals + 1)};
    return true;
}

} // namespace

// Paths and options may be mixed in any order, and a repeated single-valued option keeps its last
// value. On failure, options holds whatever was read before the bad argument, so the caller should
// use it only after true.
bool ParseRunOptions(const std::vector<std::string>& arguments, RunOptions& options,
                     std::string& error)
{
    bool timeGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Only a leading "--" marks an option; a text such as "-x" is taken as a path.
        if (argument.size() < 2 || argument.compare(0, 2, "--") != 0) {
            options.paths.push_back(argument);
            continue;
        }
        if (argument == "--routes") {
            options.printRoutes = true;
            continue;
        }
        if (argument == "--trace") {
            options.trace = true;
            continue;
        }
        if (argument != "--threads" && argument != "--time" && argument != "--generations" &&
            argument != "--seed" && argument != "--csv" && argument != "--set") {
            error = "unknown option " + argument;
            return false;
        }
        if (i + 1 >= arguments.size()) {
            error = argument + " needs a value";
            return false;
        }
        // Advancing i here consumes the value, so the loop does not see it again as a path or an
        // option.
        const std::string& value = arguments[++i];
        int number = 0;
        double seconds = 0;
        if (argument == "--set") {
            Setting setting;
            if (!ParseSetting(value, setting)) {
                error = "--set wants SECTION:KEY=VALUE, not \"" + value + "\"";
                return false;
            }
            options.settings.push_back(std::move(setting));
        } else if (argument == "--csv") {
            options.csvPath = value;
        } else if (argument == "--time") {
            // The finite test is needed besides the comparison: a NaN is not <= 0, and infinity is
            // positive.
            if (!trv::TryParseDouble(value, seconds) || !std::isfinite(seconds) || seconds <= 0) {
                error = "--time wants positive seconds, not \"" + value + "\"";
                return false;
            }
            options.seconds = seconds;
            timeGiven = true;
        } else if (!trv::TryParseInt(value, number) || number < (argument == "--seed" ? 0 : 1)) {
            error = argument + " wants a " + (argument == "--seed" ? "non-negative" : "positive") +
                    " whole number, not \"" + value + "\"";
            return false;
        } else if (argument == "--threads") {
            options.threads = number;
        } else if (argument == "--generations") {
            options.generations = number;
        } else {
            options.seed = static_cast<unsigned>(number);
        }
    }
    // The flag is needed because seconds has a default of 1.0, so its value cannot tell whether
    // --time was given. Testing after the loop makes the order of the two options irrelevant.
    if (timeGiven && options.generations > 0) {
        error = "--time and --generations exclude each other";
        return false;
    }
    if (options.paths.empty()) {
        error = "no instance file or folder given";
        return false;
    }
    return true;
}

std::string UsageText()
{
    return "usage: vrptw_runner [--threads N] [--time S | --generations G] [--seed K] "
           "[--csv FILE] [--routes] [--trace] [--set SECTION:KEY=VALUE]... PATH...\n";
}

// The "program" folder is deleted and rebuilt on each call with settings, so nothing from an
// earlier run or kept there by hand survives. The result then ends in "/", while without settings
// programFolder comes back exactly as given.
std::string ProgramFolderWithSettings(const std::string& programFolder,
                                      const std::vector<Setting>& settings,
                                      const std::string& workFolder)
{
    if (settings.empty())
        return programFolder;
    const fs::path from(programFolder);
    const fs::path folder = fs::path(workFolder) / "program";
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder, error);
    if (error)
        throw std::runtime_error(folder.string() + ": " + error.message());
    for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
        const fs::path name = entry.path().filename();
        // Config.ini is copied, so that the settings go into the copy and not into the program's
        // own file. The name is matched in any case, but the copy gets this one spelling, which
        // the writes below use. Other entries are linked by absolute path, since a relative link
        // target would be resolved from the new folder.
        if (trv::EqualsNoCase(name.string(), "Config.ini"))
            fs::copy_file(entry.path(), folder / "Config.ini", error);
        else
            fs::create_symlink(fs::absolute(entry.path()), folder / name, error);
        if (error)
            throw std::runtime_error((folder / name).string() + ": " + error.message());
    }
    const std::string config = (folder / "Config.ini").string();
    for (const Setting& setting : settings)
        if (!trv::WriteProfileString(setting.section, setting.key, setting.value, config))
            throw std::runtime_error(config + ": cannot set " + setting.section + ":" +
                                     setting.key);
    return folder.string() + "/";
}

std::string SettingsText(const std::string& configFile, const std::vector<Setting>& settings)
{
    // The search's section comes first even when no setting names it. Others follow in the order
    // first named, and names differing only in case share one line.
    std::vector<std::string> sections{kSearchSection};
    for (const Setting& setting : settings)
        if (std::none_of(sections.begin(), sections.end(), [&](const std::string& section) {
                return trv::EqualsNoCase(section, setting.section);
            }))
            sections.push_back(setting.section);
    std::string text;
    for (const std::string& section : sections) {
        text += "settings [" + section + "]:";
        std::string separator = " ";
        auto add = [&](const std::string& entry) {
            text += separator + entry;
            separator = "; ";
        };
        // The search's section is listed in full, while another section shows only the keys that
        // were set. Both are read back from configFile, so the text gives what the file holds, and
        // it must be called after the settings are written. Two entries come out as "settings [S]:
        // a=1; b=2".
        if (trv::EqualsNoCase(section, kSearchSection)) {
            std::vector<std::string> entries;
            trv::GetProfileSection(section, configFile, entries);
            for (const std::string& entry : entries)
                add(entry);
        } else {
            for (const Setting& setting : settings)
                if (trv::EqualsNoCase(setting.section, section))
                    add(setting.key + "=" +
                        trv::GetProfileString(section, setting.key, "", configFile));
        }
        text += "\n";
    }
    return text;
}

// Paths keep their command line order and duplicates stay. A path that is not a folder is passed
// on even if it does not exist, so that reading it fails later and is reported as a failed
// instance. Folders are not searched below their first level, and the ".txt" match is
// case-sensitive.
std::vector<std::string> InstanceFiles(const std::vector<std::string>& paths)
{
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        std::error_code error;
        if (!fs::is_directory(path, error)) {
            files.push_back(path);
            continue;
        }
        std::vector<std::string> inFolder;
        for (const fs::directory_entry& entry : fs::directory_iterator(path, error))
            if (entry.is_regular_file(error) && entry.path().extension() == ".txt")
                inFolder.push_back(entry.path().string());
        // A directory iterator gives no particular order, so sorting makes the report repeatable.
        // The order is by characters: "r10.txt" comes before "r2.txt".
        std::sort(inFolder.begin(), inFolder.end());
        files.insert(files.end(), inFolder.begin(), inFolder.end());
    }
    return files;
}

namespace {

// The best-known table beside a file, read once per folder; a bad table is reported once and
// leaves its instances without best-known values.
const BestKnown& BestKnownFor(const std::string& file, std::ostream& out)
{
    // Lives as long as the process. References returned from here stay valid when more folders are
    // added, because std::map does not move its elements and nothing is erased.
    static std::map<std::string, std::map<std::string, BestKnown>> tables;
    static const BestKnown none;
    const std::string folder = fs::path(file).parent_path().string();
    auto found = tables.find(folder);
    if (found == tables.end()) {
        std::map<std::string, BestKnown> table;
        try {
            // A bare file name has an empty parent path, which stands for the current folder.
            table = ReadBestKnown(folder.empty() ? "." : folder);
        } catch (const VrptwFormatError& error) {
            out << "warning: " << error.what() << "\n";
        }
        // Tried separately, so a bad best-known table does not cost the peer distances, or the
        // reverse. An instance listed only by the peer gets a row of its own with no best-known
        // values.
        try {
            for (const auto& [instance, distance] :
                 ReadPeerDistances(folder.empty() ? "." : folder))
                table[instance].peerDistance = distance;
        } catch (const VrptwFormatError& error) {
            out << "warning: " << error.what() << "\n";
        }
        // Stored even when reading failed, which is what keeps the warning from being repeated for
        // the folder's next instance.
        found = tables.emplace(folder, std::move(table)).first;
    }
    const auto row = found->second.find(fs::path(file).stem().string());
    return row == found->second.end() ? none : row->second;
}

} // namespace

// Returns the first disagreement found, testing lateness, then km, then cost. A plan without
// engine figures has nothing to compare and gives an empty text.
std::string EngineDisagreement(const PlannedRoutes& plan, const CheckResult& check)
{
    if (!plan.hasEngineFigures)
        return {};
    // Depends on the wording of the checker's violation: lateness is recognised by " late" in its
    // text.
    if (plan.engineLateness == 0 && check.violation.find(" late") != std::string::npos)
        return "engine finds it on time: " + check.violation;
    const double km = plan.engineKm;
    // The tolerance is relative: a distance of 1000 allows the engine's km to be 0.1 off.
    if (std::fabs(km - check.distance) > 1e-4 * check.distance)
        return "engine km " + trv::FormatDouble(km, 2) + " for a distance of " +
               trv::FormatDouble(check.distance, 2);
    const double cost = plan.engineCost;
    const double vehicles = static_cast<double>(plan.routes.size()) * plan.engineVehicleCost;
    // With 1000 km and two vehicles at 100 each, the cost must be within 0.0012 of 1200. The floor
    // of 1.0 keeps the tolerance from shrinking to nothing on very small plans. A plan the engine
    // finds late is not tested.
    if (plan.engineLateness == 0 &&
        std::fabs(cost - km - vehicles) > 1e-6 * std::max(1.0, km + vehicles))
        return "engine cost " + trv::FormatDouble(cost, 2) + " for " + trv::FormatDouble(km, 2) +
               " km" +
               (vehicles != 0 ? " and " + trv::FormatDouble(vehicles, 2) + " of vehicles" : "");
    return {};
}

int RunInstances(const RunOptions& options, const PlanFunction& plan, std::ostream& out)
{
    std::vector<InstanceResult> results;
    for (const std::string& file : InstanceFiles(options.paths)) {
        const std::string name = fs::path(file).stem().string();
        // The time covers reading and planning; it is taken before the check, so checking and
        // table reading are not counted.
        const auto start = std::chrono::steady_clock::now();
        InstanceResult result;
        try {
            const VrptwInstance instance = ReadVrptwInstance(file);
            PlannedRoutes planned = plan(instance, options);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            CheckResult check = CheckRoutes(instance, planned.routes);
            // A disagreement replaces the checker's own violation text, and must do so before
            // MakeResult copies it. The routes are moved out only after both comparisons have read
            // them.
            if (std::string disagreement = EngineDisagreement(planned, check);
                !disagreement.empty())
                check.violation = std::move(disagreement);
            result = MakeResult(name, check, BestKnownFor(file, out), seconds,
                                std::move(planned.routes));
        } catch (const std::exception& error) {
            // MakeResult did not complete, so the figures keep their defaults and only the name
            // and the reason are filled in.
            result.instance = name;
            result.error = error.what();
        }
        out << InstanceLine(result) << "\n";
        if (options.printRoutes)
            WriteRoutes(out, result);
        // Shows each instance as soon as it ends, even when the output is buffered to a file or
        // pipe.
        out.flush();
        results.push_back(std::move(result));
    }
    WriteSummaries(out, results);
    if (!options.csvPath.empty()) {
        std::ofstream csv(options.csvPath, std::ios::trunc);
        WriteCsv(csv, results);
        // One test after writing also covers a failed open, since writes to a stream in error do
        // nothing. The warning does not change the exit code.
        if (!csv)
            out << "warning: " << options.csvPath << ": cannot be written\n";
    }
    // std::all_of is true for an empty range, so the empty test is what makes a run that found no
    // instance return 1.
    const bool allGood = !results.empty() && std::all_of(results.begin(), results.end(),
                                                         [](const InstanceResult& result) {
                                                             return result.Succeeded();
                                                         });
    return allGood ? 0 : 1;
}

} // namespace vrptw
