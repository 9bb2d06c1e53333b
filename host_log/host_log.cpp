#include "host_log/host_log.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/escaped_text.h"
#include "common/file_paths.h"
#include "posix/directories.h"
#include "posix/file_descriptor.h"
#include "posix/file_trust.h"

namespace tessark::host {

std::string formatLogEntry(std::chrono::system_clock::time_point when, std::string_view message) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char stamp[64];
  const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S +0000", &utc);
  // Messages carry text from outside (reasons, addresses): escaped, no message can forge a line.
  const std::string shown = loggableText(message, kMaxLogMessageBytes);
  std::string entry;
  entry.reserve(length + shown.size() + 10);
  entry.append(stamp, length);
  entry.append("  [host] ");
  entry.append(shown);
  entry.push_back('\n');
  return entry;
}

namespace {

// Never follow a planted symbolic link, and never block on a FIFO someone put there. Creating in
// the same open as the append means two hosts that both find no file still keep both entries.
constexpr int kLogOpenFlags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// Any local user can create the shared log's name before we do, as their own file or a
// world-writable one, and would then read every page address we log. So only a file that
// whyNotOurLog accepts is written; anything else costs the entry, never the reply.
bool appendIfOurs(int fd, std::chrono::system_clock::time_point when, std::string_view message) {
  struct stat facts {};
  if (fd < 0 || ::fstat(fd, &facts) != 0 || whyNotOurLog(facts)) return false;
  const std::string entry = formatLogEntry(when, message);
  // One write per entry: O_APPEND makes it land whole at the end even with other writers.
  ssize_t written;
  do {
    written = ::write(fd, entry.data(), entry.size());
  } while (written < 0 && errno == EINTR);
  return written == static_cast<ssize_t>(entry.size());
}

// The folder holding the private log must be ours, and nobody else may even look inside: the
// file's name alone would tell them when a capture failed.
bool isOurPrivateFolder(int fd) {
  struct stat facts {};
  return fd >= 0 && ::fstat(fd, &facts) == 0 &&
         whyNotOurs(facts, FileKind::Directory, Owners::Me) == Untrusted::Nothing &&
         (facts.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

}  // namespace

bool appendLogEntry(const std::string& path, std::chrono::system_clock::time_point when, std::string_view message) {
  const UniqueFd fd(::open(path.c_str(), kLogOpenFlags, 0600));
  return appendIfOurs(fd.get(), when, message);
}

bool appendPrivateLogEntry(const std::string& path, std::chrono::system_clock::time_point when,
                           std::string_view message) {
  const auto [folder, name] = splitPath(path);
  // The root or the working folder is never a folder of ours alone.
  if (folder == "/" || folder == "." || name.empty()) return false;
  const UniqueFd folderFd = openPrivateDirectories(folder);
  if (!isOurPrivateFolder(folderFd.get())) return false;
  const UniqueFd fd(::openat(folderFd.get(), name.c_str(), kLogOpenFlags, 0600));
  return appendIfOurs(fd.get(), when, message);
}

void appendHostLogEntry(const HostLogPlaces& places, std::chrono::system_clock::time_point when,
                        std::string_view message) {
  const HostLogLocation location = hostLogLocation(places);
  if (location.shared() && appendLogEntry(location.path, when, message)) return;
  // Not ours, or made or replaced by someone else since it was looked at: the entry goes to the
  // user's own log, so that another user's file never silences this user's host.
  if (const std::optional<std::string> path = privateHostLogPath(places)) {
    appendPrivateLogEntry(*path, when, message);
  }
}

void log(std::string_view message) {
  appendHostLogEntry(hostLogPlacesOfThisProcess(), std::chrono::system_clock::now(), message);
}

}  // namespace tessark::host
