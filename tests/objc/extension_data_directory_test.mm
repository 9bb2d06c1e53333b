// The extension's data directory on macOS (platform/extension_data_directory_mac.mm), run against
// GNUstep's Foundation with stand-ins for the bundle's Info.plist and for the app group's
// container, which GNUstep does not have. Each case runs in a child process of its own, since the
// group's container is looked up once per process.
//
// Built without ARC (GNUstep's runtime here has none).

#import <Foundation/Foundation.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "platform/extension_data_directory.h"
#include "platform/temporary_directory.h"
#include "tests/support/temp_dir.h"

namespace {
NSString* bundleGroup = nil;     // what the bundle's Info.plist names, if anything
NSURL* groupContainer = nil;     // what the system gives for that group, if anything
}  // namespace

// TEST STAND-INS for what the bundle says and what the system grants.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wobjc-protocol-method-implementation"
@implementation NSBundle (TessarkTestInfoDictionary)
- (id)objectForInfoDictionaryKey:(NSString*)key {
  return [key isEqualToString:@"TessarkApplicationGroup"] ? bundleGroup : nil;
}
@end
#pragma clang diagnostic pop

@implementation NSFileManager (TessarkAppleSdkDeclarations)
- (NSURL*)containerURLForSecurityApplicationGroupIdentifier:(NSString*)groupIdentifier {
  return [groupIdentifier isEqualToString:bundleGroup] ? groupContainer : nil;
}
@end

namespace tessark {
namespace {

struct Case {
  const char* name;
  NSString* group;
  bool containerGranted;
  bool expectContainer;
  int expectedReports;  // over two lookups
};

// In the child: looks twice, and exits 0 when the directory and the reports are as expected.
void lookTwiceAndExit(const Case& test, const std::string& container) {
  @autoreleasepool {
    bundleGroup = test.group;
    groupContainer = test.containerGranted ? [NSURL fileURLWithPath:[NSString stringWithUTF8String:container.c_str()]] : nil;
    int reports = 0;
    std::string reason;
    const auto report = [&](std::string_view text) {
      ++reports;
      reason = std::string(text);
    };
    const std::string first = extensionDataDirectory(report);
    const std::string second = extensionDataDirectory(report);
    const std::string expected = test.expectContainer ? container : temporaryDirectory();
    struct stat info {};
    const bool exists = ::stat(first.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    const bool ok = first == expected && second == expected && exists && reports == test.expectedReports &&
                    (reports == 0 || reason.find("app group") != std::string::npos);
    if (!ok) {
      std::fprintf(stderr, "%s: got %s and %s, expected %s; %d reports (%s)\n", test.name, first.c_str(),
                   second.c_str(), expected.c_str(), reports, reason.c_str());
    }
    std::exit(ok ? 0 : 1);
  }
}

TEST(ExtensionDataDirectoryMac, IsTheAppGroupsContainerWhenTheBundleNamesOneAndTheSystemGrantsIt) {
  testing::FLAGS_gtest_death_test_style = "fast";  // a fresh lookup in each forked child
  const test::TempDir scratch;
  const std::string container = scratch.path() + "/Group Containers/ABCDE12345.com.zentravik.tessark";
  const Case cases[] = {
      {"no group named", nil, false, false, 0},
      {"group granted", @"ABCDE12345.com.zentravik.tessark", true, true, 0},
      {"group not granted", @"ABCDE12345.com.zentravik.tessark", false, false, 1},
  };
  for (const Case& test : cases) {
    EXPECT_EXIT(lookTwiceAndExit(test, container), testing::ExitedWithCode(0), "") << test.name;
  }
}

}  // namespace
}  // namespace tessark
