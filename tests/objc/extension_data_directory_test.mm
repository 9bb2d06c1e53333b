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
NSString* bundleGroup = nil;  // what the bundle's Info.plist names, if anything
NSURL* groupContainer = nil;  // what the system gives for that group, if anything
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

// What the system answers for the group. macOS answers a folder's URL for any group, whether the
// process may use it or not; only iOS answers nil.
enum class Answer { Nothing, UsableFolder, UnwritableFolder };

struct Case {
  const char* name;
  NSString* group;
  Answer answer;
  bool expectContainer;
  int expectedReports;  // over two lookups
};

// Whether the probe that proves the folder usable left a file in it.
bool leftBehind(const std::string& folder) {
  NSArray* names =
      [[NSFileManager defaultManager] contentsOfDirectoryAtPath:[NSString stringWithUTF8String:folder.c_str()]
                                                          error:nullptr];
  return names != nil && names.count != 0;
}

// In the child: looks twice, and exits 0 when the directory and the reports are as expected.
void lookTwiceAndExit(const Case& test, const std::string& container) {
  @autoreleasepool {
    bundleGroup = test.group;
    // A folder that is there but where no one, root included, may create a file, as the sandbox
    // keeps a group's container from a process without the group's entitlement.
    const char* unwritable = "/proc";
    groupContainer = test.answer == Answer::Nothing
                         ? nil
                         : [NSURL fileURLWithPath:[NSString stringWithUTF8String:test.answer == Answer::UsableFolder
                                                                                     ? container.c_str()
                                                                                     : unwritable]];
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
                    (reports == 0 || reason.find("app group") != std::string::npos) && !leftBehind(container);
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
      {"no group named", nil, Answer::Nothing, false, 0},
      {"group granted", @"ABCDE12345.com.zentravik.tessark", Answer::UsableFolder, true, 0},
      {"group not granted: a folder that can't be written", @"ABCDE12345.com.zentravik.tessark",
       Answer::UnwritableFolder, false, 1},
      {"no container at all", @"ABCDE12345.com.zentravik.tessark", Answer::Nothing, false, 1},
  };
  for (const Case& test : cases) {
    EXPECT_EXIT(lookTwiceAndExit(test, container), testing::ExitedWithCode(0), "") << test.name;
  }
}

}  // namespace
}  // namespace tessark
