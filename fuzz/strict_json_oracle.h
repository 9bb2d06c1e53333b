/*
 * Recursive descent over a string_view: judge() is the sole entry, making an oracle for one text
 * and walking it with a single cursor, at_. value() picks a rule by the next byte, and object()
 * and array() call back into it for what they contain. A rule that succeeds leaves the cursor just
 * past what it accepted. A refusal passes straight up to judge() without rewinding the cursor, so
 * nothing more can be read with that oracle.
 */
#pragma once

// A second, deliberately simple reader of strict JSON, written from the grammar alone, that the
// fuzz targets hold the real reader against. It only judges; it builds nothing.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tessark::fuzz {

struct OracleVerdict {
  bool valid = false;
  // Set from the first byte past whitespace before anything is parsed, so it can be set while
  // valid is false: `x` gives 'n'.
  char topLevel = 0;                // '{', '[', '"', 'n' (number), 't' (true/false/null)
  // True for `[]` too, as no element contradicts it.
  bool arrayOfObjectsOnly = false;  // top level is an array whose elements are all objects
};

class StrictJsonOracle {
public:
  static OracleVerdict judge(std::string_view text) {
    StrictJsonOracle oracle(text);
    OracleVerdict verdict;
    oracle.skipWhitespace();
    if (oracle.atEnd()) return verdict;
    verdict.topLevel = oracle.kindHere();
    bool allObjects = true;
    if (!oracle.value(0, &allObjects)) return verdict;
    oracle.skipWhitespace();
    // Text left over refuses the whole: `{} 1` stops at the 1.
    verdict.valid = oracle.atEnd();
    verdict.arrayOfObjectsOnly = verdict.valid && verdict.topLevel == '[' && allObjects;
    return verdict;
  }

private:
  // The outermost container is depth 1, so 512 nested ones pass and a 513th is refused, which
  // bounds the recursion.
  static constexpr int kMaxDepth = 512;

  explicit StrictJsonOracle(std::string_view text) : text_(text) {}

  bool atEnd() const { return at_ >= text_.size(); }
  // Gives 0 at the end, which starts no token, so callers can compare without checking for the end
  // first.
  unsigned char peek() const { return atEnd() ? 0 : static_cast<unsigned char>(text_[at_]); }
  char kindHere() const {
    switch (peek()) {
      case '{': return '{';
      case '[': return '[';
      case '"': return '"';
      case 't':
      case 'f':
      case 'n': return 't';
      default: return 'n';
    }
  }

  void skipWhitespace() {
    while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++at_;
  }

  // `elementsAllObjects` is told whether every element of an array value is an object.
  bool value(int depth, bool* elementsAllObjects) {
    switch (peek()) {
      case '{': return object(depth + 1);
      case '[': return array(depth + 1, elementsAllObjects);
      case '"': return string();
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: return number();
    }
  }

  bool object(int depth) {
    if (depth > kMaxDepth) return false;
    ++at_;
    skipWhitespace();
    if (peek() == '}') return ++at_, true;
    for (;;) {
      skipWhitespace();
      // A key is required after a comma, so `{"a":1,}` is refused.
      if (peek() != '"' || !string()) return false;
      skipWhitespace();
      if (peek() != ':') return false;
      ++at_;
      skipWhitespace();
      if (!value(depth, nullptr)) return false;
      skipWhitespace();
      if (peek() == ',') {
        ++at_;
        continue;
      }
      if (peek() == '}') return ++at_, true;
      return false;
    }
  }

  bool array(int depth, bool* elementsAllObjects) {
    if (depth > kMaxDepth) return false;
    ++at_;
    skipWhitespace();
    if (peek() == ']') return ++at_, true;
    for (;;) {
      skipWhitespace();
      // Only the outermost array gets a pointer; what it holds is read with nullptr, so
      // `[{"a":[1]}]` keeps the flag true.
      if (elementsAllObjects != nullptr && peek() != '{') *elementsAllObjects = false;
      if (!value(depth, nullptr)) return false;
      skipWhitespace();
      if (peek() == ',') {
        ++at_;
        continue;
      }
      if (peek() == ']') return ++at_, true;
      return false;
    }
  }

  bool literal(std::string_view word) {
    // substr() stops at the text's end, so a cut-off `tru` compares unequal.
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  bool digits() {
    const std::size_t start = at_;
    while (peek() >= '0' && peek() <= '9') ++at_;
    return at_ > start;
  }

  // The grammar, and a value a double can hold (1e400 is refused, as the real reader does).
  bool number() {
    const std::size_t start = at_;
    if (peek() == '-') ++at_;
    // A leading zero ends the integer part: in `01` the 1 is left over and the caller refuses it.
    if (peek() == '0') {
      ++at_;
    } else if (!digits()) {
      return false;
    }
    if (peek() == '.') {
      ++at_;
      if (!digits()) return false;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++at_;
      if (peek() == '+' || peek() == '-') ++at_;
      if (!digits()) return false;
    }
    const std::string token(text_.substr(start, at_ - start));
    return !std::isinf(std::strtod(token.c_str(), nullptr));
  }

  bool hex4(std::uint32_t& unit) {
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const unsigned char c = peek();
      std::uint32_t digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10u;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10u;
      else return false;
      unit = unit * 16 + digit;
      ++at_;
    }
    return true;
  }

  bool escape() {
    ++at_;  // the backslash
    const unsigned char c = peek();
    // After a backslash that ends the text this puts at_ past the end; atEnd() allows for it with
    // >=, and the 0 in c is refused below.
    ++at_;
    switch (c) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't': return true;
      case 'u': break;
      default: return false;
    }
    std::uint32_t unit;
    if (!hex4(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // a low half alone
    if (unit < 0xD800 || unit > 0xDBFF) return true;
    if (peek() != '\\') return false;
    ++at_;
    if (peek() != 'u') return false;
    ++at_;
    std::uint32_t low;
    return hex4(low) && low >= 0xDC00 && low <= 0xDFFF;
  }

  // One UTF-8 sequence: shortest form, no surrogates, nothing above U+10FFFF.
  bool utf8() {
    const unsigned char lead = peek();
    int length;
    std::uint32_t point;
    // Leads C0 and C1 could only begin overlong forms, so two-byte sequences need no range check
    // later.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, point = lead & 0x1Fu;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, point = lead & 0x0Fu;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, point = lead & 0x07u;
    else return false;
    ++at_;
    for (int i = 1; i < length; ++i) {
      const unsigned char next = peek();
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3Fu);
      ++at_;
    }
    // The lead doesn't settle these: ED A0 80 comes to 0xD800 and F4 90 80 80 to 0x110000.
    if (length == 3 && (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF))) return false;
    if (length == 4 && (point < 0x10000 || point > 0x10FFFF)) return false;
    return true;
  }

  bool string() {
    ++at_;  // the opening quote
    for (;;) {
      if (atEnd()) return false;
      const unsigned char c = peek();
      if (c == '"') return ++at_, true;
      // Raw control characters must be written as escapes; 0x7F is allowed.
      if (c < 0x20) return false;
      if (c == '\\') {
        if (!escape()) return false;
      } else if (c < 0x80) {
        ++at_;
      } else if (!utf8()) {
        return false;
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace tessark::fuzz
