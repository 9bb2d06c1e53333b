#pragma once

// Text from outside (an action's name, a platform's reason, a title, an address, a manifest's
// field) made safe to put in a log line or on a terminal: nothing in it can end the line and
// start a forged one, move the cursor, colour the screen, or hide or reorder what is shown
// around it. Every log sink and every printed line that carries such text goes through here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessark {

// The most of one outside text that a reply echoes or a log line carries, in bytes once escaped.
inline constexpr std::size_t kMaxOutsideTextBytes = 1024;
// A whole log message: our own words around one outside text, with room to spare.
inline constexpr std::size_t kMaxLogMessageBytes = 2 * kMaxOutsideTextBytes;
inline constexpr std::size_t kUnlimitedBytes = SIZE_MAX;

// What becomes of bytes that are not UTF-8: a log line stays UTF-8 with U+FFFD for each, while a
// path shown on a terminal keeps its real bytes visible as \xNN.
enum class InvalidUtf8 { Replaced, Escaped };

// `text` with \n, \r and \t written by name; any other C0 control, DEL and the C1 controls (which
// some terminals obey) written \xNN per byte; the invisible characters that break lines or hide
// or reorder text (U+2028 and U+2029, the zero-width space, joiners and no-break space, the word
// joiner and invisible operators, the Mongolian vowel separator, and the bidirectional marks,
// embeddings, overrides and isolates) written \uNNNN; and bytes that are not UTF-8 as `invalid`
// says. Everything else, other scripts included, is kept. Cut on a character boundary, never
// inside an escape, so that the result is at most `maxBytes` long. Escaping again changes nothing.
std::string escapedText(std::string_view text, InvalidUtf8 invalid, std::size_t maxBytes = kUnlimitedBytes);

// For log lines: bytes that are not UTF-8 replaced, at most `maxBytes`.
inline std::string loggableText(std::string_view text, std::size_t maxBytes = kMaxOutsideTextBytes) {
  return escapedText(text, InvalidUtf8::Replaced, maxBytes);
}

}  // namespace tessark
