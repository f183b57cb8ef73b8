#pragma once

// The runner's command line and its loop over the instances.

#include "VrptwChecker.h"
#include "VrptwInstance.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace vrptw {

// A key of the program's Config.ini given on the command line (--set SECTION:KEY=VALUE).
struct Setting
{
    std::string section;
    std::string key;
    std::string value;
};

struct RunOptions
{
    int threads = 0;      // search threads; 0: every core
    double seconds = 1.0; // wall time per instance, construction included
    int generations = 0;  // when positive, this many generations instead of a time limit
    unsigned seed = 314;  // the search's random seed
    std::string csvPath;  // where the per-instance rows go; empty: nowhere
    bool printRoutes = false;
    // Once a second of each instance's search, a line of its generations, evaluations, local
    // search passes and best cost on standard output.
    bool trace = false;
    std::vector<Setting> settings;  // written over the program's Config.ini, in order
    std::vector<std::string> paths; // instance files and folders
};

// The options of the command line (without the program name); false with the reason in error
// on a bad one.
bool ParseRunOptions(const std::vector<std::string>& arguments, RunOptions& options,
                     std::string& error);
std::string UsageText();

// The program folder a run with settings searches in: programFolder itself without settings;
// else workFolder's "program/", where Config.ini is programFolder's with the settings written
// over it and every other entry links to programFolder's. Throws std::runtime_error when the
// folder or its Config.ini cannot be made.
std::string ProgramFolderWithSettings(const std::string& programFolder,
                                      const std::vector<Setting>& settings,
                                      const std::string& workFolder);

// The settings a run searches with, one line per section: the search's section of configFile
// and every other section a setting names, with the keys the settings name.
std::string SettingsText(const std::string& configFile, const std::vector<Setting>& settings);

// The instance files the paths name: a file as given, a folder's ".txt" files in name order.
std::vector<std::string> InstanceFiles(const std::vector<std::string>& paths);

// A plan and, when it comes from the engine, what the engine says of it.
struct PlannedRoutes
{
    std::vector<Route> routes;
    bool hasEngineFigures = false;
    float engineCost = 0;
    float engineKm = 0;
    float engineLateness = 0;
    float engineVehicleCost = 0; // what each vehicle in use adds to the engine's cost
};

// Where the engine's figures disagree with the checker's on a plan: its km more than 0.01 %
// off the exact distance, a cost other than its km and its vehicles' fixed costs on a plan it
// finds on time, or no lateness where the checker finds some. Empty when they agree.
std::string EngineDisagreement(const PlannedRoutes& plan, const CheckResult& check);

// Plans an instance; may throw std::exception, which fails that instance alone.
using PlanFunction = std::function<PlannedRoutes(const VrptwInstance&, const RunOptions&)>;

// Every instance read, planned, checked and reported on out; the exit code: 0 when every
// instance was planned feasible and fully served, 1 otherwise.
int RunInstances(const RunOptions& options, const PlanFunction& plan, std::ostream& out);

} // namespace vrptw
