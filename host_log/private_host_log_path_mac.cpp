#include "common/file_paths.h"
#include "host_log/host_log_location.h"

namespace tessark::host {

// ~/Library/Logs is where macOS users, and Console, look for an application's logs;
// $XDG_STATE_HOME means nothing there.
std::optional<std::string> privateHostLogPath(const HostLogPlaces& places) {
  if (places.home.empty() || places.home.front() != '/') return std::nullopt;
  return joinPath(places.home, "Library/Logs/Tessark/host.log");
}

}  // namespace tessark::host
