#include "host/native_host.h"

#include <new>
#include <utility>
#include <unistd.h>

#include "capture/action_dispatch.h"
#include "capture/capture_handler.h"
#include "capture/viewports_snapshot.h"
#include "common/native_messaging_frame.h"
#include "host/framing.h"
#include "host_log/host_log.h"
#include "platform/standard_streams.h"
#include "platform/temporary_directory.h"

namespace tessark::host {

namespace {

struct HostReply {
  JsonObject reply;
  int exitStatus = 0;  // 1 only when no request could be read
};

CaptureEnvironment captureEnvironment() {
  CaptureEnvironment environment;
  environment.staging = StagingLocation{temporaryDirectory(), kHostStagingDirectoryName, privateTemporaryDirectory()};
  environment.log = [](std::string_view line) { log(line); };
  environment.lateOpenFailuresToHostLog = true;
  return environment;
}

// Every failure is replied; the line goes out first, so the log already explains a failure the
// browser sees. It is the failure's one line in the log.
std::optional<Error> captureError(const JsonObject& request) {
  std::optional<CaptureFailure> failure = handleCapture(request, captureEnvironment());
  if (!failure) return std::nullopt;
  log("capture FAILED: " + failure->text);
  return Error{std::move(failure->text)};
}

HostReply answerRequest(const std::variant<JsonObject, UnreadRequest>& request) {
  if (const auto* unread = std::get_if<UnreadRequest>(&request)) {
    return HostReply{failureReply(*unread == UnreadRequest::TooManyValues ? kTooManyValuesError : "malformed request"),
                     1};
  }
  ActionHandlers handlers;
  handlers.capture = [](const JsonObject& capture) { return captureError(capture); };
  handlers.viewports = [] { return readViewportsSnapshot(kHostViewportsSnapshotPath); };
  // A caller that named an action we lack should learn so rather than believe it done.
  return HostReply{answerAction(std::get<JsonObject>(request), handlers, UnknownActionPolicy::Refuse), 0};
}

}  // namespace

int runNativeHost() {
  // Without a private descriptor the reply write fails, but the request is still handled.
  const int replyFd = takeOverStandardOutput().value_or(-1);
  bool requestRead = false;
  try {
    const std::variant<JsonObject, UnreadRequest> request = readMessage(STDIN_FILENO);
    requestRead = std::holds_alternative<JsonObject>(request);
    const HostReply answer = answerRequest(request);
    writeMessage(answer.reply, replyFd);
    return answer.exitStatus;
  } catch (const std::bad_alloc&) {
    // A request body takes up to 64 MiB and its parsed form more; a machine short of memory must
    // still get its answer rather than a host that vanished. Everything allocated has been given
    // back by now, and the reply below needs no allocation of its own.
    static_cast<void>(writeFrame(replyFd, kOutOfMemoryReply));
    return requestRead ? 0 : 1;
  }
}

}  // namespace tessark::host
