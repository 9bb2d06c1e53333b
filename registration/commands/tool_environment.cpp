/*
 * Takes a snapshot of the process's variables, user ids and executable path, which the commands
 * then use as plain data.
 */
#include "registration/commands/tool_environment.h"

#include <cstdlib>
#include <unistd.h>

#include "platform/executable_path.h"
#include "posix/accounts.h"

namespace tessark::registration {

namespace {

// Unset and empty come out alike, since a std::string must not be built from a null pointer.
std::string variableOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

ToolEnvironment processEnvironment() {
  ToolEnvironment environment;
  const char* home = std::getenv("HOME");
  // An unset, empty or relative HOME falls back to the real user's account; if that is not found
  // either, home stays empty and runInvocation reports it where it matters.
  if (home != nullptr && home[0] == '/') {
    environment.home = home;
  } else if (const std::optional<Account> account = accountOf(::getuid())) {
    environment.home = account->home;
  }
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (configHome != nullptr && configHome[0] == '/') environment.configHome = configHome;
  environment.self = currentExecutablePath();
  environment.runningAsRoot = ::geteuid() == 0;
  if (const char* path = std::getenv("PATH")) environment.browserSearch.path = path;
  environment.browserSearch.dataHome = variableOrEmpty("XDG_DATA_HOME");
  environment.browserSearch.dataDirs = variableOrEmpty("XDG_DATA_DIRS");
  // For tests, which must not find the machine's own browsers in their fixed places.
  const std::string systemRoot = variableOrEmpty("TESSARK_DOCTOR_SYSTEM_ROOT");
  // An empty or relative value leaves the default root.
  if (systemRoot.starts_with('/')) environment.browserSearch.systemRoot = systemRoot;
  return environment;
}

}  // namespace tessark::registration
