#include "host/framing.h"

#include "common/json_reader.h"
#include "common/json_writer.h"
#include "common/native_messaging_frame.h"

namespace tessark::host {

std::variant<JsonObject, UnreadRequest> readMessage(int fd) {
  InboundFrame frame = readFrame(fd);
  // A body cut short is still parsed: if what arrived is one whole object, it is the request.
  if (frame.status != FrameStatus::Complete && frame.status != FrameStatus::Truncated) return UnreadRequest::Malformed;
  std::optional<JsonValue> request = parseJson(frame.body);
  // parseJson counts the values before it parses; counting again only for a refused body keeps
  // the 64 MiB pass off the common path.
  if (!request)
    return holdsTooManyJsonValues(frame.body.view()) ? UnreadRequest::TooManyValues : UnreadRequest::Malformed;
  if (!request->isObject()) return UnreadRequest::Malformed;
  return std::move(*request->object());
}

void writeMessage(const JsonObject& reply, int fd) {
  std::optional<std::string> body = writeJson(JsonValue(reply));
  if (!body) return;
  // Nobody is left to tell about a failed write: the browser has gone away.
  (void)writeFrame(fd, *body);
}

}  // namespace tessark::host
