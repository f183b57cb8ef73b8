/*
 * Finds a base folder from its environment variable, or else from the home folder.
 */
#include "platform/XdgFolders.h"

#include "platform/Path.h"

#include <cstdlib>

namespace trv {

std::string GetXdgUserFolder(const char* variable, std::string_view homeRelative)
{
    // A relative value is skipped: with XDG_STATE_HOME=state and HOME=/home/u the result is
    // /home/u/.local/state.
    if (const char* value = std::getenv(variable); value && IsAbsolutePath(value))
        return NormalizePath(value);
    const char* home = std::getenv("HOME");
    // An empty HOME counts as none.
    return JoinPath(home && *home ? home : "/tmp", homeRelative);
}

std::string GetXdgConfigHome()
{
    return GetXdgUserFolder("XDG_CONFIG_HOME", ".config");
}

std::string GetXdgDataHome()
{
    return GetXdgUserFolder("XDG_DATA_HOME", ".local/share");
}

std::string GetXdgStateHome()
{
    return GetXdgUserFolder("XDG_STATE_HOME", ".local/state");
}

} // namespace trv
