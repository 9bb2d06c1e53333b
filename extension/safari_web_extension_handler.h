#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "capture/html_staging.h"
#include "common/error.h"
#include "common/json_value.h"
#include "platform/extension_context.h"
#include "platform/monotonic_clock.h"
#include "platform/unified_log.h"
#include "handoff/url_opener.h"

namespace tessark::extension {

inline constexpr char kUnknownActionLogPrefix[] = "Unknown action: ";
inline constexpr char kStagingFailureLogPrefix[] = "HTML temp-file write failed: ";

// The system services the handler reaches. The defaults are the real ones; tests swap them.
struct HandlerEnvironment {
  UnifiedLogSink* logSink = nullptr;      // null: the system's unified log
  UrlOpener* opener = nullptr;            // null: the desktop's URL opener
  const MonotonicClock* clock = nullptr;  // null: the system's monotonic clock
  std::string temporaryDirectory;         // empty: extensionDataDirectory(), asked afresh
};

// The extension's principal class. Each request is answered from its own message alone: the
// handler keeps nothing between requests, and one instance is as good as another.
//
// The message is the value under kExtensionMessageKey in the first input item's dictionary.
// Without one, the request is completed with a bare item; otherwise with an item whose
// dictionary holds the reply {"ok": true}, plus "viewports" for a "getViewports" that found a
// usable snapshot. "capture" hands the page off and is acknowledged, unless the platform said
// within the wait that it could not open the capture URL: then the reply is {"ok": false,
// "error": "couldn't open the capture URL: <reason>"}, as the host's, since the page went nowhere
// and the sender should say so. Any other action text is logged as unknown and acknowledged
// (UnknownActionPolicy::Acknowledge).
class SafariWebExtensionHandler final : public ExtensionRequestHandling {
public:
  SafariWebExtensionHandler() = default;
  explicit SafariWebExtensionHandler(HandlerEnvironment environment);

  // Completes the request exactly once before returning. For "capture" that is after the whole
  // hand-off, including the bounded wait for the open.
  void beginRequest(ExtensionContext& context) override;

private:
  JsonObject replyTo(const JsonValue& message) const;
  // The error of an open that failed; nothing otherwise, a refused request included.
  std::optional<Error> handleCapture(const JsonObject& request) const;
  std::optional<JsonArray> readViewportsSnapshot() const;
  void reportStagingFailure(std::string_view description) const;
  void logError(std::string_view text) const;
  std::string extensionTemporaryDirectory() const;

  HandlerEnvironment environment_;
};

}  // namespace tessark::extension
