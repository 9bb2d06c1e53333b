#pragma once

// Our stand-in for the app-extension host's request types, shaped as a Safari web extension sees
// them: a request arrives as a context holding input items, the web extension's message sits in
// an item's dictionary under kExtensionMessageKey, and the extension answers by completing the
// context with reply items of the same shape.

#include <cstddef>
#include <optional>
#include <variant>
#include <vector>

#include "common/json_value.h"

namespace tessark {

// The dictionary key of a web-extension message, in requests and replies alike. Safari's own
// key has this value.
inline constexpr char kExtensionMessageKey[] = "message";

// An item's dictionary: text keys, values of any JSON type.
using ExtensionUserInfo = JsonObject;

struct ExtensionItem {
  std::optional<ExtensionUserInfo> userInfo;  // a new item has none
};

// An input item of another kind than ExtensionItem (an attachment, say). The host may hand such
// items over; handlers only need to recognise them as not theirs.
struct ForeignInputItem {};

using ExtensionInputItem = std::variant<ExtensionItem, ForeignInputItem>;

// One request. Completing it is the handler's one way to answer; the host takes the first
// completion as the answer, and every call is kept so that a second one cannot pass unnoticed.
class ExtensionContext {
public:
  explicit ExtensionContext(std::vector<ExtensionInputItem> inputItems = {});

  const std::vector<ExtensionInputItem>& inputItems() const { return inputItems_; }

  void completeRequest(std::vector<ExtensionItem> items);

  std::size_t completionCount() const { return completions_.size(); }
  const std::vector<std::vector<ExtensionItem>>& completions() const { return completions_; }
  // The items the request was answered with, or null while it is not complete.
  const std::vector<ExtensionItem>* returnedItems() const;

private:
  std::vector<ExtensionInputItem> inputItems_;
  std::vector<std::vector<ExtensionItem>> completions_;
};

// What the extension's principal class adopts. The host makes a fresh instance whenever it
// pleases, so an implementation must not rely on one instance seeing more than one request.
class ExtensionRequestHandling {
public:
  virtual ~ExtensionRequestHandling() = default;
  virtual void beginRequest(ExtensionContext& context) = 0;
};

}  // namespace tessark
