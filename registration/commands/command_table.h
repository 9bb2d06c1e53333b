#pragma once

// The setup tool's commands, one row each, as ninja's tool table and git's builtin commands: each
// command's file gives its row, with its name, its help, the options it takes and the function
// that carries it out.

#include <ostream>
#include <span>
#include <string>

#include "registration/commands/command_line.h"
#include "registration/commands/tool_environment.h"

namespace CLI {
class App;
}

namespace tessark::registration {

struct CommandRow {
  Command command;
  const char* name;
  const char* summary;  // in the list of commands, and heading the command's own help
  std::string details;  // ends the command's own help: what it does in full, and its exit statuses
  // Declares the command's options on its subcommand, bound to `invocation`.
  void (*declareOptions)(CLI::App& subcommand, Invocation& invocation);
  // Carries out a parsed invocation of the command; returns the exit status.
  int (*run)(const Invocation& invocation, const ToolEnvironment& environment, std::ostream& out, std::ostream& err);
};

// register, unregister and doctor, in the order the help lists them.
std::span<const CommandRow* const> commandTable();

}  // namespace tessark::registration
