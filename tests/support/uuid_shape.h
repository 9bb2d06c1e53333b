/*
 * Checks the spelling of a UUID character by character, so lower-case digits, braces or missing
 * hyphens all fail.
 */
#pragma once

#include <string_view>

namespace tessark::test {

// 8-4-4-4-12 upper-case hexadecimal digits, version 4, variant 10xx.
inline bool isCanonicalVersion4(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const bool hyphen = at == 8 || at == 13 || at == 18 || at == 23;
    const bool hexDigit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (hyphen ? c != '-' : !hexDigit) return false;
  }
  // Index 14 starts the third group and 19 the fourth; 8, 9, A and B are the digits whose top bits
  // are 10.
  return text[14] == '4' && std::string_view("89AB").find(text[19]) != std::string_view::npos;
}

}  // namespace tessark::test
