#include "platform/executable_path.h"

#include <climits>
#include <unistd.h>

namespace tessark {

std::optional<std::string> currentExecutablePath() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return std::nullopt;
  return std::string(path, static_cast<std::size_t>(length));
}

std::optional<std::string> currentExecutableDirectory() {
  std::optional<std::string> path = currentExecutablePath();
  if (!path) return std::nullopt;
  const std::size_t slash = path->rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return path->substr(0, slash == 0 ? 1 : slash);
}

}  // namespace tessark
