#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessark {

// The longest reason for a failed open that reaches a reply or a log line, in bytes once escaped:
// a line's worth, and far below the reply limit.
inline constexpr std::size_t kMaxOpenFailureReasonBytes = 512;
// Stands where a reason named the capture URL or the page address.
inline constexpr char kUrlStandIn[] = "<the URL>";

// A platform's reason for a failed open as it may be logged and replied, by every program that
// hands a capture off: `captureUrl` and `pageAddress` replaced by kUrlStandIn wherever they stand
// whole (neither inside a word nor as the start or end of a longer address; trailing sentence
// punctuation and quotes do not count as more address), the rest of the words as they came, then
// escaped as every log line is (loggableText: controls and invisible characters written out,
// bytes that are not UTF-8 made U+FFFD) and cut on a character boundary so the whole is at most
// kMaxOpenFailureReasonBytes. A `note` of our own goes after the reason, which is cut first so the
// note stays whole. Passing the result through again changes nothing.
std::string reportableOpenFailure(std::string_view reason, std::string_view captureUrl,
                                  std::string_view pageAddress = {}, std::string_view note = {});

}  // namespace tessark
