/*
 * Listens on a Unix socket in a temporary directory and holds accepted connections open without
 * reading or writing. The constructor starts the serving thread once the socket listens, so
 * clients can connect as soon as it returns.
 */
#include "tests/support/silent_bus.h"

#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace tessark::test {

SilentSessionBus::SilentSessionBus() : socketPath_(directory_.file("bus")) {
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath_.c_str(), sizeof address.sun_path - 1);
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 64) != 0) {
    throw std::runtime_error("can't listen on " + socketPath_);
  }
  thread_ = std::thread([this] { serve(); });
}

SilentSessionBus::~SilentSessionBus() { hangUp(); }

void SilentSessionBus::serve() {
  while (!stop_) {
    pollfd listening{listener_, POLLIN, 0};
    // Waits at most 50 ms at a time, so that a set `stop_` is noticed without a new connection.
    if (::poll(&listening, 1, 50) <= 0) continue;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    // Only the serving thread touches this list, so it needs no lock.
    connections_.push_back(connection);
    ++accepted_;
  }
  for (const int connection : connections_) ::close(connection);
  connections_.clear();
  ::close(listener_);
}

void SilentSessionBus::hangUp() {
  stop_ = true;
  // A second call finds nothing to join, so the destructor may follow an explicit hangUp().
  if (thread_.joinable()) thread_.join();
}

}  // namespace tessark::test
