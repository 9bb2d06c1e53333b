#include "capture/open_without_activating.h"

#include <memory>
#include <semaphore>

namespace tessark {

void openWithoutActivating(const std::string& url, UrlOpener& opener, const MonotonicClock& clock) {
  OpenConfiguration configuration;
  configuration.activates = false;

  // Shared with the completion, so one that arrives after we stopped waiting still finds it.
  // Counting rather than binary: a second report from a misbehaving opener must not overflow it.
  auto completed = std::make_shared<std::counting_semaphore<>>(0);
  opener.open(url, configuration, [completed] { completed->release(); });

  // Read only now, so the wait counts from the hand-over, not from before it.
  const auto deadline = clock.now() + kOpenCompletionWait;
  // Whether the opener reported or the deadline passed makes no difference to the capture.
  static_cast<void>(completed->try_acquire_until(deadline));
}

}  // namespace tessark
