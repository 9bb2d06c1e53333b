#pragma once

#include <optional>

#include "common/json_value.h"

namespace tessark::host {

// Reads the run's one request from `fd` (standard input in the host): the object, or absent when
// no well-formed request could be read. Never reads past the declared body, so a second frame
// stays unread. Partial bodies are parsed as they arrived.
std::optional<JsonObject> readMessage(int fd);

// Writes the run's one reply to `fd` as one frame: the length, then the body. A reply that can't
// be serialised writes nothing at all. Unbuffered, so nothing is lost when the process exits.
void writeMessage(const JsonObject& reply, int fd);

}  // namespace tessark::host
