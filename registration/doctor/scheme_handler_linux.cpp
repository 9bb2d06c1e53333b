#include "registration/doctor/scheme_handler.h"

#include "platform/linux/gio_library_linux.h"

#include <gio/gio.h>

#include <optional>

namespace tessark::registration {

namespace {

// The entry points are looked up at run time, as the hand-off itself does, so that a desktop
// without GIO is reported rather than keeping this command from starting.
struct GioFunctions {
  decltype(&g_app_info_get_default_for_uri_scheme) defaultForUriScheme;
  decltype(&g_app_info_get_id) id;
  decltype(&g_app_info_get_commandline) commandLine;
  decltype(&g_object_unref) objectUnref;
};

std::optional<GioFunctions> loadGioFunctions() {
  GioFunctions gio{};
  if (lookUpGio("g_app_info_get_default_for_uri_scheme", gio.defaultForUriScheme) &&
      lookUpGio("g_app_info_get_id", gio.id) && lookUpGio("g_app_info_get_commandline", gio.commandLine) &&
      lookUpGio("g_object_unref", gio.objectUnref)) {
    return gio;
  }
  return std::nullopt;
}

std::string textOrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

SchemeHandler findSchemeHandler(const std::string& scheme) {
  static const std::optional<GioFunctions> gio = loadGioFunctions();
  if (!gio) return {SchemeHandlerStatus::LookupUnavailable, {}, {}};
  GAppInfo* application = gio->defaultForUriScheme(scheme.c_str());
  if (application == nullptr) return {SchemeHandlerStatus::NotFound, {}, {}};
  SchemeHandler handler{SchemeHandlerStatus::Found, textOrEmpty(gio->id(application)),
                        textOrEmpty(gio->commandLine(application))};
  gio->objectUnref(application);
  return handler;
}

}  // namespace tessark::registration
