#pragma once

#include <string>

namespace tessark {

// The current user's temporary directory, asked afresh on every call: on Linux $TMPDIR when it
// holds an absolute path, else "/tmp". Never ends in "/" unless it is the root itself.
std::string temporaryDirectory();

}  // namespace tessark
