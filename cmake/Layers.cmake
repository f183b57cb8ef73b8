# The layering of the src/ libraries, proved by the build.
#
# TRV_LIBRARY_FOLDERS lists the libraries lowest first. A library sees (includes and links) only
# itself and the libraries listed before it; views, dialogs, services and reports see none of
# each other; nothing below src/document links Qt, nothing below src/controls Qt Widgets.
#
# Includes: each library's include path is a view of src/ holding only the folders it may see
# (symbolic links under <build>/layers/<folder>), with a stub after it for every header it may
# not see, so an upward #include stops the build with a message naming both libraries.
# Links: trv_check_layers() checks every library's links once all of them are declared.
# Relative includes ("../model/X.h") would find the header beside the including file, around
# the view: trv_check_relative_includes() refuses them when the library is configured.

set(TRV_PEER_FOLDERS views dialogs services reports)
set(TRV_QT_LOWEST_FOLDER document)
set(TRV_QT_WIDGETS_LOWEST_FOLDER controls)

# Whether `folder` may see `other` (itself or a library below it that is not its peer).
function(trv_layer_sees folder other result)
  list(FIND TRV_LIBRARY_FOLDERS ${folder} own_index)
  list(FIND TRV_LIBRARY_FOLDERS ${other} other_index)
  set(sees FALSE)
  if(other STREQUAL folder)
    set(sees TRUE)
  elseif(other_index GREATER_EQUAL 0 AND other_index LESS own_index)
    set(sees TRUE)
    if(folder IN_LIST TRV_PEER_FOLDERS AND other IN_LIST TRV_PEER_FOLDERS)
      set(sees FALSE)
    endif()
  endif()
  set(${result} ${sees} PARENT_SCOPE)
endfunction()

# The include folder of a library's layer: links to the src/ folders it may see.
function(trv_layer_include_dir folder result)
  set(view ${CMAKE_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${view})
  foreach(other IN LISTS TRV_LIBRARY_FOLDERS)
    trv_layer_sees(${folder} ${other} sees)
    if(sees AND IS_DIRECTORY ${CMAKE_SOURCE_DIR}/src/${other} AND NOT EXISTS ${view}/${other})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${other} ${view}/${other} SYMBOLIC)
    endif()
  endforeach()
  set(${result} ${view} PARENT_SCOPE)
endfunction()

# A folder searched after the layer's own: one stub per header of the libraries the layer may
# not see, each an #error that names both libraries.
function(trv_layer_stub_dir folder result)
  set(stubs ${CMAKE_BINARY_DIR}/layers/${folder}.above)
  foreach(other IN LISTS TRV_LIBRARY_FOLDERS)
    trv_layer_sees(${folder} ${other} sees)
    if(sees OR NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/src/${other})
      continue()
    endif()
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${other}/*.h)
    foreach(header IN LISTS headers)
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/src ${header})
      file(CONFIGURE OUTPUT ${stubs}/${relative} CONTENT
        "#error \"trv_${folder} includes ${relative} of trv_${other}, which is not below it\"\n" @ONLY)
    endforeach()
  endforeach()
  file(MAKE_DIRECTORY ${stubs})
  set(${result} ${stubs} PARENT_SCOPE)
endfunction()

# Compiles `target` with the layer of `folder`: its own view, then the stubs.
function(trv_use_layer target folder)
  trv_layer_stub_dir(${folder} stubs)
  target_compile_options(${target} PRIVATE "SHELL:-idirafter ${stubs}")
endfunction()

# Fails the configuration for each #include of src/<folder> whose path climbs with "..".
function(trv_check_relative_includes folder)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.h
       ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
    foreach(include IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*" "" include "${include}")
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${file})
      message(SEND_ERROR "${relative} includes ${include}: a relative path goes around the "
        "layers; include by the folder of src/ (\"model/X.h\")")
    endforeach()
  endforeach()
endfunction()

# Above the document the plan is read from its published snapshot, never from the running search:
# the optimiser's gene and workspace headers stay below it, and so does every header that leads to
# one, however many includes away; windows, services and controls take none of the search's locks,
# decode none of its genes and call none of the document's incumbent helpers.
set(TRV_PLAN_READER_FOLDERS controls views dialogs services reports app)
set(TRV_SEARCH_STATE_HEADERS KLV/Gen.h KLV/GenEngine.h optimiser/TrevantorGen.h
    optimiser/GeneItems.h optimiser/EstructurasOptimizacionTrevantor.h optimiser/TrevantorEngine.h)
# The folders that must not name the search's objects below.
set(TRV_SEARCH_READ_FOLDERS controls views dialogs services reports app)
# The decoder's own objects a snapshot still keeps are the document's to read (its catalogue
# seam, document/PlanDecoding.h), not theirs.
set(TRV_SEARCH_READ_CALLS GetReadersLock GetBestGeneLock DecodedIncumbent Incumbente TripsOf
    PairTripsOf GeneTripsOf WorkspaceTripsOf EvaluatedIncumbentCopy DecodeInDetail
    TankLastLoadsOf DecodedTrips DecodedGene PublishedPairTrips DecodedPairTrips KeepDecodedTrips
    PlanDecoding KeepPlanDecoding)
set(TRV_SEARCH_READ_NAMES CIncumbentPlan CTruckTrips CWorkspaceTrips TGen CTrevantorGen
    TPlanDecoding OptimiserPlanState)
set(TRV_SEARCH_READ_HEADERS document/IncumbentTrips.h document/AssignmentSupport.h
    document/PlanDecoding.h)
# The shell builds and resets every program-wide object in its start-up order, the optimiser's
# plan state among them: its table of them may name that one.
set(TRV_PROGRAM_OBJECT_FILES src/app/ProgramObjects.cpp)
set(TRV_PROGRAM_OBJECT_NAMES OptimiserPlanState)

# The includes ("...") of one header of src/, as written.
function(trv_header_includes header result)
  file(STRINGS ${header} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  set(includes)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" include "${line}")
    list(APPEND includes ${include})
  endforeach()
  set(${result} "${includes}" PARENT_SCOPE)
endfunction()

# The search's state headers and every header of src/ that includes one of them, directly or
# through others; worked out once per configuration.
function(trv_search_state_closure result)
  get_property(known GLOBAL PROPERTY TRV_SEARCH_STATE_CLOSURE SET)
  if(known)
    get_property(closure GLOBAL PROPERTY TRV_SEARCH_STATE_CLOSURE)
    set(${result} "${closure}" PARENT_SCOPE)
    return()
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.h)
  set(names)
  foreach(header IN LISTS headers)
    file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR}/src ${header})
    string(MAKE_C_IDENTIFIER "${name}" key)
    trv_header_includes(${header} includes_${key})
    list(APPEND names ${name})
  endforeach()
  set(closure ${TRV_SEARCH_STATE_HEADERS})
  set(grown TRUE)
  while(grown)
    set(grown FALSE)
    foreach(name IN LISTS names)
      if(name IN_LIST closure)
        continue()
      endif()
      string(MAKE_C_IDENTIFIER "${name}" key)
      foreach(include IN LISTS includes_${key})
        if(include IN_LIST closure)
          list(APPEND closure ${name})
          set(grown TRUE)
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()
  set_property(GLOBAL PROPERTY TRV_SEARCH_STATE_CLOSURE "${closure}")
  set(${result} "${closure}" PARENT_SCOPE)
endfunction()

# A regular expression matching any of `names` as written ("." taken literally).
function(trv_alternatives names result)
  list(JOIN names "|" joined)
  string(REPLACE "." "\\." joined "${joined}")
  set(${result} "${joined}" PARENT_SCOPE)
endfunction()

function(trv_check_plan_readers folder)
  if(NOT folder IN_LIST TRV_PLAN_READER_FOLDERS)
    return()
  endif()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.h
       ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  trv_search_state_closure(closure)
  trv_alternatives("${closure}" headers)
  trv_alternatives("${TRV_SEARCH_READ_HEADERS}" helperHeaders)
  list(JOIN TRV_SEARCH_READ_CALLS "|" calls)
  list(JOIN TRV_SEARCH_READ_NAMES "|" names)
  set(reads "(^|[^A-Za-z0-9_])((${calls})[ \t]*\\(|(${names})([^A-Za-z0-9_]|$))")
  set(objectNames ${TRV_SEARCH_READ_NAMES})
  list(REMOVE_ITEM objectNames ${TRV_PROGRAM_OBJECT_NAMES})
  list(JOIN objectNames "|" objectNames)
  set(objectReads "(^|[^A-Za-z0-9_])((${calls})[ \t]*\\(|(${objectNames})([^A-Za-z0-9_]|$))")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${file})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${headers})[\">]")
    foreach(include IN LISTS includes)
      string(STRIP "${include}" include)
      message(SEND_ERROR "${relative}: ${include}: above the document the plan is read from "
        "CTrevantorDoc::PlanSnapshot(), not from the search's genes (this header leads to them)")
    endforeach()
    if(NOT folder IN_LIST TRV_SEARCH_READ_FOLDERS)
      continue()
    endif()
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${helperHeaders})[\">]")
    if(relative IN_LIST TRV_PROGRAM_OBJECT_FILES)
      file(STRINGS ${file} found REGEX "${objectReads}")
    else()
      file(STRINGS ${file} found REGEX "${reads}")
    endif()
    foreach(read IN LISTS includes found)
      string(STRIP "${read}" read)
      message(SEND_ERROR "${relative}: \"${read}\" reads the running search or its decoded "
        "plan; windows, services and controls read CTrevantorDoc::PlanSnapshot()")
    endforeach()
  endforeach()
endfunction()

# trv_library_links(<library> <out>): the libraries <library> links, an interface library's too.
function(trv_library_links library out)
  get_target_property(type ${library} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(links ${library} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(links ${library} LINK_LIBRARIES)
  endif()
  set(${out} "${links}" PARENT_SCOPE)
endfunction()

# Fails the configuration for each link that breaks the layering.
function(trv_check_layers)
  list(FIND TRV_LIBRARY_FOLDERS ${TRV_QT_LOWEST_FOLDER} qt_index)
  list(FIND TRV_LIBRARY_FOLDERS ${TRV_QT_WIDGETS_LOWEST_FOLDER} widgets_index)
  foreach(folder IN LISTS TRV_LIBRARY_FOLDERS)
    set(library trv_${folder})
    if(NOT TARGET ${library})
      continue()
    endif()
    list(FIND TRV_LIBRARY_FOLDERS ${folder} own_index)
    trv_library_links(${library} links)
    if(NOT links)
      continue()
    endif()
    foreach(link IN LISTS links)
      if(link MATCHES "^trv_(.+)$")
        set(other ${CMAKE_MATCH_1})
        if(NOT other IN_LIST TRV_LIBRARY_FOLDERS)
          continue()
        endif()
        trv_layer_sees(${folder} ${other} sees)
        if(sees)
          continue()
        endif()
        if(folder IN_LIST TRV_PEER_FOLDERS AND other IN_LIST TRV_PEER_FOLDERS)
          message(SEND_ERROR "${library} links ${link}: views, dialogs, services and reports "
            "link none of each other; share an interface declared in src/document or lower")
        else()
          message(SEND_ERROR "${library} links ${link}, which is not below it: a library links "
            "only libraries listed before it in TRV_LIBRARY_FOLDERS")
        endif()
      elseif(link MATCHES "^Qt[0-9]*::(.+)$")
        set(module ${CMAKE_MATCH_1})
        if(own_index LESS qt_index)
          message(SEND_ERROR "${library} links ${link}: libraries below "
            "trv_${TRV_QT_LOWEST_FOLDER} use no Qt")
        elseif(own_index LESS widgets_index AND module MATCHES "^(Widgets|Gui)$")
          message(SEND_ERROR "${library} links ${link}: libraries below "
            "trv_${TRV_QT_WIDGETS_LOWEST_FOLDER} use QtCore only")
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()
