#pragma once

// Whether the host a manifest names can start and answer, whether the browser can reach it at
// all, and what the desktop does with the captures it hands off. Pure: each takes facts already
// gathered (a file's state, a probe's result, an install found) and says what they mean.

#include <chrono>
#include <optional>
#include <string>

#include "host_log/host_log_location.h"
#include "registration/doctor/finding.h"
#include "registration/doctor/host_probe.h"
#include "registration/doctor/sandboxed_browsers.h"
#include "registration/doctor/scheme_handler.h"
#include "registration/registry/browsers.h"

namespace tessark::registration {

// What the file system tells of the program a manifest names.
struct ProgramFacts {
  bool exists = false;
  bool executableFile = false;  // a regular file this user may execute
  std::string notLookedAt;      // why it was not looked at (root follows no link of a user's); empty if it was
  // Whether `chmod` may be given as a fix. Root changes a mode only on a path that passes through
  // no link and no folder anyone but root may change: otherwise the path may lead to a file of
  // root's that a user picked.
  bool modeMayBeChanged = true;
};

// A problem when the program cannot be started; fixes name `registerCommand`. A program not
// looked at is not checked, with `checkAsUserCommand` to check it.
Finding inspectProgram(const std::string& path, const ProgramFacts& facts, const std::string& registerCommand,
                       const std::string& checkAsUserCommand);

// A problem when the program lies where it will be gone later (see whyProgramPathVanishes), even
// if it answers today; absent when it stays.
std::optional<Finding> vanishingProgramFinding(const std::string& path, OperatingSystem system,
                                               const std::string& registerCommand);

// The host's answer to kProbeRequest. `hostLogPath` (empty: none) is where to look when it fails.
Finding probeFinding(const ProbeResult& probe, std::chrono::milliseconds timeout, const std::string& hostLogPath);

// Not checked: a browser installed sandboxed may never read the manifests checked here.
Finding sandboxFinding(Browser browser, const SandboxedInstall& install);

// Whether captures handed off as tessark:// URLs reach an application.
Finding schemeFinding(const SchemeHandler& handler);

// Where a host run by this user writes its log, and why there when it is not the shared file.
Finding hostLogFinding(const host::HostLogLocation& location);

// Where the host of another user (`user`, as describedAccount names them) writes its log, as far
// as root can tell without that user's environment: the shared file when it is theirs or missing,
// else `privatePath` (empty: not known), unless they set $XDG_STATE_HOME.
Finding othersHostLogFinding(const std::string& user, const std::string& sharedPath, const std::string& privatePath);

}  // namespace tessark::registration
