#include "handoff/gio_launch_linux.h"

#include "platform/linux/gio_library_linux.h"

#include <gio/gio.h>
#include <gio/gdesktopappinfo.h>

#include <optional>
#include <string_view>

namespace tessark {

namespace {

// The few GIO/GLib entry points a launch needs. The declarations in the headers give the types
// only: the functions are looked up at run time, so nothing links against GIO.
struct GioFunctions {
  decltype(&g_main_context_new) mainContextNew;
  decltype(&g_main_context_push_thread_default) pushThreadDefault;
  decltype(&g_main_context_pop_thread_default) popThreadDefault;
  decltype(&g_main_context_iteration) iterate;
  decltype(&g_main_context_unref) mainContextUnref;
  decltype(&g_app_launch_context_new) launchContextNew;
  decltype(&g_object_unref) objectUnref;
  decltype(&g_app_info_launch_default_for_uri_async) launchDefaultForUri;
  decltype(&g_app_info_launch_default_for_uri_finish) launchDefaultForUriFinish;
  decltype(&g_error_free) errorFree;
  // For calling a D-Bus-activatable handler ourselves.
  decltype(&g_app_info_get_default_for_uri_scheme) defaultForScheme;
  decltype(&g_app_info_get_id) appInfoId;
  decltype(&g_desktop_app_info_get_type) desktopAppInfoType;
  decltype(&g_type_check_instance_is_a) instanceIsA;
  decltype(&g_desktop_app_info_get_boolean) desktopBoolean;
  decltype(&g_bus_get_sync) busGet;
  decltype(&g_variant_new) variantNew;
  decltype(&g_variant_unref) variantUnref;
  decltype(&g_dbus_connection_call_sync) callSync;
};

std::optional<GioFunctions> loadGioFunctions() {
  GioFunctions gio{};
  const bool complete =
      lookUpGio("g_main_context_new", gio.mainContextNew) &&
      lookUpGio("g_main_context_push_thread_default", gio.pushThreadDefault) &&
      lookUpGio("g_main_context_pop_thread_default", gio.popThreadDefault) &&
      lookUpGio("g_main_context_iteration", gio.iterate) && lookUpGio("g_main_context_unref", gio.mainContextUnref) &&
      lookUpGio("g_app_launch_context_new", gio.launchContextNew) && lookUpGio("g_object_unref", gio.objectUnref) &&
      lookUpGio("g_app_info_launch_default_for_uri_async", gio.launchDefaultForUri) &&
      lookUpGio("g_app_info_launch_default_for_uri_finish", gio.launchDefaultForUriFinish) &&
      lookUpGio("g_error_free", gio.errorFree) &&
      lookUpGio("g_app_info_get_default_for_uri_scheme", gio.defaultForScheme) &&
      lookUpGio("g_app_info_get_id", gio.appInfoId) &&
      lookUpGio("g_desktop_app_info_get_type", gio.desktopAppInfoType) &&
      lookUpGio("g_type_check_instance_is_a", gio.instanceIsA) &&
      lookUpGio("g_desktop_app_info_get_boolean", gio.desktopBoolean) && lookUpGio("g_bus_get_sync", gio.busGet) &&
      lookUpGio("g_variant_new", gio.variantNew) && lookUpGio("g_variant_unref", gio.variantUnref) &&
      lookUpGio("g_dbus_connection_call_sync", gio.callSync);
  if (!complete) return std::nullopt;
  return gio;
}

const GioFunctions* gioFunctions() {
  static const std::optional<GioFunctions> loaded = loadGioFunctions();
  return loaded ? &*loaded : nullptr;
}

struct LaunchState {
  const GioFunctions* gio;
  bool finished = false;
  OpenOutcome outcome;
};

void onLaunchFinished(GObject*, GAsyncResult* result, gpointer data) {
  auto* state = static_cast<LaunchState*>(data);
  GError* error = nullptr;
  if (!state->gio->launchDefaultForUriFinish(result, &error)) {
    state->outcome.failure = error != nullptr && error->message != nullptr ? error->message : "GIO gave no reason";
  }
  if (error != nullptr) state->gio->errorFree(error);
  state->finished = true;
}

// The failure GIO describes in `error`, which is then freed.
std::string takeMessage(const GioFunctions& gio, GError* error, const char* otherwise) {
  std::string message = error != nullptr && error->message != nullptr ? error->message : otherwise;
  if (error != nullptr) gio.errorFree(error);
  return message;
}

// The D-Bus name and object path of an application whose desktop file is "<id>.desktop", as the
// Desktop Entry specification derives them: the path is the name with "." made "/" and "-" "_".
struct ApplicationAddress {
  std::string busName;
  std::string objectPath;
};

std::optional<ApplicationAddress> dbusAddressOf(std::string_view desktopId) {
  constexpr std::string_view kSuffix = ".desktop";
  if (desktopId.size() <= kSuffix.size() || !desktopId.ends_with(kSuffix)) return std::nullopt;
  std::string busName(desktopId.substr(0, desktopId.size() - kSuffix.size()));
  std::string objectPath(1, '/');
  for (const char c : busName) objectPath.push_back(c == '.' ? '/' : c == '-' ? '_' : c);
  return ApplicationAddress{std::move(busName), std::move(objectPath)};
}

// The scheme's handler when it is started over D-Bus; absent for one GIO starts itself.
std::optional<ApplicationAddress> dbusActivatableHandler(const GioFunctions& gio, const std::string& url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  GAppInfo* handler = gio.defaultForScheme(url.substr(0, colon).c_str());
  if (handler == nullptr) return std::nullopt;
  std::optional<ApplicationAddress> address;
  if (gio.instanceIsA(reinterpret_cast<GTypeInstance*>(handler), gio.desktopAppInfoType()) &&
      gio.desktopBoolean(reinterpret_cast<GDesktopAppInfo*>(handler), "DBusActivatable")) {
    const char* id = gio.appInfoId(handler);
    if (id != nullptr) address = dbusAddressOf(id);
  }
  gio.objectUnref(handler);
  return address;
}

// org.freedesktop.Application.Open, as GIO would call it for a launch without a launch context
// (so with no platform data), but waiting for the reply as long as we are told. GIO's own call
// gives up after GDBus's default of 25 seconds, while the bus may still be starting the
// application; the URL would then never reach it.
OpenOutcome callOpen(const GioFunctions& gio, const ApplicationAddress& address, const std::string& url,
                     std::chrono::milliseconds timeout) {
  GError* error = nullptr;
  GDBusConnection* bus = gio.busGet(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) return {takeMessage(gio, error, "the session bus could not be reached")};
  const char* uris[] = {url.c_str(), nullptr};
  GVariant* parameters = gio.variantNew("(^asa{sv})", uris, nullptr);
  GVariant* reply =
      gio.callSync(bus, address.busName.c_str(), address.objectPath.c_str(), "org.freedesktop.Application", "Open",
                   parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, static_cast<gint>(timeout.count()), nullptr, &error);
  gio.objectUnref(bus);
  if (reply == nullptr) return {takeMessage(gio, error, "the application gave no reason")};
  gio.variantUnref(reply);
  return {};
}

}  // namespace

bool loadGioForLaunch() { return gioFunctions() != nullptr; }

// GIO reports on the main context that was thread-default when the request started, so the
// launch gets a private context and this thread iterates it until the report came.
OpenOutcome gioLaunchDefaultForUri(const std::string& url, bool activates, std::chrono::milliseconds dbusTimeout) {
  const GioFunctions* gio = gioFunctions();
  if (gio == nullptr) return {"GIO (libgio-2.0.so.0) could not be loaded"};
  if (!activates) {
    if (const std::optional<ApplicationAddress> address = dbusActivatableHandler(*gio, url)) {
      return callOpen(*gio, *address, url, dbusTimeout);
    }
  }
  GMainContext* context = gio->mainContextNew();
  gio->pushThreadDefault(context);
  GAppLaunchContext* launchContext = activates ? gio->launchContextNew() : nullptr;
  LaunchState state{gio, false, {}};
  gio->launchDefaultForUri(url.c_str(), launchContext, nullptr, onLaunchFinished, &state);
  while (!state.finished) gio->iterate(context, TRUE);
  if (launchContext != nullptr) gio->objectUnref(launchContext);
  gio->popThreadDefault(context);
  gio->mainContextUnref(context);
  return state.outcome;
}

}  // namespace tessark
