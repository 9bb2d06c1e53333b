#include "platform/extension_data_directory.h"

#import <Foundation/Foundation.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <optional>

#include "common/error.h"
#include "platform/temporary_directory.h"

namespace tessark {

namespace {

// The key the build writes into the bundle's Info.plist when TESSARK_APP_GROUP is set. Reading
// the group from there keeps the program the same with or without one: the group is data, sealed
// into the bundle with it by the signature.
NSString* const kAppGroupInfoKey = @"TessarkApplicationGroup";

struct GroupContainer {
  std::optional<std::string> path;  // absent: use the temporary directory
  std::string fallbackReason;       // why, when a group was named; empty when none was
};

// Absent when a file can be created in the folder and removed again; else what went wrong.
std::optional<Error> cannotWriteIn(const std::string& directory) {
  std::string probe = directory + "/.tessark-probe-XXXXXX";
  const int descriptor = ::mkstemp(probe.data());
  if (descriptor < 0) return systemError("couldn't create a file in " + directory);
  ::close(descriptor);
  if (::unlink(probe.c_str()) != 0) return systemError("couldn't remove " + probe);
  return std::nullopt;
}

GroupContainer lookUpGroupContainer() {
  @autoreleasepool {
    id group = [[NSBundle mainBundle] objectForInfoDictionaryKey:kAppGroupInfoKey];
    if (group == nil) return {};
    if (![group isKindOfClass:[NSString class]] || [group length] == 0) {
      return {std::nullopt, "the bundle's TessarkApplicationGroup is not an app group identifier"};
    }
    const std::string name = [group UTF8String] != nullptr ? std::string([group UTF8String]) : std::string();
    // On macOS this is a URL of the expected form even for a group the process may not use (no
    // entitlement for it, or a signature without that Team ID): only iOS answers nil. Whether
    // the folder can be used shows only by using it, below.
    NSURL* container = [[NSFileManager defaultManager] containerURLForSecurityApplicationGroupIdentifier:group];
    if (container == nil || !container.fileURL) {
      return {std::nullopt, "the system gives no container for app group " + name};
    }
    // Succeeds on a folder that is there already, usable or not.
    NSError* error = nil;
    if (![[NSFileManager defaultManager] createDirectoryAtURL:container
                                  withIntermediateDirectories:YES
                                                   attributes:nil
                                                        error:&error]) {
      const char* reason = error.localizedDescription.UTF8String;
      return {std::nullopt, "the container of app group " + name +
                                " can't be created: " + (reason != nullptr ? reason : "no reason given")};
    }
    const char* path = container.path.fileSystemRepresentation;
    if (path == nullptr || path[0] != '/') {
      return {std::nullopt, "the container of app group " + name + " has no usable path"};
    }
    std::string directory(path);
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    if (auto problem = cannotWriteIn(directory)) {
      return {std::nullopt, "the container of app group " + name + " can't be written (" + problem->text +
                                "): is the extension signed with that group's entitlement and its Team ID?"};
    }
    return {directory, {}};
  }
}

}  // namespace

std::string extensionDataDirectory(const std::function<void(std::string_view)>& reportFallback) {
  // Looked up once: the bundle and its entitlements don't change while the process runs.
  static const GroupContainer container = lookUpGroupContainer();
  if (container.path) return *container.path;
  static std::atomic<bool> reported{false};
  if (!container.fallbackReason.empty() && reportFallback && !reported.exchange(true)) {
    reportFallback(container.fallbackReason);
  }
  return temporaryDirectory();
}

}  // namespace tessark
