#pragma once

#include <string>

namespace tessark {

// Creates the directory `path` and every missing parent, each private to the user (0700, as the
// XDG base directory rules ask of the state home). Failures are not examined here: whatever
// stands at the path afterwards is judged when it is opened, through the descriptor then used.
void createPrivateDirectories(const std::string& path);

}  // namespace tessark
