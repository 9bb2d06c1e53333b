#include "platform/unnamed_file.h"

#include <cerrno>

namespace tessark {

// Systems other than Linux (macOS among them) have no unnamed files that can be linked in later:
// staging then writes a named side file and renames it.
UnnamedFile openUnnamedFile(int /*directory*/, mode_t /*mode*/) {
  return {UnnamedFile::Status::NotOffered, -1, ENOTSUP};
}

bool linkUnnamedFile(int /*file*/, int /*directory*/, const std::string& /*name*/) {
  errno = ENOTSUP;
  return false;
}

}  // namespace tessark
