#include "platform/url_opener.h"

#include "platform/gio_library_linux.h"

#include <gio/gio.h>

#include <optional>
#include <system_error>
#include <thread>

namespace tessark {

namespace {

// The few GIO/GLib entry points an open needs. The declarations in the headers give the types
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

// Loaded once, on the first open. Trivially destructible, so a launch thread still running while
// the process exits never sees it torn down.
const GioFunctions* gioFunctions() {
  static const std::optional<GioFunctions> loaded = loadGioFunctions();
  return loaded ? &*loaded : nullptr;
}

struct LaunchState {
  const GioFunctions* gio;
  bool finished = false;
};

void onLaunchFinished(GObject*, GAsyncResult* result, gpointer data) {
  auto* state = static_cast<LaunchState*>(data);
  GError* error = nullptr;
  // Whether the launch worked is not the caller's business; finishing just releases the result.
  state->gio->launchDefaultForUriFinish(result, &error);
  if (error != nullptr) state->gio->errorFree(error);
  state->finished = true;
}

// GIO reports on the main context that was thread-default when the request started, so the
// launch gets a private context and this thread iterates it until the report came.
void launchAndWait(const GioFunctions& gio, const std::string& url, bool activates) {
  GMainContext* context = gio.mainContextNew();
  gio.pushThreadDefault(context);
  // Without a launch context GIO asks for no startup-notification/activation token, so the
  // compositor has nothing that would hand the application the focus.
  GAppLaunchContext* launchContext = activates ? gio.launchContextNew() : nullptr;
  LaunchState state{&gio};
  gio.launchDefaultForUri(url.c_str(), launchContext, nullptr, onLaunchFinished, &state);
  while (!state.finished) gio.iterate(context, TRUE);
  if (launchContext != nullptr) gio.objectUnref(launchContext);
  gio.popThreadDefault(context);
  gio.mainContextUnref(context);
}

void openOnThisThread(const std::string& url, bool activates, const std::function<void()>& completion) {
  if (const GioFunctions* gio = gioFunctions()) launchAndWait(*gio, url, activates);
  completion();
}

class GioUrlOpener final : public UrlOpener {
public:
  // Each open gets a detached thread of its own, which loads GIO on first use (keeping that cost
  // off the caller), launches, and reports. Detached, because the caller may stop waiting and the
  // process may exit while a launch is pending. When GIO can't be loaded the thread reports at
  // once; only when no thread can be started does the completion run on the caller's thread.
  void open(const std::string& url, const OpenConfiguration& configuration,
            std::function<void()> completion) override {
    try {
      // Copied rather than moved, so the completion is still ours if the thread can't start.
      std::thread(openOnThisThread, url, configuration.activates, completion).detach();
    } catch (const std::system_error&) {
      completion();
    }
  }
};

}  // namespace

UrlOpener& systemUrlOpener() {
  // Never destroyed, so it stays usable for as long as any thread of the process runs.
  static GioUrlOpener* const opener = new GioUrlOpener;
  return *opener;
}

}  // namespace tessark
