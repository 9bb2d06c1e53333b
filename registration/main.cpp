/*
 * Hands the process's arguments and environment to the setup tool, dropping module-loading
 * variables first when run as root.
 */
#include <iostream>

#include "registration/root_policy/root_environment.h"
#include "registration/commands/setup_tool.h"

int main(int argc, char** argv) {
  const tessark::registration::ToolEnvironment environment = tessark::registration::processEnvironment();
  if (environment.runningAsRoot) tessark::registration::dropModuleLoadingVariables();
  // Skips the program name; with argc 0 the range stays empty.
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return tessark::registration::runSetupTool(arguments, environment, std::cout, std::cerr);
}
