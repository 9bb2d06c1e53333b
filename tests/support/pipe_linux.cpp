#include "tests/support/pipe.h"

#include <fcntl.h>
#include <unistd.h>

namespace tessark::test {

// Both ends are close-on-exec from the start, so a fork on another thread can never catch them.
bool makeCloseOnExecPipe(int fds[2]) { return ::pipe2(fds, O_CLOEXEC) == 0; }

}  // namespace tessark::test
