#pragma once

// Whether the host a manifest names can start and answer, whether the browser can reach it at
// all, and what the desktop does with the captures it hands off. Pure: each takes facts already
// gathered (a file's state, a probe's result, an install found) and says what they mean.

#include <chrono>
#include <optional>
#include <string>

#include "host/host_log_location.h"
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
};

// A problem when the program cannot be started; fixes name `registerCommand`.
Finding inspectProgram(const std::string& path, const ProgramFacts& facts, const std::string& registerCommand);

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

}  // namespace tessark::registration
