#pragma once

namespace tessark::host {

// One run of the native-messaging host: reads the request from standard input, answers it on
// standard output and returns the exit status (1 only when no request could be read). Takes
// over the standard streams first, so that nothing but the reply frame ever reaches stdout.
// Command-line arguments are deliberately not taken: browsers pass their own.
int runNativeHost();

}  // namespace tessark::host
