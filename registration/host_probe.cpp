#include "registration/host_probe.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <initializer_list>
#include <poll.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/json_reader.h"
#include "common/native_messaging_frame.h"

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
  bool identity = false;  // it failed while taking on the user's identity
};

// What the child tells through its report pipe when it cannot exec.
struct ChildFailure {
  int identity = 0;  // nonzero: it failed while taking on the user's identity
  int error = 0;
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
// exec worked, and as what failed otherwise.
ChildFailure execError(int reportFd) {
  ChildFailure failure;
  ssize_t got;
  do {
    got = ::read(reportFd, &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(sizeof failure) ? failure : ChildFailure{};
}

// setgroups() counts in size_t on Linux and in int on macOS.
template <typename Count>
int setGroups(int (*set)(Count, const gid_t*), const std::vector<gid_t>& groups) {
  return set(static_cast<Count>(groups.size()), groups.data());
}

// In the child, after fork: groups first, then gid, then uid, since each step needs root's
// rights that the next one gives up. A uid that could take root back would not be the user's.
bool becomeUser(const ProbeUser& user) {
  if (setGroups(::setgroups, user.groups) != 0 || ::setgid(user.gid) != 0 ||
      ::setuid(user.uid) != 0) {
    return false;
  }
  if (::getuid() != user.uid || ::geteuid() != user.uid || ::getgid() != user.gid || ::getegid() != user.gid) {
    errno = EPERM;
    return false;
  }
  if (user.uid != 0 && ::setuid(0) == 0) {
    errno = EPERM;
    return false;
  }
  return true;
}

// Everything the child needs is prepared before fork: after it, only exec-safe calls.
Started startChild(const std::string& program, const std::vector<std::string>& arguments,
                   const std::optional<ProbeUser>& as) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> argvPointers;
  for (std::string& argument : argv) argvPointers.push_back(argument.data());
  argvPointers.push_back(nullptr);
  const std::string directory = directoryOf(program);
  std::vector<std::string> environment = as ? as->environment : std::vector<std::string>();
  std::vector<char*> environmentPointers;
  for (std::string& variable : environment) environmentPointers.push_back(variable.data());
  environmentPointers.push_back(nullptr);

  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  int report[2] = {-1, -1};
  if (!makePipe(input) || !makePipe(output) || !makePipe(report)) {
    const int error = errno;
    closeAll({input[0], input[1], output[0], output[1], report[0], report[1]});
    return {std::nullopt, error, false};
  }
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A group of its own, so that whatever the host starts can be ended with it.
    ::setpgid(0, 0);
    ::dup2(input[0], STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    if (devNull >= 0) ::dup2(devNull, STDERR_FILENO);
    ChildFailure failure;
    if (as && !becomeUser(*as)) {
      failure = {1, errno};
    } else {
      if (::chdir(directory.c_str()) == 0) {
        if (as) ::execve(program.c_str(), argvPointers.data(), environmentPointers.data());
        else ::execv(program.c_str(), argvPointers.data());
      }
      failure = {0, errno};
    }
    (void)!::write(report[1], &failure, sizeof failure);
    ::_exit(127);
  }
  const int forkError = errno;
  // Set from both sides, so the group exists before either goes on; after the exec the child's
  // own call has done it and this one may fail harmlessly.
  if (pid > 0) ::setpgid(pid, pid);
  closeAll({input[0], output[1], report[1], devNull});
  const ChildFailure failure = pid < 0 ? ChildFailure{0, forkError} : execError(report[0]);
  ::close(report[0]);
  if (failure.error != 0) {
    if (pid > 0) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    closeAll({input[1], output[0]});
    return {std::nullopt, failure.error, failure.identity != 0};
  }
  return {Child{pid, input[1], output[0]}, 0, false};
}

enum class ReadStatus { Complete, Ended, TimedOut };

// Reads exactly `count` bytes unless the stream ends or the deadline passes.
ReadStatus readExactly(int fd, char* into, std::size_t count, Clock::time_point deadline) {
  std::size_t got = 0;
  while (got < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return ReadStatus::TimedOut;
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) return ReadStatus::TimedOut;
    const ssize_t n = ::read(fd, into + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return ReadStatus::Ended;
    got += static_cast<std::size_t>(n);
  }
  return ReadStatus::Complete;
}

ProbeResult readReply(int fd, Clock::time_point deadline) {
  ProbeResult result;
  char header[4];
  ReadStatus status = readExactly(fd, header, sizeof header, deadline);
  if (status != ReadStatus::Complete) {
    result.status = status == ReadStatus::TimedOut ? ProbeStatus::TimedOut : ProbeStatus::NoReply;
    return result;
  }
  std::memcpy(&result.replyBytes, header, sizeof header);
  if (result.replyBytes > kMaxBrowserReplyBytes) {
    result.status = ProbeStatus::ReplyTooLarge;
    return result;
  }
  std::string body(result.replyBytes, '\0');
  status = readExactly(fd, body.data(), body.size(), deadline);
  if (status != ReadStatus::Complete) {
    result.status = status == ReadStatus::TimedOut ? ProbeStatus::TimedOut : ProbeStatus::NoReply;
    return result;
  }
  result.status = ProbeStatus::Answered;
  result.reply = parseJson(body, TopLevel::AnyValue);
  return result;
}

// Gives a host that answered a moment to exit on its own, as a one-shot host does once its
// input is closed, then ends its whole process group: anything the host started and left behind
// must not outlive the probe, least of all when the doctor runs as root. The host is only reaped
// after the group is killed, so its id, which is the group's, cannot be reused in between.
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

// A user's groups, read before fork since the lookup is not safe between fork and exec. The
// lister is taken as a parameter because its group type differs: gid_t on Linux, int on macOS.
template <typename Group>
std::optional<std::vector<gid_t>> groupsOf(int (*lister)(const char*, Group, Group*, int*), const std::string& name,
                                           gid_t gid) {
  std::vector<Group> listed;
  for (int count = 16; count <= 65536;) {
    listed.resize(static_cast<std::size_t>(count));
    const int room = count;
    if (lister(name.c_str(), static_cast<Group>(gid), listed.data(), &count) >= 0) {
      listed.resize(static_cast<std::size_t>(std::min(count, room)));
      return std::vector<gid_t>(listed.begin(), listed.end());
    }
    if (count <= room) count = room * 2;  // some systems don't say how many are needed
  }
  return std::nullopt;
}

}  // namespace

ProbeUserLookup probeUserOf(uid_t uid) {
  if (uid == 0) return {std::nullopt, "that is root"};
  const passwd* entry = ::getpwuid(uid);
  if (entry == nullptr || entry->pw_name == nullptr) {
    return {std::nullopt, "uid " + std::to_string(uid) + " has no account on this system"};
  }
  ProbeUser user{entry->pw_name, entry->pw_uid, entry->pw_gid, {}, {}};
  const std::string home = entry->pw_dir != nullptr ? entry->pw_dir : "/";
  std::optional<std::vector<gid_t>> groups = groupsOf(::getgrouplist, user.name, user.gid);
  if (!groups) return {std::nullopt, "the groups of " + user.name + " cannot be listed"};
  user.groups = std::move(*groups);
  user.environment = {"HOME=" + home, "USER=" + user.name, "LOGNAME=" + user.name, "PATH=/usr/bin:/bin"};
  return {std::move(user), {}};
}

ProbeResult probeHost(const std::string& program, const std::vector<std::string>& arguments,
                      std::string_view request, std::chrono::milliseconds timeout,
                      const std::optional<ProbeUser>& as) {
  // A host that exits without reading makes our write fail with EPIPE instead of killing us.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ::sigaction(SIGPIPE, &ignore, &previous);

  const auto deadline = Clock::now() + timeout;
  const Started started = startChild(program, arguments, as);
  const std::optional<Child>& child = started.child;
  ProbeResult result;
  if (!child) {
    result.detail = std::strerror(started.error);
    if (started.identity) result.detail = "cannot run it as " + as->name + ": " + result.detail;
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
