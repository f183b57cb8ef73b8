// vrptw_runner: the planning engine on the classic time-window benchmarks, its plans checked
// apart from it and compared with the best known.

#include "VrptwBuilder.h"
#include "VrptwRun.h"

#include <iostream>

int main(int argc, char** argv)
{
    vrptw::RunOptions options;
    std::string error;
    if (!vrptw::ParseRunOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::cerr << "vrptw_runner: " << error << "\n" << vrptw::UsageText();
        return 2;
    }
    return vrptw::RunInstances(options, vrptw::PlanWithEngine, std::cout);
}
