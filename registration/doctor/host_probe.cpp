#include "registration/doctor/host_probe.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/json_reader.h"
#include "common/native_messaging_frame.h"
#include "posix/descriptors.h"

namespace tessark::registration {

namespace {

using Clock = std::chrono::steady_clock;

struct Child {
  pid_t pid = -1;
  int input = -1;   // the child's standard input, our end
  int output = -1;  // the child's standard output, our end
};

struct Started {
  std::optional<Child> child;
  int error = 0;  // why it could not start
};

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void closeAll(std::initializer_list<int> fds) {
  for (int fd : fds) {
    if (fd >= 0) ::close(fd);
  }
}

// A pipe whose ends are closed on exec, so the probed host inherits only what it is given.
// pipe2(O_CLOEXEC) would do this in one step but does not exist on macOS; this command starts
// no threads, so nothing can fork between the two calls.
bool makePipe(int fds[2]) {
  if (::pipe(fds) != 0) return false;
  if (::fcntl(fds[0], F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(fds[1], F_SETFD, FD_CLOEXEC) == 0) return true;
  const int error = errno;
  closeAll({fds[0], fds[1]});
  fds[0] = fds[1] = -1;
  errno = error;
  return false;
}

// The child reports a failed exec through a close-on-exec pipe: it reads as end of file when the
// exec worked, and as the errno of what failed otherwise.
int execError(int reportFd) {
  int error = 0;
  ssize_t got;
  do {
    got = ::read(reportFd, &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

// The variables the probed program gets, and no others: whatever the caller's environment holds
// (a module to preload, a display to draw on, an agent's socket) stays with the caller.
std::vector<std::string> probeEnvironment() {
  const passwd* entry = ::getpwuid(::geteuid());
  const std::string name = entry != nullptr && entry->pw_name != nullptr ? entry->pw_name : "";
  const std::string home = entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "/";
  return {"HOME=" + home, "USER=" + name, "LOGNAME=" + name, "PATH=/usr/bin:/bin"};
}

// Descriptors the child needs, moved above the standard ones first: a caller started with one of
// 0, 1 or 2 closed would otherwise have its pipes there, and one dup2 could undo another.
constexpr int kAboveStandardStreams = 10;
constexpr int kReportDescriptor = 3;

// In the child, after fork and before exec: only calls that are safe there. False, with errno
// set, when the program must not be started because its streams could not be put in place.
bool detachFromCaller(int input, int output, int errors, int report) {
  // A session of its own: no controlling terminal to read, type into (TIOCSTI) or hold open, and a
  // process group that is the session, so killing one kills what it started.
  if (::setsid() < 0) return false;
  input = ::fcntl(input, F_DUPFD_CLOEXEC, kAboveStandardStreams);
  output = ::fcntl(output, F_DUPFD_CLOEXEC, kAboveStandardStreams);
  errors = ::fcntl(errors, F_DUPFD_CLOEXEC, kAboveStandardStreams);
  report = ::fcntl(report, F_DUPFD_CLOEXEC, kAboveStandardStreams);
  if (input < 0 || output < 0 || errors < 0 || report < 0) return false;
  if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 || ::dup2(errors, STDERR_FILENO) < 0 ||
      ::dup2(report, kReportDescriptor) < 0 || ::fcntl(kReportDescriptor, F_SETFD, FD_CLOEXEC) < 0) {
    return false;
  }
  closeDescriptorsFrom(kReportDescriptor + 1);
  // Dispositions set to ignore and the blocked mask survive exec; handlers do not, but reset all.
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  ::sigemptyset(&defaults.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &defaults, nullptr);
  sigset_t none;
  ::sigemptyset(&none);
  return ::sigprocmask(SIG_SETMASK, &none, nullptr) == 0;
}

// Everything the child needs is prepared before fork: after it, only exec-safe calls.
Started startChild(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> argvPointers;
  for (std::string& argument : argv) argvPointers.push_back(argument.data());
  argvPointers.push_back(nullptr);
  const std::string directory = directoryOf(program);
  std::vector<std::string> environment = probeEnvironment();
  std::vector<char*> environmentPointers;
  for (std::string& variable : environment) environmentPointers.push_back(variable.data());
  environmentPointers.push_back(nullptr);

  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  int report[2] = {-1, -1};
  if (!makePipe(input) || !makePipe(output) || !makePipe(report)) {
    const int error = errno;
    closeAll({input[0], input[1], output[0], output[1], report[0], report[1]});
    return {std::nullopt, error};
  }
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (devNull < 0) {
    const int error = errno;
    closeAll({input[0], input[1], output[0], output[1], report[0], report[1]});
    return {std::nullopt, error};
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    int reportTo = report[1];
    if (detachFromCaller(input[0], output[1], devNull, report[1])) {
      reportTo = kReportDescriptor;
      if (::chdir(directory.c_str()) == 0) ::execve(program.c_str(), argvPointers.data(), environmentPointers.data());
    }
    const int error = errno;
    (void)!::write(reportTo, &error, sizeof error);
    ::_exit(127);
  }
  const int forkError = errno;
  closeAll({input[0], output[1], report[1], devNull});
  // The report comes after setsid(), so from here on the child's session can be killed whole.
  const int error = pid < 0 ? forkError : execError(report[0]);
  ::close(report[0]);
  if (error != 0) {
    if (pid > 0) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    closeAll({input[1], output[0]});
    return {std::nullopt, error};
  }
  return {Child{pid, input[1], output[0]}, 0};
}

ProbeResult readReply(int fd, Clock::time_point deadline) {
  ProbeResult result;
  TimedFrame frame = readFrameBefore(fd, deadline, kMaxReplyBytes);
  result.replyBytes = frame.declaredBytes;
  switch (frame.status) {
    case TimedFrameStatus::Complete:
      result.status = ProbeStatus::Answered;
      result.reply = parseJson(frame.body, TopLevel::AnyValue);
      break;
    case TimedFrameStatus::Ended: result.status = ProbeStatus::NoReply; break;
    case TimedFrameStatus::TimedOut: result.status = ProbeStatus::TimedOut; break;
    case TimedFrameStatus::TooLarge: result.status = ProbeStatus::ReplyTooLarge; break;
  }
  return result;
}

// Gives a host that answered a moment to exit on its own, as a one-shot host does once its
// input is closed, then ends its whole session's process group: anything the host started and
// left behind must not outlive the probe. The host is only reaped after the group is killed, so
// its id, which is the group's, cannot be reused in between.
void finish(pid_t pid) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(500);
  for (;;) {
    siginfo_t info{};
    const int waited = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if (waited < 0 && errno == EINTR) continue;
    if (waited < 0 || info.si_pid == pid || Clock::now() >= deadline) break;
    ::usleep(10000);
  }
  ::kill(-pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

ProbeResult probeHost(const std::string& program, const std::vector<std::string>& arguments,
                      std::string_view request, std::chrono::milliseconds timeout) {
  // A host that exits without reading makes our write fail with EPIPE instead of killing us.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ::sigaction(SIGPIPE, &ignore, &previous);

  const auto deadline = Clock::now() + timeout;
  const Started started = startChild(program, arguments);
  const std::optional<Child>& child = started.child;
  ProbeResult result;
  if (!child) {
    result.detail = std::strerror(started.error);
  } else {
    // A request this small fits in the pipe, so the write can't block on a host that never reads.
    // A host that stops reading early is judged by its reply, not by this write.
    (void)writeFrame(child->input, request);
    ::close(child->input);
    result = readReply(child->output, deadline);
    ::close(child->output);
    finish(child->pid);
  }
  ::sigaction(SIGPIPE, &previous, nullptr);
  return result;
}

}  // namespace tessark::registration
