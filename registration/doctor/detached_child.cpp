#include "registration/doctor/detached_child.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <sys/wait.h>
#include <unistd.h>

#include "common/file_paths.h"
#include "posix/accounts.h"
#include "posix/descriptors.h"
#include "posix/file_descriptor.h"
#include "registration/file_walk/confined_walk.h"

namespace tessark::registration {

namespace {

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
  const ssize_t got = readUpTo(reportFd, reinterpret_cast<char*>(&error), sizeof error);
  return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

// The variables the probed program gets, and no others: whatever the caller's environment holds
// (a module to preload, a display to draw on, an agent's socket) stays with the caller.
std::vector<std::string> childEnvironment(const ChildPlaces& places) {
  const std::optional<Account> account = accountOf(::geteuid());
  const std::string name = account ? account->name : "";
  std::vector<std::string> environment{"HOME=" + (places.home.empty() ? "/" : places.home), "USER=" + name,
                                       "LOGNAME=" + name, "PATH=/usr/bin:/bin"};
  if (!places.stateHome.empty()) environment.push_back("XDG_STATE_HOME=" + places.stateHome);
  return environment;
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

}  // namespace

// Everything the child needs is prepared before fork: after it, only exec-safe calls.
Result<DetachedChild> startDetached(const std::string& program, const std::vector<std::string>& arguments,
                                    const ChildPlaces& places) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> argvPointers;
  for (std::string& argument : argv) argvPointers.push_back(argument.data());
  argvPointers.push_back(nullptr);
  const std::string directory = splitPath(program).folder;
  std::vector<std::string> environment = childEnvironment(places);
  std::vector<char*> environmentPointers;
  for (std::string& variable : environment) environmentPointers.push_back(variable.data());
  environmentPointers.push_back(nullptr);

  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  int report[2] = {-1, -1};
  if (!makePipe(input) || !makePipe(output) || !makePipe(report)) {
    const int error = errno;
    closeAll({input[0], input[1], output[0], output[1], report[0], report[1]});
    return Error{std::strerror(error)};
  }
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (devNull < 0) {
    const int error = errno;
    closeAll({input[0], input[1], output[0], output[1], report[0], report[1]});
    return Error{std::strerror(error)};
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
    return Error{std::strerror(error)};
  }
  return DetachedChild{pid, input[1], output[0]};
}

}  // namespace tessark::registration
