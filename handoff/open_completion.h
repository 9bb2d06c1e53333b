#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tessark {

// How an open ended, as far as the platform told.
struct OpenOutcome {
  // Why the URL could not be handed to an application, in a few words; absent when it was.
  std::optional<std::string> failure;
};

namespace detail {
struct OpenCompletionState;
}

// The opener's side of one open request: how it reports back to whoever waits for it. Copies
// share one report, which is taken once; later reports are dropped.
class OpenCompletion {
public:
  // Reports the outcome; a default one means the URL was handed over. Returns whether the caller
  // takes it: false when its wait had already ended (the deadline passed, or it went away) or an
  // earlier report was taken. Whether the caller takes a report and whether its deadline has
  // passed are decided together, so a failure refused here reaches nobody: an opener that must
  // not lose one logs it itself, or has it logged.
  bool operator()(OpenOutcome outcome = {}) const;

  // As above, and runs `whenTaken` if the caller takes the outcome, before the caller can see it:
  // for an opener whose helper must know that the failure it reported needs no logging of its
  // own, before the caller replies and exits. It runs under the completion's lock, so it must be
  // brief and must not report.
  bool report(OpenOutcome outcome, const std::function<void()>& whenTaken) const;

  // Runs `release` once the caller stops waiting, at once if it already has, unless the outcome
  // was reported first. For an opener that holds something only to report through: it can let
  // go of it then instead of when the open finally ends. `release` runs on the caller's thread
  // while the report is held back, so it may touch what a report in flight still uses.
  void whenAbandoned(std::function<void()> release) const;

private:
  friend class OpenWait;
  explicit OpenCompletion(std::shared_ptr<detail::OpenCompletionState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::OpenCompletionState> state_;
};

// Reports `failure` (absent: the URL was handed over) and never throws, for openers that report
// from a system callback (an Objective-C block, say) which a C++ exception must not cross. When
// copying the text or reporting fails (no memory, a failed lock), it reports kOpenReportFailure,
// which is short enough to need no memory of its own; if even that fails, nothing is reported
// and the caller's deadline ends the wait.
inline constexpr char kOpenReportFailure[] = "internal error";
void reportOpenOutcome(const OpenCompletion& completion, const char* failure) noexcept;

// The caller's side: waits for the report with a deadline. The wait ends when the deadline
// passes or this goes away, and is abandoned when this goes away, while the opener may still hold
// its completion: a report after the wait ended is refused (the opener's call says so).
class OpenWait {
public:
  OpenWait();
  ~OpenWait();
  OpenWait(const OpenWait&) = delete;
  OpenWait& operator=(const OpenWait&) = delete;

  OpenCompletion completion() const { return OpenCompletion(state_); }

  // The outcome, once reported; absent when `deadline` passed first, and then later reports are
  // refused. Called once.
  std::optional<OpenOutcome> waitUntil(std::chrono::steady_clock::time_point deadline);

private:
  std::shared_ptr<detail::OpenCompletionState> state_;
};

}  // namespace tessark
