#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tessark {

// The length of the well-formed UTF-8 sequence at the start of `text`, with the code point it
// encodes in `codePoint`; 0 when there is none (an empty text, a stray continuation byte, a cut
// sequence, an overlong form, a surrogate or a value beyond U+10FFFF).
std::size_t utf8Sequence(std::string_view text, std::uint32_t& codePoint);

}  // namespace tessark
