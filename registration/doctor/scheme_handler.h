#pragma once

// Who receives tessark:// URLs on this desktop: without such an application a capture that the
// host hands off goes nowhere.

#include <string>

namespace tessark::registration {

inline constexpr char kCaptureUrlScheme[] = "tessark";

enum class SchemeHandlerStatus {
  Found,
  NotFound,
  LookupUnavailable,  // the desktop's service could not be loaded
  NotChecked,         // no check on this system
};

struct SchemeHandler {
  SchemeHandlerStatus status = SchemeHandlerStatus::NotChecked;
  std::string application;  // the handler's id (its .desktop file on Linux)
  std::string commandLine;  // what the desktop runs for it
};

// Asks the desktop, as the hand-off does: GIO's default application for the scheme on Linux.
SchemeHandler findSchemeHandler(const std::string& scheme);

}  // namespace tessark::registration
