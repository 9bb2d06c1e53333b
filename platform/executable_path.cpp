#include "platform/executable_path.h"

#include "common/file_paths.h"

namespace tessark {

std::optional<std::string> currentExecutableDirectory() {
  std::optional<std::string> path = currentExecutablePath();
  if (!path) return std::nullopt;
  // A bare name says nothing of where the program lies; splitPath would call it ".".
  if (path->find('/') == std::string::npos) return std::nullopt;
  return splitPath(*path).folder;
}

}  // namespace tessark
