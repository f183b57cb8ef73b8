// Linked into every test binary: a binary run by hand finds what CTest's environment gives it,
// the program folder of the build (dictionaries, configuration, the worker program) and the
// offscreen Qt platform. Values already set (by CTest or by the person running it) are kept.
// The desktop folders (state, configuration, data, cache) are never kept: a test that saves
// backup copies, registry values or file types must not write into the user's own folders, nor
// see another test process's.

#include "TestPaths.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const bool kEnvironmentSet = [] {
    ::setenv("TREVANTOR_HOME", trv::test::ProgramDir().c_str(), 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A test's child process (a program it starts) shares its parent's folders.
    if (std::getenv("TRV_TEST_FOLDERS") != nullptr)
        return true;
    const char* temp = std::getenv("TMPDIR");
    const std::string folder = std::string(temp != nullptr && *temp != '\0' ? temp : "/tmp") +
                               "/xdg-" + std::to_string(::getpid());
    ::setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
    ::setenv("TRV_TEST_FOLDERS", folder.c_str(), 1);
    return true;
}();

} // namespace
