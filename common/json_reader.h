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
// not such a text; no reason is given because no caller acts on one. Running out of memory is
// not a bad text: it throws std::bad_alloc, as any allocation does.
//
// Strings of the result view the parser's storage, which the result keeps alive; the buffer
// itself can be released once this returns.
std::optional<JsonValue> parseJson(const PaddedBuffer& buffer, TopLevel topLevel = TopLevel::ObjectOrArray);
std::optional<JsonValue> parseJson(std::string_view text, TopLevel topLevel = TopLevel::ObjectOrArray);

inline constexpr std::size_t kMaxJsonNestingDepth = 512;

}  // namespace tessark
