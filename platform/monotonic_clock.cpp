/*
 * Supplies one shared, stateless clock over std::chrono::steady_clock, built on first use; its
 * readings never go backwards.
 */
#include "platform/monotonic_clock.h"

namespace tessark {

namespace {

class SteadyClock final : public MonotonicClock {
public:
  std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace

const MonotonicClock& systemMonotonicClock() {
  static const SteadyClock clock;
  return clock;
}

}  // namespace tessark
