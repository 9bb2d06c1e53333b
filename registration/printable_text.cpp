#include "registration/printable_text.h"

#include <cstdint>

namespace tessark::registration {

namespace {

void appendEscapedByte(std::string& out, unsigned char byte) {
  constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xf];
}

// The forms of a multi-byte UTF-8 sequence by its lead byte, and the least code point each may
// encode (anything lower is an overlong form).
struct Utf8Form {
  unsigned char leadMask;
  unsigned char lead;
  std::size_t length;
  std::uint32_t minimum;
};
constexpr Utf8Form kUtf8Forms[] = {{0xe0, 0xc0, 2, 0x80}, {0xf0, 0xe0, 3, 0x800}, {0xf8, 0xf0, 4, 0x10000}};

// The length of the valid UTF-8 sequence at the start of `text` and the code point it encodes;
// a length of 0 when it is not valid (overlong forms and surrogates included).
std::size_t utf8Sequence(std::string_view text, std::uint32_t& codePoint) {
  const auto byte = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
  if (byte(0) < 0x80) {
    codePoint = byte(0);
    return 1;
  }
  for (const Utf8Form& form : kUtf8Forms) {
    if ((byte(0) & form.leadMask) != form.lead) continue;
    if (text.size() < form.length) return 0;
    codePoint = byte(0) & static_cast<unsigned char>(~form.leadMask);
    for (std::size_t index = 1; index < form.length; ++index) {
      if ((byte(index) & 0xc0) != 0x80) return 0;
      codePoint = (codePoint << 6) | (byte(index) & 0x3fu);
    }
    const bool valid = codePoint >= form.minimum && codePoint <= 0x10ffff && !(codePoint >= 0xd800 && codePoint <= 0xdfff);
    return valid ? form.length : 0;
  }
  return 0;
}

bool isControl(std::uint32_t codePoint) { return codePoint < 0x20 || (codePoint >= 0x7f && codePoint <= 0x9f); }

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
    else if (isControl(codePoint)) {
      for (std::size_t index = 0; index < length; ++index) appendEscapedByte(out, static_cast<unsigned char>(text[index]));
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace tessark::registration
