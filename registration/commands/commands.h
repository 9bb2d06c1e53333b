#pragma once

// The setup tool's commands, one row each, as git's builtin.h and ninja's tool table: each
// command's file gives its row, with its name, its help, the options it takes and the function
// that carries it out, and the command line and the help are made from the rows alone.
//
// To add a command:
//   1. Write commands/<name>_command.cpp: a function declaring its options on its CLI11
//      subcommand (bound to Invocation's fields; a new option adds its field to Invocation in
//      command_line.h), a function carrying it out, and its row, `const CommandRow k<Name>Command`.
//   2. Declare the row below, beside the others.
//   3. List it in commandTable() below, in the place the help is to list it.
//   4. Add the file to tessark_registration_commands in registration/CMakeLists.txt.
//   5. Offer it and its options in doc/tessark-native-host-setup.bash-completion (the command
//      list and its options' line): the test setup_completion_matches_help fails until it does.
//   6. Test its options and their rules in tests/registration_commands_test.cpp, and what it does
//      to the files and its output in tests/registration_process_test.cpp.

#include <array>
#include <ostream>
#include <span>

#include "registration/commands/command_line.h"
#include "registration/commands/tool_environment.h"

namespace CLI {
class App;
}

namespace tessark::registration {

struct CommandRow {
  const char* name;
  const char* summary;  // in the list of commands, and heading the command's own help
  const char* details;  // ends the command's own help: what it does in full, and its exit statuses
  // Declares the command's options on its subcommand, bound to `invocation`.
  void (*declareOptions)(CLI::App& subcommand, Invocation& invocation);
  // Carries out a parsed invocation of the command; returns the exit status.
  int (*run)(const Invocation& invocation, const ToolEnvironment& environment, std::ostream& out, std::ostream& err);
};

extern const CommandRow kRegisterCommand;    // register_command.cpp
extern const CommandRow kUnregisterCommand;  // unregister_command.cpp
extern const CommandRow kDoctorCommand;      // doctor_command.cpp

// The commands in the order the help lists them.
inline std::span<const CommandRow* const> commandTable() {
  static constexpr std::array<const CommandRow*, 3> rows{&kRegisterCommand, &kUnregisterCommand, &kDoctorCommand};
  return rows;
}

}  // namespace tessark::registration
