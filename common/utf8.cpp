#include "common/utf8.h"

namespace tessark {

namespace {

// The forms of a multi-byte UTF-8 sequence by its lead byte, and the least code point each may
// encode (anything lower is an overlong form).
struct Utf8Form {
  unsigned char leadMask;
  unsigned char lead;
  std::size_t length;
  std::uint32_t minimum;
};
constexpr Utf8Form kUtf8Forms[] = {{0xe0, 0xc0, 2, 0x80}, {0xf0, 0xe0, 3, 0x800}, {0xf8, 0xf0, 4, 0x10000}};

}  // namespace

std::size_t utf8Sequence(std::string_view text, std::uint32_t& codePoint) {
  if (text.empty()) return 0;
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
    const bool valid =
        codePoint >= form.minimum && codePoint <= 0x10ffff && !(codePoint >= 0xd800 && codePoint <= 0xdfff);
    return valid ? form.length : 0;
  }
  return 0;
}

}  // namespace tessark
