#pragma once

namespace tessark::test {

// A pipe whose both ends are closed on exec, so children started by other tests' threads don't
// inherit them (and hold a pipe open that a test waits to see closed). False on failure.
bool makeCloseOnExecPipe(int fds[2]);

}  // namespace tessark::test
