#pragma once

#include <chrono>
#include <thread>

namespace tessark::test {

// How long a test waits for something another process does. A loaded CI machine (a hundred
// hosts started at once by the tests beside this one, a CPU burner on every core) can hold a
// process off the CPU for seconds, so the bound is long; a condition that holds ends the wait at
// once, so the common path stays fast.
inline constexpr std::chrono::seconds kGenerousWait{60};

// Polls `condition` until it holds or `bound` has passed; returns whether it held. The last look
// comes after the bound, so a condition that became true just in time is not missed.
template <typename Condition>
bool waitUntil(Condition&& condition, std::chrono::milliseconds bound = kGenerousWait) {
  const auto giveUp = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= giveUp) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace tessark::test
