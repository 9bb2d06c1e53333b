#include "posix/memory_pages.h"

namespace tessark {

// macOS takes no advice of either kind for memory that is already mapped: its large pages are
// asked for when mapping (and only on Intel), and madvise has no populate-for-writing. Buffers
// keep ordinary pages, faulted in as they are touched.

void requestHugePages(void*, std::size_t) {}

void prefaultForWriting(void*, std::size_t) {}

}  // namespace tessark
