#include "posix/descriptors.h"

#include <climits>
#include <sys/resource.h>
#include <unistd.h>

namespace tessark {

void closeDescriptorsFrom(int first) {
  // One call however high the limit: containers often allow a million descriptors, and closing
  // them one by one would take that many system calls. Kernels before 5.9 lack it.
  if (::close_range(static_cast<unsigned>(first), UINT_MAX, 0) == 0) return;
  rlimit limit{};
  const rlim_t last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                          ? limit.rlim_cur
                          : static_cast<rlim_t>(65536);
  for (rlim_t fd = static_cast<rlim_t>(first); fd < last && fd <= INT_MAX; ++fd) ::close(static_cast<int>(fd));
}

}  // namespace tessark
