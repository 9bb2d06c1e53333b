#include "registration/text/printable_text.h"

#include <cstdint>

#include "common/utf8.h"

namespace tessark::registration {

namespace {

void appendEscapedByte(std::string& out, unsigned char byte) {
  constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xf];
}

bool isControl(std::uint32_t codePoint) { return codePoint < 0x20 || (codePoint >= 0x7f && codePoint <= 0x9f); }

// Invisible characters that reorder the text around them: a folder name holding one can make a
// line read as something other than what it says.
bool isDirectionalFormat(std::uint32_t codePoint) {
  return (codePoint >= 0x202a && codePoint <= 0x202e) || (codePoint >= 0x2066 && codePoint <= 0x2069) ||
         codePoint == 0x200e || codePoint == 0x200f || codePoint == 0x061c;
}

void appendEscapedCodePoint(std::string& out, std::uint32_t codePoint) {
  constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(codePoint >> shift) & 0xf];
}

}  // namespace

std::string printableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    std::uint32_t codePoint = 0;
    const std::size_t length = utf8Sequence(text, codePoint);
    if (length == 0) {
      appendEscapedByte(out, static_cast<unsigned char>(text.front()));
      text.remove_prefix(1);
      continue;
    }
    if (codePoint == '\n') out += "\\n";
    else if (codePoint == '\r') out += "\\r";
    else if (codePoint == '\t') out += "\\t";
    else if (isDirectionalFormat(codePoint)) appendEscapedCodePoint(out, codePoint);
    else if (isControl(codePoint)) {
      for (std::size_t index = 0; index < length; ++index)
        appendEscapedByte(out, static_cast<unsigned char>(text[index]));
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace tessark::registration
