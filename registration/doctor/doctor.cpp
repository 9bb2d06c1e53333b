#include "registration/doctor/doctor.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include "common/json_reader.h"
#include "common/json_writer.h"
#include "common/file_paths.h"
#include "host/host_log_location.h"
#include "registration/registry/host_manifest.h"
#include "registration/doctor/host_probe.h"
#include "registration/registry/identifiers.h"
#include "registration/registry/manifest_files.h"
#include "registration/text/printable_text.h"
#include "registration/root_policy/program_ownership.h"
#include "registration/text/shell_words.h"

namespace tessark::registration {

namespace {

// Firefox validates manifests against a schema that allows only these properties.
constexpr std::array<std::string_view, 5> kFirefoxManifestProperties{"name", "description", "path", "type",
                                                                     "allowed_extensions"};

Finding ok(std::string text) { return {false, std::move(text), {}}; }
Finding problem(std::string text, std::string fix) { return {true, std::move(text), std::move(fix)}; }

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string run(const std::string& command) { return "run: " + command; }

std::string_view allowedListKey(BrowserFamily family) {
  return family == BrowserFamily::Chromium ? "allowed_origins" : "allowed_extensions";
}

void inspectIdentity(BrowserFamily family, const JsonObject& manifest, const std::string& hostName,
                     const std::string& command, std::vector<Finding>& findings) {
  const std::string_view name = textMember(manifest, "name");
  if (name != hostName) {
    findings.push_back(problem("its \"name\" is " + quoted(name) + ", not " + quoted(hostName) +
                                   ", so browsers ignore it", run(command)));
  }
  if (family == BrowserFamily::Chromium && textMember(manifest, "description").empty()) {
    findings.push_back(problem("it has no \"description\", without which Chromium-family browsers ignore it",
                               run(command)));
  }
  if (textMember(manifest, "type") != "stdio") {
    findings.push_back(problem("its \"type\" is not \"stdio\"", run(command)));
  }
  if (family == BrowserFamily::Firefox) {
    for (const JsonMember& member : manifest.members()) {
      if (std::find(kFirefoxManifestProperties.begin(), kFirefoxManifestProperties.end(), member.key.view()) ==
          kFirefoxManifestProperties.end()) {
        findings.push_back(problem("Firefox refuses it for the property " + quoted(member.key.view()),
                                   run(command)));
      }
    }
  }
}

std::string withHostPath(const std::string& command) {
  return run(command + " --host-path <absolute path of the installed host program>");
}

void inspectPathForm(const JsonObject& manifest, const std::string& command, std::vector<Finding>& findings) {
  const std::string_view path = textMember(manifest, "path");
  if (path.empty()) {
    findings.push_back(problem("it names no host program (\"path\")", withHostPath(command)));
  } else if (!path.starts_with('/')) {
    findings.push_back(problem("its \"path\" " + quoted(path) + " is relative; browsers need an absolute path",
                               withHostPath(command)));
  }
}

// The ids the manifest lets in, with a problem for every entry that lets nobody in.
std::vector<std::string> allowedIds(BrowserFamily family, const JsonObject& manifest, std::vector<Finding>& findings,
                                    const std::string& fix) {
  const std::string_view key = allowedListKey(family);
  std::vector<std::string> ids;
  const JsonValue* list = manifest.find(key);
  if (list == nullptr || !list->isArray()) return ids;
  for (const JsonValue& entry : *list->array()) {
    const std::string_view text = entry.string() != nullptr ? entry.string()->view() : std::string_view();
    std::optional<std::string_view> id;
    if (family == BrowserFamily::Chromium) id = extensionIdOfOrigin(text);
    else if (isFirefoxExtensionId(text)) id = text;
    if (id) {
      ids.emplace_back(*id);
      findings.push_back(ok("allows " + std::string(text)));
    } else {
      findings.push_back(problem(std::string(key) + " entry " + quoted(text) + " lets no extension in (expected " +
                                     (family == BrowserFamily::Chromium ? "chrome-extension://<32 letters a-p>/"
                                                                        : "name@domain or {GUID}") + ")",
                                 fix));
    }
  }
  return ids;
}

void inspectAllowed(BrowserFamily family, const JsonObject& manifest, const std::vector<std::string>& expectedIds,
                    const std::string& command, std::vector<Finding>& findings) {
  const std::string_view key = allowedListKey(family);
  const std::string fix = run(command);
  const std::vector<std::string> ids = allowedIds(family, manifest, findings, fix);
  if (ids.empty()) {
    findings.push_back(problem("it lets no extension in (no usable \"" + std::string(key) + "\")", fix));
  }
  for (const std::string& expected : expectedIds) {
    if (familyOfExtensionId(expected) != family) continue;
    if (std::find(ids.begin(), ids.end(), expected) == ids.end()) {
      findings.push_back(problem("it does not let " + expected + " in", fix));
    }
  }
}

}  // namespace

std::vector<Finding> inspectManifest(BrowserFamily family, const JsonObject& manifest, const std::string& hostName,
                                     const std::vector<std::string>& expectedIds, const std::string& registerCommand) {
  std::vector<Finding> findings;
  inspectIdentity(family, manifest, hostName, registerCommand, findings);
  inspectPathForm(manifest, registerCommand, findings);
  inspectAllowed(family, manifest, expectedIds, registerCommand, findings);
  return findings;
}

namespace {

// Whether the program a manifest names can be started, as far as the file system tells.
bool inspectProgram(const std::string& path, const std::string& command, std::vector<Finding>& findings) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    findings.push_back(problem("its host program " + path + " does not exist", withHostPath(command)));
    return false;
  }
  if (!S_ISREG(info.st_mode) || ::access(path.c_str(), X_OK) != 0) {
    findings.push_back(problem("its host program " + path + " is not an executable file",
                               "make it executable (chmod 755 " + shellWord(path) + "), or " + withHostPath(command)));
    return false;
  }
  findings.push_back(ok("host program " + path + " is there and executable"));
  return true;
}

// The arguments each family starts a host with: Chromium passes the caller's origin, Firefox the
// manifest's path and the add-on's id.
std::vector<std::string> probeArguments(BrowserFamily family, const std::string& manifestPath, const JsonObject& manifest) {
  std::vector<Finding> ignored;
  const std::vector<std::string> ids = allowedIds(family, manifest, ignored, {});
  const std::string id = ids.empty() ? std::string() : ids.front();
  if (family == BrowserFamily::Chromium) return {chromiumOrigin(id)};
  return {manifestPath, id};
}

std::string shortened(std::string text) {
  constexpr std::size_t kShown = 200;
  if (text.size() > kShown) text = text.substr(0, kShown) + "...";
  return text;
}

// Where a host run by this user writes its log, and why there when it is not the shared file.
std::string hostLogPlace(const host::HostLogLocation& location) {
  if (location.shared()) return location.path;
  if (location.path.empty()) return "nowhere, since " + location.whyNotShared + " and no home folder is known";
  return location.path + ", since " + location.whyNotShared;
}

std::string runTheHostByHand() {
  const std::string log = host::hostLogLocation().path;
  return log.empty() ? "run it by hand" : "run it by hand and look at " + log;
}

Finding probeFinding(const ProbeResult& probe, const std::chrono::milliseconds timeout) {
  const std::string request = kProbeRequest;
  switch (probe.status) {
    case ProbeStatus::CannotStart:
      return problem("the host program could not be run: " + probe.detail,
                     "check the program's first line (#!) and its libraries (ldd)");
    case ProbeStatus::NoReply:
      return problem("the host ended without a whole reply to " + request,
                     runTheHostByHand());
    case ProbeStatus::TimedOut:
      return problem("the host did not reply to " + request + " within " + std::to_string(timeout.count()) + " ms",
                     runTheHostByHand());
    case ProbeStatus::ReplyTooLarge:
      return problem("the host's reply to " + request + " is " + std::to_string(probe.replyBytes) +
                         " bytes; browsers drop replies over 1 MiB",
                     "shrink the viewports snapshot the application writes (/tmp/com.zentravik.tessark-viewports.json)");
    case ProbeStatus::Answered: break;
  }
  const JsonObject* reply = probe.reply ? probe.reply->object() : nullptr;
  const JsonValue* answer = reply != nullptr ? reply->find("ok") : nullptr;
  if (answer != nullptr && answer->boolean() != nullptr && *answer->boolean()) {
    return ok("the host answered " + request + " with \"ok\": true");
  }
  const std::optional<std::string> text = probe.reply ? writeJson(*probe.reply) : std::nullopt;
  return problem("the host answered " + request + " with " + (text ? shortened(*text) : std::string("no JSON")),
                 "make sure the manifest names TessarkNativeHost (or TessarkExtension for the extension's host)");
}

bool anyProblem(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(), [](const Finding& finding) { return finding.problem; });
}

bool anyNotChecked(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(), [](const Finding& finding) { return finding.notChecked; });
}

struct FoundManifest {
  std::string path;
  ManifestFile file;
};

// The user to name in a command that checks a manifest as its owner would: the owner of the
// folder it is in, when that is someone with an account other than root.
std::string userToCheckAs(const ManifestFile& file) {
  std::optional<std::string> name;
  if (file.folderOwner && *file.folderOwner != 0) name = accountName(*file.folderOwner);
  return name ? shellWord(*name) : std::string("<user>");
}

std::string checkAsUser(const DoctorRequest& request, Browser browser, const ManifestFile& file) {
  return request.checkAsUserCommand ? request.checkAsUserCommand(browser, userToCheckAs(file)) : std::string();
}

// The program to start, or absent with a finding that says why none is. As root, the probe starts
// only what no one else chose: the manifest and every folder above it are root's alone, and it
// names one of our programs that root alone can change. Any other manifest is some user's word,
// and root starts nothing a user chose, not even as that user: a program run from root's session
// could still reach root's terminal, descriptors and keyring. The user can check it themselves.
std::optional<std::string> programToProbe(const std::string& program, Browser browser, const FoundManifest& found,
                                          const DoctorRequest& request, std::vector<Finding>& findings) {
  if (!request.runningAsRoot) return program;
  RootOnlyProgram checked = rootOnlyFile(found.path);
  if (!checked.path.empty()) checked = rootOnlyProgram(program);
  if (!checked.path.empty()) return std::move(checked.path);
  findings.push_back({false,
                      "the host was not started: running as root, the doctor starts a host only when the "
                      "manifest, the program and every folder above them can be changed by root alone and the "
                      "program is TessarkNativeHost or TessarkExtension, and " + checked.reason,
                      checkAsUser(request, browser, found.file), true});
  return std::nullopt;
}

// "A, B or C", with `conjunction` before the last.
std::string listed(const std::vector<std::string>& items, std::string_view conjunction) {
  std::string text;
  for (std::size_t index = 0; index < items.size(); ++index) {
    if (index > 0) text += index + 1 == items.size() ? " " + std::string(conjunction) + " " : ", ";
    text += items[index];
  }
  return text;
}

std::string orList(const std::vector<std::string>& items) { return listed(items, "or"); }

// The first manifest present, as browsers pick it: a broken per-user manifest hides a good
// system-wide one. Kept as read, so it is judged by the same bytes that decided it was there.
std::optional<FoundManifest> findManifest(const BrowserToCheck& browser, const std::string& fileName, bool asRoot) {
  for (const std::string& directory : browser.directories) {
    std::string path = joinPath(directory, fileName);
    ManifestFile file = readManifestFile(path, asRoot);
    if (file.status != ManifestFileStatus::Absent) return FoundManifest{std::move(path), std::move(file)};
  }
  return std::nullopt;
}

std::optional<JsonObject> readManifest(const ManifestFile& file, std::vector<Finding>& findings,
                                       const std::string& command, const std::string& checkAsUserCommand) {
  if (file.status == ManifestFileStatus::Refused) {
    findings.push_back({false, "the manifest was not read: " + file.detail, checkAsUserCommand, true});
    return std::nullopt;
  }
  if (file.status != ManifestFileStatus::Read) {
    findings.push_back(problem("the manifest cannot be read as a file" + (file.detail.empty() ? "" : ": " + file.detail),
                               run(command)));
    return std::nullopt;
  }
  std::optional<JsonValue> parsed = parseJson(file.text);
  if (!parsed || !parsed->isObject()) {
    findings.push_back(problem("the manifest is not a JSON object", run(command)));
    return std::nullopt;
  }
  findings.push_back(ok("the manifest parses"));
  return std::move(*parsed->object());
}

BrowserReport checkBrowser(const BrowserToCheck& browser, const DoctorRequest& request) {
  BrowserReport report{browser.browser, {}, {}, false, {}, false};
  const std::string command = request.registerCommand ? request.registerCommand(browser.browser) : std::string();
  const BrowserFamily family = familyOf(browser.browser);
  const std::optional<FoundManifest> found =
      findManifest(browser, manifestFileName(request.hostName), request.runningAsRoot);
  if (!found) {
    std::vector<std::string> places;
    for (const std::string& directory : browser.directories) {
      places.push_back(joinPath(directory, manifestFileName(request.hostName)));
    }
    report.findings.push_back(problem("no manifest: looked for " + orList(places), run(command)));
    return report;
  }
  report.manifestPath = found->path;
  const std::optional<JsonObject> manifest =
      readManifest(found->file, report.findings, command, checkAsUser(request, browser.browser, found->file));
  if (!manifest) return report;
  for (Finding& finding : inspectManifest(family, *manifest, request.hostName, request.expectedIds, command)) {
    report.findings.push_back(std::move(finding));
  }
  const std::string program(textMember(*manifest, "path"));
  if (program.starts_with('/') && inspectProgram(program, command, report.findings)) {
    if (const std::optional<std::string> probed =
            programToProbe(program, browser.browser, *found, request, report.findings)) {
      const ProbeResult probe =
          probeHost(*probed, probeArguments(family, found->path, *manifest), kProbeRequest, request.probeTimeout);
      report.findings.push_back(probeFinding(probe, request.probeTimeout));
    }
  }
  report.ready = !anyProblem(report.findings) && !anyNotChecked(report.findings);
  return report;
}

// What being sandboxed means for native messaging. Snap and Flatpak give each app folders of its
// own under the home and confine what it may run, and the browsers' support for reaching a host
// from there (through a desktop portal, or Flatpak's flatpak-spawn --host) varies by version and
// desktop, hence the "may".
Finding sandboxFinding(Browser browser, const SandboxedInstall& install) {
  const std::string name(displayName(browser));
  const bool snap = install.sandbox == Sandbox::Snap;
  return {false,
          name + " is installed as a " + (snap ? "Snap" : "Flatpak") + " (" + install.location + "). A browser in a " +
              (snap ? "Snap" : "Flatpak") + " sandbox may look for host manifests only in its own folders under " +
              install.confinedFolder + ", and cannot start a host outside its sandbox without a portal " +
              (snap ? "(recent Snap browsers may have one: the desktop's WebExtensions portal)"
                    : "(a Flatpak browser may instead run flatpak-spawn --host, if it is allowed to)") +
              ", so it may never read the manifests checked here nor start the host they name",
          "send the extension's message from that " + name + " and see whether the host answers; or use a " + name +
              " installed from a distribution or vendor package, which reads the manifests checked here",
          true};
}

// Where the browser was found installed sandboxed, if it was.
std::optional<std::string> addSandboxFindings(BrowserReport& report, const DoctorRequest& request) {
  if (!request.sandboxRoots) return std::nullopt;
  std::optional<std::string> installedAt;
  for (const SandboxedInstall& install : findSandboxedInstalls(report.browser, *request.sandboxRoots)) {
    report.findings.push_back(sandboxFinding(report.browser, install));
    report.ready = false;
    if (!installedAt) installedAt = install.location;
  }
  return installedAt;
}

// Whether the browser is installed decides only how much is said about it: one that is not, and
// has no manifest, has nothing to fix. A manifest is reported either way, since the browser may
// be installed where it was not looked for, and a stale one is worth knowing about.
void noteInstallation(BrowserReport& report, const BrowserToCheck& browser, const DoctorRequest& request,
                      std::optional<std::string> sandboxedAt) {
  if (!request.browserSearch) return;
  report.installedAt = findInstalledBrowser(browser.browser, *request.browserSearch);
  if (!report.installedAt) report.installedAt = std::move(sandboxedAt);
  if (!report.installedAt && report.manifestPath.empty() && !browser.reportedInFull) {
    report.findings.clear();
    report.skipped = true;
  }
}

Finding schemeFinding(const SchemeHandler& handler) {
  const std::string scheme = std::string(kCaptureUrlScheme) + "://";
  switch (handler.status) {
    case SchemeHandlerStatus::Found:
      return ok(scheme + " URLs open with " + handler.application + " (" + handler.commandLine + ")");
    case SchemeHandlerStatus::NotFound:
      return problem("no application is registered for " + scheme + " URLs (x-scheme-handler/" + kCaptureUrlScheme +
                         "), so captures the host hands off go nowhere",
                     "install the Tessark application, or make its .desktop file the handler: "
                     "xdg-mime default <its .desktop file> x-scheme-handler/tessark");
    case SchemeHandlerStatus::LookupUnavailable:
      return problem("GIO (libgio-2.0.so.0) cannot be loaded, and the host opens " + scheme + " URLs through it",
                     "install GLib's GIO library (Debian: apt-get install libglib2.0-0)");
    case SchemeHandlerStatus::NotChecked: break;
  }
  return ok(scheme + " handler: not checked on this system");
}

std::string_view label(const Finding& finding) {
  if (finding.problem) return "  problem: ";
  return finding.notChecked ? "  not checked: " : "  ok: ";
}

void appendFindings(std::string& text, const std::vector<Finding>& findings) {
  for (const Finding& finding : findings) {
    text += std::string(label(finding)) + printableText(finding.text) + "\n";
    if (finding.fix.empty()) continue;
    if (finding.problem) text += "    fix: " + printableText(finding.fix) + "\n";
    else if (finding.notChecked) text += "    to check it: " + printableText(finding.fix) + "\n";
  }
}

}  // namespace

bool DoctorReport::healthy() const {
  const bool anyReady = std::any_of(browsers.begin(), browsers.end(), [](const BrowserReport& browser) { return browser.ready; });
  return anyReady && !schemeFinding.problem;
}

DoctorReport runDoctor(const DoctorRequest& request) {
  DoctorReport report;
  report.lookedForInstalledBrowsers = request.browserSearch.has_value();
  for (const BrowserToCheck& browser : request.browsers) {
    report.browsers.push_back(checkBrowser(browser, request));
    std::optional<std::string> sandboxedAt = addSandboxFindings(report.browsers.back(), request);
    noteInstallation(report.browsers.back(), browser, request, std::move(sandboxedAt));
  }
  report.schemeHandler = findSchemeHandler(kCaptureUrlScheme);
  report.schemeFinding = schemeFinding(report.schemeHandler);
  report.hostLogFinding = ok("host log: " + hostLogPlace(host::hostLogLocation()));
  return report;
}

namespace {

std::string installationLine(const BrowserReport& browser) {
  if (browser.installedAt) return "  installed: " + printableText(*browser.installedAt) + "\n";
  return "  not found installed\n";
}

// The verdict, naming the browsers that are ready and, when installed browsers were looked for,
// those installed that are not.
std::string closingLine(const DoctorReport& report) {
  std::vector<std::string> ready;
  std::vector<std::string> installedNotReady;
  bool anyInstalled = false;
  for (const BrowserReport& browser : report.browsers) {
    if (browser.ready) ready.emplace_back(displayName(browser.browser));
    else if (browser.installedAt) installedNotReady.emplace_back(displayName(browser.browser));
    anyInstalled = anyInstalled || browser.installedAt;
  }
  std::string text;
  if (report.healthy()) text = "Ready for " + listed(ready, "and") + ".";
  else if (ready.empty()) text = "Not ready for any browser.";
  else text = "Not ready: captures cannot reach the application. Browsers that reach the host: " + listed(ready, "and") + ".";
  if (!installedNotReady.empty()) text += " Installed but not ready: " + listed(installedNotReady, "and") + ".";
  else if (report.lookedForInstalledBrowsers && !anyInstalled) text += " No browser was found installed.";
  return text + "\n";
}

}  // namespace

std::string formatReport(const DoctorReport& report) {
  std::string text;
  for (const BrowserReport& browser : report.browsers) {
    if (browser.skipped) {
      text += std::string(displayName(browser.browser)) + ": not installed; skipped\n";
      continue;
    }
    text += std::string(displayName(browser.browser)) + ": " +
            (browser.manifestPath.empty() ? std::string("no manifest") : printableText(browser.manifestPath)) + "\n";
    if (report.lookedForInstalledBrowsers) text += installationLine(browser);
    appendFindings(text, browser.findings);
  }
  text += "Desktop:\n";
  appendFindings(text, {report.schemeFinding, report.hostLogFinding});
  return text + closingLine(report);
}

}  // namespace tessark::registration
