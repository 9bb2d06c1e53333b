/*
 * Runs a program with its standard streams on pipes and serves them all from one poll loop, so
 * that a full pipe on one stream doesn't keep the others from moving. The argument and environment
 * arrays are built before the fork; the child then sets up its descriptors and limits and calls
 * execve, while the parent feeds stdin and collects output. The loop ends when both outputs are
 * closed or the deadline passes, and only then is the child reaped and its status read.
 */
#include "tests/support/process.h"

#include "tests/support/pipe.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tessark::test {

namespace {

// Starts from this process's environment and lets the options win. Splitting at the first '='
// keeps later ones in the value: "A=b=c" is A with "b=c".
std::vector<std::string> buildEnvironment(const ProcessOptions& options) {
  std::map<std::string, std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text(*entry);
    const auto equals = text.find('=');
    if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : options.environment) {
    if (value) merged[name] = *value;
    else merged.erase(name);
  }
  std::vector<std::string> result;
  for (const auto& [name, value] : merged) result.push_back(name + "=" + value);
  return result;
}

void makePipe(int fds[2]) {
  if (!makeCloseOnExecPipe(fds)) throw std::runtime_error("pipe failed");
}

}  // namespace

ProcessResult runProcess(const std::string& program, const ProcessOptions& options) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
  // These pointers reach into the strings of `argv`, which must not change or go away before
  // execve.
  std::vector<char*> argvPointers;
  for (auto& argument : argv) argvPointers.push_back(argument.data());
  argvPointers.push_back(nullptr);
  std::vector<std::string> environment = buildEnvironment(options);
  std::vector<char*> environmentPointers;
  for (auto& entry : environment) environmentPointers.push_back(entry.data());
  environmentPointers.push_back(nullptr);

  // Each side closes the ends it doesn't use. If the parent kept the write end of an output pipe,
  // reading it would never reach end of file.
  int in[2], out[2], err[2];
  makePipe(in);
  makePipe(out);
  makePipe(err);
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // O_NONBLOCK belongs to the open pipe end, not to the descriptor number, so it carries over to
    // 0 and 1 through dup2.
    if (options.nonBlockingPipes) {
      ::fcntl(in[0], F_SETFL, O_NONBLOCK);
      ::fcntl(out[1], F_SETFL, O_NONBLOCK);
    }
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // Must follow the dup2 calls, which would open these numbers again.
    for (int fd : options.closedDescriptors) ::close(fd);
    // A failed chdir shows up as exit status 126, a failed execve as 127. _exit skips the exit
    // handlers and stdio buffers copied from the parent.
    if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0) ::_exit(126);
    if (options.fileSizeLimit) {
      const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.addressSpaceLimit) {
      const rlimit limit{*options.addressSpaceLimit, *options.addressSpaceLimit};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    ::execve(program.c_str(), argvPointers.data(), environmentPointers.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (options.nonBlockingPipes) ::fcntl(out[0], F_SETFL, O_NONBLOCK);
  if (options.started) options.started(pid);
  ::signal(SIGPIPE, SIG_IGN);

  ProcessResult result;
  std::size_t written = 0;
  int stdinFd = in[1];
  if (options.input.empty()) {
    ::close(stdinFd);
    stdinFd = -1;
  } else {
    ::fcntl(stdinFd, F_SETFL, O_NONBLOCK);
  }
  int stdoutFd = out[0];
  if (options.closeOutputAtOnce) {
    ::close(stdoutFd);
    stdoutFd = -1;
  }
  int stderrFd = err[0];
  const auto deadline = started + options.timeout;
  const auto readOutputFrom = started + options.outputReadDelay;
  auto writeInputFrom = started;
  // stdin isn't part of the condition, so a program that never reads its input doesn't hold up the
  // end.
  while (stdoutFd >= 0 || stderrFd >= 0) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd fds[3];
    nfds_t count = 0;
    // A stream that is pausing is left out of the poll, since its readiness would end the wait at
    // once. The wake-up time is moved forward instead: with 300 ms of read delay left, the wait is
    // at most 300 ms, not a second.
    if (stdinFd >= 0 && now >= writeInputFrom) fds[count++] = {stdinFd, POLLOUT, 0};
    if (stdoutFd >= 0 && now >= readOutputFrom) fds[count++] = {stdoutFd, POLLIN, 0};
    if (stderrFd >= 0) fds[count++] = {stderrFd, POLLIN, 0};
    auto wakeUp = std::min(deadline, now + std::chrono::seconds(1));
    if (stdinFd >= 0 && now < writeInputFrom) wakeUp = std::min(wakeUp, writeInputFrom);
    if (stdoutFd >= 0 && now < readOutputFrom) wakeUp = std::min(wakeUp, readOutputFrom);
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wakeUp - now).count();
    // The cast to milliseconds rounds down, so without the minimum of 1 a remainder of 0.4 ms
    // would make the loop spin. After EINTR the zeroed `revents` let the loop below pass over
    // every stream.
    if (::poll(fds, count, static_cast<int>(std::max<long long>(wait, 1))) < 0 && errno != EINTR) break;
    for (nfds_t i = 0; i < count; ++i) {
      // Hang-ups and errors count as events too; the read or write below then finds out and closes
      // the stream.
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == stdinFd) {
        std::size_t piece = options.input.size() - written;
        // 10 bytes of input in pieces of 4 go out as 4, 4 and 2, if each write takes its whole
        // piece.
        if (options.inputPieceBytes > 0) piece = std::min(piece, options.inputPieceBytes);
        const ssize_t n = ::write(stdinFd, options.input.data() + written, piece);
        if (n > 0) {
          written += static_cast<std::size_t>(n);
          writeInputFrom = std::chrono::steady_clock::now() + options.inputPiecePause;
        }
        // With SIGPIPE ignored, a program that closed its stdin gives an error here. Counting the
        // input as written drops the rest and closes the pipe.
        if (n < 0 && errno != EAGAIN && errno != EINTR) written = options.input.size();
        if (written == options.input.size()) {
          ::close(stdinFd);
          stdinFd = -1;
        }
        continue;
      }
      char buffer[65536];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      std::string& target = fds[i].fd == stdoutFd ? result.output : result.errors;
      if (n > 0) {
        target.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        ::close(fds[i].fd);
        (fds[i].fd == stdoutFd ? stdoutFd : stderrFd) = -1;
      }
    }
  }
  if (stdinFd >= 0) ::close(stdinFd);
  if (stdoutFd >= 0) ::close(stdoutFd);
  if (stderrFd >= 0) ::close(stderrFd);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  // After a timeout the status stays -1, even if the program exited just before the kill.
  if (WIFEXITED(status) && !result.timedOut) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace tessark::test
