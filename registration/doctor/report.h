#pragma once

// What the doctor found, and how it reads on a terminal.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "registration/doctor/finding.h"
#include "registration/registry/browsers.h"

namespace tessark::registration {

struct BrowserReport {
  Browser browser;
  std::string manifestPath;  // the manifest the browser would read; empty when there is none
  std::vector<Finding> findings;
  bool ready = false;                      // nothing stops this browser from reaching the host
  std::optional<std::string> installedAt;  // what showed it installed, when looked for
  bool skipped = false;                    // not installed and without a manifest: no findings, only its name
};

struct DoctorReport {
  std::vector<BrowserReport> browsers;
  bool lookedForInstalledBrowsers = false;
  Finding schemeFinding;
  Finding hostLogFinding;  // where this user's host writes its log, and why there

  // Everything needed is in place for at least one browser.
  bool healthy() const;
};

// The report for a terminal: each browser and its findings, the desktop's, then a closing line
// that gives the verdict. Everything that came from a manifest, a file or the host is shown with
// its control characters escaped (see printableText), so none of it can drive the terminal.
std::string formatReport(const DoctorReport& report);

// "A, B or C", with `conjunction` before the last, as the report lists things.
std::string listed(const std::vector<std::string>& items, std::string_view conjunction);

}  // namespace tessark::registration
