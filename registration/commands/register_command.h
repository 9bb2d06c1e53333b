#pragma once

// `register`: writes the host manifest for each chosen browser, naming the host program and the
// extensions it answers.

#include <ostream>

#include "registration/commands/command_table.h"

namespace tessark::registration {

// Its row in the command table: its help and its options.
const CommandRow& registerCommand();

// 0 every manifest asked for is written, 1 one could not be or the host program is unusable, 2 the
// ids asked for cannot make the manifests asked for (nothing is written then).
int runRegister(const Invocation& invocation, const ToolEnvironment& environment, std::ostream& out, std::ostream& err);

}  // namespace tessark::registration
