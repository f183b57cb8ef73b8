#include "platform/DurableFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace trv {

namespace {

std::atomic<unsigned> temporaryCounter{0};

// The folder holding the path, for the fsync that makes the rename durable.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool SyncPath(const std::string& path, int flags)
{
    const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    int result = 0;
    do
        result = ::fsync(descriptor);
    while (result != 0 && errno == EINTR);
    const int error = errno;
    ::close(descriptor);
    errno = error;
    return result == 0;
}

// The pid of "<base>.~<pid>.<n>", or 0 when `name` is no temporary file of `base`.
pid_t TemporaryOwner(std::string_view name, std::string_view base)
{
    const std::string prefix = std::string(base) + ".~";
    if (!name.starts_with(prefix))
        return 0;
    name.remove_prefix(prefix.size());
    const std::size_t dot = name.find('.');
    if (dot == 0 || dot == std::string_view::npos || dot + 1 == name.size())
        return 0;
    const auto digits = [](std::string_view text) {
        return text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!digits(name.substr(0, dot)) || !digits(name.substr(dot + 1)) || dot > 9)
        return 0;
    return static_cast<pid_t>(std::stol(std::string(name.substr(0, dot))));
}

bool AllDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The pid of a text output's temporary "<name>.<pid>-<n>.tmp", or 0 for any other name.
pid_t TextOutputOwner(std::string_view name)
{
    constexpr std::string_view suffix = ".tmp";
    if (!name.ends_with(suffix))
        return 0;
    name.remove_suffix(suffix.size());
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return 0;
    const std::string_view owner = name.substr(dot + 1);
    const std::size_t dash = owner.find('-');
    if (dash == std::string_view::npos || dash > 9 || !AllDigits(owner.substr(0, dash)) ||
        !AllDigits(owner.substr(dash + 1)))
        return 0;
    return static_cast<pid_t>(std::stol(std::string(owner.substr(0, dash))));
}

// The pid of a durable replacement's temporary "<name>.~<pid>.<n>", or 0 for any other name.
pid_t ReplacementOwner(std::string_view name)
{
    const std::size_t mark = name.rfind(".~");
    return mark == std::string_view::npos || mark == 0 ? 0
                                                       : TemporaryOwner(name, name.substr(0, mark));
}

bool ProcessRuns(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

bool Fail(const std::string& temporary, std::string* reason, const std::string& why)
{
    ::unlink(temporary.c_str());
    if (reason)
        *reason = why;
    return false;
}

// A fresh name beside the target, after the temporaries killed runs left for it are gone.
std::string NewTemporary(const std::string& target)
{
    std::string temporary = target + ".~" + std::to_string(::getpid()) + "." +
                            std::to_string(temporaryCounter.fetch_add(1));
    ::unlink(temporary.c_str());
    RemoveStaleTemporaries(target);
    return temporary;
}

// An existing target's permissions go to the file replacing it.
void KeepMode(const std::string& target, const std::string& temporary)
{
    struct stat existing
    {
    };
    if (::stat(target.c_str(), &existing) == 0)
        ::chmod(temporary.c_str(), existing.st_mode & 07777);
}

// Writes `bytes` into a new file at `path`; with `startWriteBack` the disk starts on them at
// once, so that later flushes of many files find their data on its way.
bool WriteNewFile(const std::string& path, std::string_view bytes, bool startWriteBack)
{
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        written += static_cast<std::size_t>(count);
    }
#if defined(__linux__)
    if (startWriteBack && written == bytes.size())
        ::sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)startWriteBack;
#endif
    return ::close(descriptor) == 0 && written == bytes.size();
}

// Runs work(i) for each i below count on up to 8 threads: a flush waits on the disk, which
// serves many at once, where one after another each waits for its own round trip.
void ForEachOnSyncThreads(std::size_t count, const std::function<void(std::size_t)>& work)
{
    constexpr std::size_t kSyncThreads = 8;
    std::atomic<std::size_t> next{0};
    const auto serve = [&] {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            work(i);
    };
    std::vector<std::thread> helpers;
    try {
        for (std::size_t t = 1; t < std::min(count, kSyncThreads); ++t)
            helpers.emplace_back(serve);
    } catch (const std::system_error&) {
        // Fewer threads only make it slower.
    }
    serve();
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace

bool ReplaceFileDurably(const std::string& target,
                        const std::function<bool(const std::string& temporary)>& write,
                        std::string* reason)
{
    const std::string temporary = NewTemporary(target);
    errno = 0;
    if (!write(temporary))
        return Fail(temporary, reason, errno ? std::strerror(errno) : "not written");
    KeepMode(target, temporary);
    if (!SyncPath(temporary, O_RDONLY))
        return Fail(temporary, reason, std::strerror(errno));
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return Fail(temporary, reason, std::strerror(errno));
    // The new file is in place; a folder that cannot be flushed (some file systems refuse) only
    // weakens the guarantee against a power cut, not against a crash of the program.
    SyncPath(FolderOf(target), O_RDONLY | O_DIRECTORY);
    return true;
}

int RemoveStaleTemporaries(const std::string& target)
{
    const std::string folder = FolderOf(target);
    const std::string base = target.substr(target.rfind('/') + 1);
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(directory)) {
        const pid_t owner = TemporaryOwner(entry->d_name, base);
        if (owner > 0 && !ProcessRuns(owner) &&
            ::unlink((folder + "/" + entry->d_name).c_str()) == 0)
            ++removed;
    }
    ::closedir(directory);
    return removed;
}

int RemoveStaleTemporariesIn(const std::string& folder)
{
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(directory)) {
        pid_t owner = TextOutputOwner(entry->d_name);
        if (owner == 0)
            owner = ReplacementOwner(entry->d_name);
        if (owner > 0 && owner != ::getpid() && !ProcessRuns(owner) &&
            ::unlink((folder + "/" + entry->d_name).c_str()) == 0)
            ++removed;
    }
    ::closedir(directory);
    return removed;
}

bool WriteFileDurably(const std::string& target, std::string_view bytes, std::string* reason)
{
    return ReplaceFileDurably(
        target,
        [bytes](const std::string& temporary) { return WriteNewFile(temporary, bytes, false); },
        reason);
}

std::vector<std::string> WriteFilesDurably(const std::vector<TDurableFile>& files)
{
    std::vector<std::string> reasons(files.size());
    std::vector<std::string> temporaries(files.size());
    const auto fail = [&](std::size_t i, const std::string& why) {
        Fail(temporaries[i], &reasons[i], why.empty() ? "not written" : why);
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        temporaries[i] = NewTemporary(files[i].target);
        errno = 0;
        if (!WriteNewFile(temporaries[i], files[i].bytes, true)) {
            fail(i, errno ? std::strerror(errno) : "");
            continue;
        }
        KeepMode(files[i].target, temporaries[i]);
    }
    ForEachOnSyncThreads(files.size(), [&](std::size_t i) {
        if (reasons[i].empty() && !SyncPath(temporaries[i], O_RDONLY))
            fail(i, std::strerror(errno));
    });
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!reasons[i].empty())
            continue;
        if (::rename(temporaries[i].c_str(), files[i].target.c_str()) != 0)
            fail(i, std::strerror(errno));
        else
            folders.push_back(FolderOf(files[i].target));
    }
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    ForEachOnSyncThreads(folders.size(),
                         [&](std::size_t i) { SyncPath(folders[i], O_RDONLY | O_DIRECTORY); });
    return reasons;
}

} // namespace trv
