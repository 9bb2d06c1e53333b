#include "handoff/launcher_reaping_linux.h"

#include <cerrno>
#include <chrono>
#include <mutex>
#include <pthread.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "handoff/opener_threads_linux.h"

namespace tessark::launch {

namespace {

constexpr std::size_t kSmallThreadStackBytes = 256 * 1024;

// Launchers still running when their requester stopped waiting for them, reaped as they end, not
// even left until the next capture. One thread watches them all, only while there are any, so
// stuck launches cost at most that one thread and no descriptors. (Detaching them with a second
// fork would do without it, but costs every capture a process start; SIGCHLD belongs to the
// program, not to us.)
class UnreapedLaunchers {
public:
  void add(pid_t pid) {
    std::lock_guard lock(mutex_);
    pids_.push_back(pid);
    if (!watching_) watching_ = startSmallDetachedThread(watch, this);  // without one, the next capture reaps them
  }

  void reapFinished() {
    std::lock_guard lock(mutex_);
    reapFinishedLocked();
  }

private:
  // How soon an ended launcher is reaped; the watch wakes only while launchers are stuck.
  static constexpr std::chrono::milliseconds kWatchInterval{50};

  void reapFinishedLocked() {
    std::erase_if(pids_, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
  }

  static void* watch(void* raw) {
    ::pthread_setname_np(::pthread_self(), kLauncherReaperThreadName);
    auto* self = static_cast<UnreapedLaunchers*>(raw);
    for (;;) {
      std::this_thread::sleep_for(kWatchInterval);
      std::lock_guard lock(self->mutex_);
      self->reapFinishedLocked();
      if (self->pids_.empty()) {
        self->watching_ = false;
        return nullptr;
      }
    }
  }

  std::mutex mutex_;
  std::vector<pid_t> pids_;
  bool watching_ = false;
};

UnreapedLaunchers& unreapedLaunchers() {
  static UnreapedLaunchers* const launchers = new UnreapedLaunchers;  // never destroyed, like the opener
  return *launchers;
}

}  // namespace

bool startSmallDetachedThread(void* (*run)(void*), void* argument) {
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return false;
  ::pthread_attr_setstacksize(&attributes, kSmallThreadStackBytes);
  ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const bool started = ::pthread_create(&thread, &attributes, run, argument) == 0;
  ::pthread_attr_destroy(&attributes);
  return started;
}

void reap(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
}

void reapWhenEnded(pid_t pid) { unreapedLaunchers().add(pid); }

void reapEndedLaunchers() { unreapedLaunchers().reapFinished(); }

}  // namespace tessark::launch
