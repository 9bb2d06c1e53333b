#pragma once

// Where the commands write, remove or look for manifests, from the options that choose the
// browsers and places and from the tool's environment.

#include <optional>
#include <string>
#include <vector>

#include "registration/commands/command_line.h"
#include "registration/commands/tool_environment.h"
#include "registration/registry/browsers.h"

namespace tessark::registration {

// The home and configuration folder the per-user places are under: --home's, else the process's.
UserDirectories userDirectories(const Invocation& invocation, const ToolEnvironment& environment);

// The one browser --browser names, else every browser.
std::vector<Browser> selectedBrowsers(const Invocation& invocation);

// The folders for one browser's manifest, most preferred first: register and unregister take the
// first; doctor searches both scopes unless told which, per user first, as browsers do.
std::vector<std::string> directoriesFor(const Invocation& invocation, Browser browser, const UserDirectories& user);

// The folder the browser may read instead of the first of directoriesFor (Brave's releases on
// macOS that read Chrome's per-user folder), on `system`; absent when it reads only its own or
// the options name the folder.
std::optional<std::string> alternativeDirectoryFor(const Invocation& invocation, Browser browser,
                                                   const UserDirectories& user, OperatingSystem system);

}  // namespace tessark::registration
