#include "tests/support/host_log_watch.h"

#include <atomic>
#include <random>
#include <unistd.h>

#include "host_log/host_log.h"
#include "tests/support/temp_dir.h"

namespace tessark::test {

namespace {

// "<yyyy-mm-dd hh:mm:ss +0000>  [host] " before every message.
constexpr std::size_t kEntryPrefixLength = 34;
constexpr std::string_view kHandOffPrefix = "handing off ";
constexpr std::string_view kStagingFailed = "couldn't stage the serialized DOM";
constexpr std::string_view kOpenFailed = "couldn't open the capture URL: ";
constexpr std::string_view kCaptureFailedOpen = "capture FAILED: couldn't open the capture URL: ";

}  // namespace

std::string uniqueMarker() {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  return "run-" + std::to_string(::getpid()) + "-" + std::to_string(random()) + "-" + std::to_string(counter++);
}

void HostLogWatch::restart() {
  path_ = host::hostLogLocation().path;
  sizeBefore_ = path_.empty() ? 0 : readFile(path_).size();
}

std::vector<std::string> HostLogWatch::messages(std::string_view marker) const {
  const std::string all = path_.empty() ? std::string() : readFile(path_);
  const std::string text = all.size() >= sizeBefore_ ? all.substr(sizeBefore_) : all;
  std::vector<std::string> entries;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    start = end == std::string::npos ? text.size() : end + 1;
    entries.push_back(line.size() > kEntryPrefixLength ? line.substr(kEntryPrefixLength) : line);
  }

  // A host logs a failed staging just before its hand-off, and a failed open just after it; the
  // entries of hosts writing at the same time may interleave, but a host's own stay in order.
  // So a hand-off is ours by its marker, a staging failure belongs with the next hand-off and an
  // open failure with the one before; what stands alone is taken as ours.
  const auto isHandOff = [&](std::size_t i) { return entries[i].starts_with(kHandOffPrefix); };
  const auto handOffIsOurs = [&](std::size_t i) {
    return !marker.empty() && entries[i].find(marker) != std::string::npos;
  };
  std::vector<std::string> ours;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    bool mine = true;
    if (isHandOff(i)) {
      mine = handOffIsOurs(i);
    } else if (entries[i].starts_with(kStagingFailed)) {
      for (std::size_t next = i + 1; next < entries.size(); ++next) {
        if (isHandOff(next)) {
          mine = handOffIsOurs(next);
          break;
        }
      }
    } else if (entries[i].starts_with(kOpenFailed) || entries[i].starts_with(kCaptureFailedOpen)) {
      for (std::size_t before = i; before-- > 0;) {
        if (isHandOff(before)) {
          mine = handOffIsOurs(before);
          break;
        }
      }
    }
    if (mine) ours.push_back(entries[i]);
  }
  return ours;
}

std::optional<std::string> HostLogWatch::whyNotOurs() {
  const host::HostLogLocation location = host::hostLogLocation();
  if (!location.path.empty()) return std::nullopt;
  return location.whyNotShared + " and there is no home folder, so the host writes no log for uid " +
         std::to_string(::geteuid());
}

}  // namespace tessark::test
