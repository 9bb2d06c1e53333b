# Fails when a file of one room includes a header of a room not below it in ROOMS (lowest first).
# A room left out of ROOMS stands alone: it includes only itself. Run by ctest, as
#   cmake -DROOMS="text;file_walk;..." -DFOLDER=<registration folder> -P rooms_check.cmake
get_filename_component(FOLDER ${FOLDER} ABSOLUTE)
file(GLOB_RECURSE sources RELATIVE ${FOLDER} ${FOLDER}/*.h ${FOLDER}/*.cpp ${FOLDER}/*.mm)
set(wrong "")
foreach(source IN LISTS sources)
  if(NOT source MATCHES "^([^/]+)/")
    continue()  # main.cpp, which is above every room
  endif()
  set(room ${CMAKE_MATCH_1})
  list(FIND ROOMS ${room} level)
  file(STRINGS ${FOLDER}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"registration/[^/]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE ".*\"registration/([^/]+)/.*" "\\1" included "${line}")
    list(FIND ROOMS ${included} includedLevel)
    if(NOT included STREQUAL room AND (level EQUAL -1 OR includedLevel EQUAL -1 OR includedLevel GREATER level))
      string(APPEND wrong "  ${source}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(wrong)
  message(FATAL_ERROR "includes against the rooms' order (${ROOMS}, lowest first):\n${wrong}")
endif()
