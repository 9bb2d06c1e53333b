#include "platform/extension_main.h"

#import <Foundation/Foundation.h>
#import <SafariServices/SafariServices.h>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json_reader.h"
#include "common/json_writer.h"

// Foundation exports the app-extension host's entry point but declares it in no public header.
extern "C" int NSExtensionMain(int argc, char* argv[]);

namespace tessark {

namespace {

// Set by extensionMain before the host starts and only read afterwards, on the threads the host
// delivers requests on. Never destroyed, so a request still running at exit can read it.
PrincipalClassFactory& principalFactory() {
  static PrincipalClassFactory* const factory = new PrincipalClassFactory;
  return *factory;
}

// What we make with alloc/init is handed on autoreleased, as a factory method hands its objects
// out, so this file is right whether it is compiled with ARC or without.
template <typename T>
T* autoreleased(T* object) {
#if __has_feature(objc_arc)
  return object;
#else
  return [object autorelease];
#endif
}

// Messages and replies cross between Foundation's objects and our JSON values through the
// system's JSON serializer, which alone tells a boolean NSNumber from a numeric one on every
// Foundation. The one-element array makes any value, not only an object or an array, a valid top
// level.
JsonValue jsonFromFoundation(id object) {
  NSArray* wrapper = @[ object ];
  // A value JSON cannot hold (a date, data, NaN) makes the serializer throw, so it is asked first;
  // such a message is present but unusable, as null is.
  if (![NSJSONSerialization isValidJSONObject:wrapper]) return JsonValue();
  NSData* data = [NSJSONSerialization dataWithJSONObject:wrapper options:0 error:nullptr];
  if (data == nil) return JsonValue();
  std::optional<JsonValue> parsed = parseJson(std::string_view(static_cast<const char*>(data.bytes), data.length));
  if (!parsed || !parsed->isArray() || parsed->array()->size() != 1) return JsonValue();
  return std::move(parsed->array()->front());
}

id foundationFromJson(const JsonValue& value) {
  JsonArray wrapper;
  wrapper.push_back(value);
  std::optional<std::string> text = writeJson(JsonValue(std::move(wrapper)));
  if (!text) return nil;
  NSData* data = [NSData dataWithBytes:text->data() length:text->size()];
  id parsed = [NSJSONSerialization JSONObjectWithData:data options:0 error:nullptr];
  if (![parsed isKindOfClass:[NSArray class]]) return nil;
  NSArray* array = parsed;
  return array.count == 1 ? [array objectAtIndex:0] : nil;
}

// Every input item keeps its place, so that the handler's "first item" is the host's first item;
// of an item's dictionary only the web extension's message is carried over.
ExtensionContext contextFrom(NSExtensionContext* context) {
  std::vector<ExtensionInputItem> inputItems;
  for (id input in context.inputItems) {
    if (![input isKindOfClass:[NSExtensionItem class]]) {
      inputItems.emplace_back(ForeignInputItem{});
      continue;
    }
    ExtensionItem item;
    if (NSDictionary* userInfo = [static_cast<NSExtensionItem*>(input) userInfo]) {
      item.userInfo.emplace();
      if (id message = [userInfo objectForKey:SFExtensionMessageKey]) {
        item.userInfo->set(kExtensionMessageKey, jsonFromFoundation(message));
      }
    }
    inputItems.emplace_back(std::move(item));
  }
  return ExtensionContext(std::move(inputItems));
}

NSExtensionItem* foundationItem(const ExtensionItem& item) {
  NSExtensionItem* reply = autoreleased([[NSExtensionItem alloc] init]);
  if (!item.userInfo) return reply;  // the bare item: no message to send back
  const JsonValue* message = item.userInfo->find(kExtensionMessageKey);
  id replyMessage = message != nullptr ? foundationFromJson(*message) : nil;
  reply.userInfo = replyMessage != nil ? @{SFExtensionMessageKey : replyMessage} : @{};
  return reply;
}

// Answers a request that failed on the way (no memory, say) with a fixed message. Only
// Foundation's objects, so nothing here can throw a C++ exception of its own.
NSArray* failureReplyItems() {
  NSExtensionItem* reply = autoreleased([[NSExtensionItem alloc] init]);
  reply.userInfo = @{
    SFExtensionMessageKey : @{@"ok" : [NSNumber numberWithBool:NO], @"error" : @"the request could not be handled"}
  };
  return @[ reply ];
}

// The items of the principal's first completion, as the host keeps only that one. A principal
// that never completes still answers the sender: with one bare item, as for a request without a
// message. No C++ exception leaves here for the extension host's Objective-C frames above.
NSArray* replyItems(NSExtensionContext* request) {
  try {
    ExtensionContext context = contextFrom(request);
    const PrincipalClassFactory& makePrincipal = principalFactory();
    if (std::unique_ptr<ExtensionRequestHandling> principal = makePrincipal ? makePrincipal() : nullptr) {
      principal->beginRequest(context);
    }
    if (const std::vector<ExtensionItem>* items = context.returnedItems()) {
      NSMutableArray* replies = [NSMutableArray arrayWithCapacity:items->size()];
      for (const ExtensionItem& item : *items) [replies addObject:foundationItem(item)];
      return replies;
    }
  } catch (...) {
    return failureReplyItems();
  }
  return @[ autoreleased([[NSExtensionItem alloc] init]) ];
}

}  // namespace

int extensionMain(int argc, char** argv, const PrincipalClassFactory& makePrincipal) {
  principalFactory() = makePrincipal;
  // From here on the process is the system's: it reads the bundle's Info.plist, makes the
  // principal class below for each request and never returns while the extension is wanted.
  return NSExtensionMain(argc, argv);
}

}  // namespace tessark

// The principal class that the bundle's Info.plist names. The system makes one whenever it
// pleases and calls it once per message; it makes our principal for the request, answers with
// what that principal completed with, and completes the system's request exactly once. It sits
// in the same file as extensionMain, which the program's main calls, so the linker keeps it even
// though no code names it.
@interface SafariWebExtensionHandler : NSObject <NSExtensionRequestHandling>
@end

@implementation SafariWebExtensionHandler

- (void)beginRequestWithExtensionContext:(NSExtensionContext*)context {
  @autoreleasepool {
    [context completeRequestReturningItems:tessark::replyItems(context) completionHandler:nullptr];
  }
}

@end
