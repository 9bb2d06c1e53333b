# Compiler settings shared by every target of ours, through one INTERFACE target so that
# third-party headers and Debian's libraries are not held to our warning level.
add_library(tessark_options INTERFACE)
target_compile_options(tessark_options INTERFACE
  -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor -Wpedantic)
if(APPLE)
  # The Objective-C++ is written to be right with and without ARC; on Apple it gets ARC.
  target_compile_options(tessark_options INTERFACE $<$<COMPILE_LANGUAGE:OBJCXX>:-fobjc-arc>)
endif()
if(TESSARK_WERROR)
  target_compile_options(tessark_options INTERFACE -Werror)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/Hardening.cmake)
target_link_libraries(tessark_options INTERFACE tessark_hardening)
# Builds in different folders give the same programs: no source or build path in the debug
# information or in __FILE__. The build folder may lie inside the source folder, so its map comes
# last: GCC tries the last map first, clang the longest prefix.
target_compile_options(tessark_options INTERFACE
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)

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

if(APPLE)
  # Xcode runs a CodeSign step of its own after ours, which would sign the bundle again without
  # our entitlements or the hardened runtime; the Makefile and Ninja generators sign only as below.
  if(CMAKE_GENERATOR STREQUAL "Xcode")
    message(FATAL_ERROR "The Xcode generator is not supported: Xcode's own signing step would "
                        "re-sign the programs without their entitlements. Use -G Ninja or "
                        "-G \"Unix Makefiles\".")
  endif()

  # Signs a program after every build, with the hardened runtime: ad hoc ("-") unless an identity
  # is given. A BUNDLE is signed as a whole directory, which seals its Info.plist too.
  set(TESSARK_CODESIGN_IDENTITY "-" CACHE STRING "codesign identity for the programs; \"-\" signs ad hoc")
  function(tessark_codesign target)
    cmake_parse_arguments(PARSE_ARGV 1 sign "BUNDLE" "IDENTIFIER;ENTITLEMENTS" "")
    set(arguments --force --options runtime --sign "${TESSARK_CODESIGN_IDENTITY}")
    if(NOT TESSARK_CODESIGN_IDENTITY STREQUAL "-")
      list(APPEND arguments --timestamp)
    endif()
    if(sign_IDENTIFIER)
      list(APPEND arguments --identifier "${sign_IDENTIFIER}")
    endif()
    if(sign_ENTITLEMENTS)
      list(APPEND arguments --entitlements "${sign_ENTITLEMENTS}")
    endif()
    set(path "$<TARGET_FILE:${target}>")
    if(sign_BUNDLE)
      set(path "$<TARGET_BUNDLE_DIR:${target}>")
    endif()
    add_custom_command(TARGET ${target} POST_BUILD COMMAND codesign ${arguments} "${path}" VERBATIM)
  endfunction()
endif()
