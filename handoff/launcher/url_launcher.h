#pragma once

#include <string>

namespace tessark::launch {

// One run of tessark-url-launcher, started by a program that opens a URL (see
// handoff/url_launch_protocol_linux.h) in a session of its own: loads GIO while the request is
// still being written, reads the URL, hands it to its scheme's handler, reports how that went and
// exits. Nothing to the standard streams; the exit status is for tests.
int runUrlLauncher();

// GIO's reason for a failed launch as the launcher reports it: GIO's messages name the handler and
// sometimes the URL, and the requester replies with and logs the reason, so it is made reportable
// as the requester's own (reportableOpenFailure). A URL too long for a handler's command line
// (Linux's MAX_ARG_STRLEN) gets a note saying so, since GIO's words don't.
std::string reportableLaunchFailure(const std::string& reason, const std::string& url);

}  // namespace tessark::launch
