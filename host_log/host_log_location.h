#pragma once

// Where this user's host writes its log. One file in /tmp serves the whole machine, but only its
// owner may write it; every other user's host logs to a file in that user's own state folder
// instead. The host and the setup tool's doctor both ask here, so the doctor names the file the
// host really writes.

#include <optional>
#include <string>
#include <sys/stat.h>

#include "common/error.h"

namespace tessark::host {

inline constexpr char kHostLogPath[] = "/tmp/tessark-extension.log";

// What the choice depends on, given rather than read, so that tests can choose them.
struct HostLogPlaces {
  std::string sharedPath = kHostLogPath;
  std::string stateHome;  // $XDG_STATE_HOME as set; only an absolute one counts
  std::string home;       // only an absolute one counts
};

// This process's: $XDG_STATE_HOME, and $HOME when absolute, else the home of the effective
// user's passwd entry.
HostLogPlaces hostLogPlacesOfThisProcess();

// The effective user's by its passwd entry alone, whatever the environment says.
HostLogPlaces hostLogPlacesOfAccount();

// Where this user's own log is, by the custom of the system (private_host_log_path_<system>.cpp):
// on Linux "<state home>/tessark/host.log", the state home being `stateHome` when absolute, else
// "<home>/.local/state"; on macOS "<home>/Library/Logs/Tessark/host.log", where Console lists a
// user's logs. Absent when no absolute folder is given.
std::optional<std::string> privateHostLogPath(const HostLogPlaces& places);

// Why a log file with these facts (from fstat, or lstat of its name) may not take our entries,
// in words that follow its name: "is a symbolic link", "belongs to alice (uid 1001)", "is
// writable by other users", "is readable by other users", "has 2 names (hard links)". Absent for
// a regular file of the effective user's, with one name, that group and others can neither read
// nor write: the only kind we write, since what we log names the pages captured.
std::optional<Error> whyNotOurLog(const struct stat& facts);

struct HostLogLocation {
  std::string path;          // empty: nowhere (the shared log is not ours and no home is known)
  std::string whyNotShared;  // empty when `path` is the shared log; else, for example,
                             // "/tmp/tessark-extension.log belongs to alice (uid 1001)"

  bool shared() const { return whyNotShared.empty(); }
};

// The shared log when it is ours or missing (the host then creates it), else the private one,
// as the shared file stands now. Never creates anything.
HostLogLocation hostLogLocation(const HostLogPlaces& places);
HostLogLocation hostLogLocation();

}  // namespace tessark::host
