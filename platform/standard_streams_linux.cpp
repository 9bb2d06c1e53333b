/*
 * Keeps the real standard output on a descriptor above 2, then silences 1 and 2; redirecting first
 * would make the copy point at /dev/null too.
 */
#include "platform/standard_streams.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tessark {

std::optional<int> takeOverStandardOutput() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  const int frames = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (frames < 0) return std::nullopt;
  const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devNull >= 0) {
    ::dup2(devNull, STDOUT_FILENO);
    ::dup2(devNull, STDERR_FILENO);
    ::close(devNull);
  }
  return frames;
}

}  // namespace tessark
