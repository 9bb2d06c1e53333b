#pragma once

// Runs a registered host the way a browser does, to see that it answers.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "common/json_value.h"

namespace tessark::registration {

// Browsers drop a host's reply above this size (Chromium: "Error when communicating with the
// native messaging host.").
inline constexpr std::uint32_t kMaxBrowserReplyBytes = 1024u * 1024u;

inline constexpr char kProbeRequest[] = R"({"action":"getViewports"})";

enum class ProbeStatus {
  Answered,       // one reply frame of at most kMaxBrowserReplyBytes; see `reply`
  CannotStart,    // the program could not be run
  NoReply,        // its output ended before a whole frame
  TimedOut,       // no whole frame before the deadline
  ReplyTooLarge,  // the frame declared more than kMaxBrowserReplyBytes
};

struct ProbeResult {
  ProbeStatus status = ProbeStatus::CannotStart;
  std::optional<JsonValue> reply;  // when answered with JSON
  std::uint32_t replyBytes = 0;    // the declared length of the reply frame
  std::string detail;              // the reason it could not start
};

// Another user to run a probe as: root must not run what another user's manifest names with
// root's rights, so it runs it with theirs, as their browser would.
struct ProbeUser {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
  std::vector<std::string> environment;  // "NAME=value", all the probed program is given
};

struct ProbeUserLookup {
  std::optional<ProbeUser> user;
  std::string reason;  // why there is none, for people
};

// `uid` as a user to run a probe as, with the groups and a small environment of theirs (HOME,
// USER, LOGNAME, and PATH=/usr/bin:/bin); none for root itself or a uid without an account.
ProbeUserLookup probeUserOf(uid_t uid);

// Starts `program` with `arguments` (no shell), in its own directory as browsers do, sends
// `request` as one frame, closes its input and reads one frame back, giving up at `timeout`.
// The program runs in a process group of its own, which is killed once the reply is in (after a
// moment's grace for the program to exit) or the time is up, so nothing it started outlives the
// probe unless it left the group on purpose. With `as`, the program runs as that user: the child
// takes on their groups, gid and uid, checks that it can't take root's back, and execs with
// their environment only; if any step fails it runs nothing.
ProbeResult probeHost(const std::string& program, const std::vector<std::string>& arguments,
                      std::string_view request, std::chrono::milliseconds timeout,
                      const std::optional<ProbeUser>& as = std::nullopt);

}  // namespace tessark::registration
