#pragma once

// Commands the setup command prints for people to copy into a shell.

#include <string>
#include <string_view>

namespace tessark::registration {

// `word` as one shell word: as it is when it holds only characters no shell treats specially,
// otherwise in single quotes, with each ' written '\''. A home folder with a space, or a path
// holding $ or ;, then reaches the command as the one argument it is. A word that printableText
// would change (a newline, an escape, bytes that are not UTF-8) is written $'...' with those
// bytes as \xNN instead, which bash, zsh and ksh read back as the bytes themselves.
std::string shellWord(std::string_view word);

}  // namespace tessark::registration
