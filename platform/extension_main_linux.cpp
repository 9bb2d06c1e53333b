#include "platform/extension_main.h"

#include <new>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>

#include "common/json_reader.h"
#include "common/json_writer.h"
#include "common/native_messaging_frame.h"
#include "platform/standard_streams.h"

namespace tessark {

namespace {

inline constexpr char kNoReplyBody[] = "null";

// The request a frame body makes. The body is taken by value so that its buffer, up to 64 MiB,
// is released once parsed: the parsed message keeps only the storage it needs.
// A message too large to parse in the memory left is answered as one that could not be read.
ExtensionContext requestFrom(PaddedBuffer body) {
  ExtensionItem item;
  std::optional<JsonValue> message;
  try {
    message = parseJson(body, TopLevel::AnyValue);
  } catch (const std::bad_alloc&) {
    message.reset();
  }
  if (message) {
    item.userInfo.emplace();
    item.userInfo->set(kExtensionMessageKey, std::move(*message));
  }
  std::vector<ExtensionInputItem> inputItems;
  inputItems.emplace_back(std::move(item));
  return ExtensionContext(std::move(inputItems));
}

const JsonValue* replyMessage(const ExtensionContext& context) {
  const std::vector<ExtensionItem>* items = context.returnedItems();
  if (items == nullptr || items->empty() || !items->front().userInfo) return nullptr;
  return items->front().userInfo->find(kExtensionMessageKey);
}

std::string replyBody(const ExtensionContext& context) {
  const JsonValue* message = replyMessage(context);
  if (message == nullptr) return kNoReplyBody;
  std::optional<std::string> body = writeJson(*message);
  return body ? std::move(*body) : std::string(kNoReplyBody);
}

int servePort(int input, int output, const PrincipalClassFactory& makePrincipal) {
  for (;;) {
    InboundFrame frame = readFrame(input);
    if (frame.status == FrameStatus::EndOfInput) return 0;
    if (frame.status != FrameStatus::Complete) return 1;

    ExtensionContext context = requestFrom(std::move(frame.body));
    if (std::unique_ptr<ExtensionRequestHandling> principal = makePrincipal ? makePrincipal() : nullptr) {
      principal->beginRequest(context);
    }
    if (!writeFrame(output, replyBody(context))) return 1;
  }
}

}  // namespace

int extensionMain(int /*argc*/, char** /*argv*/, const PrincipalClassFactory& makePrincipal) {
  const std::optional<int> frames = takeOverStandardOutput();
  if (!frames) return 1;
  const int status = servePort(STDIN_FILENO, *frames, makePrincipal);
  ::close(*frames);
  return status;
}

}  // namespace tessark
