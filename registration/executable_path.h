#pragma once

#include <optional>
#include <string>

namespace tessark::registration {

// The absolute path of the running program, links resolved; absent when the system won't say.
std::optional<std::string> currentExecutablePath();

}  // namespace tessark::registration
