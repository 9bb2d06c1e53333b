#pragma once

// tessark-native-host-setup: registers the native-messaging host with browsers, removes that
// registration, and diagnoses why a browser can't reach the host.

#include <ostream>
#include <string>
#include <vector>

#include "registration/commands/command_line.h"
#include "registration/commands/tool_environment.h"

namespace tessark::registration {

// Carries out an invocation and returns the exit status: 0 done (for doctor: ready for at least
// one browser), 1 not done or not ready, 2 a usage error.
int runInvocation(const Invocation& invocation, const ToolEnvironment& environment, std::ostream& out,
                  std::ostream& err);

// The whole command: parse, then run.
int runSetupTool(const std::vector<std::string>& arguments, const ToolEnvironment& environment, std::ostream& out,
                 std::ostream& err);

}  // namespace tessark::registration
