#include "host/native_host.h"

#include <unistd.h>

#include "capture/viewports_snapshot.h"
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

JsonObject answerCapture(const JsonObject& request, const HostEnvironment& environment) {
  std::optional<std::string> error = handleCapture(request, environment.capture);
  if (!error) return success();
  // The line goes out before the reply, so the log already explains a failure the browser sees.
  if (environment.log) environment.log("capture FAILED: " + *error);
  return failure(std::move(*error));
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
  return environment;
}

HostReply answerRequest(const std::optional<JsonObject>& request, const HostEnvironment& environment) {
  if (!request) return HostReply{failure("malformed request"), 1};
  const std::string_view action = actionOf(*request);
  if (action == "capture") return HostReply{answerCapture(*request, environment), 0};
  if (action == "getViewports") return HostReply{answerGetViewports(environment), 0};
  return HostReply{failure("unknown action: " + std::string(action)), 0};
}

int runNativeHost() {
  // Without a private descriptor the reply write fails, but the request is still handled.
  const int replyFd = takeOverStandardOutput().value_or(-1);
  const std::optional<JsonObject> request = readMessage(STDIN_FILENO);
  const HostReply answer = answerRequest(request, defaultHostEnvironment());
  writeMessage(answer.reply, replyFd);
  return answer.exitStatus;
}

}  // namespace tessark::host
