#include "handoff/url_opener.h"

#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <variant>
#include <vector>

#include "common/file_paths.h"
#include "platform/executable_path.h"
#include "handoff/opener_threads_linux.h"
#include "handoff/url_launch_protocol_linux.h"
#include "posix/file_descriptor.h"

extern char** environ;

namespace tessark {

namespace {

using namespace launch;

// The threads here (one carries an open: it sends the request, waits and reports; one reaps
// launchers left behind) do little: a small stack of their own keeps them startable under any
// stack limit the program was given.
constexpr std::size_t kCarrierStackBytes = 256 * 1024;

// Starts `run(argument)` on a detached thread with that small stack; false when none could start.
bool startSmallDetachedThread(void* (*run)(void*), void* argument) {
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return false;
  ::pthread_attr_setstacksize(&attributes, kCarrierStackBytes);
  ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const bool started = ::pthread_create(&thread, &attributes, run, argument) == 0;
  ::pthread_attr_destroy(&attributes);
  return started;
}

std::string systemError(const std::string& what, int error) { return what + ": " + std::strerror(error); }

struct LauncherProcess {
  pid_t pid = -1;
  UniqueFd channel;  // our end of its socket
};

struct LauncherStart {
  std::optional<LauncherProcess> process;
  std::string failure;  // why there is none
};

// The helper's path; next to the running program only in the sense that both come from one
// installation (or one build tree).
std::optional<std::string> launcherPath() {
  const std::optional<std::string> directory = currentExecutableDirectory();
  if (!directory) return std::nullopt;
  return joinPath(*directory, kLauncherFromProgramDirectory);
}

// The launcher runs with our rights and hands on every capture URL, so it is checked as the log
// file is: a regular file (never through a link at its own name) owned by root or by us, that
// neither group nor others can write. The check is made on the descriptor the launcher is then
// started from, so the file checked is the file run.
std::variant<UniqueFd, std::string> openCheckedLauncher(const std::string& path) {
  // With O_PATH, O_NOFOLLOW opens a link at the name itself rather than failing with ELOOP.
  UniqueFd program(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!program.valid()) return systemError("couldn't start " + path, errno);
  struct stat info {};
  if (::fstat(program.get(), &info) != 0) return systemError("couldn't examine " + path, errno);
  if (S_ISLNK(info.st_mode)) return "refused to start " + path + ": it is a symbolic link";
  if (!S_ISREG(info.st_mode)) return "refused to start " + path + ": it is not a regular file";
  if (info.st_uid != 0 && info.st_uid != ::geteuid()) {
    return "refused to start " + path + ": it belongs to user " + std::to_string(info.st_uid) +
           ", neither root nor us (" + std::to_string(::geteuid()) + ")";
  }
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return "refused to start " + path + ": it is writable by group or others";
  }
  return program;
}

// A copy of `fd` numbered above the descriptors the launcher is given, so that placing one of
// them cannot overwrite the other before it has been placed.
UniqueFd aboveLauncherDescriptors(int fd) { return UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, kLauncherProgramFd + 1)); }

// Spawned in a session and process group of its own, so the browser ending the host (or its
// process group) does not end the launch; with its standard streams on /dev/null, nothing but
// its socket and its own program among our descriptors, the default action for every signal (we
// ignore SIGPIPE and SIGXFSZ, which the application must not inherit) and no signal blocked.
LauncherStart startLauncher() {
  const std::optional<std::string> path = launcherPath();
  if (!path)
    return {std::nullopt, "couldn't find the running program's folder, where tessark-url-launcher is looked for"};
  std::variant<UniqueFd, std::string> checked = openCheckedLauncher(*path);
  if (auto* refusal = std::get_if<std::string>(&checked)) return {std::nullopt, std::move(*refusal)};
  const UniqueFd program = aboveLauncherDescriptors(std::get<UniqueFd>(checked).get());
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    return {std::nullopt, systemError("couldn't make a channel to tessark-url-launcher", errno)};
  }
  UniqueFd ours(ends[0]);
  const UniqueFd theirs = aboveLauncherDescriptors(ends[1]);
  ::close(ends[1]);
  if (!program.valid() || !theirs.valid()) {
    return {std::nullopt, systemError("couldn't make a channel to tessark-url-launcher", errno)};
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attributes);
  ::posix_spawn_file_actions_adddup2(&actions, theirs.get(), kLauncherChannelFd);
  ::posix_spawn_file_actions_adddup2(&actions, program.get(), kLauncherProgramFd);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  ::posix_spawn_file_actions_addclosefrom_np(&actions, kLauncherProgramFd + 1);
  sigset_t allSignals;
  sigset_t noSignals;
  ::sigfillset(&allSignals);
  ::sigemptyset(&noSignals);
  ::posix_spawnattr_setsigdefault(&attributes, &allSignals);
  ::posix_spawnattr_setsigmask(&attributes, &noSignals);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // Run from the descriptor that was checked, as the launcher's own /proc/self/fd shows it.
  const std::string checkedProgram = "/proc/self/fd/" + std::to_string(kLauncherProgramFd);
  std::string name = *path;
  char* const arguments[] = {name.data(), nullptr};
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, checkedProgram.c_str(), &actions, &attributes, arguments, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  if (error != 0) return {std::nullopt, systemError("couldn't start " + name, error)};
  return {LauncherProcess{pid, std::move(ours)}, {}};
}

// Launchers still running when their requester stopped waiting for them, reaped as they end, so
// a long-lived program (the extension's port) collects no zombies, not even until its next
// capture. One thread watches them all, only while there are any, so stuck launches cost at most
// that one thread and no descriptors. (Detaching them with a second fork would do without it, but
// costs every capture a process start; SIGCHLD belongs to the program, not to us.)
class UnreapedLaunchers {
public:
  void add(pid_t pid) {
    std::lock_guard lock(mutex_);
    pids_.push_back(pid);
    if (!watching_) watching_ = startWatching();  // without a thread, the next capture reaps them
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

  bool startWatching() { return startSmallDetachedThread(watch, this); }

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

// A launcher that has reported (or closed its socket) is exiting, so waiting for it is brief.
void reap(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
}

// writeAll() as a socket send: with MSG_NOSIGNAL a launcher that went away fails the send even in
// a program that has not ignored SIGPIPE, instead of ending that program.
bool sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Everything the report of one open needs, owned by whichever thread carries it.
struct OpenJob {
  LauncherProcess launcher;
  std::string header;
  std::string url;
  std::string stagedFile;
  OpenCompletion completion;
};

bool sendRequest(const OpenJob& job) {
  const int channel = job.launcher.channel.get();
  return sendAll(channel, job.header) && sendAll(channel, job.url) && sendAll(channel, job.stagedFile);
}

// The launcher's report, read to its end; absent when it closed without one.
std::optional<std::string> readReport(int channel) {
  std::string report;
  char buffer[256];
  for (;;) {
    const ssize_t got = ::recv(channel, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (report.size() < kMaxReportBytes) report.append(buffer, static_cast<std::size_t>(got));
  }
  if (report.empty()) return std::nullopt;
  return report.substr(0, kMaxReportBytes);
}

OpenOutcome exchange(const OpenJob& job) {
  if (!sendRequest(job)) return {systemError("tessark-url-launcher didn't take the URL", errno)};
  const std::optional<std::string> report = readReport(job.launcher.channel.get());
  if (!report) return {"tessark-url-launcher ended without a report"};
  return decodeReport(*report);
}

// Once the caller stops waiting, our end of the socket stops reading: that ends the carrier's wait
// for the report, and the carrier with it, while the launcher goes on alone. Only reading, so
// that a carrier that gets to run only after the caller gave up still hands the URL over.
void stopReadingWhenAbandoned(OpenJob& job) {
  const int channel = job.launcher.channel.get();
  job.completion.whenAbandoned([channel] { ::shutdown(channel, SHUT_RD); });
}

// Tells the launcher that the caller has its report in hand, before the caller can act on it, so
// that a failure is logged by the launcher only when the caller won't reply with it. Its socket
// has room for the byte: the launcher has written its report and waits.
void confirmTaken(int channel) {
  const char taken = kReportTaken;
  static_cast<void>(::send(channel, &taken, 1, MSG_NOSIGNAL | MSG_DONTWAIT));
}

// Runs on the carrier thread, which owns the job.
void* carryOpen(void* raw) {
  ::pthread_setname_np(::pthread_self(), kOpenCarrierThreadName);
  const std::unique_ptr<OpenJob> job(static_cast<OpenJob*>(raw));
  const int channel = job->launcher.channel.get();
  const bool taken = job->completion.report(exchange(*job), [channel] { confirmTaken(channel); });
  // The report took the abandonment hook away, so nothing touches the job once we let it go.
  if (taken) {
    reap(job->launcher.pid);
    return nullptr;
  }
  // The caller's wait had ended: closing our end, unconfirmed, has the launcher log a failure
  // for the host and remove the page staged for it at once, and it ends in its own time. It is handed to the watcher first, so the
  // watcher is running before this thread lets go of anything: what the open held only shrinks.
  unreapedLaunchers().add(job->launcher.pid);
  static_cast<void>(job->launcher.channel.close());
  return nullptr;
}

bool startCarrierThread(std::unique_ptr<OpenJob>& job) {
  const bool started = startSmallDetachedThread(carryOpen, job.get());
  if (started) static_cast<void>(job.release());
  return started;
}

class LauncherUrlOpener final : public UrlOpener {
public:
  // The launcher's start-up and its loading of GIO then overlap the caller's own work.
  void prepare() override {
    unreapedLaunchers().reapFinished();
    std::lock_guard lock(mutex_);
    if (prepared_) return;
    LauncherStart start = startLauncher();
    prepared_ = std::move(start.process);  // a failure shows again, and is reported, at open()
  }

  void open(const std::string& url, const OpenConfiguration& configuration, OpenCompletion completion) override {
    unreapedLaunchers().reapFinished();
    LauncherStart start = takePrepared();
    if (!start.process) start = startLauncher();
    if (!start.process) {
      completion({std::move(start.failure)});
      return;
    }
    // A path too long to be one is not passed on: the launcher would refuse the whole request.
    const std::string stagedFile =
        configuration.stagedFile.size() <= kMaxStagedFileBytes ? configuration.stagedFile : "";
    std::unique_ptr<OpenJob> job(
        new OpenJob{std::move(*start.process),
                    encodeRequestHeader(url.size(), configuration.activates, configuration.lateFailuresToHostLog,
                                        stagedFile.size()),
                    url, stagedFile, completion});
    stopReadingWhenAbandoned(*job);
    if (startCarrierThread(job)) return;
    // Without a thread the URL still goes to the launcher, which carries the launch; only its
    // report is not waited for.
    const bool sent = sendRequest(*job);
    const int error = errno;
    unreapedLaunchers().add(job->launcher.pid);
    completion(sent ? OpenOutcome{} : OpenOutcome{systemError("tessark-url-launcher didn't take the URL", error)});
  }

private:
  LauncherStart takePrepared() {
    std::lock_guard lock(mutex_);
    LauncherStart start;
    start.process = std::exchange(prepared_, std::nullopt);
    return start;
  }

  std::mutex mutex_;
  std::optional<LauncherProcess> prepared_;
};

}  // namespace

UrlOpener& systemUrlOpener() {
  // Never destroyed, so it stays usable for as long as any thread of the process runs.
  static LauncherUrlOpener* const opener = new LauncherUrlOpener;
  return *opener;
}

}  // namespace tessark
