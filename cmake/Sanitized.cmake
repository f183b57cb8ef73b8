# The test build runs under AddressSanitizer and UBSan.
#
# With TRV_SANITIZE (the default of a build with tests, apart from the ThreadSanitizer and fuzzing
# builds, which instrument every object themselves) every object of the build is compiled with
# both sanitizers: the libraries, the test programs, the fuzz replay program, the executables the
# tests start and the benchmark programs the tests run once. One build, so each file compiles
# once; the Release builds of `make demo`, `make bench` and `make vrptw` have no tests and stay
# uninstrumented. Qt is not instrumented, which AddressSanitizer does not need to check our code.

if(TRV_BUILD_TESTS AND NOT TRV_TSAN AND NOT TRV_FUZZ)
  set(trv_sanitize_default ON)
else()
  set(trv_sanitize_default OFF)
endif()
option(TRV_SANITIZE "Build everything under AddressSanitizer and UBSan (the test build)"
       ${trv_sanitize_default})
if(TRV_TSAN OR TRV_FUZZ)
  set(TRV_SANITIZE OFF)
endif()

# The test build's libraries are shared objects: each test, benchmark and program links a few
# small references instead of a copy of every library it uses (a sanitized copy of the upper
# libraries is hundreds of megabytes), a fraction of the link time and of the disk. The Release
# builds keep static libraries.
option(TRV_SHARED_LIBRARIES "Build the src/ libraries as shared objects" ${TRV_SANITIZE})
if(TRV_SHARED_LIBRARIES)
  set(TRV_LIBRARY_TYPE SHARED)
else()
  set(TRV_LIBRARY_TYPE STATIC)
endif()

# Line tables only (-g1): what the sanitizers' reports need, at a fraction of the disk of -g.
# The libraries compile at -O1, under half the compile time of -O2 with the sanitizers. Both
# follow the build type's flags, so they win; a Debug build keeps its own level.
set(TRV_SANITIZE_OPTIONS -fsanitize=address,undefined -fno-omit-frame-pointer -g1)
set(TRV_SANITIZED_LIBRARY_OPTIONS $<$<NOT:$<CONFIG:Debug>>:-O1>)
# What the test programs and the benchmark programs the tests run compile their own code with:
# under the sanitizers -O0, half the compile time of -O1 and checked as fully; in a test build
# without them -O1 with line tables, two fifths of the compile time of -O2 -g spared.
if(TRV_SANITIZE)
  set(TRV_TEST_CODE_OPTIONS -O0)
else()
  set(TRV_TEST_CODE_OPTIONS $<$<NOT:$<CONFIG:Debug>>:-O1> $<$<NOT:$<CONFIG:Debug>>:-g1>)
endif()
# The test and benchmark programs' own code leaves out UBSan's checks of every member access
# (alignment, null, dynamic type): they made a quarter of its compile time. AddressSanitizer still
# stops a null dereference there; the libraries under test, and the parsers the fuzz replay
# compiles in, keep every check.
if(TRV_SANITIZE)
  set(TRV_TEST_CODE_CHECKS -fno-sanitize=alignment,null,vptr)
else()
  set(TRV_TEST_CODE_CHECKS "")
endif()
# The window libraries leave out UBSan's alignment and null checks: nearly all of them there guard
# Qt's inline code, and they made two fifths of those libraries' compile time. No binary data is
# read in them (the alignment check's business) and AddressSanitizer still stops a null
# dereference; the dynamic type check stays, for the casts between widget classes. Every other
# library keeps every check.
set(TRV_WINDOW_LIBRARIES controls views dialogs app)
if(TRV_SANITIZE)
  set(TRV_WINDOW_LIBRARY_CHECKS -fno-sanitize=alignment,null)
else()
  set(TRV_WINDOW_LIBRARY_CHECKS "")
endif()
# Test programs are not position-independent: a sanitized one holds millions of pointers to the
# UBSan check data, each a relocation the loader applies at every start (half the start-up time,
# a third of the binary).
set(TRV_TEST_LINK_OPTIONS -no-pie)

# The sanitizers' settings of every process the tests start: leaks reported (but for the system
# libraries' own, tests/support/lsan.supp) and the first undefined behaviour fatal.
set(TRV_SANITIZER_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")

if(TRV_SANITIZE)
  # GCC's uninitialised-use analysis misfires under the sanitizers.
  add_compile_options(${TRV_SANITIZE_OPTIONS} ${TRV_SANITIZED_LIBRARY_OPTIONS}
                      $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  add_link_options(-fsanitize=address,undefined)
endif()
