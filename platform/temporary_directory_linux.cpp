#include "platform/temporary_directory.h"

#include <cstdlib>

namespace tessark {

std::string temporaryDirectory() {
  // As the platform's own reader does off Apple systems: only an absolute $TMPDIR is trusted.
  const char* fromEnvironment = std::getenv("TMPDIR");
  std::string directory = (fromEnvironment != nullptr && fromEnvironment[0] == '/') ? fromEnvironment : "/tmp";
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return directory;
}

}  // namespace tessark
