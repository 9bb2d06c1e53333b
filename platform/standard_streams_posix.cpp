#include "platform/standard_streams.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tessark {

namespace {

// A descriptor among 0, 1 and 2 that the parent left closed would be handed to the next file we
// open: a log or a staged page would then pass for a standard stream, and the application we
// launch would start with that stream closed, since our own files are close-on-exec. Going from
// 0 upwards, each open takes the lowest free number, which is the one being filled.
void fillClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0) continue;
    const int devNull = ::open("/dev/null", O_RDWR);
    if (devNull >= 0 && devNull != fd) {
      ::dup2(devNull, fd);
      ::close(devNull);
    }
  }
}

}  // namespace

std::optional<int> takeOverStandardOutput() {
  fillClosedStandardDescriptors();
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  const int frames = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (frames < 0) return std::nullopt;
  // With 0 to 2 filled this lands above them; if filling failed it may be one of them, and is
  // then left open rather than closing a standard stream again.
  const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devNull >= 0) {
    ::dup2(devNull, STDOUT_FILENO);
    ::dup2(devNull, STDERR_FILENO);
    if (devNull > STDERR_FILENO) ::close(devNull);
  }
  return frames;
}

}  // namespace tessark
