#pragma once

#include <optional>
#include <string>

namespace tessark {

// The absolute path of the running program, links resolved; absent when the system won't say.
std::optional<std::string> currentExecutablePath();

// The folder holding the running program; absent when its path is unknown.
std::optional<std::string> currentExecutableDirectory();

}  // namespace tessark
