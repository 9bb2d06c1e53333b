#pragma once

// Every browser the setup tool knows, one row each: its names, where it looks for host manifests,
// and what shows it installed on Linux and on macOS. Adding a browser is one enum value and one
// row; the lookups (browsers.h, installed_browsers.h, sandboxed_browsers.h) only read the rows.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace tessark::registration {

enum class Browser { Chrome, Chromium, Edge, Brave, Vivaldi, Firefox };

// Manifests differ by family: Chromium's kind lists allowed_origins, Firefox's allowed_extensions.
enum class BrowserFamily { Chromium, Firefox };

// What a per-user manifest folder on Linux lies under: the configuration home ($XDG_CONFIG_HOME
// or ~/.config), where Chromium's kind keeps its profiles, or the home itself, as Firefox has it.
enum class LinuxUserBase { ConfigHome, Home };

// Where a browser looks for host manifests on one system. `user` is relative to the per-user
// base (on macOS ~/Library/Application Support); `system` is absolute.
struct ManifestFolders {
  std::string_view user;
  std::string_view system;
};

// What the vendors' and distributions' packages install on Linux, Debian's and Ubuntu's among
// them; empty entries are unused.
struct LinuxPackage {
  std::array<std::string_view, 2> programs;       // looked for on PATH
  std::array<std::string_view, 3> fixedPrograms;  // where a package keeps the program when no link is on PATH
  std::array<std::string_view, 2> desktopFiles;   // under an XDG data folder's applications/
};

// The names a browser is published under as a Snap or on Flathub; empty where there is none.
struct SandboxedPackages {
  std::string_view snap;
  std::string_view flatpak;
};

struct BrowserEntry {
  Browser browser;
  BrowserFamily family;
  std::string_view displayName;  // for people: "Microsoft Edge"
  std::string_view commandName;  // as the command line names it: "edge"
  LinuxUserBase linuxUserBase;
  ManifestFolders linuxManifests;
  ManifestFolders macManifests;
  LinuxPackage linuxPackage;
  SandboxedPackages sandboxed;
  std::string_view macBundle;  // the application bundle, in /Applications or ~/Applications
  // Another browser whose per-user manifest folder this one may read on macOS instead of its own.
  std::optional<Browser> macMayReadUserManifestsOf = std::nullopt;
};

// Brave reads Chrome's system-wide manifest folder on both systems, so the two share one manifest
// there; on macOS some releases of Brave read per-user manifests only from Chrome's folder, as
// users of other hosts have reported since 2019. Firefox ESR installs as Firefox.app on macOS.
inline constexpr auto kBrowserCatalog = std::to_array<BrowserEntry>({
    {.browser = Browser::Chrome,
     .family = BrowserFamily::Chromium,
     .displayName = "Chrome",
     .commandName = "chrome",
     .linuxUserBase = LinuxUserBase::ConfigHome,
     .linuxManifests = {"google-chrome/NativeMessagingHosts", "/etc/opt/chrome/native-messaging-hosts"},
     .macManifests = {"Google/Chrome/NativeMessagingHosts", "/Library/Google/Chrome/NativeMessagingHosts"},
     .linuxPackage = {.programs = {"google-chrome", "google-chrome-stable"},
                      .fixedPrograms = {"/opt/google/chrome/chrome"},
                      .desktopFiles = {"google-chrome.desktop"}},
     .sandboxed = {.snap = "", .flatpak = "com.google.Chrome"},
     .macBundle = "Google Chrome.app"},
    {.browser = Browser::Chromium,
     .family = BrowserFamily::Chromium,
     .displayName = "Chromium",
     .commandName = "chromium",
     .linuxUserBase = LinuxUserBase::ConfigHome,
     .linuxManifests = {"chromium/NativeMessagingHosts", "/etc/chromium/native-messaging-hosts"},
     .macManifests = {"Chromium/NativeMessagingHosts", "/Library/Application Support/Chromium/NativeMessagingHosts"},
     .linuxPackage = {.programs = {"chromium", "chromium-browser"},
                      .fixedPrograms = {"/usr/lib/chromium/chromium", "/usr/lib/chromium-browser/chromium-browser"},
                      .desktopFiles = {"chromium.desktop", "chromium-browser.desktop"}},
     .sandboxed = {.snap = "chromium", .flatpak = "org.chromium.Chromium"},
     .macBundle = "Chromium.app"},
    {.browser = Browser::Edge,
     .family = BrowserFamily::Chromium,
     .displayName = "Microsoft Edge",
     .commandName = "edge",
     .linuxUserBase = LinuxUserBase::ConfigHome,
     .linuxManifests = {"microsoft-edge/NativeMessagingHosts", "/etc/opt/edge/native-messaging-hosts"},
     .macManifests = {"Microsoft Edge/NativeMessagingHosts", "/Library/Microsoft/Edge/NativeMessagingHosts"},
     .linuxPackage = {.programs = {"microsoft-edge", "microsoft-edge-stable"},
                      .fixedPrograms = {"/opt/microsoft/msedge/msedge"},
                      .desktopFiles = {"microsoft-edge.desktop"}},
     .sandboxed = {.snap = "", .flatpak = "com.microsoft.Edge"},
     .macBundle = "Microsoft Edge.app"},
    {.browser = Browser::Brave,
     .family = BrowserFamily::Chromium,
     .displayName = "Brave",
     .commandName = "brave",
     .linuxUserBase = LinuxUserBase::ConfigHome,
     .linuxManifests = {"BraveSoftware/Brave-Browser/NativeMessagingHosts", "/etc/opt/chrome/native-messaging-hosts"},
     .macManifests = {"BraveSoftware/Brave-Browser/NativeMessagingHosts",
                      "/Library/Google/Chrome/NativeMessagingHosts"},
     .linuxPackage = {.programs = {"brave-browser", "brave-browser-stable"},
                      .fixedPrograms = {"/opt/brave.com/brave/brave"},
                      .desktopFiles = {"brave-browser.desktop"}},
     .sandboxed = {.snap = "brave", .flatpak = "com.brave.Browser"},
     .macBundle = "Brave Browser.app",
     .macMayReadUserManifestsOf = Browser::Chrome},
    {.browser = Browser::Vivaldi,
     .family = BrowserFamily::Chromium,
     .displayName = "Vivaldi",
     .commandName = "vivaldi",
     .linuxUserBase = LinuxUserBase::ConfigHome,
     .linuxManifests = {"vivaldi/NativeMessagingHosts", "/etc/opt/vivaldi/native-messaging-hosts"},
     .macManifests = {"Vivaldi/NativeMessagingHosts", "/Library/Application Support/Vivaldi/NativeMessagingHosts"},
     .linuxPackage = {.programs = {"vivaldi", "vivaldi-stable"},
                      .fixedPrograms = {"/opt/vivaldi/vivaldi"},
                      .desktopFiles = {"vivaldi-stable.desktop"}},
     .sandboxed = {.snap = "", .flatpak = "com.vivaldi.Vivaldi"},
     .macBundle = "Vivaldi.app"},
    {.browser = Browser::Firefox,
     .family = BrowserFamily::Firefox,
     .displayName = "Firefox",
     .commandName = "firefox",
     .linuxUserBase = LinuxUserBase::Home,
     .linuxManifests = {".mozilla/native-messaging-hosts", "/usr/lib/mozilla/native-messaging-hosts"},
     .macManifests = {"Mozilla/NativeMessagingHosts", "/Library/Application Support/Mozilla/NativeMessagingHosts"},
     .linuxPackage = {.programs = {"firefox", "firefox-esr"},
                      .fixedPrograms = {"/usr/lib/firefox/firefox", "/usr/lib/firefox-esr/firefox-esr",
                                        "/opt/firefox/firefox"},
                      .desktopFiles = {"firefox.desktop", "firefox-esr.desktop"}},
     .sandboxed = {.snap = "firefox", .flatpak = "org.mozilla.firefox"},
     .macBundle = "Firefox.app"},
});

// The rows follow the enum, so that a browser's row is found by its value.
constexpr bool catalogFollowsTheEnumOrder() {
  for (std::size_t index = 0; index < kBrowserCatalog.size(); ++index) {
    if (kBrowserCatalog[index].browser != static_cast<Browser>(index)) return false;
  }
  return true;
}
static_assert(catalogFollowsTheEnumOrder(), "catalogEntry() indexes kBrowserCatalog by Browser");

constexpr const BrowserEntry& catalogEntry(Browser browser) {
  return kBrowserCatalog[static_cast<std::size_t>(browser)];
}

}  // namespace tessark::registration
