# Configures scratch copies of the source tree with one layering fault each and expects the
# build to refuse it with a message naming both libraries:
#   1. src/params links trv_model: the configuration fails;
#   2. a header of src/params includes one of src/model: its header check unit fails to build;
#   3. the same include by a relative path ("../model/X.h"): the configuration fails;
#   4. above the document, a view includes the gene header, a view includes a header of the
#      document that leads to the engine two includes away, a service calls the document's
#      incumbent helper, a dialog includes the document's private header of the decoded plan,
#      the shell names the optimiser's plan state outside its table of program objects (and,
#      once they join the check, a report reads the decoded gene): each configuration fails.
# Run with -DSOURCE_DIR=... -DSCRATCH_DIR=... -DGENERATOR=... -DCXX_COMPILER=...

function(copy_tree target)
  file(REMOVE_RECURSE ${target})
  file(MAKE_DIRECTORY ${target})
  file(COPY ${SOURCE_DIR}/CMakeLists.txt ${SOURCE_DIR}/cmake ${SOURCE_DIR}/src
       DESTINATION ${target})
endfunction()

function(configure source build output result)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${source} -B ${build} -G ${GENERATOR}
            -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DTRV_BUILD_TESTS=OFF -DTRV_BUILD_BENCH=OFF
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
  set(${output} "${out}${err}" PARENT_SCOPE)
  set(${result} ${code} PARENT_SCOPE)
endfunction()

function(expect_refusal what code output pattern)
  if(code EQUAL 0)
    message(FATAL_ERROR "${what}: accepted, expected a refusal")
  endif()
  if(NOT output MATCHES "${pattern}")
    message(FATAL_ERROR "${what}: refused without a message matching '${pattern}':\n${output}")
  endif()
  message(STATUS "${what}: refused as expected")
endfunction()

# 1. An upward link.
set(tree ${SCRATCH_DIR}/upward_link)
copy_tree(${tree})
file(APPEND ${tree}/src/params/CMakeLists.txt "target_link_libraries(trv_params PUBLIC trv_model)\n")
configure(${tree} ${tree}/build output code)
expect_refusal("params linking model" "${code}" "${output}" "trv_params links trv_model")

# 2. An upward include, compiled by its header check unit alone.
set(tree ${SCRATCH_DIR}/upward_include)
copy_tree(${tree})
file(WRITE ${tree}/src/params/UpwardProbe.h "#pragma once\n#include \"model/TimeWindow.h\"\n")
configure(${tree} ${tree}/build output code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the tree with an upward include does not configure:\n${output}")
endif()
set(unit_object CMakeFiles/trv_header_check_params.dir/header_check/params_UpwardProbe_h.cpp.o)
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${tree}/build --target ${unit_object}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
expect_refusal("params including model" "${code}" "${out}${err}"
  "trv_params includes model/TimeWindow.h of trv_model")

# 3. An upward include that climbs out of the folder instead of naming the library.
set(tree ${SCRATCH_DIR}/relative_include)
copy_tree(${tree})
file(WRITE ${tree}/src/params/UpwardProbe.h "#pragma once\n#include \"../model/TimeWindow.h\"\n")
configure(${tree} ${tree}/build output code)
expect_refusal("params including model by a relative path" "${code}" "${output}"
  "src/params/UpwardProbe.h includes \"../model/TimeWindow.h\"")
# 4. Readers of the plan above the document that reach for the search.
set(reader_cases
  "views/GeneProbe.cpp|#include \"optimiser/TrevantorGen.h\"|src/views/GeneProbe.cpp: #include \"optimiser/TrevantorGen.h\""
  "views/LeadProbe.cpp|#include \"document/LeadProbe.h\"|src/views/LeadProbe.cpp: #include \"document/LeadProbe.h\""
  "services/HelperProbe.cpp|#define PROBE PairTripsOf(gene, 0)|src/services/HelperProbe.cpp: .*PairTripsOf"
  "views/DecodedProbe.cpp|#define PROBE snapshot.DecodedTrips()|src/views/DecodedProbe.cpp: .*DecodedTrips"
  "services/TripsProbe.cpp|#define PROBE const CTruckTrips*|src/services/TripsProbe.cpp: .*CTruckTrips"
  "dialogs/PrivateProbe.cpp|#include \"document/PlanDecoding.h\"|src/dialogs/PrivateProbe.cpp: .*document/PlanDecoding.h"
  "app/StateProbe.cpp|#define PROBE OptimiserPlanState()|src/app/StateProbe.cpp: .*OptimiserPlanState")
# The reports join the readers once their entry in cmake/Layers.cmake is enabled.
include(${SOURCE_DIR}/cmake/Layers.cmake)
list(FIND TRV_SEARCH_READ_FOLDERS reports reports_checked)
if(reports_checked GREATER_EQUAL 0)
  list(APPEND reader_cases
    "reports/GeneProbe.cpp|#define PROBE DecodedGene(plan)|src/reports/GeneProbe.cpp: .*DecodedGene")
endif()
foreach(case IN LISTS reader_cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  list(GET parts 2 pattern)
  set(tree ${SCRATCH_DIR}/reader_probe)
  copy_tree(${tree})
  # A header of the document that reaches the engine through another header.
  file(WRITE ${tree}/src/document/LeadProbe.h "#pragma once\n#include \"optimiser/EngineStart.h\"\n")
  file(WRITE ${tree}/src/${file} "${line}\n")
  configure(${tree} ${tree}/build output code)
  expect_refusal("${file} reading the search" "${code}" "${output}" "${pattern}")
endforeach()
file(REMOVE_RECURSE ${SCRATCH_DIR})
