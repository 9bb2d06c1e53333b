#pragma once

// Whether a browser is installed on this machine, so that the doctor speaks of the browsers that
// are there. Each system finds them in its own way (installed_browsers_linux.cpp,
// installed_browsers_mac.cpp); a Snap or Flatpak install is found apart (sandboxed_browsers.h).

#include <optional>
#include <string>

#include "registration/registry/browsers.h"

namespace tessark::registration {

// Where to look. The doctor takes these from its environment; tests pass their own.
struct BrowserSearch {
  std::string home;                 // for ~/.local/share/applications (Linux), ~/Applications (macOS)
  std::optional<std::string> path;  // $PATH, searched for the browsers' programs (Linux); absent: unset
  std::string dataHome;             // $XDG_DATA_HOME (Linux); empty or relative: ~/.local/share
  std::string dataDirs;             // $XDG_DATA_DIRS (Linux); empty: /usr/local/share:/usr/share
  // What stands for / in the few fixed places browsers install to (/opt/google/chrome/chrome,
  // /usr/lib/chromium/chromium, /Applications): empty for / itself. Tests set it so that the
  // machine's own browsers are not found.
  std::string systemRoot;
};

// What shows `browser` installed: its program, its .desktop file or its application bundle.
// Absent when none is found.
std::optional<std::string> findInstalledBrowser(Browser browser, const BrowserSearch& search);

}  // namespace tessark::registration
