/*
 * Answers questions about a browser from its catalog row and works out the folder that holds its
 * host manifests. A system-wide folder comes whole from the row, while a per-user one is joined to
 * a base directory that the caller supplies.
 */
#include "registration/registry/browsers.h"

#include "common/file_paths.h"

namespace tessark::registration {

OperatingSystem currentOperatingSystem() {
#if defined(__APPLE__)
  return OperatingSystem::MacOS;
#else
  return OperatingSystem::Linux;
#endif
}

BrowserFamily familyOf(Browser browser) { return catalogEntry(browser).family; }

std::string_view displayName(Browser browser) { return catalogEntry(browser).displayName; }

std::string_view commandName(Browser browser) { return catalogEntry(browser).commandName; }

// The match is exact, case included: "edge" finds Edge, but "Edge" finds nothing.
std::optional<Browser> browserNamed(std::string_view name) {
  for (const BrowserEntry& entry : kBrowserCatalog) {
    if (entry.commandName == name) return entry.browser;
  }
  return std::nullopt;
}

std::string manifestDirectory(Browser browser, Scope scope, OperatingSystem system, const UserDirectories& user) {
  const BrowserEntry& entry = catalogEntry(browser);
  if (system == OperatingSystem::MacOS) {
    if (scope == Scope::System) return std::string(entry.macManifests.system);
    return joinPath(joinPath(user.home, "Library/Application Support"), entry.macManifests.user);
  }
  if (scope == Scope::System) return std::string(entry.linuxManifests.system);
  // With a configHome of /home/u/.config, Chrome's folder is
  // /home/u/.config/google-chrome/NativeMessagingHosts; Firefox starts from home instead, giving
  // /home/u/.mozilla/native-messaging-hosts.
  const std::string& base = entry.linuxUserBase == LinuxUserBase::Home ? user.home : user.configHome;
  return joinPath(base, entry.linuxManifests.user);
}

std::optional<std::string> alternativeManifestDirectory(Browser browser, Scope scope, OperatingSystem system,
                                                        const UserDirectories& user) {
  // Only Brave's row names another browser, so the rest leave at the next line on every system.
  const std::optional<Browser> other = catalogEntry(browser).macMayReadUserManifestsOf;
  if (!other || system != OperatingSystem::MacOS || scope != Scope::User) return std::nullopt;
  return manifestDirectory(*other, scope, system, user);
}

}  // namespace tessark::registration
