#include "platform/executable_path.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <mach-o/dyld.h>
#include <vector>

namespace tessark {

std::optional<std::string> currentExecutablePath() {
  std::uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);  // asks for the size the path needs
  std::vector<char> path(size + 1, '\0');
  if (_NSGetExecutablePath(path.data(), &size) != 0) return std::nullopt;
  // The path may go through links or "..": the manifest wants the real one.
  char resolved[PATH_MAX];
  if (::realpath(path.data(), resolved) == nullptr) return std::nullopt;
  return std::string(resolved);
}

}  // namespace tessark
