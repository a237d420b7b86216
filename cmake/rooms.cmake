# One static library per room of src/. A room sees the headers of the rooms it links and of
# no other: its own directory is staged alone under the build tree, as a link, so that an
# include from a room it does not link fails to compile. A room may link only rooms declared
# before it, so the arrows run one way and no cycle can be declared.

# corvane_room(<target> DIR <path under src> [SOURCES ...] [LINKS ...])
# Declares the room at src/<path>; with no sources it is a room of headers only. Stops the
# configuration when a link names a target not declared yet.
function(corvane_room target)
  cmake_parse_arguments(PARSE_ARGV 1 room "" "DIR" "SOURCES;LINKS")
  foreach(link IN LISTS room_LINKS)
    if(NOT TARGET ${link})
      message(FATAL_ERROR "room ${target} links ${link}, which is not declared before it")
    endif()
  endforeach()
  set(stage ${CMAKE_BINARY_DIR}/rooms/${target})
  get_filename_component(parent ${stage}/${room_DIR} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${stage}/${room_DIR})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${room_DIR} ${stage}/${room_DIR} SYMBOLIC)
  endif()
  if(room_SOURCES)
    add_library(${target} STATIC ${room_SOURCES})
    target_include_directories(${target} PUBLIC ${stage})
    target_link_libraries(${target} PUBLIC ${room_LINKS})
    target_compile_options(${target} PRIVATE ${corvane_warnings})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${stage})
    target_link_libraries(${target} INTERFACE ${room_LINKS})
  endif()
  set_property(GLOBAL APPEND PROPERTY corvane_rooms ${target})
endfunction()
