#pragma once

#include <sys/types.h>

#include "common/result.h"
#include "posix/file_descriptor.h"

namespace tessark::launch {

struct LauncherProcess {
  pid_t pid = -1;
  UniqueFd channel;  // our end of its socket
};

// Finds, checks and starts tessark-url-launcher, with a socket to it: in a session and process
// group of its own, so the browser ending the host (or its process group) does not end the launch;
// with its standard streams on /dev/null, nothing but its socket and its own program among our
// descriptors, the default action for every signal (we ignore SIGPIPE and SIGXFSZ, which the
// application must not inherit) and no signal blocked.
Result<LauncherProcess> startLauncher();

}  // namespace tessark::launch
