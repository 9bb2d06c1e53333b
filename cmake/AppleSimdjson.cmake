# simdjson for macOS, linked statically. Programs signed with the hardened runtime load only the
# system's libraries and those signed with their own Team ID (library validation), so a program
# pointing at Homebrew's libsimdjson.dylib would not even start when signed ad hoc, and could not
# be shipped inside an application anyway. Links tessark_simdjson to a static simdjson, from:
#   1. TESSARK_SIMDJSON_SOURCE_DIR, simdjson's source tree, built here for CMAKE_OSX_ARCHITECTURES;
#   2. else the simdjson package found, when it is static already (one built and installed with
#      BUILD_SHARED_LIBS=OFF, as the universal build does);
#   3. else the static archive libsimdjson.a that Homebrew installs beside its shared library,
#      when it holds every architecture asked for.

set(TESSARK_SIMDJSON_SOURCE_DIR "" CACHE PATH
  "macOS: simdjson's source tree, built here as a static library for the target architectures")

if(TESSARK_SIMDJSON_SOURCE_DIR)
  set(BUILD_SHARED_LIBS OFF)
  set(SIMDJSON_DEVELOPER_MODE OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TESSARK_SIMDJSON_SOURCE_DIR} ${CMAKE_BINARY_DIR}/simdjson EXCLUDE_FROM_ALL)
  target_link_libraries(tessark_simdjson INTERFACE simdjson)
  return()
endif()

find_package(simdjson CONFIG REQUIRED)

# The file the package's target stands for, in whichever configuration it was installed.
get_target_property(simdjson_configurations simdjson::simdjson IMPORTED_CONFIGURATIONS)
set(simdjson_location "")
foreach(configuration IN LISTS simdjson_configurations)
  get_target_property(simdjson_location simdjson::simdjson IMPORTED_LOCATION_${configuration})
  if(simdjson_location)
    break()
  endif()
endforeach()
if(simdjson_location MATCHES "\\.a$")
  target_link_libraries(tessark_simdjson INTERFACE simdjson::simdjson)
  return()
endif()

get_filename_component(simdjson_library_dir "${simdjson_location}" DIRECTORY)
set(simdjson_archive "${simdjson_library_dir}/libsimdjson.a")
set(simdjson_archive_problem "")
if(NOT EXISTS "${simdjson_archive}")
  set(simdjson_archive_problem "there is no static archive beside ${simdjson_location}")
elseif(CMAKE_OSX_ARCHITECTURES)
  execute_process(COMMAND lipo -archs "${simdjson_archive}" OUTPUT_VARIABLE simdjson_archive_architectures
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE lipo_status)
  separate_arguments(simdjson_archive_architectures)
  foreach(architecture IN LISTS CMAKE_OSX_ARCHITECTURES)
    if(NOT lipo_status EQUAL 0 OR NOT architecture IN_LIST simdjson_archive_architectures)
      set(simdjson_archive_problem "${simdjson_archive} does not hold ${architecture}")
    endif()
  endforeach()
endif()
if(simdjson_archive_problem)
  message(FATAL_ERROR
    "simdjson must be linked statically on macOS (a hardened program refuses a non-system dylib "
    "signed without its Team ID), but ${simdjson_archive_problem}. Set TESSARK_SIMDJSON_SOURCE_DIR "
    "to simdjson's source tree to build it here, or point CMAKE_PREFIX_PATH at a static install.")
endif()

# The archive in place of the package's shared library, with the package's include folder and
# definitions.
add_library(tessark_simdjson_archive STATIC IMPORTED)
set_target_properties(tessark_simdjson_archive PROPERTIES IMPORTED_LOCATION "${simdjson_archive}")
foreach(property IN ITEMS INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_FEATURES)
  get_target_property(value simdjson::simdjson ${property})
  if(value)
    set_target_properties(tessark_simdjson_archive PROPERTIES ${property} "${value}")
  endif()
endforeach()
target_link_libraries(tessark_simdjson INTERFACE tessark_simdjson_archive)
message(STATUS "simdjson: linked statically from ${simdjson_archive}")
