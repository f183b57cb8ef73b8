#include "KLV/Folders.h"

#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <glob.h>
#include <mutex>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> Glob(const std::string& pattern)
{
    std::vector<std::string> paths;
    glob_t matches{};
    if (::glob(trv::NormalizePath(pattern).c_str(), 0, nullptr, &matches) == 0) {
        for (std::size_t index = 0; index < matches.gl_pathc; ++index)
            paths.emplace_back(matches.gl_pathv[index]);
    }
    ::globfree(&matches);
    return paths;
}

void RemoveAll(std::string& text, std::string_view word)
{
    for (std::size_t position = text.find(word); position != std::string::npos;
         position = text.find(word, position))
        text.erase(position, word.size());
}

bool IsFile(const std::string& path)
{
    struct stat status
    {
    };
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The program as the first argument when it names a file (its path may hold blanks), else the
// program text read as a command line; then the arguments.
std::vector<std::string> CommandArguments(const std::string& program, const std::string& arguments)
{
    std::vector<std::string> all;
    if (IsFile(program))
        all.push_back(program);
    else
        all = trv::SplitCommandLine(program);
    for (std::string& argument : trv::SplitCommandLine(arguments))
        all.push_back(std::move(argument));
    return all;
}

bool IsFolder(const std::string& path)
{
    struct stat status
    {
    };
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

std::string GetExeFolder()
{
    return trv::GetProgramFolder();
}

std::string GetExeFileName()
{
    return trv::GetPathFileName(trv::GetExecutablePath());
}

std::string GetExeBaseName()
{
    std::string name = GetExeFileName();
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

std::string GetCommonFilesFolder()
{
    return "/usr/lib";
}

std::string GetTempFolder(int perProcess)
{
    std::string folder;
    if (const char* temporary = std::getenv("TMPDIR"); temporary && *temporary)
        folder = temporary;
    else
        folder = "/tmp";
    if (folder.back() != '/')
        folder += '/';
    if (perProcess != 1)
        return folder;
    // The id is read once: a forked child keeps the folder of the process that set it up.
    static const std::string processFolder = "Trevantor" + std::to_string(::getpid()) + "/";
    return folder + processFolder;
}

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kProcessFolderPrefix = "Trevantor";

// Folders of this process's id last changed before this moment are an earlier process's.
const fs::file_time_type processStart = fs::file_time_type::clock::now();

// The process id a per-process folder's name carries; 0 when the name is not one.
int ProcessFolderId(std::string_view name)
{
    if (!name.starts_with(kProcessFolderPrefix))
        return 0;
    name.remove_prefix(kProcessFolderPrefix.size());
    if (name.empty() || name.size() > 9)
        return 0;
    int id = 0;
    for (const char digit : name) {
        if (digit < '0' || digit > '9')
            return 0;
        id = id * 10 + (digit - '0');
    }
    return id;
}

bool ProcessRuns(int id)
{
    return ::kill(id, 0) == 0 || errno == EPERM;
}

bool IsOpenFolder(int descriptor, const std::string& path)
{
    struct stat held
    {
    };
    struct stat named
    {
    };
    return ::fstat(descriptor, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// A process's folder is removed only when its process no longer runs and no live process holds
// its lock (a new process of a reused id takes the lock before it uses the folder).
void RemoveAbandonedFolder(const fs::path& folder, int id)
{
    if (ProcessRuns(id))
        return;
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && !ProcessRuns(id)) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    ::close(descriptor);
}

// Creates the folder and holds a shared lock on it for the life of the process; -1 when it
// cannot be opened. A sweeper that found the folder before it was ours finishes first; when it
// removed the folder, the folder is made again.
int LockFolder(const std::string& folder)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::error_code ignored;
        fs::create_directories(folder, ignored);
        const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0)
            return -1;
        if (::flock(descriptor, LOCK_SH) == 0 && IsOpenFolder(descriptor, folder))
            return descriptor;
        ::close(descriptor);
    }
    return -1;
}

struct TOwnTempFolder
{
    int processId = 0; // the process that claimed it; a forked child never removes it
    int lock = -1;
    std::string path;
};

std::mutex ownTempFolderMutex;
TOwnTempFolder ownTempFolder;

void RemoveOwnTempFolder()
{
    const std::lock_guard lock(ownTempFolderMutex);
    if (ownTempFolder.processId != ::getpid())
        return;
    std::error_code ignored;
    fs::remove_all(ownTempFolder.path, ignored);
    if (ownTempFolder.lock >= 0)
        ::close(ownTempFolder.lock);
    ownTempFolder = TOwnTempFolder();
}

void ClaimTempFolder(const std::string& folder)
{
    RemoveAbandonedTempFolders();
    std::error_code error;
    const fs::file_time_type changed = fs::last_write_time(folder, error);
    if (!error && changed < processStart)
        fs::remove_all(folder, error);
    ownTempFolder.lock = LockFolder(folder);
    ownTempFolder.processId = ::getpid();
    ownTempFolder.path = folder;
    static const bool registered = std::atexit(RemoveOwnTempFolder) == 0;
    (void)registered;
}

} // namespace

void RemoveAbandonedTempFolders()
{
    std::error_code error;
    for (fs::directory_iterator entry(GetTempFolder(0), error), end; !error && entry != end;
         entry.increment(error)) {
        const int id = ProcessFolderId(entry->path().filename().string());
        std::error_code ignored;
        if (id > 0 && id != ::getpid() &&
            entry->symlink_status(ignored).type() == fs::file_type::directory)
            RemoveAbandonedFolder(entry->path(), id);
    }
}

std::string CreateTempFolder()
{
    const std::string folder = GetTempFolder(1);
    const std::lock_guard lock(ownTempFolderMutex);
    // Only the process the folder is named after claims it (not a child forked after the name
    // was read).
    const std::string name = fs::path(folder).parent_path().filename().string();
    if (ownTempFolder.processId != ::getpid() && ProcessFolderId(name) == ::getpid())
        ClaimTempFolder(folder);
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder;
}

bool FileExists(const std::string& pattern)
{
    return !Glob(pattern).empty();
}

void DeleteFiles(const std::string& pattern)
{
    for (const std::string& path : Glob(pattern)) {
        if (!IsFolder(path))
            ::unlink(path.c_str());
    }
}

std::string GetMapDataPath()
{
    std::error_code error;
    const std::string current = std::filesystem::current_path(error).string();
    if (error)
        return {};
    return trv::NormalizePath(
        trv::GetProfileString("Locator", "MapPath0", "", trv::JoinPath(current, "MapServ.cfg")));
}

std::string GetMapGeoFiles()
{
    const std::string folder = GetMapDataPath();
    if (folder.empty())
        return {};
    const std::vector<std::string> matches = Glob(trv::JoinPath(folder, "*.geo"));
    if (matches.empty() || !IsFolder(matches.front()))
        return {};
    return matches.front();
}

int StartProcess(bool closeHandle, const std::string& program, const std::string& arguments)
{
    trv::SpawnOptions options;
    options.idlePriority = true;
    options.nullStandardStreams = true;
    const int processId = trv::SpawnProcess(CommandArguments(program, arguments), options);
    if (processId <= 0)
        return 0;
    if (!closeHandle)
        return processId;
    trv::ReleaseProcess(processId);
    return 0;
}

bool RunProgram(int /*showMode*/, unsigned creationFlags, const std::string& program,
                const std::string& arguments, bool wait)
{
    std::string programText = program;
    std::string argumentText = arguments;
    RemoveAll(programText, "%*");
    RemoveAll(argumentText, "%*");
    trv::SpawnOptions options;
    options.idlePriority = (creationFlags & IDLE_PRIORITY_CLASS) != 0;
    const int processId = trv::SpawnProcess(CommandArguments(programText, argumentText), options);
    if (processId <= 0)
        return false;
    if (wait)
        trv::WaitForProcess(processId, -1);
    else
        trv::ReleaseProcess(processId);
    return true;
}
