#pragma once

// tessark-native-host-setup: registers the native-messaging host with browsers, removes that
// registration, and diagnoses why a browser can't reach the host.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "registration/browsers.h"
#include "registration/host_manifest.h"

namespace tessark::registration {

inline constexpr char kToolName[] = "tessark-native-host-setup";

enum class Command { Register, Unregister, Doctor, Help };

struct Invocation {
  Command command = Command::Help;
  std::optional<Browser> browser;      // absent: every browser
  std::optional<Scope> scope;          // absent: per user, and for doctor both, per user first
  std::string manifestDirectory;       // set: exactly this directory, for `browser` alone
  std::string home;                    // set: the per-user places under this home instead
  std::string hostName = kHostName;
  std::string hostPath;                // empty: the TessarkNativeHost beside this command
  std::vector<std::string> extensionIds;
};

struct ParsedArguments {
  std::optional<Invocation> invocation;
  std::string error;  // when there is no invocation
};

// The arguments after the program name.
ParsedArguments parseArguments(const std::vector<std::string>& arguments);

std::string usage();

// What the command takes from the process around it.
struct ToolEnvironment {
  std::string home;                 // $HOME, or the user database's home
  std::string configHome;           // $XDG_CONFIG_HOME when absolute, else empty
  std::optional<std::string> self;  // this program's absolute path
};

ToolEnvironment processEnvironment();

// Carries out an invocation and returns the exit status: 0 done (for doctor: ready for at least
// one browser), 1 not done or not ready, 2 a usage error.
int runInvocation(const Invocation& invocation, const ToolEnvironment& environment, std::ostream& out,
                  std::ostream& err);

// The whole command: parse, then run.
int runSetupTool(const std::vector<std::string>& arguments, const ToolEnvironment& environment, std::ostream& out,
                 std::ostream& err);

}  // namespace tessark::registration
