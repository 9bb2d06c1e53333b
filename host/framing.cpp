#include "host/framing.h"

#include "common/json_reader.h"
#include "common/json_writer.h"
#include "common/native_messaging_frame.h"

namespace tessark::host {

std::variant<JsonObject, UnreadRequest> readMessage(int fd) {
  InboundFrame frame = readFrame(fd);
  // A body cut short is still parsed: if what arrived is one whole object, it is the request.
  if (frame.status != FrameStatus::Complete && frame.status != FrameStatus::Truncated) return UnreadRequest::Malformed;
  if (holdsTooManyJsonValues(frame.body.view())) return UnreadRequest::TooManyValues;
  std::optional<JsonValue> request = parseJson(frame.body);
  if (!request || !request->isObject()) return UnreadRequest::Malformed;
  return std::move(*request->object());
}

void writeMessage(const JsonObject& reply, int fd) {
  std::optional<std::string> body = writeJson(JsonValue(reply));
  if (!body) return;
  // Nobody is left to tell about a failed write: the browser has gone away.
  (void)writeFrame(fd, *body);
}

}  // namespace tessark::host
