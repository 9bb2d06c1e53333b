/*
 * Finds the running program's path through /proc.
 */
#include "platform/executable_path.h"

#include <climits>
#include <unistd.h>

namespace tessark {

std::optional<std::string> currentExecutablePath() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  // readlink cuts a long path silently, so a completely filled buffer counts as failure.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return std::nullopt;
  return std::string(path, static_cast<std::size_t>(length));
}

}  // namespace tessark
