#include "common/escaped_text.h"

#include <algorithm>

#include "common/utf8.h"

namespace tessark {

namespace {

constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";

bool isControl(std::uint32_t codePoint) { return codePoint < 0x20 || (codePoint >= 0x7f && codePoint <= 0x9f); }

// Characters that show nothing of their own but break the line (U+2028, U+2029, which some
// viewers and JavaScript take as line ends), hide text (zero-width ones) or reorder what is shown
// around them (bidirectional formats): a line holding one can read as something it does not say.
bool isInvisibleFormat(std::uint32_t codePoint) {
  return codePoint == 0x061c || codePoint == 0x180e || (codePoint >= 0x200b && codePoint <= 0x200f) ||
         codePoint == 0x2028 || codePoint == 0x2029 || (codePoint >= 0x202a && codePoint <= 0x202e) ||
         (codePoint >= 0x2060 && codePoint <= 0x2064) || (codePoint >= 0x2066 && codePoint <= 0x2069) ||
         codePoint == 0xfeff;
}

void appendEscapedBytes(std::string& out, std::string_view bytes) {
  constexpr char kHex[] = "0123456789abcdef";
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    out += "\\x";
    out += kHex[value >> 4];
    out += kHex[value & 0xf];
  }
}

void appendEscapedCodePoint(std::string& out, std::uint32_t codePoint) {
  constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(codePoint >> shift) & 0xf];
}

// How the character (or the stray byte) at the start of `text` is shown; `length` tells how
// many bytes of `text` it took.
std::string shownCharacter(std::string_view text, InvalidUtf8 invalid, std::size_t& length) {
  std::uint32_t codePoint = 0;
  length = utf8Sequence(text, codePoint);
  std::string shown;
  if (length == 0) {
    length = 1;
    if (invalid == InvalidUtf8::Replaced) return kReplacementCharacter;
    appendEscapedBytes(shown, text.substr(0, 1));
    return shown;
  }
  if (codePoint == '\n') return "\\n";
  if (codePoint == '\r') return "\\r";
  if (codePoint == '\t') return "\\t";
  if (isControl(codePoint)) {
    appendEscapedBytes(shown, text.substr(0, length));
  } else if (isInvisibleFormat(codePoint)) {
    appendEscapedCodePoint(shown, codePoint);
  } else {
    shown.assign(text.substr(0, length));
  }
  return shown;
}

}  // namespace

std::string escapedText(std::string_view text, InvalidUtf8 invalid, std::size_t maxBytes) {
  std::string out;
  out.reserve(std::min(text.size(), maxBytes));
  while (!text.empty()) {
    std::size_t length = 0;
    const std::string shown = shownCharacter(text, invalid, length);
    if (shown.size() > maxBytes - out.size()) break;
    out += shown;
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace tessark
