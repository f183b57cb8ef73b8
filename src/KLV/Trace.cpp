/*
 * Writes the program's trace log, one line per message with time, level, memory use, method and
 * source position. WriteTrace formats and passes on to WriteTraceLine, which queues a buffered
 * line or appends it to the file together with those waiting. The first message sets the log up
 * through InitTrace, which reads the level, chooses the path, rotates older logs and registers a
 * flush at exit. Two mutexes protect setup and output; where both are needed, initMutex is taken
 * first.
 */
#include "KLV/Trace.h"

#include "KLV/AppGlobals.h"
#include "KLV/Folders.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

// Lines held back by buffered messages are written when this many are waiting.
constexpr std::size_t kPendingLimit = 1000;

std::mutex initMutex;
// Stored with release and loaded with acquire: a thread that sees true also sees the level and
// path written before it.
std::atomic<bool> initialised{false};
std::atomic<int> configuredLevel{0};
bool flushRegistered = false; // guarded by initMutex

// The trace lock guards the log path, the pending lines and the file.
std::mutex traceMutex;
std::string logPath;
std::vector<std::string> pendingLines;

// Returns a pointer into its argument, so it lives no longer than that. Both kinds of slash count:
// "src/KLV/Trace.cpp" gives "Trace.cpp", and null gives an empty text.
const char* BareFileName(const char* sourceFile)
{
    const char* name = sourceFile ? sourceFile : "";
    for (const char* character = name; *character; ++character) {
        if (*character == '/' || *character == '\\')
            name = character + 1;
    }
    return name;
}

// The process's private resident memory (anonymous pages), in bytes.
long long PrivateMemoryBytes()
{
    const int descriptor = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return 0;
    char buffer[128];
    // Reads one byte less than the buffer holds, leaving room for the terminator that sscanf
    // needs.
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer - 1);
    ::close(descriptor);
    if (count <= 0)
        return 0;
    buffer[count] = '\0';
    long long size = 0;
    long long resident = 0;
    long long shared = 0;
    if (std::sscanf(buffer, "%lld %lld %lld", &size, &resident, &shared) != 3)
        return 0;
    // The counts are in pages: with 4096-byte pages, 5000 resident and 2000 shared give 12288000
    // bytes, shown in the log as 12.288 Mb.
    return (resident - shared) * static_cast<long long>(::sysconf(_SC_PAGESIZE));
}

// The three known words are padded to 12 characters, the width of the level field, so that the
// columns line up. The text for another level is longer and is not cut.
std::string LevelWord(int level)
{
    switch (level) {
    case 1:
        return "ERROR       ";
    case 2:
        return "INFORMACION ";
    case 3:
        return "DESAROLLO   ";
    default:
        return trv::FormatC("NIVEL %d - NO CONTROLADO", level);
    }
}

std::tm LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// Callers hold traceMutex. The waiting lines go first and ownLine after them, which keeps the
// order of the messages. False means there is no path or the file could not be opened, and the
// callers then keep their pending lines.
bool WriteLines(const std::string& path, const std::vector<std::string>& lines,
                const std::string* ownLine)
{
    if (path.empty())
        return false;
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (!file)
        return false;
    for (const std::string& line : lines)
        std::fwrite(line.data(), 1, line.size(), file);
    if (ownLine)
        std::fwrite(ownLine->data(), 1, ownLine->size(), file);
    std::fclose(file);
    return true;
}

void FlushAtExit()
{
    trv::FlushTrace();
}

// A second instance keeps the running one's log and writes its own beside it.
std::string PathForSecondInstance(const std::string& path)
{
    // The process id goes before the extension: "Trace.log" becomes "Trace_4321.log" for process
    // 4321.
    const std::string suffix = "_" + std::to_string(::getpid());
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".log") == 0)
        return path.substr(0, path.size() - 4) + suffix + ".log";
    return path + suffix;
}

std::string CurrentLogPath()
{
    std::lock_guard lock(traceMutex);
    return logPath;
}

void TracePromptMessage(const char* method, const std::string& text)
{
    // The text is passed as an argument and not as the format, so a percent sign in a prompt is
    // printed as it is.
    WriteTrace("UserPrompt.cpp", 0, method, 2, false, "%s", text.c_str());
}

// The comma expression installs the tracer while the program's static objects are set up; the
// constant exists just to make that call happen.
[[maybe_unused]] const bool promptTracerInstalled =
    (trv::SetPromptTracer(&TracePromptMessage), true);

} // namespace

// INT_MAX excludes no level, so nothing is held back by it before InitTrace has read the
// configured one.
std::atomic<int> trv::detail::traceCeiling{INT_MAX};

void WriteTrace(const char* sourceFile, int line, const char* method, int level, bool buffered,
                const char* format, ...)
{
    if (!initialised.load(std::memory_order_acquire))
        InitTrace(false, std::string());
    const int configured = configuredLevel.load(std::memory_order_relaxed);
    // Checked before formatting, so a message above the configured level costs little: at level 2
    // a level 3 message ends here.
    if (configured < 1 || level > configured || !format)
        return;
    va_list arguments;
    va_start(arguments, format);
    const std::string text = trv::FormatCV(format, arguments);
    va_end(arguments);
    WriteTraceLine(sourceFile, line, method, level, buffered, text.c_str());
}

void WriteTraceLine(const char* sourceFile, int line, const char* method, int level, bool buffered,
                    const char* text)
{
    // Repeats the setup and level tests of WriteTrace because this function can also be called
    // directly with a finished text.
    if (!initialised.load(std::memory_order_acquire))
        InitTrace(false, std::string());
    const std::tm now = LocalNow();
    const int configured = configuredLevel.load(std::memory_order_relaxed);
    if (configured < 1 || level > configured)
        return;
    const float megabytes = static_cast<float>(PrivateMemoryBytes()) * 0.000001f;
    const std::string memory = trv::FormatC("%8.3f Mb", static_cast<double>(megabytes));
    std::string formatted = trv::FormatC(
        "[%d/%d/%d %02d:%02d:%02d] %-12s %s %s --> %s [%s:{%d}]\n", now.tm_mday, now.tm_mon + 1,
        now.tm_year + 1900, now.tm_hour, now.tm_min, now.tm_sec, LevelWord(level).c_str(),
        memory.c_str(), method ? method : "", text ? text : "", BareFileName(sourceFile), line);

    // Taken after the line has been formatted, so other threads wait just for the queue and the
    // file.
    std::lock_guard lock(traceMutex);
    if (buffered) {
        pendingLines.push_back(std::move(formatted));
        if (pendingLines.size() < kPendingLimit)
            return;
        // If the write fails, the lines stay queued and the next buffered message tries again, as
        // the limit is still reached.
        if (WriteLines(logPath, pendingLines, nullptr))
            pendingLines.clear();
        return;
    }
    // An unbuffered message takes the waiting lines with it. If the file cannot be opened, those
    // stay queued but this message is not added to them.
    if (WriteLines(logPath, pendingLines, &formatted))
        pendingLines.clear();
}

void InitTrace(bool alreadyRunning, const std::string& iniPath)
{
    std::lock_guard initLock(initMutex);
    // Several threads may arrive here with their first message; the later ones find the work done
    // once they get the lock. Code called from here must not trace, since that would lock
    // initMutex a second time on the same thread.
    if (initialised.load(std::memory_order_acquire))
        return;
    const std::string exeFolder = GetExeFolder();
    const std::string configFile = iniPath.empty() ? exeFolder + "config.ini" : iniPath;
    const int level = trv::GetProfileInt("LOG", "Level", -1, configFile);
    configuredLevel.store(level < 1 ? 0 : level, std::memory_order_relaxed);
    trv::detail::traceCeiling.store(level < 1 ? 0 : level, std::memory_order_relaxed);
    // A missing or zero level switches tracing off before a folder or file is touched.
    if (level < 1) {
        initialised.store(true, std::memory_order_release);
        return;
    }

    const std::string tracesFolder = exeFolder + "Traces/";
    std::error_code error;
    std::filesystem::create_directories(tracesFolder, error);

    std::string baseName = trv::GetProfileString("LOG", "SufijoFichero", "Trace", configFile);
    std::string defaultPath;
    if (!baseName.empty()) {
        const std::tm now = LocalNow();
        // On 17 May 2024 a name such as "Trace_DATE" becomes "Trace_20240517".
        trv::ReplaceAllInPlace(
            baseName, "DATE",
            trv::FormatC("%04d%02d%02d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday));
        trv::ReplaceAllInPlace(baseName, "TIME",
                               trv::FormatC("%02d%02d%02d", now.tm_hour, now.tm_min, now.tm_sec));
        trv::ReplaceAllInPlace(baseName, "PROFILE", trv::GetCompanyAlias());
        defaultPath = tracesFolder + baseName + ".log";
    }
    std::string path = trv::GetProfileString("LOG", "FicheroLog", defaultPath, configFile);
    // An empty "FicheroLog=" (as the shipped file had it) asks for no file of its own: the
    // default one, not silence at a raised level.
    if (path.empty())
        path = defaultPath;
    if (!path.empty())
        path = trv::NormalizePath(path);
    // A second instance also skips the rotation below, which would rename the log the first one is
    // writing.
    if (alreadyRunning && !path.empty())
        path = PathForSecondInstance(path);
    {
        std::lock_guard lock(traceMutex);
        // Has to be set before the rotation, which reads it through CurrentLogPath. The block
        // releases the lock first, because that function takes it again.
        logPath = path;
    }
    if (!alreadyRunning)
        RotateTraceFiles(tracesFolder);
    if (!path.empty()) {
        // Empties the file, or creates it, for this session. The rotation has to run before this,
        // or the previous log would be lost.
        if (std::FILE* file = std::fopen(path.c_str(), "w"))
            std::fclose(file);
    }
    if (!flushRegistered) {
        // ResetTrace leaves this flag set, so a later setup does not register the flush twice.
        flushRegistered = true;
        std::atexit(&FlushAtExit);
    }
    initialised.store(true, std::memory_order_release);
}

void RotateTraceFiles(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const auto numbered = [](int number) { return trv::FormatC(".%02d.log", number); };
    // Collects the paths before anything is renamed, so the folder does not change while it is
    // being listed. The suffix alone has to match, so logs of different base names are moved along
    // together.
    const auto filesEndingIn = [&](const std::string& suffix) {
        std::vector<fs::path> found;
        std::error_code listError;
        for (fs::directory_iterator entry(folder, listError), end; !listError && entry != end;
             entry.increment(listError)) {
            const std::string name = entry->path().filename().string();
            if (name.size() > suffix.size() && name.ends_with(suffix))
                found.push_back(entry->path());
        }
        return found;
    };

    for (const fs::path& path : filesEndingIn(numbered(9)))
        fs::remove(path, error);
    // Counts downwards so that each target number is already free: "Trace.08.log" moves to 09
    // before 07 moves to 08. Upwards, one file would be pushed through the whole range.
    for (int number = 8; number >= 1; --number) {
        const std::string from = numbered(number);
        const std::string to = numbered(number + 1);
        for (const fs::path& path : filesEndingIn(from)) {
            std::string name = path.filename().string();
            name.replace(name.size() - from.size(), from.size(), to);
            fs::rename(path, path.parent_path() / name, error);
        }
    }
    // Whatever its name, the log a start would empty is kept as the previous session's; a name
    // new at each start (its time in it) has no file yet.
    const std::string current = CurrentLogPath();
    if (current.size() < 4 || !current.ends_with(".log"))
        return;
    // Number 01 was freed by the loop above: "Trace.log" becomes "Trace.01.log". A missing file
    // just sets the error code, which is ignored.
    fs::rename(current, current.substr(0, current.size() - 4) + numbered(1), error);
}

namespace trv {

std::string GetTraceLogPath()
{
    return CurrentLogPath();
}

void FlushTrace()
{
    std::lock_guard lock(traceMutex);
    // Lines that could not be written stay queued for a later attempt.
    if (!pendingLines.empty() && WriteLines(logPath, pendingLines, nullptr))
        pendingLines.clear();
}

void ResetTrace()
{
    // Same lock order as InitTrace, so the two cannot block each other. Waiting lines are
    // discarded, not written, and the next message sets the log up afresh.
    std::lock_guard initLock(initMutex);
    std::lock_guard lock(traceMutex);
    initialised.store(false, std::memory_order_release);
    configuredLevel.store(0, std::memory_order_relaxed);
    detail::traceCeiling.store(INT_MAX, std::memory_order_relaxed);
    logPath.clear();
    pendingLines.clear();
}

} // namespace trv
