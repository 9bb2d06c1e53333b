# The hardening Debian's dpkg-buildflags gives a package built with hardening=+all, in one
# INTERFACE target that tessark_options passes on to every target of ours: fortified libc calls,
# the strong stack protector, stack-clash and control-flow protection, full RELRO with immediate
# binding, and position-independent executables.
#
# Only for Linux builds that ship: the sanitizer and fuzz builds bring their own instrumentation
# (and ASan's interceptors clash with _FORTIFY_SOURCE), and Apple's toolchain hardens by default
# and has no -z options (programs for macOS 12 and later use chained fixups: they are bound in
# full at launch and their constant data is made read-only, as relro and now ask for).
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

add_library(tessark_hardening INTERFACE)

if(NOT APPLE)
  target_link_options(tessark_hardening INTERFACE -Wl,-z,relro -Wl,-z,now)
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT TESSARK_SANITIZE AND NOT TESSARK_FUZZ)
  # _FORTIFY_SOURCE works only when optimising (glibc warns otherwise, which -Werror turns into a
  # failure), so a Debug build goes without it. RelWithDebInfo (the default) builds with -O2,
  # Release with -O3, as CMake sets them. Undefined first, in case the compiler predefines it.
  target_compile_options(tessark_hardening INTERFACE
    "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
    -fstack-protector-strong)
  # Both exist only on some architectures (control-flow protection on x86).
  foreach(flag IN ITEMS -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "TESSARK_HAS${flag}" result)
    check_cxx_compiler_flag(${flag} ${result})
    if(${result})
      target_compile_options(tessark_hardening INTERFACE ${flag})
    endif()
  endforeach()

  # PIE: -fPIE for every object, static libraries included, and -pie when linking programs.
  check_pie_supported(LANGUAGES CXX OUTPUT_VARIABLE pie_error)
  if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
    message(FATAL_ERROR "the compiler cannot link position-independent executables: ${pie_error}")
  endif()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
