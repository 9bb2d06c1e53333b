// The Safari extension's Objective-C++ bridge (platform/extension_main_mac.mm), run against
// GNUstep's Foundation: a recording NSExtensionContext stands in for Safari's, and the principal
// class, found by name as the system finds it, answers through the real C++ handler.
//
// Built without ARC (GNUstep's runtime here has none), so this file manages memory by hand.

#import <Foundation/Foundation.h>
#import <SafariServices/SafariServices.h>  // our test declarations, from tests/objc/sdk

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_reader.h"
#include "common/json_writer.h"
#include "extension/safari_web_extension_handler.h"
#include "platform/extension_main.h"
#include "tests/support/temp_dir.h"

// TEST VALUE, standing in for SafariServices' constant (declared in apple_sdk_declarations.h).
// Deliberately not "message", the key our own types use, so that a bridge that wrote or looked
// up the wrong key shows.
NSString* const SFExtensionMessageKey = @"SFExtensionMessageKey (test value)";

namespace {

struct EntryPointCall {
  int argc = -1;
  char** argv = nullptr;
};
EntryPointCall entryPointCall;

}  // namespace

// TEST STAND-IN for Foundation's app-extension host, which GNUstep does not have: records what it
// was handed and returns a status of its own.
extern "C" int NSExtensionMain(int argc, char* argv[]) {
  entryPointCall = {argc, argv};
  return 42;
}

// Safari's side of one request: the input items, and every completion, kept.
@interface RecordingExtensionContext : NSExtensionContext {
  NSArray* inputs_;
  NSMutableArray* completions_;
}
- (instancetype)initWithInputItems:(NSArray*)items;
- (NSArray*)completions;
@end

@implementation RecordingExtensionContext
- (instancetype)initWithInputItems:(NSArray*)items {
  if ((self = [super init])) {
    inputs_ = [items retain];
    completions_ = [[NSMutableArray alloc] init];
  }
  return self;
}
- (void)dealloc {
  [inputs_ release];
  [completions_ release];
  [super dealloc];
}
- (NSArray*)inputItems {
  return inputs_;
}
- (NSArray*)completions {
  return completions_;
}
- (void)completeRequestReturningItems:(NSArray*)items completionHandler:(void (^)(BOOL))handler {
  (void)handler;
  [completions_ addObject:items != nil ? items : (id)[NSNull null]];
}
@end

namespace tessark::test {
namespace {

using extension::HandlerEnvironment;

class RecordingOpener final : public UrlOpener {
public:
  void open(const std::string& url, const OpenConfiguration& configuration, OpenCompletion completion) override {
    urls.push_back(url);
    activates.push_back(configuration.activates);
    completion();
  }
  std::vector<std::string> urls;
  std::vector<bool> activates;
};

class RecordingLogSink final : public UnifiedLogSink {
public:
  void write(const UnifiedLog&, LogType, std::string_view message) noexcept override { messages.emplace_back(message); }
  std::vector<std::string> messages;
};

// What our principal was handed, then the real handler's answer.
struct Observed {
  bool requestReached = false;
  std::optional<JsonValue> message;  // the first input item's message, as the handler sees it
};

class ObservingPrincipal final : public ExtensionRequestHandling {
public:
  ObservingPrincipal(Observed& observed, HandlerEnvironment environment)
      : observed_(observed), environment_(std::move(environment)) {}

  void beginRequest(ExtensionContext& context) override {
    observed_.requestReached = true;
    if (!context.inputItems().empty()) {
      const auto* item = std::get_if<ExtensionItem>(&context.inputItems().front());
      if (item != nullptr && item->userInfo) {
        if (const JsonValue* message = item->userInfo->find(kExtensionMessageKey)) observed_.message = *message;
      }
    }
    extension::SafariWebExtensionHandler(environment_).beginRequest(context);
  }

private:
  Observed& observed_;
  HandlerEnvironment environment_;
};

JsonValue parsed(std::string_view json) {
  std::optional<JsonValue> value = parseJson(json, TopLevel::AnyValue);
  if (!value) ADD_FAILURE() << "bad JSON in the test itself: " << json;
  return value ? std::move(*value) : JsonValue();
}

std::string text(const JsonValue& value) { return writeJson(value).value_or("<unwritable>"); }

// The reply object as JSON, read back through GNUstep's serializer: a boolean that the bridge
// turned into a number shows as 1 here.
std::optional<JsonValue> asJson(id object) {
  NSData* data = [NSJSONSerialization dataWithJSONObject:@[ object ] options:0 error:nullptr];
  if (data == nil) return std::nullopt;
  std::optional<JsonValue> wrapper = parseJson(std::string_view(static_cast<const char*>(data.bytes), data.length));
  if (!wrapper || !wrapper->isArray() || wrapper->array()->size() != 1) return std::nullopt;
  return wrapper->array()->front();
}

NSExtensionItem* itemWithUserInfo(NSDictionary* userInfo) {
  NSExtensionItem* item = [[[NSExtensionItem alloc] init] autorelease];
  item.userInfo = userInfo;
  return item;
}

NSArray* messageItems(id message) { return @[ itemWithUserInfo(@{SFExtensionMessageKey : message}) ]; }

NSNumber* boolean(bool value) {
  // Not @YES: with GNUstep's headers YES is a cast char, which clang boxes as a number.
  return [NSNumber numberWithBool:value ? YES : NO];
}

inline constexpr char kBareItem[] = "<bare item>";

struct BridgeCase {
  const char* name;
  std::function<NSArray*()> inputItems;
  const char* seenMessage;  // JSON the handler finds as the message; null when it finds none
  const char* reply;        // JSON expected under the message key, or kBareItem
};

void PrintTo(const BridgeCase& bridgeCase, std::ostream* out) { *out << bridgeCase.name; }

class ExtensionBridge : public testing::TestWithParam<BridgeCase> {
protected:
  void SetUp() override {
    HandlerEnvironment environment;
    environment.logSink = &sink;
    environment.opener = &opener;
    environment.temporaryDirectory = temp.path();
    Observed* seen = &observed;
    // The entry point keeps the factory for the principal class; NSExtensionMain is stubbed.
    EXPECT_EQ(extensionMain(0, nullptr,
                            [seen, environment] { return std::make_unique<ObservingPrincipal>(*seen, environment); }),
              42);
  }

  void TearDown() override { (void)extensionMain(0, nullptr, {}); }

  // Sends one request to a fresh principal class, made by name as the system makes it, and
  // checks what every request owes: exactly one completion with exactly one NSExtensionItem.
  // Returns the reply under the message key as JSON text, or kBareItem.
  std::string answer(NSArray* inputItems) {
    @autoreleasepool {
      Class principalClass = NSClassFromString(@"SafariWebExtensionHandler");
      if (principalClass == Nil) {
        ADD_FAILURE() << "no class SafariWebExtensionHandler";
        return "";
      }
      RecordingExtensionContext* context =
          [[[RecordingExtensionContext alloc] initWithInputItems:inputItems] autorelease];
      id<NSExtensionRequestHandling> principal = [[[principalClass alloc] init] autorelease];
      [principal beginRequestWithExtensionContext:context];

      EXPECT_EQ([[context completions] count], 1u) << "completions of one request";
      if ([[context completions] count] != 1) return "";
      id items = [[context completions] objectAtIndex:0];
      if (![items isKindOfClass:[NSArray class]] || [items count] != 1 ||
          ![[items objectAtIndex:0] isKindOfClass:[NSExtensionItem class]]) {
        ADD_FAILURE() << "expected one NSExtensionItem, got " << [[items description] UTF8String];
        return "";
      }
      NSDictionary* userInfo = [[items objectAtIndex:0] userInfo];
      if (userInfo == nil) return kBareItem;
      EXPECT_EQ([userInfo count], 1u) << "the reply dictionary holds the message alone";
      id reply = [userInfo objectForKey:SFExtensionMessageKey];
      if (reply == nil) return "<nothing under SFExtensionMessageKey>";
      std::optional<JsonValue> json = asJson(reply);
      return json ? text(*json) : "<not JSON>";
    }
  }

  TempDir temp;
  RecordingLogSink sink;
  RecordingOpener opener;
  Observed observed;
};

TEST_P(ExtensionBridge, MapsTheRequestAndCompletesItOnceWithTheReply) {
  const BridgeCase& bridgeCase = GetParam();
  NSArray* inputItems = nil;
  @autoreleasepool {
    inputItems = [bridgeCase.inputItems() retain];
  }
  const std::string reply = answer(inputItems);
  [inputItems release];

  EXPECT_TRUE(observed.requestReached);
  if (bridgeCase.seenMessage == nullptr) {
    EXPECT_FALSE(observed.message.has_value()) << text(*observed.message);
  } else if (!observed.message) {
    ADD_FAILURE() << "the handler found no message";
  } else {
    // Compared as values: true and 1 are different values, though they write differently too.
    EXPECT_EQ(*observed.message, parsed(bridgeCase.seenMessage)) << text(*observed.message);
  }
  if (std::string_view(bridgeCase.reply) == kBareItem) {
    EXPECT_EQ(reply, kBareItem);
  } else {
    EXPECT_EQ(parseJson(reply, TopLevel::AnyValue), parsed(bridgeCase.reply)) << reply;
  }
  EXPECT_TRUE(opener.urls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ExtensionBridge,
    testing::Values(
        BridgeCase{"NoInputItems", [] { return @[]; }, nullptr, kBareItem},
        BridgeCase{
            "ForeignFirstItem",
            [] {
              return @[ @"an attachment", itemWithUserInfo(@{SFExtensionMessageKey : @{@"action" : @"getViewports"}}) ];
            },
            nullptr, kBareItem},
        BridgeCase{"ItemWithoutUserInfo", [] { return @[ itemWithUserInfo(nil) ]; }, nullptr, kBareItem},
        BridgeCase{"MessageUnderAnotherKey",
                   [] { return @[ itemWithUserInfo(
                            @{@"message" : @{@"action" : @"getViewports"}}) ]; }, nullptr,
                   kBareItem},
        BridgeCase{"ObjectWithoutAction", [] { return messageItems(
                                                   @{@"page" : @"x",
                                                     @"n" : @3}); },
                   R"({"page":"x","n":3})", R"({"ok":true})"},
        BridgeCase{"Array",
                   [] {
                     return messageItems(@[ @1, @"two", [NSNull null] ]);
                   },
                   R"([1,"two",null])", R"({"ok":true})"},
        BridgeCase{"String", [] { return messageItems(@"capture"); }, R"("capture")", R"({"ok":true})"},
        BridgeCase{"Integer", [] { return messageItems(@7); }, "7", R"({"ok":true})"},
        BridgeCase{"Fraction", [] { return messageItems(@2.5); }, "2.5", R"({"ok":true})"},
        BridgeCase{"True", [] { return messageItems(boolean(true)); }, "true", R"({"ok":true})"},
        BridgeCase{"False", [] { return messageItems(boolean(false)); }, "false", R"({"ok":true})"},
        BridgeCase{"One", [] { return messageItems(@1); }, "1", R"({"ok":true})"},
        BridgeCase{"Zero", [] { return messageItems(@0); }, "0", R"({"ok":true})"},
        BridgeCase{"Null", [] { return messageItems([NSNull null]); }, "null", R"({"ok":true})"},
        BridgeCase{"ActionNotText",
                   [] {
                     return messageItems(@{@"action" : boolean(true), @"flags" : @[ boolean(false), @0 ]});
                   },
                   R"({"action":true,"flags":[false,0]})", R"({"ok":true})"},
        BridgeCase{"GetViewportsWithoutSnapshot", [] { return messageItems(@{@"action" : @"getViewports"}); },
                   R"({"action":"getViewports"})", R"({"ok":true})"}),
    [](const testing::TestParamInfo<BridgeCase>& info) { return info.param.name; });

TEST_F(ExtensionBridge, GetViewportsRepliesWithTheSnapshotAndTrueAsABoolean) {
  @autoreleasepool {
    writeFile(
        temp.file("com.zentravik.tessark-viewports.json"),
        R"([{"name":"Phone","width":390,"height":844,"touch":true},{"name":"Desk","width":1440.5,"height":900}])");
    NSArray* inputItems = messageItems(@{@"action" : @"getViewports"});
    EXPECT_EQ(parseJson(answer(inputItems), TopLevel::AnyValue),
              parsed(R"({"ok":true,"viewports":[{"name":"Phone","width":390,"height":844,"touch":true},)"
                     R"({"name":"Desk","width":1440.5,"height":900}]})"));
  }
}

TEST_F(ExtensionBridge, CaptureReachesTheOpenerWithTheComposedUrl) {
  @autoreleasepool {
    NSArray* inputItems = messageItems(@{
      @"action" : @"capture",
      @"url" : @"https://example.com/a b?q=1&r=2",
      @"title" : [NSString stringWithUTF8String:"Título"],
      @"fullPage" : boolean(true),
      @"scrollY" : @120,
      @"viewports" : @[
        @{@"name" : @"Phone",
          @"width" : @390,
          @"height" : @844}
      ],
    });
    EXPECT_EQ(parseJson(answer(inputItems), TopLevel::AnyValue), parsed(R"({"ok":true})"));
    ASSERT_EQ(opener.urls.size(), 1u);
    EXPECT_EQ(opener.urls.front(),
              "tessark://capture?url=https://example.com/a%20b?q%3D1%26r%3D2&title=T%C3%ADtulo&fullPage=1"
              "&scrollY=120&viewports=Phonex390x844");
    EXPECT_EQ(opener.activates, std::vector<bool>{false});
    EXPECT_TRUE(sink.messages.empty());
  }
}

TEST_F(ExtensionBridge, UnknownActionIsLoggedAndAcknowledged) {
  @autoreleasepool {
    EXPECT_EQ(parseJson(answer(messageItems(@{@"action" : @"Capture"})), TopLevel::AnyValue), parsed(R"({"ok":true})"));
    EXPECT_EQ(sink.messages, std::vector<std::string>{"Unknown action: Capture"});
  }
}

// A principal that never completes fails the bridge's promise on its side: the sender is still
// answered, once. (A principal that throws is answered with a fixed failure message on Apple's
// runtime; clang cannot catch C++ exceptions in Objective-C++ on GCC's runtime, so that path is
// not run here.)
class SilentPrincipal final : public ExtensionRequestHandling {
public:
  void beginRequest(ExtensionContext&) override {}
};

TEST_F(ExtensionBridge, AnsweredOnceWithABareItemWhenThePrincipalNeverCompletesOrThereIsNone) {
  @autoreleasepool {
    (void)extensionMain(0, nullptr, [] { return std::make_unique<SilentPrincipal>(); });
    EXPECT_EQ(answer(messageItems(@{@"action" : @"getViewports"})), kBareItem) << "never completes";
    (void)extensionMain(0, nullptr, {});
    EXPECT_EQ(answer(messageItems(@{@"action" : @"getViewports"})), kBareItem) << "no principal at all";
  }
}

TEST(ExtensionEntryPoint, HandsItsArgumentsToTheHostAndReturnsItsStatus) {
  char program[] = "TessarkExtension";
  char* argv[] = {program, nullptr};
  EXPECT_EQ(extensionMain(1, argv, {}), 42);
  EXPECT_EQ(entryPointCall.argc, 1);
  EXPECT_EQ(entryPointCall.argv, argv);
}

TEST(ExtensionPrincipalClass, IsFoundByTheNameTheBundleGivesAndAnswersRequests) {
  Class principalClass = NSClassFromString(@"SafariWebExtensionHandler");
  ASSERT_NE(principalClass, Nil);
  // Not conformsToProtocol:, which GCC's runtime answers by the protocol object's identity, and
  // each file has its own copy of it.
  EXPECT_TRUE([principalClass instancesRespondToSelector:@selector(beginRequestWithExtensionContext:)]);
}

}  // namespace
}  // namespace tessark::test
