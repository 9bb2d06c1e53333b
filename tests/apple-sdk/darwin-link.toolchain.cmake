# TEST TOOLCHAIN: the configuration of darwin.toolchain.cmake, made to build and link real Mach-O
# programs for arm64 and x86_64 at once, as a universal build on a Mac does: clang's Darwin driver
# compiles every source for both and joins the slices with llvm-lipo, ld64.lld links each slice
# against text stubs of the system's libraries (usr/lib and the frameworks' .tbd files), and
# llvm-libtool-darwin makes the static libraries, which hold both architectures.
#   -DTESSARK_APPLE_SDK_LINK_SYSROOT=<sysroot/ with the generated libc++ stubs beside it>
#   -DTESSARK_APPLE_SDK_TOOLS=<folder holding lipo (llvm-lipo) for the driver>
include(${CMAKE_CURRENT_LIST_DIR}/darwin.toolchain.cmake)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TESSARK_APPLE_SDK_LINK_SYSROOT TESSARK_APPLE_SDK_TOOLS)

set(CMAKE_OSX_SYSROOT ${TESSARK_APPLE_SDK_LINK_SYSROOT} CACHE PATH "" FORCE)
set(CMAKE_OSX_ARCHITECTURES "arm64;x86_64" CACHE STRING "" FORCE)
foreach(language C CXX OBJCXX)
  string(APPEND CMAKE_${language}_FLAGS_INIT " -B${TESSARK_APPLE_SDK_TOOLS}")
endforeach()
# ld64.lld, which clang 16 runs from its own folder; -adhoc_codesign as Apple's linker signs every
# arm64 program, so an unsigned slice can't pass for one the Mac would start.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -Wl,-adhoc_codesign")
find_program(TESSARK_APPLE_LIBTOOL NAMES llvm-libtool-darwin-16 REQUIRED)
# libtool writes each archive's table of contents already; llvm-ranlib, which an install would run
# on it, reads no universal file.
set(CMAKE_RANLIB /bin/true)
set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/darwin_static_libraries.cmake)
