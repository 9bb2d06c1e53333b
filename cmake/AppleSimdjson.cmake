# simdjson for macOS, linked statically. Programs signed with the hardened runtime load only the
# system's libraries and those signed with their own Team ID (library validation), so a program
# pointing at Homebrew's libsimdjson.dylib would not even start when signed ad hoc, and could not
# be shipped inside an application anyway. Links tessark_simdjson to a static simdjson, from:
#   1. TESSARK_SIMDJSON_SOURCE_DIR, simdjson's source tree, built here for CMAKE_OSX_ARCHITECTURES;
#   2. else the simdjson package found, when it is static already (one built and installed with
#      BUILD_SHARED_LIBS=OFF, as the universal build does);
#   3. else the package's static library beside its shared one, when it holds every architecture
#      asked for: Homebrew's formula builds with SIMDJSON_BUILD_STATIC_LIB, which installs
#      libsimdjson_static.a as the target simdjson::simdjson_static (older formulae installed a
#      libsimdjson.a that no target names).

set(TESSARK_SIMDJSON_SOURCE_DIR "" CACHE PATH
  "macOS: simdjson's source tree, built here as a static library for the target architectures")
find_program(TESSARK_LIPO lipo)

# simdjson 4.3 and later add SIMDJSON_DEVELOPMENT_CHECKS to the compile definitions of their
# targets, in every configuration, so everything linking them would ship simdjson's development
# checks. Taken out here; simdjson's header still turns them on where NDEBUG is not defined and
# nothing is optimised, as in a Debug build.
function(tessark_simdjson_without_development_checks target)
  # A target built here has its own definitions too; an imported one was compiled already.
  get_target_property(imported ${target} IMPORTED)
  set(properties INTERFACE_COMPILE_DEFINITIONS)
  if(NOT imported)
    list(APPEND properties COMPILE_DEFINITIONS)
  endif()
  foreach(property IN LISTS properties)
    get_target_property(definitions ${target} ${property})
    if(definitions)
      list(FILTER definitions EXCLUDE REGEX "^SIMDJSON_DEVELOPMENT_CHECKS(=.*)?$")
      set_target_properties(${target} PROPERTIES ${property} "${definitions}")
    endif()
  endforeach()
endfunction()

# Links the static simdjson target named, whose archive is at archive, when it holds every
# architecture asked for; else stops configure and names the three ways.
function(tessark_link_static_simdjson target archive)
  if(CMAKE_OSX_ARCHITECTURES AND TESSARK_LIPO)
    execute_process(COMMAND ${TESSARK_LIPO} -archs "${archive}" OUTPUT_VARIABLE architectures
                    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE lipo_status)
    separate_arguments(architectures)
    foreach(architecture IN LISTS CMAKE_OSX_ARCHITECTURES)
      if(NOT lipo_status EQUAL 0 OR NOT architecture IN_LIST architectures)
        tessark_no_static_simdjson("${archive} does not hold ${architecture}")
      endif()
    endforeach()
  endif()
  tessark_simdjson_without_development_checks(${target})
  target_link_libraries(tessark_simdjson INTERFACE ${target})
  message(STATUS "simdjson: linked statically from ${archive}")
endfunction()

function(tessark_no_static_simdjson problem)
  message(FATAL_ERROR
    "simdjson must be linked statically on macOS (a hardened program refuses a non-system dylib "
    "signed without its Team ID), but ${problem}. Set TESSARK_SIMDJSON_SOURCE_DIR to simdjson's "
    "source tree to build it here, or point CMAKE_PREFIX_PATH at a static install, or at one that "
    "exports simdjson::simdjson_static (SIMDJSON_BUILD_STATIC_LIB, as Homebrew's does).")
endfunction()

# The file an imported target stands for, in whichever configuration it was installed.
function(tessark_imported_location target variable)
  get_target_property(configurations ${target} IMPORTED_CONFIGURATIONS)
  foreach(configuration IN LISTS configurations)
    get_target_property(location ${target} IMPORTED_LOCATION_${configuration})
    if(location)
      set(${variable} "${location}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${variable} "" PARENT_SCOPE)
endfunction()

if(TESSARK_SIMDJSON_SOURCE_DIR)
  set(BUILD_SHARED_LIBS OFF)
  set(SIMDJSON_DEVELOPER_MODE OFF CACHE BOOL "" FORCE)
  # SYSTEM: its headers are not clean under our warnings (-Wsign-conversion), which -Werror would
  # turn into errors in every file of ours that includes them.
  add_subdirectory(${TESSARK_SIMDJSON_SOURCE_DIR} ${CMAKE_BINARY_DIR}/simdjson EXCLUDE_FROM_ALL SYSTEM)
  tessark_simdjson_without_development_checks(simdjson)
  target_link_libraries(tessark_simdjson INTERFACE simdjson)
  return()
endif()

find_package(simdjson CONFIG REQUIRED)

if(TARGET simdjson::simdjson_static)
  tessark_imported_location(simdjson::simdjson_static archive)
  tessark_link_static_simdjson(simdjson::simdjson_static "${archive}")
  return()
endif()

tessark_imported_location(simdjson::simdjson location)
if(location MATCHES "\\.a$")
  tessark_link_static_simdjson(simdjson::simdjson "${location}")
  return()
endif()

# Older Homebrew formulae installed the archive libsimdjson.a beside the shared library, outside
# the package's targets: linked in its place, with the package's include folder and definitions.
get_filename_component(library_dir "${location}" DIRECTORY)
set(archive "${library_dir}/libsimdjson.a")
if(NOT EXISTS "${archive}")
  tessark_no_static_simdjson("the simdjson package at ${simdjson_DIR} holds only ${location}")
endif()
add_library(tessark_simdjson_archive STATIC IMPORTED)
set_target_properties(tessark_simdjson_archive PROPERTIES IMPORTED_LOCATION "${archive}")
foreach(property IN ITEMS INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_FEATURES)
  get_target_property(value simdjson::simdjson ${property})
  if(value)
    set_target_properties(tessark_simdjson_archive PROPERTIES ${property} "${value}")
  endif()
endforeach()
tessark_link_static_simdjson(tessark_simdjson_archive "${archive}")
