#pragma once

#include <string>

namespace tessark {

// The current user's temporary directory, asked afresh on every call. On Linux: $TMPDIR when it
// holds an absolute path; else $XDG_RUNTIME_DIR when it is absolute and names a directory that
// the effective user owns and nobody else may write; else "/tmp". Never ends in "/" unless it is
// the root itself.
std::string temporaryDirectory();

}  // namespace tessark
