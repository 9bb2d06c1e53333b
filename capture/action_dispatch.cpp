/*
 * Turns one parsed request into its reply object. answerAction picks a branch by the exact text of
 * "action", and that branch calls its handler and builds the reply on successReply or
 * failureReply, so "ok" is set in every reply. Nothing is kept between calls; effects outside the
 * reply come from the handlers.
 */
#include "capture/action_dispatch.h"

#include <utility>

namespace tessark {

namespace {

JsonObject successReply() {
  JsonObject reply;
  reply.set("ok", true);
  return reply;
}

// The reply must stay UTF-8, so the name is cut before a character's continuation bytes.
std::string_view echoableAction(std::string_view action) {
  if (action.size() <= kMaxEchoedActionBytes) return action;
  // The size check above keeps action[cut] in bounds. If a three-byte character starts one byte
  // before the limit, cut steps back once to its lead byte, and substr drops the whole character.
  std::size_t cut = kMaxEchoedActionBytes;
  while (cut > 0 && (static_cast<unsigned char>(action[cut]) & 0xC0) == 0x80) --cut;
  return action.substr(0, cut);
}

JsonObject answerCapture(const JsonObject& request, const ActionHandlers& handlers) {
  std::optional<Error> error = handlers.capture(request);
  return error ? failureReply(std::move(error->text)) : successReply();
}

JsonObject answerGetViewports(const ActionHandlers& handlers) {
  JsonObject reply = successReply();
  // A present but empty list still writes "viewports"; only an absent one omits it.
  if (std::optional<JsonArray> viewports = handlers.viewports()) reply.set("viewports", std::move(*viewports));
  return reply;
}

JsonObject answerUnknown(const JsonString* action, const ActionHandlers& handlers, UnknownActionPolicy policy) {
  // The callback gets the whole name, uncut, before the policy is applied.
  if (action != nullptr && handlers.noteUnknown) handlers.noteUnknown(action->view());
  switch (policy) {
    case UnknownActionPolicy::Refuse: {
      const std::string_view name = action != nullptr ? echoableAction(action->view()) : std::string_view();
      return failureReply(std::string(kUnknownActionError).append(name));
    }
    case UnknownActionPolicy::Acknowledge: return successReply();
  }
  // Reached only by a policy value outside the two enumerators.
  return successReply();
}

}  // namespace

JsonObject answerAction(const JsonObject& request, const ActionHandlers& handlers, UnknownActionPolicy policy) {
  const JsonValue* actionValue = request.find("action");
  const JsonString* action = actionValue != nullptr ? actionValue->string() : nullptr;
  if (action != nullptr && action->view() == "capture") return answerCapture(request, handlers);
  if (action != nullptr && action->view() == "getViewports") return answerGetViewports(handlers);
  return answerUnknown(action, handlers, policy);
}

JsonObject failureReply(std::string error) {
  JsonObject reply;
  reply.set("ok", false);
  reply.set("error", std::move(error));
  return reply;
}

}  // namespace tessark
