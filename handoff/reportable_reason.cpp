#include "handoff/reportable_reason.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "common/escaped_text.h"
#include "common/utf8.h"

namespace tessark {

namespace {

// How a character next to a match in a reason bears on whether the match is a whole address.
enum class Neighbour {
  Word,         // carries a word or an address on: letters, digits, other scripts
  Punctuation,  // can sit inside an address, or end a sentence after one: a word beyond it decides
  Apart,        // cannot be part of one: spaces, double and typographic quotes, <>, the text's ends
};

struct Character {
  std::uint32_t codePoint;
  std::size_t length;
  bool utf8;
};

Character firstCharacter(std::string_view text) {
  std::uint32_t codePoint = 0;
  const std::size_t length = utf8Sequence(text, codePoint);
  return length == 0 ? Character{0, 1, false} : Character{codePoint, length, true};
}

Character lastCharacter(std::string_view text) {
  std::size_t start = text.size() - 1;
  // A sequence is at most four bytes: its lead and up to three continuation bytes.
  while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  const Character character = firstCharacter(text.substr(start));
  if (character.utf8 && start + character.length == text.size()) return character;
  return {0, 1, false};
}

Neighbour neighbourKind(const Character& character) {
  if (!character.utf8) return Neighbour::Apart;
  const std::uint32_t c = character.codePoint;
  if (c < 0x80) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return Neighbour::Word;
    return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(static_cast<char>(c)) != std::string_view::npos
               ? Neighbour::Punctuation
               : Neighbour::Apart;
  }
  if (c == 0x2019) return Neighbour::Punctuation;  // the apostrophe of typeset text
  // Latin-1's signs and spaces, general punctuation (typographic quotes among them), CJK
  // punctuation and the replacement character; the rest of Unicode is taken as letters.
  const bool sign = c <= 0xBF || c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c <= 0x206F) ||
                    (c >= 0x3000 && c <= 0x303F) || c == 0xFFFD;
  return sign ? Neighbour::Apart : Neighbour::Word;
}

// Whether the text on one side of a match carries the address or word on: a letter or digit
// does, at once or beyond punctuation ("e.com.evil", "couldn't"); punctuation that leads only to
// a space or the end ("https://e.com." at a sentence's end) does not. `before` is read backwards.
bool carriesOn(std::string_view side, bool before) {
  while (!side.empty()) {
    const Character character = before ? lastCharacter(side) : firstCharacter(side);
    switch (neighbourKind(character)) {
      case Neighbour::Word: return true;
      case Neighbour::Apart: return false;
      case Neighbour::Punctuation: break;
    }
    if (before) {
      side.remove_suffix(character.length);
    } else {
      side.remove_prefix(character.length);
    }
  }
  return false;
}

// `text` with each of `addresses` replaced by kUrlStandIn wherever it stands whole, not where it
// is part of a word or of a longer address: a page address "u" leaves "supported" alone. Where
// two could start at one place, the earlier in `addresses` wins. All are looked for in the text as
// it came, so one address never matches inside the stand-in put for another.
std::string withWholeAddressesReplaced(std::string_view text, std::initializer_list<std::string_view> addresses) {
  std::string replaced;
  replaced.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto whole = std::find_if(addresses.begin(), addresses.end(), [&](std::string_view address) {
      return !address.empty() && text.substr(at).starts_with(address) && !carriesOn(text.substr(0, at), true) &&
             !carriesOn(text.substr(at + address.size()), false);
    });
    if (whole != addresses.end()) {
      replaced += kUrlStandIn;
      at += whole->size();
    } else {
      replaced += text[at++];
    }
  }
  return replaced;
}

}  // namespace

std::string reportableOpenFailure(std::string_view reason, std::string_view captureUrl, std::string_view pageAddress,
                                  std::string_view note) {
  // The capture URL first, so that where both start at one place the whole of it goes.
  const std::string replaced = withWholeAddressesReplaced(reason, {captureUrl, pageAddress});
  // The reason goes into a JSON reply, which must be UTF-8, and into a one-line log entry.
  if (note.empty()) return loggableText(replaced, kMaxOpenFailureReasonBytes);
  const std::string ownNote = " " + loggableText(note, kMaxOpenFailureReasonBytes / 2);
  return loggableText(replaced, kMaxOpenFailureReasonBytes - ownNote.size()) + ownNote;
}

}  // namespace tessark
