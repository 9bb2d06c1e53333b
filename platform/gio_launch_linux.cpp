/*
 * Opens a URL with the desktop's default application through GIO and waits for the result. GIO's
 * functions are resolved by name into a table kept for the process. A launch then starts the
 * asynchronous call on a private main context, and onLaunchFinished, run while the calling thread
 * iterates that context, records the outcome in a LaunchState on that thread's stack.
 */
#include "platform/gio_launch_linux.h"

#include "platform/gio_library_linux.h"

#include <gio/gio.h>

#include <optional>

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
};

std::optional<GioFunctions> loadGioFunctions() {
  GioFunctions gio{};
  // The chain stops at the first missing symbol, so a partly filled table is never handed out.
  const bool complete = lookUpGio("g_main_context_new", gio.mainContextNew) &&
                        lookUpGio("g_main_context_push_thread_default", gio.pushThreadDefault) &&
                        lookUpGio("g_main_context_pop_thread_default", gio.popThreadDefault) &&
                        lookUpGio("g_main_context_iteration", gio.iterate) &&
                        lookUpGio("g_main_context_unref", gio.mainContextUnref) &&
                        lookUpGio("g_app_launch_context_new", gio.launchContextNew) &&
                        lookUpGio("g_object_unref", gio.objectUnref) &&
                        lookUpGio("g_app_info_launch_default_for_uri_async", gio.launchDefaultForUri) &&
                        lookUpGio("g_app_info_launch_default_for_uri_finish", gio.launchDefaultForUriFinish) &&
                        lookUpGio("g_error_free", gio.errorFree);
  if (!complete) return std::nullopt;
  return gio;
}

const GioFunctions* gioFunctions() {
  // A failed load is cached as well: later calls get null without another lookup.
  static const std::optional<GioFunctions> loaded = loadGioFunctions();
  return loaded ? &*loaded : nullptr;
}

// Shared by the waiting launch and its callback; it must stay alive until finished is set.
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
  // Freed only after the message has been copied into outcome, since the error owns that text.
  if (error != nullptr) state->gio->errorFree(error);
  state->finished = true;
}

}  // namespace

bool loadGioForLaunch() { return gioFunctions() != nullptr; }

// GIO reports on the main context that was thread-default when the request started, so the
// launch gets a private context and this thread iterates it until the report came.
OpenOutcome gioLaunchDefaultForUri(const std::string& url, bool activates) {
  const GioFunctions* gio = gioFunctions();
  if (gio == nullptr) return {"GIO (libgio-2.0.so.0) could not be loaded"};
  GMainContext* context = gio->mainContextNew();
  gio->pushThreadDefault(context);
  // GIO accepts a null launch context, so one is created, and later unreferenced, only for an
  // activating launch.
  GAppLaunchContext* launchContext = activates ? gio->launchContextNew() : nullptr;
  LaunchState state{gio, false, {}};
  // No cancellable is passed, so the loop below ends only once the callback sets finished; TRUE
  // makes each iteration sleep until there is work.
  gio->launchDefaultForUri(url.c_str(), launchContext, nullptr, onLaunchFinished, &state);
  while (!state.finished) gio->iterate(context, TRUE);
  if (launchContext != nullptr) gio->objectUnref(launchContext);
  // Must match the push on this same thread, or its later asynchronous calls would still report to
  // this context.
  gio->popThreadDefault(context);
  gio->mainContextUnref(context);
  return state.outcome;
}

}  // namespace tessark
