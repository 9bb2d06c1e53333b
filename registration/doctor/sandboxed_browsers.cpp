/*
 * Detects a browser's Snap and Flatpak installs by testing whether its Snap command or Flatpak app
 * folder exists under the given roots. `systemSandboxRoots` supplies the usual places, and
 * `findSandboxedInstalls` pairs each hit with the browser's confined folder under the home. That
 * folder is only composed, not checked for existence.
 */
#include "registration/doctor/sandboxed_browsers.h"

#include <string_view>
#include <sys/stat.h>

#include "common/file_paths.h"

namespace tessark::registration {

namespace {

bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

SandboxRoots systemSandboxRoots(const std::string& home, const std::string& systemRoot) {
  return {systemRoot + "/snap/bin",
          {systemRoot + "/var/lib/flatpak/app", joinPath(home, ".local/share/flatpak/app")},
          home};
}

std::vector<SandboxedInstall> findSandboxedInstalls(Browser browser, const SandboxRoots& roots) {
  const SandboxedPackages& names = catalogEntry(browser).sandboxed;
  std::vector<SandboxedInstall> installs;
  // An empty catalog name or an empty `snapCommands` skips the Snap check but not the Flatpak one
  // below.
  if (!names.snap.empty() && !roots.snapCommands.empty()) {
    const std::string command = joinPath(roots.snapCommands, names.snap);
    if (exists(command)) {
      installs.push_back({Sandbox::Snap, command, joinPath(joinPath(roots.home, "snap"), names.snap) + "/"});
    }
  }
  // An empty name would make the app folder itself look like the browser's.
  if (names.flatpak.empty()) return installs;
  // There is no early exit: an app present both system-wide and per user gives two installs with
  // different locations and the same confined folder.
  for (const std::string& apps : roots.flatpakAppFolders) {
    const std::string app = joinPath(apps, names.flatpak);
    if (exists(app)) {
      installs.push_back({Sandbox::Flatpak, app, joinPath(joinPath(roots.home, ".var/app"), names.flatpak) + "/"});
    }
  }
  return installs;
}

}  // namespace tessark::registration
