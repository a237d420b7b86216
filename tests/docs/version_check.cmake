# Checks that the README and the manual pages name the release that project(VERSION) sets:
# the manual pages' title lines, the package names and the JSON's generator shown there.
#
#   cmake -DVERSION=<version> -DSOURCE_DIR=<top of the tree> -P version_check.cmake
set(files README.md doc/corvane.1 doc/corvane-graph.1 doc/corvane-graph-json.md)
set(failed FALSE)
foreach(file IN LISTS files)
  file(READ ${SOURCE_DIR}/${file} text)
  string(REGEX MATCHALL "(Corvane |corvane-graph |corvane_|corvane-)[0-9]+(\\.[0-9]+)+" named
         "${text}")
  if(NOT named)
    message(SEND_ERROR "${file} names no release")
    set(failed TRUE)
  endif()
  foreach(name IN LISTS named)
    string(REGEX MATCH "[0-9]+(\\.[0-9]+)+$" release "${name}")
    if(NOT release STREQUAL VERSION)
      message(SEND_ERROR "${file}: '${name}' is not release ${VERSION}")
      set(failed TRUE)
    endif()
  endforeach()
endforeach()
if(NOT failed)
  message(STATUS "the README and the manual pages name release ${VERSION}")
endif()
