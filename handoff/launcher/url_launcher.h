#pragma once

namespace tessark::launch {

// One run of tessark-url-launcher, started by a program that opens a URL (see
// platform/url_launch_protocol_linux.h) in a session of its own: loads GIO while the request is
// still being written, reads the URL, hands it to its scheme's handler, reports how that went and
// exits. Nothing to the standard streams; the exit status is for tests.
int runUrlLauncher();

}  // namespace tessark::launch
