#include "registration/doctor/doctor.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_paths.h"
#include "host_log/host_log_location.h"
#include "posix/accounts.h"
#include "registration/doctor/host_checks.h"
#include "registration/doctor/host_probe.h"
#include "registration/doctor/scheme_handler.h"
#include "registration/registry/host_manifest.h"
#include "registration/registry/manifest_files.h"
#include "registration/registry/manifest_reading_as_root.h"
#include "registration/file_walk/confined_walk.h"
#include "registration/file_walk/program_ownership.h"
#include "registration/text/shell_words.h"

namespace tessark::registration {

namespace {

struct FoundManifest {
  std::string path;
  ManifestFile file;
};

// How to check a manifest root did not: as its owner, when the folder it is in is theirs as well
// and no one else may write there. Otherwise naming anyone could have one user's program run as
// another (a hard link of bob's in alice's folder, say), so no command is given, only whose file
// it is.
struct CheckAsOwner {
  std::string command;       // empty when none is given
  std::string whyNoCommand;  // when none is given

  const std::string& text() const { return command.empty() ? whyNoCommand : command; }
};

CheckAsOwner checkAsOwner(const DoctorRequest& request, Browser browser, const ManifestFile& file) {
  if (!request.checkAsUserCommand) return {};
  const std::optional<ManifestOwners>& owners = file.owners;
  if (owners && (owners->file != owners->folder || owners->othersMayWriteFolder)) {
    const std::string folder =
        owners->othersMayWriteFolder ? "others can write to" : "of " + describedAccount(owners->folder);
    return {{},
            "no command is given: the manifest belongs to " + describedAccount(owners->file) +
                " and lies in a folder " + folder +
                ", so running it as either could run one user's program as another; its owner can check it by "
                "running the doctor themselves"};
  }
  std::optional<Account> account;
  if (owners && owners->file != 0) account = accountOf(owners->file);
  return {request.checkAsUserCommand(browser, account && !account->name.empty() ? shellWord(account->name) : "<user>"),
          {}};
}

// Root following a fix for a manifest root does not own alone would act on what a user chose,
// through the user's links: a chmod of a "program" that leads to a file of root's, a register
// that writes where the user pointed. So every fix for such a manifest is left to its owner.
void leaveFixesToTheOwner(std::vector<Finding>& findings, const CheckAsOwner& check) {
  const std::string howToCheck =
      check.command.empty() ? check.whyNoCommand : "its owner's doctor does: " + check.command;
  for (Finding& finding : findings) {
    if (finding.verdict == Verdict::Problem) {
      finding.fix = "root's doctor gives no fix for a manifest others can change; " + howToCheck;
    }
  }
}

// The program to start, or absent with a finding that says why none is. As root, the probe starts
// only what no one else chose: the manifest and every folder above it are root's alone, and it
// names one of our programs that root alone can change. Any other manifest is some user's word,
// and root starts nothing a user chose, not even as that user: a program run from root's session
// could still reach root's terminal, descriptors and keyring. The user can check it themselves.
std::optional<std::string> programToProbe(const std::string& program, Browser browser, const FoundManifest& found,
                                          const DoctorRequest& request, std::vector<Finding>& findings) {
  if (!request.runningAsRoot) return program;
  Result<std::string> checked = found.file.rootsAlone ? rootOnlyProgram(program) : Error{found.file.whyNotRootsAlone};
  if (checked) return std::move(checked).value();
  findings.push_back(
      Finding::notChecked("the host was not started: running as root, the doctor starts a host only when the "
                          "manifest, the program and every folder above them can be changed by root alone and the "
                          "program is TessarkNativeHost or TessarkExtension, and " +
                              checked.error().text,
                          checkAsOwner(request, browser, found.file).text()));
  return std::nullopt;
}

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

ProgramFacts programFactsAsUser(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return {true, S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0, {}, true};
}

// As root, the program is reached as a manifest is (see manifestReadingAsRoot): links in root's
// own folders are followed, none in a folder of another user's or one others may write to.
ProgramFacts programFactsAsRoot(const std::string& path) {
  const SplitPath split = splitPath(path);
  const WalkedFolder walked = walkToFolder(split.folder,
                                           Walk{.asRoot = true,
                                                .refuseLastLink = false,
                                                .linkRefusal = "running as root, the doctor does not follow "
                                                               "links in another user's folders"},
                                           systemFileFacts());
  if (!walked.folder) return {false, false, walked.errorNumber == ELOOP ? walked.error : std::string(), false};
  const FactsOrError folder = walked.folder->facts();
  const bool othersWrite = !folder.facts || folder.facts->othersMayWrite();
  const Links links = !walked.owner && !othersWrite ? Links::Follow : Links::Refuse;
  const FactsOrError entry = walked.folder->entryFacts(split.name, links);
  if (!entry.facts) return {false, false, {}, false};
  if (entry.facts->isSymbolicLink()) {
    return {true, false,
            path + " is a symbolic link in a folder " +
                (walked.owner ? "of " + describedAccount(walked.owner->uid) : std::string("that others can write to")) +
                "; running as root, the doctor does not follow it",
            false};
  }
  const Result<std::string> rootsAlone = rootOnlyFile(path);
  return {true,
          entry.facts->isRegularFile() && (entry.facts->mode & 0111) != 0,
          {},
          rootsAlone.ok() && *rootsAlone == path};
}

ProgramFacts programFacts(const std::string& path, bool asRoot) {
  return asRoot ? programFactsAsRoot(path) : programFactsAsUser(path);
}

bool anyNotOk(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& finding) { return finding.verdict != Verdict::Ok; });
}

// Where this user's host writes its log, and the places a probed host is given so that it writes
// there too.
struct HostLogging {
  host::HostLogLocation location;
  ChildPlaces probePlaces;
};

// As the user, the places come from the doctor's own environment, as they do for the host the
// browser starts and for one run by hand. As root, from root's passwd entry alone: a probed host
// runs as root and must not be sent to write in a folder the caller's environment names, which
// under sudo may be the invoking user's home.
HostLogging hostLogging(bool runningAsRoot) {
  const host::HostLogPlaces places =
      runningAsRoot ? host::hostLogPlacesOfAccount() : host::hostLogPlacesOfThisProcess();
  return {host::hostLogLocation(places), {places.home, places.stateHome}};
}

// The manifest in the folder the browser may read instead of its own: whether it too lets the
// browser reach the host, so that the browser does whichever folder it reads.
Finding alternativeFinding(const BrowserToCheck& browser, const std::string& alternative, const DoctorRequest& request,
                           const std::string& command) {
  const std::string path = joinPath(alternative, manifestFileName(request.hostName));
  const std::string said = std::string(displayName(browser.browser)) +
                           " reads its own folder above; some of its "
                           "releases read " +
                           path + " instead, ";
  const ManifestFile file = readManifestFile(path, request.runningAsRoot);
  if (file.status == ManifestFileStatus::Absent) {
    return Finding::problem(said + "where there is no manifest", "run: " + command);
  }
  std::vector<Finding> findings;
  const std::optional<JsonObject> manifest = inspectManifestFile(file, command, {}, findings);
  if (!manifest || !isOurManifest(*manifest, request.hostName)) {
    return Finding::problem(said + "where the manifest is not one of ours", "run: " + command);
  }
  findings = inspectManifest(familyOf(browser.browser), *manifest, request.hostName, request.expectedIds, command);
  if (anyNotOk(findings)) {
    return Finding::problem(said + "whose manifest does not let it reach the host", "run: " + command);
  }
  return Finding::ok(said + "whose manifest names " + std::string(textMember(*manifest, "path")) + " too");
}

// What the manifest found says, its program's state, and the host's answer when it may be started.
void inspectFoundManifest(const FoundManifest& found, const BrowserToCheck& browser, const DoctorRequest& request,
                          const std::string& command, const std::string& howToCheck, const HostLogging& hostLog,
                          BrowserReport& report) {
  const BrowserFamily family = familyOf(browser.browser);
  const std::optional<JsonObject> manifest = inspectManifestFile(found.file, command, howToCheck, report.findings);
  if (!manifest) return;
  for (Finding& finding : inspectManifest(family, *manifest, request.hostName, request.expectedIds, command)) {
    report.findings.push_back(std::move(finding));
  }
  const std::string program(textMember(*manifest, "path"));
  if (program.starts_with('/')) {  // if not, inspectManifest said what is wrong with it
    report.findings.push_back(
        inspectProgram(program, programFacts(program, request.runningAsRoot), command, howToCheck));
    const bool startable = report.findings.back().verdict == Verdict::Ok;
    if (std::optional<Finding> vanishing = vanishingProgramFinding(program, request.system, command)) {
      report.findings.push_back(std::move(*vanishing));
    }
    if (const std::optional<std::string> probed =
            startable ? programToProbe(program, browser.browser, found, request, report.findings) : std::nullopt) {
      const ProbeResult probe = probeHost(*probed, probeArguments(family, found.path, *manifest), kProbeRequest,
                                          request.probeTimeout, hostLog.probePlaces);
      report.findings.push_back(probeFinding(probe, request.probeTimeout, hostLog.location.path));
    }
  }
}

BrowserReport checkBrowser(const BrowserToCheck& browser, const DoctorRequest& request, const HostLogging& hostLog) {
  BrowserReport report{browser.browser, {}, {}, false, {}, false};
  const std::string command = request.registerCommand ? request.registerCommand(browser.browser) : std::string();
  const std::optional<FoundManifest> found =
      findManifest(browser, manifestFileName(request.hostName), request.runningAsRoot);
  if (!found) {
    std::vector<std::string> places;
    for (const std::string& directory : browser.directories) {
      places.push_back(joinPath(directory, manifestFileName(request.hostName)));
    }
    report.findings.push_back(noManifestFinding(places, command));
    if (browser.alternativeDirectory) {
      report.findings.push_back(alternativeFinding(browser, *browser.alternativeDirectory, request, command));
    }
    return report;
  }
  report.manifestPath = found->path;
  const CheckAsOwner check = checkAsOwner(request, browser.browser, found->file);
  inspectFoundManifest(*found, browser, request, command, check.text(), hostLog, report);
  if (browser.alternativeDirectory) {
    report.findings.push_back(alternativeFinding(browser, *browser.alternativeDirectory, request, command));
  }
  if (request.runningAsRoot && !found->file.rootsAlone) leaveFixesToTheOwner(report.findings, check);
  report.ready = !anyNotOk(report.findings);
  return report;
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

// The log to name at the end. Root checking another user's home (--home) names where that
// user's host logs: a browser of theirs starts the host as them, never as root.
Finding hostLogFindingFor(const DoctorRequest& request, const HostLogging& hostLog) {
  struct stat home {};
  if (!request.runningAsRoot || request.givenHome.empty() || ::stat(request.givenHome.c_str(), &home) != 0 ||
      home.st_uid == 0) {
    return hostLogFinding(hostLog.location);
  }
  const std::optional<Account> account = accountOf(home.st_uid);
  host::HostLogPlaces places;
  places.home = account ? account->home : std::string();
  return othersHostLogFinding(describedAccount(home.st_uid), places.sharedPath,
                              host::privateHostLogPath(places).value_or(""));
}

}  // namespace

DoctorReport runDoctor(const DoctorRequest& request) {
  DoctorReport report;
  report.lookedForInstalledBrowsers = request.browserSearch.has_value();
  // Looked up once: every probe's fix and the closing section name the same file.
  const HostLogging hostLog = hostLogging(request.runningAsRoot);
  for (const BrowserToCheck& browser : request.browsers) {
    report.browsers.push_back(checkBrowser(browser, request, hostLog));
    std::optional<std::string> sandboxedAt = addSandboxFindings(report.browsers.back(), request);
    noteInstallation(report.browsers.back(), browser, request, std::move(sandboxedAt));
  }
  report.schemeFinding = schemeFinding(findSchemeHandler(kCaptureUrlScheme));
  report.hostLogFinding = hostLogFindingFor(request, hostLog);
  return report;
}

}  // namespace tessark::registration
