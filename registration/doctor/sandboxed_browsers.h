#pragma once

// Browsers installed as a Snap or a Flatpak. Such a browser runs confined: it looks for host
// manifests in folders of its own and may not be able to start a host outside its sandbox, so a
// manifest in the usual place says little about whether it can reach the host.

#include <string>
#include <vector>

#include "registration/registry/browsers.h"

namespace tessark::registration {

enum class Sandbox { Snap, Flatpak };

struct SandboxedInstall {
  Sandbox sandbox;
  std::string location;        // what was found: the Snap's command or the Flatpak's app folder
  std::string confinedFolder;  // the browser's own folder under the home, where its data lives
};

// Where Snaps and Flatpaks are installed. The doctor uses the real places (systemSandboxRoots);
// tests pass their own.
struct SandboxRoots {
  std::string snapCommands;                    // /snap/bin
  std::vector<std::string> flatpakAppFolders;  // system-wide, then per user
  std::string home;                            // for the browsers' confined folders
};

// `systemRoot` stands for / (empty: / itself), as in BrowserSearch.
SandboxRoots systemSandboxRoots(const std::string& home, const std::string& systemRoot = {});

// The installs of `browser` as a Snap or Flatpak under `roots`, in that order.
std::vector<SandboxedInstall> findSandboxedInstalls(Browser browser, const SandboxRoots& roots);

}  // namespace tessark::registration
