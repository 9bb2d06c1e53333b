#pragma once

// The browsers a native-messaging host can be registered with, and where each one looks for
// host manifests.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tessark::registration {

enum class Browser { Chrome, Chromium, Edge, Brave, Vivaldi, Firefox };

inline constexpr std::array<Browser, 6> kAllBrowsers{Browser::Chrome, Browser::Chromium, Browser::Edge,
                                                     Browser::Brave, Browser::Vivaldi, Browser::Firefox};

// Manifests differ by family: Chromium's kind lists allowed_origins, Firefox's allowed_extensions.
enum class BrowserFamily { Chromium, Firefox };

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
std::string manifestDirectory(Browser browser, Scope scope, OperatingSystem system,
                              const UserDirectories& user);

}  // namespace tessark::registration
