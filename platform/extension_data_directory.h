#pragma once

// Where the Safari extension stages captured pages and reads the viewports snapshot.

#include <functional>
#include <string>
#include <string_view>

namespace tessark {

// On macOS, when the bundle's Info.plist names an app group (TessarkApplicationGroup, written by
// the build's TESSARK_APP_GROUP): that group's container, which the application can read without
// reaching into the extension's own. Otherwise, and whenever the container can't be had: the
// process's temporary directory (temporaryDirectory()), inside the extension's own container
// under its sandbox. On Linux always the temporary directory.
//
// The group's container is looked up once per process, and used only once a file could be
// created and removed in it: macOS names a container even for a group the process may not use.
// When a group is named but its container can't be had or written, `reportFallback` is called
// with the reason, once per process, and the temporary directory is used.
std::string extensionDataDirectory(const std::function<void(std::string_view reason)>& reportFallback);

}  // namespace tessark
