#include "app/AboutDlg.h"
#include "app/BatchHost.h"
#include "app/ProgramObjects.h"
#include "app/QtStartupUi.h"
#include "app/TrevantorApp.h"
#include "platform/Process.h"

#include <QApplication>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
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
    CBatchHost host(app);
    int exitCode = host.Start(arguments);
    if (exitCode == kExitNormal && !host.IsClosed())
        exitCode = host.Exec();
    else if (host.IsClosed())
        exitCode = host.ExitCode();
    app.ExitInstance();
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

// "--version": the program's version, and so the proof that it starts (the updater asks a new
// program before it restarts into it).
int PrintVersion()
{
    unsigned parts[4];
    ProgramVersionParts(parts);
    std::printf("trevantor %u.%u.%u.%u\n", parts[0], parts[1], parts[2], parts[3]);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // A peer that closes its connection (mail, web) must end that exchange, not the program.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 1 && arguments[0] == "--version")
        return PrintVersion();
    int exitCode = kExitNormal;
    {
        // Before the start-up, destroyed in reverse after it ended.
        ProgramObjects objects;
        if (IsBatch(arguments) && !HasDisplay())
            exitCode = RunWithoutDisplay(argc, argv, objects.App(), arguments);
        else
            exitCode = RunWithWindows(argc, argv, objects.App(), arguments);
    }
    // Once everything is closed and the running marker released: a new language takes effect.
    if (trv::RestartRequested()) {
        trv::RestartProgram(std::vector<std::string>(argv, argv + argc));
        std::fprintf(stderr, "trevantor: could not start again; start it by hand\n");
    }
    return exitCode;
}
