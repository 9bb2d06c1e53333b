# Off Apple, Objective-C++ is only used to check the macOS layer against GNUstep's Foundation.
# GCC's Objective-C++ lacks literals, blocks and @autoreleasepool, so the checks take clang.
if(NOT CMAKE_OBJCXX_COMPILER)
  find_program(TESSARK_CLANGXX NAMES clang++ clang++-14 REQUIRED)
  set(CMAKE_OBJCXX_COMPILER "${TESSARK_CLANGXX}")
endif()
enable_language(OBJCXX)
