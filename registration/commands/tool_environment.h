#pragma once

// What the setup tool takes from the process around it, read once so that the commands and their
// tests see the same facts.

#include <optional>
#include <string>

#include "registration/doctor/installed_browsers.h"

namespace tessark::registration {

struct ToolEnvironment {
  std::string home;                 // $HOME, or the user database's home
  std::string configHome;           // $XDG_CONFIG_HOME when absolute, else empty
  std::optional<std::string> self;  // this program's absolute path
  BrowserSearch browserSearch;      // from $PATH and the XDG data folders; its home is set per command
  bool runningAsRoot = false;       // the one place root's rules are switched on from
};

ToolEnvironment processEnvironment();

}  // namespace tessark::registration
