/*
 * Keeps a request's input and appends its completions in call order.
 */
#include "platform/extension_context.h"

#include <utility>

namespace tessark {

ExtensionContext::ExtensionContext(std::vector<ExtensionInputItem> inputItems) : inputItems_(std::move(inputItems)) {}

void ExtensionContext::completeRequest(std::vector<ExtensionItem> items) { completions_.push_back(std::move(items)); }

const std::vector<ExtensionItem>* ExtensionContext::returnedItems() const {
  // Points into completions_, so a later completeRequest may reallocate and invalidate it.
  return completions_.empty() ? nullptr : &completions_.front();
}

}  // namespace tessark
