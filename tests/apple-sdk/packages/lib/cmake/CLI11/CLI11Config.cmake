# TEST STAND-IN for CLI11's package on a Mac: its headers only, for syntax checks.
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${TESSARK_APPLE_SDK_THIRD_PARTY}")
set(CLI11_FOUND TRUE)
