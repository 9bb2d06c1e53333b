#include "tests/support/host_log_watch.h"

#include <atomic>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host_log.h"
#include "tests/support/temp_dir.h"

namespace tessark::test {

namespace {

// "<yyyy-mm-dd hh:mm:ss +0000>  [host] " before every message.
constexpr std::size_t kEntryPrefixLength = 34;
constexpr std::string_view kHandOffPrefix = "handing off ";

}  // namespace

std::string uniqueMarker() {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  return "run-" + std::to_string(::getpid()) + "-" + std::to_string(random()) + "-" + std::to_string(counter++);
}

void HostLogWatch::restart() { sizeBefore_ = readFile(host::kHostLogPath).size(); }

std::vector<std::string> HostLogWatch::messages(std::string_view marker) const {
  const std::string all = readFile(host::kHostLogPath);
  const std::string text = all.size() >= sizeBefore_ ? all.substr(sizeBefore_) : all;
  std::vector<std::string> messages;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    start = end == std::string::npos ? text.size() : end + 1;
    std::string message = line.size() > kEntryPrefixLength ? line.substr(kEntryPrefixLength) : line;
    const bool anotherHostsHandOff =
        message.starts_with(kHandOffPrefix) && (marker.empty() || message.find(marker) == std::string::npos);
    if (!anotherHostsHandOff) messages.push_back(std::move(message));
  }
  return messages;
}

std::optional<std::string> HostLogWatch::whyNotOurs() {
  struct stat info {};
  if (::lstat(host::kHostLogPath, &info) != 0) return std::nullopt;  // the host will make it
  if (info.st_uid != ::geteuid()) {
    return std::string(host::kHostLogPath) + " belongs to uid " + std::to_string(info.st_uid) +
           ", so the host writes no log for uid " + std::to_string(::geteuid());
  }
  return std::nullopt;
}

}  // namespace tessark::test
