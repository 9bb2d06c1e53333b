#pragma once

// Commands the setup command prints for people to copy into a shell.

#include <string>
#include <string_view>

namespace tessark::registration {

// `word` as one shell word: as it is when it holds only characters no shell treats specially,
// otherwise in single quotes, with each ' written '\''. A home folder with a space, or a path
// holding $ or ;, then reaches the command as the one argument it is.
std::string shellWord(std::string_view word);

}  // namespace tessark::registration
