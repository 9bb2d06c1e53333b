#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "common/padded_buffer.h"

namespace tessark {
namespace {

bool paddingIsZero(const PaddedBuffer& buffer) {
  const char* padding = buffer.data() + buffer.capacity();
  return std::all_of(padding, padding + PaddedBuffer::kPadding, [](char c) { return c == 0; });
}

// Sizes on both sides of the switch to mapped storage, and ones whose padding crosses into the
// next page or the next 2 MiB: every byte of capacity and padding must be there, and the
// padding clear.
TEST(PaddedBuffer, EveryByteUpToThePaddingIsUsable) {
  const std::size_t sizes[] = {0,
                               1,
                               kHugePageThreshold - 1,
                               kHugePageThreshold,
                               kHugePageThreshold + 4096 - PaddedBuffer::kPadding / 2,
                               3 * kHugePageBytes - PaddedBuffer::kPadding / 2,
                               3 * kHugePageBytes + 1};
  for (const std::size_t size : sizes) {
    SCOPED_TRACE(size);
    PaddedBuffer buffer(size);
    ASSERT_EQ(buffer.capacity(), size);
    EXPECT_TRUE(paddingIsZero(buffer));
    if (size > 0) std::memset(buffer.data(), 'x', size);
    buffer.setSize(size);
    EXPECT_EQ(buffer.view(), std::string(size, 'x'));
    EXPECT_TRUE(paddingIsZero(buffer));
  }
}

TEST(PaddedBuffer, ShortContentIsFollowedByZeros) {
  PaddedBuffer buffer(kHugePageThreshold + 10);
  std::memset(buffer.data(), 'x', buffer.capacity());
  buffer.setSize(5);
  EXPECT_EQ(buffer.view(), "xxxxx");
  EXPECT_TRUE(
      std::all_of(buffer.data() + 5, buffer.data() + 5 + PaddedBuffer::kPadding, [](char c) { return c == 0; }));
}

// Storage changes hands between buffers of either kind and is given back the way it was taken;
// a mismatch shows under the sanitizers.
TEST(PaddedBuffer, MovesKeepStorageAndItsRelease) {
  PaddedBuffer large = PaddedBuffer::copyOf(std::string(kHugePageThreshold, 'L'));
  PaddedBuffer small = PaddedBuffer::copyOf("small");
  std::swap(large, small);
  EXPECT_EQ(large.view(), "small");
  EXPECT_EQ(small.view().size(), kHugePageThreshold);
  EXPECT_EQ(small.view().back(), 'L');
  large = std::move(small);
  EXPECT_EQ(large.view().size(), kHugePageThreshold);
}

}  // namespace
}  // namespace tessark
