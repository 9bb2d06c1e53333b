#include "registration/doctor/host_probe.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "common/json_reader.h"
#include "common/native_messaging_frame.h"
#include "registration/doctor/detached_child.h"

namespace tessark::registration {

namespace {

using Clock = std::chrono::steady_clock;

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
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
}

}  // namespace

ProbeResult probeHost(const std::string& program, const std::vector<std::string>& arguments, std::string_view request,
                      std::chrono::milliseconds timeout, const ChildPlaces& places) {
  // A host that exits without reading makes our write fail with EPIPE instead of killing us.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ::sigaction(SIGPIPE, &ignore, &previous);

  const auto deadline = Clock::now() + timeout;
  const Result<DetachedChild> child = startDetached(program, arguments, places);
  ProbeResult result;
  if (!child) {
    result.detail = child.error().text;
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
