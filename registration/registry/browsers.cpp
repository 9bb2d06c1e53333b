#include "registration/registry/browsers.h"

#include "common/file_paths.h"

namespace tessark::registration {

namespace {

struct BrowserPlaces {
  Browser browser;
  std::string_view displayName;
  std::string_view commandName;
  std::string_view linuxUser;    // under the configuration home, or the home for Firefox
  std::string_view linuxSystem;
  std::string_view macUser;      // under ~/Library/Application Support
  std::string_view macSystem;
};

// Firefox's per-user place is under the home itself rather than the configuration home, and on
// macOS its directory is NativeMessagingHosts under the vendor folder like the others.
constexpr std::array<BrowserPlaces, 6> kPlaces{{
    {Browser::Chrome, "Chrome", "chrome", "google-chrome/NativeMessagingHosts",
     "/etc/opt/chrome/native-messaging-hosts", "Google/Chrome/NativeMessagingHosts",
     "/Library/Google/Chrome/NativeMessagingHosts"},
    {Browser::Chromium, "Chromium", "chromium", "chromium/NativeMessagingHosts",
     "/etc/chromium/native-messaging-hosts", "Chromium/NativeMessagingHosts",
     "/Library/Application Support/Chromium/NativeMessagingHosts"},
    {Browser::Edge, "Microsoft Edge", "edge", "microsoft-edge/NativeMessagingHosts",
     "/etc/opt/edge/native-messaging-hosts", "Microsoft Edge/NativeMessagingHosts",
     "/Library/Microsoft/Edge/NativeMessagingHosts"},
    {Browser::Brave, "Brave", "brave", "BraveSoftware/Brave-Browser/NativeMessagingHosts",
     "/etc/opt/chrome/native-messaging-hosts", "BraveSoftware/Brave-Browser/NativeMessagingHosts",
     "/Library/Google/Chrome/NativeMessagingHosts"},
    {Browser::Vivaldi, "Vivaldi", "vivaldi", "vivaldi/NativeMessagingHosts",
     "/etc/opt/vivaldi/native-messaging-hosts", "Vivaldi/NativeMessagingHosts",
     "/Library/Application Support/Vivaldi/NativeMessagingHosts"},
    {Browser::Firefox, "Firefox", "firefox", ".mozilla/native-messaging-hosts",
     "/usr/lib/mozilla/native-messaging-hosts", "Mozilla/NativeMessagingHosts",
     "/Library/Application Support/Mozilla/NativeMessagingHosts"},
}};

constexpr bool placesFollowTheEnumOrder() {
  for (std::size_t index = 0; index < kPlaces.size(); ++index) {
    if (kPlaces[index].browser != static_cast<Browser>(index)) return false;
  }
  return true;
}
static_assert(placesFollowTheEnumOrder(), "placesOf() indexes kPlaces by Browser");

const BrowserPlaces& placesOf(Browser browser) { return kPlaces[static_cast<std::size_t>(browser)]; }

}  // namespace

OperatingSystem currentOperatingSystem() {
#if defined(__APPLE__)
  return OperatingSystem::MacOS;
#else
  return OperatingSystem::Linux;
#endif
}

BrowserFamily familyOf(Browser browser) {
  return browser == Browser::Firefox ? BrowserFamily::Firefox : BrowserFamily::Chromium;
}

std::string_view displayName(Browser browser) { return placesOf(browser).displayName; }

std::string_view commandName(Browser browser) { return placesOf(browser).commandName; }

std::optional<Browser> browserNamed(std::string_view name) {
  for (const BrowserPlaces& places : kPlaces) {
    if (places.commandName == name) return places.browser;
  }
  return std::nullopt;
}

std::string manifestDirectory(Browser browser, Scope scope, OperatingSystem system,
                              const UserDirectories& user) {
  const BrowserPlaces& places = placesOf(browser);
  if (system == OperatingSystem::MacOS) {
    if (scope == Scope::System) return std::string(places.macSystem);
    return joinPath(joinPath(user.home, "Library/Application Support"), places.macUser);
  }
  if (scope == Scope::System) return std::string(places.linuxSystem);
  return joinPath(browser == Browser::Firefox ? user.home : user.configHome, places.linuxUser);
}

}  // namespace tessark::registration
