#pragma once

// The setup command's command line: which command, with which options. Options take their value
// as `--option value` or `--option=value`; each command takes only the options that mean
// something to it, and `help COMMAND` or `COMMAND --help` lists them.

#include <optional>
#include <string>
#include <vector>

#include "registration/registry/browsers.h"
#include "registration/registry/host_manifest.h"

namespace tessark::registration {

inline constexpr char kToolName[] = "tessark-native-host-setup";

enum class Command { Register, Unregister, Doctor, Help, Version };

struct Invocation {
  Command command = Command::Help;
  std::optional<Command> helpTopic;    // Help: the command asked about; absent: the whole tool
  std::optional<Browser> browser;      // absent: every browser
  std::optional<Scope> scope;          // absent: per user, and for doctor both, per user first
  std::string manifestDirectory;       // set: exactly this directory, for `browser` alone
  std::string home;                    // set: the per-user places under this home instead
  std::string hostName = kHostName;
  std::string hostPath;                // empty: the TessarkNativeHost beside this command
  std::vector<std::string> extensionIds;
  std::vector<std::string> onlyHostPaths;  // unregister: set, removes only manifests naming one of these
};

struct ParsedArguments {
  std::optional<Invocation> invocation;
  std::string error;  // when there is no invocation: a usage error, for people
};

// The arguments after the program name. Where an option is given twice, the later one counts,
// except --extension-id and --only-host-path, which add one each time.
ParsedArguments parseArguments(const std::vector<std::string>& arguments);

// The whole tool's help, and one command's (its options and exit statuses).
std::string usage();
std::string commandHelp(Command command);

// "tessark-native-host-setup <version>".
std::string versionText();

}  // namespace tessark::registration
