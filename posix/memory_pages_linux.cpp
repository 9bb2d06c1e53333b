#include "posix/memory_pages.h"

#include <sys/mman.h>

namespace tessark {

// A refusal (a kernel without transparent huge pages, or older than MADV_POPULATE_WRITE) leaves
// ordinary pages, faulted in as they are touched.

void requestHugePages(void* begin, std::size_t size) { ::madvise(begin, size, MADV_HUGEPAGE); }

void prefaultForWriting(void* begin, std::size_t size) { ::madvise(begin, size, MADV_POPULATE_WRITE); }

}  // namespace tessark
