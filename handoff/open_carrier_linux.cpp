#include "handoff/open_carrier_linux.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <pthread.h>
#include <string_view>
#include <sys/socket.h>
#include <utility>

#include "handoff/launcher_reaping_linux.h"
#include "handoff/opener_threads_linux.h"
#include "handoff/url_launch_protocol_linux.h"

namespace tessark::launch {

namespace {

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

Error notTaken(int error = errno) { return systemError("tessark-url-launcher didn't take the URL", error); }

// The launcher's report, up to its end or kMaxReportBytes; absent when it closed without one.
std::optional<std::string> readReport(int channel) {
  std::string report(kMaxReportBytes, '\0');
  const ssize_t got = readUpTo(channel, report.data(), report.size());
  if (got <= 0) return std::nullopt;
  report.resize(static_cast<std::size_t>(got));
  return report;
}

OpenOutcome exchange(const OpenJob& job) {
  if (!sendRequest(job)) return {notTaken().text};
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
void* carry(void* raw) {
  ::pthread_setname_np(::pthread_self(), kOpenCarrierThreadName);
  const std::unique_ptr<OpenJob> job(static_cast<OpenJob*>(raw));
  const int channel = job->launcher.channel.get();
  const bool taken = job->completion.report(exchange(*job), [channel] { confirmTaken(channel); });
  // The report took the abandonment hook away, so nothing touches the job once we let it go.
  if (taken) {
    reap(job->launcher.pid);
    return nullptr;
  }
  // The caller's wait had ended: closing our end, unconfirmed, has the launcher log a failure for
  // the host and remove the page staged for it at once, and it ends in its own time. It is handed
  // to the reaper first, so the reaper is running before this thread lets go of anything: what
  // the open held only shrinks.
  reapWhenEnded(job->launcher.pid);
  static_cast<void>(job->launcher.channel.close());
  return nullptr;
}

}  // namespace

void carryOpen(LauncherProcess launcher, const std::string& url, const OpenConfiguration& configuration,
               OpenCompletion completion) {
  // A path too long to be one is not passed on: the launcher would refuse the whole request.
  const std::string stagedFile =
      configuration.stagedFile.size() <= kMaxStagedFileBytes ? configuration.stagedFile : "";
  auto job = std::make_unique<OpenJob>(OpenJob{
      std::move(launcher),
      encodeRequestHeader(url.size(), configuration.activates, configuration.lateFailuresToHostLog, stagedFile.size()),
      url, stagedFile, completion});
  stopReadingWhenAbandoned(*job);
  if (startSmallDetachedThread(carry, job.get())) {
    static_cast<void>(job.release());
    return;
  }
  const bool sent = sendRequest(*job);
  const int error = errno;
  reapWhenEnded(job->launcher.pid);
  completion(sent ? OpenOutcome{} : OpenOutcome{notTaken(error).text});
}

}  // namespace tessark::launch
