#include "registration/scheme_handler.h"

#include <dlfcn.h>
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

template <typename Function>
bool lookUp(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

std::optional<GioFunctions> loadGioFunctions() {
  void* library = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::nullopt;
  GioFunctions gio{};
  if (lookUp(library, "g_app_info_get_default_for_uri_scheme", gio.defaultForUriScheme) &&
      lookUp(library, "g_app_info_get_id", gio.id) &&
      lookUp(library, "g_app_info_get_commandline", gio.commandLine) &&
      lookUp(library, "g_object_unref", gio.objectUnref)) {
    return gio;  // GLib does not support being unloaded, so the library stays
  }
  ::dlclose(library);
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
