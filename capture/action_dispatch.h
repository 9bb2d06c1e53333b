#pragma once

// The actions a request names and what each program answers to them. The host and the extension
// answer "capture" and "getViewports" alike and differ only in what they do with an action they
// do not know, which each names here as its policy.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/escaped_text.h"
#include "common/json_value.h"

namespace tessark {

inline constexpr char kUnknownActionError[] = "unknown action: ";
// A refused action is echoed up to this many bytes of its name: the name comes from the request,
// up to 64 MiB of it, and the reply must stay under the 1 MiB browsers accept. A log line
// carrying the name holds as much of it.
inline constexpr std::size_t kMaxEchoedActionBytes = kMaxOutsideTextBytes;

// What a program answers to a request whose "action" is neither of the actions below.
enum class UnknownActionPolicy {
  // {"ok":false,"error":"unknown action: <name>"}, the name cut to kMaxEchoedActionBytes on a
  // character boundary, and a missing or non-text "action" taken as the name "". The host's.
  Refuse,
  // {"ok":true}, whatever the name, and a missing or non-text "action" too. The extension's.
  Acknowledge,
};

// How a program does each action; both callbacks are required.
struct ActionHandlers {
  // Hands the request of a "capture" off: absent when it went, else the error to answer with.
  std::function<std::optional<Error>(const JsonObject& request)> capture;
  // The presets a "getViewports" answers with; absent leaves "viewports" out of the reply.
  std::function<std::optional<JsonArray>()> viewports;
  // Told the name of an action that is neither (only a text one), under either policy; optional.
  std::function<void(std::string_view action)> noteUnknown;
};

// The reply to one request, by its "action" (case matters): {"ok":true}, plus "viewports" for a
// "getViewports" that found some; {"ok":false,"error":...} for a capture that failed; for any
// other action, as `policy` says. Only the handler of the action named is called.
JsonObject answerAction(const JsonObject& request, const ActionHandlers& handlers, UnknownActionPolicy policy);

// {"ok":false,"error":<error>}, for the replies a program makes outside any action.
JsonObject failureReply(std::string error);

}  // namespace tessark
