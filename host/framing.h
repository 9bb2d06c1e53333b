#pragma once

#include <optional>
#include <variant>

#include "common/json_value.h"

namespace tessark::host {

// Why no request could be read: not one whole JSON object, or one holding more values than a
// body of its size may (holdsTooManyJsonValues), refused before it is parsed.
enum class UnreadRequest { Malformed, TooManyValues };

// Reads the run's one request from `fd` (standard input in the host): the object, or why none
// could be read. Never reads past the declared body, so a second frame stays unread. Partial
// bodies are parsed as they arrived.
std::variant<JsonObject, UnreadRequest> readMessage(int fd);

// Writes the run's one reply to `fd` as one frame: the length, then the body. A reply that can't
// be serialised writes nothing at all. Unbuffered, so nothing is lost when the process exits.
void writeMessage(const JsonObject& reply, int fd);

}  // namespace tessark::host
