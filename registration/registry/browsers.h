#pragma once

// The browsers a native-messaging host can be registered with, and where each one looks for
// host manifests, as the catalog (browser_catalog.h) has them.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "registration/registry/browser_catalog.h"

namespace tessark::registration {

// Every browser, in the catalog's order.
inline constexpr std::array<Browser, kBrowserCatalog.size()> kAllBrowsers = [] {
  std::array<Browser, kBrowserCatalog.size()> browsers{};
  for (std::size_t index = 0; index < browsers.size(); ++index) browsers[index] = kBrowserCatalog[index].browser;
  return browsers;
}();

enum class Scope { User, System };

enum class OperatingSystem { Linux, MacOS };

OperatingSystem currentOperatingSystem();

BrowserFamily familyOf(Browser browser);

// "Chrome", "Microsoft Edge": for people.
std::string_view displayName(Browser browser);

// "chrome", "edge": as the command line names them.
std::string_view commandName(Browser browser);
std::optional<Browser> browserNamed(std::string_view name);

// The per-user base directories. `configHome` is where Chromium-family browsers keep their
// profiles on Linux: $XDG_CONFIG_HOME when it is absolute, else ~/.config.
struct UserDirectories {
  std::string home;
  std::string configHome;
};

// The directory in which `browser` looks for host manifests at `scope`. Brave reads Chrome's
// system-wide directory on both systems, so the two share one manifest there.
std::string manifestDirectory(Browser browser, Scope scope, OperatingSystem system, const UserDirectories& user);

// The directory `browser` may read host manifests from at `scope` instead of its own (Brave's
// releases on macOS that read Chrome's per-user folder); absent when it reads only its own.
std::optional<std::string> alternativeManifestDirectory(Browser browser, Scope scope, OperatingSystem system,
                                                        const UserDirectories& user);

}  // namespace tessark::registration
