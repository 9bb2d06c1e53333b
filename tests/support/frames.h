#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessark::test {

// The native-messaging frame of `body`: 4 little-endian length bytes, then the body.
std::string frame(std::string_view body);

// Splits a stream of frames; absent if the stream holds a partial frame.
std::optional<std::vector<std::string>> splitFrames(std::string_view stream);

}  // namespace tessark::test
