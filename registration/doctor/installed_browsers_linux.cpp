#include "registration/doctor/installed_browsers.h"

#include <array>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/file_paths.h"

namespace tessark::registration {

namespace {

// The names the vendors' and distributions' packages install, Debian's and Ubuntu's among them;
// empty entries are unused. The fixed places are where a package keeps the program when no link
// to it is on PATH.
struct LinuxInstall {
  Browser browser;
  std::array<std::string_view, 2> programs;      // on PATH
  std::array<std::string_view, 3> fixedPrograms; // under the system root
  std::array<std::string_view, 2> desktopFiles;  // under an XDG data folder's applications/
};

constexpr std::array<LinuxInstall, 6> kInstalls{{
    {Browser::Chrome, {"google-chrome", "google-chrome-stable"}, {"/opt/google/chrome/chrome"},
     {"google-chrome.desktop"}},
    {Browser::Chromium, {"chromium", "chromium-browser"},
     {"/usr/lib/chromium/chromium", "/usr/lib/chromium-browser/chromium-browser"},
     {"chromium.desktop", "chromium-browser.desktop"}},
    {Browser::Edge, {"microsoft-edge", "microsoft-edge-stable"}, {"/opt/microsoft/msedge/msedge"},
     {"microsoft-edge.desktop"}},
    {Browser::Brave, {"brave-browser", "brave-browser-stable"}, {"/opt/brave.com/brave/brave"},
     {"brave-browser.desktop"}},
    {Browser::Vivaldi, {"vivaldi", "vivaldi-stable"}, {"/opt/vivaldi/vivaldi"}, {"vivaldi-stable.desktop"}},
    {Browser::Firefox, {"firefox", "firefox-esr"},
     {"/usr/lib/firefox/firefox", "/usr/lib/firefox-esr/firefox-esr", "/opt/firefox/firefox"},
     {"firefox.desktop", "firefox-esr.desktop"}},
}};

constexpr bool installsFollowTheEnumOrder() {
  for (std::size_t index = 0; index < kInstalls.size(); ++index) {
    if (kInstalls[index].browser != static_cast<Browser>(index)) return false;
  }
  return true;
}
static_assert(installsFollowTheEnumOrder(), "findInstalledBrowser() indexes kInstalls by Browser");

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool isFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The absolute folders of a colon-separated list. An empty or relative entry would mean the
// current folder, which says nothing about what is installed.
std::vector<std::string> absoluteFolders(std::string_view list) {
  std::vector<std::string> folders;
  while (true) {
    const std::size_t colon = list.find(':');
    const std::string_view folder = list.substr(0, colon);
    if (folder.starts_with('/')) folders.emplace_back(folder);
    if (colon == std::string_view::npos) return folders;
    list.remove_prefix(colon + 1);
  }
}

// As the XDG base directory specification has them: the per-user folder first.
std::vector<std::string> applicationFolders(const BrowserSearch& search) {
  std::vector<std::string> folders;
  folders.push_back(joinPath(search.dataHome.starts_with('/') ? search.dataHome
                                                              : joinPath(search.home, ".local/share"),
                             "applications"));
  const std::vector<std::string> dataDirs =
      absoluteFolders(search.dataDirs.empty() ? "/usr/local/share:/usr/share" : search.dataDirs);
  for (const std::string& folder : dataDirs) folders.push_back(joinPath(folder, "applications"));
  return folders;
}

}  // namespace

std::optional<std::string> findInstalledBrowser(Browser browser, const BrowserSearch& search) {
  const LinuxInstall& install = kInstalls[static_cast<std::size_t>(browser)];
  const std::vector<std::string> programFolders = absoluteFolders(search.path.value_or("/usr/local/bin:/usr/bin:/bin"));
  for (std::string_view program : install.programs) {
    if (program.empty()) continue;
    for (const std::string& folder : programFolders) {
      if (std::string path = joinPath(folder, program); isExecutableFile(path)) return path;
    }
  }
  for (std::string_view fixed : install.fixedPrograms) {
    if (fixed.empty()) continue;
    if (std::string path = search.systemRoot + std::string(fixed); isExecutableFile(path)) return path;
  }
  for (const std::string& folder : applicationFolders(search)) {
    for (std::string_view desktopFile : install.desktopFiles) {
      if (desktopFile.empty()) continue;
      if (std::string path = joinPath(folder, desktopFile); isFile(path)) return path;
    }
  }
  return std::nullopt;
}

}  // namespace tessark::registration
