#pragma once

// The setup tool's commands, one row each, as ninja's tool table and git's builtin commands: a
// command's name, what it is for, and the function in its own file that carries it out.

#include <ostream>
#include <span>

#include "registration/commands/command_line.h"
#include "registration/commands/tool_environment.h"

namespace tessark::registration {

struct CommandRow {
  Command command;
  const char* name;
  // Carries out a parsed invocation of this command; returns the exit status.
  int (*run)(const Invocation& invocation, const ToolEnvironment& environment, std::ostream& out, std::ostream& err);
};

std::span<const CommandRow> commandTable();

}  // namespace tessark::registration
