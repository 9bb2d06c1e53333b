#pragma once

// `unregister`: removes the manifests that register wrote, and leaves any other file under the
// manifest's name alone.

#include <ostream>

#include "registration/commands/command_table.h"

namespace tessark::registration {

// Its row in the command table: its help and its options.
const CommandRow& unregisterCommand();

// 0 no manifest of ours is left in the places looked at (with --only-host-path: none naming those
// programs), 1 a file was left alone or could not be removed.
int runUnregister(const Invocation& invocation, const ToolEnvironment& environment, std::ostream& out,
                  std::ostream& err);

}  // namespace tessark::registration
