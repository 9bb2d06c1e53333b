#pragma once

// "Specified native messaging host not found": the checks that answer it, one browser at a time.
// This part gathers the facts (reads manifests, looks at programs, starts the host, looks for
// installed browsers); manifest_checks.h and host_checks.h judge them, and report.h shows the
// findings.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "registration/doctor/finding.h"
#include "registration/doctor/installed_browsers.h"
#include "registration/doctor/manifest_checks.h"
#include "registration/doctor/report.h"
#include "registration/doctor/sandboxed_browsers.h"
#include "registration/registry/browsers.h"

namespace tessark::registration {

struct BrowserToCheck {
  Browser browser;
  std::vector<std::string> directories;  // searched in this order, as the browser does
  bool reportedInFull = false;           // asked for by name: reported whether installed or not
  // A folder the browser may read instead of those (Chrome's, for Brave on macOS), checked too.
  std::optional<std::string> alternativeDirectory = std::nullopt;
};

struct DoctorRequest {
  std::vector<BrowserToCheck> browsers;
  std::string hostName;
  std::vector<std::string> expectedIds;
  std::function<std::string(Browser)> registerCommand;  // the command that registers for a browser
  // The command that runs this check for one browser as `user` (a shell word, or a placeholder).
  std::function<std::string(Browser, const std::string& user)> checkAsUserCommand;
  std::chrono::milliseconds probeTimeout{5000};
  // The system whose rules judge where a host program lies (see whyProgramPathVanishes).
  OperatingSystem system = currentOperatingSystem();
  // Set when running as root: manifests are read by root's rules (see readManifestFile), and a
  // host is started only when its manifest and program are root's alone (see rootOnlyFile) and
  // it is one of ours. Any other is not started at all, and the report gives
  // `checkAsUserCommand` for it instead.
  bool runningAsRoot = false;
  // The home the per-user places are under, when it was given (--home): as root, a home of
  // another user's, whose host logs where that user's does, not where root's would.
  std::string givenHome;
  // Where to look for browsers installed as a Snap or Flatpak; absent: not looked for. A browser
  // found there is not counted ready, since from outside its sandbox there is no telling whether
  // it reaches the host.
  std::optional<SandboxRoots> sandboxRoots;
  // Where to look for installed browsers (a Snap or Flatpak found under sandboxRoots counts too).
  // A browser that is not installed and has no manifest is then only named as skipped. Absent:
  // not looked for, and every browser is reported in full.
  std::optional<BrowserSearch> browserSearch;
};

DoctorReport runDoctor(const DoctorRequest& request);

}  // namespace tessark::registration
