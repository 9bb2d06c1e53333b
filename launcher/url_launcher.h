#pragma once

namespace tessark::launch {

// One run of tessark-url-launcher, started by a program that opens a URL (see
// platform/url_launch_protocol_linux.h): leaves that program's process tree at once, loads GIO
// while the request is still being written, reads the URL, hands it to its scheme's handler,
// and reports how that went. Nothing to the standard streams; the exit status is for tests.
int runUrlLauncher();

}  // namespace tessark::launch
