// Linked into every test binary: a binary run by hand finds what CTest's environment gives it,
// the program folder of the build (dictionaries, configuration, the worker program) and the
// offscreen Qt platform. Values already set (by CTest or by the person running it) are kept.

#include <cstdlib>

namespace {

const bool kEnvironmentSet = [] {
    ::setenv("TREVANTOR_HOME", TRV_PROGRAM_DIR, 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();

} // namespace
