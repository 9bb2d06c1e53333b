/*
 * Takes a browser as installed on macOS when its application bundle exists as a directory, looking
 * in the system's Applications folder before the user's own. The first match is returned, and the
 * search path and data folders in `search` are not consulted.
 */
#include "registration/doctor/installed_browsers.h"

#include <string_view>
#include <sys/stat.h>

#include "common/file_paths.h"

namespace tessark::registration {

namespace {

bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// Where a dragged-in application lands: /Applications, or ~/Applications for one user.
std::optional<std::string> findInstalledBrowser(Browser browser, const BrowserSearch& search) {
  const std::string_view bundle = catalogEntry(browser).macBundle;
  for (const std::string& folder : {search.systemRoot + "/Applications", joinPath(search.home, "Applications")}) {
    if (std::string path = joinPath(folder, bundle); isDirectory(path)) return path;
  }
  return std::nullopt;
}

}  // namespace tessark::registration
