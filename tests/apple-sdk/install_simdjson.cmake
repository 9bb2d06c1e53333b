# Builds simdjson's source release and installs it into a prefix, as a package manager would, so
# that the macOS configure can be pointed at what such a package exports:
#   cmake -DSOURCE=<simdjson source> -DPREFIX=<install prefix> [-DSHARED=ON] -P install_simdjson.cmake
# SHARED=ON builds as Homebrew's formula does (a shared library, and SIMDJSON_BUILD_STATIC_LIB for
# libsimdjson_static.a beside it); otherwise one static library. Built with this machine's
# compiler: only the package's CMake files matter to a configure.
set(build "${PREFIX}-build")
file(REMOVE_RECURSE "${build}" "${PREFIX}")
if(SHARED)
  set(kind -DBUILD_SHARED_LIBS=ON -DSIMDJSON_BUILD_STATIC_LIB=ON)
else()
  set(kind -DBUILD_SHARED_LIBS=OFF)
endif()
# The source release carries include/ but not the single header that install would copy.
execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${build}" -DCMAKE_BUILD_TYPE=Release
                        -DCMAKE_INSTALL_PREFIX=${PREFIX} -DSIMDJSON_SINGLEHEADER=OFF ${kind}
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build "${build}" --target install -j2 COMMAND_ERROR_IS_FATAL ANY)
file(COPY "${SOURCE}/include/" DESTINATION "${PREFIX}/include")
file(REMOVE_RECURSE "${build}")
