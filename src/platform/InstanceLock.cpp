/*
 * Marks a running instance by an exclusive flock on a file named after the marker. The descriptor
 * stays open because closing it drops the lock.
 */
#include "platform/InstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace trv {

namespace {

// The descriptor that holds the lock; -1 when none is held.
int heldDescriptor = -1;

} // namespace

std::string InstanceMarkerPath(std::string_view name)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime != nullptr && runtime[0] == '/' ? runtime : "/tmp";
    if (folder.back() != '/')
        folder += '/';
    return folder + std::string(name) + ".lock";
}

bool CreateInstanceMarker(std::string_view name)
{
    // The lock belongs to the opened file, so reopening would otherwise clash with this process's
    // own lock.
    ReleaseInstanceMarker();
    const std::string path = InstanceMarkerPath(name);
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
        heldDescriptor = descriptor;
        return false;
    }
    // Read before close, which may change errno; other lock errors count as not running.
    const bool held = errno == EWOULDBLOCK;
    ::close(descriptor);
    return held;
}

void ReleaseInstanceMarker()
{
    if (heldDescriptor < 0)
        return;
    ::close(heldDescriptor);
    heldDescriptor = -1;
}

} // namespace trv
