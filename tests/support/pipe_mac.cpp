#include "tests/support/pipe.h"

#include <fcntl.h>
#include <unistd.h>

namespace tessark::test {

// macOS has no pipe2, so the ends are marked after they are made. A fork on another thread in
// between could still catch them; the tests that start programs from many threads at once are
// Linux's only.
bool makeCloseOnExecPipe(int fds[2]) {
  if (::pipe(fds) != 0) return false;
  if (::fcntl(fds[0], F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(fds[1], F_SETFD, FD_CLOEXEC) == 0) return true;
  ::close(fds[0]);
  ::close(fds[1]);
  return false;
}

}  // namespace tessark::test
