/*
 * Finds evidence that one browser is installed on Linux and returns the first path that shows it,
 * or nothing. The catalog's program names are tried in the folders of the search path, then its
 * fixed program locations under `systemRoot`, and last its desktop files in the application
 * folders. Programs must be executable regular files, while a desktop file only has to be a
 * regular file. No program is started; the file system is only queried.
 */
#include "registration/doctor/installed_browsers.h"

#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/file_paths.h"

namespace tessark::registration {

namespace {

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  // The regular-file test matters because a folder with search permission also passes X_OK.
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
    // With no colon left, `colon` is npos and substr takes the whole rest, so the last entry is
    // handled before the return. ":/usr/bin:bin" yields only "/usr/bin".
    const std::string_view folder = list.substr(0, colon);
    if (folder.starts_with('/')) folders.emplace_back(folder);
    if (colon == std::string_view::npos) return folders;
    list.remove_prefix(colon + 1);
  }
}

// As the XDG base directory specification has them: the per-user folder first.
std::vector<std::string> applicationFolders(const BrowserSearch& search) {
  std::vector<std::string> folders;
  // A relative `dataHome` is treated like an empty one: both fall back to .local/share under the
  // home.
  folders.push_back(joinPath(search.dataHome.starts_with('/') ? search.dataHome : joinPath(search.home, ".local/share"),
                             "applications"));
  const std::vector<std::string> dataDirs =
      absoluteFolders(search.dataDirs.empty() ? "/usr/local/share:/usr/share" : search.dataDirs);
  for (const std::string& folder : dataDirs) folders.push_back(joinPath(folder, "applications"));
  return folders;
}

}  // namespace

std::optional<std::string> findInstalledBrowser(Browser browser, const BrowserSearch& search) {
  const LinuxPackage& package = catalogEntry(browser).linuxPackage;
  // Only an absent path gets the default folders; one that is set but empty yields no folders, and
  // the search moves on to the fixed programs.
  const std::vector<std::string> programFolders = absoluteFolders(search.path.value_or("/usr/local/bin:/usr/bin:/bin"));
  // Names are the outer loop, so an earlier name found in the last folder wins over a later name
  // in the first.
  for (std::string_view program : package.programs) {
    if (program.empty()) continue;
    for (const std::string& folder : programFolders) {
      if (std::string path = joinPath(folder, program); isExecutableFile(path)) return path;
    }
  }
  for (std::string_view fixed : package.fixedPrograms) {
    if (fixed.empty()) continue;
    if (std::string path = search.systemRoot + std::string(fixed); isExecutableFile(path)) return path;
  }
  for (const std::string& folder : applicationFolders(search)) {
    for (std::string_view desktopFile : package.desktopFiles) {
      if (desktopFile.empty()) continue;
      if (std::string path = joinPath(folder, desktopFile); isFile(path)) return path;
    }
  }
  return std::nullopt;
}

}  // namespace tessark::registration
