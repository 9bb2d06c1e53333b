// The macOS temporary directory and UUID seams (platform/*_mac.mm), run against GNUstep's
// Foundation. Only what our code promises on top of Foundation is asserted: GNUstep's directory
// and UUIDs are its own (its UUIDs are not version 4), not Apple's.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "platform/random_uuid.h"
#include "platform/temporary_directory.h"

namespace tessark {
namespace {

TEST(TemporaryDirectoryMac, IsAnAbsolutePathWithoutATrailingSlash) {
  const std::string directory = temporaryDirectory();
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(directory.front(), '/');
  EXPECT_TRUE(directory == "/" || directory.back() != '/') << directory;
}

TEST(RandomUuidMac, DrawsDistinctUpperCaseTextsOfTheCanonicalShape) {
  std::set<std::string> seen;
  for (int draw = 0; draw < 100; ++draw) {
    const std::optional<std::string> uuid = randomUuidString();
    ASSERT_TRUE(uuid.has_value());
    ASSERT_EQ(uuid->size(), 36u) << *uuid;
    for (std::size_t at = 0; at < uuid->size(); ++at) {
      const char c = (*uuid)[at];
      const bool hyphen = at == 8 || at == 13 || at == 18 || at == 23;
      EXPECT_TRUE(hyphen ? c == '-' : ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) << *uuid;
    }
    seen.insert(*uuid);
  }
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace tessark
