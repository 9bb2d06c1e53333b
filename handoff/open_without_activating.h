#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/monotonic_clock.h"
#include "handoff/url_opener.h"

namespace tessark {

// How long a capture waits for the opener to report; fixed, not a setting.
inline constexpr std::chrono::seconds kOpenCompletionWait{8};

// Hands `url` to `opener` with activation off and blocks until the opener reports completion or
// kOpenCompletionWait has passed since the request was handed over, whichever comes first.
// Returns the outcome when the opener reported in time; absent when the wait ran out, which is no
// failure: the open goes on without us. A completion after the deadline lands harmlessly.
// `afterTheWait` says what becomes of a failure that comes after the wait: logged in the host's
// log, and the page staged for the URL removed (see OpenConfiguration); its `activates` is ignored.
// A failure's reason comes as reportableOpenFailure makes it, with `url` and `pageAddress` (the
// page the URL carries) taken out.
std::optional<OpenOutcome> openWithoutActivating(const std::string& url, UrlOpener& opener = systemUrlOpener(),
                                                 const MonotonicClock& clock = systemMonotonicClock(),
                                                 OpenConfiguration afterTheWait = {},
                                                 std::string_view pageAddress = {});

}  // namespace tessark
