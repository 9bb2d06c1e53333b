#include "registration/text/shell_words.h"

#include <algorithm>

#include "registration/text/printable_text.h"

namespace tessark::registration {

namespace {

bool needsNoQuotes(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("@%+=:,./_-").find(c) != std::string_view::npos;
}

// $'...', with every byte that is not printable ASCII written \xNN: bash, zsh and ksh give the
// command the bytes themselves, and the word has nothing left for printableText to escape, so
// what is shown is what is pasted.
std::string ansiCQuoted(std::string_view word) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string quoted = "$'";
  for (const char c : word) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\'' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte >= 0x20 && byte < 0x7f) {
      quoted += c;
    } else {
      quoted += "\\x";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 0xf];
    }
  }
  return quoted + "'";
}

}  // namespace

std::string shellWord(std::string_view word) {
  if (!word.empty() && std::all_of(word.begin(), word.end(), needsNoQuotes)) return std::string(word);
  // Shown through printableText, a newline in single quotes would come out as the two characters
  // \n, and the pasted command would name another file.
  if (printableText(word) != word) return ansiCQuoted(word);
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

}  // namespace tessark::registration
