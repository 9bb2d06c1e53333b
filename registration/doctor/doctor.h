#pragma once

// "Specified native messaging host not found": the checks that answer it, one browser at a time.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/json_value.h"
#include "registration/registry/browsers.h"
#include "registration/doctor/installed_browsers.h"
#include "registration/doctor/sandboxed_browsers.h"
#include "registration/doctor/scheme_handler.h"

namespace tessark::registration {

struct Finding {
  bool problem = false;
  std::string text;
  std::string fix;          // what to do about a problem, or how to check what was not checked
  bool notChecked = false;  // a check that was not made, and why; the browser is not counted ready
};

// What the browser's manifest itself gets wrong, apart from its program: name, description,
// type, the form of "path" and the extensions it lets in. `expectedIds` are ids that must be
// among them. Fixes name `registerCommand`, the command that registers for this browser. The
// extensions let in are findings too, so the report shows which ones a browser will accept.
std::vector<Finding> inspectManifest(BrowserFamily family, const JsonObject& manifest, const std::string& hostName,
                                     const std::vector<std::string>& expectedIds, const std::string& registerCommand);

struct BrowserToCheck {
  Browser browser;
  std::vector<std::string> directories;  // searched in this order, as the browser does
  bool reportedInFull = false;           // asked for by name: reported whether installed or not
};

struct DoctorRequest {
  std::vector<BrowserToCheck> browsers;
  std::string hostName;
  std::vector<std::string> expectedIds;
  std::function<std::string(Browser)> registerCommand;  // the command that registers for a browser
  // The command that runs this check for one browser as `user` (a shell word, or a placeholder).
  std::function<std::string(Browser, const std::string& user)> checkAsUserCommand;
  std::chrono::milliseconds probeTimeout{5000};
  // Set when running as root: manifests are read by root's rules (see readManifestFile), and a
  // host is started only when its manifest and program are root's alone (see rootOnlyFile) and
  // it is one of ours. Any other is not started at all, and the report gives
  // `checkAsUserCommand` for it instead.
  bool runningAsRoot = false;
  // Where to look for browsers installed as a Snap or Flatpak; absent: not looked for. A browser
  // found there is not counted ready, since from outside its sandbox there is no telling whether
  // it reaches the host.
  std::optional<SandboxRoots> sandboxRoots;
  // Where to look for installed browsers (a Snap or Flatpak found under sandboxRoots counts too).
  // A browser that is not installed and has no manifest is then only named as skipped. Absent:
  // not looked for, and every browser is reported in full.
  std::optional<BrowserSearch> browserSearch;
};

struct BrowserReport {
  Browser browser;
  std::string manifestPath;  // the manifest the browser would read; empty when there is none
  std::vector<Finding> findings;
  bool ready = false;  // nothing stops this browser from reaching the host
  std::optional<std::string> installedAt;  // what showed it installed, when looked for
  bool skipped = false;  // not installed and without a manifest: no findings, only its name
};

struct DoctorReport {
  std::vector<BrowserReport> browsers;
  bool lookedForInstalledBrowsers = false;
  SchemeHandler schemeHandler;
  Finding schemeFinding;
  Finding hostLogFinding;  // where this user's host writes its log, and why there

  // Everything needed is in place for at least one browser.
  bool healthy() const;
};

DoctorReport runDoctor(const DoctorRequest& request);

// The report for a terminal. Everything that came from a manifest, a file or the host is shown
// with its control characters escaped (see printableText), so none of it can drive the terminal.
std::string formatReport(const DoctorReport& report);

}  // namespace tessark::registration
