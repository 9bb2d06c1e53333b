#include "handoff/launcher/url_launcher.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "capture/html_staging.h"
#include "handoff/gio_launch_linux.h"
#include "handoff/reportable_reason.h"
#include "handoff/url_launch_protocol_linux.h"
#include "host_log/host_log.h"
#include "posix/file_descriptor.h"

namespace tessark::launch {

namespace {

// How long the session bus lets an application it starts on demand take to come up (its
// service_start_timeout: 120 s in Debian's session.conf). Then it ends the activation and answers
// the Open call with an error, so the URL can't reach a slower application however long we wait.
constexpr std::chrono::seconds kBusActivationLimit{120};
// A D-Bus-activated application's reply is awaited a little beyond the bus's limit, so that what
// ends a launch too slow is the bus's own answer, which says why.
constexpr std::chrono::seconds kApplicationReplyWait = kBusActivationLimit + std::chrono::seconds(10);
// How long a failure's report waits for the requester to say its caller took it. The requester
// answers as soon as it has read the report; this bounds only a requester that is stopped.
constexpr std::chrono::seconds kConfirmationWait{5};
// How long the launcher lives once it has the URL: the reply's wait, then room to report and to
// wait for the report to be taken or log it. Only a desktop that never answers runs into this.
constexpr unsigned kLaunchLimitSeconds = static_cast<unsigned>((kApplicationReplyWait + kConfirmationWait).count()) + 5;

// The host's log line for a failure that came after it stopped waiting.
constexpr char kLateFailureLogPrefix[] = "couldn't open the capture URL, after the host had stopped waiting: ";

// Threads that GLib starts take the default stack size, which follows the stack limit the
// launcher was started with; a huge limit would make every one of them fail, and GLib aborts
// then. The limit itself is left alone, for the application to inherit as it was.
constexpr std::size_t kThreadStackBytes = 8u << 20;

// Linux takes at most this much as one argument (MAX_ARG_STRLEN): a handler started with the URL
// in its command line can't get a longer one.
constexpr std::size_t kMaxArgumentBytes = 32 * 4096;

void keepThreadStacksReasonable() {
  pthread_attr_t attributes;
  if (::pthread_getattr_default_np(&attributes) != 0) return;
  std::size_t size = 0;
  if (::pthread_attr_getstacksize(&attributes, &size) == 0 && size > kThreadStackBytes) {
    ::pthread_attr_setstacksize(&attributes, kThreadStackBytes);
    ::pthread_setattr_default_np(&attributes);
  }
  ::pthread_attr_destroy(&attributes);
}

// The requester spawns us with every signal at its default, but glibc's posix_spawn leaves its
// two internal signals (SIGCANCEL, SIGSETXID) ignored in the new program, and ignoring survives
// exec: the application would inherit that. glibc's sigaction() refuses to touch them, so this
// asks the kernel directly. The struct is the kernel's as x86-64 and arm64 lay it out (handler
// first), with room to spare; the signal set the kernel takes is _NSIG bits.
struct KernelSignalAction {
  void (*handler)(int);
  unsigned long rest[7];
};
constexpr std::size_t kKernelSignalSetBytes = _NSIG / 8;
static_assert(kKernelSignalSetBytes <= sizeof(unsigned long) * 2, "the kernel's signal set fits in KernelSignalAction");

void restoreIgnoredSignals() {
  for (int signal = 1; signal < NSIG; ++signal) {
    KernelSignalAction current{};
    if (::syscall(SYS_rt_sigaction, signal, nullptr, &current, kKernelSignalSetBytes) != 0) continue;
    if (current.handler != SIG_IGN) continue;
    KernelSignalAction byDefault{};
    byDefault.handler = SIG_DFL;
    ::syscall(SYS_rt_sigaction, signal, &byDefault, nullptr, kKernelSignalSetBytes);
  }
}

// A requester that went away before writing it all leaves a request short.
bool readExactly(int fd, std::string& into) {
  return readUpTo(fd, into.data(), into.size()) == static_cast<ssize_t>(into.size());
}

struct Request {
  std::string url;
  bool activates = false;
  bool lateFailuresToHostLog = false;
  std::string stagedFile;  // empty: none
};

// Absent when the requester went away before the whole request was written.
std::optional<Request> readRequest(int channel) {
  std::string header(kRequestHeaderBytes, '\0');
  if (!readExactly(channel, header)) return std::nullopt;
  const std::optional<RequestHeader> decoded = decodeRequestHeader(header);
  if (!decoded) return std::nullopt;
  Request request;
  request.activates = decoded->activates;
  request.lateFailuresToHostLog = decoded->lateFailuresToHostLog;
  request.url.resize(decoded->urlBytes);
  if (!readExactly(channel, request.url)) return std::nullopt;
  request.stagedFile.resize(decoded->stagedFileBytes);
  if (!readExactly(channel, request.stagedFile)) return std::nullopt;
  return request;
}

// Whether the requester says its caller took the report; it either says so at once or never
// will (it closed, or its caller's wait had ended).
bool reportTaken(int channel) {
  pollfd answer{channel, POLLIN, 0};
  const auto waitMilliseconds = static_cast<int>(std::chrono::milliseconds(kConfirmationWait).count());
  int ready = 0;
  while ((ready = ::poll(&answer, 1, waitMilliseconds)) < 0 && errno == EINTR) {}
  char byte = 0;
  return ready > 0 && ::recv(channel, &byte, 1, MSG_DONTWAIT) == 1 && byte == kReportTaken;
}

// A failure that the requester's caller did not take (it gave up waiting, or exited, even as the
// report came) would reach nobody: the host's is then written to its log here, under the log's
// own rules of ownership, and the page staged for the URL, which no application will come for
// and no caller will remove now, is removed here, if it is a staged page of this user's.
void report(int channel, const Request& request, const OpenOutcome& outcome) {
  const std::string text = encodeReport(outcome);
  // Nobody may be listening any more: that must end this write, not the launcher.
  const bool sent = ::send(channel, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  if (!outcome.failure || (!request.lateFailuresToHostLog && request.stagedFile.empty())) return;
  ::shutdown(channel, SHUT_WR);  // the report's end, which the requester reads up to
  if (sent && reportTaken(channel)) return;
  if (request.lateFailuresToHostLog) host::log(kLateFailureLogPrefix + *outcome.failure);
  if (!request.stagedFile.empty()) removeStagedFileOfOurs(request.stagedFile);
}

}  // namespace

std::string reportableLaunchFailure(const std::string& reason, const std::string& url) {
  std::string note;
  if (url.size() > kMaxArgumentBytes) {
    note = "(the URL is " + std::to_string(url.size()) + " bytes; a handler given it as one argument takes at most " +
           std::to_string(kMaxArgumentBytes) + ")";
  }
  return reportableOpenFailure(reason, url, {}, note);
}

int runUrlLauncher() {
  const int channel = kLauncherChannelFd;
  if (::fcntl(channel, F_SETFD, FD_CLOEXEC) != 0) return 2;  // started by hand, without a requester
  ::close(kLauncherProgramFd);

  restoreIgnoredSignals();
  keepThreadStacksReasonable();
  loadGioForLaunch();  // while the requester is still busy composing the URL
  std::optional<Request> request = readRequest(channel);
  if (!request) return 0;

  ::alarm(kLaunchLimitSeconds);  // its default action ends the launcher; children don't inherit it
  OpenOutcome outcome = gioLaunchDefaultForUri(request->url, request->activates, kApplicationReplyWait);
  if (outcome.failure) outcome.failure = reportableLaunchFailure(*outcome.failure, request->url);
  report(channel, *request, outcome);
  return 0;
}

}  // namespace tessark::launch
