#include "common/file_paths.h"
#include "host_log/host_log_location.h"

namespace tessark::host {

namespace {

bool isAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

}  // namespace

// The XDG base directories' place for state that outlives a run, such as logs.
std::optional<std::string> privateHostLogPath(const HostLogPlaces& places) {
  if (isAbsolute(places.stateHome)) return joinPath(places.stateHome, "tessark/host.log");
  if (isAbsolute(places.home)) return joinPath(places.home, ".local/state/tessark/host.log");
  return std::nullopt;
}

}  // namespace tessark::host
