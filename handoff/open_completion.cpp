#include "handoff/open_completion.h"

#include <condition_variable>
#include <mutex>
#include <utility>

namespace tessark {

namespace detail {

// A condition variable rather than std::counting_semaphore: libstdc++'s timed acquire polls with
// growing sleeps, which let a capture sit tens of milliseconds after the desktop had reported.
struct OpenCompletionState {
  std::mutex mutex;
  std::condition_variable reported;
  std::optional<OpenOutcome> outcome;  // the report the caller took
  bool reportCame = false;             // taken or refused
  bool waitEnded = false;              // the deadline passed or the caller left: reports are refused
  bool abandoned = false;              // the caller left
  std::function<void()> release;
};

}  // namespace detail

bool OpenCompletion::operator()(OpenOutcome outcome) const { return report(std::move(outcome), nullptr); }

bool OpenCompletion::report(OpenOutcome outcome, const std::function<void()>& whenTaken) const {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->reportCame) return false;
    state_->reportCame = true;
    state_->release = nullptr;  // the opener lets go of its own things once it has reported
    if (state_->waitEnded) return false;
    if (whenTaken) whenTaken();
    state_->outcome = std::move(outcome);
  }
  state_->reported.notify_all();
  return true;
}

void OpenCompletion::whenAbandoned(std::function<void()> release) const {
  std::lock_guard lock(state_->mutex);
  if (state_->reportCame) return;
  if (state_->abandoned) {
    release();
    return;
  }
  state_->release = std::move(release);
}

void reportOpenOutcome(const OpenCompletion& completion, const char* failure) noexcept {
  try {
    completion(failure != nullptr ? OpenOutcome{std::string(failure)} : OpenOutcome{});
    return;
  } catch (...) {}
  try {
    completion(OpenOutcome{std::string(kOpenReportFailure)});
  } catch (...) {
    // Nothing left to report with; the waiter's deadline ends its wait.
  }
}

OpenWait::OpenWait() : state_(std::make_shared<detail::OpenCompletionState>()) {}

OpenWait::~OpenWait() {
  std::lock_guard lock(state_->mutex);
  state_->waitEnded = true;
  state_->abandoned = true;
  // Under the lock, so a report racing with this cannot let the opener free what `release` uses.
  if (!state_->reportCame && state_->release) std::exchange(state_->release, nullptr)();
}

std::optional<OpenOutcome> OpenWait::waitUntil(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(state_->mutex);
  // The last look at the report and the end of the wait share one hold of the lock: a report
  // comes before them and is returned, or after them and is refused, never in between.
  if (!state_->reported.wait_until(lock, deadline, [this] { return state_->outcome.has_value(); })) {
    state_->waitEnded = true;
    return std::nullopt;
  }
  return state_->outcome;
}

}  // namespace tessark
