#pragma once

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

namespace tessark {

// How an operation says that it failed and why. One that can fail for a reason worth telling
// returns std::optional<Error>, absent when it succeeded; one that makes something returns
// Result<T> (common/result.h), the thing or the Error. Where callers must act on the kind of a
// failure, a named outcome carries the kind beside its text (CaptureFailure, say), so that no
// caller reads a kind out of words meant for people. A bare std::optional<T>, a string's too, is
// always a result that may be missing, never an error.
struct Error {
  std::string text;  // for people: a log line, a reply's "error", a command's message
};

// "what: reason" for a system call that failed with `error` (errno by default), the one way our
// messages put a system's reason after what we were doing.
inline Error systemError(std::string_view what, int error = errno) {
  std::string text(what);
  text += ": ";
  text += std::strerror(error);
  return Error{std::move(text)};
}

}  // namespace tessark
