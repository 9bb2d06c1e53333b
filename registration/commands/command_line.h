#pragma once

// The setup tool's command line, read by CLI11 as its documentation shows: a subcommand for each
// command in the command table, each command's options bound to the fields of an Invocation, the
// rules between options as CLI11's excludes, needs and checks, and CLI11's own help and usage
// errors. Options take their value as `--option value` or `--option=value`; `--` ends them.

#include <optional>
#include <string>
#include <vector>

#include "registration/registry/browsers.h"
#include "registration/registry/host_manifest.h"

namespace tessark::registration {

inline constexpr char kToolName[] = "tessark-native-host-setup";

struct CommandRow;  // commands.h

// What a command was asked to do, as its options left it. Where an option is given twice the
// later counts, except --extension-id and --only-host-path, which add one each time.
struct Invocation {
  const CommandRow* command = nullptr;  // the row of the command named; parseArguments sets it
  std::string browserName = "all";      // --browser: one browser's command name, or all of them
  bool userPlaces = false;              // --user
  bool systemPlaces = false;            // --system; never with --user
  std::string manifestDirectory;        // set: exactly this directory, for the one browser named
  std::string home;                     // set: the per-user places under this home instead
  std::string hostName = kHostName;
  std::string hostPath;  // empty: the TessarkNativeHost beside this command
  std::vector<std::string> extensionIds;
  std::vector<std::string> onlyHostPaths;  // unregister: set, removes only manifests naming one of these

  std::optional<Browser> browser() const;  // absent: every browser
  std::optional<Scope> scope() const;      // absent: per user, and for doctor both, per user first
};

// A command line read: either a command to run, or the whole answer to it already (help, the
// version, or a usage error as CLI11 words it).
struct ParsedArguments {
  std::optional<Invocation> invocation;
  std::string output;  // without an invocation: the help or the version, for standard output
  std::string error;   // without an invocation: a usage error, for standard error
  int exitStatus = 0;  // without an invocation: 0 for help and the version, 2 for a usage error
};

// The arguments after the program name.
ParsedArguments parseArguments(const std::vector<std::string>& arguments);

}  // namespace tessark::registration
