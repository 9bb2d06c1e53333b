#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "capture/html_staging.h"
#include "common/json_value.h"
#include "platform/monotonic_clock.h"
#include "platform/url_opener.h"

namespace tessark {

// What differs between the deliverables that hand captures off.
struct CaptureEnvironment {
  StagingLocation staging;
  StagingFailureReporter reportStagingFailure;        // the extension logs write errors here
  std::function<void(std::string_view line)> log;     // the host's log file; unset in the extension
  UrlOpener* opener = nullptr;                        // null means the system opener
  const MonotonicClock* clock = nullptr;              // null means the system clock
};

inline constexpr char kNoPageUrlError[] = "no page URL in the request";
inline constexpr char kCannotBuildUrlError[] = "couldn't build the tessark:// URL";
inline constexpr char kStagingFallbackLogLine[] =
    "couldn't stage the serialized DOM; falling back to a cold load of the URL";
inline constexpr std::size_t kHandOffLogUrlLimit = 120;
// Followed by the opener's reason, which never holds the URL itself.
inline constexpr char kOpenFailedLogPrefix[] = "couldn't open the capture URL: ";

// Stages the request's "html", composes the capture URL and opens it without activation.
// Returns nothing when the capture was handed off, else the failure text the host reports. An
// open that fails within the wait is logged but still counts as handed off: the page is staged
// and the browser can do nothing about it. The extension ignores the result.
std::optional<std::string> handleCapture(const JsonObject& request, const CaptureEnvironment& environment);

}  // namespace tessark
