#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "capture/html_staging.h"
#include "common/json_value.h"
#include "platform/monotonic_clock.h"
#include "handoff/reportable_reason.h"
#include "handoff/url_opener.h"

namespace tessark {

// What differs between the deliverables that hand captures off.
struct CaptureEnvironment {
  StagingLocation staging;
  StagingFailureReporter reportStagingFailure;     // the extension logs write errors here
  std::function<void(std::string_view line)> log;  // the host's log file; unset in the extension
  UrlOpener* opener = nullptr;                     // null means the system opener
  const MonotonicClock* clock = nullptr;           // null means the system clock
  // An open that fails only after the wait is logged by the opener in the host's log file.
  bool lateOpenFailuresToHostLog = false;
};

inline constexpr char kNoPageUrlError[] = "no page URL in the request";
inline constexpr char kCannotBuildUrlError[] = "couldn't build the tessark:// URL";
inline constexpr char kStagingFallbackLogLine[] =
    "couldn't stage the serialized DOM; falling back to a cold load of the URL";
inline constexpr std::size_t kHandOffLogUrlLimit = 120;
// Followed by the opener's reason, which never holds the URL itself (reportableOpenFailure). The
// text of an OpenFailed capture starts this way.
inline constexpr char kOpenFailedLogPrefix[] = "couldn't open the capture URL: ";

// Why a capture was not handed off. The host replies with every one; the extension with an open
// that failed alone, and acknowledges a request it could not take as it does any other message.
struct CaptureFailure {
  enum class Kind {
    NoPageUrl,     // the request names no page: the text is kNoPageUrlError
    NoCaptureUrl,  // no capture URL could be composed: kCannotBuildUrlError
    OpenFailed,    // the platform could not open the capture URL: kOpenFailedLogPrefix, reason
  };
  Kind kind;
  std::string text;  // as replied and logged
};

// Stages the request's "html", composes the capture URL and opens it without activation.
// Absent when the capture was handed off. An open that the platform reports as failed within the
// wait fails the capture as OpenFailed, its text kOpenFailedLogPrefix and the reason as
// reportableOpenFailure makes it, and the page staged for it is removed, since no application
// will read it. The failure is not logged here: the caller that replies with it logs it. An open still pending at the deadline is no
// failure: the application may still come, so its page stays.
std::optional<CaptureFailure> handleCapture(const JsonObject& request, const CaptureEnvironment& environment);

}  // namespace tessark
