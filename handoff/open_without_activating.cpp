#include "handoff/open_without_activating.h"

#include <utility>

namespace tessark {

std::optional<OpenOutcome> openWithoutActivating(const std::string& url, UrlOpener& opener, const MonotonicClock& clock,
                                                 OpenConfiguration afterTheWait) {
  OpenConfiguration configuration = std::move(afterTheWait);
  configuration.activates = false;

  // The opener keeps its own handle on the completion, so one that reports after we stopped
  // waiting (when `wait` is gone) still finds it.
  OpenWait wait;
  opener.open(url, configuration, wait.completion());

  // Read only now, so the wait counts from the hand-over, not from before it.
  const auto deadline = clock.now() + kOpenCompletionWait;
  return wait.waitUntil(deadline);
}

}  // namespace tessark
