#pragma once

#include <chrono>

namespace tessark {

// The clock that bounded waits are measured on. An interface so tests can see when it is read.
class MonotonicClock {
public:
  virtual ~MonotonicClock() = default;
  virtual std::chrono::steady_clock::time_point now() const = 0;
};

const MonotonicClock& systemMonotonicClock();

}  // namespace tessark
