#include "registration/commands/unregister_command.h"

#include "common/file_paths.h"
#include "registration/commands/manifest_places.h"
#include "registration/registry/manifest_files.h"
#include "registration/text/printable_text.h"

namespace tessark::registration {

int runUnregister(const Invocation& invocation, const ToolEnvironment& environment, std::ostream& out,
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

}  // namespace tessark::registration
