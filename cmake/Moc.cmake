# trv_moc_without_system(<target>): AUTOMOC of <target> runs moc without the compiler's own include
# folders (cmake/moc-without-system.sh.in): the same generated code (checked on every class when
# this was written) in under half of moc's time.
function(trv_moc_without_system target)
  if(NOT TARGET Qt6::moc)
    return()
  endif()
  get_target_property(moc Qt6::moc IMPORTED_LOCATION)
  if(NOT moc)
    get_target_property(moc Qt6::moc LOCATION)
  endif()
  set(trv_moc ${moc})
  set(trv_moc_skipped "")
  foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    string(APPEND trv_moc_skipped " \"${dir}\"")
  endforeach()
  set(wrapper ${CMAKE_BINARY_DIR}/moc-without-system.sh)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/moc-without-system.sh.in ${wrapper} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                 WORLD_READ WORLD_EXECUTE)
  set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
endfunction()
