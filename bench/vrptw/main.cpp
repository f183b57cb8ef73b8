// vrptw_runner: the planning engine on the classic time-window benchmarks, its plans checked
// apart from it and compared with the best known.

#include "KLV/Folders.h"
#include "VrptwBuilder.h"
#include "VrptwRun.h"
#include "platform/ProgramFolder.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

int main(int argc, char** argv)
{
    // The search's settings are the program's own (its folder's Config.ini, copied from res/):
    // what the benchmarks get, a planner gets. TREVANTOR_HOME, when set, names another folder.
    if (const char* home = std::getenv("TREVANTOR_HOME"); home == nullptr || *home == 0)
        setenv("TREVANTOR_HOME", VRPTW_PROGRAM_FOLDER, 1);
    vrptw::RunOptions options;
    std::string error;
    if (!vrptw::ParseRunOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::cerr << "vrptw_runner: " << error << "\n" << vrptw::UsageText();
        return 2;
    }
    try {
        const std::string folder = vrptw::ProgramFolderWithSettings(
            trv::GetProgramFolder(), options.settings, GetTempFolder(1));
        setenv("TREVANTOR_HOME", folder.c_str(), 1);
    } catch (const std::exception& error) {
        std::cerr << "vrptw_runner: " << error.what() << "\n";
        return 2;
    }
    std::cout << vrptw::SettingsText(trv::GetProgramFolder() + "Config.ini", options.settings);
    const int status = vrptw::RunInstances(options, vrptw::PlanWithEngine, std::cout);
    // The per-process folder held only this run's files.
    std::error_code ignored;
    std::filesystem::remove_all(GetTempFolder(1), ignored);
    return status;
}
