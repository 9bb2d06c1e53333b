#pragma once

#include <string>

namespace tessark {

// How an operation says that it failed and why. One that can fail for a reason worth telling
// returns std::optional<Error>, absent when it succeeded. Where callers must act on the kind of a
// failure, a named outcome carries the kind beside its text (CaptureFailure, say), so that no
// caller reads a kind out of words meant for people. A bare std::optional<T>, a string's too, is
// always a result that may be missing, never an error.
struct Error {
  std::string text;  // for people: a log line, a reply's "error", a command's message
};

}  // namespace tessark
