#include "host/native_host.h"

#include <new>
#include <unistd.h>

#include "capture/viewports_snapshot.h"
#include "common/native_messaging_frame.h"
#include "host/framing.h"
#include "host/host_log.h"
#include "platform/standard_streams.h"
#include "platform/temporary_directory.h"

namespace tessark::host {

namespace {

JsonObject failure(std::string error) {
  JsonObject reply;
  reply.set("ok", false);
  reply.set("error", std::move(error));
  return reply;
}

JsonObject success() {
  JsonObject reply;
  reply.set("ok", true);
  return reply;
}

std::string_view actionOf(const JsonObject& request) {
  const JsonValue* action = request.find("action");
  const JsonString* text = action != nullptr ? action->string() : nullptr;
  return text != nullptr ? text->view() : std::string_view();
}

// The action name comes from the request, up to 64 MiB of it, and the reply must stay under the
// 1 MiB browsers accept. The name is cut on a character boundary: the reply must stay UTF-8.
std::string_view echoableAction(std::string_view action) {
  if (action.size() <= kMaxEchoedActionBytes) return action;
  std::size_t cut = kMaxEchoedActionBytes;
  while (cut > 0 && (static_cast<unsigned char>(action[cut]) & 0xC0) == 0x80) --cut;  // inside a character
  return action.substr(0, cut);
}

JsonObject answerCapture(const JsonObject& request, const HostEnvironment& environment) {
  std::optional<CaptureFailure> error = handleCapture(request, environment.capture);
  if (!error) return success();
  // The line goes out before the reply, so the log already explains a failure the browser sees.
  if (environment.log) environment.log("capture FAILED: " + error->text);
  return failure(std::move(error->text));
}

JsonObject answerGetViewports(const HostEnvironment& environment) {
  JsonObject reply = success();
  if (std::optional<JsonArray> viewports = readViewportsSnapshot(environment.viewportsSnapshotPath)) {
    reply.set("viewports", std::move(*viewports));
  }
  return reply;
}

}  // namespace

HostEnvironment defaultHostEnvironment() {
  HostEnvironment environment;
  environment.capture.staging = StagingLocation{temporaryDirectory(), kHostStagingDirectoryName};
  environment.log = [](std::string_view line) { log(line); };
  environment.capture.log = environment.log;
  environment.capture.lateOpenFailuresToHostLog = true;
  return environment;
}

HostReply answerRequest(const std::optional<JsonObject>& request, const HostEnvironment& environment) {
  if (!request) return HostReply{failure("malformed request"), 1};
  const std::string_view action = actionOf(*request);
  if (action == "capture") return HostReply{answerCapture(*request, environment), 0};
  if (action == "getViewports") return HostReply{answerGetViewports(environment), 0};
  return HostReply{failure("unknown action: " + std::string(echoableAction(action))), 0};
}

int runNativeHost() {
  // Without a private descriptor the reply write fails, but the request is still handled.
  const int replyFd = takeOverStandardOutput().value_or(-1);
  bool requestRead = false;
  try {
    const std::optional<JsonObject> request = readMessage(STDIN_FILENO);
    requestRead = request.has_value();
    const HostReply answer = answerRequest(request, defaultHostEnvironment());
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
