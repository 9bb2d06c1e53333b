/*
 * Renders a `DoctorReport` as plain terminal text and decides whether the setup as a whole is
 * healthy. `formatReport` writes one section per browser, then the desktop's two findings, then a
 * closing verdict. Sections and desktop share `appendFindings`, which escapes each text before
 * adding the line breaks of the layout. The closing line and `healthy` both read the `ready`
 * flags, which must be set before the report is formatted.
 */
#include "registration/doctor/report.h"

#include <algorithm>

#include "registration/text/printable_text.h"

namespace tessark::registration {

namespace {

std::string_view label(const Finding& finding) {
  switch (finding.verdict) {
    case Verdict::Problem: return "  problem: ";
    case Verdict::NotChecked: return "  not checked: ";
    case Verdict::Ok: break;
  }
  return "  ok: ";
}

// What to do about a finding: its fix under a problem, how to check it under one not checked.
std::string_view fixLabel(const Finding& finding) {
  switch (finding.verdict) {
    case Verdict::Problem: return "    fix: ";
    case Verdict::NotChecked: return "    to check it: ";
    case Verdict::Ok: break;
  }
  // An empty label tells `appendFindings` to print no second line, so a fix attached to an ok
  // finding is not shown.
  return {};
}

void appendFindings(std::string& text, const std::vector<Finding>& findings) {
  for (const Finding& finding : findings) {
    text += std::string(label(finding)) + printableText(finding.text) + "\n";
    if (!finding.fix.empty() && !fixLabel(finding).empty()) {
      text += std::string(fixLabel(finding)) + printableText(finding.fix) + "\n";
    }
  }
}

std::string installationLine(const BrowserReport& browser) {
  if (browser.installedAt) return "  installed: " + printableText(*browser.installedAt) + "\n";
  return "  not found installed\n";
}

std::string browserSection(const BrowserReport& browser, bool lookedForInstalledBrowsers) {
  const std::string name(displayName(browser.browser));
  // Returns before the findings are reached, so anything stored in a skipped browser's report
  // stays out of the text.
  if (browser.skipped) return name + ": not installed; skipped\n";
  std::string text = name + ": " +
                     (browser.manifestPath.empty() ? std::string("no manifest") : printableText(browser.manifestPath)) +
                     "\n";
  // Without a search, an empty `installedAt` means unknown, and printing "not found installed"
  // would be a false claim.
  if (lookedForInstalledBrowsers) text += installationLine(browser);
  appendFindings(text, browser.findings);
  return text;
}

// The verdict, naming the browsers that are ready and, when installed browsers were looked for,
// those installed that are not.
std::string closingLine(const DoctorReport& report) {
  std::vector<std::string> ready;
  std::vector<std::string> installedNotReady;
  bool anyInstalled = false;
  for (const BrowserReport& browser : report.browsers) {
    // A ready browser is not listed as installed but not ready, and one that is neither ready nor
    // installed is named in neither list.
    if (browser.ready) ready.emplace_back(displayName(browser.browser));
    else if (browser.installedAt) installedNotReady.emplace_back(displayName(browser.browser));
    anyInstalled = anyInstalled || browser.installedAt;
  }
  std::string text;
  // `healthy` needs a ready browser and a scheme finding that is not a problem. The last branch is
  // thus reached only when some browser is ready but the scheme finding is a problem, hence its
  // words about captures.
  if (report.healthy()) text = "Ready for " + listed(ready, "and") + ".";
  else if (ready.empty()) text = "Not ready for any browser.";
  else
    text =
        "Not ready: captures cannot reach the application. Browsers that reach the host: " + listed(ready, "and") + ".";
  // The two additions exclude each other: a name in `installedNotReady` means something was
  // installed. "No browser was found installed" can still follow a "Ready for" verdict, as
  // readiness does not depend on `installedAt`.
  if (!installedNotReady.empty()) text += " Installed but not ready: " + listed(installedNotReady, "and") + ".";
  else if (report.lookedForInstalledBrowsers && !anyInstalled) text += " No browser was found installed.";
  return text + "\n";
}

}  // namespace

// A scheme that was not checked does not count against health, and the host log finding has no
// influence.
bool DoctorReport::healthy() const {
  const bool anyReady =
      std::any_of(browsers.begin(), browsers.end(), [](const BrowserReport& browser) { return browser.ready; });
  return anyReady && schemeFinding.verdict != Verdict::Problem;
}

std::string formatReport(const DoctorReport& report) {
  std::string text;
  for (const BrowserReport& browser : report.browsers)
    text += browserSection(browser, report.lookedForInstalledBrowsers);
  text += "Desktop:\n";
  appendFindings(text, {report.schemeFinding, report.hostLogFinding});
  return text + closingLine(report);
}

std::string listed(const std::vector<std::string>& items, std::string_view conjunction) {
  std::string text;
  for (std::size_t index = 0; index < items.size(); ++index) {
    // For three items, index 1 adds ", " and index 2 adds the conjunction, since 2 + 1 equals the
    // size: "A, B or C". Two items get only the conjunction, one item stands alone, and an empty
    // list gives empty text.
    if (index > 0) text += index + 1 == items.size() ? " " + std::string(conjunction) + " " : ", ";
    text += items[index];
  }
  return text;
}

}  // namespace tessark::registration
