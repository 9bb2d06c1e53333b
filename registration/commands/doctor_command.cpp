/*
 * Turns a parsed invocation into a DoctorRequest, runs the doctor on it and prints the report,
 * whose health decides the exit status. The request carries two callbacks that build shell
 * commands for the report to suggest, and both take this run's host name and folder options from
 * one shared helper. The row at the end ties the option declarations and the run function to the
 * command's name and help.
 */
#include "registration/commands/commands.h"

#include <CLI/CLI.hpp>

#include "registration/commands/command_options.h"
#include "registration/commands/manifest_places.h"
#include "registration/doctor/doctor.h"
#include "registration/registry/identifiers.h"
#include "registration/text/shell_words.h"

namespace tessark::registration {

namespace {

// The options that name the manifests this run looked at, for a fix command to name the same.
std::string sameManifestOptions(const Invocation& invocation) {
  // Each piece brings its own leading space, so the result can be appended to a command as it is,
  // even when it is empty.
  std::string options;
  if (invocation.hostName != kHostName) options += " --name " + shellWord(invocation.hostName);
  if (!invocation.manifestDirectory.empty()) options += " --manifest-dir " + shellWord(invocation.manifestDirectory);
  if (!invocation.home.empty()) options += " --home " + shellWord(invocation.home);
  // A per-user run adds nothing here, since register without a scope writes to the per-user place.
  if (invocation.scope() == Scope::System) options += " --system";
  return options;
}

std::string registerCommandFor(const Invocation& invocation, Browser browser) {
  std::string command = std::string(kToolName) + " register --browser " + std::string(commandName(browser)) +
                        sameManifestOptions(invocation);
  bool anyId = false;
  // One run may cover browsers of both families, so ids of the other one are left out: given a
  // single 32-letter Chromium id, the command for Firefox gets none and ends in the placeholder
  // below.
  for (const std::string& id : invocation.extensionIds) {
    if (familyOfExtensionId(id) != familyOf(browser)) continue;
    command += " --extension-id " + shellWord(id);
    anyId = true;
  }
  if (!anyId) {
    command +=
        familyOf(browser) == BrowserFamily::Firefox ? " --extension-id <add-on id>" : " --extension-id <extension id>";
  }
  return command;
}

// The doctor as another user would run it, for what root leaves unchecked: over the same
// manifests as this run.
std::string checkAsUserCommandFor(const Invocation& invocation, Browser browser, const std::string& user) {
  return "sudo -u " + user + " " + std::string(kToolName) + " doctor --browser " + std::string(commandName(browser)) +
         sameManifestOptions(invocation);
}

void declareOptions(CLI::App& command, Invocation& invocation) {
  addPlaceOptions(command, invocation,
                  {"only the per-user places (default: per user, then system-wide)", "only the system-wide places"});
  addExtensionIdOption(command, invocation, "an extension the manifest must let in; repeat for several");
}

int runDoctorCommand(const Invocation& invocation, const ToolEnvironment& environment, std::ostream& out,
                     std::ostream&) {
  const UserDirectories user = userDirectories(invocation, environment);
  DoctorRequest request;
  for (Browser browser : selectedBrowsers(invocation)) {
    // The has_value() entry is true when --browser named this browser and false when the run
    // covers all of them.
    request.browsers.push_back({browser, directoriesFor(invocation, browser, user), invocation.browser().has_value(),
                                alternativeDirectoryFor(invocation, browser, user, currentOperatingSystem())});
  }
  request.hostName = invocation.hostName;
  request.expectedIds = invocation.extensionIds;
  // Both callbacks hold the invocation by reference, so they must not be kept beyond this call.
  request.registerCommand = [&invocation](Browser browser) { return registerCommandFor(invocation, browser); };
  request.checkAsUserCommand = [&invocation](Browser browser, const std::string& account) {
    return checkAsUserCommandFor(invocation, browser, account);
  };
  request.runningAsRoot = environment.runningAsRoot;
  request.givenHome = invocation.home;
  request.browserSearch = environment.browserSearch;
  // Has to follow the copy above, which would overwrite it; with --home, browsers are then looked
  // for under that home too.
  request.browserSearch->home = user.home;
  if (currentOperatingSystem() == OperatingSystem::Linux) {
    request.sandboxRoots = systemSandboxRoots(user.home, environment.browserSearch.systemRoot);
  }
  const DoctorReport report = runDoctor(request);
  out << formatReport(report);
  // A usage error's status 2 does not arise here, as parseArguments has answered it before any
  // command runs.
  return report.healthy() ? 0 : 1;
}

}  // namespace

// directoriesFor recognises doctor by this object's address, so an invocation must point at this
// row and not at a copy. The extern declaration in commands.h makes it visible to other files; a
// const at namespace scope is otherwise local to its own.
const CommandRow kDoctorCommand{
    "doctor", "say, for each browser, what stops it from reaching the host, and the fix",
    "Says, for each browser, whether it finds a manifest, whether that manifest is one browsers accept,\n"
    "whether the host it names answers, and whether captures have an application to go to; each problem\n"
    "with its fix. A browser that is not installed (on Linux: no program of its on PATH or in its usual\n"
    "place, no .desktop file, no Snap or Flatpak; on macOS: no application bundle in /Applications or\n"
    "~/Applications) and has no manifest is only named as skipped; --browser NAME reports that browser in\n"
    "full either way. The last line names the browsers that are ready and the installed ones that are not.\n\n"
    "Exit status:\n"
    "  0  at least one browser can reach the host, and tessark:// URLs have an application\n"
    "  1  no browser can, or captures have nowhere to go\n"
    "  2  a usage error",
    declareOptions, runDoctorCommand};

}  // namespace tessark::registration
