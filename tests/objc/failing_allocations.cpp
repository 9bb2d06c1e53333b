#include "tests/objc/failing_allocations.h"

#include <cstdlib>
#include <new>

// Plain C++ on purpose: on GCC's Objective-C runtime, clang's Objective-C++ frames cannot catch
// C++ exceptions, so the throwing allocator lives outside them.

namespace {
thread_local bool allocationsFail = false;
}

namespace tessark::test {
void failAllocations(bool fail) { allocationsFail = fail; }
}  // namespace tessark::test

void* operator new(std::size_t size) {
  if (allocationsFail) throw std::bad_alloc();
  if (void* memory = std::malloc(size != 0 ? size : 1)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
