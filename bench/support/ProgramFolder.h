#pragma once

#include "platform/Profile.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>

namespace trv::bench {

// The program's files and the sample's program files as `make demo` lays them out, in a
// temporary folder of this process's own ("<prefix>-<pid>"), with the desktop's folders inside
// it, the search on `threads` threads. The caller puts the company into "<folder>/Demo".
inline std::filesystem::path MakeProgramFolder(const std::string& prefix, int threads)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()));
    const fs::path source(TRV_BENCH_SOURCE_DIR);
    const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    fs::create_directories(root / ".desktop" / "tmp");
    fs::create_directories(root / ".desktop" / "runtime");
    fs::permissions(root / ".desktop" / "runtime", fs::perms::owner_all);
    fs::copy(source / "res", root, options);
    fs::copy(source / "samples" / "Program", root, options);
    for (const auto& [variable, folder] : {std::pair{"XDG_CONFIG_HOME", "config"},
                                           {"XDG_DATA_HOME", "share"},
                                           {"XDG_STATE_HOME", "state"},
                                           {"XDG_CACHE_HOME", "cache"},
                                           {"TMPDIR", "tmp"},
                                           {"XDG_RUNTIME_DIR", "runtime"}})
        ::setenv(variable, (root / ".desktop" / folder).c_str(), 1);
    ::setenv("TREVANTOR_HOME", root.c_str(), 1);
    trv::WriteProfileString("Enviroment options", "NumProcs", std::to_string(threads),
                            (root / "Config.ini").string());
    trv::ClearProfileCache();
    return root;
}

} // namespace trv::bench
