#include "registration/doctor/sandboxed_browsers.h"

#include <array>
#include <string_view>
#include <sys/stat.h>

#include "common/file_paths.h"

namespace tessark::registration {

namespace {

// The names the browsers are published under, as their vendors or Flathub publish them; empty
// where there is no such package.
struct SandboxedNames {
  Browser browser;
  std::string_view snap;
  std::string_view flatpak;
};

constexpr std::array<SandboxedNames, 6> kNames{{
    {Browser::Chrome, "", "com.google.Chrome"},
    {Browser::Chromium, "chromium", "org.chromium.Chromium"},
    {Browser::Edge, "", "com.microsoft.Edge"},
    {Browser::Brave, "brave", "com.brave.Browser"},
    {Browser::Vivaldi, "", "com.vivaldi.Vivaldi"},
    {Browser::Firefox, "firefox", "org.mozilla.firefox"},
}};

bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

SandboxRoots systemSandboxRoots(const std::string& home, const std::string& systemRoot) {
  return {systemRoot + "/snap/bin", {systemRoot + "/var/lib/flatpak/app", joinPath(home, ".local/share/flatpak/app")},
          home};
}

std::vector<SandboxedInstall> findSandboxedInstalls(Browser browser, const SandboxRoots& roots) {
  std::vector<SandboxedInstall> installs;
  for (const SandboxedNames& names : kNames) {
    if (names.browser != browser) continue;
    if (!names.snap.empty() && !roots.snapCommands.empty()) {
      const std::string command = joinPath(roots.snapCommands, names.snap);
      if (exists(command)) {
        installs.push_back({Sandbox::Snap, command, joinPath(joinPath(roots.home, "snap"), names.snap) + "/"});
      }
    }
    for (const std::string& apps : roots.flatpakAppFolders) {
      const std::string app = joinPath(apps, names.flatpak);
      if (exists(app)) {
        installs.push_back({Sandbox::Flatpak, app, joinPath(joinPath(roots.home, ".var/app"), names.flatpak) + "/"});
      }
    }
  }
  return installs;
}

}  // namespace tessark::registration
