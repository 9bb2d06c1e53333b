/*
 * Works out which browsers a run covers and which folders hold their manifests. An explicit
 * manifest folder overrides everything else, then a chosen scope, then the command's own default.
 */
#include "registration/commands/manifest_places.h"

#include "common/file_paths.h"
#include "registration/commands/commands.h"

namespace tessark::registration {

UserDirectories userDirectories(const Invocation& invocation, const ToolEnvironment& environment) {
  // The environment's configHome is ignored here, as it could lead outside the given home: --home
  // /tmp/h gives /tmp/h/.config.
  if (!invocation.home.empty()) return {invocation.home, joinPath(invocation.home, ".config")};
  const std::string configHome =
      environment.configHome.empty() ? joinPath(environment.home, ".config") : environment.configHome;
  return {environment.home, configHome};
}

std::vector<Browser> selectedBrowsers(const Invocation& invocation) {
  if (invocation.browser()) return {*invocation.browser()};
  return {kAllBrowsers.begin(), kAllBrowsers.end()};
}

std::vector<std::string> directoriesFor(const Invocation& invocation, Browser browser, const UserDirectories& user) {
  if (!invocation.manifestDirectory.empty()) return {invocation.manifestDirectory};
  const OperatingSystem system = currentOperatingSystem();
  if (invocation.scope()) return {manifestDirectory(browser, *invocation.scope(), system, user)};
  // Commands are told apart by the address of their row; any but doctor gets a single folder.
  if (invocation.command != &kDoctorCommand) return {manifestDirectory(browser, Scope::User, system, user)};
  return {manifestDirectory(browser, Scope::User, system, user),
          manifestDirectory(browser, Scope::System, system, user)};
}

std::optional<std::string> alternativeDirectoryFor(const Invocation& invocation, Browser browser,
                                                   const UserDirectories& user, OperatingSystem system) {
  if (!invocation.manifestDirectory.empty()) return std::nullopt;
  // Without a scope this falls back to per user, matching the first folder directoriesFor returns.
  return alternativeManifestDirectory(browser, invocation.scope().value_or(Scope::User), system, user);
}

}  // namespace tessark::registration
