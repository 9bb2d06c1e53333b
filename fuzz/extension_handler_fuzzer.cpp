// Arbitrary messages in arbitrary context shapes: every request is completed exactly once, with
// exactly one item, whose dictionary (when it has one) holds an acknowledgement, or the failure
// of an open that the (sometimes refusing) opener reported, and only then.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "capture/capture_handler.h"
#include "common/json_reader.h"
#include "extension/safari_web_extension_handler.h"
#include "fuzz/fuzz_support.h"

namespace {

// Swallows the handler's error entries; with a null sink they would go to the system's unified
// log.
class DiscardingSink final : public tessark::UnifiedLogSink {
public:
  void write(const tessark::UnifiedLog&, tessark::LogType, std::string_view) noexcept override {}
};

// Covers the cases findMessage tells apart: a foreign item, an item without a dictionary, and a
// dictionary with or without the message key.
tessark::ExtensionInputItem inputItem(FuzzedDataProvider& input) {
  if (input.ConsumeBool()) return tessark::ForeignInputItem{};
  tessark::ExtensionItem item;
  if (!input.ConsumeBool()) return item;
  item.userInfo.emplace();
  const auto entries = input.ConsumeIntegralInRange<int>(0, 3);
  for (int i = 0; i < entries; ++i) {
    const std::string key = input.ConsumeBool() ? tessark::kExtensionMessageKey : input.ConsumeRandomLengthString(12);
    // AnyValue also lets through messages that are no objects, which replyTo answers like an empty
    // one. Text that fails to parse still makes an entry, holding a default JsonValue.
    const auto parsed = tessark::parseJson(input.ConsumeRandomLengthString(4096), tessark::TopLevel::AnyValue);
    item.userInfo->set(key, parsed ? *parsed : tessark::JsonValue());
  }
  return item;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::vector<tessark::ExtensionInputItem> items;
  const auto count = input.ConsumeIntegralInRange<int>(0, 3);
  for (int i = 0; i < count; ++i) items.push_back(inputItem(input));
  tessark::ExtensionContext context(std::move(items));

  tessark::fuzz::emptyScratchDirectory();
  DiscardingSink sink;
  tessark::fuzz::RecordingOpener opener;
  // RecordingOpener appends the URL to this text, hence the trailing space.
  if (input.ConsumeBool()) opener.failure = "refused ";
  tessark::extension::HandlerEnvironment environment;
  environment.logSink = &sink;
  environment.opener = &opener;
  // Being non-empty, this path keeps the handler from asking extensionDataDirectory().
  environment.temporaryDirectory = tessark::fuzz::scratchDirectory();
  tessark::extension::SafariWebExtensionHandler handler(environment);
  handler.beginRequest(context);

  // beginRequest completes the request before it returns, so the count is final here; testing it
  // first also guards front().
  if (context.completionCount() != 1 || context.completions().front().size() != 1) std::abort();
  if (opener.urls.size() > 1) std::abort();
  const auto& reply = context.completions().front().front();
  if (reply.userInfo) {
    const auto* message = reply.userInfo->find(tessark::kExtensionMessageKey);
    if (reply.userInfo->size() != 1 || message == nullptr || !message->isObject()) std::abort();
    const tessark::JsonObject& answer = *message->object();
    // A refusing opener is not enough: an unknown action or a capture without a page URL never
    // reaches it, and must still be acknowledged.
    const bool failedOpen = opener.failure && opener.urls.size() == 1;
    if (!failedOpen) {
      if (!(*answer.find("ok") == tessark::JsonValue(true))) std::abort();
    } else {
      const auto* error = answer.find("error");
      // Exactly "ok" and "error" may be present; the null checks must precede view().
      if (!(*answer.find("ok") == tessark::JsonValue(false)) || answer.size() != 2 || error == nullptr ||
          error->string() == nullptr || !error->string()->view().starts_with(tessark::kOpenFailedLogPrefix)) {
        std::abort();
      }
    }
  }
  return 0;
}
