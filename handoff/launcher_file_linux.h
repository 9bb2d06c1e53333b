#pragma once

#include <string>

#include "common/result.h"
#include "posix/file_descriptor.h"

namespace tessark::launch {

// Where tessark-url-launcher is, from the running program's folder: both come from one
// installation (or one build tree).
Result<std::string> launcherPath();

// The launcher at `path`, opened to be started from, once it is known to be ours: it runs with our
// rights and hands on every capture URL, so it is trusted as the log file is, a regular file (never
// a link at its own name) owned by root or by us, that neither group nor others can write. The
// check is made on the descriptor returned, so the file checked is the file run.
Result<UniqueFd> openCheckedLauncher(const std::string& path);

}  // namespace tessark::launch
