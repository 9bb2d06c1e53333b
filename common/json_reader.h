#pragma once

#include <optional>
#include <string_view>

#include "common/json_value.h"
#include "common/padded_buffer.h"

namespace tessark {

// How strictly the top level is read. The browser-facing readers (a request, the viewports
// snapshot) take only an object or an array at the top, as the peers' strict readers do; the
// extension port takes any JSON value as a message.
enum class TopLevel { ObjectOrArray, AnyValue };

// Strict RFC 8259 reading: exactly one value with only whitespace around it, valid UTF-8, no
// unpaired surrogate escapes, nesting at most 512 deep, a repeated key resolved by its last
// value. Integer literals beyond the 64-bit range read as doubles. Absent when the bytes are
// not such a text, or when they hold more values than jsonValueLimit allows for their size; no
// reason is given because the one caller that tells the two apart asks holdsTooManyJsonValues
// first. Running out of memory is not a bad text: it throws std::bad_alloc, as any allocation
// does.
//
// Strings of the result view the parser's storage, which the result keeps alive; the buffer
// itself can be released once this returns.
std::optional<JsonValue> parseJson(const PaddedBuffer& buffer, TopLevel topLevel = TopLevel::ObjectOrArray);
std::optional<JsonValue> parseJson(std::string_view text, TopLevel topLevel = TopLevel::ObjectOrArray);

inline constexpr std::size_t kMaxJsonNestingDepth = 512;

// What a text may hold for parseJson to read it: values (keys count as values) up to a fixed
// allowance, and one more per kJsonBytesPerExtraValue bytes of text. Reading costs some dozens of
// bytes a value (the parser's index and tape, our model), so within the bound a text of any shape
// costs less than its own size again, plus a few MiB; a request of many tiny values (64 MiB of
// "0,", say) would otherwise cost thirty times its size. Real messages stay far below it: a
// capture is a handful of fields, its page one string, its viewports a few dozen values.
inline constexpr std::size_t kJsonValueAllowance = 65536;
inline constexpr std::size_t kJsonBytesPerExtraValue = 128;
constexpr std::size_t jsonValueLimit(std::size_t textBytes) {
  return kJsonValueAllowance + textBytes / kJsonBytesPerExtraValue;
}

// Whether `text` holds more values than jsonValueLimit allows for its size, told before anything
// is parsed or allocated. Counted from the punctuation outside strings (every value after the
// first follows a '[', ',' or ':', every key a '{' or ','), so what a string holds costs nothing
// and a text that is not JSON at all is counted as if it were.
bool holdsTooManyJsonValues(std::string_view text);

}  // namespace tessark
