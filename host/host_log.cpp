#include "host/host_log.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessark::host {

std::string formatLogEntry(std::chrono::system_clock::time_point when, std::string_view message) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char stamp[64];
  const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S +0000", &utc);
  std::string entry;
  entry.reserve(length + message.size() + 10);
  entry.append(stamp, length);
  entry.append("  [host] ");
  entry.append(message);
  entry.push_back('\n');
  return entry;
}

namespace {

// Any local user can create the log's name before we do, as their own file or a world-writable
// one, and would then read every page address we log. So only a regular file that we own and
// nobody else may write is written; anything else costs the entry, never the reply.
bool isOurPrivateRegularFile(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

void appendLogEntry(const std::string& path, std::chrono::system_clock::time_point when,
                    std::string_view message) {
  // The log lives in a directory every local user can write: refuse a planted symbolic link, and
  // never block on a FIFO someone put there. Creating in the same open as the append means two
  // hosts that both find no file still keep both entries.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (isOurPrivateRegularFile(fd)) {
    const std::string entry = formatLogEntry(when, message);
    // One write per entry: O_APPEND makes it land whole at the end even with other writers.
    ssize_t written;
    do {
      written = ::write(fd, entry.data(), entry.size());
    } while (written < 0 && errno == EINTR);
  }
  ::close(fd);
}

void log(std::string_view message) {
  appendLogEntry(kHostLogPath, std::chrono::system_clock::now(), message);
}

}  // namespace tessark::host
