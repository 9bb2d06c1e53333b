#include "handoff/open_without_activating.h"

#include <utility>

#include "handoff/reportable_reason.h"

namespace tessark {

std::optional<OpenOutcome> openWithoutActivating(const std::string& url, UrlOpener& opener, const MonotonicClock& clock,
                                                 OpenConfiguration afterTheWait, std::string_view pageAddress) {
  OpenConfiguration configuration = std::move(afterTheWait);
  configuration.activates = false;

  // The opener keeps its own handle on the completion, so one that reports after we stopped
  // waiting (when `wait` is gone) still finds it.
  OpenWait wait;
  opener.open(url, configuration, wait.completion());

  // Read only now, so the wait counts from the hand-over, not from before it.
  const auto deadline = clock.now() + kOpenCompletionWait;
  std::optional<OpenOutcome> outcome = wait.waitUntil(deadline);
  // The reason goes into a reply and a log line: a platform's words may name either address.
  if (outcome && outcome->failure) outcome->failure = reportableOpenFailure(*outcome->failure, url, pageAddress);
  return outcome;
}

}  // namespace tessark
