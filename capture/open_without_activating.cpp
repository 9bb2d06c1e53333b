#include "capture/open_without_activating.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace tessark {

namespace {

// A counting semaphore whose timed wait blocks until it is signalled. libstdc++'s
// std::counting_semaphore::try_acquire_until polls with growing sleeps instead, which let a
// capture sit tens of milliseconds after the desktop had already reported.
class CompletionSemaphore {
public:
  void signal() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++count_;
    }
    signalled_.notify_one();
  }

  // Whether it was signalled before `deadline`; a late signal stays counted and harms nothing.
  bool waitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!signalled_.wait_until(lock, deadline, [this] { return count_ > 0; })) return false;
    --count_;
    return true;
  }

private:
  std::mutex mutex_;
  std::condition_variable signalled_;
  std::size_t count_ = 0;
};

}  // namespace

void openWithoutActivating(const std::string& url, UrlOpener& opener, const MonotonicClock& clock) {
  OpenConfiguration configuration;
  configuration.activates = false;

  // Shared with the completion, so one that arrives after we stopped waiting still finds it.
  auto completed = std::make_shared<CompletionSemaphore>();
  opener.open(url, configuration, [completed] { completed->signal(); });

  // Read only now, so the wait counts from the hand-over, not from before it.
  const auto deadline = clock.now() + kOpenCompletionWait;
  // Whether the opener reported or the deadline passed makes no difference to the capture.
  static_cast<void>(completed->waitUntil(deadline));
}

}  // namespace tessark
