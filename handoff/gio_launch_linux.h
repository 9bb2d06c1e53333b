#pragma once

#include <chrono>
#include <string>

#include "handoff/open_completion.h"

namespace tessark {

// Loads GIO and the entry points a launch needs, once; false when it can't be loaded. Calling it
// early lets the loading overlap other work; gioLaunchDefaultForUri() loads it otherwise.
bool loadGioForLaunch();

// Hands `url` to the handler of its scheme as the desktop does (the user's mimeapps.list and
// .desktop files; over D-Bus for a D-Bus-activatable handler) and blocks until GIO reports.
// The failure carries GIO's own message. Without `activates` no launch context is made, so the
// application is given no startup-notification token to take the focus with, and a
// D-Bus-activatable handler is called here rather than by GIO, so that its reply is awaited for up
// to `dbusTimeout` (an application the bus starts on demand can take long to come up).
OpenOutcome gioLaunchDefaultForUri(const std::string& url, bool activates, std::chrono::milliseconds dbusTimeout);

}  // namespace tessark
