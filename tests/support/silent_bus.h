#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace tessark::test {

// A session bus that accepts connections and never says a word, as a wedged bus daemon does:
// GIO's launches then wait on it. hangUp() (or the destructor) closes every connection and stops
// listening, after which GIO gives up on the bus and goes on, and later launches do without it.
class SilentSessionBus {
public:
  SilentSessionBus();
  ~SilentSessionBus();
  SilentSessionBus(const SilentSessionBus&) = delete;
  SilentSessionBus& operator=(const SilentSessionBus&) = delete;

  // For DBUS_SESSION_BUS_ADDRESS.
  std::string address() const { return "unix:path=" + socketPath_; }
  int connectionsSoFar() const { return accepted_.load(); }
  void hangUp();

private:
  void serve();

  TempDir directory_;
  std::string socketPath_;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::vector<int> connections_;
  std::thread thread_;
};

}  // namespace tessark::test
