# tolvane_collect_sources(VAR dir... [EXCLUDE dir...])
# Gathers the .cpp/.h files below the given folders, leaving out the excluded ones,
# so that a new file in a module needs no edit here.
function(tolvane_collect_sources var)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  set(result)
  foreach(dir IN LISTS ARG_UNPARSED_ARGUMENTS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND result ${found})
  endforeach()
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER result EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${ex}/")
  endforeach()
  set(${var} ${result} PARENT_SCOPE)
endfunction()
