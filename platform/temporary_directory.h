#pragma once

#include <string>

namespace tessark {

// The current user's temporary directory, asked afresh on every call. On Linux: $TMPDIR when it
// holds an absolute path; else $XDG_RUNTIME_DIR when it is absolute and names a directory that
// the effective user owns and nobody else may write; else "/tmp". Never ends in "/" unless it is
// the root itself.
std::string temporaryDirectory();

// A folder of the user's own for temporary files, for when a name in the temporary directory is
// not ours to use (another user took it first in a /tmp every user shares). On Linux
// "$XDG_CACHE_HOME/tessark" when that is absolute, else "<home>/.cache/tessark", the home from
// $HOME when absolute, else the effective user's passwd entry; empty when neither is absolute.
// On macOS empty: the temporary directory is the user's own there already.
std::string privateTemporaryDirectory();

}  // namespace tessark
