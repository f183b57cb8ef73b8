#include "platform/DurableFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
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
