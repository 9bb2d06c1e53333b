#include "registration/commands/setup_tool.h"

#include "registration/commands/command_table.h"

namespace tessark::registration {

int runInvocation(const Invocation& invocation, const ToolEnvironment& environment, std::ostream& out,
                  std::ostream& err) {
  if (invocation.command == Command::Help) {
    out << (invocation.helpTopic ? commandHelp(*invocation.helpTopic) : usage());
    return 0;
  }
  if (invocation.command == Command::Version) {
    out << versionText();
    return 0;
  }
  if (invocation.home.empty() && environment.home.empty() && invocation.manifestDirectory.empty() &&
      invocation.scope != Scope::System) {
    err << kToolName << ": cannot tell the home directory; set HOME or pass --home\n";
    return 1;
  }
  for (const CommandRow& row : commandTable()) {
    if (row.command == invocation.command) return row.run(invocation, environment, out, err);
  }
  return 0;
}

int runSetupTool(const std::vector<std::string>& arguments, const ToolEnvironment& environment, std::ostream& out,
                 std::ostream& err) {
  const ParsedArguments parsed = parseArguments(arguments);
  if (!parsed.invocation) {
    err << kToolName << ": " << parsed.error << "\n\n" << usage();
    return 2;
  }
  return runInvocation(*parsed.invocation, environment, out, err);
}

}  // namespace tessark::registration
