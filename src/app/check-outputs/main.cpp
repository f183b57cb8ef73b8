// trevantor-check-outputs <program folder> <plan> [company]: opens the saved plan as the program
// does (for the company Empresa.ini names unless one is given),
// publishes its plan and compares every output the save wrote with it. Prints one line,
// "Outputs checked: N files, all agree with the plan" or the first disagreement (every one with
// --all); exit code 0 when they agree, 1 when not, 2 when the plan cannot be read.

#include "app/PlanOutputsCheck.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    bool all = false;
    std::vector<std::string> words;
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--all") == 0)
            all = true;
        else
            words.emplace_back(argv[index]);
    }
    if (words.size() != 2 && words.size() != 3) {
        std::fprintf(stderr,
                     "usage: trevantor-check-outputs [--all] <program folder> <plan> [company]\n");
        return 2;
    }
    QCoreApplication application(argc, argv);
    std::string problem;
    const TOutputsCheckResult result =
        CheckSavedPlanOutputs(words[0], words[1], words.size() > 2 ? words[2] : "", problem);
    if (!problem.empty()) {
        std::fprintf(stderr, "trevantor-check-outputs: %s\n", problem.c_str());
        return 2;
    }
    std::printf("%s\n", result.Line().c_str());
    if (all)
        for (std::size_t index = 1; index < result.disagreements.size(); ++index)
            std::printf("  %s\n", result.disagreements[index].c_str());
    return result.Agrees() ? 0 : 1;
}
