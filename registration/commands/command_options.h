#pragma once

// The options the commands share, declared on a command's CLI11 subcommand and bound to an
// Invocation, with the checks and rules between them that CLI11 enforces.

#include <CLI/CLI.hpp>
#include <string>

#include "registration/commands/command_line.h"

namespace tessark::registration {

// What --user and --system mean to one command: doctor reads both scopes unless told one.
struct ScopeHelp {
  const char* user;
  const char* system;
};

// --browser, --user, --system, --home, --manifest-dir and --name.
void addPlaceOptions(CLI::App& command, Invocation& invocation, const ScopeHelp& scopeHelp);

// --extension-id, repeatable, each value checked to be an id of a form browsers use.
CLI::Option* addExtensionIdOption(CLI::App& command, Invocation& invocation, const std::string& description);

// A value that may not be empty, as a path or folder may not.
CLI::Validator nonEmptyValue();

}  // namespace tessark::registration
