#include "extension/safari_web_extension_handler.h"

#include <utility>
#include <variant>
#include <vector>

#include "capture/action_dispatch.h"
#include "capture/capture_handler.h"
#include "capture/viewports_snapshot.h"
#include "common/escaped_text.h"
#include "common/file_paths.h"
#include "extension/extension_log.h"
#include "platform/extension_data_directory.h"
#include "platform/temporary_directory.h"

namespace tessark::extension {

namespace {

// Only the first input item is ever looked at; a message in a later one goes unanswered.
const JsonValue* findMessage(const ExtensionContext& context) {
  if (context.inputItems().empty()) return nullptr;
  const auto* item = std::get_if<ExtensionItem>(&context.inputItems().front());
  if (item == nullptr || !item->userInfo) return nullptr;
  return item->userInfo->find(kExtensionMessageKey);
}

}  // namespace

SafariWebExtensionHandler::SafariWebExtensionHandler(HandlerEnvironment environment)
    : environment_(std::move(environment)) {}

void SafariWebExtensionHandler::beginRequest(ExtensionContext& context) {
  ExtensionItem replyItem;
  const JsonValue* message = findMessage(context);
  if (message != nullptr) {
    replyItem.userInfo.emplace();
    replyItem.userInfo->set(kExtensionMessageKey, replyTo(*message));
  }
  std::vector<ExtensionItem> items;
  items.push_back(std::move(replyItem));
  context.completeRequest(std::move(items));
}

JsonObject SafariWebExtensionHandler::replyTo(const JsonValue& message) const {
  ActionHandlers handlers;
  handlers.capture = [this](const JsonObject& request) { return handleCapture(request); };
  handlers.viewports = [this] { return readViewportsSnapshot(); };
  handlers.noteUnknown = [this](std::string_view action) {
    // As much of the name as the host's reply would echo, and on one line whatever it holds.
    logError(std::string(kUnknownActionLogPrefix).append(loggableText(action, kMaxEchoedActionBytes)));
  };
  // A message that is no object names no action, and is acknowledged as one without.
  const JsonObject* request = message.object();
  return answerAction(request != nullptr ? *request : JsonObject(), handlers, UnknownActionPolicy::Acknowledge);
}

std::optional<Error> SafariWebExtensionHandler::handleCapture(const JsonObject& request) const {
  CaptureEnvironment capture;
  capture.staging =
      StagingLocation{extensionTemporaryDirectory(), kExtensionStagingDirectoryName, privateTemporaryDirectory()};
  capture.reportStagingFailure = [this](std::string_view description) { reportStagingFailure(description); };
  capture.opener = environment_.opener;
  capture.clock = environment_.clock;
  // The extension's capture is silent apart from a failed staging write, so no `log` here.
  std::optional<CaptureFailure> failure = tessark::handleCapture(request, capture);
  if (failure && failure->kind == CaptureFailure::Kind::OpenFailed) return Error{std::move(failure->text)};
  return std::nullopt;
}

std::optional<JsonArray> SafariWebExtensionHandler::readViewportsSnapshot() const {
  return tessark::readViewportsSnapshot(joinPath(extensionTemporaryDirectory(), kViewportsSnapshotFileName));
}

void SafariWebExtensionHandler::reportStagingFailure(std::string_view description) const {
  logError(std::string(kStagingFailureLogPrefix).append(description));
}

void SafariWebExtensionHandler::logError(std::string_view text) const {
  UnifiedLogSink& sink = environment_.logSink != nullptr ? *environment_.logSink : systemUnifiedLogSink();
  sink.write(log(), LogType::Error, text);
}

std::string SafariWebExtensionHandler::extensionTemporaryDirectory() const {
  // On macOS the extension is sandboxed: this is its own container, or the app group's when the
  // bundle names one. On Linux it is the user's temporary directory.
  if (!environment_.temporaryDirectory.empty()) return environment_.temporaryDirectory;
  return extensionDataDirectory([this](std::string_view reason) {
    logError(std::string("App group container unavailable, using the extension's own: ").append(reason));
  });
}

}  // namespace tessark::extension
