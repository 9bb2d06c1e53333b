/*
 * Moves bytes through POSIX descriptors in whole amounts, so that callers see neither short
 * transfers nor EINTR nor EAGAIN. readToEnd is built on readUpTo, and both readUpTo and writeAll
 * turn to waitUntilReady when a non-blocking descriptor can't go on. UniqueFd owns a descriptor,
 * with -1 standing for none.
 */
#include "posix/file_descriptor.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace tessark {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    static_cast<void>(close());
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool UniqueFd::close() {
  if (fd_ < 0) return true;
  // Emptied before the call, so a failed close is never repeated on a number that another thread
  // may have been given since.
  return ::close(std::exchange(fd_, -1)) == 0;
}

void waitUntilReady(int fd, bool forWriting) {
  pollfd watched{fd, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
  while (::poll(&watched, 1, -1) < 0 && errno == EINTR) {}
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      waitUntilReady(fd, true);
      continue;
    }
    if (written < 0) return false;
    if (written == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

ssize_t readUpTo(int fd, char* into, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t read = ::read(fd, into + got, count - got);
    if (read > 0) {
      got += static_cast<std::size_t>(read);
    } else if (read == 0) {
      break;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      waitUntilReady(fd, false);  // a non-blocking pipe that is empty for now, not ended
    } else if (errno != EINTR) {
      return -1;
    }
  }
  return static_cast<ssize_t>(got);
}

bool readToEnd(int fd, std::string& text, std::size_t maxBytes) {
  char chunk[8192];
  for (;;) {
    const ssize_t got = readUpTo(fd, chunk, sizeof chunk);
    if (got < 0) return false;
    // Checked before appending: with `maxBytes` 10000, a second full chunk would make 16384 and
    // fails, leaving 8192 bytes in `text`.
    if (text.size() + static_cast<std::size_t>(got) > maxBytes) {
      errno = EFBIG;
      return false;
    }
    text.append(chunk, static_cast<std::size_t>(got));
    // readUpTo comes back short only at the end; an input of exactly 8192 bytes takes another
    // round, which gets 0.
    if (static_cast<std::size_t>(got) < sizeof chunk) return true;
  }
}

}  // namespace tessark
