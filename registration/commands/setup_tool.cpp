/*
 * Turns the arguments into an invocation and runs its command, or prints what the parser had to
 * say and returns the parser's status.
 */
#include "registration/commands/setup_tool.h"

#include "registration/commands/commands.h"

namespace tessark::registration {

int runInvocation(const Invocation& invocation, const ToolEnvironment& environment, std::ostream& out,
                  std::ostream& err) {
  // A home is needed only for per-user places: the system scope or a given manifest directory does
  // without, and --home can stand in for the environment's.
  if (invocation.home.empty() && environment.home.empty() && invocation.manifestDirectory.empty() &&
      invocation.scope() != Scope::System) {
    err << kToolName << ": cannot tell the home directory; set HOME or pass --home\n";
    return 1;
  }
  return invocation.command ? invocation.command->run(invocation, environment, out, err) : 0;
}

int runSetupTool(const std::vector<std::string>& arguments, const ToolEnvironment& environment, std::ostream& out,
                 std::ostream& err) {
  const ParsedArguments parsed = parseArguments(arguments);
  if (!parsed.invocation) {
    out << parsed.output;
    err << parsed.error;
    return parsed.exitStatus;
  }
  return runInvocation(*parsed.invocation, environment, out, err);
}

}  // namespace tessark::registration
