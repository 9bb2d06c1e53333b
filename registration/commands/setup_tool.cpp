#include "registration/commands/setup_tool.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "registration/doctor/doctor.h"
#include "platform/executable_path.h"
#include "common/file_paths.h"
#include "registration/registry/host_program_rule.h"
#include "registration/registry/identifiers.h"
#include "registration/registry/manifest_files.h"
#include "registration/text/printable_text.h"
#include "registration/text/shell_words.h"

namespace tessark::registration {

namespace {

UserDirectories userDirectories(const Invocation& invocation, const ToolEnvironment& environment) {
  if (!invocation.home.empty()) return {invocation.home, joinPath(invocation.home, ".config")};
  const std::string configHome =
      environment.configHome.empty() ? joinPath(environment.home, ".config") : environment.configHome;
  return {environment.home, configHome};
}

std::vector<Browser> selectedBrowsers(const Invocation& invocation) {
  if (invocation.browser) return {*invocation.browser};
  return {kAllBrowsers.begin(), kAllBrowsers.end()};
}

// Where a browser's manifest goes or is looked for. Doctor searches both scopes unless told
// which, per user first, as browsers do.
std::vector<std::string> directoriesFor(const Invocation& invocation, Browser browser, const UserDirectories& user) {
  if (!invocation.manifestDirectory.empty()) return {invocation.manifestDirectory};
  const OperatingSystem system = currentOperatingSystem();
  if (invocation.scope) return {manifestDirectory(browser, *invocation.scope, system, user)};
  if (invocation.command != Command::Doctor) return {manifestDirectory(browser, Scope::User, system, user)};
  return {manifestDirectory(browser, Scope::User, system, user), manifestDirectory(browser, Scope::System, system, user)};
}

std::string registerCommandFor(const Invocation& invocation, Browser browser) {
  std::string command = std::string(kToolName) + " register --browser " + std::string(commandName(browser));
  if (invocation.hostName != kHostName) command += " --name " + shellWord(invocation.hostName);
  if (!invocation.manifestDirectory.empty()) command += " --manifest-dir " + shellWord(invocation.manifestDirectory);
  if (!invocation.home.empty()) command += " --home " + shellWord(invocation.home);
  if (invocation.scope == Scope::System) command += " --system";
  bool anyId = false;
  for (const std::string& id : invocation.extensionIds) {
    if (familyOfExtensionId(id) != familyOf(browser)) continue;
    command += " --extension-id " + shellWord(id);
    anyId = true;
  }
  if (!anyId) {
    command += familyOf(browser) == BrowserFamily::Firefox ? " --extension-id <add-on id>" : " --extension-id <extension id>";
  }
  return command;
}

// The doctor as another user would run it, for what root leaves unchecked: over the same
// manifests as this run.
std::string checkAsUserCommandFor(const Invocation& invocation, Browser browser, const std::string& user) {
  std::string command = "sudo -u " + user + " " + std::string(kToolName) + " doctor --browser " +
                        std::string(commandName(browser));
  if (invocation.hostName != kHostName) command += " --name " + shellWord(invocation.hostName);
  if (!invocation.manifestDirectory.empty()) command += " --manifest-dir " + shellWord(invocation.manifestDirectory);
  if (!invocation.home.empty()) command += " --home " + shellWord(invocation.home);
  if (invocation.scope == Scope::System) command += " --system";
  return command;
}

struct HostProgram {
  std::string path;
  std::string error;
};

std::string absolutePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

bool namesOurProgram(const std::string& path) {
  return isOurProgramName(std::filesystem::path(path).filename().string());
}

// The program the manifest will name: checked now, because a browser only says "not found".
HostProgram hostProgram(const Invocation& invocation, const ToolEnvironment& environment) {
  std::string path = invocation.hostPath;
  if (path.empty()) {
    if (!environment.self) return {{}, "cannot tell where this command is installed; pass --host-path"};
    path = joinPath(std::filesystem::path(*environment.self).parent_path().string(), kNativeHostProgramName);
  }
  path = absolutePath(path);
  if (!namesOurProgram(path)) {
    return {{}, path + " is not TessarkNativeHost or TessarkExtension; only manifests for those can be removed again"};
  }
  if (std::optional<std::string> refusal = refusalAsHost(std::filesystem::path(path).filename().string())) {
    return {{}, *refusal};
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(path.c_str(), X_OK) != 0) {
    return {{}, "no executable host program at " + path + "; pass --host-path"};
  }
  return {path, {}};
}

std::string_view idKind(BrowserFamily family) {
  return family == BrowserFamily::Firefox ? "a Firefox add-on id" : "a Chromium-family extension id";
}

struct ManifestToWrite {
  Browser browser;
  std::optional<std::string> text;  // absent when the registration makes no JSON
};

// Writes one browser's manifest and says where; false when it could not.
bool registerBrowser(const ManifestToWrite& manifest, const std::string& directory, const Invocation& invocation,
                     std::ostream& out, std::ostream& err) {
  const Browser browser = manifest.browser;
  const std::string fileName = manifestFileName(invocation.hostName);
  const std::optional<std::string>& text = manifest.text;
  const std::optional<std::string> error =
      text ? writeManifestFile(directory, fileName, *text) : std::optional<std::string>("the manifest is not JSON");
  if (error) {
    err << kToolName << ": " << displayName(browser) << ": " << *error << "\n";
    return false;
  }
  out << "Registered " << invocation.hostName << " for " << displayName(browser) << ": " << joinPath(directory, fileName)
      << "\n";
  return true;
}

int registerHost(const Invocation& invocation, const ToolEnvironment& environment, std::ostream& out,
                 std::ostream& err) {
  const HostProgram program = hostProgram(invocation, environment);
  if (program.path.empty()) {
    err << kToolName << ": " << program.error << "\n";
    return 1;
  }
  const HostRegistration registration{invocation.hostName, program.path, invocation.extensionIds};
  const UserDirectories user = userDirectories(invocation, environment);
  // Every manifest is made before any is written, so that ids too large for one write none.
  std::vector<ManifestToWrite> manifests;
  for (Browser browser : selectedBrowsers(invocation)) {
    if (extensionIdsFor(familyOf(browser), registration).empty()) {
      if (invocation.browser) {
        err << kToolName << ": " << displayName(browser) << " needs " << idKind(familyOf(browser)) << " (--extension-id)\n";
        return 2;
      }
      out << "Skipped " << displayName(browser) << ": it needs " << idKind(familyOf(browser)) << " (--extension-id)\n";
      continue;
    }
    manifests.push_back({browser, manifestText(manifestFor(familyOf(browser), registration))});
    const std::optional<std::string>& text = manifests.back().text;
    // unregister and doctor take a larger file for something other than a manifest.
    if (text && text->size() > kMaxManifestBytes) {
      err << kToolName << ": " << displayName(browser) << ": the manifest would be " << text->size()
          << " bytes, more than the " << kMaxManifestBytes
          << " that unregister and doctor read; give fewer or shorter extension ids. Nothing was written.\n";
      return 2;
    }
  }
  int status = 0;
  bool wroteAny = false;
  for (const ManifestToWrite& manifest : manifests) {
    const std::string directory = directoriesFor(invocation, manifest.browser, user).front();
    if (registerBrowser(manifest, directory, invocation, out, err)) wroteAny = true;
    else status = 1;
  }
  return wroteAny ? status : 1;
}

int unregisterHost(const Invocation& invocation, const ToolEnvironment& environment, std::ostream& out,
                   std::ostream& err) {
  const UserDirectories user = userDirectories(invocation, environment);
  int status = 0;
  for (Browser browser : selectedBrowsers(invocation)) {
    const std::string directory = directoriesFor(invocation, browser, user).front();
    const std::string path = joinPath(directory, manifestFileName(invocation.hostName));
    const Removal removal = removeOurManifest(directory, manifestFileName(invocation.hostName), invocation.hostName,
                                              invocation.onlyHostPaths);
    switch (removal.status) {
      case RemovalStatus::Removed: out << "Removed " << path << " (" << displayName(browser) << ")\n"; break;
      case RemovalStatus::Absent: out << "Nothing registered for " << displayName(browser) << " at " << path << "\n"; break;
      // Another installation's registration, which it removes itself: leaving it is what was asked.
      case RemovalStatus::OtherProgram:
        out << "Kept " << path << " (" << displayName(browser) << "): it names another program, "
            << printableText(removal.detail) << "\n";
        break;
      case RemovalStatus::NotOurs:
        err << kToolName << ": left alone: " << removal.detail << "\n";
        status = 1;
        break;
      case RemovalStatus::Failed:
        err << kToolName << ": " << removal.detail << "\n";
        status = 1;
        break;
    }
  }
  return status;
}

int doctor(const Invocation& invocation, const ToolEnvironment& environment, std::ostream& out) {
  const UserDirectories user = userDirectories(invocation, environment);
  DoctorRequest request;
  for (Browser browser : selectedBrowsers(invocation)) {
    request.browsers.push_back({browser, directoriesFor(invocation, browser, user), invocation.browser.has_value()});
  }
  request.hostName = invocation.hostName;
  request.expectedIds = invocation.extensionIds;
  request.registerCommand = [&invocation](Browser browser) { return registerCommandFor(invocation, browser); };
  request.checkAsUserCommand = [&invocation](Browser browser, const std::string& account) {
    return checkAsUserCommandFor(invocation, browser, account);
  };
  request.probeOnlyRootOnlyPrograms = ::geteuid() == 0;
  request.browserSearch = environment.browserSearch;
  request.browserSearch->home = user.home;
  if (currentOperatingSystem() == OperatingSystem::Linux) {
    request.sandboxRoots = systemSandboxRoots(user.home, environment.browserSearch.systemRoot);
  }
  const DoctorReport report = runDoctor(request);
  out << formatReport(report);
  return report.healthy() ? 0 : 1;
}

std::string variableOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

ToolEnvironment processEnvironment() {
  ToolEnvironment environment;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    environment.home = home;
  } else if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    environment.home = entry->pw_dir;
  }
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (configHome != nullptr && configHome[0] == '/') environment.configHome = configHome;
  environment.self = currentExecutablePath();
  if (const char* path = std::getenv("PATH")) environment.browserSearch.path = path;
  environment.browserSearch.dataHome = variableOrEmpty("XDG_DATA_HOME");
  environment.browserSearch.dataDirs = variableOrEmpty("XDG_DATA_DIRS");
  // For tests, which must not find the machine's own browsers in their fixed places.
  const std::string systemRoot = variableOrEmpty("TESSARK_DOCTOR_SYSTEM_ROOT");
  if (systemRoot.starts_with('/')) environment.browserSearch.systemRoot = systemRoot;
  return environment;
}

int runInvocation(const Invocation& invocation, const ToolEnvironment& environment, std::ostream& out,
                  std::ostream& err) {
  if (invocation.command == Command::Help) {
    out << (invocation.helpTopic ? commandHelp(*invocation.helpTopic) : usage());
    return 0;
  }
  if (invocation.command == Command::Version) {
    out << versionText();
    return 0;
  }
  if (invocation.home.empty() && environment.home.empty() && invocation.manifestDirectory.empty() &&
      invocation.scope != Scope::System) {
    err << kToolName << ": cannot tell the home directory; set HOME or pass --home\n";
    return 1;
  }
  switch (invocation.command) {
    case Command::Register: return registerHost(invocation, environment, out, err);
    case Command::Unregister: return unregisterHost(invocation, environment, out, err);
    case Command::Doctor: return doctor(invocation, environment, out);
    case Command::Help:
    case Command::Version: break;
  }
  return 0;
}

int runSetupTool(const std::vector<std::string>& arguments, const ToolEnvironment& environment, std::ostream& out,
                 std::ostream& err) {
  const ParsedArguments parsed = parseArguments(arguments);
  if (!parsed.invocation) {
    err << kToolName << ": " << parsed.error << "\n\n" << usage();
    return 2;
  }
  return runInvocation(*parsed.invocation, environment, out, err);
}

}  // namespace tessark::registration
