# How the test and benchmark programs compile their own code (the libraries they link keep the
# build's flags): TRV_TEST_CODE_OPTIONS and TRV_TEST_CODE_CHECKS (cmake/Sanitized.cmake), unity
# batches of TRV_TEST_UNITY_BATCH_SIZE files.

# Sixteen files a batch: a test batch is mostly the headers it parses and the GoogleTest, Qt and
# standard library code it instantiates, once a batch (at -O0 with the sanitizers every batch
# emits its own copy); two batches of eight merged into one took seven tenths
# of their CPU time.
# Precompiled headers did not pay on top of batches (GCC's, of 130 and 240 MB, cost as much to
# load as they spared of the parse).
set(TRV_TEST_UNITY_BATCH_SIZE 16 CACHE STRING "Test and benchmark files per unity batch")

# A fresh build folder has no recorded test times, and CTest would start the tests in the order
# they are declared: the longest (minutes each, sanitized: the document's, the application's, the
# windowed start-up's, routing's and the dialogs' shards, the sample plan's setup, the runner's
# smoke test) came last and the run ended on them. They get this COST, and CTest starts a higher
# COST sooner; recorded times take over from the second run.
set(TRV_FIRST_TEST_COST 1000)

# trv_test_code(<target>): a test or benchmark program's code compiled and linked as above.
function(trv_test_code target)
  target_compile_options(${target} PRIVATE ${TRV_TEST_CODE_OPTIONS} ${TRV_TEST_CODE_CHECKS})
  target_link_options(${target} PRIVATE ${TRV_TEST_LINK_OPTIONS})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${TRV_UNITY_BUILD}
    UNITY_BUILD_BATCH_SIZE ${TRV_TEST_UNITY_BATCH_SIZE})
  if(TRV_UNITY_BUILD)
    # A batch includes its files, so GCC takes a fixture of a file's anonymous namespace for
    # one declared in a header.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()
