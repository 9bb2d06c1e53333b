#include "registration/commands/commands.h"

#include <CLI/CLI.hpp>

#include "common/file_paths.h"
#include "registration/commands/command_options.h"
#include "registration/commands/manifest_places.h"
#include "registration/registry/host_manifest.h"
#include "registration/registry/manifest_files.h"
#include "registration/text/printable_text.h"

namespace tessark::registration {

namespace {

// Taken as register takes --host-path, so that the program named here and the one a manifest
// names are compared as files (see removeOurManifest), whatever way each was spelled.
std::string refusalAsOnlyHostPath(const std::string& value) {
  const std::string path = programPathAsRegistered(value);
  if (!isOurProgramName(baseName(path))) {
    return "\"" + value +
           "\" is not a TessarkNativeHost or TessarkExtension, the only programs a manifest of ours names";
  }
  return {};
}

std::vector<std::string> programsAsRegistered(const std::vector<std::string>& paths) {
  std::vector<std::string> programs;
  for (const std::string& path : paths) programs.push_back(programPathAsRegistered(path));
  return programs;
}

void declareOptions(CLI::App& command, Invocation& invocation) {
  addPlaceOptions(command, invocation, {"the per-user places (the default)", "the system-wide places (needs root)"});
  command
      .add_option("--only-host-path", invocation.onlyHostPaths,
                  "remove only manifests whose \"path\" is the program PATH (the same file, however spelled); repeat "
                  "for several. One naming another program (another installation's) is kept and named, which is "
                  "no failure")
      ->type_name("PATH")
      ->allow_extra_args(false)
      ->check(CLI::Validator([](std::string& value) { return refusalAsOnlyHostPath(value); }, ""));
  // Taken, as it always was, and meaning nothing here: in no group, so the help does not list it.
  addExtensionIdOption(command, invocation, "")->group("");
}

int runUnregister(const Invocation& invocation, const ToolEnvironment& environment, std::ostream& out,
                  std::ostream& err) {
  const UserDirectories user = userDirectories(invocation, environment);
  const std::vector<std::string> onlyPrograms = programsAsRegistered(invocation.onlyHostPaths);
  // Asked about every browser (the package's prerm, on each removal), one with nothing to remove
  // is not worth a line; asked about one, that there was nothing is the answer.
  const bool sayWhenNothing = invocation.browser().has_value();
  int status = 0;
  for (Browser browser : selectedBrowsers(invocation)) {
    const std::string directory = directoriesFor(invocation, browser, user).front();
    const std::string path = joinPath(directory, manifestFileName(invocation.hostName));
    const Removal removal = removeOurManifest(directory, manifestFileName(invocation.hostName), invocation.hostName,
                                              environment.runningAsRoot, onlyPrograms);
    switch (removal.status) {
      case RemovalStatus::Removed: out << "Removed " << path << " (" << displayName(browser) << ")\n"; break;
      case RemovalStatus::Absent:
        if (sayWhenNothing) out << "Nothing registered for " << displayName(browser) << " at " << path << "\n";
        break;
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

}  // namespace

const CommandRow kUnregisterCommand{
    "unregister", "remove manifests that register wrote (other files are left alone)",
    "Removes the manifests that register wrote. A file under the manifest's name that register did not\n"
    "write is left alone and named.\n\n"
    "Exit status:\n"
    "  0  no manifest of ours is left in the places looked at (with --only-host-path: none naming those\n"
    "     programs; one naming another program is kept and named)\n"
    "  1  a file was left alone, or could not be removed\n"
    "  2  a usage error",
    declareOptions, runUnregister};

}  // namespace tessark::registration
