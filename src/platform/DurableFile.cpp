#include "platform/DurableFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

} // namespace

bool ReplaceFileDurably(const std::string& target,
                        const std::function<bool(const std::string& temporary)>& write,
                        std::string* reason)
{
    const std::string temporary = target + ".~" + std::to_string(::getpid()) + "." +
                                  std::to_string(temporaryCounter.fetch_add(1));
    ::unlink(temporary.c_str());
    RemoveStaleTemporaries(target);
    errno = 0;
    if (!write(temporary))
        return Fail(temporary, reason, errno ? std::strerror(errno) : "not written");
    struct stat existing
    {
    };
    if (::stat(target.c_str(), &existing) == 0)
        ::chmod(temporary.c_str(), existing.st_mode & 07777);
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
        [bytes](const std::string& temporary) {
            const int descriptor =
                ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (descriptor < 0)
                return false;
            std::size_t written = 0;
            while (written < bytes.size()) {
                const ssize_t count =
                    ::write(descriptor, bytes.data() + written, bytes.size() - written);
                if (count < 0 && errno == EINTR)
                    continue;
                if (count <= 0)
                    break;
                written += static_cast<std::size_t>(count);
            }
            return ::close(descriptor) == 0 && written == bytes.size();
        },
        reason);
}

} // namespace trv
