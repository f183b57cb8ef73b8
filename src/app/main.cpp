#include "app/BatchHost.h"
#include "app/BatchProgress.h"
#include "app/ProgramObjects.h"
#include "app/QtStartupUi.h"
#include "app/TrevantorApp.h"

#include <QApplication>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool HasDisplay()
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0')
            return true;
    }
    return false;
}

bool IsBatch(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return false;
    const std::string& first = arguments[0];
    return first.size() > 1 && (first[0] == '/' || first[0] == '-') && first.substr(1) == "BATCH";
}

int RunWithoutDisplay(int argc, char** argv, CTrevantorApp& app,
                      const std::vector<std::string>& arguments)
{
    QCoreApplication application(argc, argv);
    // On a terminal someone waits for the run: the step under way, once a second.
    std::unique_ptr<CBatchProgress> progress;
    if (::isatty(STDERR_FILENO)) {
        progress = std::make_unique<CBatchProgress>(stderr);
        trv::InstallProgress(progress.get());
    }
    CBatchHost host(app);
    int exitCode = host.Start(arguments);
    if (exitCode == kExitNormal && !host.IsClosed())
        exitCode = host.Exec();
    else if (host.IsClosed())
        exitCode = host.ExitCode();
    app.ExitInstance();
    if (progress)
        trv::InstallProgress(nullptr);
    return exitCode;
}

int RunWithWindows(int argc, char** argv, CTrevantorApp& app,
                   const std::vector<std::string>& arguments)
{
    QApplication application(argc, argv);
    int exitCode = kExitNormal;
    {
        QtStartupUi ui(app);
        if (!app.InitInstance(arguments, ui)) {
            app.ExitInstance();
            return app.ExitCode();
        }
        exitCode = QApplication::exec();
        app.ExitInstance();
    }
    return exitCode;
}

} // namespace

int main(int argc, char** argv)
{
    // A peer that closes its connection (mail, web) must end that exchange, not the program.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    int exitCode = kExitNormal;
    {
        // Before the start-up, destroyed in reverse after it ended.
        ProgramObjects objects;
        if (IsBatch(arguments) && !HasDisplay())
            exitCode = RunWithoutDisplay(argc, argv, objects.App(), arguments);
        else
            exitCode = RunWithWindows(argc, argv, objects.App(), arguments);
    }
    return exitCode;
}
