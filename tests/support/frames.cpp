/*
 * Builds and parses length-prefixed messages with shifts, so the result doesn't depend on the
 * machine's own byte order.
 */
#include "tests/support/frames.h"

#include <cstdint>
#include <cstring>

namespace tessark::test {

std::string frame(std::string_view body) {
  const auto length = static_cast<std::uint32_t>(body.size());
  std::string bytes(4, '\0');
  // A body of 300 bytes gets the length bytes 2C 01 00 00.
  for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xFF);
  bytes.append(body);
  return bytes;
}

std::optional<std::vector<std::string>> splitFrames(std::string_view stream) {
  std::vector<std::string> frames;
  while (!stream.empty()) {
    if (stream.size() < 4) return std::nullopt;
    std::uint32_t length = 0;
    // Without the unsigned cast, a byte of 0x80 or more could sign-extend and spoil the higher
    // bits.
    for (int i = 3; i >= 0; --i)
      length = (length << 8) | static_cast<unsigned char>(stream[static_cast<std::size_t>(i)]);
    // The size check above keeps this subtraction from wrapping.
    if (stream.size() - 4 < length) return std::nullopt;
    frames.emplace_back(stream.substr(4, length));
    stream.remove_prefix(4 + length);
  }
  return frames;
}

}  // namespace tessark::test
