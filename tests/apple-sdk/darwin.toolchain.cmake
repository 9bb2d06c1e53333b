# TEST TOOLCHAIN: configures this project as CMake configures it on macOS, on a Linux machine, so
# that the compile commands CMake would run on a Mac can be replayed as syntax checks
# (apple_target_compile.py); darwin-link.toolchain.cmake builds on it to link as well. The SDK is
# ours: the labelled declarations in sysroot/, written from Apple's and POSIX's documentation,
# never Apple's headers.
#   -DTESSARK_APPLE_SDK_THIRD_PARTY=<folder holding CLI/, gtest/, gmock/>
#   -DTESSARK_APPLE_SDK_LIBCXX=<libc++'s header folder, c++/v1>
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_VERSION 24.0)  # macOS 15
set(CMAKE_SYSTEM_PROCESSOR arm64)
set(CMAKE_OSX_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/sysroot CACHE PATH "" FORCE)
set(CMAKE_OSX_ARCHITECTURES arm64 CACHE STRING "" FORCE)

# clang 16 with libc++ 16: simdjson 4 needs C++20's constexpr std::string, which libc++ 14 lacks.
find_program(TESSARK_APPLE_CLANG NAMES clang-16 REQUIRED)
find_program(TESSARK_APPLE_CLANGXX NAMES clang++-16 REQUIRED)
foreach(language C CXX OBJCXX)
  set(compiler ${TESSARK_APPLE_CLANGXX})
  if(language STREQUAL "C")
    set(compiler ${TESSARK_APPLE_CLANG})
  endif()
  set(CMAKE_${language}_COMPILER ${compiler})
  set(CMAKE_${language}_COMPILER_TARGET arm64-apple-macos15.0)
endforeach()
# libc++'s headers (Debian's libc++-16-dev), as Apple's toolchain puts them first; our SDK's
# C library comes after them and after clang's own headers, through the sysroot.
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++ -isystem ${TESSARK_APPLE_SDK_LIBCXX}")
set(CMAKE_OBJCXX_FLAGS_INIT "-nostdinc++ -isystem ${TESSARK_APPLE_SDK_LIBCXX}")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)  # compiler checks only compile, the link's too

# Only our stand-ins for the packages a Mac would have, never the Linux machine's own.
set(CMAKE_FIND_ROOT_PATH ${CMAKE_CURRENT_LIST_DIR}/packages)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_PREFIX_PATH /)
# Apple's install_name_tool is never run here: nothing is installed.
set(CMAKE_INSTALL_NAME_TOOL /bin/true)
