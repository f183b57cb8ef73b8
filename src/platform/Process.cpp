/*
 * Starts child processes, waits for them and collects their exit codes, and can replace the
 * running program by a fresh start of itself. A child from SpawnProcess has to be reaped once by
 * its id, through WaitForProcess or ReleaseProcess; TerminateProcess just sends the signal and
 * leaves the reaping to one of these. CaptureProcessOutput does the whole cycle itself. The
 * restart flag is the one piece of shared state, and it is independent of the children.
 */
#include "platform/Process.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program; children receive the current environment through
// it.
extern char** environ;

namespace trv {

namespace {

constexpr int kIdleNice = 19;

// Turns a wait status into one number: exit(3) gives 3, an end by SIGKILL (9) gives 137.
int ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

// A small state machine: `inArgument` is kept apart from the collected text so that an empty pair
// of quotes still yields an empty argument. For example, run "a b" "" gives three arguments: run,
// a b, and an empty one.
std::vector<std::string> SplitCommandLine(std::string_view commandLine)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (std::size_t index = 0; index < commandLine.size(); ++index) {
        const char character = commandLine[index];
        if (character == '"') {
            // Inside quotes a doubled quote stands for one, and the extra step skips its second
            // half; outside quotes the same two characters open and close.
            if (quoted && index + 1 < commandLine.size() && commandLine[index + 1] == '"') {
                current += '"';
                ++index;
            } else {
                quoted = !quoted;
            }
            inArgument = true;
            continue;
        }
        if (!quoted && (character == ' ' || character == '\t')) {
            if (inArgument)
                arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
            continue;
        }
        current += character;
        inArgument = true;
    }
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

int SpawnProcess(const std::vector<std::string>& arguments, const SpawnOptions& options)
{
    if (arguments.empty() || arguments.front().empty())
        return -1;
    // The pointers refer to the strings in `arguments`, which outlive the call; the list has to
    // end with a null pointer.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.nullStandardStreams) {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t processId = -1;
    // glibc reports a program that cannot be executed as an error of the call itself.
    const int result =
        posix_spawnp(&processId, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        return -1;
    // Done from the parent once the child runs, so the child's first moments may pass at normal
    // priority. A failure here is ignored and the id is still returned.
    if (options.idlePriority)
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(processId), kIdleNice);
    return processId;
}

// False covers both a timeout and a failed wait. After a timeout the child is still running and
// unreaped, so the same id can be waited on again; after true the id is used up.
bool WaitForProcess(int processId, int timeoutMilliseconds, int* exitCode)
{
    if (processId <= 0)
        return false;
    int status = 0;
    if (timeoutMilliseconds < 0) {
        pid_t ended;
        do
            ended = ::waitpid(processId, &status, 0);
        while (ended < 0 && errno == EINTR);
        if (ended != processId)
            return false;
        if (exitCode)
            *exitCode = ExitCodeOf(status);
        return true;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;) {
        // The poll comes before the deadline check, so a timeout of 0 still looks once.
        const pid_t ended = ::waitpid(processId, &status, WNOHANG);
        if (ended == processId) {
            if (exitCode)
                *exitCode = ExitCodeOf(status);
            return true;
        }
        if (ended < 0 && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool CaptureProcessOutput(const std::vector<std::string>& arguments, std::string& output)
{
    output.clear();
    if (arguments.empty())
        return false;
    int pipeEnds[2];
    // Close-on-exec keeps both pipe ends out of other children started at the same time; an
    // inherited write end would hold off the end of the output.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return false;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t processId = -1;
    const int result =
        posix_spawnp(&processId, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (result != 0) {
        ::close(pipeEnds[0]);
        return false;
    }
    char buffer[4096];
    // The parent's own write end is closed by now; while it was open, read would wait for more
    // data instead of reporting the end.
    for (;;) {
        const ssize_t count = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        output.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(pipeEnds[0]);
    int exitCode = -1;
    // Waiting comes after the pipe is drained, since a child blocked on a full pipe would not end.
    return WaitForProcess(processId, -1, &exitCode) && exitCode == 0;
}

void TerminateProcess(int processId)
{
    // For kill, 0 and negative ids address process groups, so these are kept out.
    if (processId > 0)
        ::kill(processId, SIGKILL);
}

void ReleaseProcess(int processId)
{
    if (processId <= 0)
        return;
    // The detached thread copies the id, as it outlives this call, and blocks until the child
    // ends. Nobody else may wait for that id afterwards.
    std::thread([processId] {
        int status = 0;
        while (::waitpid(processId, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

namespace {

// Atomic so that the request may be made and read on different threads.
std::atomic<bool> restartRequested{false};

} // namespace

void RequestRestart()
{
    restartRequested = true;
}

bool RestartRequested()
{
    return restartRequested;
}

void ClearRestartRequest()
{
    restartRequested = false;
}

// The process id stays the same, but a successful exec runs no destructors or exit handlers, so
// unsaved work has to be stored beforehand.
void RestartProgram(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The running image, wherever it was started from.
    ::execv("/proc/self/exe", argv.data());
}

} // namespace trv
