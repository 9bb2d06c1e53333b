#include "platform/random_uuid.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <string_view>

#include "tests/support/uuid_shape.h"

namespace tessark {
namespace {

using test::isCanonicalVersion4;

TEST(RandomUuidTest, DrawsDistinctCanonicalVersion4TextsWithEveryFreeDigitVarying) {
  constexpr int kDraws = 500;
  std::set<std::string> seen;
  std::array<std::set<char>, 36> digitsAt;
  for (int i = 0; i < kDraws; ++i) {
    const auto uuid = randomUuidString();
    ASSERT_TRUE(uuid.has_value());
    ASSERT_TRUE(isCanonicalVersion4(*uuid)) << *uuid;
    seen.insert(*uuid);
    for (std::size_t at = 0; at < uuid->size(); ++at) digitsAt[at].insert((*uuid)[at]);
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kDraws));

  // A digit stuck at one value betrays a byte that is not drawn, or a nibble read wrongly.
  for (std::size_t at = 0; at < digitsAt.size(); ++at) {
    if (at == 8 || at == 13 || at == 18 || at == 23) continue;  // hyphens
    if (at == 14) continue;                                     // the version
    const std::size_t expected = at == 19 ? 4 : 16;             // the variant leaves 8, 9, A, B
    EXPECT_EQ(digitsAt[at].size(), expected) << "digit " << at;
  }
}

}  // namespace
}  // namespace tessark
