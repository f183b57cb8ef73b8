// Linked into every test binary: a binary run by hand finds what CTest's environment gives it,
// the program folder of the build (dictionaries, configuration, the worker program) and the
// offscreen Qt platform. Values already set (by CTest or by the person running it) are kept.
// The state folder is never kept: a test that saves backup copies must not write into the
// user's own folder, nor see another test process's copies.

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const bool kEnvironmentSet = [] {
    ::setenv("TREVANTOR_HOME", TRV_PROGRAM_DIR, 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const char* temp = std::getenv("TMPDIR");
    const std::string state = std::string(temp != nullptr && *temp != '\0' ? temp : "/tmp") +
                              "/xdg-state-" + std::to_string(::getpid());
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    return true;
}();

} // namespace
