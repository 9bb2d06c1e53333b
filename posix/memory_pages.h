#pragma once

// Advice to the kernel about fresh anonymous memory that large buffers are about to fill. Advice
// only: where the system offers no such thing, these do nothing and the memory works the same.

#include <cstddef>

namespace tessark {

// Asks for huge pages over [begin, begin + size), which starts and ends on a huge-page boundary.
void requestHugePages(void* begin, std::size_t size);

// Faults in [begin, begin + size), which starts on a page boundary, ready for writing, in one go
// rather than a page fault at a time.
void prefaultForWriting(void* begin, std::size_t size);

}  // namespace tessark
