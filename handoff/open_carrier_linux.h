#pragma once

#include <string>

#include "handoff/launcher_spawn_linux.h"
#include "handoff/url_opener.h"

namespace tessark::launch {

// Sends `url` to the started `launcher` and reports its outcome through `completion`, from a
// thread of its own, so the caller's wait is bounded by its own deadline alone. Without such a
// thread the URL still goes to the launcher, which carries the launch; only its report is not
// waited for.
void carryOpen(LauncherProcess launcher, const std::string& url, const OpenConfiguration& configuration,
               OpenCompletion completion);

}  // namespace tessark::launch
