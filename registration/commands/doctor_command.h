#pragma once

// `doctor`: says, for each browser, what stops it from reaching the host, and the fix.

#include <ostream>

#include "registration/commands/command_line.h"
#include "registration/commands/tool_environment.h"

namespace tessark::registration {

// 0 at least one browser can reach the host and tessark:// URLs have an application, else 1.
int runDoctorCommand(const Invocation& invocation, const ToolEnvironment& environment, std::ostream& out,
                     std::ostream& err);

}  // namespace tessark::registration
