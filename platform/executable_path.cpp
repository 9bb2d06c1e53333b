#include "platform/executable_path.h"

namespace tessark {

std::optional<std::string> currentExecutableDirectory() {
  std::optional<std::string> path = currentExecutablePath();
  if (!path) return std::nullopt;
  const std::size_t slash = path->rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return path->substr(0, slash == 0 ? 1 : slash);
}

}  // namespace tessark
