#pragma once

#include <string>
#include <string_view>

// The marker of a running instance: an advisory lock on a file named after the marker in
// $XDG_RUNTIME_DIR (or /tmp). Only a held lock marks a running instance, so a file left by a
// killed process never blocks a start. The lock stays held until the process ends.

namespace trv {

// Takes the marker's lock; true when another process holds it (the program is already running).
// A failure to create the file counts as not running.
bool CreateInstanceMarker(std::string_view name);

// The lock file of the marker.
std::string InstanceMarkerPath(std::string_view name);

// Gives up the lock this process holds (tests start clean).
void ReleaseInstanceMarker();

} // namespace trv
