// The macOS URL opener (handoff/url_opener_mac.mm) run against GNUstep's Foundation, with a
// recording stand-in for AppKit's workspace, which GNUstep's Foundation does not have.
//
// Built without ARC (GNUstep's runtime here has none), so this file manages memory by hand.

#import <AppKit/AppKit.h>  // our test declarations, from tests/objc/sdk
#import <Foundation/Foundation.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "handoff/url_opener.h"
#include "tests/objc/failing_allocations.h"

// TEST STAND-IN for the blocks runtime, which GCC's Objective-C runtime lacks: the class pointer
// of blocks made on the stack. The workspace below only calls the block it is given, before
// returning, so nothing ever copies one.
extern "C" {
void* _NSConcreteStackBlock[32];
}

namespace {

struct OpenRequest {
  std::string url;
  bool activates = true;
};
std::vector<OpenRequest> openRequests;
bool reportOpens = true;       // whether the workspace calls the completion handler
NSError* reportedError = nil;  // what the workspace reports
bool allocationsFailWhileReporting = false;

}  // namespace

// TEST STAND-INS for AppKit's classes, as declared in apple_sdk_declarations.h.
@implementation NSRunningApplication
@end

// GCC's runtime takes no instance variables in an @implementation, so the one configuration an
// open makes keeps its setting here.
static BOOL configurationActivates = YES;

@implementation NSWorkspaceOpenConfiguration
+ (instancetype)configuration {
  configurationActivates = YES;  // AppKit's default
  return [[[self alloc] init] autorelease];
}
- (id)copyWithZone:(NSZone*)zone {
  (void)zone;
  return [self retain];
}
- (BOOL)activates {
  return configurationActivates;
}
- (void)setActivates:(BOOL)activates {
  configurationActivates = activates;
}
@end

@implementation NSWorkspace
+ (NSWorkspace*)sharedWorkspace {
  static NSWorkspace* workspace = [[NSWorkspace alloc] init];
  return workspace;
}
- (void)openURL:(NSURL*)url
        configuration:(NSWorkspaceOpenConfiguration*)configuration
    completionHandler:(void (^)(NSRunningApplication* app, NSError* error))completionHandler {
  openRequests.push_back({std::string(url.absoluteString.UTF8String), configuration.activates == YES});
  if (reportOpens && completionHandler != nullptr) {
    tessark::test::failAllocations(allocationsFailWhileReporting);
    completionHandler(nil, reportedError);
    tessark::test::failAllocations(false);
  }
}
@end

// TEST STAND-IN for macOS 14's strict parsing. GNUstep's NSURL refuses some URLs Apple's takes
// (a custom scheme with a query and no path among them), so the stand-in keeps the text itself
// and refuses, as Apple's strict parsing does, text with characters a URL cannot hold as they
// stand: spaces, controls and anything beyond ASCII.
@interface StrictlyParsedURL : NSURL {
  NSString* text_;
}
@end

@implementation StrictlyParsedURL
- (instancetype)initWithText:(NSString*)text {
  if ((self = [super initWithString:@"http://localhost/"])) text_ = [text copy];
  return self;
}
- (void)dealloc {
  [text_ release];
  [super dealloc];
}
- (NSString*)absoluteString {
  return text_;
}
@end

@implementation NSURL (TessarkAppleSdkDeclarations)
+ (instancetype)URLWithString:(NSString*)URLString encodingInvalidCharacters:(BOOL)encodingInvalidCharacters {
  EXPECT_EQ(encodingInvalidCharacters, NO) << "the composed text must reach the workspace unchanged";
  for (NSUInteger at = 0; at < URLString.length; ++at) {
    const unichar c = [URLString characterAtIndex:at];
    if (c <= 0x20 || c >= 0x7F) return nil;
  }
  return [[[StrictlyParsedURL alloc] initWithText:URLString] autorelease];
}
@end

namespace tessark {
namespace {

class UrlOpenerMac : public testing::Test {
protected:
  void SetUp() override {
    openRequests.clear();
    reportOpens = true;
    reportedError = nil;
    allocationsFailWhileReporting = false;
  }

  // What the opener reported before open() returned; absent when it has not reported yet.
  std::optional<OpenOutcome> open(const std::string& url, bool activates) {
    OpenWait wait;
    OpenConfiguration configuration;
    configuration.activates = activates;
    @autoreleasepool {
      systemUrlOpener().open(url, configuration, wait.completion());
    }
    return wait.waitUntil(std::chrono::steady_clock::now());
  }
};

TEST_F(UrlOpenerMac, HandsTheComposedTextAndTheActivationSettingToTheWorkspace) {
  const std::string url = "tessark://capture?url=https://example.com/a%20b&title=T%C3%ADtulo&fullPage=1";
  for (const bool activates : {false, true}) {
    const std::optional<OpenOutcome> outcome = open(url, activates);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->failure.has_value());
  }
  ASSERT_EQ(openRequests.size(), 2u);
  EXPECT_EQ(openRequests[0].url, url);
  EXPECT_FALSE(openRequests[0].activates);
  EXPECT_TRUE(openRequests[1].activates);
}

TEST_F(UrlOpenerMac, CompletesOnlyWhenTheWorkspaceReports) {
  reportOpens = false;
  EXPECT_FALSE(open("tessark://capture?url=x", false).has_value());
  EXPECT_EQ(openRequests.size(), 1u);
}

// The workspace's completion handler runs on AppKit's queue, which a C++ exception must not
// reach: running out of memory while the report is made still completes the open, with a fixed text.
TEST_F(UrlOpenerMac, AFailureReportedByTheWorkspaceReachesTheCallerEvenWithoutMemory) {
  const char* const description = "no application is registered for the URL's scheme";
  struct Case {
    bool allocationsFail;
    std::string expected;
  };
  for (const Case& test : {Case{false, description}, Case{true, kOpenReportFailure}}) {
    @autoreleasepool {
      reportedError = [NSError errorWithDomain:@"TessarkTest"
                                          code:1
                                      userInfo:@{
                                        NSLocalizedDescriptionKey : @(description)
                                      }];
      allocationsFailWhileReporting = test.allocationsFail;
      const std::optional<OpenOutcome> outcome = open("tessark://capture?url=x", false);
      ASSERT_TRUE(outcome.has_value()) << "allocations fail: " << test.allocationsFail;
      EXPECT_EQ(outcome->failure, std::optional<std::string>(test.expected));
    }
  }
}

TEST_F(UrlOpenerMac, TextThatIsNotAUrlCompletesAtOnceWithoutAnOpen) {
  const std::optional<OpenOutcome> outcome = open("tessark://capture?title=a b", false);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_TRUE(outcome->failure.has_value()) << "the caller's log should say why nothing opened";
  EXPECT_TRUE(openRequests.empty());
}

}  // namespace
}  // namespace tessark
