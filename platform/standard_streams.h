#pragma once

// For programs whose standard output carries native-messaging frames.

#include <optional>

namespace tessark {

// First opens /dev/null on whichever of descriptors 0, 1 and 2 the parent left closed, so that
// no file opened later can take their place; call it before anything else is opened. Then moves
// the real standard output to a private close-on-exec descriptor, returned for the frames, and
// points descriptors 1 and 2 at /dev/null, so a library that prints a warning can never land in
// the middle of a frame. Absent when standard output can't be duplicated; when /dev/null can't be
// opened the descriptor is still returned, only without that protection.
//
// Also ignores SIGPIPE and SIGXFSZ: a reader that went away, or a file-size limit reached while
// staging a page, must make that one write fail (and the capture fall back) rather than kill the
// process before its reply.
std::optional<int> takeOverStandardOutput();

}  // namespace tessark
