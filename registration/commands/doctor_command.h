#pragma once

// `doctor`: says, for each browser, what stops it from reaching the host, and the fix.

#include <ostream>

#include "registration/commands/command_table.h"

namespace tessark::registration {

// Its row in the command table: its help and its options.
const CommandRow& doctorCommand();

// 0 at least one browser can reach the host and tessark:// URLs have an application, else 1.
int runDoctorCommand(const Invocation& invocation, const ToolEnvironment& environment, std::ostream& out,
                     std::ostream& err);

}  // namespace tessark::registration
