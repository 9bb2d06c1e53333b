#include "handoff/launcher_spawn_linux.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

#include "handoff/launcher_file_linux.h"
#include "handoff/url_launch_protocol_linux.h"

extern char** environ;

namespace tessark::launch {

namespace {

// A copy of `fd` numbered above the descriptors the launcher is given, so that placing one of
// them cannot overwrite the other before it has been placed.
UniqueFd aboveLauncherDescriptors(int fd) { return UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, kLauncherProgramFd + 1)); }

Error noChannel() { return systemError("couldn't make a channel to tessark-url-launcher"); }

// Spawns `path` from the checked descriptor `program`, giving it `channel`; the child's id or the
// spawn's error number.
Result<pid_t> spawnFrom(const std::string& path, const UniqueFd& program, const UniqueFd& channel) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attributes);
  ::posix_spawn_file_actions_adddup2(&actions, channel.get(), kLauncherChannelFd);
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
  std::string name = path;
  char* const arguments[] = {name.data(), nullptr};
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, checkedProgram.c_str(), &actions, &attributes, arguments, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  if (error != 0) return systemError("couldn't start " + path, error);
  return pid;
}

}  // namespace

Result<LauncherProcess> startLauncher() {
  Result<std::string> path = launcherPath();
  if (!path) return std::move(path).takeError();
  Result<UniqueFd> checked = openCheckedLauncher(*path);
  if (!checked) return std::move(checked).takeError();
  const UniqueFd program = aboveLauncherDescriptors(checked->get());
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return noChannel();
  UniqueFd ours(ends[0]);
  const UniqueFd theirs = aboveLauncherDescriptors(ends[1]);
  ::close(ends[1]);
  if (!program.valid() || !theirs.valid()) return noChannel();
  Result<pid_t> pid = spawnFrom(*path, program, theirs);
  if (!pid) return std::move(pid).takeError();
  return LauncherProcess{*pid, std::move(ours)};
}

}  // namespace tessark::launch
