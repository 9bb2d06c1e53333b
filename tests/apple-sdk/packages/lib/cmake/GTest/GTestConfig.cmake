# TEST STAND-IN for GoogleTest's package on a Mac: its headers only (the Linux machine's own,
# reached through a folder that holds nothing else), for syntax checks.
add_library(GTest::gtest INTERFACE IMPORTED)
set_target_properties(GTest::gtest PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${TESSARK_APPLE_SDK_THIRD_PARTY}")
add_library(GTest::gtest_main INTERFACE IMPORTED)
target_link_libraries(GTest::gtest_main INTERFACE GTest::gtest)
add_library(GTest::gmock INTERFACE IMPORTED)
target_link_libraries(GTest::gmock INTERFACE GTest::gtest)
set(GTest_FOUND TRUE)
