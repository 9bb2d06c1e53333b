/*
 * Turns a JsonValue tree into compact text in one depth-first pass, appending to a single string.
 * write() picks the form by kind, and arrays and objects call it again for their contents, so the
 * call depth follows the nesting of the value. A non-finite number or a string that is not valid
 * UTF-8 stops the pass with false, which travels up to writeJson(); that returns nothing and drops
 * the partial text.
 */
#include "common/json_writer.h"

#include <simdjson.h>

#include <charconv>
#include <cmath>

namespace tessark {

namespace {

class CompactWriter {
public:
  bool write(const JsonValue& value) {
    switch (value.kind()) {
      case JsonValue::Kind::Null: out_ += "null"; return true;
      case JsonValue::Kind::Boolean: out_ += *value.boolean() ? "true" : "false"; return true;
      case JsonValue::Kind::Number: return writeNumber(*value.number());
      case JsonValue::Kind::String: return writeString(value.string()->view());
      case JsonValue::Kind::Array: return writeArray(*value.array());
      case JsonValue::Kind::Object: return writeObject(*value.object());
    }
    return false;
  }

  std::string take() { return std::move(out_); }

private:
  bool writeArray(const JsonArray& elements) {
    out_ += '[';
    bool first = true;
    for (const auto& element : elements) {
      if (!first) out_ += ',';
      first = false;
      if (!write(element)) return false;
    }
    out_ += ']';
    return true;
  }

  bool writeObject(const JsonObject& object) {
    out_ += '{';
    bool first = true;
    for (const auto& member : object.members()) {
      if (!first) out_ += ',';
      first = false;
      if (!writeString(member.key.view())) return false;
      out_ += ':';
      if (!write(member.value)) return false;
    }
    out_ += '}';
    return true;
  }

  bool writeNumber(const JsonNumber& number) {
    // Room enough for the longest results: 20 characters for -9223372036854775808 and 24 for a
    // double such as -2.2250738585072014e-308.
    char digits[32];
    std::to_chars_result result{};
    switch (number.form()) {
      case JsonNumber::Form::Signed:
        result = std::to_chars(digits, digits + sizeof digits, number.signedValue());
        break;
      case JsonNumber::Form::Unsigned:
        result = std::to_chars(digits, digits + sizeof digits, number.unsignedValue());
        break;
      case JsonNumber::Form::Floating:
        // std::to_chars would print inf or nan here, which are not JSON.
        if (!std::isfinite(number.doubleValue())) return false;
        // Shortest text that reads back to the same double; never a trailing ".0".
        result = std::to_chars(digits, digits + sizeof digits, number.doubleValue());
        break;
    }
    if (result.ec != std::errc()) return false;
    out_.append(digits, result.ptr);
    return true;
  }

  // Text of our own model is normally valid UTF-8 already (the reader validated it); text built
  // from anything else is checked, so the output is always a JSON text a strict reader accepts.
  bool writeString(std::string_view text) {
    if (!simdjson::validate_utf8(text.data(), text.size())) return false;
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += '"';
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Unsigned, because where char is signed the bytes of non-ASCII text would be negative and
      // fail the 0x20 test below.
      const auto byte = static_cast<unsigned char>(text[i]);
      const char* escape = nullptr;
      switch (byte) {
        case '"': escape = "\\\""; break;
        case '\\': escape = "\\\\"; break;
        case '/': escape = "\\/"; break;
        case '\b': escape = "\\b"; break;
        case '\f': escape = "\\f"; break;
        case '\n': escape = "\\n"; break;
        case '\r': escape = "\\r"; break;
        case '\t': escape = "\\t"; break;
        default: break;
      }
      if (escape == nullptr && byte >= 0x20) continue;
      out_.append(text.substr(runStart, i - runStart));
      if (escape != nullptr) {
        out_ += escape;
      } else {
        out_ += "\\u00";
        out_ += kHex[byte >> 4];
        out_ += kHex[byte & 0xF];
      }
      runStart = i + 1;
    }
    out_.append(text.substr(runStart));
    out_ += '"';
    return true;
  }

  std::string out_;
};

}  // namespace

std::optional<std::string> writeJson(const JsonValue& value) {
  CompactWriter writer;
  if (!writer.write(value)) return std::nullopt;
  return writer.take();
}

}  // namespace tessark
