#pragma once

#include <string>

#include "posix/file_descriptor.h"

namespace tessark {

// Opens the directory `path` (absolute), creating it and every missing parent private to the
// user (0700, as the XDG base directory rules ask of the state home), one component at a time
// from the root. A symbolic link on the way is followed only when it is root's or the effective
// user's and sits in a folder of root's or the user's where nobody else can replace it, and one
// at `path` itself never: a program run as root with a user's $HOME must neither create folders
// nor write where that user's links lead. Returns the directory open for reading, or an invalid
// descriptor with errno saying why (ELOOP for a link not followed, ENOTDIR for a file in the way).
// Whose the directory is, and who may write it, is the caller's to judge on the descriptor.
UniqueFd openPrivateDirectories(const std::string& path);

}  // namespace tessark
