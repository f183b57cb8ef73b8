/*
 * Supplies the file system calls and the date and attribute conversions of the zip classes on
 * Linux, with attributes in Windows form. The functions share no state and mostly report failure
 * by their result; removing and renaming can throw instead on request. Folder creation and the
 * choice of a temporary file both build on GetPathKind, which gives -1 for a folder, 1 for
 * anything else that exists and 0 when stat fails.
 */
#include "zip/ZipPlatform.h"

#include "platform/DurableFile.h"
#include "zip/ZipException.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace ZipPlatform {

namespace {

std::string WithoutTrailingSeparatorsOf(std::string path)
{
    // The size test keeps a lone "/" from becoming an empty path.
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) {
        path.pop_back();
    }
    return path;
}

std::string ParentOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        // A relative name without a slash has no parent to create; ForceDirectory then goes
        // straight to mkdir.
        return {};
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

bool ForceDirectory(const std::string& folder)
{
    const std::string path = WithoutTrailingSeparatorsOf(folder);
    if (path.empty() || path == "/") {
        return true;
    }
    const int kind = GetPathKind(path);
    if (kind == -1) {
        return true;
    }
    if (kind == 1) {
        return false;
    }
    const std::string parent = ParentOf(path);
    // Parents are made first, because mkdir creates one level only. For "/a/b/c" with "/a"
    // present, the recursion stops at "/a", then makes "/a/b" and "/a/b/c".
    if (!parent.empty() && !ForceDirectory(parent)) {
        return false;
    }
    // Another process may create the folder after the check above; EEXIST is then a success,
    // provided that it really is a folder.
    return ::mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && GetPathKind(path) == -1);
}

int GetPathKind(const std::string& path)
{
    struct stat status
    {
    };
    // stat follows links, so a link to a folder counts as a folder, and a dangling link as absent.
    if (::stat(path.c_str(), &status) != 0) {
        return 0;
    }
    return S_ISDIR(status.st_mode) ? -1 : 1;
}

std::string GetCurrentFolder()
{
    std::vector<char> buffer(4096);
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        return {};
    }
    return buffer.data();
}

std::uint64_t GetDeviceFreeSpace(const std::string& path)
{
    struct statvfs status
    {
    };
    if (::statvfs(path.c_str(), &status) != 0) {
        return 0;
    }
    // Counts the blocks open to ordinary users, not those reserved for root, and widens before
    // multiplying so that large disks do not overflow.
    return std::uint64_t(status.f_bavail) * status.f_frsize;
}

bool IsDriveRemovable(const std::string&)
{
    return false;
}

bool SetVolumeLabel(const std::string&, const std::string&)
{
    return false;
}

bool RemoveFile(const std::string& path, bool throwOnError)
{
    if (::unlink(path.c_str()) == 0) {
        return true;
    }
    // Nothing may disturb errno between the failed call and the exception, which records it for
    // its description.
    if (throwOnError) {
        throw CZipException(CZipException::removeFailed, path);
    }
    return false;
}

bool RenameFile(const std::string& oldPath, const std::string& newPath, bool throwOnError)
{
    // Through the durable replacement, so the archive that takes the new name is on disk; a
    // link, not a move, so that a failure leaves the old name in place.
    if (trv::ReplaceFileDurably(newPath,
                                [&oldPath](const std::string& temporary) {
                                    return ::link(oldPath.c_str(), temporary.c_str()) == 0;
                                }) &&
        ::unlink(oldPath.c_str()) == 0) {
        return true;
    }
    // Also reached when the replacement worked and only the unlink failed; both names then exist.
    if (throwOnError) {
        throw CZipException(CZipException::renameFailed, oldPath);
    }
    return false;
}

bool SetFileModTime(const std::string& path, std::time_t time)
{
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_NOW;
    // -1 is what mktime returns for a time it cannot represent, so a failed DosToTime result leads
    // to the current time here.
    if (time == std::time_t(-1)) {
        times[1].tv_sec = 0;
        times[1].tv_nsec = UTIME_NOW;
    } else {
        times[1].tv_sec = time;
        times[1].tv_nsec = 0;
    }
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool GetFileModTime(const std::string& path, std::time_t& time)
{
    struct stat status
    {
    };
    if (::stat(path.c_str(), &status) != 0) {
        return false;
    }
    time = status.st_mtime;
    return true;
}

bool GetFileAttr(const std::string& path, std::uint32_t& attributes)
{
    struct stat status
    {
    };
    if (::stat(path.c_str(), &status) != 0) {
        return false;
    }
    attributes = S_ISDIR(status.st_mode) ? kAttributeFolder : kAttributeArchive;
    // The owner's write bit alone decides, whoever is asking.
    if (!(status.st_mode & S_IWUSR)) {
        attributes |= kAttributeReadOnly;
    }
    return true;
}

bool SetFileAttr(const std::string& path, std::uint32_t attributes)
{
    struct stat status
    {
    };
    if (::stat(path.c_str(), &status) != 0) {
        return false;
    }
    mode_t mode = status.st_mode & 07777;
    // Read-only takes the write bits from everyone, but clearing it gives back only the owner's:
    // 0664 becomes 0444 and then 0644.
    if (attributes & kAttributeReadOnly) {
        mode &= ~mode_t(0222);
    } else {
        mode |= S_IWUSR;
    }
    // An unchanged mode needs no chmod, which would fail for a user who does not own the file.
    if (mode == (status.st_mode & 07777)) {
        return true;
    }
    return ::chmod(path.c_str(), mode) == 0;
}

bool GetFileSize(const std::string& path, std::uint64_t& size)
{
    struct stat status
    {
    };
    if (::stat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) {
        return false;
    }
    size = std::uint64_t(status.st_size);
    return true;
}

std::string GetTempFileName(const std::string& folder, std::uint64_t needed)
{
    // Tried in order: the caller's folder, the temporary folder, the current folder. One that is
    // missing or too full is passed over, and an empty result means that none would do.
    std::vector<std::string> candidates;
    if (!folder.empty()) {
        candidates.push_back(folder);
    }
    const char* temporary = std::getenv("TMPDIR");
    candidates.push_back(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp");
    candidates.push_back(GetCurrentFolder());
    for (const std::string& candidate : candidates) {
        if (candidate.empty() || GetPathKind(candidate) != -1 ||
            GetDeviceFreeSpace(candidate) < needed) {
            continue;
        }
        std::string pattern = WithoutTrailingSeparatorsOf(candidate) + "/ZARXXXXXX";
        // mkstemp replaces the X characters in place and creates the file, which reserves the
        // name. An empty file is therefore left behind for the caller to use or remove.
        const int descriptor = ::mkstemp(pattern.data());
        if (descriptor >= 0) {
            ::close(descriptor);
            return pattern;
        }
    }
    return {};
}

void TimeToDos(std::time_t time, std::uint16_t& dosDate, std::uint16_t& dosTime)
{
    struct tm local
    {
    };
    if (::localtime_r(&time, &local) == nullptr) {
        dosDate = 0;
        dosTime = 0;
        return;
    }
    const int year = local.tm_year + 1900;
    // Dates count from 1980 and earlier years are raised to it, with month and day kept.
    const int yearBits = year > 1980 ? year - 1980 : 0;
    // Year from bit 9, month from bit 5, day below: 15 March 2024 is 44 * 512 + 3 * 32 + 15 =
    // 22639. The time is packed likewise in two-second units, so 14:30:11 is stored as 14:30:10.
    dosDate = std::uint16_t(yearBits * 512 + (local.tm_mon + 1) * 32 + local.tm_mday);
    dosTime = std::uint16_t(local.tm_hour * 2048 + local.tm_min * 32 + local.tm_sec / 2);
}

std::time_t DosToTime(std::uint16_t dosDate, std::uint16_t dosTime)
{
    struct tm local
    {
    };
    // tm_year counts from 1900 and the DOS year from 1980, hence 80: 22639 >> 9 is 44, giving 124
    // for 2024. A date of 0 is not rejected; mktime normalises month -1 and day 0 to 30 November
    // 1979.
    local.tm_year = (dosDate >> 9) + 80;
    local.tm_mon = ((dosDate >> 5) & 0x0F) - 1;
    local.tm_mday = dosDate & 0x1F;
    local.tm_hour = dosTime >> 11;
    local.tm_min = (dosTime >> 5) & 0x3F;
    local.tm_sec = (dosTime & 0x1F) * 2;
    // Lets mktime decide whether summer time applied on that date, matching the local time used by
    // TimeToDos.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

std::uint32_t WindowsToUnixAttributes(std::uint32_t attributes)
{
    std::uint32_t mode = (attributes & kAttributeFolder) ? 0040000 : 0100000;
    if (!(attributes & kAttributeHidden)) {
        mode |= 0444;
    }
    if (!(attributes & kAttributeReadOnly)) {
        mode |= 0220;
    }
    // The mode goes into the upper half and the low Windows bits stay below it: a read-only file
    // (0x01) has mode 0100444 and gives 0x81240001. GetSystemAttributes reads back the upper half.
    return (mode << 16) | (attributes & 0xFFFF);
}

} // namespace ZipPlatform
