# Compiler settings shared by every target of ours, through one INTERFACE target so that
# third-party headers and Debian's libraries are not held to our warning level.
add_library(tessark_options INTERFACE)
target_compile_options(tessark_options INTERFACE
  -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor -Wpedantic)
if(TESSARK_WERROR)
  target_compile_options(tessark_options INTERFACE -Werror)
endif()
target_link_options(tessark_options INTERFACE -Wl,-z,relro -Wl,-z,now)

if(TESSARK_SANITIZE)
  # Applied globally so that tests and libraries agree on the runtime.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

if(TESSARK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TESSARK_FUZZ needs clang (libFuzzer)")
  endif()
  # Every library is instrumented for coverage and checked by the sanitizers; the fuzz targets
  # add libFuzzer's main when they link.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
