#pragma once

// A program started the way a browser starts a native host, and cut off from whoever starts it.

#include <string>
#include <sys/types.h>
#include <vector>

#include "common/result.h"

namespace tessark::registration {

struct DetachedChild {
  pid_t pid = -1;   // also its session's and process group's id
  int input = -1;   // the child's standard input, our end
  int output = -1;  // the child's standard output, our end
};

// Where the child keeps its files.
struct ChildPlaces {
  std::string home;       // its HOME; "/" when empty
  std::string stateHome;  // its XDG_STATE_HOME; empty: not set
};

// Starts `program` with `arguments` (no shell) in its own directory, as browsers do: in a
// session of its own with no controlling terminal, with only its three standard streams open
// (standard error on /dev/null), every signal at its default and none blocked, and a small
// environment: HOME and XDG_STATE_HOME from `places`, USER and LOGNAME of the caller's effective
// user, and PATH=/usr/bin:/bin. The system's reason, when it could not be run; it is then already
// gone. The caller closes both ends and ends the session (kill(-pid)) and reaps the child. The
// caller must start no threads, since the pipes are made close-on-exec in two steps.
Result<DetachedChild> startDetached(const std::string& program, const std::vector<std::string>& arguments,
                                    const ChildPlaces& places);

}  // namespace tessark::registration
