#include "posix/descriptors.h"

#include <unistd.h>

namespace tessark {

// macOS has neither close_range nor closefrom; its default descriptor limit is small, and a
// process that raised it pays one close per possible descriptor.
void closeDescriptorsFrom(int first) {
  long last = ::sysconf(_SC_OPEN_MAX);
  if (last < 0) last = 10240;  // OPEN_MAX on Darwin
  for (long fd = first; fd < last; ++fd) ::close(static_cast<int>(fd));
}

}  // namespace tessark
