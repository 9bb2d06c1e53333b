#include "handoff/url_opener.h"

#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>

namespace tessark {

namespace {

// Text that is not a URL as it stands gives no URL: it is not percent-encoded into another one,
// so what reaches the application is exactly the text that was composed.
NSURL* urlFrom(const std::string& text) {
  NSString* string = [NSString stringWithUTF8String:text.c_str()];
  if (string == nil) return nil;
  return [NSURL URLWithString:string encodingInvalidCharacters:NO];
}

// Only Foundation's objects here: the C++ text is made inside reportOpenOutcome, which never throws.
const char* failureOf(NSError* error) {
  if (error == nil) return nullptr;
  const char* description = error.localizedDescription.UTF8String;
  return description != nullptr ? description : "the workspace gave no reason";
}

class WorkspaceUrlOpener final : public UrlOpener {
public:
  // The workspace reports on a queue of its own; the completion is carried there by the block,
  // which holds its own copy of it, so a report after the caller stopped waiting is harmless.
  void open(const std::string& url, const OpenConfiguration& configuration, OpenCompletion completion) override {
    @autoreleasepool {
      NSURL* target = urlFrom(url);
      if (target == nil) {
        // Nothing can be opened, so there is nothing to wait for.
        reportOpenOutcome(completion, "the system does not take the capture URL as a URL");
        return;
      }
      NSWorkspaceOpenConfiguration* workspaceConfiguration = [NSWorkspaceOpenConfiguration configuration];
      workspaceConfiguration.activates = configuration.activates ? YES : NO;
      [[NSWorkspace sharedWorkspace] openURL:target
                               configuration:workspaceConfiguration
                           completionHandler:^(NSRunningApplication*, NSError* error) {
                             // AppKit's queue runs this: no C++ exception may unwind into it.
                             reportOpenOutcome(completion, failureOf(error));
                           }];
    }
  }
};

}  // namespace

UrlOpener& systemUrlOpener() {
  // Never destroyed, so it stays usable for as long as any thread of the process runs.
  static WorkspaceUrlOpener* const opener = new WorkspaceUrlOpener;
  return *opener;
}

}  // namespace tessark
