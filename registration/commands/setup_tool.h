#pragma once

// tessark-native-host-setup: registers the native-messaging host with browsers, removes that
// registration, and diagnoses why a browser can't reach the host.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "registration/commands/command_line.h"
#include "registration/doctor/installed_browsers.h"

namespace tessark::registration {

// What the command takes from the process around it.
struct ToolEnvironment {
  std::string home;                 // $HOME, or the user database's home
  std::string configHome;           // $XDG_CONFIG_HOME when absolute, else empty
  std::optional<std::string> self;  // this program's absolute path
  BrowserSearch browserSearch;      // from $PATH and the XDG data folders; its home is set per command
  bool runningAsRoot = false;       // the one place root's rules are switched on from
};

ToolEnvironment processEnvironment();

// Carries out an invocation and returns the exit status: 0 done (for doctor: ready for at least
// one browser), 1 not done or not ready, 2 a usage error.
int runInvocation(const Invocation& invocation, const ToolEnvironment& environment, std::ostream& out,
                  std::ostream& err);

// The whole command: parse, then run.
int runSetupTool(const std::vector<std::string>& arguments, const ToolEnvironment& environment, std::ostream& out,
                 std::ostream& err);

}  // namespace tessark::registration
