#pragma once

// Runs a registered host the way a browser does, to see that it answers.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_value.h"
#include "common/native_messaging_frame.h"
#include "registration/doctor/detached_child.h"

namespace tessark::registration {

inline constexpr char kProbeRequest[] = R"({"action":"getViewports"})";

enum class ProbeStatus {
  Answered,       // one reply frame of at most kMaxReplyBytes; see `reply`
  CannotStart,    // the program could not be run
  NoReply,        // its output ended before a whole frame
  TimedOut,       // no whole frame before the deadline
  ReplyTooLarge,  // the frame declared more than kMaxReplyBytes, which browsers drop
};

struct ProbeResult {
  ProbeStatus status = ProbeStatus::CannotStart;
  std::optional<JsonValue> reply;  // when answered with JSON
  std::uint32_t replyBytes = 0;    // the declared length of the reply frame
  std::string detail;              // the reason it could not start
};

// Starts `program` with `arguments` (no shell), in its own directory as browsers do, sends
// `request` as one frame, closes its input and reads one frame back, giving up at `timeout`.
// The program starts detached from whoever runs the probe: in a session of its own with no
// controlling terminal (so it can neither read nor type into ours), with only its three standard
// streams open, every signal at its default and none blocked, and a small environment (HOME and
// XDG_STATE_HOME from `places`, USER and LOGNAME of the user running the probe, and
// PATH=/usr/bin:/bin). Its session is
// killed once the reply is in (after a moment's grace for the program to exit) or the time is up,
// so nothing it started outlives the probe unless it left the session on purpose.
ProbeResult probeHost(const std::string& program, const std::vector<std::string>& arguments, std::string_view request,
                      std::chrono::milliseconds timeout, const ChildPlaces& places);

}  // namespace tessark::registration
