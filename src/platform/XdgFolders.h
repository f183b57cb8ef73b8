#pragma once

#include <string>
#include <string_view>

// The user's base folders of the freedesktop layout. A variable that is unset, empty or holds a
// relative path does not count (the layout's own rule), and the folder under $HOME is taken;
// without a home, under /tmp. No folder is created here.

namespace trv {

// The folder $`variable` names, else `homeRelative` (".local/state") under the home folder.
std::string GetXdgUserFolder(const char* variable, std::string_view homeRelative);

// $XDG_CONFIG_HOME, ~/.config by default.
std::string GetXdgConfigHome();
// $XDG_DATA_HOME, ~/.local/share by default.
std::string GetXdgDataHome();
// $XDG_STATE_HOME, ~/.local/state by default: data that should outlive a reboot but is not
// worth a backup of its own, such as crash-recovery copies.
std::string GetXdgStateHome();

} // namespace trv
